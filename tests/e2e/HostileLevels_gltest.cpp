// Levels written to misuse the engine's components, as a player may
// download them: the demo level with the nodes of one file of
// tests/fixtures/hostile-levels/ added at the end of its objects (and the
// templates of its ".templates-add.xml", when it has one, at the end of
// the demo's templates), played
// by the real program from a copy of the data folder with a fresh home
// folder. The program logs the cut loop or the refused value, keeps
// drawing frames (the sun's pulse and the drifting clouds change the
// picture in every frame), and closes normally with exit 0 when its window
// is closed the way a window manager does. Every wait is for a log line or
// a changed picture, with generous limits for the emulated 32-bit program.
#include <cctype>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "support/DemoWindow.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const hostileWindowTitle = "WINGS OF KESTRANE";

struct HostileLevel {
    const char* file;
    // What the program logs about it.
    const char* logged;
    // What it logs once the level has played a while (none: nothing).
    const char* later = nullptr;
    // Whether the level is started again with ctrl+shift+x, as a designer
    // does, and played again.
    bool restarted = false;
};

const HostileLevel hostileLevels[] = {
    {"loop-two-capacitors", "Event loop cut: event 'ping' of node 'a'"},
    {"loop-conditional", "Event loop cut: event 'ping' of node 'a'"},
    {"repeated-sender-starts-itself", "Event loop cut: event 'go' of node 'r'"},
    {"loop-delayed-negative-nan", "DelayedEventSenderMultiple on node 'pinger': more than 1000 sends of 'ping'"},
    {"payload-trigger-Teleporter", "Payload refused: event 'onEnter' of node 'z'"},
    {"payload-postsolve-collisionevent", "Payload refused: event 'onPostSolveCollision' of node 'w'"},
    {"payload-break", "Payload refused: event 'break' of node 'r'"},
    // The wind-stream simulation's size is bounded where it is read; its
    // line names the property.
    {"windstreams-huge", "fboDimension"},
    {"astar-waycost-overflow", "wayCost 2147483647,2147483647"},
    {"grid-cell-0.5", "cellSize 0.5 over a frame"},
    // A node each for values taken, refused or changed without a word: the
    // way point set up last says the position the level gave.
    {"values-said-once", "WayPoint on node 'vsLost': position inf -inf is not a finite number"},
    {"timescaler-negative", "factor -1 is below 0"},
    // With its own template added to the demo's templates file.
    {"shard-circle-self", "Spawn loop cut: ShardProgressCircle"},
    // Values cut or refused where they are used, each said once.
    {"wave-speed-fast", "Wave on node 'wv': speed 1000 is above 60 column widths a second (120)"},
    {"astar-step-budget", "AStar on node 'as': iterationsPerTick 50000 is above 10000"},
    {"shaper-detail-high", "Shaper on node 'sh': detail 100 is above 64"},
    {"soundevent-pitch-zero", "SoundEvent on node 'se': pitch 0 is not a finite number above 0"},
    // Refused as it is read; the factor written back to 1 at 3 s, and the
    // frames after it, run as any others: a second scaler's refusal at
    // 3.5 s shows the level played past it, also after a restart.
    {"timescaler-huge-then-one", "TimeScaler on node 'ts': factor 1e+30 is above",
     "TimeScaler on node 'tsAfter': factor -1 is below 0", true},
    // A body's material and a creature's values that are no number, each
    // refused or clamped as it is read; a force field of no number.
    {"box2d-nan", "Box2dFixture on node 'bn0': density nan is not a finite number",
     "OrientToVelocity on node 'cn': rotationSpeed nan is not a finite number"},
    // With its template added to the demo's templates file.
    {"spawner-spawns-itself-timed", "would spawn template 'bomb', which its node was spawned from"},
};

// How often the text holds the line.
std::size_t hostileCount(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

// The root elements' children of the file `from` appended to the root of
// the file `to` (a level's nodes, a templates file's templates), saved.
bool appendChildren(const std::string& to, const std::string& from) {
    TiXmlDocument target, added;
    if (!target.LoadFile(to.c_str()) || !target.RootElement()) return false;
    if (!added.LoadFile(from.c_str()) || !added.RootElement()) return false;
    for (const TiXmlElement* child = added.RootElement()->FirstChildElement(); child;
         child = child->NextSiblingElement())
        target.RootElement()->InsertEndChild(*child);
    return target.SaveFile(to.c_str());
}

class HostileLevels : public ::testing::TestWithParam<HostileLevel> {
protected:
    void TearDown() override {
        if (pid > 0 && KestraneTest::isAlive(pid)) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (display) XCloseDisplay(display);
    }
    std::string log() const {
        return KestraneTest::readAll(home.path() + ".wings-of-kestrane/Tulvar.log") +
               KestraneTest::readAll(home.path() + "stderr.txt");
    }
    // Waits while the log grows (a quarter of an hour at most) for the
    // level's first frames and the line; "" once both are there.
    std::string waitForLevelAnd(const std::string& line) {
        const auto cap = Clock::now() + std::chrono::minutes(15);
        auto deadline = Clock::now() + std::chrono::seconds(150);
        std::size_t logged = 0;
        while (Clock::now() < deadline && Clock::now() < cap && KestraneTest::isAlive(pid)) {
            if (!window) window = KestraneTest::findNewWindow(display, hostileWindowTitle, windowsBefore);
            const std::string text = log();
            if (text.size() != logged) {
                logged = text.size();
                deadline = Clock::now() + std::chrono::seconds(150);
            }
            const bool shown = text.find(KestraneTest::levelShownLine) != std::string::npos;
            if (window && shown && text.find(line) != std::string::npos) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::string(KestraneTest::isAlive(pid) ? "no window, frames or line \"" + line + "\""
                                                      : "the program ended") +
               "\n" + log();
    }
    // Waits while the log grows for each line to be there more often than
    // `before` says; "" once they are.
    std::string waitForMore(const std::vector<std::pair<std::string, std::size_t>>& lines, bool resume) {
        const auto cap = Clock::now() + std::chrono::minutes(15);
        auto deadline = Clock::now() + std::chrono::seconds(150);
        auto again = Clock::now();
        std::size_t logged = 0;
        while (Clock::now() < deadline && Clock::now() < cap && KestraneTest::isAlive(pid)) {
            const std::string text = log();
            if (text.size() != logged) {
                logged = text.size();
                deadline = Clock::now() + std::chrono::seconds(150);
            }
            bool all = true;
            for (const auto& [line, before] : lines) all = all && hostileCount(text, line) > before;
            if (all) return "";
            // A level started again may open under the dimmed start menu:
            // Escape lets it run, as a player would press it.
            int now = 0;
            if (resume && runningSky > 0 && Clock::now() >= again && skyBrightness(now) && now * 14 < runningSky * 10) {
                KestraneTest::tapKey(display, window, XK_Escape);
                again = Clock::now() + std::chrono::seconds(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string missing;
        for (const auto& entry : lines) missing += " \"" + entry.first + "\"";
        return std::string(KestraneTest::isAlive(pid) ? "not logged again:" + missing : "the program ended") + "\n" +
               log();
    }
    // The brightness of the sky at the window's top.
    bool skyBrightness(int& out) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        KestraneTest::ScreenPixels shot;
        if (!KestraneTest::grabScreen(display, shot, left + attributes.width / 2, top + attributes.height / 20, 1, 1))
            return false;
        out = shot.rgb[0] + shot.rgb[1] + shot.rgb[2];
        return true;
    }
    // Control and shift held, the key tapped, as the window reads them
    // from the events' modifier state.
    void chord(KeySym key) {
        auto send = [&](KeySym sym, int type, unsigned state) {
            KestraneTest::sendKeyEvent(display, window, sym, type, state);
        };
        send(XK_Control_L, KeyPress, 0);
        send(XK_Shift_L, KeyPress, ControlMask);
        send(key, KeyPress, ControlMask | ShiftMask);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        send(key, KeyRelease, ControlMask | ShiftMask);
        send(XK_Shift_L, KeyRelease, ControlMask | ShiftMask);
        send(XK_Control_L, KeyRelease, ControlMask);
    }

    // The game opens on its main menu over the paused, dimmed level:
    // Escape, the pause key, lets the level run. Keys are dropped for a
    // moment after a level starts, so Escape goes again while the sky at
    // the window's top is still dimmed three seconds after the last one.
    bool resumeFromTheStartMenu() {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        auto skyBrightness = [&](int& out) {
            KestraneTest::ScreenPixels shot;
            if (!KestraneTest::grabScreen(display, shot, left + attributes.width / 2, top + attributes.height / 20, 1, 1))
                return false;
            out = shot.rgb[0] + shot.rgb[1] + shot.rgb[2];
            return true;
        };
        int dimmed = 0, now = 0;
        if (!skyBrightness(dimmed)) return false;
        const auto cap = Clock::now() + std::chrono::minutes(5);
        auto again = Clock::now();
        while (Clock::now() < cap && KestraneTest::isAlive(pid)) {
            if (skyBrightness(now) && now * 10 > dimmed * 14) return true;
            if (Clock::now() >= again) {
                KestraneTest::tapKey(display, window, XK_Escape);
                again = Clock::now() + std::chrono::seconds(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // True once the window's picture has changed `changes` times: each
    // change is a frame the game drew. False when it stands still for a
    // minute or the program ends.
    bool keepsDrawing(int changes) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        KestraneTest::ScreenPixels shot;
        std::vector<unsigned char> before;
        int seen = -1;  // the first picture is no change
        auto stall = Clock::now() + std::chrono::seconds(60);
        while (seen < changes && Clock::now() < stall && KestraneTest::isAlive(pid)) {
            if (KestraneTest::grabScreen(display, shot, left, top, attributes.width, attributes.height) &&
                shot.rgb != before) {
                ++seen;
                before = shot.rgb;
                stall = Clock::now() + std::chrono::seconds(60);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen >= changes;
    }

    // The sky's brightness while the level runs (0: not seen yet).
    int runningSky = 0;
    KestraneTest::TempHome home;
    KestraneTest::TempDir game;
    Display* display = nullptr;
    Window window = 0;
    std::vector<Window> windowsBefore;
    pid_t pid = 0;
};

TEST_P(HostileLevels, KeepTheGameDrawingAndCloseNormally) {
    const HostileLevel& c = GetParam();
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under Xvfb)";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    // The game's data, copied, with the hostile nodes in the demo level.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(KestraneTest::sourceDir() + "/data", game.path() + "data", fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(appendChildren(game.path() + "data/Kestrane/levels/demo.objects.xml",
                                KestraneTest::fixturesDir() + "/hostile-levels/" + c.file + ".nodes.xml"));
    // Some files bring templates of their own, for the demo's templates file.
    const std::string templates = KestraneTest::fixturesDir() + "/hostile-levels/" + c.file + ".templates-add.xml";
    if (fs::exists(templates)) {
        ASSERT_TRUE(appendChildren(game.path() + "data/Kestrane/levels/demo.templates.xml", templates));
    }

    const std::string folder = home.path() + ".wings-of-kestrane/";
    mkdir(folder.c_str(), 0755);
    KestraneTest::writeAll(folder + "Options.xml", KestraneTest::demoRunOptions);
    windowsBefore = KestraneTest::windowsTitled(display, hostileWindowTitle);
    pid = KestraneTest::startProgram(home.path(), game.path());
    ASSERT_GT(pid, 0);

    ASSERT_EQ(waitForLevelAnd(c.logged), "");
    ASSERT_TRUE(resumeFromTheStartMenu()) << "the level never came out from under the start menu\n" << log();
    EXPECT_TRUE(keepsDrawing(10)) << "the picture stood still\n" << log();
    if (c.later) {
        ASSERT_EQ(waitForMore({{c.later, 0}}, false), "");
        EXPECT_TRUE(keepsDrawing(10)) << "the picture stood still after \"" << c.later << "\"\n" << log();
    }
    if (c.restarted) {
        ASSERT_TRUE(skyBrightness(runningSky));
        const std::string text = log();
        std::vector<std::pair<std::string, std::size_t>> again = {
            {"Loading level Singleplayer.demo", hostileCount(text, "Loading level Singleplayer.demo")},
            {KestraneTest::levelShownLine, hostileCount(text, KestraneTest::levelShownLine)},
            {c.logged, hostileCount(text, c.logged)}};
        chord(XK_x);
        ASSERT_EQ(waitForMore(again, false), "") << "the level was not started again";
        if (c.later) {
            ASSERT_EQ(waitForMore({{c.later, hostileCount(log(), c.later)}}, true), "");
        }
        EXPECT_TRUE(keepsDrawing(10)) << "the picture stood still after the restart\n" << log();
    }

    KestraneTest::sendCloseRequest(display, window);
    int status = 0;
    ASSERT_EQ(KestraneTest::waitForExit(pid, std::chrono::seconds(90), status), 0)
        << "the program did not stop after its window was closed\n"
        << log();
    pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << log();
    const std::string text = log();
    EXPECT_EQ(text.find("AddressSanitizer"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
    // None holds by filling a pool.
    EXPECT_EQ(text.find("Pool is full"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLevels, ::testing::ValuesIn(hostileLevels),
                         [](const ::testing::TestParamInfo<HostileLevel>& info) {
                             std::string name;
                             // Test names take letters, digits and '_' only ("grid-cell-0.5").
                             for (const char* p = info.param.file; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
