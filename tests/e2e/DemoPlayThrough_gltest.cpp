// The demo played through in one run, as a player plays it: the program
// starts with a fresh home folder in a window of 1280 x 720 (the HUD is
// laid out for it: its health bar and counts stand near the window's
// corners) and opens on the main menu over the meadow; Enter on "Resume"
// plays. In the meadow the bird falls onto the grass, the flap prompt
// names its keys, and Up with SPACE, as it says, takes the standing bird
// off; flown east, it meets the perch bird, which takes alarm, and the gate
// at the meadow's east end leads into the dusk. There the bird flies east
// over the updraft and the thorns, lands by a shard, seizes it, carries it
// over the pedestal and lets it go (a slot of the ring lights); flown back
// west it takes a coin (the HUD's count changes) and drops onto the
// thorns, whose hurt the health bar shows, dies there and comes back at a
// lit fire (the start camp, or the checkpoint should the flights have lit
// it); flown east again, the gate at the dusk's east end leads to the end
// board, which shows the coins the HUD counted and a shard, and then back
// to the main menu over the meadow.
//
// The test steers by what the screen shows (the bird, the ground under it,
// what it flies to, the HUD) and by the log's level loads, as the drawn
// tests do; every wait is bound by the frames the game draws, never by the
// clock alone. Each leg prints the wall time it took, and a picture of each
// is kept beside the test binary. The world scales with the window (the
// camera shows 1280 units across it); the HUD and the menus stand in
// window pixels around the window's centre.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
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
#include "support/ScreenGrab.h"
#include "support/TestPaths.h"

namespace {

using PlayClock = std::chrono::steady_clock;
using PlayPicture = KestraneTest::DemoPicture;
using KestraneTest::demoColourNear;

// The world units the camera shows across the window.
constexpr double playCameraWidth = 1280.0;
// Colours as the data paints them (tools/datagen and the levels' blend
// colours): the hoopoe's body; the perch bird's alarm (demo.objects.xml);
// a coin, a shard, the pedestal's column, a lit slot of
// its ring and the flame of the start camp and of the checkpoint
// (dusk.objects.xml, dusk.templates.xml);
// the end board's title (sp_credits.objects.xml).
constexpr int playBird[3] = {226, 150, 92};
constexpr int playFinchAlarm[3] = {150, 60, 225};
constexpr int playCoin[3] = {255, 217, 77};
constexpr int playShard[3] = {140, 217, 255};
constexpr int playColumn[3] = {102, 87, 117};
constexpr int playLitSlot[3] = {89, 255, 204};
constexpr int playCampFlame[3] = {255, 158, 51};
// The meadow's soil (tools/datagen's "ground", its grain within 10 of this),
// which begins about 50 units under the grass's top.
constexpr int playMeadowSoil[3] = {122, 86, 54};
constexpr double playGrassEdge = 50.0;
// The HUD (hud.objects.xml), in window pixels from the window's centre, y
// up: the health bar's fill (200 x 16 around its place), the coins' count
// (left-aligned from its place) and the flap prompt's text; the end board's
// counts (sp_credits.*.xml), left-aligned from their places. The HUD's coin
// count and the board's are the same font in the same colour.
constexpr int playHealthFill[3] = {217, 69, 77};
constexpr double playHealthX = 480.0, playHealthY = 310.0;
constexpr double playCoinsX = -540.0, playCoinsY = 270.0;
constexpr double playPromptY = -300.0;
constexpr int playPromptText[3] = {255, 199, 64};
constexpr double playBoardCoinsX = 40.0, playBoardCoinsY = -20.0;
constexpr double playBoardShardsX = 40.0, playBoardShardsY = 40.0;
// The dusk's lit start camp, where a bird that dies with no other lit
// place comes back, and its checkpoint, which the bird's flights east may
// light by pushing the bush through the torch's fire against it: a bird
// that dies east of it then comes back there.
constexpr double playCampX = -1750.0, playCampY = -200.0;
constexpr double playCheckpointX = -760.0, playCheckpointY = -200.0;
// The flights' bounds, in steps (each a drawn frame or more): the longest
// leg natively takes a few hundred.
constexpr int playSteps = 3000;

// Where the pixels of one colour lie in a part of a picture (screen pixels).
struct PlayBlob {
    int count = 0;
    double x = 0.0, y = 0.0; // the mean
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The pixels that `match` in the rectangle, every `step`-th pixel of every
// `step`-th row: a count of 1 stands for step x step pixels.
template <class Match>
PlayBlob playBlobWhere(const PlayPicture& shot, const Match& match, int x0, int y0, int x1, int y1, int step) {
    PlayBlob blob;
    double sx = 0.0, sy = 0.0;
    for (int y = std::max(shot.top, y0); y < std::min(shot.top + shot.height, y1); y += step)
        for (int x = std::max(shot.left, x0); x < std::min(shot.left + shot.width, x1); x += step) {
            if (!match(shot.at(x, y))) continue;
            if (blob.count == 0) {
                blob.minX = blob.maxX = x;
                blob.minY = blob.maxY = y;
            }
            blob.minX = std::min(blob.minX, x);
            blob.maxX = std::max(blob.maxX, x);
            blob.minY = std::min(blob.minY, y);
            blob.maxY = std::max(blob.maxY, y);
            sx += x;
            sy += y;
            blob.count += step * step;
        }
    if (blob.count > 0) {
        blob.x = sx * step * step / blob.count;
        blob.y = sy * step * step / blob.count;
    }
    return blob;
}

PlayBlob playBlobIn(const PlayPicture& shot, const int colour[3], int tolerance, int x0, int y0, int x1, int y1,
                    int step = 1) {
    return playBlobWhere(
        shot, [&](const unsigned char* p) { return demoColourNear(p, colour, tolerance); }, x0, y0, x1, y1, step);
}

// A pixel of the dusk's thorns: their dark violet, or that colour under
// some of the haze that drifts over the middle of the level (white at up
// to a third). Nothing else there is as dark with red and blue over green:
// the woods are green, the hills, the column and the storm cloud lighter
// or bluer.
bool playThornPixel(const unsigned char* p) {
    return p[0] + p[1] + p[2] < 260 && p[0] > p[1] + 10 && p[2] > p[1] + 10;
}

// A text's lit pixels in its colour, cut to the box around them: two
// labels of one font and colour show the same text when their masks match.
// The edges of the glyphs blend with what lies behind them, so a label
// over the dusk's sky may light a column more than the same label over the
// end board's: the masks are compared at the best of the shifts by a pixel
// each way.
struct PlayGlyphs {
    int width = 0, height = 0;
    std::vector<bool> lit;
    bool empty() const { return width == 0; }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && lit[y * width + x]; }
    bool same(const PlayGlyphs& other) const {
        if (empty() || other.empty() || std::abs(width - other.width) > 1 || std::abs(height - other.height) > 1)
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int differ = 0, on = 0;
                for (int y = std::min(0, dy); y < std::max(height, other.height + dy); ++y)
                    for (int x = std::min(0, dx); x < std::max(width, other.width + dx); ++x) {
                        const bool a = at(x, y), b = other.at(x - dx, y - dy);
                        differ += a != b;
                        on += a || b;
                    }
                if (differ * 5 <= on) return true;
            }
        return false;
    }
};

PlayGlyphs playGlyphsIn(const PlayPicture& shot, const int colour[3], int x0, int y0, int x1, int y1) {
    const PlayBlob box = playBlobIn(shot, colour, 60, x0, y0, x1, y1);
    PlayGlyphs glyphs;
    if (box.count < 8) return glyphs;
    glyphs.width = box.maxX - box.minX + 1;
    glyphs.height = box.maxY - box.minY + 1;
    for (int y = box.minY; y <= box.maxY; ++y)
        for (int x = box.minX; x <= box.maxX; ++x) glyphs.lit.push_back(demoColourNear(shot.at(x, y), colour, 60));
    return glyphs;
}

// The first glyph of a text: its lit columns up to the first empty one.
PlayGlyphs playFirstGlyph(const PlayGlyphs& text) {
    int end = 0;
    while (end < text.width) {
        bool any = false;
        for (int y = 0; y < text.height; ++y) any = any || text.lit[y * text.width + end];
        if (!any) break;
        ++end;
    }
    PlayGlyphs first;
    if (end == 0) return first;
    first.width = end;
    first.height = text.height;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < end; ++x) first.lit.push_back(text.lit[y * text.width + x]);
    return first;
}

class DemoPlayThrough : public KestraneTest::DemoProgramTest {
protected:
    // Window pixels per world unit; a world length and area in window pixels.
    double scale() const { return W / playCameraWidth; }
    double px(double units) const { return units * scale(); }
    int pixels(double area) const { return static_cast<int>(std::lround(area * scale() * scale())); }
    // A point of the HUD and the menus on the screen.
    int uiX(double x) const { return static_cast<int>(std::lround(left + W / 2 + x)); }
    int uiY(double y) const { return static_cast<int>(std::lround(top + H / 2 - y)); }
    // The world below the HUD's rows and above the prompt: where the bird
    // and what it flies to are looked for.
    int worldTop() const { return top + 120; }

    PlayBlob world(const PlayPicture& shot, const int colour[3], int tolerance) const {
        return playBlobIn(shot, colour, tolerance, left, worldTop(), left + W, top + H, 2);
    }
    // The bird: the pixels of its body's colour around where most of them
    // lie. The dusk's setting sun shades through nearly that colour at the
    // rim of its glow; with it in sight, the mean of all of them put the
    // bird a hundred pixels off.
    PlayBlob bird(const PlayPicture& shot) const {
        std::vector<int> xs, ys;
        for (int y = std::max(shot.top, worldTop()); y < shot.top + shot.height; y += 2)
            for (int x = shot.left; x < shot.left + shot.width; x += 2)
                if (demoColourNear(shot.at(x, y), playBird, 16)) {
                    xs.push_back(x);
                    ys.push_back(y);
                }
        if (xs.empty()) return PlayBlob{};
        std::vector<int> sx = xs, sy = ys;
        std::nth_element(sx.begin(), sx.begin() + sx.size() / 2, sx.end());
        std::nth_element(sy.begin(), sy.begin() + sy.size() / 2, sy.end());
        const int mx = sx[sx.size() / 2], my = sy[sy.size() / 2];
        const int reach = static_cast<int>(px(36.0));
        return playBlobWhere(
            shot, [&](const unsigned char* p) { return demoColourNear(p, playBird, 16); }, mx - reach,
            std::max(worldTop(), my - reach),
            mx + reach + 1, my + reach + 1, 2);
    }
    // The thorns in the part of the world from a little above the bird `b`
    // down, where the flight looks for them.
    PlayBlob thornsIn(const PlayPicture& shot, const PlayBlob& b) const {
        return playBlobWhere(shot, playThornPixel, left, static_cast<int>(b.y - px(20.0)), left + W, top + H, 2);
    }
    bool birdSeen(const PlayBlob& b) const { return b.count >= pixels(20.0); }

    // How the bird `b` is drawn, from the pixels of its body's colour: its
    // crest and head rise above the body and lean the way its bill points
    // (the bill and the wing are darker). Upright, that colour reaches
    // farther above its middle than below it, and its top third lies on
    // the side the bird faces; drawn upside down, the crest hangs below. A
    // bird too small or too flat in the picture to say is not judged.
    struct Posture {
        bool judged = false, upright = false;
        int facing = 0; // -1 west, 1 east, 0 unclear
    };
    Posture posture(const PlayPicture& shot, const PlayBlob& b) const {
        Posture seen;
        if (b.count < pixels(250.0) || b.maxY - b.minY < px(20.0)) return seen;
        const double above = b.y - b.minY, below = b.maxY - b.y;
        const int third = (b.maxY - b.minY) / 3;
        const bool up = above > below * 1.15, down = below > above * 1.15;
        if (!up && !down) return seen;
        // The crest's third: the top one of an upright bird, the bottom one
        // of a bird drawn upside down.
        const int y0 = up ? b.minY : b.maxY - third, y1 = up ? b.minY + third + 1 : b.maxY + 1;
        const PlayBlob crest = playBlobIn(shot, playBird, 16, b.minX, y0, b.maxX + 1, y1);
        if (crest.count < pixels(20.0)) return seen;
        seen.judged = true;
        seen.upright = up;
        seen.facing = crest.x > b.x + px(2.0) ? 1 : crest.x < b.x - px(2.0) ? -1 : 0;
        return seen;
    }
    // Pictures of the bird in flight with an arrow held for a few steps:
    // how many were judged, and how many showed it upright facing the way
    // it flies, for each way; and a picture of each way that did not.
    struct FlightLooks {
        int judged = 0, right = 0, streak = 0;
    };
    FlightLooks westLooks, eastLooks;
    void judgeFlight(const PlayPicture& shot) {
        if (heading == 0) {
            westLooks.streak = eastLooks.streak = 0;
            return;
        }
        FlightLooks& looks = heading < 0 ? westLooks : eastLooks;
        (heading < 0 ? eastLooks : westLooks).streak = 0;
        ++looks.streak;
        if (looks.streak < 4) return;
        const PlayBlob b = bird(shot);
        if (!birdSeen(b)) return;
        bool sighted = false;
        if (altitude(shot, b, meadowNow, &sighted) < 50.0 && sighted) return;
        const Posture seen = posture(shot, b);
        if (!seen.judged) return;
        ++looks.judged;
        const bool right = seen.upright && seen.facing == heading;
        looks.right += right;
        if (!right && looks.judged - looks.right == 1)
            keepDemoPicture(shot, heading < 0 ? "play-west-wrong.ppm" : "play-east-wrong.ppm");
    }
    bool meadowNow = true;
    // The pedestal's column, 40 x 60 units, in sight at least in part.
    bool columnSeen(const PlayBlob& column) const { return column.count >= pixels(36.0); }
    bool thornsSeen(const PlayBlob& thorns) const { return thorns.count >= pixels(1500.0); }
    // The health bar's fill; the coins' count and the prompt's text.
    int healthFill(const PlayPicture& shot) const {
        return playBlobIn(shot, playHealthFill, 24, uiX(playHealthX - 104), uiY(playHealthY + 10),
                          uiX(playHealthX + 104), uiY(playHealthY - 10))
            .count;
    }
    PlayGlyphs hudCoins(const PlayPicture& shot) const {
        return playGlyphsIn(shot, playCoin, uiX(playCoinsX - 6), uiY(playCoinsY + 16), uiX(playCoinsX + 90),
                            uiY(playCoinsY - 16));
    }
    int promptText(const PlayPicture& shot) const {
        return playBlobIn(shot, playPromptText, 24, uiX(-150), uiY(playPromptY + 20), uiX(150), uiY(playPromptY - 20))
            .count;
    }

    // How high the bird flies over the ground, in world units: from the
    // bird down to the first row whose middle half is mostly ground (in the
    // meadow its soil, less the grass above it, as the knoll behind is as
    // green as the grass; at dusk, where hills and woods are violet and
    // dark, the grass). Without ground in sight, at least as high as the
    // window reaches below the bird: `sighted` says which.
    double altitude(const PlayPicture& shot, const PlayBlob& at, bool meadow, bool* sighted = nullptr) const {
        auto ground = [&](const unsigned char* p) {
            if (meadow) return demoColourNear(p, playMeadowSoil, 18);
            return p[1] > p[0] + 15 && p[1] > p[2] + 35;
        };
        const int x0 = left + W / 4, x1 = left + 3 * W / 4;
        for (int y = static_cast<int>(at.y); y < top + H; y += 2) {
            int count = 0;
            for (int x = x0; x < x1; x += 4) count += ground(shot.at(x, y));
            if (count * 4 * 2 > x1 - x0) {
                if (sighted) *sighted = true;
                return (y - at.y) / scale() - (meadow ? playGrassEdge : 0.0);
            }
        }
        if (sighted) *sighted = false;
        return (top + H - at.y) / scale();
    }

    // The band of the window the bird flies in: the camera follows a point
    // 140 units above the bird, so its row stays there while the
    // background scrolls past; a changed band is a frame drawn.
    Grab birdBand() const {
        return [this](PlayPicture& shot) {
            const int row = static_cast<int>(std::lround(top + H / 2 + px(140.0)));
            return KestraneTest::grabScreen(display, shot, left, row - 24, W, 48);
        };
    }
    // A flap: SPACE pressed, held until the pictures drawn since have run
    // the game's clock through the wings' build-up, then let go until one
    // more picture shows the game has read it up. Only the press flaps, and
    // a press during the build-up starts it again, so flaps that come
    // faster than it leave the bird hanging unflapped; the clock moves by
    // the time between two pictures, but by no more than 50 ms, so a slow
    // machine's flap takes more wall time. Given `done`, it is let go at
    // once when that holds (the end board is a still picture).
    void flap(const std::function<bool()>& done = nullptr) {
        constexpr double buildUp = 0.25, mostPerPicture = 0.05; // seconds of the game's clock
        const Grab band = birdBand();
        PlayPicture shot;
        std::vector<unsigned char> before;
        if (band(shot)) before = shot.rgb;
        sendKey(XK_space, KeyPress);
        auto last = PlayClock::now();
        const auto stall = last + std::chrono::seconds(60);
        double played = 0.0;
        auto drawn = [&] {
            if (!band(shot) || shot.rgb == before) return false;
            before = shot.rgb;
            const auto at = PlayClock::now();
            played += std::min(mostPerPicture, std::chrono::duration<double>(at - last).count());
            last = at;
            return true;
        };
        auto going = [&] { return PlayClock::now() < stall && KestraneTest::isAlive(pid) && !(done && done()); };
        while (played < buildUp && going()) {
            drawn();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sendKey(XK_space, KeyRelease);
        while (!drawn() && going()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The next picture the game draws after `before` (or `done`); false
    // after a minute without one.
    bool nextPicture(const std::vector<unsigned char>& before, const std::function<bool()>& done = nullptr) {
        return waitWithin([&](const PlayPicture& s) { return s.rgb != before || (done && done()); }, 0, 1);
    }
    PlayPicture now() const {
        PlayPicture shot;
        grabWindow(shot);
        return shot;
    }

    void hold(KeySym key, bool& held, bool on) {
        if (held == on) return;
        sendKey(key, on ? KeyPress : KeyRelease);
        held = on;
    }
    // Up held (1), Down held (-1) or neither (0): where the flaps go.
    void aim(int to) {
        hold(XK_Down, down, to < 0);
        hold(XK_Up, up, to > 0);
    }
    void releaseAll() {
        steer(0);
        aim(0);
        hold(XK_q, grab, false);
    }

    // One step of a flight toward `toward` at about `height` over the
    // ground, a flap at every step: below it the bird flaps with Up held, a
    // little above it it flaps level, and higher up (or with no ground in
    // sight) its flaps go down. A glide, even with Down held, hardly sinks,
    // an updraft lifts it far, and a bird that glides on may come to hang
    // in the air: flaps take it on. `look` sees the picture the step steers
    // by.
    void flyAt(double height, int toward, bool meadow, const std::function<bool()>& done = nullptr,
               const std::function<void(const PlayPicture&)>& look = nullptr) {
        const PlayPicture shot = now();
        if (look) look(shot);
        const PlayBlob b = bird(shot);
        steer(toward);
        judgeFlight(shot);
        if (!birdSeen(b)) {
            aim(0);
            nextPicture(shot.rgb, done);
            return;
        }
        bool sighted = false;
        const double a = altitude(shot, b, meadow, &sighted);
        const bool low = sighted && a < height, level = sighted && a < height + 30.0;
        aim(low ? 1 : level ? 0 : -1);
        flap(done);
    }

    // One step into the thorns seen by the bird `b`: from afar it flies
    // to them low; near them it is steered toward a place 50 units west of
    // their middle and comes down onto them with Down held, flapping while
    // high (a bird in the air with no arrow held, or gliding on, may hang
    // there); standing on the ground beside them, it hops toward them (a
    // walk is slow). Their hurt pushes the bird away from their middle:
    // there it pushes it west, away from the shard that lies 120 units east
    // of them. Thrown out east, the bird struck that shard: it was found
    // moved into the thorns, and once flying into the pedestal's pull, and
    // in those runs the shards by the pedestal were stored before the bird
    // came to them, leaving none to carry.
    void intoThorns(const PlayPicture& shot, const PlayBlob& b, const PlayBlob& thorns, bool meadow = false) {
        const double dx = thorns.x - px(50.0) - b.x;
        if (std::fabs(dx) > px(150.0)) {
            flyAt(60.0, dx > 0.0 ? 1 : -1, meadow);
            return;
        }
        steer(dx > px(20.0) ? 1 : dx < -px(20.0) ? -1 : 0);
        bool sighted = false;
        const double a = altitude(shot, b, meadow, &sighted);
        const bool beside = b.x < thorns.minX - px(10.0) || b.x > thorns.maxX + px(10.0);
        if (sighted && a < 40.0 && beside) {
            aim(1);
            flap();
            return;
        }
        aim(-1);
        if (!sighted || a > 50.0)
            flap();
        else
            nextPicture(shot.rgb);
    }
    // Straight down, flapping with Down held, until the ground comes in
    // sight again.
    void descend() {
        steer(0);
        aim(-1);
        flap();
    }

    // True once the log holds `line` after `from` and the load it starts
    // has finished.
    bool loaded(const std::string& line, std::size_t from = 0) const {
        const std::string text = log();
        const std::size_t at = text.find(line, from);
        return at != std::string::npos && text.find("\n------------- Loading took ", at) != std::string::npos;
    }
    std::string progress() const { return KestraneTest::readAll(progressFile()); }

    // Prints the wall time since the last leg's end, and keeps a picture.
    void legDone(const char* name) {
        const auto at = PlayClock::now();
        std::printf("leg %-10s %6.1f s (%.1f s in all)\n", name,
                    std::chrono::duration<double>(at - legStart).count(),
                    std::chrono::duration<double>(at - runStart).count());
        std::fflush(stdout);
        keepWindowPicture(std::string("play-") + name + ".ppm");
        legStart = at;
    }

    const PlayClock::time_point runStart = PlayClock::now();
    PlayClock::time_point legStart = runStart;
    bool up = false, down = false, grab = false;
};

TEST_F(DemoPlayThrough, FromTheMainMenuThroughTheMeadowAndTheDuskToTheEndBoardAndBack) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    // Emulated, the game draws a few frames a second: the whole demo, some
    // four minutes natively, outlasts the 32-bit run's limit for a test, as
    // the meadow's flight to the west wall does.
    if (KestraneTest::programIsEmulated())
        GTEST_SKIP() << "the emulated play-through outlasts the 32-bit run's limit for a test";
    const std::string options = KestraneTest::demoOptionsFor("1280 720");
    ASSERT_EQ("", startProgramShowing(levelLoadedLine("demo"), "the meadow was not shown", options.c_str()));
    ASSERT_EQ("", resumeFromMainMenu());
    legDone("menu");

    // --- The meadow. The bird falls from its start onto the grass and
    // stands, while the prompt shows its keys.
    int mostPrompt = 0;
    EXPECT_TRUE(waitWithin([&](const PlayPicture& s) {
        mostPrompt = std::max(mostPrompt, promptText(s));
        return mostPrompt > 40;
    }, 30)) << "the flap prompt never showed (at most " << mostPrompt << " pixels of its text)\n" << log();
    double standing = 0.0;
    int still = 0;
    ASSERT_TRUE(waitWithin([&](const PlayPicture& s) {
        const PlayBlob b = bird(s);
        bool sighted = false;
        const double a = birdSeen(b) ? altitude(s, b, true, &sighted) : 1e9;
        still = sighted && a < 60.0 && std::fabs(a - standing) < 3.0 ? still + 1 : 0;
        standing = a;
        return still >= 8;
    }, 60, 600)) << "the bird never came to stand on the meadow\n" << log();

    // Take-off as the prompt says: Up held and a flap. The camera follows
    // the bird, so its rise shows as the ground falling away under it.
    aim(1);
    bool rose = false;
    double highest = standing;
    for (int tries = 0; tries < 6 && !rose && KestraneTest::isAlive(pid); ++tries) {
        flap();
        rose = waitWithin([&](const PlayPicture& s) {
            const PlayBlob b = bird(s);
            if (!birdSeen(b)) return false;
            highest = std::max(highest, altitude(s, b, true));
            return highest > standing + 40.0;
        }, 0, 12, 10);
    }
    aim(0);
    ASSERT_TRUE(rose) << "Up and SPACE did not lift the standing bird: from " << standing << " over the ground at most to "
                      << highest << "\n" << log();
    legDone("takeoff");

    // East to the gate, which leads into the dusk; on the way the perch
    // bird, whose watch the flight crosses, shows its alarm.
    const std::string duskLoad = levelLoadedLine("dusk");
    bool alarmed = false;
    int steps = 0;
    auto perch = [&](const PlayPicture& s) {
        if (alarmed || world(s, playFinchAlarm, 24).count < pixels(60.0)) return;
        alarmed = true;
        legDone("creature");
    };
    for (; steps < playSteps && !loaded(duskLoad) && KestraneTest::isAlive(pid); ++steps)
        flyAt(110.0, 1, true, nullptr, perch);
    releaseAll();
    EXPECT_TRUE(alarmed) << "the perch bird never took alarm at the hoopoe\n" << log();
    ASSERT_TRUE(loaded(duskLoad)) << "the meadow's gate never led to the dusk after " << steps << " steps\n" << log();

    // --- The dusk. The HUD as the bird arrives: the health bar full, the
    // coin count as the meadow left it.
    meadowNow = false;
    PlayPicture shot;
    ASSERT_TRUE(waitWithin([&](const PlayPicture& s) {
        shot = s;
        return birdSeen(bird(s)) && !hudCoins(s).empty();
    }, 30)) << "no bird and no coin count at dusk\n" << log();
    const int fullBar = healthFill(shot);
    EXPECT_GT(fullBar, 200 * 16 / 2) << "no health bar at the HUD's corner";
    const PlayGlyphs coinsAtArrival = hudCoins(shot);
    legDone("dusk");
    // The dusk's legs end early should the bird reach the east gate (and
    // the end board) before its time.
    const std::string boardLoad = "Loading level Credits.sp_credits of kind Credits\n";
    // The whole dusk is given up after twenty minutes, should a flight go
    // round and round (a run natively takes four or five).
    const auto duskCap = PlayClock::now() + std::chrono::minutes(20);
    auto going = [&] {
        return KestraneTest::isAlive(pid) && log().find(boardLoad) == std::string::npos && PlayClock::now() < duskCap;
    };

    // First east, before the flights after the coins and into the thorns
    // can disturb the shards (with those first, the saves of failed runs
    // held the two shards by the pedestal stored and the lone shard moved
    // hundreds of units east before the bird came to carry one), to the
    // two shards that lie west of the pedestal (the lone shard past the
    // thorns, far from its column, is passed by): the bird comes down just
    // west of them and
    // stands; the grab key seizes it, Up and flaps lift it (seen hanging at
    // the bird's feet, the bird well off the ground, in several pictures in
    // a row), and it is carried over the pedestal's column and let go: a
    // slot of the ring lights. The thorns on the way are passed high. A
    // shard lost on the way, or a bird knocked down before its grab, is
    // tried again from the landing.
    auto hanging = [&](const PlayPicture& s, PlayBlob& b, PlayBlob& shard) {
        b = bird(s);
        if (!birdSeen(b)) return false;
        shard = playBlobIn(s, playShard, 12, static_cast<int>(b.x - px(40.0)), static_cast<int>(b.y - px(10.0)),
                           static_cast<int>(b.x + px(41.0)), static_cast<int>(b.y + px(45.0)));
        return shard.count >= pixels(36.0);
    };
    // The shard `shard` seen held off the ground: ground in sight under it,
    // and its lowest pixel more than 15 units above it. A shard lying at
    // the bird's feet passes the hanging check too, and one pushed along
    // the ground into the pedestal's pull lights a slot on its own: only a
    // shard seen aloft on the way has been carried.
    auto aloft = [&](const PlayPicture& s, const PlayBlob& shard) {
        PlayBlob foot = shard;
        foot.y = shard.maxY;
        bool sighted = false;
        const double a = altitude(s, foot, false, &sighted);
        return sighted && a > 15.0;
    };
    // Pictures in a row, and in all, that showed the shard hanging by the
    // bird and held off the ground; and the tries of every kind the carry
    // took, printed when it is done (each kind is bounded below).
    bool carriedAloft = false;
    int aloftInARow = 0, aloftSeen = 0;
    int landings = 0, grabs = 0, lifts = 0, carries = 0;
    auto seeAloft = [&](const PlayPicture& s, bool hangs, const PlayBlob& shard) {
        aloftInARow = hangs && aloft(s, shard) ? aloftInARow + 1 : 0;
        if (aloftInARow >= 3) carriedAloft = true;
        aloftSeen += aloftInARow > 0;
    };
    // The column is a block 40 units wide and 60 high: the storm cloud over
    // the start, whose shades pass through its colour, spreads wider, and
    // taken for the column it turned the search west into the wall. So the
    // column is where most of the pixels of its colour lie within a block
    // of its size around their middle (a few stray ones lie elsewhere).
    auto columnIn = [&](const PlayPicture& s, const PlayBlob& b) {
        const int y0 = static_cast<int>(b.y - px(300.0)), y1 = static_cast<int>(b.y + px(300.0));
        const PlayBlob all = playBlobIn(s, playColumn, 4, left, y0, left + W, y1, 2);
        if (all.count == 0) return all;
        const PlayBlob near =
            playBlobIn(s, playColumn, 4, static_cast<int>(all.x - px(30.0)), static_cast<int>(all.y - px(40.0)),
                       static_cast<int>(all.x + px(31.0)), static_cast<int>(all.y + px(41.0)), 2);
        return near.count * 4 >= all.count * 3 ? near : PlayBlob{};
    };
    auto litNow = [&] { return world(now(), playLitSlot, 20).count; };
    int litBefore = -1, lit = 0;
    bool stored = false, everHeld = false, everOver = false;
    PlayBlob b, shard;
    // The shards that lie on the ground west of the pedestal's pull, seen
    // beside the column's foot (the slivers hang higher, a shard in the
    // ring higher still), and no farther than 300 units from it: the lone
    // shard far west of it, in sight with the column from the coin box on,
    // would turn the bird back.
    auto lyingBy = [&](const PlayPicture& s, const PlayBlob& column) {
        if (!columnSeen(column)) return PlayBlob{};
        return playBlobIn(s, playShard, 12, static_cast<int>(column.x - px(300.0)),
                          static_cast<int>(column.maxY - px(10.0)), static_cast<int>(column.x - px(100.0)),
                          static_cast<int>(column.maxY + px(30.0)), 2);
    };
    // Should the bird find no shard lying by the column (a crate it
    // pushed, or its landing, sent both into the pull, where they were
    // stored on their own), it goes for the lone shard instead, as a player
    // would: any shard lying on the ground in sight, where the picture's
    // ground below the bird begins.
    bool wide = false, noneLeft = false;
    int emptyBy = 0;
    auto lyingAnywhere = [&](const PlayPicture& s, const PlayBlob& at) {
        bool sighted = false;
        const double a = altitude(s, at, false, &sighted);
        if (!sighted) return PlayBlob{};
        const int ground = static_cast<int>(at.y + px(a));
        return playBlobIn(s, playShard, 12, left, ground - static_cast<int>(px(30.0)), left + W,
                          ground + static_cast<int>(px(6.0)), 2);
    };
    auto lyingNow = [&](const PlayPicture& s, const PlayBlob& at, const PlayBlob& column) {
        return wide ? lyingAnywhere(s, at) : lyingBy(s, column);
    };
    // How far the shards `lying` lie from the bird `at`: from its middle
    // to their nearer edge, on whichever side they lie (the grab reaches
    // to both sides).
    auto gapTo = [](const PlayBlob& lying, const PlayBlob& at) {
        return lying.x > at.x ? lying.minX - at.x : at.x - lying.maxX;
    };
    // The bird the search steers by. The coin box is drawn over it: a bird
    // that stood behind the box left in sight only the few pixels of its
    // colour in the sun's rim, 160 units up, and steered by them as by a
    // bird high in the air, the hidden bird was flapped down onto the
    // ground there with Down held, picture after picture, until the dusk's
    // time ran out. Less than a third of its body in sight is no bird to
    // steer by: it goes on the way it went, without flaps, until it comes
    // out.
    auto searchBird = [&](const PlayPicture& s) {
        const PlayBlob found = bird(s);
        return found.count >= pixels(100.0) ? found : PlayBlob{};
    };
    // The side the search last sent the bird to; and whether the lone
    // shard was last seen east of the bird. A bird that came down by it or
    // walked into it knocked it east more than once, out of sight, and the
    // search after it west to the thorns found none: it is sought east
    // then, up to the column, and from there west again.
    int columnSide = 1, seekSide = 1;
    bool shardEast = false;
    // The dusk's last load: a bird that dies on the search (landed in the
    // thorns by the lone shard) comes back at a lit fire west of every
    // shard, and the search west from there went on into the west wall.
    std::size_t duskAt = log().rfind(duskLoad);
    int attempt = 0;
    for (; attempt < 6 && !stored && going(); ++attempt) {
        // Down west of the shards, far enough that the landing does not
        // kick them: steered over that place, flapping down while high,
        // until the bird stands there. A landing natively takes a hundred
        // steps or two; one that goes on past a few hundred goes round in
        // circles, and the attempt ends there.
        bool stood = false;
        ++landings;
        still = 0;
        standing = 1e9;
        for (steps = 0; steps < playSteps / 5 && !stood && !stored && going(); ++steps) {
            shot = now();
            // A shard seized swings out on its rope as the bird rises, and
            // the pedestal's pull may draw it from there into the ring
            // after the bird let go of it: carried there all the same, if
            // it was seen held off the ground.
            lit = world(shot, playLitSlot, 20).count;
            stored = carriedAloft && lit > litBefore + pixels(40.0);
            if (stored) {
                std::printf("attempt %d: the shard the bird rose with was drawn into the ring\n", attempt);
                everHeld = true;
                break;
            }
            const std::size_t load = log().rfind(duskLoad);
            if (load != duskAt) {
                duskAt = load;
                shardEast = true;
                columnSide = seekSide = 1;
                std::printf("attempt %d: the bird died on the search; it seeks the shards east of its fire\n", attempt);
                std::fflush(stdout);
            }
            b = searchBird(shot);
            if (!birdSeen(b)) {
                steer(seekSide);
                aim(0);
                still = 0;
                nextPicture(shot.rgb);
                continue;
            }
            const PlayBlob column = columnIn(shot, b);
            const PlayBlob lying = lyingNow(shot, b, column);
            // Near the column with none lying by it for a while: none is
            // left there. The slots lit now are the ones the lone shard
            // must add to (the ring is in sight here, and not by that
            // shard).
            const bool emptyNear =
                !wide && columnSeen(column) && std::fabs(column.x - b.x) < px(250.0) && lying.count < pixels(100.0);
            emptyBy = emptyNear ? emptyBy + 1 : 0;
            if (emptyBy >= 10) {
                wide = true;
                litBefore = litNow();
                std::printf("attempt %d: no shard lies by the column; the bird goes for the lone shard\n", attempt);
                std::fflush(stdout);
            }
            if (lying.count < pixels(100.0)) {
                // The thorns' east end, 140 units east of their middle: the
                // edges of the ring's dim slots, blended with the sky, pass
                // for a few of their pixels, and taken for their end, far
                // east of it, they had the search give up by the column.
                const PlayBlob thorns = thornsIn(shot, b);
                const double thornsEnd = std::min<double>(thorns.maxX, thorns.x + px(140.0));
                const bool thornsAhead = thornsSeen(thorns) && thornsEnd > b.x - px(100.0);
                if (shardEast && columnSeen(column) && std::fabs(column.x - b.x) < px(250.0)) shardEast = false;
                // Come west to the thorns with no shard in sight, the lone
                // shard is gone too (it lay 120 units east of them): there
                // is none left to carry.
                if (wide && !shardEast && thornsAhead) {
                    noneLeft = true;
                    break;
                }
                // Past the pedestal's column the shards lie behind the bird;
                // the column out of sight is sought where it was last seen
                // whole (a few pixels of its colour lie elsewhere too).
                const bool past = columnSeen(column) && column.x < b.x - px(60.0);
                if (column.count >= pixels(1000.0)) columnSide = past ? -1 : 1;
                // A bird that took off without its shard may have climbed
                // out of the ground's sight: it comes straight down first,
                // or it would fly on over the pedestal into the east gate.
                bool sighted = true;
                if (attempt > 0 || wide) altitude(shot, b, false, &sighted);
                seekSide = wide ? (shardEast ? 1 : -1) : past ? -1 : columnSeen(column) ? 1 : columnSide;
                if (!sighted)
                    descend();
                else
                    flyAt(thornsAhead ? 200.0 : 120.0, seekSide, false);
                continue;
            }
            if (wide) shardEast = lying.x > b.x;
            // The lone shard lies 110 units east of the thorns' end: a bird
            // that came down west of it, between it and the thorns, landed
            // in them and died there in two runs of five; it comes down
            // 70 units east of it, flown over it high from the west. A bird
            // that stands by the shard already (a grab that seized nothing
            // leaves it there) stays: turned round there to walk back to
            // the landing place, it sent the shard sliding off east.
            const double dx = (wide ? lying.maxX + px(70.0) : lying.minX - px(90.0)) - b.x;
            const bool onTheWay = (lying.x - b.x) * dx > 0.0 && std::fabs(lying.x - b.x) < std::fabs(dx);
            bool sighted = false;
            const double a = altitude(shot, b, false, &sighted);
            const bool byIt = sighted && a < 40.0 && gapTo(lying, b) < px(60.0);
            if (std::fabs(dx) > px(60.0) && !byIt) {
                seekSide = dx > 0.0 ? 1 : -1;
                flyAt(onTheWay ? 120.0 : 60.0, seekSide, false);
                still = 0;
                continue;
            }
            // Down held, and flaps while high. Near the ground the arrows
            // only steer: a bird stands where it lands.
            steer(byIt ? 0 : dx > px(20.0) ? 1 : dx < -px(20.0) ? -1 : 0);
            aim(sighted && a < 60.0 ? 0 : -1);
            still = sighted && a < 60.0 && std::fabs(a - standing) < 3.0 && (std::fabs(dx) < px(40.0) || byIt)
                        ? still + 1
                        : 0;
            standing = a;
            stood = still >= 6;
            if (!sighted || a > 70.0)
                flap();
            else if (!stood)
                nextPicture(shot.rgb);
        }
        if (noneLeft) {
            std::printf("attempt %d: no shard is left lying to carry\n", attempt);
            std::fflush(stdout);
            break;
        }
        steer(0);
        if (stored) break;
        if (!stood) {
            std::printf("attempt %d: the bird came to stand by no shard in %d steps\n", attempt, steps);
            std::fflush(stdout);
            continue;
        }
        // Then a walk to the nearest shard until it lies near, and the
        // grab key: a shard seized is reeled in to the bird's feet, where a
        // few pictures in a row show it. The grab reaches 44 units past the
        // bird's middle, and the body's colour lies partly behind it: from
        // there, grabs took shards whose near edge lay up to 54 units off,
        // and none farther. A bird that walks into the shard pushes it
        // ahead, so the walk stops short of it, at 48 units, and goes a
        // little closer after each grab that seized nothing. A bird that
        // slid past the shards on landing walks back to them: its grabs
        // from there, the shards at its back, all seized nothing.
        if (stood && attempt == 0) legDone("standing");
        // The slots lit before the carry (a shard the landing pushed into
        // the pull is stored on its own) are the ones the carried shard
        // must add to.
        if (stood && litBefore < 0) litBefore = litNow();
        bool seized = false;
        for (int tries = 0; stood && tries < 6 && !seized && going(); ++tries) {
            // No nearer than a bird against the shard stands: its body
            // reaches 20 units from its middle, and closer is pushing.
            const double limit = px(std::max(24.0, 48.0 - 8.0 * tries));
            int reached = 0;
            // Where the shard lies from the column, fixed in the world (the
            // camera follows the bird): a shard near the bird that moves
            // while the bird walks is being pushed by it, so it is within
            // reach. A bird that walked on pushed the shards into the
            // pedestal's pull, and no shard was left to carry there. The
            // column is taken only when seen whole: cut by the window's
            // edge, its middle moved with the camera, and the bird grabbed
            // at a shard 65 units off.
            double lyingFrom = 1e9;
            for (int walk = 0; stood && walk < 600 && reached < 3 && going(); ++walk) {
                shot = now();
                b = searchBird(shot);
                const PlayBlob column = birdSeen(b) ? columnIn(shot, b) : PlayBlob{};
                const PlayBlob lying = birdSeen(b) ? lyingNow(shot, b, column) : PlayBlob{};
                if (lying.count < pixels(100.0)) {
                    steer(0);
                    stood = walk < 20;
                    nextPicture(shot.rgb);
                    continue;
                }
                const bool east = lying.x > b.x;
                const double gap = gapTo(lying, b), edge = east ? lying.minX : lying.maxX;
                const bool close = gap < limit + px(30.0);
                if (column.count >= pixels(2200.0)) {
                    if (lyingFrom > 1e8) lyingFrom = column.x - edge;
                    if (close && std::fabs(column.x - edge - lyingFrom) > px(4.0)) {
                        reached = 3;
                        break;
                    }
                }
                steer(gap > limit ? (east ? 1 : -1) : 0);
                reached = gap < limit + px(4.0) ? reached + 1 : 0;
                nextPicture(shot.rgb);
            }
            steer(0);
            if (!stood || reached < 3) break;
            hold(XK_q, grab, true);
            ++grabs;
            int near = 0;
            seized = waitWithin([&](const PlayPicture& s) {
                near = hanging(s, b, shard) ? near + 1 : 0;
                return near >= 3;
            }, 0, 20, 10);
            if (!seized) hold(XK_q, grab, false);
        }
        if (stored) break;
        if (!seized) {
            std::printf("attempt %d: %s\n", attempt,
                        stood ? "the grab key seized no shard" : "the shard went out of sight on the walk to it");
            std::fflush(stdout);
            continue;
        }
        standing = altitude(now(), b, false);
        // Then Up and flaps lift bird and shard. A shard that lay by the
        // bird's feet looks seized on the ground; a bird that rises without
        // it seized nothing, and the flaps stop there, before they take it
        // out of sight of the shards.
        aim(1);
        bool held = false, alone = false;
        for (int flaps = 0; flaps < 8 && !held && !alone && going(); ++flaps) {
            flap();
            ++lifts;
            int together = 0, without = 0;
            held = waitWithin([&](const PlayPicture& s) {
                const bool hangs = hanging(s, b, shard);
                if (!birdSeen(b)) return false;
                seeAloft(s, hangs, shard);
                const bool risen = altitude(s, b, false) > standing + 30.0;
                together = risen && hangs && aloftInARow > 0 ? together + 1 : 0;
                without = risen && !hangs ? without + 1 : 0;
                alone = without >= 3;
                return together >= 4 || alone;
            }, 0, 12, 10) && !alone;
        }
        aim(0);
        if (!held) {
            // A bird knocked down (stunned) takes no grab, nor does one
            // that only stood by the shard: the next try lands again,
            // once a stunned bird has got up, as a player would (and
            // finds the slot lit should the pull have drawn in a shard
            // the bird rose with).
            releaseAll();
            waitForFrames(40);
            continue;
        }
        if (!everHeld) legDone("seized");
        everHeld = true;

        // To the pedestal's column, steered by where bird, shard and column
        // are seen; the shard is let go, as a player lets it go, once a
        // picture shows it over the column, or once it has swung out of
        // sight by the column. The pedestal's pull, which reaches 90 units
        // to each side of the column, pulls a shard the bird still holds no
        // harder than its weight: it lifts the shard but never draws it in
        // from the bird's feet. Let go inside that reach, the shard takes
        // the whole pull, moving or not, and is stored. A carry that also
        // waited for the shard to hang still over the column went on past
        // it in some runs, into the gate 300 units east of the column.
        bool over = false;
        int unseen = 0;
        ++carries;
        for (steps = 0; steps < playSteps && !over && held && going(); ++steps) {
            shot = now();
            const bool hangs = hanging(shot, b, shard);
            if (!birdSeen(b)) {
                nextPicture(shot.rgb);
                continue;
            }
            seeAloft(shot, hangs, shard);
            const PlayBlob column = columnIn(shot, b);
            // The shard hangs up to 40 units beside the bird: the pull may
            // take it while the bird is a little farther off.
            const bool byColumn = columnSeen(column) && std::fabs(column.x - b.x) < px(140.0);
            // A frame may show the shard swinging out of the box by the
            // bird; it is lost only when several in a row don't show it,
            // away from the pull.
            unseen = hangs ? 0 : unseen + 1;
            over = unseen >= 3 && byColumn;
            held = over || unseen < 6;
            if (!hangs) {
                if (!over && held) nextPicture(shot.rgb);
                continue;
            }
            if (!columnSeen(column)) {
                steer(1);
                flap();
                continue;
            }
            const double gap = column.x - shard.x;
            const bool above = std::fabs(gap) < px(30.0) && std::fabs(column.x - b.x) < px(40.0) &&
                               shard.y > column.y - px(140.0) && shard.y < column.y;
            over = above;
            if (over) break;
            steer(gap > px(15.0) ? 1 : gap < -px(15.0) ? -1 : 0);
            if (shard.y > column.y - px(70.0))
                flap();
            else
                nextPicture(shot.rgb);
        }
        steer(0);
        aim(0);
        everOver = everOver || over;
        // The shard let go lights one more slot. The bird, let alone,
        // glides on east, and the east gate lies 300 units past the
        // column: it is steered back over the column, where the ring stays
        // in sight, until the slot lights.
        hold(XK_q, grab, false);
        stored = waitWithin([&](const PlayPicture& s) {
            lit = world(s, playLitSlot, 20).count;
            if (lit > litBefore + pixels(40.0)) return carriedAloft;
            const PlayBlob seen = bird(s);
            const PlayBlob column = birdSeen(seen) ? columnIn(s, seen) : PlayBlob{};
            if (columnSeen(column))
                steer(column.x > seen.x + px(40.0) ? 1 : column.x < seen.x - px(40.0) ? -1 : 0);
            return false;
        }, over ? 60 : 0, over ? 600 : 60);
        steer(0);
        if (!stored) {
            std::printf("attempt %d: the shard was %s\n", attempt,
                        over ? "let go over the column, no slot lit" : "lost on the way");
            std::fflush(stdout);
        }
    }
    std::printf("the carry: %d attempts of 6, %d landings, %d grabs, %d lifting flaps, %d carries; the shard seen "
                "held off the ground in %d pictures\n",
                std::min(attempt + 1, 6), landings, grabs, lifts, carries, aloftSeen);
    std::fflush(stdout);
    EXPECT_TRUE(everHeld) << "the bird never lifted a shard\n" << log();
    EXPECT_TRUE(carriedAloft) << "the shard was never seen held off the ground\n" << log();
    ASSERT_TRUE(stored) << "no slot of the ring was lit by a shard carried there (" << litBefore
                        << " lit pixels before, " << lit << " after; the bird came over the column: " << everOver
                        << ")\n" << log();
    legDone("pedestal");

    // Back west from the pedestal to the coins that hang east of the
    // thorns, with the health bar still full: once the coins are in sight
    // and the thorns not under the bird, it flies at them until the HUD's
    // count changes (should the flight east have taken one, at once). It
    // may pass over them unseen: once it has seen them, or sees the thorns
    // behind it, it turns back toward them, low (with no ground in sight
    // its flaps go down).
    bool counted = false;
    PlayGlyphs coinsNow;
    int coinSide = -1;
    for (steps = 0; steps < playSteps && !counted && going(); ++steps) {
        shot = now();
        coinsNow = hudCoins(shot);
        counted = !coinsNow.empty() && !coinsNow.same(coinsAtArrival);
        if (counted) break;
        const PlayBlob b = bird(shot);
        // Close to the coins' own colour: the torch's flame is near it.
        const PlayBlob coin = world(shot, playCoin, 8);
        // Level over the thorns until they lie behind: a glide down to a
        // coin from there would end in them.
        const PlayBlob thorns = thornsIn(shot, b);
        const bool thornsAhead = thornsSeen(thorns) && thorns.maxX > b.x - px(40.0);
        if (!birdSeen(b) || coin.count < pixels(150.0) || thornsAhead) {
            if (birdSeen(b) && thornsSeen(thorns) && thorns.x > b.x) coinSide = 1;
            flyAt(120.0, coinSide, false);
            continue;
        }
        // Every flap toward the coins: up, level or down as they lie.
        const double dx = coin.x - b.x, dy = coin.y - b.y;
        coinSide = dx > 0.0 ? 1 : -1;
        const int side = dx > px(10.0) ? 1 : dx < -px(10.0) ? -1 : 0;
        steer(side);
        judgeFlight(shot);
        aim(dy < -px(10.0) || (side == 0 && dy < 0.0) ? 1 : dy > px(40.0) || side == 0 ? -1 : 0);
        flap();
    }
    releaseAll();
    ASSERT_TRUE(counted) << "the HUD's coin count never changed (" << steps << " steps)\n" << log();
    legDone("coin");

    // Back west to the thorns, and down onto them: they hurt the bird, and
    // the health bar shows it. A bird too high to see the ground (and so
    // the thorns) comes straight down first.
    bool hurt = false;
    for (steps = 0; steps < playSteps && !hurt && going(); ++steps) {
        shot = now();
        const PlayBlob b = bird(shot);
        const PlayBlob thorns = thornsIn(shot, b);
        hurt = healthFill(shot) < fullBar * 9 / 10;
        if (hurt) break;
        bool sighted = false;
        if (birdSeen(b) && !thornsSeen(thorns)) altitude(shot, b, false, &sighted);
        if (birdSeen(b) && !thornsSeen(thorns) && !sighted)
            descend();
        else if (!birdSeen(b) || !thornsSeen(thorns))
            flyAt(120.0, -1, false);
        else
            intoThorns(shot, b, thorns);
    }
    ASSERT_TRUE(hurt) << "the thorns never hurt the bird (" << steps << " steps); the bar had " << fullBar
                      << " pixels, now " << healthFill(now()) << "\n" << log();
    legDone("hurt");

    // It stays in the thorns (steered back when they push it out) until it
    // dies; the level starts again (a load after the last one: the bird
    // may have died on its search for a shard too). While the bird is
    // not seen (it dies, it flashes) no key is held; thorns out of sight are
    // sought low on the side they were last seen, or below a bird too high
    // to see the ground.
    const std::size_t lastDusk = log().rfind(duskLoad);
    auto again = [&] { return loaded(duskLoad, lastDusk + 1); };
    aim(0);
    int thornsSide = -1;
    for (steps = 0; steps < playSteps && !again() && going(); ++steps) {
        shot = now();
        const PlayBlob b = bird(shot);
        const PlayBlob thorns = thornsIn(shot, b);
        if (!birdSeen(b)) {
            releaseAll();
            nextPicture(shot.rgb);
        } else if (thornsSeen(thorns)) {
            thornsSide = thorns.x > b.x ? 1 : -1;
            intoThorns(shot, b, thorns);
        } else {
            bool sighted = false;
            altitude(shot, b, false, &sighted);
            if (sighted)
                flyAt(60.0, thornsSide, false);
            else
                descend();
        }
    }
    releaseAll();
    ASSERT_TRUE(again()) << "the bird never died in the thorns (" << steps << " steps)\n" << log();
    // Back at a lit fire: the save names the camp's place or the
    // checkpoint's, its fire burns by the bird, and the health bar is full
    // again.
    char camp[64], checkpoint[64];
    std::snprintf(camp, sizeof camp, "playerPosition=\"%f %f\"", playCampX, playCampY);
    std::snprintf(checkpoint, sizeof checkpoint, "playerPosition=\"%f %f\"", playCheckpointX, playCheckpointY);
    EXPECT_TRUE(waitWithin([&](const PlayPicture&) {
        const std::string saved = progress();
        return saved.find(camp) != std::string::npos || saved.find(checkpoint) != std::string::npos;
    }, 30, 60)) << "the return was saved neither at the camp nor at the checkpoint: " << progress();
    int fire = 0, bar = 0;
    EXPECT_TRUE(waitWithin([&](const PlayPicture& s) {
        const PlayBlob b = bird(s);
        if (!birdSeen(b)) return false;
        fire = playBlobIn(s, playCampFlame, 40, static_cast<int>(b.x - px(150.0)), static_cast<int>(b.y - px(200.0)),
                          static_cast<int>(b.x + px(150.0)), static_cast<int>(b.y + px(20.0)))
                   .count;
        bar = healthFill(s);
        return fire >= pixels(15.0) && bar > fullBar * 9 / 10;
    }, 30, 120)) << "after the return: " << fire << " pixels of fire by the bird, the bar " << bar << " of "
                 << fullBar << "\n" << log();
    legDone("return");

    // East to the gate, which leads to the end board. The HUD's count is
    // read on the way: the way back east may have taken more coins.
    auto onTheBoard = [&] { return loaded(boardLoad); };
    auto countCoins = [&](const PlayPicture& s) {
        const PlayGlyphs counted = hudCoins(s);
        if (!counted.empty()) coinsNow = counted;
    };
    for (steps = 0; steps < playSteps && !onTheBoard() && KestraneTest::isAlive(pid); ++steps)
        flyAt(150.0, 1, false, onTheBoard, countCoins);
    releaseAll();
    ASSERT_TRUE(onTheBoard()) << "the dusk's gate never led to the end board (" << steps << " steps)\n" << log();
    // On every flight so far the bird was seen upright, facing the way it
    // flew: east to the gates, and west from the pedestal to the coins and
    // the thorns, in more than half of the pictures (some catch it
    // mid-turn, climbing steeply from a take-off or swung by the shard it
    // carries, where it is not judged upright: drawn right, 62 to 78 in a
    // hundred were; drawn upside down flying west, none is).
    std::printf("the bird in flight: east %d of %d pictures upright facing east, west %d of %d upright facing west\n",
                eastLooks.right, eastLooks.judged, westLooks.right, westLooks.judged);
    std::fflush(stdout);
    EXPECT_GE(eastLooks.judged, 5) << "too few pictures of the bird flying east";
    EXPECT_GT(eastLooks.right * 2, eastLooks.judged)
        << "flying east the bird was seen upright facing east in " << eastLooks.right << " of " << eastLooks.judged
        << " pictures (play-east-wrong.ppm shows one that was not)";
    EXPECT_GE(westLooks.judged, 5) << "too few pictures of the bird flying west";
    EXPECT_GT(westLooks.right * 2, westLooks.judged)
        << "flying west the bird was seen upright facing west in " << westLooks.right << " of " << westLooks.judged
        << " pictures (play-west-wrong.ppm shows one that was not)";

    // The board: its title, the coins as the HUD last counted them, and a
    // count of shards that is not the "0" the HUD showed before any coin.
    const PlayGlyphs coinsAtEnd = coinsNow;
    PlayGlyphs boardCoins, boardShards;
    int title = 0;
    // The last picture that showed the board's title, and what it read
    // there: the board stays only a few seconds.
    PlayPicture board;
    std::string boardRead = "never shown";
    EXPECT_TRUE(waitWithin([&](const PlayPicture& s) {
        title = KestraneTest::demoColourCount(s, KestraneTest::demoBoardTitle, 24);
        boardCoins = playGlyphsIn(s, playCoin, uiX(playBoardCoinsX - 6), uiY(playBoardCoinsY + 16),
                                  uiX(playBoardCoinsX + 90), uiY(playBoardCoinsY - 16));
        boardShards = playGlyphsIn(s, playShard, uiX(playBoardShardsX - 6), uiY(playBoardShardsY + 16),
                                   uiX(playBoardShardsX + 90), uiY(playBoardShardsY - 16));
        if (title > 40) {
            board = s;
            boardRead = std::to_string(title) + " title pixels, its coins " + std::to_string(boardCoins.width) +
                        " x " + std::to_string(boardCoins.height) + " as the HUD's " +
                        std::to_string(coinsAtEnd.width) + " x " + std::to_string(coinsAtEnd.height) + ": " +
                        (boardCoins.same(coinsAtEnd) ? "same" : "not the same") + ", its shards " +
                        std::to_string(boardShards.width) + " x " + std::to_string(boardShards.height);
        }
        return title > 40 && boardCoins.same(coinsAtEnd) && !boardShards.empty() &&
               !playFirstGlyph(boardShards).same(playFirstGlyph(coinsAtArrival));
    }, 20, 10)) << "the end board: " << boardRead << "\n" << log();
    if (!board.rgb.empty()) keepDemoPicture(board, "play-board-shown.ppm");
    legDone("board");
    EXPECT_NE(std::string::npos, progress().find("hasFinishedGame=\"true\"")) << progress();

    // And back at the start: the main menu over the meadow, its first entry
    // lit in the menus' highlight colour 10 pixels below the window's
    // centre.
    const std::size_t boardAt = log().find(boardLoad);
    EXPECT_TRUE(waitWithin([&](const PlayPicture&) { return loaded(levelLoadedLine("demo"), boardAt); }, 60, 60))
        << "the end did not return to the start\n" << log();
    EXPECT_TRUE(waitForMainMenuAfterTheBoard(60, 60)) << "no main menu after the end\n" << log();
    legDone("home");

    // --- A death in the meadow, and the game plays on. Resumed, the bird
    // takes off and flies east to the meadow's thorns, down into them, and
    // stays in them until the health bar is empty. The meadow starts again
    // with the bird in sight (never a minute of empty sky) and the bar
    // full, and the bird flies on east to the gate into the dusk.
    meadowNow = true;
    ASSERT_EQ("", resumeFromMainMenu());
    const std::size_t homeAt = log().rfind(levelLoadedLine("demo"));
    ASSERT_TRUE(waitWithin([&](const PlayPicture& s) { return birdSeen(bird(s)); }, 30))
        << "no bird in the meadow after the end\n" << log();
    int fullInMeadow = 0;
    EXPECT_TRUE(waitWithin([&](const PlayPicture& s) {
        fullInMeadow = healthFill(s);
        return fullInMeadow > 200 * 16 / 2;
    }, 30)) << "no full health bar in the meadow: " << fullInMeadow << " pixels";
    aim(1);
    for (int tries = 0; tries < 6 && KestraneTest::isAlive(pid); ++tries) {
        flap();
        PlayPicture s = now();
        const PlayBlob at = bird(s);
        bool sighted = false;
        if (birdSeen(at) && altitude(s, at, true, &sighted) > 60.0) break;
    }
    aim(0);
    bool emptied = false;
    auto reloaded = [&] { return loaded(levelLoadedLine("demo"), homeAt + 1); };
    int meadowThornsSide = 1;
    for (steps = 0; steps < playSteps && !emptied && !reloaded() && KestraneTest::isAlive(pid); ++steps) {
        shot = now();
        const PlayBlob b = bird(shot);
        emptied = healthFill(shot) < fullInMeadow / 10;
        if (emptied) break;
        const PlayBlob thorns = thornsIn(shot, b);
        if (!birdSeen(b)) {
            releaseAll();
            nextPicture(shot.rgb);
        } else if (thornsSeen(thorns)) {
            meadowThornsSide = thorns.x > b.x ? 1 : -1;
            intoThorns(shot, b, thorns, true);
        } else {
            flyAt(60.0, meadowThornsSide, true);
        }
    }
    releaseAll();
    ASSERT_TRUE(emptied || reloaded()) << "the bird never died in the meadow's thorns (" << steps << " steps)\n"
                                      << log();
    legDone("meadow-death");
    // Back: the bird in sight again with a full bar, within the frames of
    // the death's own sequence; no level change that the package lacks.
    int backBar = 0;
    EXPECT_TRUE(waitWithin([&](const PlayPicture& s) {
        backBar = healthFill(s);
        return birdSeen(bird(s)) && backBar > fullInMeadow * 9 / 10;
    }, 60, 1200)) << "after the death in the meadow: no bird in sight with a full bar (" << backBar << " of "
                  << fullInMeadow << ")\n" << log();
    EXPECT_EQ(std::string::npos, log().find("There is no level")) << log();
    legDone("meadow-back");
    // And plays on: a take-off and the flight east to the dusk's gate.
    const std::size_t backAt = log().size();
    aim(1);
    for (int tries = 0; tries < 6 && KestraneTest::isAlive(pid); ++tries) {
        flap();
        PlayPicture s = now();
        const PlayBlob at = bird(s);
        bool sighted = false;
        if (birdSeen(at) && altitude(s, at, true, &sighted) > 60.0) break;
    }
    aim(0);
    for (steps = 0; steps < playSteps && !loaded(duskLoad, backAt) && KestraneTest::isAlive(pid); ++steps)
        flyAt(110.0, 1, true);
    releaseAll();
    EXPECT_TRUE(loaded(duskLoad, backAt)) << "after the death the meadow's gate never led to the dusk (" << steps
                                          << " steps)\n" << log();
    legDone("meadow-on");
    EXPECT_EQ("", close());
    EXPECT_EQ("", dataComplaint());
}

} // namespace
