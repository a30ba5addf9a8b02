// The dusk's breeze as a returning player meets it: the program starts with
// a fresh home folder holding only a progress file naming the dusk and a
// place on the meadow in the middle screen, and Enter on "Resume" plays on
// there. The level sets up its GPU wind streams over the breeze (the log
// says so), loads without a complaint about its data, and the streams are
// drawn where the bird stands: above it, across the top of its view, the
// streams' pale heads and ribbons show against the dusk sky, which holds
// no such pale colour. The window closes the way a window manager does; a
// screenshot is kept beside the test binary. The camera shows
// duskWindCameraWidth world units across the window, so heights in the
// world scale with W / duskWindCameraWidth and pixel counts with its
// square.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "support/DemoProgram.h"

namespace {

// The saved place: on the meadow, just east of the updraft, under the
// breeze (180 to 300 units up, 660 units either side of the middle).
constexpr double duskWindBirdX = -60.0;
constexpr double duskWindBirdY = -200.0;
constexpr double duskWindBreezeLow = 180.0;
constexpr double duskWindCameraWidth = 1280.0;
// The bird's body colour, as tools/datagen paints it.
constexpr int duskWindBirdBody[3] = {226, 150, 92};

using KestraneTest::demoColourNear;

// The streams' heads and ribbons blend their near-white colours over the
// sky: pale pixels, bright in every channel, bluish rather than yellow
// (the hint's text and the sun are warm).
bool duskWindStreamPixel(const unsigned char* p) { return p[0] >= 200 && p[1] >= 190 && p[2] >= 205; }

// The row of the bird's body in the picture (the median of its pixels), or
// -1 when it is not seen.
int duskWindBirdRow(const KestraneTest::DemoPicture& shot) {
    std::vector<int> rows;
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column)
            if (demoColourNear(&shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3], duskWindBirdBody, 16))
                rows.push_back(row);
    if (rows.size() < 6) return -1;
    std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
    return rows[rows.size() / 2];
}

class DuskWind : public KestraneTest::DemoProgramTest {
protected:
    // A returning player whose last save was at dusk, at the bird's place.
    std::string startAtTheBreeze() { return startSavedAtDusk(duskWindBirdX, duskWindBirdY, 3, 0); }
    // The pale pixels of the streams above the bird: from the window's top
    // down to where the breeze begins over it. Needs the bird in sight.
    int streamPixelsAbove(const KestraneTest::DemoPicture& shot, int& birdRow) const {
        birdRow = duskWindBirdRow(shot);
        if (birdRow < 0) return 0;
        const double scale = static_cast<double>(shot.width) / duskWindCameraWidth;
        const int bottom = birdRow - static_cast<int>(std::lround((duskWindBreezeLow - duskWindBirdY) * scale));
        int count = 0;
        for (int row = 0; row < std::min(bottom, shot.height); ++row)
            for (int column = 0; column < shot.width; ++column)
                count += duskWindStreamPixel(&shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3]);
        return count;
    }
};

TEST_F(DuskWind, TheDuskDrawsItsWindStreamsAboveTheBirdAndPlaysWithoutAComplaint) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startAtTheBreeze());
    ASSERT_EQ("", resumeFromMainMenu());
    EXPECT_NE(std::string::npos, log().find("streamsSimulation: linkedTextures = duskStreams"))
        << "the level placed no wind streams\n"
        << log();
    // The streams are born in the breeze and drift with it: within some
    // frames of play, at least the area of a few of their heads is pale.
    int birdRow = -1, seen = 0, fewest = 0;
    const bool shown = waitWithin(
        wholeWindow(),
        [&](const KestraneTest::DemoPicture& shot) {
            const double scale = static_cast<double>(shot.width) / duskWindCameraWidth;
            // Five heads of 30 units a side, half filled.
            fewest = static_cast<int>(std::lround(5.0 * 0.5 * 30.0 * 30.0 * scale * scale));
            seen = streamPixelsAbove(shot, birdRow);
            return seen >= fewest;
        },
        10, 60);
    keepWindowPicture("DuskWind-breeze.ppm");
    EXPECT_TRUE(shown) << "the wind streams were not seen above the bird: " << seen << " pale pixels, at least "
                       << fewest << " wanted (the bird's row " << birdRow << ")";
    EXPECT_EQ("", dataComplaint());
    EXPECT_EQ("", close());
}

} // namespace
