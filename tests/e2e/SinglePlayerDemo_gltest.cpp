// The demo as a player starts it: the game opens on the main menu over the
// paused level; Enter on "Resume" lets the hoopoe fall from its
// start position in the air onto the meadow, where it walks while an arrow
// key is held; it rises on a flap of the SPACE key and flies the way an
// arrow key points, the camera with it, until the west wall at the level's
// end stops both. Escape brings the main menu back. The program runs from the
// source tree with a fresh home folder; the screen is read back from the X
// server, the keys are sent to the game's window, and the
// window is closed the way a window manager does.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "support/DemoProgram.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/ShownLevel.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two kinds of places: the level's world and the menus.
// The world: camera1 at the origin shows 1280 units across the window's
// width, whatever its size, so a world length is W / cameraWidth pixels a
// unit. Given in world units: where the bird starts across the level; and
// the bird's body colour (as tools/datagen paints it).
constexpr double cameraWidth = 1280.0;
constexpr double startX = 400.0;
// The bird's half width (its body box): at a wall of the level's ends its
// centre stays that far from the wall.
constexpr double birdHalfWidth = 20.0;
constexpr int birdBody[3] = {226, 150, 92};
// At most this many flaps east from the start to the gate: natively the
// crossing takes about 200, emulated about 410. A flap is held for two
// frames and 150 ms; two slow frames are only a tenth of a second of game
// time (a frame moves it at most 0.05 s), so a slower machine needs no more.
constexpr int crossingFlaps = 800;
// The menus lie on the layer "UI", drawn in window pixels around the
// window's centre at any window size (environments/menus.objects.xml; the
// menu states move them only to slide them in from below the window): their
// places, and the sizes of their texts in pixels, do not change with the
// window, nor do the counts of lit pixels a text has. The main menu's panel
// is 1236 pixels wide: a narrower window cuts its first and last entries,
// which are then seen and clicked on their part inside the window.
// The menus' text colours: an entry, and the highlighted one; the main
// menu's entries stand in a row at these x, 10 pixels below the window's
// centre.
constexpr int entryColour[3] = {219, 224, 235};
constexpr int highlightColour[3] = {255, 199, 64};
constexpr double mainMenuEntryX[7] = {-504.0, -336.0, -168.0, 0.0, 168.0, 336.0, 504.0};
constexpr double mainMenuEntryY = -10.0;
// The settings menu: its music volume's value, and the rows' step.
constexpr double settingsValueX = 170.0, settingsRowY[5] = {100.0, 56.0, 12.0, -32.0, -76.0};
constexpr double settingsBackY = -130.0;
// The confirmation's "Yes" under its question, and its "No" under that.
constexpr double confirmYesY = 7.0;
constexpr double confirmNoY = -37.0;

using DemoScreen = KestraneTest::DemoPicture;
using KestraneTest::keepDemoPicture;

bool near(const unsigned char* p, const int colour[3], int tolerance) {
    return KestraneTest::demoColourNear(p, colour, tolerance);
}

class SinglePlayerDemo : public KestraneTest::DemoProgramTest {
protected:
    // "" once the window shows the level's first frames.
    // With keepOptions the settings file of an earlier run stays as it is.
    std::string start(bool keepOptions = false, const char* levelName = "demo") {
        return startProgramShowing("\n0: " + levelLoadedLine(levelName), "the demo was not shown",
                                   keepOptions ? nullptr : KestraneTest::demoRunOptions);
    }
    // Window pixels a world unit.
    double worldScale() const { return W / cameraWidth; }
    int screenX(double x) const { return static_cast<int>(std::lround(left + W / 2 + x * worldScale())); }
    int screenY(double y) const { return static_cast<int>(std::lround(top + H / 2 - y * worldScale())); }
    double worldY(double screen) const { return (top + H / 2 - screen) / worldScale(); }
    // The fewest body pixels that count as the bird seen: 20 where a world
    // unit is a pixel, as many for the same part of its body at any scale.
    int birdSeenPixels() const { return static_cast<int>(std::lround(20.0 * worldScale() * worldScale())); }
    // A point of the menus (window pixels from the window's centre, y up)
    // on the screen.
    int menuX(double x) const { return static_cast<int>(std::lround(left + W / 2 + x)); }
    int menuY(double y) const { return static_cast<int>(std::lround(top + H / 2 - y)); }

    // The mean world height of the bird's body pixels in a band around the
    // start's x; false when none is seen.
    bool birdHeight(const DemoScreen& shot, double& y) const {
        double sum = 0.0;
        int count = 0;
        for (int sy = shot.top; sy < shot.top + shot.height; ++sy)
            for (int sx = shot.left; sx < shot.left + shot.width; ++sx)
                if (near(shot.at(sx, sy), birdBody, 12)) {
                    sum += sy;
                    ++count;
                }
        if (count < birdSeenPixels()) return false;
        y = worldY(sum / count);
        return true;
    }
public:
    // The band of the window the bird falls through: the start's x +- 40.
    bool grabBirdBand(DemoScreen& shot) const {
        const int x0 = screenX(startX - 40.0), x1 = screenX(startX + 40.0);
        return KestraneTest::grabScreen(display, shot, x0, top, x1 - x0 + 1, H);
    }
    bool grabWindow(DemoScreen& shot) const { return KestraneTest::grabScreen(display, shot, left, top, W, H); }
    // Right of the sun to the window's right edge: where the bird flies.
    bool grabFlightArea(DemoScreen& shot) const {
        const int x0 = screenX(-300.0);
        return KestraneTest::grabScreen(display, shot, x0, top, left + W - x0, H);
    }
    // The mean world position of the bird's body pixels in the shot.
    bool birdPosition(const DemoScreen& shot, double& x, double& y) const {
        double sx = 0.0, sy = 0.0;
        int count = 0;
        for (int py = shot.top; py < shot.top + shot.height; ++py)
            for (int px = shot.left; px < shot.left + shot.width; ++px)
                if (near(shot.at(px, py), birdBody, 12)) {
                    sx += px;
                    sy += py;
                    ++count;
                }
        if (count < birdSeenPixels()) return false;
        x = (sx / count - left - W / 2) / worldScale();
        y = worldY(sy / count);
        return true;
    }

protected:
    // How many pixels of the colour the text of main-menu entry i has in
    // the shot; with `meanX`, also their mean x on the screen.
    int entryPixels(const DemoScreen& shot, int i, const int colour[3], double* meanX = nullptr) const {
        const int cx = menuX(mainMenuEntryX[i]), cy = menuY(mainMenuEntryY);
        int count = 0;
        double sumX = 0.0;
        for (int y = cy - 14; y <= cy + 14; ++y)
            for (int x = cx - 70; x <= cx + 70; ++x)
                if (x >= shot.left && x < shot.left + shot.width && y >= shot.top && y < shot.top + shot.height &&
                    near(shot.at(x, y), colour, 20)) {
                    ++count;
                    sumX += x;
                }
        if (meanX && count > 0) *meanX = sumX / count;
        return count;
    }
    // Entry i is drawn highlighted and its neighbours as plain entries.
    bool highlightOn(const DemoScreen& shot, int i) const {
        for (int e = 0; e < 7; ++e) {
            const bool lit = entryPixels(shot, e, highlightColour) > 30;
            if (lit != (e == i)) return false;
            if (e != i && entryPixels(shot, e, entryColour) < 30) return false;
        }
        return true;
    }
    // The main menu's dark panel below its row of entries, across the row
    // (its ends 560 pixels from the centre, or the window's edges when the
    // window is narrower than the panel).
    bool menuShown(const DemoScreen& shot) const {
        const double end = std::min(560.0, W / 2 - 8.0);
        for (double x : {-end, 0.0, end}) {
            const unsigned char* p = shot.at(menuX(x), menuY(-62.0));
            if (p[0] > 60 || p[1] > 60 || p[2] > 70) return false;
        }
        return true;
    }
    void pressEscape() { pressKey(XK_Escape); }
    // Presses `key` until the screen shows `shown`. A list takes no keys for
    // a moment after its menu comes in or its highlight moves, and a key
    // pressed then is lost (a smaller window draws its frames sooner, so the
    // test is there sooner): while the screen still shows `unheard`, what
    // it showed before the key, the key is pressed again once the game has
    // drawn 20 frames since, or the window has stood still for 5 s (a heard
    // key changes the screen within a frame or two, and an emulated program
    // draws one in under that). A key pressed again too soon, while the list
    // still holds the first, would move it twice: the check then fails. A
    // heard key gets the game 20 s and at least 60 drawn frames to show
    // `shown`.
    bool pressUntilShown(KeySym key, const Shown& shown, const Shown& unheard) {
        for (int tries = 0; tries < 5; ++tries) {
            pressKey(key);
            if (demoKeyHeard([&](const DemoScreen& s) { return shown(s) || !unheard(s); })) break;
        }
        return waitWithin(shown, 20, 60);
    }
    // True once `heard` holds; false once 2 s have passed and the window has
    // changed 20 times, or stood still for 5 s.
    bool demoKeyHeard(const Shown& heard) { return waitWithin(heard, 2, 20, 5); }
    // The game opens on the main menu by itself; Enter on "Resume" starts
    // the play. "" once the menu has gone.
    std::string playFromTheStartMenu() {
        if (!waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 0); }, 60))
            return "the game did not open on the main menu\n" + log();
        pressKey(XK_Return);
        if (!waitWhileChanging([&](const DemoScreen& s) { return !menuShown(s); }, 60))
            return "Resume did not close the menu\n" + log();
        return "";
    }
};

TEST_F(SinglePlayerDemo, TheGameOpensOnTheMainMenuWhoseHighlightFollowsTheArrowsAndEscapeBringsItBack) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    const std::string started = start();
    ASSERT_EQ("", started);

    // No key pressed: the entries' texts, the first lit.
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 0); }, 60))
        << log();
    EXPECT_TRUE(waitUntilStill(std::chrono::milliseconds(500), 60)) << log();
    DemoScreen menu;
    ASSERT_TRUE(grabWindow(menu));
    EXPECT_TRUE(keepDemoPicture(menu, "demo-main-menu.ppm"));
    pressKey(XK_Right);
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 1); }, 60))
        << log();
    EXPECT_TRUE(waitUntilStill(std::chrono::milliseconds(500), 60)) << log();
    pressKey(XK_Left);
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 0); }, 60))
        << log();
    EXPECT_TRUE(waitUntilStill(std::chrono::milliseconds(500), 60)) << log();
    // Enter on "Resume" closes it; Escape brings it back.
    pressKey(XK_Return);
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return !menuShown(s); }, 60))
        << log();
    // The menu may still be closing when it no longer shows, and an Escape
    // then is not heard: while the menu does not come back within a few
    // frames, Escape is pressed again.
    bool back = false;
    for (int tries = 0; tries < 3 && !back; ++tries) {
        pressEscape();
        back = waitWithin([&](const DemoScreen& s) { return highlightOn(s, 0); }, 10, 30);
    }
    EXPECT_TRUE(back) << log();
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

// How many pixels of the two pictures of one part of the screen differ
// clearly.
int demoChangedPixels(const DemoScreen& a, const DemoScreen& b) {
    int changed = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i += 3)
        changed += std::abs(int(a.rgb[i]) - int(b.rgb[i])) > 40;
    return changed;
}

// How far the picture b stands shifted sideways in a, when the camera
// moved between them: the shift (within 96 pixels, every second pixel and
// row compared) that leaves less than half the pixels changed that no
// shift leaves; 0 when none does, as when only something in the picture
// moved (the bird flapping in it, a passing daw).
int demoScrollShift(const DemoScreen& a, const DemoScreen& b) {
    if (a.width != b.width || a.height != b.height || a.width < 200) return 0;
    auto changed = [&](int dx) {
        int count = 0;
        for (int y = 0; y < a.height; y += 2)
            for (int x = std::max(0, dx); x < a.width + std::min(0, dx); x += 2) {
                const std::size_t i = 3 * (std::size_t(y) * a.width + x), j = 3 * (std::size_t(y) * b.width + x - dx);
                count += std::abs(int(a.rgb[i]) - int(b.rgb[j])) > 40;
            }
        return count;
    };
    const int still = changed(0);
    int best = 0, bestCount = still;
    for (int dx = -96; dx <= 96; ++dx) {
        if (dx == 0) continue;
        const int count = changed(dx);
        if (count < bestCount) {
            best = dx;
            bestCount = count;
        }
    }
    return bestCount * 2 < still ? best : 0;
}

TEST_F(SinglePlayerDemo, TheHoopoeWalksOnTheMeadowThenFliesWithTheCameraUntilTheWestWallStopsBoth) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // Emulated, the game draws so few frames a second that the flight west
    // still makes progress after eighteen minutes, beyond the twenty the
    // 32-bit run gives a test; the 64-bit run checks it (in about four).
    if (KestraneTest::programIsEmulated())
        GTEST_SKIP() << "the emulated flight to the west wall outlasts the 32-bit run's limit for a test";
    ASSERT_EQ("", start());
    ASSERT_EQ("", playFromTheStartMenu());

    // It falls onto the meadow, the camera with it: once the meadow under
    // the bird stands still, the bird stands on it, a little below the
    // window's middle (the camera follows a point 140 units above the bird,
    // data/Kestrane/environments/player_hoopoe.objects.xml). The meadow's
    // picture lies from the bird's feet down: 180 to 340 world units below
    // the window's middle.
    auto grabMeadow = [this](DemoScreen& shot) {
        const int y0 = screenY(-180.0), y1 = screenY(-340.0);
        return KestraneTest::grabScreen(display, shot, left, y0, W, y1 - y0);
    };
    // The window's lowest eighth, below the meadow when the bird flies.
    auto grabGround = [this](DemoScreen& shot) {
        return KestraneTest::grabScreen(display, shot, left, top + H * 7 / 8, W, H / 8);
    };
    ASSERT_TRUE(waitUntilStill(std::chrono::milliseconds(1500), 120, grabMeadow)) << log();
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(waitWithin([&](const DemoScreen& s) { return birdPosition(s, x, y); }, 30))
        << log();
    EXPECT_LT(std::fabs(x), 200.0);
    DemoScreen first;
    ASSERT_TRUE(grabMeadow(first));

    // The right arrow alone, no flap: the bird walks, and the meadow's
    // pictures pass under it.
    sendKey(XK_Right, KeyPress);
    const bool walked = waitWithin([&](const DemoScreen&) {
        DemoScreen ground;
        return grabMeadow(ground) && demoChangedPixels(ground, first) > static_cast<int>(ground.rgb.size() / 3 / 50);
    }, 30);
    EXPECT_TRUE(walked) << "the meadow never passed under the walking bird\n" << log();
    DemoScreen walking;
    ASSERT_TRUE(grabWindow(walking));
    EXPECT_TRUE(keepDemoPicture(walking, "demo-walk.ppm"));

    // SPACE flapping with the left arrow held: the bird flies west, the
    // camera keeps it near the middle while the meadow scrolls, until the
    // west wall stops the bird and the level's end stops the camera: the
    // bird then rests at the window's left edge, against the wall, and the
    // meadow stands still.
    // The flight is bounded by what the game does, not by the clock (an
    // emulated program on software GL draws a few frames a second and
    // scrolls a pixel or two between flaps): it goes on while the meadow
    // or the bird has moved since the last progress seen, and gives up
    // once `stallFlaps` flaps in a row, each at least two frames the game
    // drew, moved neither, away from the wall.
    sendKey(XK_Right, KeyRelease);
    sendKey(XK_Left, KeyPress);
    const double atTheWall = -(cameraWidth / 2 - birdHalfWidth);
    constexpr int stallFlaps = 40;
    double farthestFollowed = 0.0, last = -1e9, progressX = -1e9;
    int flaps = 0, lost = 0, seen = 0, resting = 0, followedPictures = 0, stalled = 0, lostInARow = 0, longestLoss = 0;
    std::string lostWhere;
    DemoScreen previous, progressGround;
    ASSERT_TRUE(grabGround(previous));
    progressGround = previous;
    while (resting < 3 && stalled < stallFlaps && KestraneTest::isAlive(pid)) {
        holdKeyForTwoFrames(XK_space);
        ++flaps;
        DemoScreen shot, ground;
        ASSERT_TRUE(grabWindow(shot));
        ASSERT_TRUE(grabGround(ground));
        const int clearly = static_cast<int>(ground.rgb.size() / 3 / 50);
        const bool scrolling = demoChangedPixels(ground, previous) > clearly;
        // The camera followed when the window's foot moved sideways as a
        // whole; the bird flapping low in it or a passing daw changes it
        // too, while the camera stands at the level's end.
        const bool followed = scrolling && demoScrollShift(ground, previous) != 0;
        previous = ground;
        ++stalled;
        if (demoChangedPixels(ground, progressGround) > clearly) {
            progressGround = ground;
            stalled = 0;
        }
        if (!birdPosition(shot, x, y)) {
            // A picture caught mid-flap at the window's edge can show too
            // little of the body to be found; a camera that lets the bird
            // go loses it for picture after picture.
            if (lost++ == 0) {
                lostWhere = "first missed after " + std::to_string(flaps) + " flaps, last seen at " +
                            std::to_string(x) + "," + std::to_string(y);
                EXPECT_TRUE(keepDemoPicture(shot, "demo-lost.ppm"));
            }
            longestLoss = std::max(longestLoss, ++lostInARow);
            continue;
        }
        lostInARow = 0;
        ++seen;
        if (std::fabs(x - progressX) >= 4.0) {
            progressX = x;
            stalled = 0;
        }
        const bool againstTheWall = std::fabs(x - atTheWall) < 30.0;
        if (followed) {
            ++followedPictures;
            farthestFollowed = std::max(farthestFollowed, std::fabs(x));
        }
        if (flaps == 3) {
            EXPECT_TRUE(keepDemoPicture(shot, "demo-flight.ppm"));
        }
        const bool still = std::fabs(x - last) < 4.0 && !scrolling;
        resting = still && againstTheWall ? resting + 1 : 0;
        last = x;
        if (resting == 3) {
            EXPECT_TRUE(keepDemoPicture(shot, "demo-far-end.ppm"));
        }
    }
    sendKey(XK_Left, KeyRelease);
    EXPECT_EQ(3, resting) << "the bird never came to rest at the west wall; it was last at " << x << "," << y
                          << " after " << flaps << " flaps, the last " << stalled << " without progress\n" << log();
    // The meadow's daw comes at the hoopoe and can hide it for a picture or
    // two (a loaded machine takes fewer pictures a second); a camera that
    // lets the bird go loses it for picture after picture.
    EXPECT_LT(longestLoss, 5) << "the bird left the screen for " << longestLoss << " pictures in a row (" << lost
                              << " of " << seen + lost << " in all; " << lostWhere << ")";
    EXPECT_LE(lost * 20, seen + lost) << "the bird was missing from " << lost << " of " << seen + lost
                                      << " pictures (" << lostWhere << ")";
    EXPECT_GT(followedPictures, 0) << "no picture showed the camera following the bird";
    EXPECT_LT(farthestFollowed, cameraWidth * 0.3) << "the camera let the bird run off while it followed";
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

// The pixels of a box of the window around a point given in window pixels
// from its centre (y up), as far as the shot holds them.
std::vector<unsigned char> demoWindowBox(const DemoScreen& shot, int left, int top, int W, int H, double x, double y,
                                         int halfWidth, int halfHeight) {
    std::vector<unsigned char> box;
    const int cx = static_cast<int>(std::lround(left + W / 2 + x)), cy = static_cast<int>(std::lround(top + H / 2 - y));
    for (int py = std::max(cy - halfHeight, shot.top); py <= cy + halfHeight && py < shot.top + shot.height; ++py)
        for (int px = std::max(cx - halfWidth, shot.left); px <= cx + halfWidth && px < shot.left + shot.width; ++px) {
            const unsigned char* p = shot.at(px, py);
            box.insert(box.end(), p, p + 3);
        }
    return box;
}

TEST_F(SinglePlayerDemo, ThroughTheGateAtTheEastEndTheGameGoesOnAtDuskAndTheNextStartContinuesThere) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", start());
    ASSERT_EQ("", playFromTheStartMenu());

    // East with flaps, until the dusk level has been loaded and drawn.
    const std::string arrival = "Loading level Singleplayer.dusk of kind Singleplayer\n";
    auto arrived = [&] {
        const std::string text = log();
        const std::size_t at = text.find(arrival);
        return at != std::string::npos && text.find("\n------------- Loading took ", at) != std::string::npos;
    };
    // The flaps bound the flight, not the clock: a machine that draws slowly
    // takes longer for the same flaps.
    sendKey(XK_Right, KeyPress);
    int flaps = 0;
    while (!arrived() && flaps < crossingFlaps && holdKeyForTwoFrames(XK_space))
        ++flaps;
    sendKey(XK_Right, KeyRelease);
    std::printf("the crossing to the gate took %d flaps\n", flaps);
    ASSERT_TRUE(arrived()) << "not at dusk after " << flaps << " flaps\n" << log();
    // Dusk: the sky high above the bird turns from the meadow's blue to
    // the evening's violet (more red than blue up there, never so by day).
    auto dusky = [this](const DemoScreen& shot) {
        const std::vector<unsigned char> box = demoWindowBox(shot, left, top, W, H, 0.0, H * 0.3, 20, 5);
        double red = 0.0, blue = 0.0;
        for (std::size_t i = 0; i + 2 < box.size(); i += 3) {
            red += box[i];
            blue += box[i + 2];
        }
        return red > blue * 0.8;
    };
    EXPECT_TRUE(waitWithin(dusky, 30)) << log();
    DemoScreen shot;
    ASSERT_TRUE(grabWindow(shot));
    EXPECT_TRUE(keepDemoPicture(shot, "demo-dusk.ppm"));
    // The bird arrives where the gate leads, and plays on: no menu.
    double x = 0.0, y = 0.0;
    EXPECT_TRUE(waitWithin([&](const DemoScreen& s) {
        return !menuShown(s) && birdPosition(s, x, y);
    }, 30)) << log();
    // The progress file lies in the player's folder under the home folder.
    std::string progress;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() + ".wings-of-kestrane"))
        if (entry.path().filename().string().find("progress.xml") != std::string::npos)
            progress = KestraneTest::readAll(entry.path().string());
    EXPECT_NE(std::string::npos, progress.find("lastLevelName=\"dusk\"")) << progress;
    ASSERT_EQ("", close());
    EXPECT_EQ("", dataComplaint());

    // The next start opens at dusk, on the main menu, in the same window.
    const int firstWidth = W, firstHeight = H;
    ASSERT_EQ("", start(true, "dusk"));
    EXPECT_EQ(firstWidth, W);
    EXPECT_EQ(firstHeight, H);
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 0); }, 60))
        << log();
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

TEST_F(SinglePlayerDemo, TheSettingsSliderChangesTheMusicVolumeShownAndKeepsItAcrossARestart) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", start());

    // Highlighted text around a point of the menus (window pixels from the
    // centre, y up).
    auto lit = [this](const DemoScreen& shot, double x, double y) {
        const std::vector<unsigned char> box = demoWindowBox(shot, left, top, W, H, x, y, 40, 14);
        int count = 0;
        for (std::size_t i = 0; i + 2 < box.size(); i += 3) count += near(&box[i], highlightColour, 20);
        return count > 20;
    };
    auto pressUntil = [&](KeySym key, const Shown& shown, const Shown& unheard, const char* what) {
        EXPECT_TRUE(pressUntilShown(key, shown, unheard)) << what << "\n" << log();
    };
    // The music volume's text as the count of its lit pixels: "10" has about
    // twice those of a single digit.
    auto musicPixels = [&](const DemoScreen& shot) {
        const std::vector<unsigned char> box = demoWindowBox(shot, left, top, W, H, settingsValueX, settingsRowY[3], 30, 14);
        int count = 0;
        for (std::size_t i = 0; i + 2 < box.size(); i += 3) count += near(&box[i], highlightColour, 40);
        return count;
    };
    bool keptSettings = false;
    auto openSettingsOnMusic = [&]() {
        // The game opens on the main menu.
        EXPECT_TRUE(waitWithin([&](const DemoScreen& s) { return highlightOn(s, 0); },
                               20, 60)) << "the main menu\n" << log();
        for (int i = 1; i <= 4; ++i)
            pressUntil(XK_Right, [&](const DemoScreen& s) { return highlightOn(s, i); },
                       [&](const DemoScreen& s) { return highlightOn(s, i - 1); }, "the next entry");
        // The settings' captions; the first row's highlight fades in when
        // the list wakes up, a moment later.
        pressUntil(XK_Return, [&](const DemoScreen& s) {
            const std::vector<unsigned char> box = demoWindowBox(s, left, top, W, H, -110.0, settingsRowY[0], 60, 14);
            int count = 0;
            for (std::size_t i = 0; i + 2 < box.size(); i += 3) count += near(&box[i], entryColour, 20);
            return count > 40;
        }, [&](const DemoScreen& s) { return highlightOn(s, 4); }, "the settings");
        if (!keptSettings) {
            DemoScreen settings;
            keptSettings = grabWindow(settings) && keepDemoPicture(settings, "demo-settings.ppm");
        }
        // Keys reach the list once it wakes up and lights its first row; a
        // row still bumping its slider arrow then may stay unlit, so this
        // wait only gives it the time.
        waitWithin([&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[0]); }, 20, 60);
        for (int i = 1; i <= 3; ++i)
            pressUntil(XK_Down, [&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[i]); },
                       [&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[i - 1]); },
                       "the next setting");
    };
    openSettingsOnMusic();
    int full = 0;
    EXPECT_TRUE(waitWithin([&](const DemoScreen& s) {
        return (full = musicPixels(s)) > 60;
    }, 20, 60)) << "the volume 10 is not shown lit";
    int lowered = 0;
    pressUntil(XK_Left, [&](const DemoScreen& s) {
        lowered = musicPixels(s);
        return lowered > 20 && lowered < full * 3 / 4;
    }, [&](const DemoScreen& s) { return musicPixels(s) >= full * 3 / 4; }, "the lowered volume");
    // "Back" stores the settings.
    pressUntil(XK_Down, [&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[4]); },
               [&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[3]); }, "effects");
    pressUntil(XK_Down, [&](const DemoScreen& s) { return lit(s, 0.0, settingsBackY); },
               [&](const DemoScreen& s) { return lit(s, settingsValueX, settingsRowY[4]); }, "back");
    const std::string optionsFile = home.path() + ".wings-of-kestrane/Options.xml";
    pressUntil(XK_Return, [&](const DemoScreen&) {
        return KestraneTest::readAll(optionsFile).find("<musicVolume value=\"0.9\" />") != std::string::npos;
    }, [&](const DemoScreen& s) { return lit(s, 0.0, settingsBackY); }, "the stored volume");
    ASSERT_EQ("", close());
    EXPECT_EQ("", dataComplaint());

    // The next start, from the settings file the program wrote, opens the
    // same window and shows the stored value.
    const int firstWidth = W, firstHeight = H;
    ASSERT_EQ("", start(true));
    EXPECT_EQ(firstWidth, W) << KestraneTest::readAll(optionsFile);
    EXPECT_EQ(firstHeight, H) << KestraneTest::readAll(optionsFile);
    openSettingsOnMusic();
    int shown = 0;
    EXPECT_TRUE(waitWithin([&](const DemoScreen& s) {
        shown = musicPixels(s);
        return shown > 20 && shown < full * 3 / 4;
    }, 20, 60)) << "after the restart " << shown << " lit pixels, before " << lowered << " (10 had " << full << ")\n"
                << KestraneTest::readAll(optionsFile);
    EXPECT_EQ("", close());
}

TEST_F(SinglePlayerDemo, EscapeDimsTheLevelAndNewGameAsksFirstThenStartsTheLevelAgain) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", start());
    auto lit = [this](const DemoScreen& shot, double x, double y) {
        const std::vector<unsigned char> box = demoWindowBox(shot, left, top, W, H, x, y, 40, 14);
        int count = 0;
        for (std::size_t i = 0; i + 2 < box.size(); i += 3) count += near(&box[i], highlightColour, 20);
        return count > 20;
    };
    auto pressUntil = [&](KeySym key, const Shown& shown, const Shown& unheard, const char* what) {
        EXPECT_TRUE(pressUntilShown(key, shown, unheard)) << what << "\n" << log();
    };
    // The sky high above the menu, bright before the pause and dimmed under it.
    auto brightness = [&](const DemoScreen& shot) {
        const std::vector<unsigned char> box = demoWindowBox(shot, left, top, W, H, 0.0, H * 0.4, 20, 5);
        double sum = 0.0;
        for (unsigned char c : box) sum += c;
        return sum / static_cast<double>(box.size());
    };
    ASSERT_EQ("", playFromTheStartMenu());
    DemoScreen before;
    ASSERT_TRUE(grabWindow(before));
    const double bright = brightness(before);
    pressUntil(XK_Escape, [&](const DemoScreen& s) { return highlightOn(s, 0) && brightness(s) < bright * 0.6; },
               [&](const DemoScreen& s) { return !menuShown(s); }, "the main menu over the dimmed level");
    for (int i = 1; i <= 5; ++i)
        pressUntil(XK_Right, [&](const DemoScreen& s) { return highlightOn(s, i); },
                   [&](const DemoScreen& s) { return highlightOn(s, i - 1); }, "the next entry");
    // "New game" asks first, on No: a question that throws away progress is
    // answered Yes only by a player who moves up to it.
    pressUntil(XK_Return, [&](const DemoScreen& s) { return lit(s, 0.0, confirmNoY); },
               [&](const DemoScreen& s) { return highlightOn(s, 5); }, "the question on No");
    pressUntil(XK_Up, [&](const DemoScreen& s) { return lit(s, 0.0, confirmYesY); },
               [&](const DemoScreen& s) { return lit(s, 0.0, confirmNoY); }, "the question's Yes");
    const std::size_t loads = log().size();
    // The question's list takes keys only once its busy time after showing
    // has passed, which a loaded machine may draw the question before: while
    // it is still asked and no new load has begun, Enter is pressed again.
    auto loading = [&] {
        return log().find(": Loading level Singleplayer.demo of kind Singleplayer\n", loads) != std::string::npos;
    };
    for (int tries = 0; tries < 5 && !loading(); ++tries) {
        pressKey(XK_Return);
        demoKeyHeard([&](const DemoScreen& s) { return loading() || !lit(s, 0.0, confirmYesY); });
        if (loading()) break;
        DemoScreen now;
        if (!grabWindow(now) || !lit(now, 0.0, confirmYesY)) break;
    }
    const auto cap = Clock::now() + std::chrono::minutes(5);
    bool restarted = false;
    while (!restarted && Clock::now() < cap && KestraneTest::isAlive(pid)) {
        const std::string text = log();
        const std::size_t again = text.find(": Loading level Singleplayer.demo of kind Singleplayer\n", loads);
        // The first frames are announced only for the program's first level.
        restarted = again != std::string::npos && text.find("\n------------- Loading took ", again) != std::string::npos;
        if (!restarted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(restarted) << "the level was not loaded again\n" << log();
    // Playing again: no menu, the picture bright.
    EXPECT_TRUE(waitWithin([&](const DemoScreen& s) { return !menuShown(s) && brightness(s) > bright * 0.8; }, 20, 60))
        << log();
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

// The highlight follows the mouse too, whatever the window's size: a click
// on an entry, where it is drawn, highlights it, and Enter then chooses it
// as for the arrow keys. The click goes to the middle of the entry's text as
// the screen shows it: on "Resume", which a window narrower than the main
// menu cuts, the part inside the window.
TEST_F(SinglePlayerDemo, AClickOnAMenuEntryWhereItIsDrawnHighlightsIt) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", start());
    ASSERT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, 0); }, 60))
        << log();
    for (int entry : {4, 2, 0}) {
        DemoScreen shot;
        ASSERT_TRUE(grabWindow(shot));
        double drawnX = 0.0;
        // Each entry clicked is not the highlighted one: its text is plain.
        const int drawn = entryPixels(shot, entry, entryColour, &drawnX);
        ASSERT_GT(drawn, 30) << "entry " << entry << " is not drawn in the " << W << " x " << H << " window";
        // Window coordinates, from the window's top-left corner.
        const int x = static_cast<int>(std::lround(drawnX)) - left;
        const int y = menuY(mainMenuEntryY) - top;
        KestraneTest::clickAt(display, window, x, y);
        EXPECT_TRUE(
            waitWhileChanging([&](const DemoScreen& s) { return highlightOn(s, entry); }, 60))
            << "a click at " << x << "," << y << " of the " << W << " x " << H << " window did not highlight entry "
            << entry << "\n"
            << log();
    }
    // On "Resume" again: Enter plays on.
    pressKey(XK_Return);
    EXPECT_TRUE(waitWhileChanging([&](const DemoScreen& s) { return !menuShown(s); }, 60))
        << log();
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
