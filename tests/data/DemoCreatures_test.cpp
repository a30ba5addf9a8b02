// The demo meadow's creatures as data/ makes them, without a window: the
// pond, its banks and its fish, the small bird with its perch and its watch
// area, and the meadow under them, built from the level's own objects file
// and stepped by the engine's fixed step, with a stand-in for the hoopoe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "components/ai/Brain.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "data/DemoMeadowFixture.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;

// Where the demo data puts the creatures (data/Kestrane/levels/demo.objects.xml).
constexpr float creaturePondLeft = -210.0f, creaturePondRight = 90.0f;
constexpr float creaturePondSurface = -150.0f, creaturePondBottom = -240.0f;
constexpr float creaturePerchX = 860.0f, creaturePerchY = 2.0f;
// The fish (28 by 12) skims the surface tilted for seconds at a time, in
// the water while a corner of it is: its centre may stand up to its half
// diagonal above the surface.
constexpr float creatureFishAboveSurface = 15.2f;

class DemoCreaturesTest : public DemoMeadowFixture {
protected:
    static Node* named(const char* name) { return Node::findNode(Symbol(name)); }
};

TEST_F(DemoCreaturesTest, TheFishSwimsToAndFroTurningInsideThePond) {
    build({"meadowTop", "pond", "pondWestBank", "pondEastBank", "fish"});
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    Node* fish = named("fish");
    ASSERT_NE(fish, nullptr);
    int turns = 0;
    CollisionEventTap turned(fish, "turnedAround", [&](void*) { ++turns; });

    // Twenty seconds of play.
    float least = fish->position().x, most = least;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        fishRun(1.0 / 60.0);
        const V2f at = fish->position();
        least = std::min(least, at.x);
        most = std::max(most, at.x);
        ASSERT_TRUE(at.x > creaturePondLeft && at.x < creaturePondRight &&
                    at.y < creaturePondSurface + creatureFishAboveSurface && at.y > creaturePondBottom)
            << "the fish left the water at " << at.x << "," << at.y << " after " << frame << " frames";
    }
    auto* machine = fish->getComponent<TulvarGames::FishStateMachine>();
    ASSERT_NE(machine, nullptr);
    EXPECT_STRNE(machine->currentStateName().c_str(), "inAir");
    EXPECT_GT(most - least, (creaturePondRight - creaturePondLeft) / 3) << least << " to " << most;
    EXPECT_GE(turns, 1);
}

TEST_F(DemoCreaturesTest, TheBirdWaitsAtItsPerchChasesTheNearHoopoeAndGoesBackWhenItHasGone) {
    build({"meadowTop", "finchPerch", "finchWatch", "finch"});
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    Node* finch = named("finch");
    ASSERT_NE(finch, nullptr);
    auto* brain = finch->getComponent<TUL::Brain>();
    ASSERT_NE(brain, nullptr);
    Node* hoopoe = visitor(V2f(-1500.0f, 300.0f));
    ASSERT_NE(hoopoe, nullptr);
    auto* calm = named("finch.calm") ? named("finch.calm")->getComponent<TUL::SpriteRenderer>() : nullptr;
    auto* alarmed = named("finch.alarmed") ? named("finch.alarmed")->getComponent<TUL::SpriteRenderer>() : nullptr;
    ASSERT_NE(calm, nullptr);
    ASSERT_NE(alarmed, nullptr);
    auto state = [&] { return std::string(brain->currentStateName().c_str()); };
    auto atPerch = [&] {
        const V2f at = finch->position();
        return std::fabs(at.x - creaturePerchX) < 8.0f && std::fabs(at.y - creaturePerchY) < 8.0f;
    };

    // Far from it, the bird rests at its perch in its calm picture.
    for (int frame = 0; frame < 5 * 60; ++frame) {
        fishRun(1.0 / 60.0);
        ASSERT_TRUE(state() == "routine" || state() == "resting") << state();
        ASSERT_TRUE(atPerch()) << finch->position().x << "," << finch->position().y;
    }
    EXPECT_TRUE(calm->active());
    EXPECT_FALSE(alarmed->active());

    // The hoopoe inside the watch area, below and left of the perch: the
    // alarm within a second, in the alarm picture, and the bird comes
    // nearer.
    const V2f near(700.0f, -150.0f);
    moveTo(hoopoe, near);
    int frames = 0;
    while (state() != "alarm" && frames < 60) {
        fishRun(1.0 / 60.0);
        ++frames;
    }
    ASSERT_EQ(state(), "alarm") << "after " << frames << " frames";
    EXPECT_FALSE(calm->active());
    EXPECT_TRUE(alarmed->active());
    auto distance = [&] { return glm::length(finch->position() - near); };
    const float first = distance();
    fishRun(2.0);
    EXPECT_EQ(state(), "alarm");
    EXPECT_LT(distance(), first - 50.0f) << "from " << first;

    // The hoopoe gone: back to the routine within a few seconds, the calm
    // picture, and home to the perch.
    moveTo(hoopoe, V2f(-1500.0f, 300.0f));
    frames = 0;
    while (state() != "routine" && state() != "resting" && frames < 5 * 60) {
        fishRun(1.0 / 60.0);
        ++frames;
    }
    ASSERT_TRUE(state() == "routine" || state() == "resting") << state() << " after " << frames << " frames";
    EXPECT_TRUE(calm->active());
    EXPECT_FALSE(alarmed->active());
    frames = 0;
    while (!atPerch() && frames < 20 * 60) {
        fishRun(1.0 / 60.0);
        ++frames;
    }
    EXPECT_TRUE(atPerch()) << finch->position().x << "," << finch->position().y << " after " << frames << " frames";
}

} // namespace
} // namespace KestraneTest
