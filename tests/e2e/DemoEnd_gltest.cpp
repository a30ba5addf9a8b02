// The demo's end as a returning player meets it: the program starts with a
// fresh home folder that holds only a progress file naming the dusk level,
// a place by its east gate and the coins gathered (as a save leaves them),
// opens on the main menu, and Enter on "Resume" plays on there. Flown east
// with the right arrow and flaps into the gate, the bird reaches the end
// board, which shows the shards and coins under its title; a few seconds
// later the game is back at its start, the main menu over the paused
// meadow, with the finished game saved. The window is then closed the way
// a window manager does. Every wait is for something the game does (a log
// line, a changed picture), bounded by the game's progress; a screenshot
// of the board and of the menu is kept beside the test binary.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "support/DemoProgram.h"
#include "support/TestPaths.h"

namespace {

// What the data puts where: the dusk's east gate begins 120 units west of
// x = 1920 (dusk.objects.xml's "exitHome"); the board's sky's colour half way
// between its top (0.10 0.08 0.22) and its bottom (0.62 0.34 0.32), which
// is where the camera looks, whatever the window's height.
constexpr double demoEndGateWest = 1800.0;
constexpr int demoEndSkyMiddle[3] = {92, 54, 69};
// The coins the saved game holds.
constexpr int demoEndCoins = 7;

class DemoEnd : public KestraneTest::DemoProgramTest {
protected:
    // Starts the program as a returning player whose last save was at dusk,
    // west of the east gate; "" once the level's first frames are shown.
    std::string startBeforeTheGate() { return startSavedAtDusk(demoEndGateWest - 150.0, -100.0, 0, demoEndCoins); }
    // True once the log holds `line` and the load it starts has finished.
    bool loaded(const std::string& line, std::size_t from = 0) const {
        const std::string text = log();
        const std::size_t at = text.find(line, from);
        return at != std::string::npos && text.find("\n------------- Loading took ", at) != std::string::npos;
    }
    // A flap: SPACE goes down and comes up again once the window has
    // changed twice (no sooner than 150 ms), so the game read it while it
    // was down; or at once when `done` holds, since the board that the
    // flight ends on is a still picture that would hold the key down.
    void flapUnless(const std::function<bool()>& done) {
        sendKey(XK_space, KeyPress);
        const auto pressed = DemoClock::now();
        KestraneTest::DemoPicture shot;
        std::vector<unsigned char> before;
        int changes = -1;  // the first picture is no change
        auto asked = pressed;
        while ((changes < 2 || DemoClock::now() - pressed < std::chrono::milliseconds(150)) &&
               DemoClock::now() - pressed < std::chrono::seconds(60) && KestraneTest::isAlive(pid)) {
            if (grabWindow(shot) && shot.rgb != before) {
                ++changes;
                before = shot.rgb;
            }
            if (DemoClock::now() - asked > std::chrono::milliseconds(200)) {
                if (done()) break;
                asked = DemoClock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sendKey(XK_space, KeyRelease);
    }
};

TEST_F(DemoEnd, TheEastGateAtDuskEndsOnTheBoardAndReturnsToTheMainMenu) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startBeforeTheGate());
    ASSERT_EQ("", resumeFromMainMenu());

    // East with flaps until the gate has led to the board: the count of
    // flaps is the bound, each one a few frames the game drew.
    const std::string boardLoad = "Loading level Credits.sp_credits of kind Credits\n";
    sendKey(XK_Right, KeyPress);
    int flaps = 0;
    auto onTheBoard = [&] { return loaded(boardLoad); };
    while (!onTheBoard() && flaps < 400 && KestraneTest::isAlive(pid)) {
        flapUnless(onTheBoard);
        ++flaps;
    }
    sendKey(XK_Right, KeyRelease);
    ASSERT_TRUE(loaded(boardLoad)) << "the gate never led to the end after " << flaps << " flaps\n" << log();

    // The board: its title over its dusk sky.
    int mostTitle = 0, mostSky = 0;
    EXPECT_TRUE(waitWithin([&](const KestraneTest::DemoPicture& shot) {
        const int title = KestraneTest::demoColourCount(shot, KestraneTest::demoBoardTitle, 24);
        const int sky = KestraneTest::demoColourCount(shot, demoEndSkyMiddle, 10);
        mostTitle = std::max(mostTitle, title);
        mostSky = std::max(mostSky, sky);
        return title > 40 && sky > 1000;
    }, 20, 10)) << "no end board: at most " << mostTitle << " title and " << mostSky << " sky pixels\n" << log();
    EXPECT_TRUE(keepWindowPicture("end-board.ppm"));
    // Its entry recorded the finished game.
    EXPECT_NE(std::string::npos, KestraneTest::readAll(progressFile()).find("hasFinishedGame=\"true\""))
        << KestraneTest::readAll(progressFile());

    // The credits end by themselves: the meadow, paused under the main
    // menu, its first entry lit. The board stays 3.5 s of the game's clock,
    // which moves by at most 50 ms a frame: an emulated program, drawing a
    // few still frames a second, takes minutes over it.
    const std::string homeLoad = levelLoadedLine("demo");
    const std::size_t boardAt = log().find(boardLoad);
    EXPECT_TRUE(waitWithin([&](const KestraneTest::DemoPicture&) { return loaded(homeLoad, boardAt); }, 60, 200, 600))
        << "the end did not return to the start\n" << log();
    EXPECT_TRUE(waitForMainMenuAfterTheBoard(30, 30)) << "no main menu after the end\n" << log();
    EXPECT_TRUE(keepWindowPicture("end-menu.ppm"));
    const std::string saved = KestraneTest::readAll(progressFile());
    EXPECT_NE(std::string::npos, saved.find("lastLevelName=\"demo\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("hasFinishedGame=\"true\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("coins=\"" + std::to_string(demoEndCoins) + "\"")) << saved;

    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
