// The bird's flight on a real body in a stepped world: thrust up to its
// limit, the braking and hovering without a pilot, the flap's start and
// impulse with the capacitor and the sound, current and saved values,
// wind and water.
#include <cmath>
#include "BirdBodyTestSupport.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/environment/Grabable.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

// The support header is included by several test files, so the registration stands here, in a
// single source file, where the linker meets it once.
TUL_REGISTER_COMPONENT(FlapSoundRecorder, TUL::UpdatePhase::SoundDebugDraw)
void FlapSoundRecorder::registerProperties() {}

namespace {

using TUL::V2f;
using TUL::f32;

// A third of the top speed of 85, times 1.25. The thrust follows the current top speed by the same
// formula, so a top speed of 40 gives about 16.67.
constexpr f32 defaultThrust = 85.0f / 3.0f * 1.25f;  // 35.4167

class BirdFlyingMovementTest : public BirdBodyFixture {};

// Reads the registration tables rather than the bird's behaviour. The defaults checked here are
// the numbers the other tests compute with, so a changed default shows up here first.
TEST_F(BirdFlyingMovementTest, RegistersInTheMotionPhaseWithTheDefaults) {
    const TUL::u32 id = TulvarGames::BirdFlyingMovement::s_componentType.id;
    bool inMotion = false;
    // The table holds pairs of phase and entry. The loop runs over all of them, and one entry of
    // this type in phase 4 is enough.
    for (const auto& [phase, entry] : TUL::ComponentManager::phaseTable())
        if (entry.typeId == id) inMotion = inMotion || phase == 4;
    EXPECT_TRUE(inMotion);
    BodyBird b = bird();
    EXPECT_FLOAT_EQ(b.flight->maxVelocity(), 85.0f);
    EXPECT_FLOAT_EQ(b.flight->thrust(), defaultThrust);
    EXPECT_FLOAT_EQ(b.flight->maxGlideVelocity(), 60.0f);
    EXPECT_FLOAT_EQ(b.flight->impulse(), 70.0f);
    // Being write-only, this property is set by name but read back in these tests through
    // trajectoryFactor().
    const auto* reduce = TUL::PropertyManager::instance().findProperty("BirdFlyingMovement", "reduceTrajectory");
    ASSERT_NE(reduce, nullptr);
    EXPECT_TRUE(reduce->writeOnly);
    const auto* glide = TUL::PropertyManager::instance().findProperty("BirdFlyingMovement", "hasGlideVelocity");
    ASSERT_NE(glide, nullptr);
    EXPECT_FALSE(glide->serialisable);
}

// The acceleration is first measured step by step at low speed, then the bird runs on until the
// thrust stops at 0.9 x 85 = 76.5.
TEST_F(BirdFlyingMovementTest, ThrustAcceleratesTheBirdUntilNineTenthsOfItsTopSpeed) {
    BodyBird b = bird();
    // A glide limit above the top speed: the trajectory pull then asks for
    // the velocity the bird has, and only the thrust acts.
    b.flight->setSavedMaxGlideVelocity(200.0f);
    b.steer(V2f(1.0f, 0.0f));
    // One step lets the state machine take up the steering before anything is measured.
    step();
    ASSERT_TRUE(b.machine->isInState(TUL::Symbol::find("activeFlight"))) << b.state();
    // Thirty steps gain only about 30 x 35.4167 / 180 = 5.9 of speed, far below 76.5, so the full
    // thrust is due in every one of them.
    for (int i = 0; i < 30; ++i) {
        const V2f a = accelerationOfOneStep(b);
        ASSERT_TRUE(nearVector(a, V2f(defaultThrust, 0.0f), 0.01f)) << "step " << i;
    }
    int steps = 0;
    // The remaining 70 or so of speed take about two seconds at this thrust. The cap of five
    // seconds turns a bird that never gets there into a failure instead of an endless loop.
    while (b.speed() < 76.5f && steps < 180 * 5) {
        step();
        ++steps;
    }
    ASSERT_GE(b.speed(), 76.5f);
    // The last step starts just below 76.5 with full thrust, so it may overshoot by one step's
    // gain, 35.4167 / 180 = 0.197.
    EXPECT_LT(b.speed(), 76.5f + defaultThrust / 180.0f + 0.001f);
    const f32 reached = b.speed();
    for (int i = 0; i < 60; ++i) step();
    EXPECT_NEAR(b.speed(), reached, 0.001f) << "no thrust beyond 0.9 x maxVelocity";
    EXPECT_FALSE(b.flight->hasGlideVelocity()) << "not above 85";
}

TEST_F(BirdFlyingMovementTest, GlideVelocityMeansFasterThanTheTopSpeedNotTheGlideLimit) {
    BodyBird b = bird();
    b.steer(V2f(1.0f, 0.0f));
    const struct {
        f32 speed;
        // 60.5 lies above the glide limit of 60 and still does not count; 85 itself does not count
        // either, as the comparison is strict.
        bool glides;
    } rows[] = {{0.0f, false}, {60.5f, false}, {85.0f, false}, {85.5f, true}};
    for (const auto& row : rows) {
        b.body->setVelocity(V2f(row.speed, 0.0f));
        EXPECT_EQ(b.flight->hasGlideVelocity(), row.glides) << row.speed;
    }
    // The property the state machine reads says the same.
    bool read = false;
    b.body->setVelocity(V2f(90.0f, 0.0f));
    // The value is written through an untyped pointer, so the variable must have the property's
    // own type, bool. It starts as false, so a call that writes nothing fails the check below.
    ASSERT_TRUE(b.node->getComponentProperty("BirdFlyingMovement", "hasGlideVelocity", &read));
    EXPECT_TRUE(read);
}

TEST_F(BirdFlyingMovementTest, ThePilotSwitchedOffInFlightBrakesWithoutThrustAndTheBirdHovers) {
    BodyBird b = bird();
    // The saved scale is the one the body must come back to at the end of the test. The live scale
    // is set to 0 on the Box2D body itself, so gravity shows only once the idle air sets its own.
    b.body->setSavedGravityScale(1.0f);
    b.body->b2body()->SetGravityScale(0.0f);
    b.steer(V2f(1.0f, 0.0f));
    step();
    b.body->setVelocity(V2f(50.0f, 0.0f));
    ASSERT_EQ(b.state(), "flutter");
    b.pilot->setEnabled(false);
    // The step of the switch: the flight still flies, toward (0, 0); the
    // machine then enters the idle air, whose gravity acts in the same step.
    const V2f brake = accelerationOfOneStep(b);
    // The braking gain is 7 per unit of speed: -7 x 50 = -350 along x. The -2 along y is gravity
    // 10 at the idle air's scale of 0.2.
    EXPECT_TRUE(nearVector(brake, V2f(-7.0f * 50.0f, -10.0f * 0.2f), 0.05f));
    ASSERT_EQ(b.state(), "idleAir");
    EXPECT_FLOAT_EQ(b.body->b2body()->GetGravityScale(), 0.2f);

    // Hovering: toward rest at the idle-air gain, on a fifth of the gravity.
    b.body->setVelocity(V2f(10.0f, 0.0f));
    const V2f hover = accelerationOfOneStep(b);
    // The hovering gain is half the braking one: -3.5 x 10 = -35, with the same -2 of gravity.
    EXPECT_TRUE(nearVector(hover, V2f(-3.5f * 10.0f, -10.0f * 0.2f), 0.05f));

    // Asleep, nothing at all.
    b.body->setVelocity(V2f(0.0f, 0.0f));
    // The support code forbids this body to fall asleep by itself, so it is put to sleep by hand.
    // A force that woke it would show in awake() and in the velocity.
    b.body->b2body()->SetAwake(false);
    step();
    EXPECT_FALSE(b.body->awake());
    EXPECT_TRUE(nearVector(b.velocity(), V2f(0.0f, 0.0f), 0.0f));

    // Leaving the idle air gives the body its configured gravity again.
    b.steer(V2f(1.0f, 0.0f));
    // A bird in "fly" may go on to "flutter" before a frame ends, in which case the wait for "fly"
    // runs out; either state means that the idle air has been left.
    ASSERT_TRUE(reach(b, "fly") || b.state() == "flutter");
    EXPECT_FLOAT_EQ(b.body->b2body()->GetGravityScale(), 1.0f);
}

// The duration grows with speed over the glide limit, capped at 1: 0.3 + 0.5 x 30 / 60 = 0.55, and
// both 60 and 90 give 0.8. Above the clouds the duration is fixed as usual but no "buildupFlap" is
// sent.
TEST_F(BirdFlyingMovementTest, AFlapStartFixesItsDurationByTheSpeedAndAnnouncesTheBuildUp) {
    BodyBird b = bird();
    std::vector<void*>& buildups = listen(b.node, "buildupFlap");
    const struct {
        f32 speed;
        bool aboveClouds;
        f32 duration;
        std::size_t buildups;
    } rows[] = {{0.0f, false, 0.3f, 1}, {30.0f, false, 0.55f, 1}, {60.0f, false, 0.8f, 1}, {90.0f, false, 0.8f, 1},
                {0.0f, true, 0.3f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        buildups.clear();
        b.fold->isAboveClouds = row.aboveClouds;
        b.body->setVelocity(V2f(row.speed, 0.0f));
        // Switching on starts the flap within the call, with no step needed. Switching off again
        // lets the next row make a new start; the values of the flap stay readable after it.
        b.pilot->setFlapping(true);
        b.pilot->setFlapping(false);
        EXPECT_NEAR(b.flight->flapDuration(), row.duration, 1e-5f);
        EXPECT_NEAR(b.flight->speedAtFlap(), row.speed, 1e-4f);
        EXPECT_EQ(buildups.size(), row.buildups);
        EXPECT_TRUE(b.flight->hasFlapped());
    }
    // A glide limit of 0 makes every flap a long one, never a NaN.
    b.flight->setSavedMaxGlideVelocity(0.0f);
    b.pilot->setFlapping(true);
    EXPECT_FLOAT_EQ(b.flight->flapDuration(), 0.8f);
}

// The impulse is 70 x charge, so a charge of 0.5 gives 35, and 17.5 after a start in the idle air.
// The flap's event is sent by hand, which separates the impulse from the timing of the state
// machine.
TEST_F(BirdFlyingMovementTest, TheFlapImpulseIsScaledByTheCapacitorAndHalvedAfterAFlapStartedInTheIdleAir) {
    BirdBodyParts parts;
    parts.capacitor = parts.sound = true;
    BodyBird b = bird(parts);
    b.capacitor->charge = 0.5f;
    b.pilot->setFlapping(true);
    b.send("enterDoTheFlap");
    EXPECT_TRUE(nearVector(b.velocity(), V2f(35.0f, 0.0f), 1e-3f));
    ASSERT_EQ(b.flapSound->playedVolumes.size(), 1u);
    // The speed gained is half the plain impulse: the full gain.
    EXPECT_FLOAT_EQ(b.flapSound->playedVolumes[0], 1.0f);

    // From the idle air, half of that.
    b.pilot->setFlapping(false);
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.pilot->setEnabled(false);
    ASSERT_TRUE(reach(b, "idleAir"));
    // The frames spent on the way to the idle air may leave some speed, and the check below reads
    // the whole speed as the flap's gain. The charge is set anew for the same reason, so both
    // flaps start from 0.5.
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.capacitor->charge = 0.5f;
    b.pilot->setFlapping(true);
    // The mark is made when the flap starts, before the impulse that it halves.
    EXPECT_TRUE(b.flight->idleAirFlap());
    b.send("enterDoTheFlap");
    EXPECT_NEAR(b.speed(), 17.5f, 1e-3f);
    // The volume is 0.5 plus half the share of the gain in 35, half the plain impulse: 17.5 / 35
    // gives 0.75.
    EXPECT_FLOAT_EQ(b.flapSound->playedVolumes.back(), 0.5f + 0.5f * (17.5f / 35.0f));
}

TEST_F(BirdFlyingMovementTest, AFlapUnderWaterWhileGrabbingTakesThePlainImpulse) {
    BirdBodyParts parts;
    parts.capacitor = parts.grabber = true;
    BodyBird b = bird(parts);
    // Scaled by this charge the impulse would be 17.5, so a speed of 70 shows that the capacitor
    // was left out.
    b.capacitor->charge = 0.25f;
    b.grabber->state = TulvarGames::Grabber::Holding;
    // The tag is what leads the state machine to "swim"; no water body is needed.
    b.node->addTags(TulvarGames::GameTag::underwater, false);
    ASSERT_TRUE(reach(b, "swim"));
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.pilot->setFlapping(true);
    b.send("enterWaterflap");
    EXPECT_NEAR(b.speed(), 70.0f, 1e-3f);
}

TEST_F(BirdFlyingMovementTest, SettingsOfZeroTakeTheirFallBacksInsteadOfDividing) {
    BirdBodyParts parts;
    parts.capacitor = parts.sound = true;
    BodyBird b = bird(parts);
    b.flight->setSavedMaxGlideVelocity(0.0f);
    b.flight->postureAdaptionFactors = V2f(0.5f, 0.0f);
    // Steering across the motion makes the flight turn both the trajectory and the posture, the
    // calculations that use the two zeros set above.
    b.steer(V2f(0.0f, 1.0f));
    b.body->setVelocity(V2f(20.0f, 0.0f));
    for (int i = 0; i < 30; ++i) oneStep();
    EXPECT_TRUE(std::isfinite(b.velocity().x) && std::isfinite(b.velocity().y));
    EXPECT_TRUE(std::isfinite(b.animator->startPose.target()));
    EXPECT_FLOAT_EQ(b.capacitor->minCharge, b.capacitor->capacity) << "the floor is the capacity";

    // No impulse at all: the flap sounds at full gain.
    b.flight->setSavedImpulse(0.0f);
    b.pilot->setFlapping(true);
    b.send("enterDoTheFlap");
    ASSERT_FALSE(b.flapSound->playedVolumes.empty());
    EXPECT_FLOAT_EQ(b.flapSound->playedVolumes.back(), 1.0f);
}

// The pilot never flaps here, so the event finds no started flap. The volume then follows the
// speed: 42.5 / 85 = 0.5 gives 0.1 + 0.4 x 0.5 = 0.3.
TEST_F(BirdFlyingMovementTest, AFlapStateReachedWithoutAFlapStartOnlySoundsBySpeed) {
    BirdBodyParts parts;
    parts.sound = true;
    BodyBird b = bird(parts);
    b.body->setVelocity(V2f(42.5f, 0.0f));
    b.send("enterDoTheFlap");
    EXPECT_TRUE(nearVector(b.velocity(), V2f(42.5f, 0.0f), 1e-4f)) << "no impulse";
    ASSERT_EQ(b.flapSound->playedVolumes.size(), 1u);
    EXPECT_FLOAT_EQ(b.flapSound->playedVolumes[0], 0.1f + 0.4f * 0.5f);
    // Without a top speed the ratio counts as 1.
    b.flight->setSavedMaxVelocity(0.0f);
    b.send("enterDoTheFlap");
    EXPECT_FLOAT_EQ(b.flapSound->playedVolumes.back(), 0.5f);
}

TEST_F(BirdFlyingMovementTest, TheBuildUpBrakesOnlyOnceTheBirdHasFlapped) {
    BodyBird b = bird();
    b.steer(V2f(1.0f, 0.0f));
    b.body->setVelocity(V2f(30.0f, 0.0f));
    // The event alone brings the machine into the state, without a flap of the pilot; the thrust
    // must then act as in plain flight.
    b.send("buildupFlap");
    step();
    ASSERT_EQ(b.state(), "buildupFlap");
    // The step before has already changed the speed, and the brake is proportional to it, so it is
    // put back to 30 right before each measurement.
    b.body->setVelocity(V2f(30.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(defaultThrust, 0.0f), 0.05f));

    b.pilot->setFlapping(true);
    step();
    ASSERT_EQ(b.state(), "buildupFlap");
    b.body->setVelocity(V2f(30.0f, 0.0f));
    // The brake takes 10 per unit of speed: 35.4167 - 10 x 30 = -264.58.
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(defaultThrust - 10.0f * 30.0f, 0.0f), 0.05f));
}

// The plain setters change current values and leave the saved ones alone. The save events copy the
// saved values back, and the thrust follows the restored top speed.
TEST_F(BirdFlyingMovementTest, TheSaveEventsRestoreTheSavedValuesButKeepTheTrajectoryFactor) {
    BodyBird b = bird();
    const f32 factor = 0.5f;
    ASSERT_TRUE(b.node->setComponentProperty("BirdFlyingMovement", "reduceTrajectory", &factor));
    b.flight->setMaxVelocity(40.0f);
    b.flight->setImpulse(7.0f);
    EXPECT_FLOAT_EQ(b.flight->thrust(), 40.0f / 3.0f * 1.25f);
    // What a Def is written from: the current values.
    std::unique_ptr<TUL::Component::Def> written(b.flight->createDef());
    EXPECT_FLOAT_EQ(static_cast<TulvarGames::BirdFlyingMovement::Def*>(written.get())->maxVelocity, 40.0f);

    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        // The first event has already restored 85, so the second one needs a fresh change to undo.
        b.flight->setMaxVelocity(40.0f);
        TUL::EventManager::instance().sendKey(TUL::Symbol(event), nullptr);
        EXPECT_FLOAT_EQ(b.flight->maxVelocity(), 85.0f);
        EXPECT_FLOAT_EQ(b.flight->impulse(), 70.0f);
        EXPECT_FLOAT_EQ(b.flight->thrust(), defaultThrust);
        EXPECT_FLOAT_EQ(b.flight->trajectoryFactor(), factor);
    }
}

TEST_F(BirdFlyingMovementTest, HeadWindPushesHarderAndSideWindTurns) {
    BodyBird b = bird();
    // The wind component is made with a still grid first, so that the bird is in steady flight
    // before any wind blows.
    windOn(b, V2f(0.0f, 0.0f));
    b.flight->counterWindFactor = 2.0f;
    // No thrust: only the wind moves the bird.
    b.flight->setMaxVelocity(0.0f);
    b.steer(V2f(1.0f, 0.0f));
    step();

    // Each wind is read in a step before the one measured.
    blow(V2f(-6.0f, 0.0f));
    // This step reads the new wind but also pushes the bird, so both velocities are cleared before
    // the measured step.
    oneStep();
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.body->setAngularVelocity(0.0f);
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(-12.0f, 0.0f), 0.01f)) << "counterWindFactor x windInfluence";
    EXPECT_FLOAT_EQ(b.body->angularVelocity(), 0.0f) << "a head wind turns nothing";

    blow(V2f(0.0f, 6.0f));
    oneStep();
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.body->setAngularVelocity(0.0f);
    const f32 angleBefore = b.body->angle();
    // The push, and the turning force at the wing's offset, one sixth of it.
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, 6.0f + 1.0f), 0.01f));
    EXPECT_GT(b.body->angularVelocity(), 0.0f) << "turned counter-clockwise";
    EXPECT_GE(b.body->angle(), angleBefore);
}

TEST_F(BirdFlyingMovementTest, UnderWaterTheBuoyancyGrowsOverASecondAndTheBathPullsBackToTheEntryHeight) {
    BodyBird b = bird();
    // Without the trajectory pull, the vertical acceleration is the buoyancy alone.
    b.flight->setReduceTrajectory(0.0f);
    b.node->addTags(TulvarGames::GameTag::underwater, false);
    ASSERT_TRUE(reach(b, "swim"));
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.send("waterEntered");
    const f32 entered = engine.currentTime();
    for (const f32 at : {0.25f, 0.5f, 1.5f}) {
        while (engine.currentTime() - entered < at) step();
        const f32 share = std::min((engine.currentTime() - entered) / 1.0f, 1.0f);
        const V2f a = accelerationOfOneStep(b);
        // The expected values are about 22.5, 45 and, from one second on, 90. The tolerance of 90
        // / 180 = 0.5 is one step's growth, since the measured step may already count with the
        // later time.
        EXPECT_NEAR(a.y, 90.0f * share, 90.0f / 180.0f + 0.01f) << at;
    }

}

TEST_F(BirdFlyingMovementTest, TheBathPullsBackTowardTheEntryHeight) {
    BodyBird b = bird();
    b.flight->setReduceTrajectory(0.0f);
    b.pilot->setEnabled(false);
    // The order matters: the bird has to be idle in the air when it gets the tag, as this leads to
    // "bath", while a flying bird goes to "swim".
    ASSERT_TRUE(reach(b, "idleAir"));
    b.node->addTags(TulvarGames::GameTag::underwater, false);
    ASSERT_TRUE(reach(b, "bath"));
    // The height is noted just before the event, as the pull refers to where the bird was when it
    // entered.
    const V2f entry = b.body->position();
    b.send("waterEntered");
    const struct {
        f32 below;
        f32 up;
    } rows[] = {{1.5f, 45.0f}, {6.0f, 90.0f}, {-3.0f, -90.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.below);
        b.body->teleport(V2f(entry.x, entry.y - row.below));
        b.body->setVelocity(V2f(0.0f, 0.0f));
        EXPECT_NEAR(accelerationOfOneStep(b).y, row.up, 0.05f);
    }
}

TEST_F(BirdFlyingMovementTest, FlyingOnFromTheIdleAirFollowsTheFlightDirectionForHalfASecond) {
    BodyBird b = bird();
    b.pilot->setEnabled(false);
    ASSERT_TRUE(reach(b, "idleAir"));
    b.steer(V2f(0.0f, 1.0f));
    step();
    ASSERT_TRUE(b.machine->isInState(TUL::Symbol::find("activeFlight"))) << b.state();
    EXPECT_TRUE(b.flight->flyFromIdleAir());
    // Thrust and pull go where the pilot steers, not where the beak points.
    b.body->setVelocity(V2f(0.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, defaultThrust), 0.05f));
    const f32 from = engine.currentTime();
    // A second entry restarts the half second.
    for (int frames = 0; frames < 18; ++frames) tick();
    ASSERT_TRUE(b.flight->flyFromIdleAir());
    b.pilot->setEnabled(false);
    ASSERT_TRUE(reach(b, "idleAir"));
    const f32 again = engine.currentTime();
    // Only the switch is needed; the pilot keeps the direction it was given before.
    b.pilot->setEnabled(true);
    step();
    ASSERT_TRUE(b.machine->isInState(TUL::Symbol::find("activeFlight"))) << b.state();
    for (int frames = 0; frames < 120 && b.flight->flyFromIdleAir(); ++frames) tick();
    ASSERT_FALSE(b.flight->flyFromIdleAir());
    EXPECT_GE(engine.currentTime() - again, 0.5f - 0.02f);
    // 0.3 seconds of the first flight plus a whole new half second. Without the restart the flag
    // would fall 0.5 seconds after the first entry. The 0.02 allows for one frame.
    EXPECT_GE(engine.currentTime() - from, 0.8f - 0.02f);
}

TEST_F(BirdFlyingMovementTest, ABirdWithoutItsRequiredSiblingsLogsThemOnceAndIsNotMoved) {
    BirdBodyParts parts;
    parts.fold = parts.animator = false;
    // The missing parts are reported while the bird is being set up, so the capture has to
    // surround its making.
    testing::internal::CaptureStderr();
    BodyBird b = bird(parts);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("BirdFlyingMovement on bird: no PhysicsAnimator, BirdFoldMovement"), std::string::npos) << log;
    std::vector<void*>& buildups = listen(b.node, "buildupFlap");
    b.pilot->setFlapping(true);
    EXPECT_TRUE(buildups.empty()) << "the flap start needs the fold movement";
    // Without an animator the flight still pushes.
    b.steer(V2f(1.0f, 0.0f));
    step();
    EXPECT_GT(b.velocity().x, 0.0f);
}

} // namespace
} // namespace KestraneTest

namespace KestraneTest {
namespace {

TEST_F(BirdFlyingMovementTest, TheFlightOwnsOneTaskThatGoesWithIt) {
    TUL::TaskManager& tasks = TUL::TaskManager::instance();
    // Tasks given up earlier leave the count only in a task pass, so one is run before counting,
    // and again after the bird is destroyed.
    tasks.update();
    const TUL::u32 before = tasks.liveCount();
    BodyBird b = bird();
    // The default bird also carries fold, ground ray and animator, so exactly one more task means
    // that none of these adds its own.
    EXPECT_EQ(tasks.liveCount(), before + 1);
    TUL::Node::destroy(b.node, false);
    tasks.update();
    EXPECT_EQ(tasks.liveCount(), before);
}

} // namespace
} // namespace KestraneTest
