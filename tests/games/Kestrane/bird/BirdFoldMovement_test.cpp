// The bird's folded-wing dive on a real stepped world: taking the body over
// from the flight and handing it back, the posture and the forces of the
// nose dive and the high dive, the working values and the deaths that end
// the high dive.
#include <cmath>
#include "BirdBodyTestSupport.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"

namespace KestraneTest {
namespace {

using TUL::V2f;
using TUL::f32;

class BirdFoldMovementTest : public BirdBodyFixture {
protected:
    void TearDown() override {
        TUL::GameStateManager::instance().stateMachine().current = nullptr;
        BirdBodyFixture::TearDown();
    }
    static bool active(const TUL::Component* component) { return component->state() == 1; }
};

TEST_F(BirdFoldMovementTest, ANoseDiveTakesTheBodyFromTheFlightAndGivesItBack) {
    BodyBird b = bird();
    EXPECT_FALSE(active(b.fold)) << "inactive until a dive starts";
    b.steer(V2f(1.0f, 0.0f));
    b.pilot->setIsFolding(true);
    ASSERT_TRUE(reach(b, "nosedive"));
    EXPECT_TRUE(active(b.fold));
    EXPECT_FALSE(active(b.flight));
    EXPECT_TRUE(b.animator->isRemoteControlled());
    EXPECT_FALSE(b.animator->mirrorTargets);

    b.pilot->setIsFolding(false);
    ASSERT_TRUE(reach(b, "fly") || b.state() == "flutter");
    EXPECT_FALSE(active(b.fold));
    EXPECT_TRUE(active(b.flight));
}

TEST_F(BirdFoldMovementTest, ANoseDiveWithoutFoldingSwitchesTheFlightOffButAppliesNoForce) {
    BodyBird b = bird();
    b.steer(V2f(1.0f, 0.0f));
    step();
    b.send("enterNosedive");
    EXPECT_FALSE(active(b.fold));
    EXPECT_FALSE(active(b.flight));
    EXPECT_TRUE(b.animator->isRemoteControlled());
    b.body->setVelocity(V2f(10.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, 0.0f), 1e-3f));
}

TEST_F(BirdFoldMovementTest, TheNoseDivePullsTowardItsTargetVelocity) {
    BodyBird b = bird();
    b.body->setFixedRotation(true);
    b.fold->postureFactor = 1.0f;
    b.pilot->setEnabled(false);
    b.pilot->setIsFolding(true);
    ASSERT_TRUE(reach(b, "nosedive"));
    // At rest the beak is aimed straight down.
    b.body->setVelocity(V2f(0.0f, 0.0f));
    oneStep();
    EXPECT_NEAR(b.animator->startPose.target(), -3.14159265f / 2.0f, 1e-3f);

    // Without a top speed the pull is exactly -v: the body is braked to rest.
    b.fold->setMaxSpeed(0.0f);
    b.body->setVelocity(V2f(12.0f, -30.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(-12.0f, 30.0f), 1e-3f));

    // A short pull is stretched toward 2M - L: at rest with the gravity of
    // (0, -10), t = (0, -12), L = 12 of M = 60, so the target is (0, -108).
    b.fold->setMaxSpeed(60.0f);
    b.body->setVelocity(V2f(0.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, -108.0f), 1e-2f));
}

TEST_F(BirdFoldMovementTest, TheHighDiveBrakesAtItsTerminalSpeedAndStaysThroughASkyGrab) {
    BirdBodyParts parts;
    parts.grabber = true;
    BodyBird b = bird(parts);
    b.pilot->setEnabled(false);
    b.fold->isAboveClouds = true;
    ASSERT_TRUE(reach(b, "skydive"));
    EXPECT_TRUE(active(b.fold)) << "above the clouds, no folding needed";
    EXPECT_FALSE(active(b.flight));

    b.body->setVelocity(V2f(0.0f, -140.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, -10.0f * 0.2f + 1000.0f), 0.05f));

    // Wind from the side, three times as strong.
    windOn(b, V2f(2.0f, 0.0f));
    oneStep();  // the wind is read in a step before the one measured
    b.body->setVelocity(V2f(0.0f, -10.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(6.0f, -2.0f), 0.05f));
    blow(V2f(0.0f, 0.0f));
    oneStep();

    // Grabbing up there and letting go is one dive.
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reach(b, "skygrab"));
    EXPECT_TRUE(active(b.fold));
    b.pilot->setGrabbing(false);
    ASSERT_TRUE(reach(b, "skydive"));
    EXPECT_TRUE(active(b.fold));
    EXPECT_FALSE(active(b.flight));
}

TEST_F(BirdFoldMovementTest, TheSaveEventsBringBackTheSavedWorkingValues) {
    BodyBird b = bird();
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        b.fold->setDownwardForce(0.1f);
        b.fold->setMaxSpeed(6.0f);
        TUL::EventManager::instance().sendKey(TUL::Symbol(event), nullptr);
        EXPECT_FLOAT_EQ(b.fold->downwardForce(), 1.2f);
        EXPECT_FLOAT_EQ(b.fold->maxSpeed(), 60.0f);
    }
    b.fold->setSavedMaxSpeed(70.0f);
    EXPECT_FLOAT_EQ(b.fold->maxSpeed(), 70.0f);
    EXPECT_FLOAT_EQ(b.fold->savedMaxSpeed(), 70.0f);
}

TEST_F(BirdFoldMovementTest, DeathEndsTheHighDiveAndInAChaseSoDoTheDeathsOffScreenAndSudden) {
    const struct {
        const char* kind;
        const char* event;
        bool onNode;
        bool clears;
    } rows[] = {
        {"Level", "enterDead", true, true},
        {"Level", "onSuddenDeath", false, false},
        {"Chase", "onSuddenDeath", false, true},
        {"Chase", "onOffscreenDeath", true, true},
        {"Level", "onOffscreenDeath", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.event);
        TUL::LevelState level(TUL::Symbol("sky"), TUL::Symbol(row.kind), {});
        TUL::GameStateManager::instance().stateMachine().current = &level;
        BodyBird b = bird();
        b.fold->isAboveClouds = true;
        if (row.onNode)
            b.send(row.event);
        else
            TUL::EventManager::instance().sendKey(TUL::Symbol(row.event), nullptr);
        EXPECT_EQ(b.fold->isAboveClouds, !row.clears);
        TUL::GameStateManager::instance().stateMachine().current = nullptr;
        TUL::Node::destroyAll();
    }
}

} // namespace
} // namespace KestraneTest
