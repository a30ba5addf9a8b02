// The twister: a body that enters is whirled by a force turned from the
// pull towards the centre, thrown out sideways after its time and told to
// recover a second later; a body that dies while it whirls, or a twister
// released while it holds one, leaves nothing behind that runs later.
#include <gtest/gtest.h>

#include <cmath>
#include <box2d/box2d.h>
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/wind/Twister.h"
#include "components/particlesystems/ParticleSystem.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"
#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::V2f;
using TulvarGames::Twister;

// Radians in one degree, so dividing an angle in radians by it gives degrees.
constexpr float kDegree = 0.017453292f;

// Degrees from a to b, counter-clockwise positive.
float turnBetween(V2f a, V2f b) {
    // Cross product over dot product: both carry the same factor of the two lengths, so neither
    // vector has to be normalised. The result lies within -180 to 180. From (0, 1) to (-1, 0) the
    // cross product is 1 and the dot product 0, which gives +90.
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) / kDegree;
}

class TwisterTest : public WindPaintFixture {
protected:
    // Places the node and refreshes its paths before the component is attached, so the twister
    // starts out at its final position.
    Twister* twister(V2f at, Twister::Def def = Twister::Def()) {
        TUL::Node* node = TUL::Node::create("twister", TUL::Symbol());
        node->setPosition(at);
        refreshPaths(node);
        return attach<Twister>(node, def);
    }
    // A body of mass 1 entering the twister now.
    TUL::Box2dBody* enter(Twister* into, const char* name, V2f at) {
        TUL::Box2dBody* body = ball(name, at);
        TUL::EventManager::instance().send(into->getNode(), "onEnter", body->getNode());
        return body;
    }
    // The same event for a node that already exists. Tests use it when a listener or a body
    // setting has to be in place before the catch, because the catch does its work inside this
    // call.
    static void touch(Twister* into, TUL::Node* node) {
        TUL::EventManager::instance().send(into->getNode(), "onEnter", node);
    }
    float time() const { return engine.currentTime(); }
};

TEST_F(TwisterTest, TheForceTurnsAndGrowsFromTheInnerToTheOuterDistance) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    // The rows fit a linear ramp from distance 0.5 to 7: 3.75 is halfway, (3.75 - 0.5) / 6.5 =
    // 0.5, and so gives 45 degrees and strength 200. At 12 the outer values hold and do not grow
    // further.
    const struct {
        float distance;
        float angle;
        float strength;
    } cases[] = {{0.5f, 20.0f, 100.0f}, {3.75f, 45.0f, 200.0f}, {7.0f, 70.0f, 300.0f}, {12.0f, 70.0f, 300.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // From a body below the centre, the pull is straight up.
        const V2f pull(0.0f, c.distance);
        const V2f force = whirl->whirlForce(pull);
        EXPECT_NEAR(c.strength, length(force), 1e-3f);
        EXPECT_NEAR(c.angle, turnBetween(pull, force), 1e-3f);
    }
    // With equal ends the ramp has no width to divide by. The outer angle and strength are
    // expected below, at and above that distance.
    whirl->distanceRange = V2f(3.0f, 3.0f);
    for (float distance : {0.1f, 3.0f, 9.0f}) {
        SCOPED_TRACE(distance);
        const V2f force = whirl->whirlForce(V2f(distance, 0.0f));
        EXPECT_NEAR(300.0f, length(force), 1e-3f);
        EXPECT_NEAR(70.0f, turnBetween(V2f(1.0f, 0.0f), force), 1e-3f);
    }
}

TEST_F(TwisterTest, ACaughtBodyIsPushedEveryStepIndependentOfItsMass) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    EXPECT_FALSE(whirl->isActive()) << "a twister waits inactive for its first body";
    // Twice as heavy: the same acceleration.
    TUL::Box2dBody* body = ball("rock", V2f(0.0f, -3.75f), 2.0f);
    // Registered before the touch, since "whirl" is sent during the catch itself and a later
    // listener would miss it.
    std::vector<void*>& whirled = listen(body->getNode(), "whirl");
    touch(whirl, body->getNode());
    ASSERT_TRUE(whirl->holding());
    EXPECT_TRUE(whirl->isActive()) << "an inactive twister still catches";
    ASSERT_EQ(1u, whirled.size());
    EXPECT_EQ(static_cast<void*>(whirl), whirled[0]);
    // These values are on the Box2D body right after the catch, before any step has run.
    EXPECT_FLOAT_EQ(2.0f, body->b2body()->GetLinearDamping());
    EXPECT_FLOAT_EQ(2.0f, body->b2body()->GetAngularDamping());
    EXPECT_FLOAT_EQ(0.2f, body->b2body()->GetGravityScale());

    step();
    // 200 at 45 degrees from the pull (0, 1), one step with damping 2.
    const V2f v = body->velocity();
    EXPECT_NEAR(45.0f, turnBetween(V2f(0.0f, 1.0f), v), 0.05f);
    // A step lasts 1/180 s, so the pull adds 200 / 180 = 1.111, and Box2D divides by 1 + step *
    // damping = 1.0111, leaving about 1.099. If the force were not scaled by the mass of 2, the
    // speed would be half of that.
    EXPECT_NEAR(200.0f / 180.0f / (1.0f + 2.0f / 180.0f), length(v), 2e-3f);
}

// A pull or a throw the caught body would refuse (past the force limit
// bodies keep, or no number) is not given: the level hears of the value
// once, the body is let go at its time, and the body's own guard never
// fires. A usable throw still throws.
TEST_F(TwisterTest, APushPastWhatThePhysicsTakesIsSaidOnceAndNotGiven) {
    struct Row {
        V2f forceRange;
        V2f angleRange;
        float spitOut;
        const char* property;
    };
    const float nan = std::nanf("");
    // Each row spoils one property and keeps the other two usable, so the reported name can be
    // traced to a single cause.
    for (const Row& row : {Row{V2f(1e30f, 1e30f), V2f(20.0f, 70.0f), 20.0f, "twistForceRange"},
                           Row{V2f(100.0f, 300.0f), V2f(nan, 70.0f), 20.0f, "twistAngleRange"},
                           Row{V2f(100.0f, 300.0f), V2f(20.0f, 70.0f), 1e30f, "spitOutForce"}}) {
        SCOPED_TRACE(row.property);
        Twister::Def def;
        def.twistForceRange = row.forceRange;
        def.twistAngleRange = row.angleRange;
        def.spitOutForce = row.spitOut;
        Twister* whirl = twister(V2f(0.0f, 0.0f), def);
        TUL::Box2dBody* body = nullptr;
        // Two complete whirls of the same body run inside the capture. A report made once per
        // catch, not once per twister, would show up here as a second line.
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            body = enter(whirl, "crate", V2f(0.0f, -2.0f));
            EXPECT_TRUE(tickUntil([&] { return !whirl->holding(); }, 180));
            ticks(10);
            touch(whirl, body->getNode());
            EXPECT_TRUE(tickUntil([&] { return !whirl->holding(); }, 180));
        });
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, "Twister", "twister", row.property));
        // The total matters as well as the match: a complaint from the body's own guard would be
        // an extra line.
        EXPECT_EQ(1u, lines.size());
        EXPECT_TRUE(std::isfinite(body->position().x) && std::isfinite(body->position().y));
        // The 1e30 row is left out because its throw is the value that is refused. The other two
        // rows throw with 20.
        if (row.spitOut < 1e29f) {
            EXPECT_GT(glm::length(body->velocity()), 1.0f) << "the throw still comes";
        }
        // The next row builds a twister and a crate with the same names at the same places, so
        // this row's nodes have to go first.
        TUL::Node::destroyAll();
    }
}

TEST_F(TwisterTest, TheThrowComesExactlyAfterTheDrawnTimeAndRecoverASecondLater) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = ball("crate", V2f(0.0f, -2.0f));
    std::vector<void*>& recovered = listen(body->getNode(), "recover");
    touch(whirl, body->getNode());
    const float caught = time();
    ASSERT_TRUE(tickUntil([&] { return !whirl->holding(); }, 180));
    const float thrown = time();
    // The throw falls on the first tick at or after one second. It may come up to one 1/60 s tick
    // late, and the next check rules out an early one.
    EXPECT_NEAR(1.0f, thrown - caught, 1.0f / 60.0f + 1e-4f);
    EXPECT_GE(thrown - caught, 1.0f - 1e-4f);
    EXPECT_FALSE(whirl->isActive());
    // The second until "recover" starts at the throw, so nothing may have arrived yet.
    EXPECT_TRUE(recovered.empty());
    ASSERT_TRUE(tickUntil([&] { return !recovered.empty(); }, 180));
    EXPECT_NEAR(1.0f, time() - thrown, 1.0f / 60.0f + 1e-4f);
    // "recover" carries no argument, unlike "whirl", which carries the twister.
    EXPECT_EQ(nullptr, recovered[0]);
}

TEST_F(TwisterTest, AThrowGoesSidewaysWithTheWhirlAndIsStrongestUpwards) {
    // The direction is the pull turned 90 degrees counter-clockwise: below the centre the pull is
    // (0, 1) and the throw goes along (-1, 0). The share fits 0.6 + 0.4 * direction.y, which is
    // 0.2 straight down, 0.6 sideways and 1 straight up.
    const struct {
        const char* side;
        V2f offset;  // body from the centre
        V2f direction;
        float share;
    } cases[] = {
        {"below", V2f(0.0f, -2.0f), V2f(-1.0f, 0.0f), 0.6f},
        {"right", V2f(2.0f, 0.0f), V2f(0.0f, -1.0f), 0.2f},
        {"left", V2f(-2.0f, 0.0f), V2f(0.0f, 1.0f), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        // Clears the nodes and listeners of the previous case, so that a single twister and a
        // single body take part in each.
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        Twister::Def def;
        def.spitOutForce = 20.0f;
        Twister* whirl = twister(V2f(10.0f, 10.0f), def);
        TUL::Box2dBody* body = ball(c.side, V2f(10.0f + c.offset.x, 10.0f + c.offset.y));
        // Set behind the component's back, so it differs from the configured 0. The check after
        // the throw then tells a return to the configured damping from a return to whatever the
        // body had when it was caught.
        body->b2body()->SetLinearDamping(0.5f);
        touch(whirl, body->getNode());
        ASSERT_TRUE(whirl->holding());
        // Taken while the body is held, so the task can still be asked about after the throw.
        const TUL::PoolHandle task = whirl->spitOutTask();
        // Deactivation throws at once; the cancelled task never runs.
        whirl->applyActive(false);
        EXPECT_FALSE(whirl->holding());
        EXPECT_FALSE(whirl->isActive());
        // A negative time means that the task is no longer scheduled.
        EXPECT_LT(TUL::TaskManager::instance().scheduledAt(task), 0.0f);
        const V2f v = body->velocity();
        // Read before any step, so damping has not touched it. For the body below, 0.6 * 20 gives
        // (-12, 0) at mass 1.
        EXPECT_NEAR(c.direction.x * c.share * 20.0f, v.x, 1e-3f);
        EXPECT_NEAR(c.direction.y * c.share * 20.0f, v.y, 1e-3f);
        EXPECT_FLOAT_EQ(10.0f, body->b2body()->GetAngularVelocity());
        // The configured dampings come back, and gravity scale 1.
        EXPECT_FLOAT_EQ(0.0f, body->b2body()->GetLinearDamping());
        EXPECT_FLOAT_EQ(0.0f, body->b2body()->GetAngularDamping());
        EXPECT_FLOAT_EQ(1.0f, body->b2body()->GetGravityScale());
        // Nothing else happens while the old time passes.
        ticks(90);
        // The 90 ticks are 1.5 s, longer than the one second after which the cancelled throw would
        // have come.
        EXPECT_FALSE(whirl->holding());
    }
}

TEST_F(TwisterTest, ABodyAtTheCentreIsPulledAlongTheInnerAngleAndThrownWithoutImpulse) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = ball("centre", V2f(0.0f, 0.0f));
    std::vector<void*>& recovered = listen(body->getNode(), "recover");
    touch(whirl, body->getNode());
    step();
    const V2f pulled = body->velocity();
    // A pull of length zero has no direction of its own; it counts as pointing along +x, and the
    // inner angle of 20 degrees is turned from there.
    EXPECT_NEAR(20.0f, turnBetween(V2f(1.0f, 0.0f), pulled), 0.05f);
    // Back to the centre at rest, then the throw.
    body->setPosition(V2f(0.0f, 0.0f));
    // Removes the speed gained from the pull, so that any velocity after the throw could come from
    // the throw alone.
    body->setVelocity(V2f(0.0f, 0.0f));
    whirl->applyActive(false);
    EXPECT_EQ(V2f(0.0f, 0.0f), body->velocity());
    // The spin and the later "recover" do not depend on a direction, so they come even without an
    // impulse.
    EXPECT_FLOAT_EQ(10.0f, body->b2body()->GetAngularVelocity());
    ASSERT_TRUE(tickUntil([&] { return !recovered.empty(); }, 180));
}

TEST_F(TwisterTest, ActivationNeedsABodyOrAParticleSystem) {
    Twister* bare = twister(V2f(0.0f, 0.0f));
    bare->applyActive(true);
    EXPECT_FALSE(bare->isActive());

    TUL::Node* node = TUL::Node::create("dusty", TUL::Symbol());
    TUL::Node* dust = TUL::Node::create("dust", TUL::Symbol());
    node->addChild(dust->handle());
    refreshPaths(node);
    Twister* dusty = nullptr;
    // Whatever the two attachments print is swallowed and not checked.
    testing::internal::CaptureStdout();
    attach<TUL::ParticleSystem>(dust, TUL::ParticleSystem::Def());
    dusty = attach<Twister>(node, Twister::Def());
    testing::internal::GetCapturedStdout();
    // The particle system sits on a child node, not on the twister's own, and is still found.
    EXPECT_EQ(1u, dusty->particleSystems().size());
    EXPECT_FALSE(dusty->isActive()) << "waits inactive after the scene is set up";
    dusty->applyActive(true);
    EXPECT_TRUE(dusty->isActive());
    // Active without a body, it pushes nothing.
    step();
    EXPECT_FALSE(dusty->holding());
}

TEST_F(TwisterTest, OneBodyAtATimeAndNeverABodilessNode) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Node* ghost = TUL::Node::create("ghost", TUL::Symbol());
    touch(whirl, ghost);
    EXPECT_FALSE(whirl->holding());
    // Refusing a node must not switch the twister on either.
    EXPECT_FALSE(whirl->isActive());
    TUL::Box2dBody* first = enter(whirl, "first", V2f(0.0f, -2.0f));
    TUL::Box2dBody* second = enter(whirl, "second", V2f(0.0f, 2.0f));
    EXPECT_EQ(first, whirl->caughtBody());
    // The second body keeps its own damping, and the step below must not move it although it is
    // just as close to the centre.
    EXPECT_FLOAT_EQ(0.0f, second->b2body()->GetLinearDamping());
    step();
    EXPECT_EQ(V2f(0.0f, 0.0f), second->velocity());
}

TEST_F(TwisterTest, AStunnedBirdIsIgnoredAndCaughtByALaterEnter) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Box2dBody* bird = ball("bird", V2f(0.0f, -2.0f));
    TulvarGames::BirdStateMachine* machine = nullptr;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    machine = attach<TulvarGames::BirdStateMachine>(bird->getNode(), TulvarGames::BirdStateMachine::Def());
    machine->switchToState(TUL::Symbol("stunned"));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Without this the refusal below would prove nothing, as the bird might not be stunned at all.
    ASSERT_EQ(TUL::Symbol("stunned"), machine->currentState());
    touch(whirl, bird->getNode());
    EXPECT_FALSE(whirl->holding());
    machine->switchToState(TUL::Symbol("fly"));
    ASSERT_EQ(TUL::Symbol("fly"), machine->currentState());
    touch(whirl, bird->getNode());
    EXPECT_TRUE(whirl->holding());
}

TEST_F(TwisterTest, ABodyThatDiesWhileWhirlingEndsTheWhirlWithoutThrowOrRecover) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = enter(whirl, "creature", V2f(0.0f, -2.0f));
    TUL::Node* node = body->getNode();
    const TUL::PoolHandle task = whirl->spitOutTask();
    std::vector<void*>& recovered = listen(node, "recover");
    step();
    // From here on the body and node pointers are dead. The test goes on with the twister, the
    // task handle and the listener's list.
    TUL::Node::destroy(node, false);
    // The next fixed steps and the old throw time find no body.
    step();
    EXPECT_FALSE(whirl->holding());
    EXPECT_FALSE(whirl->isActive());
    EXPECT_LT(TUL::TaskManager::instance().scheduledAt(task), 0.0f);
    // 150 ticks are 2.5 s, enough for both the throw after one second and a "recover" one second
    // later.
    ticks(150);
    EXPECT_TRUE(recovered.empty());
    // A later body is caught as usual.
    enter(whirl, "next", V2f(0.0f, 2.0f));
    EXPECT_TRUE(whirl->holding());
}

TEST_F(TwisterTest, ATwisterReleasedWhileHoldingThrowsAndItsTaskNeverRuns) {
    Twister* whirl = twister(V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = enter(whirl, "crate", V2f(0.0f, -2.0f));
    std::vector<void*>& recovered = listen(body->getNode(), "recover");
    const TUL::PoolHandle task = whirl->spitOutTask();
    whirl->getNode()->removeComponent(whirl, true);
    // Passes if the handle has gone stale or if the task is merely unscheduled, since either way
    // the throw cannot run from it.
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(task) &&
                 TUL::TaskManager::instance().scheduledAt(task) >= 0.0f);
    EXPECT_NEAR(-20.0f * 0.6f, body->velocity().x, 1e-3f);
    // The slot is reused by another twister; the old time passes quietly.
    Twister* again = twister(V2f(5.0f, 5.0f));
    ticks(150);
    EXPECT_FALSE(again->holding());
    // Exactly one: the "recover" still comes although its twister is gone, and the old task has
    // not caused a second.
    EXPECT_EQ(1u, recovered.size());
}

} // namespace
} // namespace KestraneTest
