// The dusk's breeze as a returning player meets it: the program starts with
// a fresh home folder holding only a progress file naming the dusk, and
// Enter on "Resume" plays on there. The level sets up its GPU wind streams
// over the breeze (the log says so), loads without a complaint about its
// data, and the window closes the way a window manager does. The view
// stands at the west end, away from the breeze, so the streams' pixels
// are not checked here; a screenshot is kept beside the test binary.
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
};

TEST_F(DuskWind, TheDuskSetsUpItsWindStreamsAndPlaysWithoutAComplaint) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startAtTheBreeze());
    ASSERT_EQ("", resumeFromMainMenu());
    EXPECT_NE(std::string::npos, log().find("streamsSimulation: linkedTextures = duskStreams"))
        << "the level placed no wind streams\n"
        << log();
    keepWindowPicture("DuskWind-breeze.ppm");
    EXPECT_EQ("", dataComplaint());
    EXPECT_EQ("", close());
}

} // namespace
