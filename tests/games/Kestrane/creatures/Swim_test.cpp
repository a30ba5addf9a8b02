// The brain-driven fish's swimming on a real world: the states it adds to
// its brain, the routine's turns and strokes, collisions (too soon, water,
// a mere touch, a grabber, the ground), the shot up and the zig-zag.
#include <cmath>
#include <string>
#include <gtest/gtest.h>
#include "FishTestSupport.h"
#include "Kestrane/creatures/OrientToVelocity.h"
#include "Kestrane/creatures/Swim.h"
#include "components/box2d/CollisionEvent.h"
#include "core/actions/ActionManager.h"
#include "core/actions/BodyActions.h"

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::Swim;

namespace {

// Swimming is checked by building a fish with Swim, Buoyancy, OrientToVelocity and CreatureBrain
// on one Box2D body, then reading back its heading, node scale, stroke action and task timers.
// swimmer() returns it with its init stages done and its brain in routine. From there the tests
// force brain states by name, send collision events by hand or let game time run. Slopes and
// pauses that vary are checked against their ranges, fixed directions against exact values.
class SwimTest : public FishFixture {
protected:
    struct SwimmingFish {
        Node* node = nullptr;
        Box2dBody* body = nullptr;
        TulvarGames::Buoyancy* buoyancy = nullptr;
        TulvarGames::OrientToVelocity* orient = nullptr;
        TulvarGames::CreatureBrain* brain = nullptr;
        Swim* swim = nullptr;
        const char* state() const { return brain->currentStateName().c_str(); }
    };
    // A fish whose components start together; its brain enters "routine"
    // as the last stage ends.
    static SwimmingFish swimmer(Swim::Def def = Swim::Def(), f32 maxBuoyancyDepth = 15.0f) {
        SwimmingFish f;
        f.body = makeBody("fish", V2f(0.0f, 0.0f), V2f(0.5f, 0.25f));
        // Box2D stops simulating a body that has come to rest, so sleep is switched off for the
        // fish.
        f.body->setAllowSleep(false);
        f.node = f.body->getNode();
        std::vector<Component*> added;
        TulvarGames::Buoyancy::Def floats;
        floats.maxBuoyancyDepth = maxBuoyancyDepth;
        f.buoyancy = fishAdd<TulvarGames::Buoyancy>(f.node, floats, added);
        f.orient = fishAdd<TulvarGames::OrientToVelocity>(f.node, TulvarGames::OrientToVelocity::Def(), added);
        f.brain = fishAdd<TulvarGames::CreatureBrain>(f.node, TulvarGames::CreatureBrain::Def(), added);
        f.swim = fishAdd<Swim>(f.node, def, added);
        // The stage loop is the outer one, so all the components finish a stage before one of them
        // enters the next. With the loops swapped, the first component would be through its last
        // stage while the others had not begun.
        for (u32 stage = 2; stage <= 4; ++stage)
            for (Component* component : added) component->setInitStage(stage);
        return f;
    }
    // Finds the stroke by the action id Swim holds. The result is null when there is no such
    // action or it has another type, so callers assert it first, and they fetch it again after a
    // turn.
    static const Actions::ApplyAcceleration* stroke(const SwimmingFish& f) {
        return dynamic_cast<const Actions::ApplyAcceleration*>(ActionManager::instance().getAction(f.swim->strokeAction()));
    }
    // The collision event as the fish's CollisionEvent sends it.
    static void collide(const SwimmingFish& f, Box2dBody* other) {
        CollisionImpact impact;
        impact.strength = 5.0f;
        impact.other = other;
        EventManager::instance().send(f.node, "onCollision", &impact);
    }
    // A static block overlapping the fish, or a hair beside it.
    static Box2dBody* block(const char* name, bool overlapping) {
        // Both boxes reach 0.5 from their centres along x, so they touch at a distance of 1.0: 0.8
        // overlaps by 0.2 and 1.1 leaves a gap of 0.1.
        return box(name, V2f(overlapping ? 0.8f : 1.1f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody);
    }
    // The fish's buoyancy learns of a water it is in.
    static void inWater(const SwimmingFish& f) {
        TulvarGames::Water* water = pool();
        f.buoyancy->onWaterEntered(water);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(f.buoyancy->isInsideWater());
    }
};

TEST_F(SwimTest, ItAddsItsStatesToTheBrainAndNoZigZagWithoutDiveSpeed) {
    SwimmingFish f = swimmer();
    for (const char* name : {"inAir", "zigZag", "zigZagUp"}) EXPECT_NE(f.brain->getState(name), nullptr) << name;
    Node::destroyAll();
    Swim::Def still;
    // A dive speed of zero keeps both zig-zag states out of the brain, while inAir is still added.
    still.diveSpeed = 0.0f;
    SwimmingFish g = swimmer(still);
    EXPECT_NE(g.brain->getState("inAir"), nullptr);
    EXPECT_EQ(g.brain->getState("zigZag"), nullptr);
    EXPECT_EQ(g.brain->getState("zigZagUp"), nullptr);
    g.brain->setCurrentStateName(Symbol("alarm"));
    EXPECT_FALSE(g.swim->active()) << "alarm is not handled without a dive";
}

TEST_F(SwimTest, ARoutineBeginsHeadingLeftWithAStrokeAndTimedTurns) {
    // ySign is the vertical side the heading must keep to: with a depth of 15 the product with -1
    // demands d.y <= 0, with a depth of 0 the heading must be level or upward.
    struct Case {
        f32 maxDepth;
        f32 ySign;
    } cases[] = {{15.0f, -1.0f}, {0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDepth);
        Node::destroyAll();
        ActionManager::instance().clear();
        SwimmingFish f = swimmer(Swim::Def(), c.maxDepth);
        ASSERT_STREQ(f.state(), "routine");
        EXPECT_FALSE(f.swim->active());
        EXPECT_EQ(f.node->scale().x, -1.0f);
        EXPECT_TRUE(f.body->fixedRotation());
        EXPECT_FALSE(f.orient->active());
        const V2f d = f.swim->currentDirection();
        EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-5f);
        EXPECT_LT(d.x, 0.0f);
        EXPECT_GE(d.y * c.ySign, 0.0f);
        // The slope is at most 0.3 up or down per unit sideways; the ratio does not depend on the
        // normalising.
        EXPECT_LE(std::fabs(d.y / d.x), 0.3f + 1e-5f);
        const Actions::ApplyAcceleration* s = stroke(f);
        ASSERT_NE(s, nullptr);
        // The stroke starts at 100 times the unit heading and fades to zero over its duration.
        EXPECT_NEAR(s->from.x, 100.0f * d.x, 1e-3f);
        EXPECT_NEAR(s->from.y, 100.0f * d.y, 1e-3f);
        EXPECT_EQ(s->to, V2f(0.0f, 0.0f));
        EXPECT_GE(s->getDuration(), 0.05f);
        EXPECT_LE(s->getDuration(), 0.2f);
        // No time has passed since the routine began, so the time left is the whole pause. Its
        // lower bound, 0.2, equals the longest stroke, so a stroke is over by the time the next is
        // due.
        const f32 nextStroke = TaskManager::instance().timeLeft(f.swim->finTask());
        EXPECT_GE(nextStroke, 0.2f);
        EXPECT_LE(nextStroke, 0.8f);
        const f32 nextTurn = TaskManager::instance().timeLeft(f.swim->turnTask());
        EXPECT_GE(nextTurn, 3.0f);
        EXPECT_LE(nextTurn, 5.0f);
    }
}

TEST_F(SwimTest, ARoutineCollisionTurnsOnlyWhenItReallyOverlapsAndNotTooSoon) {
    struct Case {
        const char* what;
        bool turns;
    } cases[] = {{"overlap", true}, {"apart", false}, {"water", false}, {"soon", false}, {"null", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        ActionManager::instance().clear();
        SwimmingFish f = swimmer();
        const std::string what = c.what;
        Box2dBody* other = block("other", what != "apart");
        // This block overlaps the fish just as in the first row; the Water component alone must
        // prevent the turn.
        if (what == "water") attach<TulvarGames::Water>(other->getNode(), TulvarGames::Water::Def());
        // The first collision uses up the turn, and the one sent below follows with no time
        // between them. The heading is read after this line, so the first turn is not counted.
        if (what == "soon") collide(f, other);
        const f32 before = f.swim->currentDirection().x;
        if (what == "null")
            EventManager::instance().send(f.node, "onCollision", nullptr);
        else
            collide(f, other);
        EXPECT_EQ(f.swim->currentDirection().x != before, c.turns);
        // The node mirrors the heading whether or not the fish turned.
        EXPECT_EQ(f.node->scale().x, f.swim->currentDirection().x > 0.0f ? 1.0f : -1.0f);
    }
}

TEST_F(SwimTest, InAlarmTheGroundButNoGrabberTakesTheFishUpAndIntoTheZigZag) {
    // Deeper than its buoyancy depth in the water: no way out of the dive.
    SwimmingFish f = swimmer(Swim::Def(), 0.0f);
    inWater(f);
    f.brain->setCurrentStateName(Symbol("alarm"));
    ASSERT_STREQ(f.state(), "alarm");
    EXPECT_TRUE(f.swim->active());
    EXPECT_FALSE(f.body->fixedRotation());
    EXPECT_TRUE(f.orient->active());
    EXPECT_EQ(f.swim->targetDirection(), V2f(0.0f, -1.0f));
    Box2dBody* bird = block("bird", true);
    // The bird overlaps the fish exactly as the ground block does later, so the Grabber component
    // is what keeps hitGround() false.
    bird->getNode()->addComponent(static_cast<u16>(ComponentManager::typeIdOrNone(Symbol("Grabber"))), nullptr);
    collide(f, bird);
    EXPECT_FALSE(f.swim->hitGround());
    Box2dBody* ground = block("ground", true);
    collide(f, ground);
    EXPECT_TRUE(f.swim->hitGround());
    // The brain's next update: alarm -> zigZagUp, which clears the flag.
    std::vector<void*>& finished = listen(f.node, "zigZagUpFinished");
    // Read before the update, because entering zigZagUp replaces the heading and the new side is
    // the opposite of this one.
    const V2f before = f.swim->currentDirection();
    f.brain->update(UpdatePhase::FixedLogic);
    ASSERT_STREQ(f.state(), "zigZagUp");
    EXPECT_FALSE(f.swim->hitGround());
    EXPECT_FALSE(f.swim->active());
    const f32 s = before.x > 0.0f ? -1.0f : 1.0f;
    // The shot is a steep unit vector, 0.117 + 0.883 = 1 in squares. A fish that was heading right
    // (x > 0) gets s = -1 and goes up to the left.
    EXPECT_NEAR(f.swim->currentDirection().x, 0.34202015f * s, 1e-6f);
    EXPECT_NEAR(f.swim->currentDirection().y, 0.9396926f, 1e-6f);
    EXPECT_EQ(f.node->scale().x, s);
    const Actions::ApplyAcceleration* shot = stroke(f);
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(shot->from.y, 3000.0f * 0.9396926f, 0.01f) << "a zig-zag stroke";
    // "zigZagUpFinished" after exactly the pause's upper bound, 3 s.
    const f64 start = engine.gameTime();
    // The predicate runs the tasks before it looks for the event, so an event they send ends the
    // wait in the same pass. The limit of 4 s leaves a second to spare.
    ASSERT_TRUE(runUntil([&] {
        TaskManager::instance().update();
        return !finished.empty();
    }, 4.0));
    // Time is looked at once a frame, so the event may show up to one 1/60 s frame off.
    EXPECT_NEAR(engine.gameTime() - start, 3.0, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(finished[0], f.swim);
    f.brain->update(UpdatePhase::FixedLogic);
    EXPECT_STREQ(f.state(), "zigZag");
}

TEST_F(SwimTest, ZigZagTurnsPointDownWithStrongShortStrokes) {
    SwimmingFish f = swimmer();
    f.brain->setCurrentStateName(Symbol("zigZag"));
    ASSERT_STREQ(f.state(), "zigZag");
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        const f32 before = f.swim->currentDirection().x;
        // Called directly, so six turns are drawn without waiting for the turn task.
        f.swim->turnAround();
        const V2f d = f.swim->currentDirection();
        EXPECT_LT(d.x * before, 0.0f) << "the other way";
        // (+-1, -y) normalised with y in [0.2, 0.5].
        const f32 y = -d.y / std::fabs(d.x);
        EXPECT_GE(y, 0.2f - 1e-5f);
        EXPECT_LE(y, 0.5f + 1e-5f);
        const Actions::ApplyAcceleration* s = stroke(f);
        ASSERT_NE(s, nullptr);
        // The heading has length 1, so the stroke's length is the bare strength, thirty times that
        // of the routine.
        EXPECT_NEAR(std::sqrt(s->from.x * s->from.x + s->from.y * s->from.y), 3000.0f, 0.1f);
        const f32 next = TaskManager::instance().timeLeft(f.swim->finTask());
        EXPECT_GE(next, 0.1f);
        EXPECT_LE(next, 0.2f);
        const f32 nextTurn = TaskManager::instance().timeLeft(f.swim->turnTask());
        EXPECT_GE(nextTurn, 1.0f);
        EXPECT_LE(nextTurn, 3.0f);
    }
}

TEST_F(SwimTest, AGrabbedFishRisingWithoutAHeadingShootsUpOnTheSideItFaces) {
    SwimmingFish f = swimmer(Swim::Def(), 0.0f);
    inWater(f);
    f.brain->setCurrentStateName(Symbol("accomplished"));
    // Straight up means x is 0, so the heading offers no side from which to choose the shot's
    // direction.
    ASSERT_EQ(f.swim->currentDirection(), V2f(0.0f, 1.0f));
    EventManager::instance().send(f.node, "onFishGrabbed", nullptr);
    f.brain->update(UpdatePhase::FixedLogic);
    ASSERT_STREQ(f.state(), "alarm");
    const f32 facing = f.node->scale().x;
    f.brain->setCurrentStateName(Symbol("zigZagUp"));
    // A scale taken from the sign of a zero x would flatten the node, so the facing it already has
    // must decide.
    EXPECT_EQ(f.node->scale().x, facing) << "a non-zero facing, the one it had";
    EXPECT_NEAR(f.swim->currentDirection().x, 0.34202015f * facing, 1e-6f);
}

} // namespace
