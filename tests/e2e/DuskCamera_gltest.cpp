// A game continued at dusk near the east gate, as a returning player meets
// it: the program starts with a fresh home folder holding only a progress
// file with the bird's place between the last screen's middle and the
// gate, and opens on the main menu over the paused level. The view under
// the menu is the one Resume plays on: the bird, standing still, is seen
// in the same column of the window before and after (a view centred on
// the bird would reach past the level's east end, and the camera's stop
// would snap it back once the level plays). Every wait is for pictures
// the game draws; both pictures are kept beside the test binary. The
// camera shows duskCameraWidth world units across the window, so places
// in the world scale with W / duskCameraWidth.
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

constexpr double duskCameraBirdX = 1700.0;
constexpr double duskCameraBirdY = -200.0;
constexpr double duskCameraWidth = 1280.0;
// The bird's body colour, as tools/datagen paints it, and the share of it
// left under the main menu's backdrop (black at 0.55 over the level).
constexpr int duskCameraBirdBody[3] = {226, 150, 92};
constexpr double duskCameraDimmed = 0.45;

// The column of the bird's body in the picture (the median of its
// pixels), its colour times `light`, or -1 when it is not seen.
int duskCameraBirdColumn(const KestraneTest::DemoPicture& shot, double light) {
    int colour[3];
    for (int i = 0; i < 3; ++i) colour[i] = static_cast<int>(std::lround(duskCameraBirdBody[i] * light));
    const int tolerance = static_cast<int>(std::lround(16.0 * light));
    std::vector<int> columns;
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column)
            if (KestraneTest::demoColourNear(&shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3],
                                             colour, tolerance))
                columns.push_back(column);
    if (columns.size() < 6) return -1;
    std::nth_element(columns.begin(), columns.begin() + columns.size() / 2, columns.end());
    return columns[columns.size() / 2];
}

class DuskCamera : public KestraneTest::DemoProgramTest {};

TEST_F(DuskCamera, TheMainMenuOverAGameContinuedAtTheEastGateShowsTheViewResumePlaysOn) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startSavedAtDusk(duskCameraBirdX, duskCameraBirdY, 3, 0));

    // The paused level under the main menu (dimmed), once the bird is seen
    // there and the picture stands still: on a busy machine a picture of
    // the frames before that put the dimmed bird in another column.
    KestraneTest::DemoPicture paused;
    ASSERT_TRUE(waitWhileChanging([&](const KestraneTest::DemoPicture& shot) {
        const bool still = shot.rgb == paused.rgb;
        paused = shot;
        return still && duskCameraBirdColumn(shot, duskCameraDimmed) >= 0;
    }, 30)) << "the bird was not seen under the main menu";
    keepWindowPicture("dusk-camera-paused.ppm");
    const int before = duskCameraBirdColumn(paused, duskCameraDimmed);

    ASSERT_EQ("", resumeFromMainMenu());
    ASSERT_TRUE(waitForFrames(60));
    KestraneTest::DemoPicture playing;
    ASSERT_TRUE(waitWhileChanging([&](const KestraneTest::DemoPicture& shot) {
        playing = shot;
        return duskCameraBirdColumn(shot, 1.0) >= 0;
    }, 30)) << "the bird was not seen after Resume";
    keepWindowPicture("dusk-camera-playing.ppm");
    const int after = duskCameraBirdColumn(playing, 1.0);

    const double scale = static_cast<double>(playing.width) / duskCameraWidth;
    EXPECT_LE(std::abs(after - before), static_cast<int>(std::lround(10.0 * scale)))
        << "the view moved on Resume: the bird stood in column " << before << " under the menu and in column "
        << after << " in play";
    // In play the view ends at the level's east end: the bird stands right
    // of the window's middle.
    EXPECT_GT(after, playing.width / 2 + static_cast<int>(std::lround(200.0 * scale)));
    EXPECT_EQ("", dataComplaint());
    EXPECT_EQ("", close());
}

} // namespace
