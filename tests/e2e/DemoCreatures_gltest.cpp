// The demo meadow's creatures as a player meets them: the program started
// from the source tree with a fresh home folder, the level played from its
// main menu. In the pond left of the hoopoe's start a fish swims to and fro,
// turning at the banks; right of the start a small bird waits at its perch
// in its calm colour while the hoopoe is far. The test flies the hoopoe
// toward the perch until the bird shows its alarm colour, sees it come
// nearer to the hoopoe, flies the hoopoe away again and sees the bird calm
// down. The window is then closed the way a window manager does.
//
// Every wait is bound by the game's progress, not by the clock: it polls
// the screen and the log and gives up only after the game has drawn a
// number of frames (counted as changes of the part of the screen it reads)
// without the condition holding, so the emulated 32-bit program on a busy
// machine gets the frames it needs.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <sstream>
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


// What the demo data puts where (data/Kestrane/levels/demo.objects.xml and
// the colours tools/datagen paints): camera1 is 1280 units across; the
// pond's water is a rectangle 300 wide whose left edge lies at x -210; the
// fish and the small bird in their colours; the bird's perch; the
// hoopoe's body colour.
constexpr double creaturesCameraWidth = 1280.0;
constexpr double pondLeft = -210.0, pondWidth = 300.0, pondSurface = -150.0, pondBottom = -240.0;
// The fish's body is 28 units long and 12 high. It swims up to the surface
// and skims along it tilted, nose or tail down, for seconds at a time; it
// is in the water while a corner of it is, so its centre may stand as far
// above the surface as its half diagonal (headless runs of the meadow's
// fish saw it up to 9.6 units above).
constexpr double fishAboveSurface = 15.2;
constexpr int pondWater[3] = {31, 89, 140};
constexpr int fishBody[3] = {240, 96, 160};
constexpr int fishFin[3] = {140, 30, 100};
constexpr double perchX = 860.0, perchY = 2.0;
constexpr int finchCalm[3] = {40, 190, 150};
constexpr int finchAlarm[3] = {150, 60, 225};
constexpr int hoopoeBody[3] = {226, 150, 92};

// Where the pixels of one colour lie in a screen picture.
struct CreaturesBlob {
    int count = 0;
    double x = 0.0, y = 0.0;          // the mean, screen pixels
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The blobs of several colours (each with its tolerance) in one pass over
// every other pixel of every other row: the emulated test program reads
// whole windows often, and each creature covers hundreds of pixels.
// Counts are of the pixels read, a quarter of those of the colour.
struct CreaturesColour {
    const int* rgb;
    int tolerance;
};

std::vector<CreaturesBlob> creaturesFind(const KestraneTest::ScreenPixels& shot,
                                         const std::vector<CreaturesColour>& colours) {
    std::vector<CreaturesBlob> blobs(colours.size());
    std::vector<double> sx(colours.size(), 0.0), sy(colours.size(), 0.0);
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2) {
            const unsigned char* p = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            for (std::size_t i = 0; i < colours.size(); ++i) {
                if (!KestraneTest::demoColourNear(p, colours[i].rgb, colours[i].tolerance)) continue;
                CreaturesBlob& blob = blobs[i];
                const int px = shot.left + x, py = shot.top + y;
                if (blob.count == 0) {
                    blob.minX = blob.maxX = px;
                    blob.minY = blob.maxY = py;
                }
                blob.minX = std::min(blob.minX, px);
                blob.maxX = std::max(blob.maxX, px);
                blob.minY = std::min(blob.minY, py);
                blob.maxY = std::max(blob.maxY, py);
                sx[i] += px;
                sy[i] += py;
                ++blob.count;
                break;
            }
        }
    for (std::size_t i = 0; i < blobs.size(); ++i)
        if (blobs[i].count > 0) {
            blobs[i].x = sx[i] / blobs[i].count;
            blobs[i].y = sy[i] / blobs[i].count;
        }
    return blobs;
}

// What one picture of the window shows of the meadow, in world units where
// the pond is on it (the pond does not move, so positions measured from
// its left edge and surface are the world's whatever the camera does).
struct CreaturesView {
    bool pond = false, fish = false, calm = false, alarm = false, hoopoe = false;
    double fishX = 0.0, fishY = 0.0;
    int fishFacing = 0;  // +1 right, -1 left, 0 not told
    double calmX = 0.0, calmY = 0.0;  // world, when the pond is seen too
    // Window pixels scaled to world units, from the window's centre (y up).
    double calmSX = 0.0, calmSY = 0.0, alarmSX = 0.0, alarmSY = 0.0, hoopoeSX = 0.0, hoopoeSY = 0.0;
    std::string describe() const {
        std::ostringstream text;
        text << "pond " << pond << ", fish " << fish << " at " << fishX << "," << fishY << " facing " << fishFacing
             << ", calm bird " << calm << " at " << calmX << "," << calmY << " (window " << calmSX << "," << calmSY
             << "), alarmed bird " << alarm << " at " << alarmSX << "," << alarmSY << ", hoopoe " << hoopoe << " at "
             << hoopoeSX << "," << hoopoeSY;
        return text.str();
    }
};

class DemoCreatures : public KestraneTest::DemoProgramTest {
protected:
    // "" once the window shows the demo level's first frames.
    std::string start() {
        return startProgramShowing("\n0: " + levelLoadedLine("demo"), "the demo was not shown");
    }
    double scale() const { return creaturesCameraWidth / W; }

    // Reads one picture of the window.
    CreaturesView look(const KestraneTest::ScreenPixels& shot) const {
        CreaturesView view;
        const std::vector<CreaturesBlob> blobs =
            creaturesFind(shot, {{pondWater, 10}, {fishBody, 16}, {fishFin, 16}, {finchCalm, 16}, {finchAlarm, 16},
                                 {hoopoeBody, 12}});
        const CreaturesBlob &water = blobs[0], &body = blobs[1], &fin = blobs[2], &calm = blobs[3], &alarm = blobs[4],
                            &hoopoe = blobs[5];
        // The water's picture is 300 units across; the fish covers a part of
        // it, never its ends (the banks stand there).
        view.pond = water.count > 50 && (water.maxX - water.minX + 1) * scale() > pondWidth * 0.9;
        view.fish = view.pond && body.count >= 10;
        if (view.fish) {
            view.fishX = pondLeft + (body.x - water.minX) * scale();
            view.fishY = pondSurface - (body.y - water.minY) * scale();
            // The tail trails the body.
            if (fin.count >= 3 && std::fabs(fin.x - body.x) > 2.0) view.fishFacing = fin.x < body.x ? 1 : -1;
        }
        auto fromCentre = [&](const CreaturesBlob& blob, double& x, double& y) {
            x = (blob.x - left - W / 2.0) * scale();
            y = (top + H / 2.0 - blob.y) * scale();
        };
        view.calm = calm.count >= 15;
        if (view.calm) {
            fromCentre(calm, view.calmSX, view.calmSY);
            if (view.pond) {
                view.calmX = pondLeft + (calm.x - water.minX) * scale();
                view.calmY = pondSurface - (calm.y - water.minY) * scale();
            }
        }
        view.alarm = alarm.count >= 15;
        if (view.alarm) fromCentre(alarm, view.alarmSX, view.alarmSY);
        view.hoopoe = hoopoe.count >= 5;
        if (view.hoopoe) fromCentre(hoopoe, view.hoopoeSX, view.hoopoeSY);
        return view;
    }

    // Polls the window until `test` holds for what it shows, for at most
    // `frames` pictures the game draws. `last` keeps the last view read.
    bool waitForView(const std::function<bool(const CreaturesView&)>& test, int frames, CreaturesView& last) {
        return waitWithin([&](const KestraneTest::DemoPicture& shot) { return test(last = look(shot)); }, 0, frames);
    }
};

TEST_F(DemoCreatures, TheFishSwimsToAndFroAndTheBirdAtItsPerchChasesTheNearingHoopoeThenSettles) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", start());
    ASSERT_EQ("", resumeFromMainMenu());

    // The fish: seen at places more than a third of the pond apart, facing
    // each way at least once, and always inside the water.
    double fishMin = 1e9, fishMax = -1e9, fishHighest = -1e9;
    bool facedRight = false, facedLeft = false;
    std::string outside;
    CreaturesView view;
    const bool swam = waitForView([&](const CreaturesView& v) {
        if (!v.fish) return false;
        fishMin = std::min(fishMin, v.fishX);
        fishMax = std::max(fishMax, v.fishX);
        fishHighest = std::max(fishHighest, v.fishY);
        facedRight = facedRight || v.fishFacing > 0;
        facedLeft = facedLeft || v.fishFacing < 0;
        // The body's centre is the mean of the pixels of its colour, good
        // to about a pixel of the window: two pixels of slack.
        const double slack = 2.0 * scale();
        if (outside.empty() && (v.fishX < pondLeft - slack || v.fishX > pondLeft + pondWidth + slack ||
                                v.fishY > pondSurface + fishAboveSurface + slack || v.fishY < pondBottom - slack))
            outside = v.describe();
        return fishMax - fishMin > pondWidth / 3 && facedRight && facedLeft;
    }, 3000, view);
    keepWindowPicture("demo-creatures-pond.ppm");
    EXPECT_TRUE(swam) << "the fish swam between " << fishMin << " and " << fishMax << ", facing right " << facedRight
                      << ", left " << facedLeft << "; last seen: " << view.describe() << "\n" << log();
    EXPECT_EQ("", outside) << "the fish left the water";
    std::printf("the fish swam between x %.1f and %.1f, its centre at most at y %.1f\n", fishMin, fishMax, fishHighest);

    // The bird waits at its perch in its calm colour while the hoopoe
    // stands far from it: the same place over many frames.
    ASSERT_TRUE(waitForView([](const CreaturesView& v) { return v.calm && v.pond && v.hoopoe; }, 600, view))
        << view.describe() << "\n" << log();
    EXPECT_NEAR(perchX, view.calmX, 12.0) << view.describe();
    EXPECT_NEAR(perchY, view.calmY, 12.0) << view.describe();
    const CreaturesView atRest = view;
    std::string moved;
    waitForView([&](const CreaturesView& v) {
        if (!v.calm || v.alarm || std::fabs(v.calmSX - atRest.calmSX) > 3.0 ||
            std::fabs(v.calmSY - atRest.calmSY) > 3.0)
            moved = v.describe();
        return !moved.empty();
    }, 120, view);
    EXPECT_EQ("", moved) << "the bird left its perch while the hoopoe was far; at first: " << atRest.describe();

    // East, flapping, until the bird shows its alarm colour. Once the bird
    // is in sight the hoopoe steers for it: it flaps only while it is not
    // above the bird, and turns should it pass the bird. How high a run of
    // flaps carries it depends on how many frames the game draws between
    // them, which a busy machine changes; flown blind, it could pass over
    // the bird's watch.
    KeySym heading = XK_Right;
    sendKey(heading, KeyPress);
    int flaps = 0;
    bool alarmed = false;
    while (!alarmed && flaps < 400 && KestraneTest::isAlive(pid)) {
        if (!view.calm || view.calmSY > 0.0)
            holdKeyForTwoFrames(XK_space);
        else
            waitForFrames(2);
        ++flaps;
        KestraneTest::DemoPicture shot;
        if (grabWindow(shot)) {
            view = look(shot);
            alarmed = view.alarm;
            const KeySym toward = !view.calm || view.calmSX >= 0.0 ? XK_Right : XK_Left;
            if (!alarmed && toward != heading) {
                sendKey(heading, KeyRelease);
                heading = toward;
                sendKey(heading, KeyPress);
            }
        }
    }
    sendKey(heading, KeyRelease);
    keepWindowPicture("demo-creatures-alarm.ppm");
    ASSERT_TRUE(alarmed) << "no alarm after " << flaps << " flaps; last seen: " << view.describe() << "\n" << log();
    EXPECT_FALSE(view.calm) << "both pictures at once: " << view.describe();
    std::printf("the bird took alarm after %d flaps\n", flaps);

    // It comes nearer to the hoopoe.
    ASSERT_TRUE(waitForView([](const CreaturesView& v) { return v.alarm && v.hoopoe; }, 300, view)) << view.describe();
    const CreaturesView chaseStart = view;
    auto distance = [](const CreaturesView& v) { return std::hypot(v.alarmSX - v.hoopoeSX, v.alarmSY - v.hoopoeSY); };
    const bool nearer = waitForView([&](const CreaturesView& v) {
        return v.alarm && v.hoopoe && distance(v) < distance(chaseStart) - 20.0;
    }, 600, view);
    keepWindowPicture("demo-creatures-chase.ppm");
    EXPECT_TRUE(nearer) << "from " << chaseStart.describe() << "\nto " << view.describe() << "\n" << log();

    // West again, flapping, out of its sight: it calms down.
    sendKey(XK_Left, KeyPress);
    flaps = 0;
    bool calmed = false;
    while (!calmed && flaps < 400 && KestraneTest::isAlive(pid)) {
        holdKeyForTwoFrames(XK_space);
        ++flaps;
        KestraneTest::DemoPicture shot;
        if (grabWindow(shot)) {
            view = look(shot);
            calmed = view.calm && !view.alarm;
        }
    }
    sendKey(XK_Left, KeyRelease);
    EXPECT_TRUE(calmed) << "still alarmed after " << flaps << " flaps west; last seen: " << view.describe();

    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
