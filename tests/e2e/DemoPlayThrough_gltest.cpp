// The demo played through in one run, as a player plays it: the program
// starts with a fresh home folder in a window of 1280 x 720 (where the HUD
// stands as it was laid out) and opens on the main menu over the meadow;
// Enter on "Resume" plays. In the meadow the bird, standing, takes off on
// the keys the flap prompt names, the prompt goes once the bird has flapped
// as often as it asks, the bird at its perch east of the start takes alarm
// at the nearing hoopoe, and the gate at the meadow's east end leads into
// the dusk. There the bird drops onto the thorns, which hurt it (the health
// bar shrinks) until it dies, and comes back at a lit camp; flown east
// again it takes a coin (the HUD's count changes), seizes a shard, carries
// it over the pedestal and lets it go (a slot of the ring lights), and the
// gate at the dusk's east end leads to the end board, which shows the
// shards and coins, and then back to the main menu over the meadow.
//
// The test steers by what the screen shows (the bird, the things it flies
// to, the HUD) and by the log's level loads, as the drawn tests do; every
// wait is bound by the frames the game draws, never by the clock alone. A
// picture of every stage is kept beside the test binary. The world scales
// with the window (the camera shows 1280 units across it); the HUD and the
// menus stand in window pixels around the window's centre.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "support/DemoProgram.h"
#include "support/DemoWindow.h"
#include "support/TestPaths.h"

namespace {

using PlayClock = std::chrono::steady_clock;
using PlayScreen = KestraneTest::DemoPicture;
using KestraneTest::demoColourNear;

// The world units the camera shows across the window.
constexpr double playCameraWidth = 1280.0;
// Colours as the data paints them (tools/datagen and the levels' blend
// colours): the hoopoe's body; the perch bird's calm and alarm colours
// (demo.objects.xml); the thorns' spikes, a coin, a shard, the pedestal's
// column and a lit slot of its ring (dusk.objects.xml, dusk.templates.xml);
// the flame of a lit fire; the board's title (sp_credits.objects.xml).
constexpr int playBird[3] = {226, 150, 92};
constexpr int playFinchCalm[3] = {40, 190, 150};
constexpr int playFinchAlarm[3] = {150, 60, 225};
constexpr int playThorns[3] = {51, 31, 56};
constexpr int playCoin[3] = {255, 217, 77};
constexpr int playShard[3] = {140, 217, 255};
constexpr int playPedestal[3] = {102, 87, 117};
constexpr int playLitSlot[3] = {89, 255, 204};
constexpr int playFlame[3] = {255, 230, 64};
constexpr int playEndTitle[3] = {255, 219, 140};
// The soil of the ground's picture (tools/datagen's "ground", its grain
// within 10 of this) under the meadow's blend colour and under the dusk's
// (dusk.objects.xml's "meadow"); its grass edge is about 50 units high.
constexpr int playMeadowSoil[3] = {122, 86, 54};
constexpr int playDuskSoil[3] = {95, 57, 38};
constexpr double playGrassEdge = 50.0;
// The HUD (hud.objects.xml), in window pixels from the window's centre,
// y up: the health bar's fill (200 x 16 around its place), the coins'
// count (left-aligned beside its place) and the flap prompt (its box 280 x
// 36, its text in the prompt's colour); the end board's counts
// (sp_credits.*.xml), the coins' and the shards'.
constexpr int playHealthFill[3] = {217, 69, 77};
constexpr double playHealthX = 480.0, playHealthY = 310.0;
constexpr double playCoinsX = -540.0, playCoinsY = 270.0;
constexpr double playPromptY = -300.0;
constexpr int playPromptText[3] = {255, 199, 64};
// The menus' highlighted entry.
constexpr int playHighlight[3] = {255, 199, 64};
constexpr int playBoardCoins[3] = {255, 217, 77};
constexpr int playBoardShards[3] = {140, 217, 255};
// The flaps the prompt asks for (hud.objects.xml's "playerFlapsNeeded").
constexpr int playPromptFlaps = 5;
// Bounds of the flights, in flaps (each at least two frames the game drew):
// the crossings natively take a few hundred.
constexpr int playFlightFlaps = 1500;

// Where the pixels of one colour lie in a part of a picture.
struct PlayBlob {
    int count = 0;
    double x = 0.0, y = 0.0;  // the median, screen pixels
    bool seen(int fewest) const { return count >= fewest; }
};

PlayBlob playBlobIn(const PlayScreen& shot, const int colour[3], int tolerance, int x0, int y0, int x1, int y1) {
    std::vector<int> xs, ys;
    for (int y = std::max(shot.top, y0); y < std::min(shot.top + shot.height, y1); ++y)
        for (int x = std::max(shot.left, x0); x < std::min(shot.left + shot.width, x1); ++x)
            if (demoColourNear(shot.at(x, y), colour, tolerance)) {
                xs.push_back(x);
                ys.push_back(y);
            }
    PlayBlob blob;
    blob.count = static_cast<int>(xs.size());
    if (xs.empty()) return blob;
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    blob.x = xs[xs.size() / 2];
    blob.y = ys[ys.size() / 2];
    return blob;
}

class DemoPlayThrough : public KestraneTest::DemoProgramTest {
protected:
    // Window pixels per world unit; a world area in window pixels.
    double scale() const { return W / playCameraWidth; }
    double px(double units) const { return units * scale(); }
    int pixels(double area) const { return static_cast<int>(std::lround(area * scale() * scale())); }
    // A point of the HUD and the menus on the screen.
    int uiX(double x) const { return static_cast<int>(std::lround(left + W / 2 + x)); }
    int uiY(double y) const { return static_cast<int>(std::lround(top + H / 2 - y)); }
    // The world below the HUD's rows: where the bird and what it flies to
    // are looked for.
    int worldTop() const { return top + 80; }

    PlayBlob blob(const PlayScreen& shot, const int colour[3], int tolerance) const {
        return playBlobIn(shot, colour, tolerance, left, worldTop(), left + W, top + H);
    }
    PlayBlob bird(const PlayScreen& shot) const { return blob(shot, playBird, 16); }
    bool birdSeen(const PlayBlob& b) const { return b.seen(pixels(20.0)); }
    // The health bar's fill pixels; the coin count's and the prompt's.
    int healthFill(const PlayScreen& shot) const {
        return playBlobIn(shot, playHealthFill, 24, uiX(playHealthX - 104), uiY(playHealthY + 10),
                          uiX(playHealthX + 104), uiY(playHealthY - 10))
            .count;
    }
    std::vector<unsigned char> coinCount(const PlayScreen& shot) const {
        std::vector<unsigned char> box;
        for (int y = uiY(playCoinsY + 14); y < uiY(playCoinsY - 14); ++y)
            for (int x = uiX(playCoinsX - 4); x < uiX(playCoinsX + 70); ++x) {
                const unsigned char* p = shot.at(x, y);
                box.push_back(demoColourNear(p, playCoin, 40) ? 1 : 0);
            }
        return box;
    }
    int promptText(const PlayScreen& shot) const {
        return playBlobIn(shot, playPromptText, 24, uiX(-150), uiY(playPromptY + 20), uiX(150), uiY(playPromptY - 20))
            .count;
    }

    // How high the bird flies over the ground, in world units, as the
    // window shows it: from the bird down to the first row whose middle
    // half is mostly ground. In the meadow that is its soil (less the
    // grass edge above it: its hill behind is as green as its grass); at
    // dusk, where hills and woods are blue and violet, the grass itself.
    // Without ground in sight, at least as high as the window reaches
    // below the bird.
    double altitude(const PlayScreen& shot, const PlayBlob& at, const int soil[3]) const {
        const bool meadow = soil == playMeadowSoil;
        auto ground = [&](const unsigned char* p) {
            if (meadow) return demoColourNear(p, soil, 18);
            return p[1] > p[0] + 15 && p[1] > p[2] + 35;
        };
        const int x0 = left + W / 4, x1 = left + 3 * W / 4;
        for (int y = static_cast<int>(at.y); y < top + H; y += 2) {
            int count = 0;
            for (int x = x0; x < x1; x += 4) count += ground(shot.at(x, y));
            if (count * 4 * 2 > x1 - x0) return (y - at.y) / scale() - (meadow ? playGrassEdge : 0.0);
        }
        return (top + H - at.y) / scale();
    }
    // One step of a flight east (or west, by `toward`) at about `height`
    // over the ground: below it the bird flaps with Up held, above it it
    // glides. False when the bird is not in sight (a picture is waited for).
    bool flyAt(double height, int toward, const int soil[3]) {
        const PlayScreen shot = now();
        const PlayBlob b = bird(shot);
        steer(toward);
        if (!birdSeen(b)) {
            nextPicture(shot.rgb);
            return false;
        }
        const double a = altitude(shot, b, soil);
        hold(XK_Up, up, a < height);
        if (a < height + 20.0)
            flap();
        else
            nextPicture(shot.rgb);
        return true;
    }
    // True once the log holds `line`, after `from`, and the load it starts
    // has finished.
    bool loaded(const std::string& line, std::size_t from = 0) const {
        const std::string text = log();
        const std::size_t at = text.find(line, from);
        return at != std::string::npos && text.find("\n------------- Loading took ", at) != std::string::npos;
    }
    std::size_t logSize() const { return log().size(); }
    std::string progress() const { return KestraneTest::readAll(folder() + "sync/master/user.progress.xml"); }

    // The arrows held now; steer(-1, 0, 1) changes them.
    void steer(int to) {
        if (to == heading) return;
        if (heading > 0) sendKey(XK_Right, KeyRelease);
        if (heading < 0) sendKey(XK_Left, KeyRelease);
        if (to > 0) sendKey(XK_Right, KeyPress);
        if (to < 0) sendKey(XK_Left, KeyPress);
        heading = to;
    }
    void hold(KeySym key, bool& held, bool on) {
        if (held == on) return;
        sendKey(key, on ? KeyPress : KeyRelease);
        held = on;
    }
    void flap() { holdKeyForTwoFrames(XK_space); }
    // The next picture the game draws after `before`; false after a minute
    // without one.
    bool nextPicture(const std::vector<unsigned char>& before) {
        return waitWithin([&](const PlayScreen& s) { return s.rgb != before; }, 0, 1);
    }
    PlayScreen now() const {
        PlayScreen shot;
        grabWindow(shot);
        return shot;
    }
    void keep(const std::string& name) { keepWindowPicture("play-" + name + ".ppm"); }
    void releaseAll() {
        steer(0);
        hold(XK_Up, up, false);
        hold(XK_q, grab, false);
    }

    int heading = 0;
    bool up = false, grab = false;
};

TEST_F(DemoPlayThrough, FromTheMainMenuThroughTheMeadowAndTheDuskToTheEndBoardAndBack) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    const std::string options = KestraneTest::demoOptionsFor("1280 720");
    ASSERT_EQ("", startProgramShowing(levelLoadedLine("demo"), "the meadow was not shown", options.c_str()));
    ASSERT_EQ("", resumeFromMainMenu());

    // --- The meadow. The bird falls from its start onto the grass and
    // stands; the prompt blinks its keys.
    PlayBlob seen;
    int mostPrompt = 0;
    const bool prompted = waitWithin([&](const PlayScreen& s) {
        mostPrompt = std::max(mostPrompt, promptText(s));
        return promptText(s) > 40;
    }, 30);
    keep("prompt");
    ASSERT_TRUE(prompted) << "the flap prompt never showed in the " << W << " x " << H << " window (at most "
                          << mostPrompt << " pixels of its text)\n" << log();
    std::vector<double> heights;
    ASSERT_TRUE(waitWithin([&](const PlayScreen& s) {
        seen = bird(s);
        if (!birdSeen(seen)) return false;
        heights.push_back(seen.y);
        // Standing: the last 20 pictures showed the bird within two pixels.
        if (heights.size() < 20) return false;
        const auto [low, high] = std::minmax_element(heights.end() - 20, heights.end());
        return *high - *low <= 2.0;
    }, 60, 300)) << "the bird never came to stand\n" << log();
    keep("standing");

    // Take-off as the prompt says: Up held and a flap. The camera follows
    // the bird, so its rise shows as the ground falling away under it.
    PlayScreen standing = now();
    const double groundHeight = altitude(standing, bird(standing), playMeadowSoil);
    hold(XK_Up, up, true);
    int flaps = 0;
    bool rose = false;
    double highest = groundHeight;
    for (int tries = 0; tries < 6 && !rose; ++tries) {
        waitForFrames(3);
        flap();
        ++flaps;
        rose = waitWithin([&](const PlayScreen& s) {
            seen = bird(s);
            if (!birdSeen(seen)) return false;
            highest = std::max(highest, altitude(s, seen, playMeadowSoil));
            return highest > groundHeight + 40.0;
        }, 0, 30);
    }
    EXPECT_TRUE(rose) << "Up and the flap did not lift the bird after " << flaps << " flaps: from " << groundHeight
                      << " over the ground at most to " << highest << "\n" << log();
    keep("takeoff");
    // Each flap a press of its own: the game draws frames between one
    // flap's release and the next press, so it reads them apart.
    while (flaps < playPromptFlaps + 1) {
        waitForFrames(3);
        flap();
        ++flaps;
    }
    hold(XK_Up, up, false);
    EXPECT_TRUE(waitWithin([&](const PlayScreen& s) { return promptText(s) == 0; }, 3, 60))
        << "the prompt stayed after " << flaps << " flaps";
    // Gone for good: 120 pictures without it.
    int promptSeen = 0;
    waitWithin([&](const PlayScreen& s) {
        if (promptText(s) > 0 && promptSeen++ == 0) KestraneTest::keepDemoPicture(s, "play-prompt-again.ppm");
        return false;
    }, 0, 120);
    EXPECT_EQ(0, promptSeen) << "the prompt came back after the flaps it asked for";

    // East to the perch bird: once it is seen, the hoopoe flies at it,
    // flapping only while it is not above it, until it shows its alarm (or
    // the hoopoe has flown past it to the gate).
    bool alarmed = false;
    const std::string duskLoad = levelLoadedLine("dusk");
    int mostCalm = 0;
    for (int i = 0; i < playFlightFlaps && !alarmed && !loaded(duskLoad) && KestraneTest::isAlive(pid); ++i) {
        const PlayScreen shot = now();
        seen = bird(shot);
        alarmed = blob(shot, playFinchAlarm, 24).seen(pixels(6.0));
        if (alarmed) break;
        const PlayBlob finch = blob(shot, playFinchCalm, 24);
        mostCalm = std::max(mostCalm, finch.count);
        if (!finch.seen(pixels(6.0)) || !birdSeen(seen)) {
            flyAt(100.0, 1, playMeadowSoil);
            continue;
        }
        steer(finch.x >= seen.x ? 1 : -1);
        hold(XK_Up, up, finch.y < seen.y);
        if (finch.y < seen.y)
            flap();
        else
            nextPicture(shot.rgb);
    }
    keep("creature");
    EXPECT_TRUE(alarmed) << "the perch bird never took alarm at the hoopoe (at most " << mostCalm
                         << " pixels of it seen calm)\n" << log();

    // On east to the gate, which leads into the dusk.
    for (flaps = 0; flaps < playFlightFlaps && !loaded(duskLoad) && KestraneTest::isAlive(pid); ++flaps)
        flyAt(120.0, 1, playMeadowSoil);
    releaseAll();
    ASSERT_TRUE(loaded(duskLoad)) << "the meadow's gate never led to the dusk after " << flaps << " flaps\n" << log();
    ASSERT_TRUE(waitWithin([&](const PlayScreen& s) { return birdSeen(bird(s)); }, 30)) << log();
    keep("dusk");

    // --- The dusk. The HUD as the bird arrives: its health bar full, its
    // coin count as the meadow left it.
    PlayScreen shot = now();
    const int fullBar = healthFill(shot);
    EXPECT_GT(fullBar, 200 * 16 / 2) << "no health bar at the HUD's corner";
    const std::vector<unsigned char> coinsAtArrival = coinCount(shot);

    // East to the thorns, and down onto them: they hurt the bird, and the
    // health bar shows it.
    bool hurt = false;
    int steps = 0;
    for (; steps < playFlightFlaps && !hurt && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        seen = bird(shot);
        const PlayBlob thorns = blob(shot, playThorns, 8);
        hurt = healthFill(shot) < fullBar * 9 / 10;
        if (hurt) break;
        if (!thorns.seen(pixels(1500)) || !birdSeen(seen)) {
            flyAt(120.0, 1, playDuskSoil);
            continue;
        }
        // Over them, and down: no flap.
        hold(XK_Up, up, false);
        const double dx = thorns.x - seen.x;
        steer(dx > px(30.0) ? 1 : dx < -px(30.0) ? -1 : 0);
        nextPicture(shot.rgb);
    }
    keep("hurt");
    ASSERT_TRUE(hurt) << "the thorns never hurt the bird (" << steps << " steps); the bar had " << fullBar
                      << " pixels, now " << healthFill(now()) << "\n" << log();

    // It stays in the thorns (walked back into them when they push it out)
    // until it dies; the level starts again (a second load of it).
    const std::size_t firstDusk = log().find(duskLoad);
    auto again = [&] { return loaded(duskLoad, firstDusk + 1); };
    for (steps = 0; steps < 20 * playFlightFlaps && !again() && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        seen = bird(shot);
        const PlayBlob thorns = blob(shot, playThorns, 8);
        if (birdSeen(seen) && thorns.seen(pixels(1500))) {
            const double dx = thorns.x - seen.x;
            steer(dx > px(30.0) ? 1 : dx < -px(30.0) ? -1 : 0);
        } else {
            steer(0);
        }
        nextPicture(shot.rgb);
    }
    releaseAll();
    ASSERT_TRUE(again()) << "the bird never died in the thorns\n" << log();
    // Back at a lit place: the save names the camp or the checkpoint, and
    // a fire burns by the bird.
    EXPECT_TRUE(waitWithin([&](const PlayScreen& s) {
        const PlayBlob b = bird(s);
        const PlayBlob fire = blob(s, playFlame, 30);
        return birdSeen(b) && fire.seen(pixels(15.0)) && std::fabs(fire.x - b.x) < px(400.0);
    }, 60, 600)) << "no fire by the bird after its return\n" << log();
    keep("return");
    const std::string saved = progress();
    EXPECT_TRUE(saved.find("playerPosition=\"-1750.000000 -200.000000\"") != std::string::npos ||
                saved.find("playerPosition=\"-500.000000 -200.000000\"") != std::string::npos)
        << "the return was not saved at a lit place: " << saved;
    const int barAfterReturn = healthFill(now());
    EXPECT_GT(barAfterReturn, fullBar * 9 / 10) << "the health bar did not fill again after the return";

    // East again, over the thorns, to the coins: the bird flies at the
    // nearest one it sees until the HUD's count changes.
    bool counted = false;
    for (steps = 0; steps < playFlightFlaps && !counted && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        counted = coinCount(shot) != coinsAtArrival;
        if (counted) break;
        seen = bird(shot);
        const PlayBlob coin = blob(shot, playCoin, 20);
        if (!birdSeen(seen) || !coin.seen(pixels(100.0))) {
            const bool overThorns = blob(shot, playThorns, 8).seen(pixels(1500));
            flyAt(overThorns ? 140.0 : 100.0, 1, playDuskSoil);
            continue;
        }
        const double dx = coin.x - seen.x;
        steer(dx > px(10.0) ? 1 : dx < -px(10.0) ? -1 : 0);
        hold(XK_Up, up, coin.y < seen.y);
        if (coin.y < seen.y + px(10.0))
            flap();
        else
            nextPicture(shot.rgb);
    }
    keep("coin");
    EXPECT_TRUE(counted) << "the HUD's coin count never changed (" << steps << " steps)\n" << log();

    // On east to the shards: over the nearest one seen the bird comes
    // down with the grab key held, seizes it (the shard is seen hanging at
    // its feet in several drawn pictures in a row) and lifts it.
    auto hanging = [&](const PlayScreen& s, PlayBlob& b, PlayBlob& shard) {
        b = bird(s);
        if (!birdSeen(b)) return false;
        shard = playBlobIn(s, playShard, 12, static_cast<int>(b.x - px(40.0)), static_cast<int>(b.y - px(10.0)),
                           static_cast<int>(b.x + px(41.0)), static_cast<int>(b.y + px(45.0)));
        return shard.seen(pixels(36.0));
    };
    bool held = false;
    int together = 0;
    PlayBlob shard;
    for (steps = 0; steps < playFlightFlaps && !held && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        seen = bird(shot);
        const PlayBlob shards = blob(shot, playShard, 12);
        if (!birdSeen(seen) || !shards.seen(pixels(36.0))) {
            hold(XK_q, grab, false);
            flyAt(100.0, 1, playDuskSoil);
            continue;
        }
        together = hanging(shot, seen, shard) ? together + 1 : 0;
        if (together >= 3 && grab) {
            // Up and away with it: it must still hang there after flaps.
            hold(XK_Up, up, true);
            int kept = 0;
            for (int i = 0; i < 6 && kept < 8; ++i) {
                flap();
                kept = 0;
                waitWithin([&](const PlayScreen& s) {
                    kept = hanging(s, seen, shard) ? kept + 1 : 0;
                    return kept >= 8;
                }, 0, 12, 4);
            }
            held = kept >= 8;
            if (!held) hold(XK_q, grab, false);
            continue;
        }
        const double dx = shards.x - seen.x;
        steer(dx > px(12.0) ? 1 : dx < -px(12.0) ? -1 : 0);
        hold(XK_Up, up, false);
        hold(XK_q, grab, std::fabs(dx) < px(60.0));
        nextPicture(shot.rgb);
    }
    keep("seized");
    ASSERT_TRUE(held) << "the bird never lifted a shard (" << steps << " steps)\n" << log();

    // To the pedestal's column, steered by where bird, shard and column are
    // seen; the shard is let go once two pictures in a row show it over the
    // column and hardly moving.
    bool over = false;
    int unseen = 0;
    double overX = -1.0;
    for (steps = 0; steps < playFlightFlaps && !over && held && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        const bool hangs = hanging(shot, seen, shard);
        if (!birdSeen(seen)) {
            nextPicture(shot.rgb);
            continue;
        }
        unseen = hangs ? 0 : unseen + 1;
        held = unseen < 6;
        if (!hangs) {
            nextPicture(shot.rgb);
            continue;
        }
        const PlayBlob column = playBlobIn(shot, playPedestal, 4, left, static_cast<int>(seen.y - px(300.0)), left + W,
                                           static_cast<int>(seen.y + px(300.0)));
        if (!column.seen(pixels(36.0))) {
            steer(1);
            hold(XK_Up, up, true);
            flap();
            continue;
        }
        const double gap = column.x - shard.x;
        const bool above = std::fabs(gap) < px(30.0) && std::fabs(column.x - seen.x) < px(40.0) &&
                           shard.y > column.y - px(140.0) && shard.y < column.y;
        over = above && overX >= 0.0 && std::fabs(shard.x - overX) < px(6.0);
        if (over) break;
        overX = above ? shard.x : -1.0;
        steer(gap > px(15.0) ? 1 : gap < -px(15.0) ? -1 : 0);
        if (shard.y > column.y - px(70.0)) {
            hold(XK_Up, up, true);
            flap();
        } else {
            hold(XK_Up, up, false);
            nextPicture(shot.rgb);
        }
    }
    steer(0);
    hold(XK_Up, up, false);
    keep("carried");
    ASSERT_TRUE(held) << "the shard was lost on the way (" << steps << " steps)\n" << log();
    EXPECT_TRUE(over) << "the bird never came over the pedestal (" << steps << " steps)";
    hold(XK_q, grab, false);
    EXPECT_TRUE(waitWithin([&](const PlayScreen& s) { return blob(s, playLitSlot, 20).seen(pixels(40.0)); }, 60, 600))
        << "no slot of the ring was lit\n" << log();
    keep("pedestal");

    // East to the gate, which leads to the end board: its title, and the
    // shards and coins it counts.
    const std::string boardLoad = "Loading level Credits.sp_credits of kind Credits\n";
    for (steps = 0; steps < playFlightFlaps && !loaded(boardLoad) && KestraneTest::isAlive(pid); ++steps)
        flyAt(150.0, 1, playDuskSoil);
    releaseAll();
    ASSERT_TRUE(loaded(boardLoad)) << "the dusk's gate never led to the end board (" << steps << " steps)\n" << log();
    int boardCoins = 0, boardShards = 0, boardTitle = 0;
    EXPECT_TRUE(waitWithin([&](const PlayScreen& s) {
        boardTitle = KestraneTest::demoColourCount(s, playEndTitle, 24);
        boardCoins = playBlobIn(s, playBoardCoins, 24, uiX(20), uiY(-6), uiX(120), uiY(-34)).count;
        boardShards = playBlobIn(s, playBoardShards, 24, uiX(20), uiY(54), uiX(120), uiY(26)).count;
        return boardTitle > 40 && boardCoins > 10 && boardShards > 10;
    }, 20, 10)) << "the end board: " << boardTitle << " title, " << boardCoins << " coin count and " << boardShards
                << " shard count pixels\n" << log();
    keep("board");
    EXPECT_NE(std::string::npos, progress().find("hasFinishedGame=\"true\"")) << progress();

    // And back at the start: the main menu over the meadow.
    const std::size_t boardAt = log().find(boardLoad);
    EXPECT_TRUE(waitWithin([&](const PlayScreen&) { return loaded(levelLoadedLine("demo"), boardAt); }, 60, 60))
        << "the end did not return to the start\n" << log();
    // Its first entry lit in the menus' highlight colour, 10 pixels below
    // the window's centre.
    EXPECT_TRUE(waitWithin([&](const PlayScreen& s) {
        return playBlobIn(s, playHighlight, 20, left, top + H / 2 - 10, left + W, top + H / 2 + 30).count > 32;
    }, 60, 60)) << "no main menu after the end\n" << log();
    keep("menu");
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
