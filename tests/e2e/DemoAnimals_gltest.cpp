// The rabbit on the demo meadow and the daw in the air west of it, as a
// player meets them: the program started from the source tree with a fresh
// home folder, the level played from its main menu. The test flies the
// hoopoe west from its start until the rabbit shows its panic colour, and
// on, and sees the rabbit's picture keep ahead of the hoopoe's, which
// closed on it quickly while it stood calm; then on west
// until the daw shows its alarm colour, and sees the daw's picture come
// nearer to the hoopoe's. The window is then closed the way a window
// manager does.
//
// Every wait is bound by the game's progress, not by the clock: it polls
// the screen and the log and gives up only after the game has drawn a
// number of frames (counted as changes of the window) without the
// condition holding, after a minute in which nothing changed, or after a
// quarter of an hour.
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
// rabbit's and the daw's pictures in each state's colour; the hoopoe's
// body colour; the menus' highlight (environments/menus.objects.xml), whose
// first entry stands 10 pixels below the window's centre.
constexpr double animalCameraWidth = 1280.0;
constexpr int animalRabbitCalm[3] = {20, 120, 255};
constexpr int animalRabbitPanic[3] = {255, 40, 40};
constexpr int animalDawCalm[3] = {16, 16, 128};
constexpr int animalDawAlarm[3] = {40, 255, 40};
constexpr int animalHoopoeBody[3] = {226, 150, 92};
// The meadow's grass edge stands 240 units below the level's middle. The
// daw's and the rabbit's watches reach 840 units above it; flown near
// that height the hoopoe passes over both unseen, and the rabbit leaves
// the window below; a hoopoe flapping on and on levels off at about 400
// units, higher on a quick machine. The flights west flap only while the
// hoopoe is less than this far above the grass: how fast the machine
// answers each flap must not decide how high it climbs.
constexpr double animalFlightHeight = 300.0;
// The pictures of the rabbit's panic over which the hoopoe's closing on it
// is measured, from the first.
constexpr int animalRabbitRunPictures = 10;

// Where the pixels of one colour lie in a picture of the window: their
// count (of every other pixel of every other row) and mean.
struct AnimalBlob {
    int count = 0;
    double x = 0.0, y = 0.0;
};

std::vector<AnimalBlob> animalFind(const KestraneTest::ScreenPixels& shot, const std::vector<const int*>& colours,
                                     int tolerance) {
    std::vector<AnimalBlob> blobs(colours.size());
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2) {
            const unsigned char* p = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            for (std::size_t i = 0; i < colours.size(); ++i) {
                if (!KestraneTest::demoColourNear(p, colours[i], tolerance)) continue;
                blobs[i].x += shot.left + x;
                blobs[i].y += shot.top + y;
                ++blobs[i].count;
                break;
            }
        }
    for (AnimalBlob& blob : blobs)
        if (blob.count > 0) {
            blob.x /= blob.count;
            blob.y /= blob.count;
        }
    return blobs;
}

// What one picture of the window shows: each creature's picture in each
// colour, and the hoopoe, in world units from the window's centre (y up).
struct AnimalView {
    bool rabbitCalm = false, rabbitPanic = false, dawCalm = false, dawAlarm = false, hoopoe = false, grass = false;
    double rabbitX = 0.0, rabbitY = 0.0, dawX = 0.0, dawY = 0.0, hoopoeX = 0.0, hoopoeY = 0.0, grassY = 0.0;
    // The rabbit runs along the meadow while the hoopoe may still sink
    // toward it: how far apart they are across the window.
    double rabbitAway() const { return std::fabs(rabbitX - hoopoeX); }
    double dawAway() const { return std::hypot(dawX - hoopoeX, dawY - hoopoeY); }
    std::string describe() const {
        std::ostringstream text;
        text << "rabbit calm " << rabbitCalm << ", panic " << rabbitPanic << " at " << rabbitX << "," << rabbitY
             << "; daw calm " << dawCalm << ", alarm " << dawAlarm << " at " << dawX << "," << dawY << "; hoopoe "
             << hoopoe << " at " << hoopoeX << "," << hoopoeY << "; grass " << grass << " at " << grassY;
        return text.str();
    }
};

// How the hoopoe closed on the rabbit over the pictures of one flight that
// `see` was given (those that show both in the state measured; the others
// are passed over): the first, the last and the nearest of them.
struct RabbitRun {
    int pictures = 0;
    AnimalView first, last, nearest;
    void see(const AnimalView& v) {
        if (pictures++ == 0) first = nearest = v;
        if (v.rabbitAway() < nearest.rabbitAway()) nearest = v;
        last = v;
    }
    double closingPerPicture() const {
        return pictures < 2 ? 0.0 : (first.rabbitAway() - last.rabbitAway()) / (pictures - 1);
    }
    double closed() const { return first.rabbitAway() - nearest.rabbitAway(); }
};

// Whether the daw has come to the hoopoe, from every picture read since the
// start: an alarmed daw seen at least 40 units nearer than the farthest it
// was seen since its alarm began. On a busy machine the hoopoe glides on
// west while the test waits for the rabbit to flee, and the daw may be
// alarmed and come to it before the flight that looks for its alarm even
// starts; having reached it, the daw leaves again, and a watch begun only
// then sees it go.
struct DawApproach {
    bool alarmed = false, came = false;
    AnimalView farthest, nearest;
    void see(const AnimalView& v) {
        if (!v.hoopoe) return;
        if (v.dawCalm && !v.dawAlarm) alarmed = false;
        if (!v.dawAlarm) return;
        if (!alarmed || v.dawAway() > farthest.dawAway()) farthest = v;
        alarmed = true;
        if (!came && v.dawAway() < farthest.dawAway() - 40.0) {
            came = true;
            nearest = v;
        }
    }
};

// The daw circles high over the meadow: a 16:9 window (the drawn runs'
// 960 x 540) shows the camera's 1280 units across but only 720 up, and
// loses it above its top until it comes down, alarmed, with no calm
// picture to measure its approach from. This test's window has the
// camera's whole 5:4 view, at the drawn runs' scale.
const std::string animalRunOptions = KestraneTest::demoOptionsFor("960 768");

class DemoAnimal : public KestraneTest::DemoProgramTest {
protected:
    // "" once the window shows the demo level's first frames.
    std::string start() {
        return startProgramShowing("\n0: " + levelLoadedLine("demo"), "the demo was not shown", animalRunOptions.c_str());
    }

    AnimalView look(const KestraneTest::ScreenPixels& shot) const {
        AnimalView view;
        const std::vector<AnimalBlob> blobs = animalFind(
            shot, {animalRabbitCalm, animalRabbitPanic, animalDawCalm, animalDawAlarm, animalHoopoeBody}, 16);
        const double scale = animalCameraWidth / W;
        auto place = [&](const AnimalBlob& blob, double& x, double& y) {
            x = (blob.x - left - W / 2.0) * scale;
            y = (top + H / 2.0 - blob.y) * scale;
        };
        // The pictures are 48 by 32 and 32 by 32 units: a window of 1280
        // pixels shows more than a hundred of the pixels read.
        view.rabbitCalm = blobs[0].count >= 15;
        view.rabbitPanic = blobs[1].count >= 15;
        view.dawCalm = blobs[2].count >= 15;
        view.dawAlarm = blobs[3].count >= 15;
        view.hoopoe = blobs[4].count >= 5;
        if (view.rabbitCalm) place(blobs[0], view.rabbitX, view.rabbitY);
        if (view.rabbitPanic) place(blobs[1], view.rabbitX, view.rabbitY);
        if (view.dawCalm) place(blobs[2], view.dawX, view.dawY);
        if (view.dawAlarm) place(blobs[3], view.dawX, view.dawY);
        if (view.hoopoe) place(blobs[4], view.hoopoeX, view.hoopoeY);
        // The grass edge: the topmost row of the window's lower half that
        // is grass green across most of its width (the trees behind it are
        // darker, the pond bluer).
        for (int y = shot.height / 2; y < shot.height && !view.grass; y += 2) {
            int green = 0, read = 0;
            for (int x = 0; x < shot.width; x += 8, ++read) {
                const unsigned char* p = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
                if (p[1] > 120 && p[1] > 1.5 * p[0] && p[1] > 2.2 * p[2]) ++green;
            }
            if (green * 10 < read * 6) continue;
            view.grass = true;
            view.grassY = (top + H / 2.0 - (shot.top + y)) * scale;
        }
        return view;
    }

    // Polls the window until `test` holds for what it shows, for at most
    // `frames` pictures the game draws. `last` keeps the last view read.
    bool waitForView(const std::function<bool(const AnimalView&)>& test, int frames, AnimalView& last) {
        return waitWithin([&](const KestraneTest::DemoPicture& shot) {
            last = look(shot);
            dawApproach.see(last);
            return test(last);
        }, 0, frames);
    }

    // West, flapping while the hoopoe is below the flight's height, until
    // `seen` holds for a picture of the window; at most that many flaps or
    // glides of two frames. The arrow key is let go again either way.
    bool flyWestUntil(const std::function<bool(const AnimalView&)>& seen, int most, AnimalView& view, int& flaps) {
        sendKey(XK_Left, KeyPress);
        flaps = 0;
        bool found = false;
        while (!found && flaps < most && KestraneTest::isAlive(pid)) {
            const bool high = view.hoopoe && (!view.grass || view.hoopoeY - view.grassY > animalFlightHeight);
            if (high)
                waitForFrames(2);
            else
                holdKeyForTwoFrames(XK_space);
            ++flaps;
            KestraneTest::DemoPicture shot;
            if (grabWindow(shot)) {
                view = look(shot);
                dawApproach.see(view);
                found = seen(view);
            }
        }
        sendKey(XK_Left, KeyRelease);
        return found;
    }

    DawApproach dawApproach;

};

TEST_F(DemoAnimal, TheRabbitRunsFromTheNearingHoopoeAndTheDawComesToIt) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // Emulated, the game draws a few frames a second, and the flight west
    // over two screens to the daw outlasts the 32-bit run's limit for a
    // test, as the meadow's flight to the west wall does; the 64-bit run
    // checks it.
    if (KestraneTest::programIsEmulated())
        GTEST_SKIP() << "the emulated flight west to the daw outlasts the 32-bit run's limit for a test";
    ASSERT_EQ("", start());
    ASSERT_EQ("", resumeFromMainMenu());

    // West, flapping, until the rabbit shows its panic colour. Calm, the
    // rabbit stands: the hoopoe closes on it by its own speed.
    AnimalView view;
    int flaps = 0;
    RabbitRun calmApproach;
    const bool panicked = flyWestUntil([&](const AnimalView& v) {
        if (v.rabbitCalm && !v.rabbitPanic && v.hoopoe) calmApproach.see(v);
        return v.rabbitPanic;
    }, 400, view, flaps);
    keepWindowPicture("demo-animal-panic.ppm");
    ASSERT_TRUE(panicked) << "no panic after " << flaps << " flaps; last seen: " << view.describe() << "\n" << log();
    EXPECT_FALSE(view.rabbitCalm) << "both pictures at once: " << view.describe();

    // On west: panicked, it runs ahead of the nearing hoopoe, which closes
    // on it at less than half the pace it closed on it standing. The panic
    // begins at the edge of the rabbit's flee range, and the rabbit runs
    // only while the hoopoe is in that range: a hoopoe let go of there may
    // sink to the grass without coming nearer, and the rabbit then stands.
    ASSERT_GE(calmApproach.pictures, 3) << "the calm rabbit was seen in " << calmApproach.pictures
                                        << " pictures before its panic";
    RabbitRun fleeing;
    const bool ran = flyWestUntil([&](const AnimalView& v) {
        if (v.rabbitPanic && v.hoopoe) fleeing.see(v);
        return fleeing.pictures >= animalRabbitRunPictures;
    }, 200, view, flaps);
    keepWindowPicture("demo-animal-flee.ppm");
    ASSERT_TRUE(ran) << "the panicked rabbit was seen in " << fleeing.pictures << " pictures; last seen: "
                     << view.describe() << "\n" << log();
    const double standing = calmApproach.closingPerPicture() * (fleeing.pictures - 1);
    EXPECT_LT(fleeing.closed(), standing / 2.0)
        << "calm, the hoopoe closed " << calmApproach.closingPerPicture() << " a picture on the rabbit; from "
        << fleeing.first.describe() << "\nto " << fleeing.nearest.describe() << "\n" << log();
    std::printf("the rabbit: the hoopoe closed %.1f on it in %d pictures of its panic, %.1f a picture in %d while "
                "it was calm\n", fleeing.closed(), fleeing.pictures, calmApproach.closingPerPicture(),
                calmApproach.pictures);

    // On west until the daw shows its alarm colour, keeping the last
    // picture that showed it calm.
    AnimalView lastCalm;
    const bool alarmed = flyWestUntil([&](const AnimalView& v) {
        if (v.dawCalm && !v.dawAlarm && v.hoopoe) lastCalm = v;
        return v.dawAlarm;
    }, 400, view, flaps);
    keepWindowPicture("demo-animal-alarm.ppm");
    ASSERT_TRUE(alarmed) << "no alarm after " << flaps << " flaps; last seen: " << view.describe() << "\n" << log();
    EXPECT_FALSE(view.dawCalm) << "both pictures at once: " << view.describe();

    // Its picture comes nearer to the hoopoe's. The hoopoe's last flaps may
    // already have brought the daw to it by the first picture of its alarm:
    // then that picture is measured against the last calm one, farther off
    // than a flap of the hoopoe carries it. Otherwise the daw comes nearer
    // than it has been while alarmed, seen in any picture since its alarm
    // began (see DawApproach): the hoopoe, let go of, glides on west for a
    // while, and on a busy machine it has flown on further by the first
    // picture the test reads, so the daw may first fall behind before it
    // catches up.
    ASSERT_TRUE(waitForView([](const AnimalView& v) { return v.dawAlarm && v.hoopoe; }, 300, view))
        << view.describe();
    const AnimalView approachStart = view;
    const bool cameBefore = lastCalm.dawCalm && approachStart.dawAway() < 80.0 &&
                            lastCalm.dawAway() > approachStart.dawAway() + 120.0;
    const bool nearer = cameBefore || dawApproach.came ||
                        waitForView([&](const AnimalView&) { return dawApproach.came; }, 600, view);
    keepWindowPicture("demo-animal-approach.ppm");
    EXPECT_TRUE(nearer) << "last calm: " << lastCalm.describe() << "\nfrom " << approachStart.describe()
                        << " after " << flaps << " flaps\nfarthest " << dawApproach.farthest.describe() << "\nto "
                        << view.describe() << "\n" << log();
    std::printf("the daw: last calm %.1f from the hoopoe, first alarmed %.1f, farthest %.1f, nearest %.1f\n",
                lastCalm.dawAway(), approachStart.dawAway(), dawApproach.farthest.dawAway(),
                dawApproach.nearest.dawAway());

    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
