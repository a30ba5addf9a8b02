// The impact event on a real world stepped by the engine's fixed step.
#include <algorithm>
#include <cmath>
#include "CollisionTestSupport.h"
#include "components/box2d/OnCollision.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// Drops bodies onto a floor and records what the component under test reports. onCollision()
// attaches the component and hooks a recorder to its node's "collision" event, which fills times,
// strengths and frames side by side, one entry per event. countedFrames() numbers the frames it
// runs, so an event can be matched to the frame it came in. Tests drop a body, run a stretch of
// time, then read the lists and the component's last impact.
class OnCollisionTest : public CollisionWorldFixture {
protected:
    // Its top lies at y = 1 (0.5 + 0.5), the height at which impact points are expected.
    Box2dBody* floor() { return box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody); }

    OnCollision* onCollision(Node* node, const OnCollision::Def& def = OnCollision::Def()) {
        OnCollision* component = attach<OnCollision>(node, def);
        onEvent(node, "collision", [this, component](void* payload) {
            EXPECT_EQ(payload, component);
            times.push_back(component->lastImpactTime());
            strengths.push_back(component->lastImpactStrength());
            frames.push_back(frameCount);
        });
        return component;
    }
    void countedFrames(f64 seconds) {
        // The added half rounds to the nearest whole frame: 1.5 seconds are 90 frames, even if the
        // product falls just short of 90.
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so events fired during it carry its number.
            ++frameCount;
            frame();
        }
    }

    std::vector<f32> times;
    std::vector<f32> strengths;
    std::vector<int> frames;
    int frameCount = 0;
};

TEST_F(OnCollisionTest, AHitFiresOnceAndTheNextOnlyAfterTheInterval) {
    floor();
    // A ball: the first point is its only one, and it carries the load.
    Box2dBody* crate = box("ball", V2f(0.0f, 3.0f), V2f(0.0f, 0.0f), b2_dynamicBody);
    addCircle(crate->getNode(), 0.5f, 1.0f);
    // Box2D stops solving contacts of a sleeping body, and the resting impulses needed further
    // down would cease.
    crate->setAllowSleep(false);
    OnCollision* component = onCollision(crate->getNode());
    countedFrames(1.5);
    // The landing, once; resting impulses per unit of mass stay far below 0.2.
    ASSERT_EQ(strengths.size(), 1u);
    EXPECT_GE(strengths.front(), 0.2f);
    EXPECT_EQ(component->lastOtherBody(), Node::find(Symbol("floor"))->getComponent<Box2dBody>());
    EXPECT_EQ(component->lastOwnFixture(), fixtureOf(crate));
    EXPECT_NEAR(component->lastImpactPoint().y, 1.0f, 0.02f);

    // Resting contacts pass a lower threshold, once per interval of game time.
    component->threshold = 0.001f;
    countedFrames(2.0);
    // Two seconds at one event per half second, each up to a frame late, leave room for at least
    // three events beside the landing.
    ASSERT_GE(times.size(), 4u);
    // From the first hit that the lower threshold let through.
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 0.5f);
        // Events come at most once a frame, so the wait can exceed the interval of 0.5 by up to
        // one frame; the last term absorbs float error.
        EXPECT_LE(times[i] - times[i - 1], 0.5f + 1.0f / 60.0f + 1e-4f);
    }
}

TEST_F(OnCollisionTest, ImpactsInTwoStepsOfOneFrameGiveOneEvent) {
    floor();
    // Starts just touching the floor: centre at 1.5, radius 0.5, floor top at 1. Contacts
    // therefore begin almost at once.
    Box2dBody* crate = box("ball", V2f(0.0f, 1.5f), V2f(0.0f, 0.0f), b2_dynamicBody);
    addCircle(crate->getNode(), 0.5f, 1.0f);
    crate->setAllowSleep(false);
    OnCollision::Def def;
    def.threshold = 0.001f;
    // Without an interval, merging the steps of a frame is all that limits the events.
    def.minInterval = 0.0f;
    onCollision(crate->getNode(), def);
    const u32 stepsBefore = services.steps;
    countedFrames(1.0);
    // Three steps a frame, one event a frame.
    EXPECT_GE(services.steps - stepsBefore, 150u);
    // Nearly all of the 60 frames have to report, so one event per frame is not met by simply
    // reporting seldom.
    ASSERT_GE(frames.size(), 55u);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i], frames[i - 1]);
}

TEST_F(OnCollisionTest, ANodeListIgnoresOtherNodesAndLeavesTheLastTimeAlone) {
    floor();
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    OnCollision::Def def;
    def.nodes = {Symbol("boulder")};
    OnCollision* component = onCollision(crate->getNode(), def);
    countedFrames(1.5);
    EXPECT_TRUE(times.empty());
    // A hit by a node outside the list must not count as the last impact, or it would start the
    // interval and could hold back a listed one.
    EXPECT_EQ(component->lastImpactTime(), 0.0f);
    EXPECT_FALSE(component->pending());

    // Falls on the crate, whose top rests at y = 2, so it starts half a unit above it.
    Box2dBody* boulder = box("boulder", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    (void)boulder;
    countedFrames(1.5);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(component->lastOtherBody(), boulder);
}

// A body without mass measures its hits by the impulse itself: dividing by
// its mass of 0 would pass any threshold.
TEST_F(OnCollisionTest, AStaticBodysImpactIsMeasuredByItsImpulse) {
    struct Case {
        f32 threshold;
        bool fires;
    } cases[] = {{1e6f, false}, {0.5f, true}};
    for (const Case& c : cases) {
        Node::destroyAll();
        // The lists belong to the fixture and outlive the nodes, so events of the first case would
        // otherwise count in the second.
        times.clear();
        strengths.clear();
        taps.clear();
        Box2dBody* ground = floor();
        box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
        OnCollision::Def def;
        def.threshold = c.threshold;
        onCollision(ground->getNode(), def);
        countedFrames(1.5);
        EXPECT_EQ(!strengths.empty(), c.fires) << c.threshold;
        for (f32 s : strengths) EXPECT_TRUE(std::isfinite(s)) << s;
    }
}

TEST_F(OnCollisionTest, TheCategoryIsKeptAsAMaskAndReportedByName) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    OnCollision* component = onCollision(crate->getNode());
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, 0xFFFF);
    ASSERT_GE(names.size(), 2u);
    component->setCategory({names[1], FixedSymbol("noSuchCategory")});
    // The unknown name adds no bits: the mask equals that of the one known category.
    EXPECT_EQ(component->categoryMask(), Box2dManager::collisionCategoryBits(names[1]));
    const FixedSymbolArray back = component->category();
    ASSERT_FALSE(back.empty());
    EXPECT_NE(std::find(back.begin(), back.end(), names[1]), back.end());
}

TEST_F(OnCollisionTest, AnInactiveDefinitionIsActiveAfterStageTwo) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    floor();
    OnCollision::Def def;
    def.active = false;
    OnCollision* component = onCollision(crate->getNode(), def);
    // Attaching runs the set-up stages, and these leave the component active although its
    // definition says otherwise; the single landing event then shows that it really works.
    EXPECT_TRUE(component->isActive());
    countedFrames(1.5);
    EXPECT_EQ(times.size(), 1u);
}

} // namespace
