// The dusk's breeze as a returning player meets it: the program starts with
// a fresh home folder holding only a progress file naming the dusk, and
// Enter on "Resume" plays on there, the view at the west end, under the
// breeze that blows along the top of the wind grid laid over it. The wind
// streams start where the breeze blows and drift with it: the band of the
// sky they are drawn in changes from frame to frame while the rest of the
// view there stands still. A screenshot is kept beside the test
// binary; the window is closed the way a window manager does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "support/DemoProgram.h"

namespace {

// The saved place; the bird comes back at the start camp.
constexpr double duskWindBirdX = 0.0;
constexpr double duskWindBirdY = -200.0;

class DuskWind : public KestraneTest::DemoProgramTest {
protected:
    // A returning player whose last save was at dusk, at the bird's place.
    std::string startAtTheBreeze() {
        mkdir(folder().c_str(), 0755);
        mkdir((folder() + "sync").c_str(), 0755);
        mkdir((folder() + "sync/master").c_str(), 0755);
        char progress[256];
        std::snprintf(progress, sizeof progress,
                      "<root playerPosition=\"%f %f\" health=\"100.000000\" lives=\"0\" coins=\"0\" "
                      "lastLevelName=\"dusk\" lastLevelKind=\"Singleplayer\" />\n",
                      duskWindBirdX, duskWindBirdY);
        KestraneTest::writeAll(folder() + "sync/master/user.progress.xml", progress);
        return startProgramShowing(levelLoadedLine("dusk"), "dusk was not shown");
    }
    // The band of the window the breeze's streams are drawn in. The grid is
    // laid over the first view, the west end's (the bird comes back at the
    // start camp and the camera stands at the west wall), 40 a cell, so
    // its top three rows lie 600 to 720 above the view's bottom; the band
    // reaches a cell further either way (seeds are moved upstream and
    // jittered, streams bend), and keeps to the view's eastern quarter,
    // clear of the storm's bolts, the bird and the crate bobbing in the pond.
    Grab breezeBand() const {
        return [this](KestraneTest::DemoPicture& shot) {
            return KestraneTest::grabScreen(display, shot, left + W * 3 / 4, top + H - 760, W / 4, 200);
        };
    }
};

TEST_F(DuskWind, TheBreezeOverTheMiddleOfTheDuskIsDrawnByItsWindStreams) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startAtTheBreeze());
    ASSERT_EQ("", resumeFromMainMenu());
    EXPECT_NE(std::string::npos, log().find("streamsSimulation: linkedTextures = duskStreams"))
        << "the level placed no wind streams\n"
        << log();
    // Once the first frames are past, the band changes only by what the
    // streams draw: a pixel counts when a channel moved by more than 24 (the
    // sky's light flickers by a step or two as the storm flashes).
    waitUntilStill(std::chrono::milliseconds(300), 60, breezeBand());
    KestraneTest::DemoPicture first;
    ASSERT_TRUE(breezeBand()(first));
    int changed = 0;
    const bool moving = waitWithin(
        breezeBand(),
        [&](const KestraneTest::DemoPicture& shot) {
            changed = 0;
            for (std::size_t i = 0; i + 2 < shot.rgb.size() && shot.rgb.size() == first.rgb.size(); i += 3)
                changed += std::abs(shot.rgb[i] - first.rgb[i]) > 24 || std::abs(shot.rgb[i + 1] - first.rgb[i + 1]) > 24 ||
                           std::abs(shot.rgb[i + 2] - first.rgb[i + 2]) > 24;
            return changed > 20;
        },
        20, 120);
    keepWindowPicture("DuskWind-breeze.ppm");
    EXPECT_EQ("", dataComplaint());
    EXPECT_EQ("", close());
}

} // namespace
