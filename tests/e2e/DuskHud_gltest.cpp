// The HUD over the dusk's wind streams, as a returning player meets it: the
// program starts with a fresh home folder holding only a progress file that
// names the dusk and a place on the meadow in the middle screen, in a window
// of 1280 x 720 (the size the HUD is laid out for: it stands in window
// pixels around the window's centre, so in a smaller window its corners lie
// outside). From there the streams' heads and ribbons drift across the top
// of the view, right where the HUD's health bar, shard icon and coin count
// stand. The HUD is drawn over them: while a stream passes by the bar, the
// bar's inside keeps the bar's own red in every picture; while one passes
// by the shard icon, the icon keeps its blue; the counts stand on a dark box
// of their own, so a pale head passing the corner neither adds bright
// pixels around the sliver count's white digit nor hides it; and the coin
// count keeps its gold digits. Every wait is for pictures the game draws; the last picture
// with a stream at the bar is kept beside the test binary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "support/DemoProgram.h"

namespace {

// The bird's saved place: on the meadow, under the breeze (180 to 300
// units up), which the view then shows across its top.
constexpr double duskHudBirdX = -60.0;
constexpr double duskHudBirdY = -200.0;
constexpr int duskHudCoins = 47;
// The HUD's places in window pixels from the window's centre (up is
// negative), as hud.objects.xml lays them out: the health bar's middle
// (200 x 16), the shard icon's middle (32 x 32) and the coin count's left
// end (its label starts 40 pixels right of the coins' node).
constexpr int duskHudBar[2] = {480, -310};
constexpr int duskHudIcon[2] = {-580, -310};
constexpr int duskHudCount[2] = {-540, -270};
constexpr int duskHudSliverCount[2] = {-540, -310};
// The counts' dark box: its middle and size.
constexpr int duskHudCountsBox[4] = {-540, -292, 144, 76};
// The bar's foreground at full health, and the count's gold.
constexpr int duskHudBarRed[3] = {217, 69, 77};
constexpr int duskHudGold[3] = {255, 217, 77};

using KestraneTest::DemoPicture;
using KestraneTest::demoColourNear;

// The streams' heads and ribbons blended over the sky: pale pixels, bright
// in every channel and bluish (the test of the dusk's wind streams reads
// them the same way).
bool duskHudStreamPixel(const unsigned char* p) { return p[0] >= 200 && p[1] >= 190 && p[2] >= 205; }
// A white digit's pixel, or a stream's head: bright in every channel.
bool duskHudBrightPixel(const unsigned char* p) { return p[0] >= 200 && p[1] >= 190 && p[2] >= 200; }
// The shard icon's blue: far more blue than red, which no stream pixel is.
bool duskHudIconPixel(const unsigned char* p) { return p[2] >= 200 && p[2] - p[0] >= 40; }

// A rectangle of window pixels, [x0, x1) x [y0, y1).
struct DuskHudBox {
    int x0, y0, x1, y1;
};

template <typename Test>
int duskHudCountIn(const DemoPicture& shot, const DuskHudBox& box, Test test) {
    int count = 0;
    for (int y = std::max(0, box.y0); y < std::min(shot.height, box.y1); ++y)
        for (int x = std::max(0, box.x0); x < std::min(shot.width, box.x1); ++x)
            count += test(&shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3]) ? 1 : 0;
    return count;
}

class DuskHud : public KestraneTest::DemoProgramTest {
protected:
    // A returning player whose last save was at dusk on the meadow, playing
    // in a window of 1280 x 720.
    std::string startOnTheMeadow() {
        mkdir(folder().c_str(), 0755);
        mkdir((folder() + "sync").c_str(), 0755);
        mkdir((folder() + "sync/master").c_str(), 0755);
        char progress[256];
        std::snprintf(progress, sizeof progress,
                      "<root playerPosition=\"%f %f\" health=\"100.000000\" lives=\"3\" coins=\"%d\" "
                      "lastLevelName=\"dusk\" lastLevelKind=\"Singleplayer\" />\n",
                      duskHudBirdX, duskHudBirdY, duskHudCoins);
        KestraneTest::writeAll(progressFile(), progress);
        const std::string options = KestraneTest::demoOptionsFor("1280 720");
        return startProgramShowing(levelLoadedLine("dusk"), "dusk was not shown", options.c_str());
    }
};

TEST_F(DuskHud, TheHealthBarTheShardIconAndTheCoinCountStandOverThePassingWindStreams) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    ASSERT_EQ("", startOnTheMeadow());
    ASSERT_EQ("", resumeFromMainMenu());
    ASSERT_EQ(1280, W) << "the window is not the size the HUD is laid out for";
    ASSERT_EQ(720, H) << "the window is not the size the HUD is laid out for";

    const int cx = W / 2, cy = H / 2;
    const int barX = cx + duskHudBar[0], barY = cy + duskHudBar[1];
    // The bar's inside (its ends and its top and bottom rows are shaded),
    // and the rows just above and below it, where a passing stream shows.
    const DuskHudBox barInside{barX - 90, barY - 4, barX + 91, barY + 5};
    const DuskHudBox aboveBar{barX - 90, barY - 20, barX + 91, barY - 8};
    const DuskHudBox belowBar{barX - 90, barY + 9, barX + 91, barY + 21};
    const int iconX = cx + duskHudIcon[0], iconY = cy + duskHudIcon[1];
    const DuskHudBox icon{iconX - 16, iconY - 16, iconX + 16, iconY + 16};
    const DuskHudBox aroundIcon{iconX - 24, iconY - 24, iconX + 24, iconY + 24};
    const int countX = cx + duskHudCount[0], countY = cy + duskHudCount[1];
    const DuskHudBox count{countX - 10, countY - 16, countX + 60, countY + 16};
    const int sliverX = cx + duskHudSliverCount[0], sliverY = cy + duskHudSliverCount[1];
    const DuskHudBox sliverCount{sliverX - 10, sliverY - 16, sliverX + 60, sliverY + 16};
    // The strips just outside the counts' box, above, right of and below it,
    // where a stream passing the corner shows.
    const int boxX0 = cx + duskHudCountsBox[0] - duskHudCountsBox[2] / 2;
    const int boxY0 = cy + duskHudCountsBox[1] - duskHudCountsBox[3] / 2;
    const int boxX1 = boxX0 + duskHudCountsBox[2], boxY1 = boxY0 + duskHudCountsBox[3];
    const std::vector<DuskHudBox> besideBox = {{boxX0, boxY0 - 14, boxX1 + 14, boxY0 - 2},
                                               {boxX1 + 2, boxY0, boxX1 + 14, boxY1},
                                               {boxX0, boxY1 + 2, boxX1 + 14, boxY1 + 14}};

    // Pictures in which a stream passes by the bar and by the icon; the
    // first disturbed one ends the wait.
    int barPasses = 0, iconPasses = 0, countPasses = 0, frames = 0;
    int mostBright = 0, fewestBright = 0;
    int mostIcon = 0, fewestIcon = 0, mostGold = 0, fewestGold = 0;
    std::string disturbed;
    DemoPicture last;
    std::vector<unsigned char> before;
    const bool seen = waitWithin(
        wholeWindow(),
        [&](const DemoPicture& shot) {
            // Each picture the game drew is read once.
            if (shot.rgb == before) return false;
            before = shot.rgb;
            ++frames;
            const int gold = duskHudCountIn(shot, count, [](const unsigned char* p) {
                return demoColourNear(p, duskHudGold, 30);
            });
            mostGold = std::max(mostGold, gold);
            fewestGold = frames == 1 ? gold : std::min(fewestGold, gold);
            if (duskHudCountIn(shot, aboveBar, duskHudStreamPixel) + duskHudCountIn(shot, belowBar, duskHudStreamPixel) >
                0) {
                ++barPasses;
                last = shot;
                const int off = duskHudCountIn(shot, barInside, [](const unsigned char* p) {
                    return !demoColourNear(p, duskHudBarRed, 16);
                });
                if (off > 0 && disturbed.empty())
                    disturbed = std::to_string(off) + " pixels of the health bar's inside are not its red while a "
                                                      "stream passes by it (picture " +
                                std::to_string(frames) + ")";
            }
            if (duskHudCountIn(shot, aroundIcon, duskHudStreamPixel) > 0) {
                const int blue = duskHudCountIn(shot, icon, duskHudIconPixel);
                mostIcon = std::max(mostIcon, blue);
                fewestIcon = iconPasses++ == 0 ? blue : std::min(fewestIcon, blue);
            }
            int beside = 0;
            for (const DuskHudBox& strip : besideBox) beside += duskHudCountIn(shot, strip, duskHudStreamPixel);
            if (beside > 0) {
                const int bright = duskHudCountIn(shot, sliverCount, duskHudBrightPixel);
                mostBright = std::max(mostBright, bright);
                fewestBright = countPasses++ == 0 ? bright : std::min(fewestBright, bright);
            }
            return !disturbed.empty() || (barPasses >= 20 && iconPasses >= 10 && countPasses >= 10);
        },
        20, 120);
    if (!last.rgb.empty()) KestraneTest::keepDemoPicture(last, "DuskHud-streams-at-the-bar.ppm");
    ASSERT_TRUE(seen) << "the streams did not pass by the HUD: " << barPasses << " pictures with one by the bar, "
                      << iconPasses << " by the shard icon, " << countPasses << " by the counts, of " << frames;
    ASSERT_EQ("", disturbed);
    // The icon keeps its blue whatever passes behind it: its count of blue
    // pixels changes by no more than the few that a stream's glow at its
    // edge tints.
    EXPECT_GT(mostIcon, 200) << "no shard icon at the HUD's corner";
    EXPECT_GE(fewestIcon * 10, mostIcon * 9)
        << "the shard icon lost its blue while a stream passed: " << fewestIcon << " blue pixels, " << mostIcon
        << " at most";
    // The sliver count's white "0" is all that is bright in its place: a
    // stream's head behind it would add its own bright pixels there, or
    // swallow the digit's.
    EXPECT_GT(fewestBright, 40) << "no sliver count at the HUD's corner";
    EXPECT_LE(mostBright * 10, fewestBright * 11)
        << "a stream showed behind the sliver count: " << mostBright << " bright pixels, " << fewestBright
        << " with none behind it";
    // The count's gold digits ("47") stay whole.
    EXPECT_GT(mostGold, 60) << "no coin count at the HUD's corner";
    EXPECT_GE(fewestGold * 10, mostGold * 9)
        << "the coin count lost its gold: " << fewestGold << " gold pixels, " << mostGold << " at most";
    EXPECT_EQ("", dataComplaint());
    EXPECT_EQ("", close());
}

} // namespace
