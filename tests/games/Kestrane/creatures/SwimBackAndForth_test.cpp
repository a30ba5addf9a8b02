// Back-and-forth steering of a whole fish (brain, pilot, movement, state
// machine) in real water volumes on a real world: the turn on falling in,
// the vertical part by depth, obstacles ahead and what is none, the
// brain's states, the movement's limits, a swim from wall to wall, and a
// water removed under the fish.
#include <cmath>
#include <gtest/gtest.h>
#include "FishTestSupport.h"
#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Runs each test on a fish that has dropped into a pool and reached its "swim" state. Most tests
// pin its place and heading by hand, then count the "turnedAround" events sent from its node.
class SwimBackAndForthTest : public FishFixture {
protected:
    static FishOptions steered() {
        FishOptions o;
        o.steering = true;
        // A pause of 1000 at both ends outlasts every test that keeps it; the wall-to-wall swim
        // sets a shorter one because its fish has to cover real distance.
        o.movement.finPause = V2f(1000.0f, 1000.0f);
        return o;
    }
    // A steered fish that has fallen into the pool and is swimming.
    FishParts swimmingIn(V2f at, FishOptions o = steered()) {
        FishParts f = makeFish(at, o);
        // The state changes within steps, not at creation, so up to ten are allowed. A fish that
        // never gets there ends the loop and fails the check below instead of hanging.
        for (int i = 0; i < 10 && std::string(f.state()) != "swim"; ++i) fishStep();
        // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_STREQ(f.state(), "swim");
        EXPECT_NE(f.steering->currentWater(), nullptr);
        return f;
    }
    // A static wall of the category "environment" (or another) with its
    // centre there.
    static Box2dBody* wall(const char* name, V2f centre, u16 category = 2, V2f half = V2f(0.5f, 5.0f)) {
        Box2dBody* body = box(name, centre, half, b2_staticBody);
        // The category goes on the finished fixture; 2 is the one the steering takes for an
        // obstacle, as the rows with 2 and 4 further down show.
        fixtureOf(body)->setCollisionCategoryBits(category);
        return body;
    }
};

TEST_F(SwimBackAndForthTest, FallingIntoTheWaterTurnsAtOnceAwayFromTheHeading) {
    struct Case {
        V2f heading;
        bool enabled;
        // The expected sign of the horizontal heading after the fall. A fish with no heading goes
        // right, and the disabled row keeps its +1 although the turn is still reported.
        f32 x;
    } cases[] = {{V2f(1.0f, 0.0f), true, -1.0f}, {V2f(-1.0f, 0.0f), true, 1.0f}, {V2f(0.0f, 0.0f), true, 1.0f},
                 {V2f(1.0f, 0.0f), false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading.x << (c.enabled ? " enabled" : " disabled"));
        // Each row starts from an empty world: a pool, fish or listener left from the row before
        // would disturb the counts.
        Node::destroyAll();
        EventManager::instance().clear();
        pool();
        FishParts f = makeFish(V2f(0.0f, -10.0f), steered());
        f.pilot->setDirection(c.heading);
        f.pilot->setEnabled(c.enabled);
        // Listening starts before the first step, since the turn comes during the fall and would
        // otherwise be missed.
        std::vector<void*>& turns = listen(f.node, "turnedAround");
        for (int i = 0; i < 10 && std::string(f.state()) != "swim"; ++i) fishStep();
        ASSERT_STREQ(f.state(), "swim");
        // The step that began the swim ended with the task pass.
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0], f.steering);
        f.pilot->setEnabled(true);
        const V2f d = f.pilot->direction();
        // The product is positive only when the signs agree. With a unit heading and a vertical
        // part of at most 0.3, the horizontal part is at least sqrt(1 - 0.09), about 0.954, so 0.9
        // leaves a margin.
        EXPECT_GT(d.x * c.x, 0.9f);
        EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-5f);
        EXPECT_LE(std::fabs(d.y), 0.3f);
        const f32 due = TaskManager::instance().timeLeft(f.steering->turnTask());
        // The next timed turn is drawn from 3 to 5 s. The 0.02 allows for one frame of 1/60 s
        // (about 0.0167) having already run off.
        EXPECT_GE(due, 3.0f - 0.02f);
        EXPECT_LE(due, 5.0f);
    }
}

TEST_F(SwimBackAndForthTest, NearTheSurfaceItHeadsDownAndDeeperUp) {
    struct Case {
        f32 depth;
        f32 sign;
    } cases[] = {{3.0f, -1.0f}, {6.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Node::destroyAll();
        EventManager::instance().clear();
        pool();
        FishParts f = swimmingIn(V2f(0.0f, -c.depth));
        for (int i = 0; i < 8; ++i) {
            // The depth decides the vertical part, so it is put back before each turn. At depth 3
            // a heading with y = -0.2 gives -0.2 * -1 = 0.2 and passes; a level heading passes
            // too.
            f.body->teleport(V2f(0.0f, -c.depth));
            f.steering->turnAround();
            EXPECT_GE(f.pilot->direction().y * c.sign, 0.0f);
        }
    }
}

TEST_F(SwimBackAndForthTest, AnObstacleAheadTurnsItAtMostTwiceASecondAndSomeThingsAreNoObstacle) {
    struct Case {
        const char* what;
        bool obstacle;
    } cases[] = {{"wall", true}, {"water", false}, {"grabber", false}, {"sensor", false}, {"group1", false},
                 {"other category", false}, {"beyond reach", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        EventManager::instance().clear();
        pool(V2f(0.0f, -20.0f), V2f(40.0f, 20.0f));
        const std::string what = c.what;
        // With a half width of 0.5 the near face stands at x = 3.5, or at 7.5 for the row beyond
        // reach; the fish stays at x = 0.
        Box2dBody* thing = wall("thing", V2f(what == "beyond reach" ? 8.0f : 4.0f, -10.0f),
                                what == "other category" ? 4 : 2);
        if (what == "water") {
            TulvarGames::Water::Def def;
            attach<TulvarGames::Water>(thing->getNode(), def);
        } else if (what == "grabber") {
            thing->getNode()->addComponent(static_cast<u16>(ComponentManager::typeIdOrNone(Symbol("Grabber"))), nullptr);
        } else if (what == "sensor") {
            fixtureOf(thing)->setSensor(true);
        } else if (what == "group1") {
            fixtureOf(thing)->setGroupIndex(1);
        }
        FishOptions o = steered();
        // No timed turn can fall due within the second measured, so a counted turn comes from the
        // ray.
        o.steeringDef.turnAroundPause = V2f(100.0f, 100.0f);
        FishParts f = swimmingIn(V2f(0.0f, -10.0f), o);
        fishStep();
        // Attached after the fall, so the turn made on entering the water is not counted.
        std::vector<void*>& turns = listen(f.node, "turnedAround");
        // Hold the fish heading at the thing for a second.
        for (int i = 0; i < 60; ++i) {
            // A turn leaves the fish facing away from the thing; without resetting the heading
            // each frame a second ray turn could not come.
            f.pilot->setDirection(V2f(1.0f, 0.0f));
            f.body->teleport(V2f(0.0f, -10.0f));
            fishRun(1.0 / 60.0);
        }
        if (c.obstacle) {
            // Turns 0.5 s apart in one second give three (at 0, 0.5 and 1.0) or two, depending on
            // where the first one falls.
            EXPECT_GE(turns.size(), 2u);
            EXPECT_LE(turns.size(), 3u) << "at most one ray turn per 0.5 s";
        } else {
            EXPECT_TRUE(turns.empty());
        }
    }
}

TEST_F(SwimBackAndForthTest, OutsideRoutineAndAlarmNoRayIsCastButTimedTurnsGoOn) {
    for (const char* state : {"accomplished", "added"}) {
        SCOPED_TRACE(state);
        Node::destroyAll();
        EventManager::instance().clear();
        pool(V2f(0.0f, -20.0f), V2f(40.0f, 20.0f));
        wall("wall", V2f(3.0f, -10.0f));
        FishOptions o = steered();
        o.steeringDef.turnAroundPause = V2f(0.5f, 0.5f);
        FishParts f = swimmingIn(V2f(0.0f, -10.0f), o);
        if (std::string(state) == "added") {
            ASSERT_TRUE(f.brain->addState("added", new State("added", true, f.node)));
        }
        f.brain->setCurrentStateName(Symbol(state));
        ASSERT_STREQ(f.brain->currentStateName().c_str(), state);
        fishStep();
        std::vector<void*>& turns = listen(f.node, "turnedAround");
        for (int i = 0; i < 120; ++i) {
            f.pilot->setDirection(V2f(1.0f, 0.0f));
            f.body->teleport(V2f(0.0f, -10.0f));
            fishRun(1.0 / 60.0);
        }
        // Only the timed turns, every 0.5 s.
        EXPECT_GE(turns.size(), 3u);
        // 120 frames are 2 s, so a 0.5 s pause gives about four turns, one more or less by phase.
        EXPECT_LE(turns.size(), 5u);
        // The count alone cannot tell the two kinds apart, as ray turns may also come every 0.5 s;
        // the time of the last ray turn must still be at its start value.
        EXPECT_FLOAT_EQ(f.steering->lastTurnTime(), 0.0f) << "no ray turned it";
    }
}

TEST_F(SwimBackAndForthTest, AtAMovementLimitItTurnsOnceAndTheAskingStops) {
    pool(V2f(0.0f, -20.0f), V2f(40.0f, 20.0f));
    FishOptions o = steered();
    o.movement.horizontalLimits = V2f(2.0f, 2.0f);
    o.steeringDef.turnAroundPause = V2f(100.0f, 100.0f);
    FishParts f = swimmingIn(V2f(0.0f, -10.0f), o);
    fishStep();
    f.pilot->setDirection(V2f(1.0f, 0.0f));
    // One unit past the limit of 2, with the heading still pointing outwards.
    f.body->teleport(V2f(3.0f, -10.0f));
    std::vector<void*>& asks = listen(f.node, "forceTurnAround");
    std::vector<void*>& turns = listen(f.node, "turnedAround");
    fishSteps(20);
    // Twenty steps but a single request: it is not repeated on each step once the fish has turned.
    EXPECT_EQ(asks.size(), 1u);
    EXPECT_EQ(turns.size(), 1u);
    EXPECT_LT(f.pilot->direction().x, 0.0f) << "back into the range";
}

TEST_F(SwimBackAndForthTest, AWholeFishSwimsFromWallToWallAndBack) {
    Box2dManager::setGravity(V2f(0.0f, -9.81f));
    pool(V2f(0.0f, -20.0f), V2f(40.0f, 20.0f), false);
    wall("left", V2f(-12.0f, -20.0f), 2, V2f(0.5f, 25.0f));
    wall("right", V2f(12.0f, -20.0f), 2, V2f(0.5f, 25.0f));
    FishOptions o = steered();
    o.buoyancy = true;
    // Longer than the whole swim, which leaves the walls as the reason to turn.
    o.steeringDef.turnAroundPause = V2f(1000.0f, 1000.0f);
    o.movement.finPause = V2f(2.0f, 6.0f);
    FishParts f = swimmingIn(V2f(0.0f, -10.0f), o);
    std::vector<void*>& turns = listen(f.node, "turnedAround");
    f32 minX = 0.0f;
    f32 maxX = 0.0f;
    bool done = false;
    // At most 3600 frames, a minute of simulated time; it stops early at the third turn, which
    // takes the fish to one wall, across to the other and back.
    for (int i = 0; i < 60 * 60 && !done; ++i) {
        fishRun(1.0 / 60.0);
        const f32 x = f.node->position().x;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        done = turns.size() >= 3;
    }
    EXPECT_TRUE(done) << "turned " << turns.size() << " times, from " << minX << " to " << maxX;
    EXPECT_LT(minX, -6.0f);
    EXPECT_GT(maxX, 6.0f);
    // The inner faces of the walls are at 11.5 on either side (12 less the half width of 0.5).
    EXPECT_GT(minX, -11.5f) << "it never passed a wall";
    EXPECT_LT(maxX, 11.5f);
}

TEST_F(SwimBackAndForthTest, AWaterRemovedUnderTheFishCountsAsNone) {
    pool();
    // Depth 3 is where a fish in water heads down, so heading up afterwards shows that the removed
    // pool no longer counts.
    FishParts f = swimmingIn(V2f(0.0f, -3.0f));
    Node* water = Node::find(Symbol("pool"));
    ASSERT_NE(water, nullptr);
    Node::destroy(water, false);
    fishStep();
    EXPECT_EQ(f.steering->currentWater(), nullptr);
    for (int i = 0; i < 8; ++i) {
        f.steering->turnAround();
        EXPECT_GE(f.pilot->direction().y, 0.0f) << "without a water it heads up, at a depth that would head down";
    }
}

} // namespace
