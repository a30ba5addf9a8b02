// The fish's body on a real world stepped by the engine's fixed step: the
// swimming force and its speeds, the horizontal limits, strokes, facing and
// posture through the real animation components, the dead fish's turn, the
// wriggle out of the water, the flip threshold's two values, the flight
// from what enters the flee trigger, and the tasks of a released fish.
#include <cmath>
#include <set>
#include <gtest/gtest.h>
#include "FishTestSupport.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Makes a fish with its brain, pilot and animator, sets its water, velocity or health by hand, and
// checks after fixed steps what FishMovement did to the body. A new fish starts in inAir and
// reaches swim only through a step after it got wet, which swimmer does for the tests that need
// it. Strokes are counted through the fin event and measured as a change of velocity. Tests that
// loop destroy all nodes first, and those that listen also clear the events, so that no pass hears
// the fish before it.
class FishMovementTest : public FishFixture {
protected:
    // A swimming fish in still, weightless water without random strokes.
    FishParts swimmer(V2f at = V2f(0.0f, 0.0f), FishOptions o = FishOptions()) {
        // The next random stroke is about 1000 s away while these tests run for 10 s at most, so a
        // stroke seen in a test was caused by that test.
        o.movement.finPause = V2f(1000.0f, 1000.0f);
        FishParts f = makeFish(at, o);
        wet(f, true);
        fishStep();
        // An EXPECT, since GoogleTest's ASSERT macros return without a value and can't be used in
        // a function that returns one.
        EXPECT_STREQ(f.state(), "swim");
        return f;
    }
};

// The hints are compared character by character. Two of the component's own hints end in a space
// that their counterparts in the Def lack, so trimming one would fail here.
TEST_F(FishMovementTest, RegistersItsDefAndPropertiesInOrderWithTheirHints) {
    struct Row {
        const char* name;
        const char* defHint;
        const char* ownHint;
    } rows[] = {{"verticalFactor", "", ""},
                {"speed", "step=0.5 min=0", "step=0.5 min=0"},
                {"finPause", "", ""},
                {"finImpulse", "", ""},
                {"zappelPause", "", ""},
                {"zappelImpulse", "step=0.5 min=0", "step=0.5 min=0"},
                {"horizontalLimits", "", ""},
                {"flipThreshold", "step=0.5 min=0 max=50", "step=0.5 min=0 max=50"},
                {"postureFactor", "step=0.1", "step=0.1 "},
                {"inAirGravityScale", "step=0.1", "step=0.1 "},
                {"diveGravityScale", "step=0.05 min=0 max=1", "step=0.05 min=0 max=1"},
                {"maxAngle", "step=0.05 min=0 max=1", "step=0.05 min=0 max=1"}};
    PropertyManager& pm = PropertyManager::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PropertyBase* def = pm.findProperty("FishMovement::Def", row.name);
        const PropertyBase* own = pm.findProperty("FishMovement", row.name);
        ASSERT_NE(def, nullptr);
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(def->hint.c_str(), row.defHint);
        EXPECT_STREQ(own->hint.c_str(), row.ownHint);
    }
}

// The final speed falls from 10 straight down over 5.5 sideways, the middle of the two ends, to 1
// straight up. The length of the direction scales the result afterwards and doesn't change the
// course: half a length upwards ends at 0.5.
TEST_F(FishMovementTest, TheForceDrivesTheBodyFasterDownThanUp) {
    struct Case {
        V2f direction;
        V2f speed;
    } cases[] = {{V2f(0.0f, -1.0f), V2f(0.0f, -10.0f)},
                 {V2f(1.0f, 0.0f), V2f(5.5f, 0.0f)},
                 {V2f(0.0f, 1.0f), V2f(0.0f, 1.0f)},
                 {V2f(0.0f, 0.5f), V2f(0.0f, 0.5f * 1.0f)},  // a raw half keeps half the speed
                 {V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction.x << ", " << c.direction.y);
        Node::destroyAll();
        FishParts f = swimmer();
        // Starts with a velocity that fits none of the rows, so the end speed must come from the
        // balance of drive and braking.
        setVelocity(f, V2f(2.0f, 2.0f));
        f.pilot->setDirection(c.direction);
        // Long enough for the start velocity to fade to within the tolerance of 0.01.
        fishRun(10.0);
        const V2f v = f.velocity();
        EXPECT_NEAR(v.x, c.speed.x, 0.01f);
        EXPECT_NEAR(v.y, c.speed.y, 0.01f);
        EXPECT_NEAR(f.body->velocity().x, v.x, 1e-4f) << "the component reads the body";
    }
}

TEST_F(FishMovementTest, AtAHorizontalLimitItAsksToTurnInEveryStepWhileHeadingOut) {
    struct Case {
        V2f limits;
        f32 direction;
        // The limits are distances from the start at x = 10, so (3, 3) allows 7 to 13 and the fish
        // at 6.5 is beyond the left one. It asks to turn only while it heads further left. With -1
        // on both sides there is no limit.
        size_t sends;
    } cases[] = {{V2f(-1.0f, -1.0f), -1.0f, 0u}, {V2f(3.0f, 3.0f), -1.0f, 5u}, {V2f(3.0f, 3.0f), 1.0f, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limits " << c.limits.x << " heading " << c.direction);
        Node::destroyAll();
        EventManager::instance().clear();
        FishOptions o;
        o.movement.horizontalLimits = c.limits;
        FishParts f = swimmer(V2f(10.0f, 0.0f), o);
        // The start is taken where the fish was made; the teleport below must not move it.
        EXPECT_FLOAT_EQ(f.movement->startX(), 10.0f);
        f.body->teleport(V2f(6.5f, 0.0f));
        std::vector<void*>& sent = listen(f.node, "forceTurnAround");
        // The sign tells where the fish is heading, and the factor of 0.01 keeps it from swimming
        // away during the five steps.
        f.pilot->setDirection(V2f(c.direction * 0.01f, 0.0f));
        fishSteps(5);
        EXPECT_EQ(sent.size(), c.sends);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0], f.movement) << "sent by the movement";
        }
    }
}

TEST_F(FishMovementTest, WithoutADirectionTheFishIsBrakedAndStrokesPushNothing) {
    FishParts f = swimmer();
    setVelocity(f, V2f(3.0f, -2.0f));
    fishStep();
    const V2f before = f.velocity();
    EXPECT_LT(before.x, 3.0f);
    EXPECT_GT(before.y, -2.0f);
    // Braking against the velocity shortens both parts by the same ratio, so 3 to -2 stays -1.5.
    EXPECT_NEAR(before.x / before.y, -1.5f, 1e-3f) << "braked along its own velocity";
    std::vector<void*>& fins = listen(f.node, "fin");
    // The stroke still sends its event, but without a direction it has nothing to push along.
    f.movement->fin(1.0f);
    EXPECT_EQ(fins.size(), 1u);
    EXPECT_NEAR(f.velocity().x, before.x, 1e-6f);
    EXPECT_NEAR(f.velocity().y, before.y, 1e-6f);
    fishRun(10.0);
    EXPECT_NEAR(f.velocity().x, 0.0f, 1e-3f);
}

TEST_F(FishMovementTest, TheFacingTurnsPastTheThresholdWithAStroke) {
    struct Case {
        bool mirrored;
        f32 vx;
        // The velocity has to pass the threshold of 0.2 and not just reach it, and it has to point
        // against the facing: 0.5 to the right leaves an unmirrored fish as it is.
        bool turns;
    } cases[] = {{true, 0.25f, true}, {true, 0.2f, false}, {false, -0.25f, true}, {false, -0.2f, false},
                 {false, 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mirrored ? "mirrored" : "unmirrored") << " at " << c.vx);
        Node::destroyAll();
        EventManager::instance().clear();
        FishOptions o;
        // Equal ends of the range take the chance out of the impulse, and 50 stands out clearly
        // from the small swimming force of one step.
        o.movement.finImpulse = V2f(50.0f, 50.0f);
        FishParts f = swimmer(V2f(0.0f, 0.0f), o);
        if (c.mirrored) f.controller->setFlipped(true);
        ASSERT_EQ(f.node->scale().x < 0.0f, c.mirrored);
        f.pilot->setDirection(V2f(c.vx > 0.0f ? 1.0f : -1.0f, 0.0f));
        std::vector<void*>& fins = listen(f.node, "fin");
        setVelocity(f, V2f(c.vx, 0.0f));
        fishStep();
        EXPECT_EQ(f.node->scale().x < 0.0f, c.turns ? !c.mirrored : c.mirrored);
        EXPECT_EQ(fins.size(), c.turns ? 1u : 0u);
        // A stroke of factor 1 along the heading, besides the small force.
        if (c.turns) {
            EXPECT_NEAR(std::fabs(f.velocity().x), 50.0f + std::fabs(c.vx), 0.1f);
        } else {
            EXPECT_LT(std::fabs(f.velocity().x), 1.0f);
        }
    }
}

TEST_F(FishMovementTest, ThePostureFollowsTheCourseWithinItsLimitsAndSnapsFromFarAway) {
    struct Case {
        V2f velocity;
        f32 bodyAngle;
        f32 target;
        f32 angleAfter;
    } cases[] = {
        {V2f(0.2f, 0.2f), 0.0f, 0.05f, 0.0f},        // |v.x| = 0.2 is below 0.22: no change
        {V2f(1.0f, 1.0f), 0.0f, 0.2f, 0.0f},         // 45 degrees up, held to the limit
        {V2f(1.0f, -1.0f), 0.0f, -0.2f, 0.0f},       // and down
        {V2f(1.0f, 0.1f), 0.5f, 0.0996687f, 0.5f},   // 0.4 away: turned by the animator only
        {V2f(1.0f, 0.1f), 1.5f, 0.0996687f, 0.0996687f},  // 1.4 away: snapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.velocity.x << ", " << c.velocity.y << " at " << c.bodyAngle);
        Node::destroyAll();
        FishParts f = swimmer();
        ASSERT_TRUE(f.animator->isRemoteControlled());
        EXPECT_FALSE(f.animator->mirrorTargets);
        // Sets a target that no course in the table yields, so the first row can show that a slow
        // fish leaves the old one alone.
        f.animator->startPose.setTarget(0.05f);
        f.body->b2body()->SetTransform(b2Vec2(0.0f, 0.0f), c.bodyAngle);
        f.body->b2body()->SetAngularVelocity(0.0f);
        // Without a direction there is no swimming force, and braking keeps the course, so the
        // angle of the given velocity is the one the posture sees.
        f.pilot->setDirection(V2f(0.0f, 0.0f));
        setVelocity(f, c.velocity);
        fishStep();
        EXPECT_NEAR(f.animator->startPose.target(), c.target, 1e-5f);
        // The tolerance of 0.02 leaves room for what the animator turns in one step, while a snap
        // from 1.5 to 0.0997 is far larger.
        EXPECT_NEAR(f.body->angle(), c.angleAfter, 0.02f);
    }
    // Mirrored, heading up to the left is a clockwise tilt.
    Node::destroyAll();
    FishParts f = swimmer();
    f.controller->setFlipped(true);
    f.pilot->setDirection(V2f(0.0f, 0.0f));
    setVelocity(f, V2f(-1.0f, 0.05f));
    fishStep();
    // The course is measured as if the fish faced right, which gives about 0.05, and is then
    // negated for the mirrored body.
    EXPECT_NEAR(f.animator->startPose.target(), -std::atan2(0.05f, 1.0f), 1e-4f);
}

TEST_F(FishMovementTest, ADeadFishTurnsBellyUpUnderWaterAndLetsGoOutOfIt) {
    FishParts f = swimmer();
    const f32 massBefore = f.body->b2body()->GetMass();
    f.health->health = 0.0f;
    fishStep();
    ASSERT_STREQ(f.state(), "dead");
    // The shape stays the same, so half the density means half the mass.
    EXPECT_NEAR(f.body->b2body()->GetMass(), massBefore * 0.5f, 1e-5f) << "density 0.5 from 1";
    // The first step changes the state and this one runs with the state already dead, after which
    // the animator must have its new target.
    fishStep();
    ASSERT_TRUE(f.animator->isRemoteControlled());
    EXPECT_FLOAT_EQ(f.animator->startPose.target(), 3.1415927f);
    EXPECT_FLOAT_EQ(f.animator->startPose.maxTorqueFactor(), 1.0f);
    // Full torque with a hundredth of the speed: the fish rolls over slowly but isn't held up on
    // the way.
    EXPECT_FLOAT_EQ(f.animator->startPose.maxVelocityFactor(), 0.01f);
    EXPECT_FALSE(TaskManager::instance().isScheduled(f.movement->finTask()));
    wet(f, false);
    fishStep();
    EXPECT_FALSE(f.animator->isRemoteControlled());
    EXPECT_STREQ(f.state(), "dead");
}

// Runs the same three seconds twice, since both ways out of inAir, into the water and into death,
// have to stop the wriggling.
TEST_F(FishMovementTest, OutOfTheWaterItWrigglesAfterPausesUntilItSwimsOrDies) {
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "dies" : "swims");
        Node::destroyAll();
        FishParts f = makeFish(V2f(0.0f, 0.0f));
        ASSERT_STREQ(f.state(), "inAir");
        EXPECT_FLOAT_EQ(f.body->b2body()->GetGravityScale(), 3.0f);
        EXPECT_FALSE(f.animator->isRemoteControlled());
        EXPECT_TRUE(f.animator->mirrorTargets);
        const PoolHandle task = f.movement->zappelTask();
        std::set<f32> runs;
        f32 lastSpin = f.body->angularVelocity();
        int againstSpin = 0;
        // 180 frames of 1/60 s are the 3 s spoken of below. The task must be pending at the start
        // of each frame, so a wriggle has to schedule the next one itself.
        for (int frameIndex = 0; frameIndex < 180; ++frameIndex) {
            ASSERT_TRUE(TaskManager::instance().isScheduled(task));
            const f32 due = TaskManager::instance().timeLeft(task);
            EXPECT_LE(due, 1.0f + 1e-4f);
            // A new time in the set means that the task was scheduled again, hence that it ran.
            // The first entry is just the initial schedule, which is why the spin is compared only
            // from the second on.
            if (runs.insert(TaskManager::instance().scheduledAt(task)).second && runs.size() > 1) {
                // The wriggle that just ran spun against the last spin.
                const f32 spin = f.body->angularVelocity();
                // Counts a change of spin against its old sign: from -2 to 1 both sides are true,
                // from 2 to -1 both are false, and either way they are equal.
                if ((lastSpin < 0.0f) == (spin > lastSpin)) ++againstSpin;
                lastSpin = spin;
            }
            fishRun(1.0 / 60.0);
        }
        // With at most 1 s between wriggles there are at least three in 3 s, which together with
        // the initial schedule makes four times.
        EXPECT_GE(runs.size(), 4u) << "every 0.1 to 1 s over 3 s";
        // One is taken off for the initial schedule, which is no wriggle, and one more to tolerate
        // a single wriggle that doesn't count as against the spin.
        EXPECT_GE(againstSpin, static_cast<int>(runs.size()) - 2);
        if (dies)
            f.health->health = 0.0f;
        else
            wet(f, true);
        fishStep();
        EXPECT_STREQ(f.state(), dies ? "dead" : "swim");
        EXPECT_FALSE(TaskManager::instance().isScheduled(task));
        if (!dies) {
            EXPECT_FLOAT_EQ(f.body->b2body()->GetGravityScale(), 1.0f);
            EXPECT_TRUE(TaskManager::instance().isScheduled(f.movement->finTask()));
        }
    }
}

TEST_F(FishMovementTest, TheFlipThresholdPropertySetsBothValuesAndSavingUndoesALiveChange) {
    FishParts f = swimmer();
    const PropertyBase* property = PropertyManager::instance().findProperty("FishMovement", "flipThreshold");
    ASSERT_NE(property, nullptr);
    // The property gets the object as a void pointer, so nothing checks its type: it must be the
    // FishMovement that the property was registered for.
    property->setValue(static_cast<void*>(f.movement), 0.7f);
    EXPECT_FLOAT_EQ(f.movement->flipThreshold(), 0.7f);
    EXPECT_FLOAT_EQ(f.movement->savedFlipThreshold(), 0.7f);
    for (const char* saved : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(saved);
        // The setter changes only the live value and leaves the saved 0.7, unlike the property
        // above, which writes both.
        f.movement->setFlipThreshold(5.0f);
        TulvarGames::FishMovement::Def def;
        f.movement->writeDef(&def);
        // The Def gets the live value, so undoing the change is left to the event that follows a
        // save.
        EXPECT_FLOAT_EQ(def.flipThreshold, 5.0f);
        Event* event = EventManager::instance().findEvent(FixedSymbol(saved));
        ASSERT_NE(event, nullptr) << "the movement listens";
        event->send(nullptr);
        EXPECT_FLOAT_EQ(f.movement->flipThreshold(), 0.7f);
    }
}

TEST_F(FishMovementTest, AFishSwimmingTowardsANewcomerOfItsFleeTriggerTurnsWithAStrongStroke) {
    struct Case {
        V2f intruder;
        V2f heading;
        f32 vx;
    } cases[] = {{V2f(3.0f, 1.0f), V2f(-1.0f, 0.0f), -13.0f}, {V2f(-3.0f, 0.0f), V2f(1.0f, 0.0f), 13.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intruder.x);
        Node::destroyAll();
        EventManager::instance().clear();
        FishOptions o;
        o.movement.finImpulse = V2f(10.0f, 10.0f);
        FishParts f = swimmer(V2f(0.0f, 0.0f), o);
        Node* intruder = Node::create("intruder", Symbol());
        intruder->setPosition(c.intruder);
        f.pilot->setDirection(V2f(1.0f, 0.0f));
        std::vector<void*>& fins = listen(f.node, "fin");
        // Goes out before the valid one, so a stroke caused by the null would show up in the empty
        // list.
        EventManager::instance().send(f.node, "fleeTrigger_onEnter", nullptr);
        EXPECT_TRUE(fins.empty()) << "a node that died inside is ignored";
        EventManager::instance().send(f.node, "fleeTrigger_onEnter", intruder);
        EXPECT_NEAR(f.pilot->direction().x, c.heading.x, 1e-6f);
        EXPECT_NEAR(f.pilot->direction().y, c.heading.y, 1e-6f);
        EXPECT_EQ(fins.size(), 1u);
        // The fish was at rest, so the velocity is the stroke alone: 10 times 1.3 is 13, with the
        // sign of the new heading.
        EXPECT_NEAR(f.velocity().x, c.vx, 1e-4f) << "a stroke of 1.3 times the impulse";
    }
}

TEST_F(FishMovementTest, AFishWhoseFleeTriggerHoldsANodeFleesWhenItStartsSwimming) {
    FishOptions o;
    o.fleeTrigger = true;
    o.movement.finImpulse = V2f(10.0f, 10.0f);
    FishParts f = makeFish(V2f(0.0f, 0.0f), o);
    ASSERT_NE(f.fleeTrigger, nullptr);
    Box2dBody* intruder = box("intruder", V2f(2.0f, 0.5f), V2f(0.2f, 0.2f), b2_staticBody);
    // The trigger has to hold the intruder before the fish gets wet, because the flight tested
    // here starts from the nodes already inside and not from an enter event.
    ASSERT_TRUE(runUntil([&] { return f.fleeTrigger->numNodesInside() > 0; }, 1.0));
    EXPECT_EQ(Node::get(f.fleeTrigger->nodesInside().front()), intruder->getNode());
    EXPECT_STREQ(f.state(), "inAir") << "out of the water nobody flees";
    f.pilot->setDirection(V2f(1.0f, 0.0f));
    // Clears the speed gathered by falling and wriggling while the fish was out of the water.
    setVelocity(f, V2f(0.0f, 0.0f));
    // Listens before the step that starts the swimming, since the stroke falls within that same
    // step.
    std::vector<void*>& fins = listen(f.node, "fin");
    wet(f, true);
    fishStep();
    EXPECT_STREQ(f.state(), "finning") << "the flight's stroke";
    ASSERT_EQ(fins.size(), 1u);
    EXPECT_LT(f.pilot->direction().x, -0.99f) << "turned away from the intruder";
    // The flight takes the place of the first random stroke, which a fish with an empty trigger
    // gets scheduled when it starts to swim.
    EXPECT_FALSE(TaskManager::instance().isScheduled(f.movement->finTask())) << "no stroke scheduled instead";
}

TEST_F(FishMovementTest, AReleasedFishRunsNoneOfItsTasks) {
    FishParts f = makeFish(V2f(0.0f, 0.0f));
    // The handles are copied while the fish lives, as the movement can't be asked for them after
    // the destroy.
    const PoolHandle zappel = f.movement->zappelTask();
    const PoolHandle finTask = f.movement->finTask();
    ASSERT_TRUE(TaskManager::instance().isScheduled(zappel));
    Node::destroy(f.node, false);
    // Longer than the longest wriggle pause of 1 s, so a task left behind would come due here and
    // run on a component that no longer exists.
    fishRun(2.0);
    EXPECT_FALSE(TaskManager::instance().isValid(zappel));
    EXPECT_FALSE(TaskManager::instance().isValid(finTask));
}

} // namespace
