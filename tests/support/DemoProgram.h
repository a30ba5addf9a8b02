#pragma once
// The fixture of the drawn tests that play the demo as a player does: the
// program started from the source tree with a fresh home folder, its window
// read back from the X server, keys sent to it, and the window closed the
// way a window manager does.
//
// Every wait is bound by the game's progress, not by the clock: it polls
// the screen (and the log) and gives up only after the part of the screen
// it reads has changed a number of times (each change is a frame the game
// drew) without the condition holding, after a minute without any change,
// or after a quarter of an hour. The emulated 32-bit program on a busy
// machine so gets the frames it needs.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "support/DataComplaint.h"
#include "support/DemoWindow.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/ShownLevel.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"

namespace KestraneTest {

// The program's window title.
inline const char* const demoWindowTitle = "WINGS OF KESTRANE";


// A part of the screen; `at` takes screen coordinates inside it.
struct DemoPicture : ScreenPixels {
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y - top) * width + (x - left)) * 3];
    }
};

// True when each channel of the pixel `p` lies within `tolerance` of `colour`.
inline bool demoColourNear(const unsigned char* p, const int colour[3], int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(p[i]) - colour[i]) > tolerance) return false;
    return true;
}

// The pixels of a picture within `tolerance` of `colour`.
inline int demoColourCount(const ScreenPixels& shot, const int colour[3], int tolerance) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) count += demoColourNear(&shot.rgb[i], colour, tolerance);
    return count;
}

// The main menu's lit entry ("menuHighlight") and the end board's title
// ("endTitle" of sp_credits.objects.xml).
inline constexpr int demoMenuHighlight[3] = {255, 199, 64};
inline constexpr int demoBoardTitle[3] = {255, 219, 140};

// Keeps a picture beside the test binary for a person to look at (binary
// PPM), and says where.
inline bool keepDemoPicture(const ScreenPixels& shot, const std::string& name) {
    const std::string path = buildDir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", shot.width, shot.height);
    const bool ok = std::fwrite(shot.rgb.data(), 1, shot.rgb.size(), file) == shot.rgb.size();
    std::printf("screenshot: %s\n", path.c_str());
    return std::fclose(file) == 0 && ok;
}

class DemoProgramTest : public ::testing::Test {
protected:
    using DemoClock = std::chrono::steady_clock;
    // Reads a part of the screen; false when it could not be read.
    using Grab = std::function<bool(DemoPicture&)>;
    using Shown = std::function<bool(const DemoPicture&)>;

    void TearDown() override {
        if (pid > 0 && isAlive(pid)) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (display) XCloseDisplay(display);
    }

    // The program's folder in the home folder, and its log.
    std::string folder() const { return home.path() + ".wings-of-kestrane/"; }
    std::string log() const { return readAll(folder() + "Tulvar.log") + readAll(home.path() + "stderr.txt"); }

    // The first line of the log that complains about the data or a
    // component's set-up in it; "" when there is none.
    std::string dataComplaint() const { return dataComplaintIn(log()); }

    // Starts the program with `options` as its settings file (nullptr keeps
    // the file an earlier run left) and waits for its window and for the
    // log's `loadedLine` followed by the level's first frames. "" once they
    // are shown; else what went wrong (`notShown` when the window came but
    // not the level) and the log.
    std::string startProgramShowing(const std::string& loadedLine, const char* notShown,
                                    const char* options = demoRunOptions) {
        if (!display) display = XOpenDisplay(nullptr);
        if (!display) return "can't open the display";
        window = 0;
        mkdir(folder().c_str(), 0755);
        if (options) writeAll(folder() + "Options.xml", options);
        const std::vector<Window> before = windowsTitled(display, demoWindowTitle);
        pid = startProgram(home.path());
        if (pid <= 0) return "the program did not start";
        ShownWindow shown;
        const std::string failed = waitForShownLevel(
            display, demoWindowTitle, before, pid, [this] { return log(); }, loadedLine, notShown, shown);
        window = shown.window;
        left = shown.left;
        top = shown.top;
        W = shown.width;
        H = shown.height;
        return failed;
    }
    // The player's saved progress in the program's folder.
    std::string progressFile() const { return folder() + "sync/master/user.progress.xml"; }
    // Starts the program as a returning player whose last save was at dusk
    // at (x, y), with those lives and coins; "" once the level's first
    // frames are shown.
    std::string startSavedAtDusk(double x, double y, int lives, int coins) {
        mkdir(folder().c_str(), 0755);
        mkdir((folder() + "sync").c_str(), 0755);
        mkdir((folder() + "sync/master").c_str(), 0755);
        char progress[256];
        std::snprintf(progress, sizeof progress,
                      "<root playerPosition=\"%f %f\" health=\"100.000000\" lives=\"%d\" coins=\"%d\" "
                      "lastLevelName=\"dusk\" lastLevelKind=\"Singleplayer\" />\n",
                      x, y, lives, coins);
        writeAll(progressFile(), progress);
        return startProgramShowing(levelLoadedLine("dusk"), "dusk was not shown");
    }
    // The log line of a single-player level's load, as the program writes it.
    static std::string levelLoadedLine(const std::string& level) {
        return "Loading level Singleplayer." + level + " of kind Singleplayer\n";
    }

    bool grabWindow(DemoPicture& shot) const { return grabScreen(display, shot, left, top, W, H); }
    Grab wholeWindow() const {
        return [this](DemoPicture& shot) { return grabWindow(shot); };
    }

    // Waits for the part of the screen `grab` reads to hold what `test`
    // asks. The wait goes on while that part keeps changing, and gives up
    // only once it has stood still for `stillSeconds` (or after a quarter
    // of an hour).
    bool waitWhileChanging(const Grab& grab, const Shown& test, int stillSeconds) {
        const auto cap = DemoClock::now() + std::chrono::minutes(15);
        auto deadline = DemoClock::now() + std::chrono::seconds(stillSeconds);
        DemoPicture shot;
        std::vector<unsigned char> before;
        while (DemoClock::now() < deadline && DemoClock::now() < cap && isAlive(pid)) {
            if (grab(shot)) {
                if (test(shot)) return true;
                if (shot.rgb != before) {
                    deadline = DemoClock::now() + std::chrono::seconds(stillSeconds);
                    before = shot.rgb;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool waitWhileChanging(const Shown& test, int stillSeconds) {
        return waitWhileChanging(wholeWindow(), test, stillSeconds);
    }

    // Like waitWhileChanging, for parts of the screen that never stand still
    // (clouds drift, creatures move): it gives up only once `seconds` have
    // passed and the part has changed at least `frames` times since the
    // start, after `still` seconds without any change (a minute by
    // default), or after a quarter of an hour.
    bool waitWithin(const Grab& grab, const Shown& test, int seconds, int frames = 120, int still = 60) {
        const auto cap = DemoClock::now() + std::chrono::minutes(15);
        const auto deadline = DemoClock::now() + std::chrono::seconds(seconds);
        auto stall = DemoClock::now() + std::chrono::seconds(still);
        DemoPicture shot;
        std::vector<unsigned char> before;
        int changes = -1; // the first picture is no change
        while ((DemoClock::now() < deadline || changes < frames) && DemoClock::now() < cap &&
               DemoClock::now() < stall && isAlive(pid)) {
            if (grab(shot)) {
                if (test(shot)) return true;
                if (shot.rgb != before) {
                    ++changes;
                    before = shot.rgb;
                    stall = DemoClock::now() + std::chrono::seconds(still);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool waitWithin(const Shown& test, int seconds, int frames = 120, int still = 60) {
        return waitWithin(wholeWindow(), test, seconds, frames, still);
    }
    // True once the window has changed `frames` times: that many pictures
    // of the game have been drawn.
    bool waitForFrames(int frames) {
        return !waitWithin([](const DemoPicture&) { return false; }, 0, frames) && isAlive(pid);
    }

    // True once the part of the screen `grab` reads (the whole window by
    // default) has not changed for `quiet`; false if it keeps changing for
    // `seconds` or the program ends.
    bool waitUntilStill(std::chrono::milliseconds quiet, int seconds, const Grab& grab = nullptr) {
        const auto deadline = DemoClock::now() + std::chrono::seconds(seconds);
        DemoPicture shot;
        std::vector<unsigned char> before;
        auto since = DemoClock::now();
        while (DemoClock::now() < deadline && isAlive(pid)) {
            if (grab ? grab(shot) : grabWindow(shot)) {
                if (shot.rgb != before) {
                    before = shot.rgb;
                    since = DemoClock::now();
                } else if (DemoClock::now() - since >= quiet) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The game opens on its main menu over the paused level, its first
    // entry ("Resume") lit in the menus' highlight colour 10 pixels below
    // the window's centre; Enter on it lets the level play. "" once the
    // menu has gone.
    std::string resumeFromMainMenu() {
        auto lit = [&](bool wanted) {
            DemoPicture shot;
            const auto cap = DemoClock::now() + std::chrono::minutes(5);
            while (DemoClock::now() < cap && isAlive(pid)) {
                if (grabMenuBand(shot) && menuBandLit(shot) == wanted) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        };
        if (!lit(true)) return "the game did not open on the main menu\n" + log();
        tapKey(display, window, XK_Return);
        if (!lit(false)) return "Resume did not close the menu\n" + log();
        return "";
    }

    // The band of the main menu's entries, from 10 pixels below the window's
    // centre, 40 high; lit once the menu lights its entry, as it does when
    // it takes keys.
    bool grabMenuBand(DemoPicture& shot) const { return grabScreen(display, shot, left, top + H / 2 - 10, W, 40); }
    static bool menuBandLit(const DemoPicture& band) { return demoColourCount(band, demoMenuHighlight, 20) > 32; }
    // The main menu back over the start level after the end board: its band
    // lit, read only once a picture of the window no longer shows the
    // board's title. The log tells the start level's load before its first
    // picture replaces the board's last, and the board's coin count reaches
    // into the band in a colour within the highlight's tolerance (7, 10 or
    // 11 coins passed for a lit entry); Return pressed on that picture was
    // lost, and the menu came after it and stayed. The board never comes
    // back after a picture without it.
    bool waitForMainMenuAfterTheBoard(int seconds, int frames) {
        return waitWithin([&](const DemoPicture& shot) {
            DemoPicture band;
            return demoColourCount(shot, demoBoardTitle, 24) <= 40 && grabMenuBand(band) && menuBandLit(band);
        }, seconds, frames);
    }

    void sendKey(KeySym key, int type) { sendKeyEvent(display, window, key, type); }
    void pressKey(KeySym key) { tapKey(display, window, key); }
    // The arrow held now, -1 (Left), 0 or 1 (Right); steer() changes it. The
    // bird walks on the ground and flies in the air the way it points.
    int heading = 0;
    void steer(int to) {
        if (to == heading) return;
        if (heading > 0) sendKey(XK_Right, KeyRelease);
        if (heading < 0) sendKey(XK_Left, KeyRelease);
        if (to > 0) sendKey(XK_Right, KeyPress);
        if (to < 0) sendKey(XK_Left, KeyPress);
        heading = to;
    }
    // The key goes down and comes up again once the part of the screen read
    // by `grab` (the whole window by default) has changed twice, and no
    // sooner than 150 ms: the second change is a frame begun after the
    // press, so the game has read the key while it was down. A key held as
    // a state (the flap) is missed by a slow frame that reads the press and
    // the release together. False when the game drew no two frames within
    // a minute (or ended).
    bool holdKeyForTwoFrames(KeySym key, const Grab& grab = nullptr) {
        sendKey(key, KeyPress);
        const auto pressed = DemoClock::now();
        const auto stall = pressed + std::chrono::seconds(60);
        DemoPicture shot;
        std::vector<unsigned char> before;
        int changes = -1; // the first picture is no change
        while ((changes < 2 || DemoClock::now() - pressed < std::chrono::milliseconds(150)) &&
               DemoClock::now() < stall && isAlive(pid)) {
            if ((grab ? grab(shot) : grabWindow(shot)) && shot.rgb != before) {
                ++changes;
                before = shot.rgb;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sendKey(key, KeyRelease);
        return changes >= 2;
    }

    // Keeps a picture of the whole window beside the test binary.
    bool keepWindowPicture(const std::string& name) const {
        DemoPicture shot;
        return grabWindow(shot) && keepDemoPicture(shot, name);
    }

    // Closes the window the way a window manager does; "" when the program
    // then ends with exit code 0.
    std::string close() {
        sendCloseRequest(display, window);
        int status = 0;
        if (waitForExit(pid, std::chrono::seconds(90), status) != 0) return "did not stop";
        pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "ended badly\n" + log();
    }

    TempHome home;
    Display* display = nullptr;
    Window window = 0;
    pid_t pid = 0;
    int left = 0, top = 0, W = 0, H = 0;
};

} // namespace KestraneTest
