// The editor window in the real program on the demo data: a 1280 x 720
// window, ctrl + shift + 'x' (no save-game user), then ctrl + 'e' shows the
// editor over the paused game: the main strip at the top in the skin's
// colours and the Inspector's title in the editor font, where the logged
// control layout puts them. A screenshot goes into a folder of its own under
// the build tree. ctrl + 'e' again hides the editor and the game runs on;
// closing the window ends the program with exit 0.
#include <gtest/gtest.h>

#include <SOIL/SOIL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/ShownLevel.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"

namespace {

using EditorE2eClock = std::chrono::steady_clock;
const char* const editorE2eTitle = "WINGS OF KESTRANE";

// One control of the logged layout.
struct EditorE2eControl {
    int x = 0, y = 0, w = 0, h = 0;
};

// The controls of the last complete listing after `from`, by name.
bool editorE2eLayout(const std::string& log, std::size_t from, std::map<std::string, EditorE2eControl>& out) {
    const std::size_t end = log.rfind("editor layout end");
    if (end == std::string::npos || end < from) return false;
    const std::size_t begin = log.rfind("editor layout begin", end);
    if (begin == std::string::npos || begin < from) return false;
    std::istringstream lines(log.substr(begin, end - begin));
    std::string line;
    std::getline(lines, line);
    out.clear();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        EditorE2eControl c;
        if (fields >> name >> c.x >> c.y >> c.w >> c.h) out[name] = c;
    }
    return true;
}

class EditorWindowE2e : public ::testing::Test {
protected:
    void TearDown() override {
        if (pid > 0 && KestraneTest::isAlive(pid)) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (display) XCloseDisplay(display);
    }
    std::string folder() const { return home.path() + ".wings-of-kestrane/"; }
    std::string log() const {
        return KestraneTest::readAll(folder() + "Tulvar.log") + KestraneTest::readAll(home.path() + "stderr.txt");
    }
    std::string programLog() const { return KestraneTest::readAll(folder() + "Tulvar.log"); }
    // Waits while the program keeps logging (150 s without a new line end
    // it, as do a quarter of an hour and the program's end) for the text
    // after `from`.
    bool waitForLog(const std::string& text, std::size_t from) {
        const auto cap = EditorE2eClock::now() + std::chrono::minutes(15);
        auto deadline = EditorE2eClock::now() + std::chrono::seconds(150);
        std::size_t logged = 0;
        while (EditorE2eClock::now() < deadline && EditorE2eClock::now() < cap && KestraneTest::isAlive(pid)) {
            const std::string now = programLog();
            if (now.size() > from && now.find(text, from) != std::string::npos) return true;
            if (now.size() != logged) {
                logged = now.size();
                deadline = EditorE2eClock::now() + std::chrono::seconds(150);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits for the window's picture to pass the test; the wait goes on
    // while the picture keeps changing, up to a minute without a change.
    bool waitForPicture(const std::function<bool(const KestraneTest::ScreenPixels&)>& test) {
        const auto cap = EditorE2eClock::now() + std::chrono::minutes(15);
        auto stall = EditorE2eClock::now() + std::chrono::seconds(60);
        KestraneTest::ScreenPixels shot;
        std::vector<unsigned char> before;
        while (EditorE2eClock::now() < cap && EditorE2eClock::now() < stall && KestraneTest::isAlive(pid)) {
            if (KestraneTest::grabScreen(display, shot, shown.left, shown.top, shown.width, shown.height)) {
                if (test(shot)) {
                    last = shot;
                    return true;
                }
                if (shot.rgb != before) {
                    before = shot.rgb;
                    stall = EditorE2eClock::now() + std::chrono::seconds(60);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A key event with the modifier state the X server gives it: the window
    // reads Control and Shift from the event's state.
    void sendKey(KeySym key, int type, unsigned state) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = shown.window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.time = CurrentTime;
        event.xkey.state = state;
        event.xkey.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, shown.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(display);
    }
    // The modifiers pressed in order, the key tapped as a hand does, then
    // the modifiers let go.
    void chord(std::initializer_list<KeySym> held, KeySym key) {
        unsigned state = 0;
        for (KeySym k : held) {
            sendKey(k, KeyPress, state);
            state |= (k == XK_Shift_L) ? ShiftMask : ControlMask;
        }
        sendKey(key, KeyPress, state);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sendKey(key, KeyRelease, state);
        for (KeySym k : held) {
            sendKey(k, KeyRelease, state);
            state &= ~((k == XK_Shift_L) ? ShiftMask : ControlMask);
        }
    }
    static const unsigned char* pixel(const KestraneTest::ScreenPixels& shot, int x, int y) {
        return &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
    }

    KestraneTest::TempHome home;
    Display* display = nullptr;
    pid_t pid = 0;
    KestraneTest::ShownWindow shown;
    KestraneTest::ScreenPixels last;
};

TEST_F(EditorWindowE2e, ControlEShowsTheEditorOverThePausedGameAndHidesItAgain) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    // The skin image's strip colour, a row below the strip's top edge.
    const std::string skinPath = KestraneTest::sourceDir() + "/data/global/textures/editor/DarkSkin2.png";
    int skinW = 0, skinH = 0, channels = 0;
    unsigned char* skin = SOIL_load_image(skinPath.c_str(), &skinW, &skinH, &channels, SOIL_LOAD_RGBA);
    ASSERT_NE(skin, nullptr) << skinPath;
    const unsigned char* stripTexel = skin + (static_cast<std::size_t>(76) * skinW + 194 + 31) * 4;
    const int stripColour[3] = {stripTexel[0], stripTexel[1], stripTexel[2]};
    const int stripAlpha = stripTexel[3];
    SOIL_free_image_data(skin);
    ASSERT_EQ(stripAlpha, 255) << "the strip's texel is opaque, so its colour is drawn as it is";

    mkdir(folder().c_str(), 0755);
    KestraneTest::writeAll(folder() + "Options.xml",
                           "<root>\n\t<editor>\n\t\t<ignoreLostFocus value=\"true\" />\n"
                           "\t\t<logControlLayout value=\"true\" />\n\t</editor>\n"
                           "\t<rendering>\n\t\t<windowSize value=\"1280 720\" />\n"
                           "\t\t<fullscreen value=\"false\" />\n\t</rendering>\n</root>\n");
    const std::vector<Window> before = KestraneTest::windowsTitled(display, editorE2eTitle);
    pid = KestraneTest::startProgram(home.path());
    ASSERT_GT(pid, 0);
    const std::string failed =
        KestraneTest::waitForShownLevel(display, editorE2eTitle, before, pid, [this] { return log(); },
                                        "Loading level Singleplayer.demo of kind Singleplayer\n", "demo not shown", shown);
    ASSERT_EQ(failed, "");
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 720);

    // No save-game user: the level starts again, and its frames come back.
    std::size_t mark = programLog().size();
    chord({XK_Control_L, XK_Shift_L}, XK_x);
    ASSERT_TRUE(waitForLog("Loading level Singleplayer.demo of kind Singleplayer\n", mark))
        << "the level did not start again\n" << log();
    mark = programLog().rfind("Loading level Singleplayer.demo");
    ASSERT_TRUE(waitForLog(KestraneTest::levelShownLine, mark)) << "the level's frames did not come back\n" << log();

    // The editor: its first layout is logged, then the picture shows it.
    mark = programLog().size();
    chord({XK_Control_L}, XK_e);
    ASSERT_TRUE(waitForLog("editor layout end", mark)) << "no editor layout was logged\n" << log();
    std::map<std::string, EditorE2eControl> layout;
    ASSERT_TRUE(editorE2eLayout(programLog(), mark, layout));
    ASSERT_TRUE(layout.count("MainStrip") && layout.count("Find") && layout.count("Inspector")) << log();
    const EditorE2eControl strip = layout["MainStrip"], find = layout["Find"], inspector = layout["Inspector"];
    EXPECT_EQ(strip.x, 0);
    EXPECT_EQ(strip.y, 0);
    EXPECT_EQ(strip.w, 1280);
    EXPECT_EQ(inspector.x, 3);
    EXPECT_EQ(inspector.y, 35);
    EXPECT_EQ(inspector.w, 260);
    EXPECT_EQ(inspector.h, 680);

    auto near = [](const unsigned char* p, const int c[3], int tolerance) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(static_cast<int>(p[i]) - c[i]) > tolerance) return false;
        return true;
    };
    // The strip's row above the Find box in the skin's colour, across the
    // box; the Inspector's title bar holds glyphs: pixels far from the bar's
    // own colour, in more than one column.
    auto editorShown = [&](const KestraneTest::ScreenPixels& shot) {
        int stripHits = 0, samples = 0;
        for (int x = find.x + 4; x < find.x + find.w - 4; x += 7, ++samples)
            stripHits += near(pixel(shot, x, strip.y + 1), stripColour, 24);
        if (samples == 0 || stripHits * 10 < samples * 9) return false;
        const int barY0 = inspector.y + 2, barY1 = inspector.y + 18;
        const unsigned char* bar = pixel(shot, inspector.x + inspector.w - 30, inspector.y + 3);
        const int barColour[3] = {bar[0], bar[1], bar[2]};
        std::vector<bool> inkColumns(static_cast<std::size_t>(inspector.w), false);
        for (int y = barY0; y < barY1; ++y)
            for (int x = inspector.x + 2; x < inspector.x + inspector.w / 2; ++x)
                if (!near(pixel(shot, x, y), barColour, 60)) inkColumns[static_cast<std::size_t>(x - inspector.x)] = true;
        int columns = 0;
        for (bool ink : inkColumns) columns += ink;
        return columns >= 12;
    };
    ASSERT_TRUE(waitForPicture(editorShown)) << "the editor was not drawn as its layout says\n" << log();

    // The screenshot, in a folder of its own.
    const std::string shotFolder = KestraneTest::buildDir() + "/e2e-editor-window/";
    mkdir(shotFolder.c_str(), 0755);
    const std::string shotPath = shotFolder + "editor.ppm";
    if (std::FILE* file = std::fopen(shotPath.c_str(), "wb")) {
        std::fprintf(file, "P6\n%d %d\n255\n", last.width, last.height);
        std::fwrite(last.rgb.data(), 1, last.rgb.size(), file);
        std::fclose(file);
        std::printf("screenshot: %s\n", shotPath.c_str());
    }

    // Off again: the strip goes and the game runs on (its picture changes).
    chord({XK_Control_L}, XK_e);
    KestraneTest::ScreenPixels first;
    bool haveFirst = false;
    auto runningWithoutEditor = [&](const KestraneTest::ScreenPixels& shot) {
        int stripHits = 0, samples = 0;
        for (int x = find.x + 4; x < find.x + find.w - 4; x += 7, ++samples)
            stripHits += near(pixel(shot, x, strip.y + 1), stripColour, 24);
        if (stripHits * 2 > samples) return false;
        if (!haveFirst) {
            first = shot;
            haveFirst = true;
            return false;
        }
        return shot.rgb != first.rgb;
    };
    ASSERT_TRUE(waitForPicture(runningWithoutEditor)) << "the game did not run on without the editor\n" << log();

    KestraneTest::sendCloseRequest(display, shown.window);
    int status = 0;
    const int waited = KestraneTest::waitForExit(pid, std::chrono::seconds(120), status);
    ASSERT_EQ(waited, 0) << "the program did not stop after its window was closed";
    pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << log();
}

} // namespace
