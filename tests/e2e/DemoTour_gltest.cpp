// The dusk level's tour as a returning player meets it: the program starts
// with a fresh home folder that holds only a progress file naming the dusk
// level and a place in it (as a save leaves it), opens on the main menu,
// and Enter on "Resume" plays on there. By the torch the flame's particles
// burn; flown east with flaps and the right arrow, the bird crosses the
// updraft and the thorns to the gate at the east end, which leads home into
// the meadow with the progress saved. Dropped onto the thorns, the bird
// dies, and the level starts again with the bird at the lit start camp,
// where the save puts it. Come down to stand among the shards, the bird
// seizes one on Q, lifts it with Up and flaps and is steered by where it
// is seen over the pedestal, whose ring lights one more slot once the
// shard is let go and drawn in. Every
// wait is for something the game does (a log line, a changed picture, a
// save), bounded by the game's progress; a screenshot of each place is
// kept beside the test binary. The window's size comes from the X server:
// the camera shows tourCameraWidth world units across it, so places and
// boxes in the world scale with W / tourCameraWidth and pixel counts with
// its square, while the menus are laid out in window pixels.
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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "support/DemoProgram.h"
#include "support/DemoWindow.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/ShownLevel.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WindowClose.h"

namespace {

using TourClock = std::chrono::steady_clock;

// What data/Kestrane/levels/dusk.objects.xml places where: the torch's
// flame colour and its post's, the start camp (the level's lit start
// point) and the thorns.
constexpr int tourFlameColour[3] = {255, 230, 64};
constexpr int tourTorchPostColour[3] = {89, 64, 51};
constexpr double tourStartCampX = -1750.0, tourStartCampY = -200.0;
constexpr double tourThornsX = 300.0;
// The first shard on the ground (its node's place, and the shard's half
// height); the colour of a lit slot of the pedestal's ring
// (dusk.templates.xml's "progressTriangle").
constexpr double tourShardX = 1280.0, tourShardY = -225.0, tourShardHalf = 10.0;
constexpr int tourLitSlotColour[3] = {89, 255, 204};
// The shard's colour (dusk.templates.xml's "shard") and the pedestal's
// column, as drawn.
constexpr int tourShardColour[3] = {140, 217, 255};
constexpr int tourPedestalColour[3] = {102, 87, 117};
// The bird's body colour, as tools/datagen paints it.
constexpr int tourBirdBody[3] = {226, 150, 92};
// The menus' highlighted entry colour.
constexpr int tourHighlightColour[3] = {255, 199, 64};
// The world units the camera shows across the window (its height follows
// the window's aspect).
constexpr double tourCameraWidth = 1280.0;

using TourScreen = KestraneTest::DemoPicture;
using KestraneTest::demoColourCount;
using KestraneTest::demoColourNear;

// The middle (median column and row) of the pixels of that colour within
// a box of the shot; false with fewer than `fewest`.
bool tourMiddleIn(const TourScreen& shot, const int colour[3], int tolerance, int x0, int y0, int x1, int y1,
                  std::size_t fewest, double& x, double& y) {
    std::vector<int> columns, rows;
    for (int row = std::max(0, y0); row < std::min(shot.height, y1); ++row)
        for (int column = std::max(0, x0); column < std::min(shot.width, x1); ++column)
            if (demoColourNear(&shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3], colour, tolerance)) {
                columns.push_back(column);
                rows.push_back(row);
            }
    if (columns.empty() || columns.size() < fewest) return false;
    std::nth_element(columns.begin(), columns.begin() + columns.size() / 2, columns.end());
    std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
    x = columns[columns.size() / 2];
    y = rows[rows.size() / 2];
    return true;
}

// The flame's pixels that burn on a torch's post: those with the post's
// colour a little below them (the flame sits 7 to 17 units over the post's
// top, the post is 12 across). Flame-coloured pixels elsewhere (the HUD's
// coin count, the coins) don't count.
int tourFlameOnTorch(const TourScreen& shot, double scale) {
    const int across = static_cast<int>(std::ceil(8.0 * scale)), below = static_cast<int>(std::ceil(40.0 * scale));
    int count = 0;
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column) {
            if (!demoColourNear(&shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3], tourFlameColour, 30))
                continue;
            bool onPost = false;
            const int x0 = std::max(0, column - across), x1 = std::min(shot.width - 1, column + across);
            for (int y = row + 1; !onPost && y <= std::min(shot.height - 1, row + below); ++y)
                for (int x = x0; !onPost && x <= x1; ++x)
                    onPost = demoColourNear(&shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3],
                                      tourTorchPostColour, 6);
            count += onPost;
        }
    return count;
}

// Where the carry is seen on a picture (in the shot's pixels, -1 unseen):
// the bird, a shard where a held one hangs, close by the bird's feet (so
// the HUD's shard and shards lying further off don't count), and the
// pedestal's column. The camera follows the bird: places are compared
// with the bird's, never with earlier pictures. The boxes are in world
// units, `scale` the window pixels per unit.
struct TourCarrySight {
    double birdX = -1.0, birdY = -1.0, shardX = -1.0, shardY = -1.0, columnX = -1.0, columnY = -1.0;
    bool bird() const { return birdX >= 0.0; }
    bool shard() const { return shardX >= 0.0; }
    bool column() const { return columnX >= 0.0; }
};
TourCarrySight tourCarrySight(const TourScreen& shot, double scale) {
    TourCarrySight seen;
    auto px = [scale](double units) { return static_cast<int>(std::lround(units * scale)); };
    // Fewer pixels than six units' square at full scale are noise.
    const std::size_t fewest = static_cast<std::size_t>(std::max(1L, std::lround(6.0 * scale * scale)));
    if (!tourMiddleIn(shot, tourBirdBody, 16, 0, 0, shot.width, shot.height, fewest, seen.birdX, seen.birdY)) {
        seen.birdX = seen.birdY = -1.0;
        return seen;
    }
    const int bx = static_cast<int>(seen.birdX), by = static_cast<int>(seen.birdY);
    if (!tourMiddleIn(shot, tourShardColour, 12, bx - px(40.0), by - px(45.0), bx + px(41.0), by + px(41.0), fewest,
                      seen.shardX, seen.shardY))
        seen.shardX = seen.shardY = -1.0;
    if (!tourMiddleIn(shot, tourPedestalColour, 4, 0, by - px(300.0), shot.width, by + px(300.0), fewest,
                      seen.columnX, seen.columnY))
        seen.columnX = seen.columnY = -1.0;
    return seen;
}

void tourKeepScreenshot(const TourScreen& shot, const std::string& name) {
    const std::string path = KestraneTest::buildDir() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fprintf(file, "P6\n%d %d\n255\n", shot.width, shot.height);
        std::fwrite(shot.rgb.data(), 1, shot.rgb.size(), file);
        std::fclose(file);
        std::printf("screenshot: %s\n", path.c_str());
    }
}

class DemoTour : public KestraneTest::DemoProgramTest {
protected:
    // Starts the program as a returning player whose last save was at dusk,
    // at that place; "" once the level's first frames are shown.
    std::string startAtDusk(double x, double y) { return startSavedAtDusk(x, y, 0, 0); }
    // Window pixels per world unit; a length and an area in the world in
    // window pixels.
    double scale() const { return W / tourCameraWidth; }
    double px(double units) const { return units * scale(); }
    int pixels(double area) const { return static_cast<int>(std::lround(area * scale() * scale())); }
    // Waits for a picture other than `before`: the game's next frame. False
    // after a minute without one.
    bool nextPicture(const std::vector<unsigned char>& before) {
        return waitWithin([&](const TourScreen& s) { return s.rgb != before; }, 0, 1);
    }
    // The main menu's dark panel below its row of entries, across the row.
    // The menu is laid out in window pixels, 1236 across: a narrower window
    // cuts it at its sides, so the row is looked at within the window.
    bool menuShown(const TourScreen& shot) const {
        const double reach = std::min(560.0, W / 2 - 8.0);
        for (double x : {-reach, 0.0, reach}) {
            const unsigned char* p = shot.at(static_cast<int>(std::lround(left + W / 2 + x)),
                                             static_cast<int>(std::lround(top + H / 2 + 62.0)));
            if (p[0] > 60 || p[1] > 60 || p[2] > 70) return false;
        }
        return true;
    }
    // The game opens on the main menu; Enter on "Resume" plays on. The
    // highlighted entry is "Resume", 504 pixels left of the middle: in a
    // window under about 900 pixels across the menu shows none of it.
    std::string resume() {
        auto menuUp = [this](const TourScreen& s) {
            return menuShown(s) && demoColourCount(s, tourHighlightColour, 20) > 30;
        };
        if (!waitWithin(menuUp, 60)) return "the game did not open on the main menu\n" + log();
        KestraneTest::tapKey(display, window, XK_Return);
        // A tap the window took before its menu read keys is lost: one
        // more while the menu is still up.
        if (!waitWithin([&](const TourScreen& s) { return !menuShown(s); }, 15, 30) && menuShown(lastShot())) {
            KestraneTest::tapKey(display, window, XK_Return);
            if (!waitWithin([&](const TourScreen& s) { return !menuShown(s); }, 60)) return "Resume did not close the menu\n" + log();
        }
        return "";
    }
    TourScreen lastShot() const {
        TourScreen shot;
        grabWindow(shot);
        return shot;
    }
};

TEST_F(DemoTour, FromTheTorchPastTheUpdraftAndTheThornsTheGateAtDuskLeadsHome) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // Emulated, the flight over two screens costs about eleven
    // processor-minutes even in the small window (it passed there in two
    // minutes of wall time on many processors); the 64-bit run and a native
    // 32-bit run check it.
    if (KestraneTest::programIsEmulated())
        GTEST_SKIP() << "the emulated flight east to the gate costs eleven processor-minutes; the 64-bit run checks it";
    // Just east of the torch, in the air.
    ASSERT_EQ("", startAtDusk(-760.0, -100.0));
    ASSERT_EQ("", resume());

    // The torch's flame: its particles in their own colour, on its post.
    TourScreen shot;
    EXPECT_TRUE(waitWithin([&](const TourScreen& s) { return tourFlameOnTorch(s, scale()) > pixels(15.0); }, 30))
        << "no flame by the torch\n" << log();
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-fire.ppm");

    // East with flaps until the gate has led home: the count of flaps is
    // the bound, each one a few frames the game drew.
    const std::string homeLoad = "Loading level Singleplayer.demo of kind Singleplayer\n";
    auto arrived = [&] {
        const std::string text = log();
        const std::size_t at = text.find(homeLoad);
        return at != std::string::npos && text.find("\n------------- Loading took ", at) != std::string::npos;
    };
    sendKey(XK_Right, KeyPress);
    int flaps = 0;
    while (!arrived() && flaps < 1500 && KestraneTest::isAlive(pid)) {
        holdKeyForTwoFrames(XK_space);
        ++flaps;
        if (flaps == 12 || flaps == 40) {
            ASSERT_TRUE(grabWindow(shot));
            tourKeepScreenshot(shot, flaps == 12 ? "tour-updraft.ppm" : "tour-east.ppm");
        }
    }
    sendKey(XK_Right, KeyRelease);
    ASSERT_TRUE(arrived()) << "the gate never led home after " << flaps << " flaps\n" << log();
    EXPECT_TRUE(waitWithin([](const TourScreen&) { return true; }, 1, 1));
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-home.ppm");
    // The save on the way names the meadow.
    EXPECT_NE(std::string::npos, KestraneTest::readAll(progressFile()).find("lastLevelName=\"demo\""))
        << KestraneTest::readAll(progressFile());
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

TEST_F(DemoTour, TheThornsKillTheBirdWhichComesBackAtTheLitCamp) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // Right above the thorns: the bird drops into them.
    ASSERT_EQ("", startAtDusk(tourThornsX, -120.0));
    ASSERT_EQ("", resume());
    // The bird falls into the thorns.
    EXPECT_TRUE(waitWithin([&](const TourScreen& s) { return demoColourCount(s, tourBirdBody, 16) > pixels(20.0); }, 30))
        << log();
    TourScreen shot;
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-thorns.ppm");
    // They hurt it until it dies; after the death sequence the level starts
    // again (a second load of it in the log).
    const std::string load = "Loading level Singleplayer.dusk of kind Singleplayer\n";
    EXPECT_TRUE(waitWithin([&](const TourScreen&) {
        const std::string text = log();
        const std::size_t first = text.find(load);
        return first != std::string::npos && text.find(load, first + 1) != std::string::npos;
    }, 60, 600)) << log();
    // The death is saved with the bird back at the camp: the progress file
    // names the camp's place.
    char camp[64];
    std::snprintf(camp, sizeof camp, "playerPosition=\"%f %f\"", tourStartCampX, tourStartCampY);
    EXPECT_TRUE(waitWithin([&](const TourScreen&) {
        return KestraneTest::readAll(progressFile()).find(camp) != std::string::npos;
    }, 60, 600)) << KestraneTest::readAll(progressFile()) << "\n" << log();
    // And it plays on there, the camera back at its distance: the bird
    // covers less than a fiftieth of a view 1280 by 1024 units.
    EXPECT_TRUE(waitWithin([&](const TourScreen& s) {
        const int bird = demoColourCount(s, tourBirdBody, 16);
        return bird > pixels(20.0) && bird < pixels(tourCameraWidth * 1024.0 / 50.0);
    }, 60, 600)) << log();
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-respawn.ppm");
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

// The bird steers by where it is seen: the flight with the shard goes
// east or west toward the pedestal's column, flapping whenever the shard
// hangs lower than the pull's reach, until bird and shard are over the
// column; only then is the shard let go. Each step waits for frames the
// game drew, so a slow machine only makes the flight take longer.
TEST_F(DemoTour, TheBirdCarriesAShardToThePedestalAndItsRingLightsASlot) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // High above the first shard, so that the closed menu's place shows
    // the sky and not the dark woods: the bird glides down onto the shards.
    ASSERT_EQ("", startAtDusk(tourShardX, tourShardY + tourShardHalf + 300.0));
    ASSERT_EQ("", resume());
    TourScreen shot;
    EXPECT_TRUE(waitWithin([](const TourScreen& s) { return demoColourCount(s, tourLitSlotColour, 20) == 0; }, 10, 2))
        << "a slot was lit before any shard came";
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-shard.ppm");
    // As a player takes a shard: the bird comes down among the shards and
    // stands, Q seizes the one by its feet, and Up with flaps lifts it. The
    // pedestal's column, fixed in the world, tells the bird's height: the
    // camera follows the bird, so its place on the picture does not.
    TourCarrySight seen;
    auto heightOverColumn = [&](const TourCarrySight& s) { return (s.columnY - s.birdY) / scale(); };
    // The bird stands by a shard at its feet: the same height over the
    // column on several drawn frames in a row.
    int still = 0;
    double lastHeight = 1e9;
    std::vector<unsigned char> last;
    auto stands = [&](const TourScreen& s) {
        if (s.rgb == last) return still >= 8;
        last = s.rgb;
        seen = tourCarrySight(s, scale());
        const bool placed = seen.bird() && seen.shard() && seen.column();
        const double height = placed ? heightOverColumn(seen) : 1e9;
        still = placed && std::fabs(height - lastHeight) < 1.5 ? still + 1 : 0;
        lastHeight = height;
        return still >= 8;
    };
    // Lifted: the bird flies well above where it stood with a shard at its
    // feet on several drawn frames in a row.
    double standing = 0.0;
    int together = 0;
    auto liftedWith = [&](const TourScreen& s, int frames) {
        if (s.rgb == last) return together >= frames;
        last = s.rgb;
        seen = tourCarrySight(s, scale());
        const bool up = seen.bird() && seen.shard() && seen.column() && heightOverColumn(seen) > standing + 30.0;
        together = up ? together + 1 : 0;
        return together >= frames;
    };
    // As a player does: Q, Up and Space pressed together, then flaps with
    // Q and Up held until the bird is up with the shard.
    ASSERT_TRUE(waitWithin(stands, 60, 1200)) << "the bird never came to stand by the shards";
    standing = lastHeight;
    if (grabWindow(shot)) tourKeepScreenshot(shot, "tour-standing.ppm");
    sendKey(XK_q, KeyPress);
    sendKey(XK_Up, KeyPress);
    bool lifted = false;
    for (int flap = 0; !lifted && flap < 12 && KestraneTest::isAlive(pid); ++flap) {
        holdKeyForTwoFrames(XK_space);
        together = 0;
        lifted = waitWithin([&](const TourScreen& s) { return liftedWith(s, 4); }, 0, 12, 4);
    }
    sendKey(XK_Up, KeyRelease);
    if (!lifted && grabWindow(shot)) tourKeepScreenshot(shot, "tour-carry-unlifted.ppm");
    ASSERT_TRUE(lifted) << "the bird never lifted the shard\n" << log();

    // Steered toward the column by what the screen shows; the game's
    // progress bounds the flight (a minute without a drawn frame, or a
    // quarter of an hour in all).
    const auto cap = TourClock::now() + std::chrono::minutes(15);
    bool over = false, held = true;
    int steps = 0, unseen = 0;
    double overX = -1.0;
    while (!over && held && TourClock::now() < cap && KestraneTest::isAlive(pid)) {
        ++steps;
        if (!grabWindow(shot)) continue;
        const std::vector<unsigned char> before = shot.rgb;
        seen = tourCarrySight(shot, scale());
        if (!seen.bird()) {
            // Lost from sight for a frame: wait for the next one.
            if (!nextPicture(before)) break;
            continue;
        }
        // A frame may show the shard swinging out of the box around the
        // bird; it is lost only when several frames in a row don't show it.
        unseen = seen.shard() ? 0 : unseen + 1;
        held = unseen < 6;
        if (!held) break;
        if (!seen.shard()) {
            if (!nextPicture(before)) break;
            continue;
        }
        if (!seen.column()) {
            steer(1);
            holdKeyForTwoFrames(XK_space);
            continue;
        }
        // The pull reaches from the ground to about 150 above the column's
        // middle: the shard is kept within it, clear of the ground.
        // The game goes on between a picture and the release it leads to:
        // the shard is let go only once two pictures in a row show it over
        // the column and hardly moving, so it is still over the pull when
        // the game takes the release.
        const double gap = seen.columnX - seen.shardX;
        const bool above = std::fabs(gap) < px(30.0) && std::fabs(seen.columnX - seen.birdX) < px(40.0) &&
                           seen.shardY > seen.columnY - px(140.0) && seen.shardY < seen.columnY;
        over = above && overX >= 0.0 && std::fabs(seen.shardX - overX) < px(6.0);
        if (over) break;
        overX = above ? seen.shardX : -1.0;
        steer(gap > px(15.0) ? 1 : gap < -px(15.0) ? -1 : 0);
        if (seen.shardY > seen.columnY - px(70.0))
            holdKeyForTwoFrames(XK_space);
        else if (!nextPicture(before))
            break;
    }
    steer(0);
    if (!held && grabWindow(shot)) tourKeepScreenshot(shot, "tour-carry-lost.ppm");
    ASSERT_TRUE(held) << "the shard was lost on the way (" << steps << " steps)";
    EXPECT_TRUE(over) << "the bird never came over the pedestal in " << steps << " steps";
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-carried.ppm");
    // The slots already lit (a shard the carry pushed into the pull is
    // stored on its own): the shard let go lights one more. The bird, let
    // alone, glides on east, and the east gate lies 300 units past the
    // column: it is steered back over the column until the slot lights, or
    // the gate may end the level first.
    const int litBefore = demoColourCount(shot, tourLitSlotColour, 20);
    sendKey(XK_q, KeyRelease);
    EXPECT_TRUE(waitWithin([&](const TourScreen& s) {
        if (demoColourCount(s, tourLitSlotColour, 20) > litBefore + pixels(40.0)) return true;
        const TourCarrySight now = tourCarrySight(s, scale());
        if (now.bird() && now.column())
            steer(now.columnX > now.birdX + px(40.0) ? 1 : now.columnX < now.birdX - px(40.0) ? -1 : 0);
        return false;
    }, 60, 600)) << "no slot of the ring was lit by the shard let go (" << litBefore << " lit pixels before)\n" << log();
    steer(0);
    ASSERT_TRUE(grabWindow(shot));
    tourKeepScreenshot(shot, "tour-pedestal.ppm");
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
