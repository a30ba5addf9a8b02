// The mammals' ground movement on a real rig stepped by the engine's fixed
// step: how it binds the rig, its readings, the ground probes, the jump
// planning, the drive, posture and turning, jumps, pins and the soft
// collision switch, what a save gets, and rig parts that go first.
#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "../../../support/DebugDrawQueue.h"
#include "../../../support/MammalWorld.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/SoftCollision.h"
#include "components/box2d/ContactInfo.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/NodeUtils.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::MammalMovement;

// Compares each component by itself, so the tolerance is a square and not a circle: with 0.05 an
// error of (0.04, 0.04) passes, although its length is about 0.057.
bool mmtNear(V2f a, V2f b, f32 tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// The rig's bodies: the root and the wheels on their body-less suspensions.
f32 mmtRigMass(const MammalRig& r) {
    return r.body->mass() + r.wheelBodies[0]->mass() + r.wheelBodies[1]->mass();
}
// The velocity of the rig's centre of mass: what a jump gives the whole
// mammal (right after the impulse the root alone moves, faster).
V2f mmtRigVelocity(const MammalRig& r) {
    // Adds up mass times velocity and divides by the total mass. If a root of mass 2 moves at 4
    // while two wheels of mass 1 stand still, the result is 8 / 4 = 2.
    V2f momentum(0.0f, 0.0f);
    for (const Box2dBody* body : {r.body, r.wheelBodies[0], r.wheelBodies[1]})
        momentum += body->velocity() * body->mass();
    return momentum / mmtRigMass(r);
}

// Adds to the world fixture what most tests here start with: a floor, a rig that stays awake, a
// single probing and a planned jump. Tests either run the engine with run() and tickUntil(), or
// fill in the probes by hand and call update() for one phase, which leaves out the rest of the
// frame.
class MammalMovementTest : public MammalWorldFixture {
protected:
    // Static ground whose top lies at the height, wide enough for any walk.
    static Box2dFixture* floor(f32 top = mammalRigGroundTop, f32 x = 0.0f, f32 halfWidth = 40.0f) {
        // The centre lies one unit below the top and the half height is 1, so the upper face is
        // exactly at the given height.
        return fixtureOf(box("floor", V2f(x, top - 1.0f), V2f(halfWidth, 1.0f), b2_staticBody));
    }
    MammalRig rig(MammalRigOptions options = MammalRigOptions()) {
        MammalRig r = buildMammalRig(options);
        // Box2D stops simulating a body that sleeps, so a rig at rest could miss what a test
        // changes afterwards.
        r.body->setAllowSleep(false);
        return r;
    }
    // One probing update now, whatever the update period left.
    static void probe(const MammalRig& r) { r.legs->update(UpdatePhase::FixedMotion); }
    // A jump planned to the target at launch angle 0.9, performed as the
    // route follower asks for it: the machine enters "jump", the jump
    // animation's event performs it. False when no jump was planned.
    static bool jumpToward(const MammalRig& r, V2f target) {
        V2f velocity;
        // The velocity is written even when no jump is possible, so the return value has to
        // decide.
        if (!r.legs->jumpVelocityTo(target, velocity, 0.9f)) return false;
        r.pilot->requestedJump = velocity;
        r.machine->changeState(Symbol("jump"));
        // Entering "jump" sets this request. If it is missing, the machine did not take the state
        // and there is nothing to perform.
        if (!r.legs->jumpRequested) return false;
        r.legs->jump();
        return true;
    }
};

TEST_F(MammalMovementTest, BindsTheRigTagsTheTreeAndOwnsSixIdleTasks) {
    for (bool withBack : {false, true}) {
        SCOPED_TRACE(withBack ? "with torsoBack" : "without torsoBack");
        MammalRigOptions options;
        options.torsoBack = withBack;
        options.movement.groundInclination = 0.3f;
        const MammalRig r = rig(options);
        MammalMovement& legs = *r.legs;
        EXPECT_TRUE(legs.rigComplete());
        EXPECT_EQ(legs.wheel(MammalMovement::Rear), r.wheelFixtures[0]);
        EXPECT_EQ(legs.wheel(MammalMovement::Front), r.wheelFixtures[1]);
        EXPECT_EQ(legs.torsoBack(), r.back);
        // A wheel's parent is its suspension. Without torsoBack the rear suspension hangs directly
        // on the root, with it on another node between them, so the equality must flip with the
        // option.
        EXPECT_EQ(r.wheels[0]->parent()->parent() == r.node, !withBack);
        // The wheel contact flags are fed by the post-solve event, so binding has to switch it on
        // for both wheel bodies.
        for (Box2dBody* body : r.wheelBodies) EXPECT_TRUE(body->usePostSolveEvent());
        // The tag on the whole tree, the inclination in every body.
        EXPECT_TRUE(r.node->hasAnyTag(SoftCollision::useSemipermeabilityTag));
        for (Node* wheel : r.wheels) EXPECT_TRUE(wheel->hasAnyTag(SoftCollision::useSemipermeabilityTag));
        for (Box2dFixture* fixture : {r.torso, r.wheelFixtures[0], r.wheelFixtures[1], r.back}) {
            if (fixture) {
                EXPECT_FLOAT_EQ(fixture->body()->semipermeabilityAngle, 0.3f);
            }
        }
        TaskManager& tasks = TaskManager::instance();
        const std::vector<PoolHandle> owned = {
            legs.wheelContactTask(MammalMovement::Front), legs.wheelContactTask(MammalMovement::Rear),
            legs.stickyTask(MammalMovement::Front),       legs.stickyTask(MammalMovement::Rear),
            legs.softCollisionTask(),                     legs.restoreInclinationTask()};
        // The tasks exist from the start but none is running: a valid handle says nothing about a
        // timer being under way.
        for (PoolHandle task : owned) {
            EXPECT_TRUE(tasks.isValid(task));
            EXPECT_FALSE(tasks.isScheduled(task));
        }
        legs.release();
        // The handles are checked after an update of the manager, so the test does not require
        // release() to invalidate them on the spot.
        tasks.update();
        for (PoolHandle task : owned) EXPECT_FALSE(tasks.isValid(task));
        Node::destroyAll();
    }
}

TEST_F(MammalMovementTest, PropertiesWalkSpeedAndInclinationGoThroughTheirSavedSetters) {
    PropertyManager& properties = PropertyManager::instance();
    for (const char* name :
         {"walkSpeed", "acceleration", "deceleration", "gripForce", "torqueDeadZone", "maxRootTorque", "jumpVelocity",
          "jumpThreshold", "groundInclination", "maxGroundDist", "turnAroundVelocityThreshold", "postureFactor",
          "maxJumpPostureAngle", "runSpeedFactor", "previewDist", "previewDistFall", "brakeThreshold",
          "minObstacleMass", "stickyDelay", "swimSpeed", "swimForce", "adaptiveGroundInclination",
          "adaptiveGroundDuration"})
        for (const char* owner : {"MammalMovement::Def", "MammalMovement"}) {
            // Each name is looked up twice, on the Def and on the component, since a value
            // registered on one of them alone could not be both loaded and changed at run time.
            const PropertyBase* found = properties.findProperty(owner, name);
            ASSERT_NE(found, nullptr) << owner << "." << name;
            EXPECT_TRUE(found->serialisable) << owner << "." << name;
        }
    for (const char* name : {"nearGround", "nearGroundFront", "nearGroundRear", "groundAhead", "hasRunSpeed",
                             "isBraking", "canMove", "needsToJump"}) {
        const PropertyBase* found = properties.findProperty("MammalMovement", name);
        ASSERT_NE(found, nullptr) << name;
        // These readings are worked out from the present situation, so they are exposed but must
        // stay out of a save.
        EXPECT_FALSE(found->serialisable) << name;
    }

    // Without gravity the rig keeps exactly the velocity of the jump that is checked at the end.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    const MammalRig r = rig();
    MammalMovement& legs = *r.legs;
    // Writing through the property sets the current and the saved value together. setWalkSpeed(3)
    // below changes the current one alone, so the saved speed is still 7 when the Def is created
    // with 3.
    properties.findProperty("MammalMovement", "walkSpeed")->setValue<f32>(&legs, 7.0f);
    EXPECT_FLOAT_EQ(legs.walkSpeed(), 7.0f);
    EXPECT_FLOAT_EQ(legs.savedWalkSpeed(), 7.0f);
    properties.findProperty("MammalMovement", "groundInclination")->setValue<f32>(&legs, 0.4f);
    EXPECT_FLOAT_EQ(legs.savedGroundInclination(), 0.4f);
    EXPECT_FLOAT_EQ(r.wheelBodies[1]->semipermeabilityAngle, 0.4f);
    // An override is the current value only, and is what the Def gets.
    legs.setWalkSpeed(3.0f);
    std::unique_ptr<Component::Def> def(legs.createDef());
    EXPECT_FLOAT_EQ(static_cast<MammalMovement::Def*>(def.get())->walkSpeed, 3.0f);
    EXPECT_FLOAT_EQ(legs.savedWalkSpeed(), 7.0f);
    properties.findProperty("MammalMovement", "animateRootBody")->setValue<bool>(&legs, true);
    EXPECT_TRUE(legs.animateRootBody);
    // The callback jumps.
    r.pilot->requestedJump = V2f(2.0f, 3.0f);
    properties.findProperty("MammalMovement", "jump")->invoke(&legs);
    EXPECT_TRUE(mmtNear(mmtRigVelocity(r), V2f(2.0f, 3.0f)));
}

TEST_F(MammalMovementTest, TheInclinationOfTheDefReachesTheBodiesOnlyAtStageThree) {
    const MammalRig r = rig();
    MammalMovement::Def def;
    def.groundInclination = 0.8f;
    r.legs->readDef(&def, false);
    EXPECT_FLOAT_EQ(r.wheelBodies[1]->semipermeabilityAngle, 0.8f) << "past stage 3 the bodies follow at once";

    // A second movement component on the same rig, added without a Def so that the test can read
    // one into it and then take it through its stages one by one.
    auto* early = static_cast<MammalMovement*>(
        r.node->addComponent(static_cast<u16>(MammalMovement::s_componentType.id), nullptr));
    def.groundInclination = 0.45f;
    early->readDef(&def, true);
    // The component already holds 0.45 while the body still has the 0.8 from before. The
    // difference makes it visible that stage 3, and not reading the Def, passes the value on.
    early->setInitStage(2);
    EXPECT_FLOAT_EQ(early->groundInclination(), 0.45f);
    EXPECT_FLOAT_EQ(r.wheelBodies[1]->semipermeabilityAngle, 0.8f) << "stage 2 keeps it to itself";
    early->setInitStage(3);
    EXPECT_FLOAT_EQ(r.wheelBodies[1]->semipermeabilityAngle, 0.45f);
}

TEST_F(MammalMovementTest, ReadingsFollowThePilotTheBodyAndTheMachine) {
    floor();
    const MammalRig r = rig();
    MammalMovement& legs = *r.legs;
    // needsToJump with the default threshold (0, 0).
    struct JumpCase {
        V2f jump;
        bool needs;
    };
    // The x component counts by its size and y by its sign: -0.5 sideways needs a jump, -3
    // downward does not. Zero is not above the threshold of zero, so an empty request needs none
    // either.
    for (const JumpCase& c : {JumpCase{{0.5f, 0.0f}, true}, JumpCase{{-0.5f, 0.0f}, true},
                              JumpCase{{0.0f, 0.1f}, true}, JumpCase{{0.0f, -3.0f}, false},
                              JumpCase{{0.0f, 0.0f}, false}}) {
        r.pilot->requestedJump = c.jump;
        // Set again for each case, because the reading before may have cleared it.
        r.pilot->isJumping = true;
        EXPECT_EQ(legs.needsToJump(), c.needs) << c.jump.x << ", " << c.jump.y;
        EXPECT_EQ(r.pilot->isJumping, c.needs) << "reading false clears the wish";
    }
    r.pilot->isJumping = false;

    // isBraking and hasRunSpeed.
    r.body->setVelocity(V2f(5.0f, 0.0f));
    EXPECT_TRUE(legs.isBraking());
    r.steer(V2f(1.0f, 0.0f));
    EXPECT_FALSE(legs.isBraking()) << "steered along x";
    // With the pilot off nothing steers against the braking, so the next checks depend on the jump
    // flag and the speed alone.
    r.pilot->setEnabled(false);
    r.pilot->isJumping = true;
    EXPECT_FALSE(legs.isBraking()) << "jumping";
    r.pilot->isJumping = false;
    r.body->setVelocity(V2f(0.05f, 0.0f));
    EXPECT_FALSE(legs.isBraking()) << "below brakeThreshold";
    // -10.5 is run speed and 9.5 is not: direction does not matter, and the limit lies between the
    // two amounts.
    r.body->setVelocity(V2f(-10.5f, 0.0f));
    EXPECT_TRUE(legs.hasRunSpeed());
    r.body->setVelocity(V2f(9.5f, 0.0f));
    EXPECT_FALSE(legs.hasRunSpeed());

    // canMove by state.
    struct StateCase {
        const char* state;
        bool moves;
    };
    for (const StateCase& c : {StateCase{"idle", true}, StateCase{"idle2", true}, StateCase{"run", true},
                               StateCase{"walk", true}, StateCase{"duck", true}, StateCase{"swim", true},
                               StateCase{"jump", false}, StateCase{"fall", false}, StateCase{"land", false},
                               StateCase{"stunned", false}, StateCase{"dead", false}}) {
        r.machine->changeState(Symbol(c.state));
        ASSERT_EQ(r.state(), c.state);
        EXPECT_EQ(legs.canMove(), c.moves) << c.state;
        // Starts with the wrong answer, so a property read that wrote nothing would be noticed.
        bool read = !c.moves;
        EXPECT_TRUE(r.node->getComponentProperty("MammalMovement", "canMove", &read));
        EXPECT_EQ(read, c.moves) << c.state;
    }
}

TEST_F(MammalMovementTest, ARigWithoutARequiredPartIsLoggedOnceAndCannotMove) {
    floor();
    MammalRigOptions options;
    options.animator = false;
    // Capturing begins before the rig is built, so a message logged while it binds its parts is
    // caught too.
    testing::internal::CaptureStderr();
    const MammalRig r = rig(options);
    run(0.2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("MammalMovement on mammal: the rig lacks a part"), std::string::npos) << log;
    // The first and the last find give the same position only if the phrase occurs once, although
    // updates ran for 0.2 seconds.
    EXPECT_EQ(log.find("lacks a part"), log.rfind("lacks a part")) << "once";
    EXPECT_FALSE(r.legs->canMove());
    EXPECT_FALSE(r.legs->nearGround()) << "no probing";
}

TEST_F(MammalMovementTest, WheelProbesFindWalkableGroundAndNothingWhileJumping) {
    floor();
    const MammalRig r = rig();
    probe(r);
    EXPECT_TRUE(r.legs->nearGroundFront());
    EXPECT_TRUE(r.legs->nearGroundRear());
    EXPECT_TRUE(mmtNear(r.legs->probes[MammalMovement::Front].hit.normal, V2f(0.0f, 1.0f)));
    V2f at;
    // With both probes valid the position has x 0, midway between the wheels at plus and minus
    // mammalRigWheelX, and lies at wheel height instead of at the floor's surface.
    r.legs->groundPosition(at);
    EXPECT_TRUE(mmtNear(at, V2f(0.0f, mammalRigWheelY), 0.05f)) << at.x << ", " << at.y;

    r.machine->changeState(Symbol("jump"));
    probe(r);
    EXPECT_FALSE(r.legs->nearGroundFront());
    EXPECT_FALSE(r.legs->nearGroundRear());
    r.legs->groundPosition(at);
    EXPECT_TRUE(mmtNear(at, r.body->position())) << "no valid probe: the root";

    // Strictly above the inclination.
    r.machine->changeState(Symbol("idle"));
    probe(r);
    // The normal's y has to be greater than the limit. Level ground has exactly 1, so a limit of 1
    // turns down even a flat floor.
    r.legs->setSavedGroundInclination(1.0f);
    probe(r);
    EXPECT_FALSE(r.legs->nearGround()) << "normal y 1 is not above 1";
    TulvarGames::TerrainHit hit;
    hit.hit = true;
    hit.normal = V2f(0.8f, 0.6f);
    // The same strict comparison at an ordinary limit: y 0.6 against 0.6 fails, 0.61 passes.
    // validateGroundHit() also clears the hit flag of a rejected hit, so callers see it as no hit
    // at all.
    r.legs->setSavedGroundInclination(0.6f);
    EXPECT_FALSE(r.legs->validateGroundHit(hit));
    EXPECT_FALSE(hit.hit);
    EXPECT_FALSE(r.legs->isWalkableNormal(V2f(0.8f, 0.6f)));
    EXPECT_TRUE(r.legs->isWalkableNormal(V2f(0.79f, 0.61f)));
}

TEST_F(MammalMovementTest, AFallingMammalCastsItsWheelRaysDiagonallyAndAMirroredOneAlternates) {
    // A small block down-left of the rear wheel and one down-right of the
    // front wheel, each where only a diagonal ray reaches.
    const f32 reach = 0.6f;
    // Each block's near corner is 0.5 across and 0.5 down from its wheel, about 0.71 along the
    // diagonal and so within a ray of 1.2. A ray straight down passes 0.5 beside it.
    const V2f rearAt(-mammalRigWheelX - reach, mammalRigWheelY - reach);
    const V2f frontAt(mammalRigWheelX + reach, mammalRigWheelY - reach);
    box("rearBlock", rearAt, V2f(0.1f, 0.1f), b2_staticBody);
    box("frontBlock", frontAt, V2f(0.1f, 0.1f), b2_staticBody);
    MammalRigOptions options;
    // Dividing by the physics scale makes the ray 1.2 world units long whatever the scale is.
    options.movement.maxGroundDist = 1.2f / Box2dManager::physicsScale();
    MammalRig r = rig(options);
    r.machine->changeState(Symbol("fall"));
    probe(r);
    EXPECT_TRUE(r.legs->probes[MammalMovement::Rear].hit.hit) << "rear along (-0.7, -0.7)";
    EXPECT_TRUE(r.legs->probes[MammalMovement::Front].hit.hit) << "front along (0.7, -0.7)";

    // Mirrored: the first probing swaps the directions, the next swaps them back.
    r.controller->setFlipped(true);
    ASSERT_TRUE(r.controller->isMirrored());
    std::vector<bool> rearHits;
    for (int i = 0; i < 4; ++i) {
        // A probe or preview left valid would lend its normal to the next rays and turn them away
        // from the diagonal defaults, so all three flags are cleared before each round.
        r.legs->probes[0].valid = r.legs->probes[1].valid = false;
        r.legs->preview.valid = false;
        probe(r);
        rearHits.push_back(r.legs->probes[MammalMovement::Rear].hit.hit);
    }
    // With the directions swapped the rear ray points down-right and misses its block, so hits and
    // misses take turns. Which of them comes first is left open; rounds 0 and 2 must agree and
    // their neighbours differ.
    EXPECT_NE(rearHits[0], rearHits[1]);
    EXPECT_EQ(rearHits[0], rearHits[2]);
    EXPECT_NE(rearHits[2], rearHits[3]);
}

TEST_F(MammalMovementTest, TheLookAheadRayRunsAlongTheGroundOrAlongTheMotion) {
    // A post whose left face is 1 unit right of the front wheel: on flat
    // ground with previewDist 0.1 the ray reaches exactly there.
    floor();
    const f32 frontX = mammalRigWheelX;
    // The centre is 1.45 from the wheel and the half width 0.5, which puts the left face at 0.95,
    // just within the ray's 1 unit.
    box("post", V2f(frontX + 0.95f + 0.5f, mammalRigWheelY), V2f(0.5f, 0.5f), b2_staticBody);
    MammalRigOptions options;
    options.movement.previewDist = 0.1f / Box2dManager::physicsScale();
    const MammalRig r = rig(options);
    probe(r);
    r.steer(V2f(1.0f, 0.0f));
    r.machine->changeState(Symbol("run"));
    probe(r);
    EXPECT_TRUE(r.legs->groundAhead()) << "1 unit reaches the post at 0.95";
    // The face's normal points sideways with y 0, far below the walkable limit. So the ray has hit
    // something, yet the preview is not valid, and this combination on a static body makes an
    // obstacle.
    EXPECT_FALSE(r.legs->preview.valid) << "a wall is not walkable";
    EXPECT_TRUE(r.legs->hasObstacleAhead()) << "static";

    // While the controller flips, no look-ahead.
    r.controller->flip();
    // A nonzero flipTarget means the turn is under way. Without this check a missing look-ahead
    // would not show its cause.
    ASSERT_NE(r.controller->flipTarget, 0.0f);
    probe(r);
    EXPECT_FALSE(r.legs->groundAhead());
}

TEST_F(MammalMovementTest, TheWheelRaysTakeTheirUpDirectionFromTheValidProbesOrThePreview) {
    // A block straight below each wheel, 0.6 down: only a straight ray
    // reaches it, a diagonal one passes beside it.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    // Centre 0.7 down and half size 0.1 put the top at 0.6. A diagonal ray is already 0.6 to the
    // side at that depth, well past the block's 0.1.
    for (f32 x : {-mammalRigWheelX, mammalRigWheelX})
        box("block", V2f(x, mammalRigWheelY - 0.7f), V2f(0.1f, 0.1f), b2_staticBody);
    struct Case {
        const char* what;
        const char* state;
        bool rearValid, frontValid, previewValid;
        bool rearHits, frontHits;
    };
    // Rear and front name the probes valid before the update, the last two columns what the new
    // rays hit. A hit means that the ray went straight down, so it had borrowed an upright normal;
    // a miss means that it kept its diagonal.
    const std::vector<Case> cases = {
        {"none valid: the diagonal defaults", "fall", false, false, false, false, false},
        {"only the rear valid: the front takes its normal", "fall", true, false, false, true, true},
        {"only the front valid: the rear takes its normal", "fall", false, true, false, true, true},
        {"landing: both take the preview's", "land", false, false, false, true, true},
        {"walkable ground ahead: both take the preview's", "fall", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MammalRig r = rig();
        r.machine->changeState(Symbol(c.state));
        MammalMovement& legs = *r.legs;
        legs.probes[MammalMovement::Rear].valid = c.rearValid;
        legs.probes[MammalMovement::Front].valid = c.frontValid;
        // Both probes get the upright normal in every case. In the first one it must have no
        // effect, which shows that the valid flag decides and not the normal itself.
        for (TulvarGames::GroundProbe& probe : legs.probes) probe.hit.normal = V2f(0.0f, 1.0f);
        legs.preview.valid = c.previewValid;
        // The preview points the rays straight down where it decides.
        legs.preview.hit.normal = V2f(0.0f, 1.0f);
        // Lets every case begin in the same phase of the alternation.
        legs.alternateProbe = false;
        probe(r);
        EXPECT_EQ(legs.probes[MammalMovement::Rear].hit.hit, c.rearHits);
        EXPECT_EQ(legs.probes[MammalMovement::Front].hit.hit, c.frontHits);
        Node::destroy(r.node, false);
    }
}

TEST_F(MammalMovementTest, FallingSteeredTheLookAheadRunsAlongTheMotion) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    MammalRigOptions options;
    options.movement.previewDistFall = 0.1f;
    // The top of the block is exactly this far below the front wheel: its centre is 0.1 deeper and
    // its half height 0.1. While falling, the ray covers the way of 0.1 seconds at speed 20, which
    // is 2 units, so 1.9 is reached and 2.1 is not.
    for (f32 depth : {1.9f, 2.1f}) {
        SCOPED_TRACE(depth);
        Box2dFixture* below = fixtureOf(
            box("below", V2f(mammalRigWheelX, mammalRigWheelY - depth - 0.1f), V2f(0.3f, 0.1f), b2_staticBody));
        const MammalRig r = rig(options);
        r.machine->changeState(Symbol("fall"));
        // Steering points right while the body moves straight down. The hit below therefore shows
        // that the ray follows the motion and not the steering.
        r.steer(V2f(1.0f, 0.0f));
        r.body->setVelocityRecursive(V2f(0.0f, -20.0f / Box2dManager::physicsScale()));
        probe(r);
        EXPECT_EQ(r.legs->groundAhead(), depth < 2.0f) << "2 units straight down from the front wheel";
        EXPECT_EQ(r.legs->preview.valid, depth < 2.0f);
        Node::destroy(r.node, false);
        Node::destroy(below->getNode(), false);
    }
}

TEST_F(MammalMovementTest, ProbingRunsAboutEveryFiftiethOfASecond) {
    floor();
    const MammalRig r = rig();
    int probings = 0;
    bool last = r.legs->alternateProbe;
    // One second of fixed steps, one at a time: the flag toggles once per
    // probing.
    for (int i = 0; i < 180; ++i) {
        // The flag has to be read after each single step: two probings between readings would
        // switch it there and back and go uncounted.
        step();
        if (r.legs->alternateProbe != last) ++probings;
        last = r.legs->alternateProbe;
    }
    // A fiftieth of a second is 3.6 steps of 1/180. Probing on every fourth step gives 45 in the
    // second, carrying the remainder over gives 50; the bounds admit both.
    EXPECT_GE(probings, 45);
    EXPECT_LE(probings, 55);
}

TEST_F(MammalMovementTest, ObstaclesSoftGroundAndTheAdaptiveInclination) {
    MammalRigOptions options;
    options.movement.adaptiveGroundInclination = 0.5f;
    options.movement.adaptiveGroundDuration = 0.2f;
    const MammalRig r = rig(options);
    MammalMovement& legs = *r.legs;

    // Obstacles: a light dynamic body is none, a heavy one is.
    struct ObstacleCase {
        b2BodyType type;
        f32 mass;
        bool walkable;
        bool obstacle;
    };
    // Something walkable is no obstacle even when static, and a kinematic body of any listed mass
    // is none either. Among dynamic bodies the mass decides, with 1 too light and 5 heavy enough.
    for (const ObstacleCase& c :
         {ObstacleCase{b2_staticBody, 1.0f, false, true}, ObstacleCase{b2_dynamicBody, 1.0f, false, false},
          ObstacleCase{b2_dynamicBody, 5.0f, false, true}, ObstacleCase{b2_staticBody, 1.0f, true, false},
          ObstacleCase{b2_kinematicBody, 5.0f, false, false}}) {
        Box2dBody* thing = box("thing", V2f(30.0f, 30.0f), V2f(0.5f, 0.5f), c.type);
        if (c.type == b2_dynamicBody) {
            Box2dFixture* fixture = fixtureOf(thing);
            // The box has half sizes of 0.5 and so an area of 1, which makes its density equal to
            // its mass. The model mass has to be refreshed afterwards.
            fixture->setDensity(c.mass);
            thing->updateModelMass();
        }
        legs.preview.hit.hit = true;
        legs.preview.valid = c.walkable;
        legs.preview.hit.setFixture(fixtureOf(thing)->fixtures()[0]);
        EXPECT_EQ(legs.hasObstacleAhead(), c.obstacle) << c.type << " " << c.mass;
        Node::destroy(thing->getNode(), false);
    }

    // Soft ground asks for permeability; two heavy rocks under the wheels don't.
    Box2dFixture* rockA = fixtureOf(box("rockA", V2f(-30.0f, 30.0f), V2f(0.5f, 0.5f), b2_staticBody));
    Box2dFixture* rockB = fixtureOf(box("rockB", V2f(-32.0f, 30.0f), V2f(0.5f, 0.5f), b2_staticBody));
    rockA->getNode()->addTags(TulvarGames::GameTag::heavyRock, false);
    auto tagged = [&] {
        const std::vector<FixedSymbol> tags = r.torso->nodeFilter()->tags();
        return std::find(tags.begin(), tags.end(), FixedSymbol("softcollision")) != tags.end();
    };
    struct SoftCase {
        bool rearValid, frontValid, frontOnRock;
        bool soft;
    };
    // rockA under the rear wheel is a heavy rock in every case. One heavy rock is not enough to
    // make the ground hard: both wheels must be valid and both on such rocks. With no valid wheel
    // there is no ground at all, so it is not soft either.
    for (const SoftCase& c : {SoftCase{true, true, false, true}, SoftCase{true, true, true, false},
                              SoftCase{true, false, true, true}, SoftCase{false, true, true, true},
                              SoftCase{false, false, false, false}}) {
        legs.probes[MammalMovement::Rear].valid = c.rearValid;
        legs.probes[MammalMovement::Rear].hit.setFixture(rockA->fixtures()[0]);
        legs.probes[MammalMovement::Front].valid = c.frontValid;
        if (c.frontOnRock) rockB->getNode()->addTags(TulvarGames::GameTag::heavyRock, false);
        else rockB->getNode()->removeTags(TulvarGames::GameTag::heavyRock, false);
        legs.probes[MammalMovement::Front].hit.setFixture(rockB->fixtures()[0]);
        EXPECT_EQ(legs.standsOnSoftGround(), c.soft);
        EventManager::instance().send(r.node, "needPermeability", nullptr);
        EXPECT_EQ(tagged(), c.soft);
        // Reaching the path point takes the tag off again, so the next case starts untagged and
        // its result is its own.
        EventManager::instance().send(r.node, "pathPointReached", nullptr);
        EXPECT_FALSE(tagged());
    }

    // Heading into a steep soft platform raises the walkable limit for a while.
    r.machine->changeState(Symbol("run"));
    r.steer(V2f(1.0f, 0.0f));
    legs.preview.hit.hit = true;
    legs.preview.hit.soft = true;
    // The normal leans left against the steering to the right, so the mammal is running into the
    // slope.
    legs.preview.hit.normal = V2f(-0.8f, 0.6f);
    legs.update(UpdatePhase::FixedLogic);
    // The raised limit lies 0.01 above the normal's y of 0.6, so this slope fails the strict test.
    // The bodies follow, while the saved value stays 0.6 for the way back.
    EXPECT_NEAR(legs.groundInclination(), 0.61f, 1e-5f);
    EXPECT_NEAR(r.wheelBodies[0]->semipermeabilityAngle, 0.61f, 1e-5f);
    EXPECT_FLOAT_EQ(legs.savedGroundInclination(), 0.6f);
    // The exact comparison works because the timer puts the saved value back instead of
    // calculating a new one. It runs for 0.2 seconds, so one second is ample.
    ASSERT_TRUE(tickUntil([&] { return legs.groundInclination() == 0.6f; }, 1.0));
    EXPECT_FLOAT_EQ(r.wheelBodies[0]->semipermeabilityAngle, 0.6f);
    // Soft ground met head-on less steeply changes nothing.
    legs.preview.hit.normal = V2f(-0.3f, 0.95f);
    legs.update(UpdatePhase::FixedLogic);
    EXPECT_FLOAT_EQ(legs.groundInclination(), 0.6f);
}

TEST_F(MammalMovementTest, JumpPlanningFollowsTheBallisticFormulas) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    const MammalRig r = rig();
    // Sets the root's gravity scale to 1, so that the flight is worked out with exactly 10.
    r.body->body()->SetGravityScale(1.0f);
    MammalMovement& legs = *r.legs;
    // The root has to be at the origin, so that the coordinates of a target are also its offset
    // from the mammal.
    ASSERT_TRUE(mmtNear(r.body->position(), V2f(0.0f, 0.0f)));
    const f32 quarter = 0.78539816f;
    // On level ground a flight at 45 degrees covers speed squared over gravity. For 4 units under
    // gravity 10 that is a squared speed of 40, or about 6.32, with 4.4721 in each direction. A
    // limit of 10 allows it, a limit of 6 does not.
    EXPECT_NEAR(legs.jumpSpeed(V2f(4.0f, 0.0f), quarter), std::sqrt(40.0f), 1e-3f);
    V2f out;
    legs.jumpVelocity = 10.0f;
    EXPECT_TRUE(legs.jumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
    EXPECT_TRUE(mmtNear(out, V2f(4.4721f, 4.4721f)));
    legs.jumpVelocity = 6.0f;
    EXPECT_FALSE(legs.jumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
    EXPECT_TRUE(mmtNear(out, V2f(4.4721f, 4.4721f))) << "written also when false";
    // The apex lies 2 across and 1 up. The launch has to aim twice as high as the apex, at 2
    // across and 2 up, which is 45 degrees. A target to the left gives an angle beyond a right
    // angle.
    EXPECT_NEAR(legs.apexJumpAngle(V2f(2.0f, 1.0f)), quarter, 1e-5f);
    EXPECT_GT(legs.apexJumpAngle(V2f(-2.0f, 1.0f)), 1.5707964f);
    // A negative speed stands for no solution: at 45 degrees the flight stays below the line y =
    // x, so it cannot pass through (1, 3).
    EXPECT_LT(legs.jumpSpeed(V2f(1.0f, 3.0f), quarter), 0.0f) << "above the launch line";
    EXPECT_FALSE(legs.jumpVelocityTo(V2f(0.0f, 3.0f), out, quarter)) << "straight above";
    // The apex flight peaks at the apex: at its top the vertical speed is 0.
    legs.jumpVelocity = 10.0f;
    ASSERT_TRUE(legs.apexJumpVelocityTo(V2f(2.0f, 1.0f), out));
    // The time to the top is the vertical speed over gravity. With about 4.472 in each direction
    // that is 0.447 seconds, giving 4.472 * 0.447 = 2 across and 2 - 5 * 0.2 = 1 up, the apex
    // asked for.
    const f32 rise = out.y / 10.0f;
    EXPECT_NEAR(out.x * rise, 2.0f, 1e-3f);
    EXPECT_NEAR(out.y * rise - 5.0f * rise * rise, 1.0f, 1e-3f);
}

TEST_F(MammalMovementTest, TheCheckedJumpStopsAtAWallAndLandsOnlyAtTheTarget) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    const f32 quarter = 0.78539816f;
    {
        // A wall across the third segment (x from 1.6 to 2.4 of a flight to (4, 0)).
        box("wall", V2f(2.0f, 0.0f), V2f(0.05f, 5.0f), b2_staticBody);
        const MammalRig r = rig();
        V2f out;
        EXPECT_FALSE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
        // The flight is checked in five segments of 0.8 in x. The wall at 2 blocks the third one,
        // from 1.6 to 2.4, so the list has the start and the ends of three segments, and the check
        // goes no further.
        EXPECT_EQ(r.legs->trajectoryPoints.size(), 4u);
        Node::destroyAll();
    }
    {
        // Ground whose top is the target's height, past the fourth segment.
        box("landing", V2f(5.0f, -1.0f), V2f(1.5f, 1.0f), b2_staticBody);
        const MammalRig r = rig();
        V2f out;
        EXPECT_TRUE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
        // The ground starts at x 3.5, while the fourth segment ends at 3.2, so contact can come
        // only in the last one. All five segments are run through and with the start make six
        // points, the last being the target.
        ASSERT_EQ(r.legs->trajectoryPoints.size(), 6u);
        EXPECT_TRUE(mmtNear(r.legs->trajectoryPoints.back(), V2f(4.0f, 0.0f), 5e-5f));
        r.legs->jumpVelocity = 1.0f;
        EXPECT_FALSE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
        // When the speed limit already rules the jump out, the points of the earlier flight are
        // dropped, so no old path is taken for the present one.
        EXPECT_TRUE(r.legs->trajectoryPoints.empty());
    }
}

TEST_F(MammalMovementTest, TheDebugPhaseDrawsTheCheckedFlightAndTheRaysWhenAsked) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    KestraneTest::DebugDrawScene scene;
    const MammalRig r = rig();
    auto colourOf = [](const QueuedDebugDraw& draw) { return draw.vertexColour(0); };
    V2f out;
    ASSERT_TRUE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, 0.78539816f));
    ASSERT_EQ(r.legs->trajectoryPoints.size(), 6u);
    r.legs->update(UpdatePhase::DebugDraw);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(draws.size(), 6u) << "five cyan segments and the white steering line";
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(colourOf(draws[i]).r, 0.0f);
        EXPECT_FLOAT_EQ(colourOf(draws[i]).g, 1.0f);
        EXPECT_FLOAT_EQ(colourOf(draws[i]).b, 1.0f);
    }
    // Full red tells the steering line from the cyan segments, which have none.
    EXPECT_FLOAT_EQ(colourOf(draws[5]).r, 1.0f);
    // Moves on to a new frame so that the next check does not count these draws again.
    scene.nextFrame();

    // A failed plain check leaves nothing to draw.
    r.legs->jumpVelocity = 1.0f;
    EXPECT_FALSE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, 0.78539816f));
    r.legs->update(UpdatePhase::DebugDraw);
    EXPECT_TRUE(scene.queued().empty());
    scene.nextFrame();

    // The wheel rays in red while the debug stage is on.
    Tulvar::instance().setDebugStageActive(true);
    // A single probing with the debug stage on has to queue exactly the two wheel rays.
    probe(r);
    draws = scene.queued();
    ASSERT_EQ(draws.size(), 2u);
    for (const QueuedDebugDraw& draw : draws) {
        EXPECT_FLOAT_EQ(colourOf(draw).r, 1.0f);
        EXPECT_FLOAT_EQ(colourOf(draw).g, 0.0f);
    }
    scene.nextFrame();
}

// ---- Locomotion: the drive measured as the rig's change of momentum over
// one world step, without gravity or contacts, divided by the root's model
// mass (what massIndependent multiplies by): the force the update applied.
class MammalDriveTest : public MammalMovementTest {
protected:
    void SetUp() override {
        MammalMovementTest::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    static V2f momentum(const MammalRig& r) {
        V2f p(0.0f, 0.0f);
        for (Box2dBody* body : {r.body, r.wheelBodies[0], r.wheelBodies[1]}) {
            const V2f v = body->velocity();
            p = V2f(p.x + body->mass() * v.x, p.y + body->mass() * v.y);
        }
        return p;
    }
    // One locomotion update and one world step of 1/180 s.
    static V2f appliedForce(const MammalRig& r) {
        // update() hands the force to the bodies, and the world step turns it into motion.
        // Stepping the Box2D world directly keeps the engine's other updates out of the
        // measurement. Dividing by the step time is the factor 180: a rise in momentum of
        // modelMass / 18 reads as a force of 10.
        const V2f before = momentum(r);
        r.legs->update(UpdatePhase::FixedLogic);
        world().Step(1.0f / 180.0f, 8, 3);
        const V2f after = momentum(r);
        const f32 scale = 180.0f / r.body->modelMass();
        return V2f((after.x - before.x) * scale, (after.y - before.y) * scale);
    }
    // A wheel probe standing on ground of that normal; with grip it names
    // a far-away fixture, without it none.
    static void stand(const MammalRig& r, int side, V2f normal, b2Fixture* ground) {
        // There is no ground in these tests, so the probe is filled in by hand. A null fixture
        // still drives the wheel but gives no grip, which lets a case look at the drive without
        // it.
        TulvarGames::GroundProbe& probe = r.legs->probes[side];
        probe.valid = true;
        probe.hit.hit = true;
        probe.hit.normal = normal;
        probe.hit.setFixture(ground);
    }
};

TEST_F(MammalDriveTest, TheDriveBrakesSteersFollowsTheSlopeGripsAndSwims) {
    // 500 units below the rig this body cannot touch a wheel; it only supplies a fixture for the
    // probes to name.
    b2Fixture* farGround = fixtureOf(box("far", V2f(0.0f, -500.0f), V2f(1.0f, 1.0f), b2_staticBody))->fixtures()[0];
    // Half the square root of 2, for a slope of 45 degrees. Stopping a fall of 3 asks for (0, 30),
    // which points away from the slope, so only the part along it stays: 30 * 0.7071 = 21.2, or
    // (15, 15). Stopping a rise asks for (0, -30) into the slope, and that is applied whole.
    const f32 r2 = 0.70710678f;
    struct Case {
        const char* what;
        const char* state;
        V2f steer;  // (0, 0): the pilot off
        V2f velocity;
        V2f normal;
        bool rear, front, grip;
        V2f force;
    };
    // The forces can be worked out by hand. Braking from 5 gives 50 for each wheel, so -100 for
    // two. Steering wants 15 from rest and one wheel gives 150, ten times the gap. Swimming wants
    // -10 and has -4, so (-10 + 4) * 5 = -30, whatever the wheels touch.
    const std::vector<Case> cases = {
        {"standing still brakes once per wheel", "idle", {0, 0}, {5, 0}, {0, 1}, true, true, false, {-100, 0}},
        {"grip presses along -n per wheel", "idle", {0, 0}, {0, 0}, {0, 1}, true, true, true, {0, -20}},
        {"steering right at run speed 15", "run", {1, 0}, {0, 0}, {0, 1}, false, true, false, {150, 0}},
        {"a change upward off the slope goes along it", "idle", {0, 0}, {0, -3}, {-r2, r2}, true, false, false,
         {15, 15}},
        {"a change into the slope is applied whole", "idle", {0, 0}, {0, 3}, {-r2, r2}, true, false, false,
         {0, -30}},
        {"no valid wheel, no drive", "idle", {1, 0}, {0, 0}, {0, 1}, false, false, false, {0, 0}},
        {"falling has no drive", "fall", {1, 0}, {0, 0}, {0, 1}, true, true, true, {0, 0}},
        {"swimming left", "swim", {-1, 0}, {-4, 0}, {0, 1}, true, true, true, {-30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MammalRigOptions options;
        options.movement.runSpeedFactor = 1.5f;
        options.movement.swimSpeed = 10.0f;
        options.movement.swimForce = 5.0f;
        // A negative delay turns pinning off; a pinned wheel would add its joint's force to the
        // measured one.
        options.movement.stickyDelay = -1.0f;
        const MammalRig r = rig(options);
        r.machine->changeState(Symbol(c.state));
        ASSERT_EQ(r.state(), c.state);
        if (c.steer.x != 0.0f || c.steer.y != 0.0f) r.steer(c.steer);
        // Wheels and root start with the same velocity, so their joints have no difference to even
        // out during the measured step.
        r.body->setVelocityRecursive(c.velocity);
        if (c.rear) stand(r, 0, c.normal, c.grip ? farGround : nullptr);
        if (c.front) stand(r, 1, c.normal, c.grip ? farGround : nullptr);
        const V2f force = appliedForce(r);
        EXPECT_TRUE(mmtNear(force, c.force, 0.05f)) << force.x << ", " << force.y;
        Node::destroy(r.node, false);
    }
}

TEST_F(MammalDriveTest, APendingJumpBrakesOnBothSidesAlongTheirLastNormals) {
    const MammalRig r = rig();
    r.machine->changeState(Symbol("jump"));
    ASSERT_TRUE(r.legs->jumpRequested) << "entering jump asks for it";
    r.steer(V2f(1.0f, 0.0f));
    r.body->setVelocityRecursive(V2f(2.0f, 0.0f));
    // The normals are set but the probes are not marked valid. The braking still comes, 20 from
    // each side for a speed of 2, and the steering to the right adds nothing while the jump is
    // pending.
    for (TulvarGames::GroundProbe& probe : r.legs->probes) probe.hit.normal = V2f(0.0f, 1.0f);
    const V2f force = appliedForce(r);
    EXPECT_TRUE(mmtNear(force, V2f(-40.0f, 0.0f), 0.05f)) << force.x << ", " << force.y;
}

TEST_F(MammalDriveTest, TurnsRoundAboveTheThresholdAgainstItsFacing) {
    struct Case {
        const char* state;
        bool mirrored;
        f32 vx;
        bool flips;
    };
    // A mirrored mammal faces left, so moving right goes against its facing. Walking or running,
    // 3.5 is enough to turn and 2.5 is not. Swimming needs more: 3.5 fails and 9.5 turns. Moving
    // the way it faces does not turn it, nor does drifting in "idle".
    for (const Case& c : {Case{"walk", true, 3.5f, true}, Case{"walk", true, 2.5f, false},
                          Case{"run", false, -3.5f, true}, Case{"walk", false, 3.5f, false},
                          Case{"swim", true, 3.5f, false}, Case{"swim", true, 9.5f, true},
                          Case{"idle", true, 9.5f, false}}) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.vx));
        const MammalRig r = rig();
        r.machine->changeState(Symbol(c.state));
        if (c.mirrored) r.controller->setFlipped(true);
        r.body->setVelocityRecursive(V2f(c.vx, 0.0f));
        r.legs->update(UpdatePhase::FixedLogic);
        // setFlipped() mirrors at once and leaves flipTarget at 0, so a nonzero value means that
        // the update itself began a turn.
        EXPECT_EQ(r.controller->flipTarget != 0.0f, c.flips);
        Node::destroy(r.node, false);
    }
}

TEST_F(MammalDriveTest, TheAirbornePostureFollowsTheFlightWithinItsLimit) {
    MammalRigOptions options;
    options.movement.maxJumpPostureAngle = 30.0f;
    options.movement.postureFactor = 0.5f;
    const MammalRig r = rig(options);
    r.machine->changeState(Symbol("fall"));
    r.body->setVelocityRecursive(V2f(10.0f, -10.0f));
    r.legs->update(UpdatePhase::FixedLogic);
    ASSERT_TRUE(r.animator->isRemoteControlled());
    // A reference and not a copy: the later checks read what the following updates write here.
    const Animation::Keyframe& record = r.animator->startPose;
    // The flight points 45 degrees downward and is limited to 30. A posture factor of 0.5 takes
    // half of that, so the target is -15 degrees, about -0.262 radians.
    EXPECT_NEAR(record.target(), 0.5f * -30.0f * 0.017453292f, 1e-4f);
    EXPECT_FLOAT_EQ(record.maxTorqueFactor(), 100.0f);
    EXPECT_FALSE(r.animator->mirrorTargets);

    // In "jump" with no request pending the whole gap closes, and the
    // update ends there: a valid wheel does not bring the ground posture.
    r.machine->changeState(Symbol("jump"));
    // Entering "jump" raised the request, so it is cleared here to get the part of the jump after
    // take-off. The target then goes the full way to -30 degrees, about -0.524 radians.
    r.legs->jumpRequested = false;
    r.legs->probes[1].valid = true;
    r.legs->probes[1].hit.normal = V2f(0.0f, 1.0f);
    r.legs->update(UpdatePhase::FixedLogic);
    EXPECT_NEAR(record.target(), -30.0f * 0.017453292f, 1e-4f);
    // The ground posture sets mirrorTargets and the airborne one does not, so this flag tells
    // which of them wrote last.
    EXPECT_FALSE(r.animator->mirrorTargets);

    // Grabbed: the posture goes back to the animation.
    r.machine->changeState(Symbol("dead"));
    r.legs->update(UpdatePhase::FixedLogic);
    EXPECT_FALSE(r.animator->isRemoteControlled()) << "a dead mammal hands remote control back";
}

TEST_F(MammalDriveTest, TheGroundPostureHasADeadZoneUnlessTheGroundAheadIsWalkable) {
    struct Case {
        f32 tilt;
        f32 deadZone;
        bool previewValid;
        f32 torque;
    };
    const f32 halfPi = 1.5707964f;
    // Between the dead zone and a right angle the torque rises evenly from 0 to 100: a tilt
    // halfway, about 0.885 with a dead zone of 0.2, gives 50, and more than a right angle stays at
    // 100. Walkable ground ahead gives the full torque even at 0.1. A dead zone as wide as the
    // right angle leaves no range to divide by and gives 0.
    for (const Case& c : {Case{0.1f, 0.2f, false, 0.0f}, Case{halfPi, 0.2f, false, 100.0f},
                          Case{2.0f, 0.2f, false, 100.0f}, Case{0.1f, 0.2f, true, 100.0f},
                          Case{(0.2f + halfPi) / 2.0f, 0.2f, false, 50.0f}, Case{1.0f, halfPi, false, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.tilt) + " in " + std::to_string(c.deadZone));
        MammalRigOptions options;
        options.movement.torqueDeadZone = c.deadZone;
        options.movement.stickyDelay = -1.0f;
        const MammalRig r = rig(options);
        r.machine->changeState(Symbol("walk"));
        r.body->setAngle(c.tilt);
        for (TulvarGames::GroundProbe& probe : r.legs->probes) {
            probe.valid = true;
            probe.hit.normal = V2f(0.0f, 1.0f);
        }
        r.legs->preview.valid = c.previewValid;
        r.legs->preview.hit.normal = V2f(0.0f, 1.0f);
        r.legs->update(UpdatePhase::FixedLogic);
        EXPECT_NEAR(r.animator->startPose.maxTorqueFactor(), c.torque, 0.5f);
        // The target is 0 because the ground is level; the body's own tilt affects the torque, not
        // the aim.
        EXPECT_NEAR(r.animator->startPose.target(), 0.0f, 1e-5f);
        EXPECT_TRUE(r.animator->mirrorTargets);
        Node::destroy(r.node, false);
    }
}

// ---- Jumps ----

TEST_F(MammalMovementTest, AJumpFacesItsDirectionAndAHeldLoadOfEqualMassDoublesTheImpulse) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    MammalRigOptions options;
    options.grabber = true;
    const MammalRig r = rig(options);
    // The negative x is what makes the unmirrored mammal turn to the left.
    r.pilot->requestedJump = V2f(-5.0f, 8.0f);
    r.legs->jumpRequested = true;
    r.legs->jump();
    EXPECT_FALSE(r.legs->jumpRequested);
    EXPECT_TRUE(r.controller->isMirrored()) << "mirrored at once";
    EXPECT_TRUE(mmtNear(mmtRigVelocity(r), V2f(-5.0f, 8.0f), 1e-3f)) << "the wheels are launched too";

    // A load whose model mass equals the whole mammal's, wheels included.
    Box2dBody* load = makeBody("load", V2f(0.0f, 30.0f), V2f(0.0f, 0.0f));
    // The box covers 0.4, so this density makes it as heavy as the whole rig if the root weighs
    // 0.4. The assertion below checks that, since the doubling rests on it.
    addBox(load->getNode(), V2f(0.5f, 0.2f), mmtRigMass(r) / r.body->mass());
    load->updateModelMass();
    ASSERT_NEAR(load->modelMass(), mmtRigMass(r), 1e-4f);
    r.grabber->hold(load->getNode());
    // The impulse is sized for rig and load together, twice the rig's mass, while the measured
    // velocity covers the rig's three bodies. Hence twice (-5, 8).
    r.legs->jump();
    EXPECT_TRUE(mmtNear(mmtRigVelocity(r), V2f(-10.0f, 16.0f), 1e-3f));

    // A held object without a body jumps as nothing held; one without a
    // fixture adds no ignored group.
    r.grabber->hold(Node::create("feather", Symbol()));
    r.legs->jump();
    // Back to the single velocity after the doubled one: a jump replaces the motion the rig had
    // instead of adding to it.
    EXPECT_TRUE(mmtNear(mmtRigVelocity(r), V2f(-5.0f, 8.0f), 1e-3f));
    std::vector<i16> groups;
    r.legs->collectIgnoredGroups(groups);
    EXPECT_EQ(groups, std::vector<i16>{-1});
    // No check follows. The probing while falling has to get through with a held node that has no
    // fixture.
    r.machine->changeState(Symbol("fall"));
    probe(r);
}

TEST_F(MammalMovementTest, AJumpWithAPlannedVelocityLandsNearItsTarget) {
    floor();
    const MammalRig r = rig();
    // Lets the rig settle on its wheels first, so that the start position is the one it takes off
    // from.
    run(0.5);
    const V2f start = r.body->position();
    const V2f target(start.x + 4.0f, start.y);
    ASSERT_TRUE(jumpToward(r, target));
    // Waits for the descent first. A wheel's contact flag outlasts its last touch by a tenth of a
    // second, so the next wait could otherwise end at take-off.
    ASSERT_TRUE(tickUntil([&] { return r.body->velocity().y < 0.0f; }, 2.0));
    // Where it comes down a wheel touches the ground (it slides on after,
    // with nothing braking it in "jump").
    ASSERT_TRUE(tickUntil([&] { return r.legs->probes[0].wheelContact || r.legs->probes[1].wheelContact; }, 3.0));
    EXPECT_NEAR(r.body->position().x, target.x, 0.3f);
}

TEST_F(MammalMovementTest, AJumpPlannedOverAThreeUnitGapClearsIt) {
    // The near floor ends just past the front wheel; the far one starts
    // three units on.
    const f32 nearEdge = mammalRigWheelX + mammalRigWheelRadius + 0.05f;
    const f32 farEdge = nearEdge + 3.0f;
    // Centre and half width are both 20 from the edge, so this floor ends exactly at nearEdge and
    // the next begins exactly at farEdge.
    floor(mammalRigGroundTop, nearEdge - 20.0f, 20.0f);
    floor(mammalRigGroundTop, farEdge + 20.0f, 20.0f);
    const MammalRig r = rig();
    run(0.5);
    const V2f start = r.body->position();
    // Aimed so that the whole rig comes down beyond the far edge.
    const V2f target(farEdge + mammalRigWheelX + 0.5f, start.y);
    // The target is for the root. The rear wheel trails it by mammalRigWheelX, so it is meant to
    // come down 0.5 past the far edge.
    ASSERT_TRUE(jumpToward(r, target));
    // The wheels weigh in: launched with the root's mass alone, the rig
    // comes down short, against the far floor's side.
    ASSERT_TRUE(tickUntil([&] { return r.body->velocity().y < 0.0f; }, 2.0));
    // Stops 0.25 above the starting height, before the landing can push or slide the wheels, so
    // the next check looks at the flight itself.
    ASSERT_TRUE(tickUntil([&] { return r.body->position().y <= start.y + 0.25f; }, 3.0));
    EXPECT_GT(r.wheelBodies[0]->position().x, farEdge) << "the rear wheel came down in the gap";
    run(0.5);
    // Half a second later a rig that had slipped into the gap would be well below its starting
    // height.
    EXPECT_GT(r.body->position().y, start.y - 0.2f) << "on the far floor, not in the gap";
}

// ---- Scenarios on the real machine ----

TEST_F(MammalMovementTest, SteeredOnFlatGroundItReachesRunSpeedUpright) {
    floor();
    MammalRigOptions options;
    options.movement.walkSpeed = 4.0f;
    const MammalRig r = rig(options);
    run(0.3);
    r.steer(V2f(1.0f, 0.0f));
    ASSERT_TRUE(tickUntil([&] { return r.body->velocity().x > 3.8f; }, 4.0)) << r.body->velocity().x;
    // Runs on after the speed is first reached, to show that it settles at 4 instead of shooting
    // past.
    run(0.5);
    EXPECT_NEAR(r.body->velocity().x, 4.0f, 0.3f);
    EXPECT_NEAR(r.body->angle(), 0.0f, 0.1f);
    EXPECT_TRUE(r.legs->nearGround());
    EXPECT_TRUE(r.state() == "run" || r.state() == "walk") << r.state();
}

TEST_F(MammalMovementTest, OffALedgeItFallsLandsAndIdlesAgain) {
    floor(mammalRigGroundTop - 3.0f);
    const MammalRig r = rig();
    bool fell = false;
    ASSERT_TRUE(tickUntil(
        [&] {
            // Remembers the fall. The wait must not end on an "idle" from before it, so both have
            // to be seen in this order.
            fell = fell || r.state() == "fall";
            return fell && r.state() == "idle";
        },
        4.0))
        << r.state();
    run(0.5);
    EXPECT_EQ(r.state(), "idle");
    EXPECT_TRUE(r.legs->nearGround());
    // On the usual ground the root stands at y 0; this floor is 3 lower.
    EXPECT_NEAR(r.body->position().y, -3.0f, 0.1f) << "standing on the ground below";
    EXPECT_NEAR(r.body->angle(), 0.0f, 0.1f);
}

// The ground a mammal walks on goes between two probing updates: the
// probes no longer name its fixture (whose memory Box2D gives to the next
// fixture it makes), the fixed steps in between read nothing of it, and
// the mammal falls to the ground below and stands there.
TEST_F(MammalMovementTest, GroundDestroyedUnderAWalkingMammalIsNoLongerNamedByItsProbes) {
    Box2dFixture* walkedOn = floor();
    floor(mammalRigGroundTop - 3.0f, 0.0f, 40.0f);
    const MammalRig r = rig();
    run(0.3);
    r.steer(V2f(1.0f, 0.0f));
    run(0.5);
    ASSERT_TRUE(r.legs->nearGround());
    // Kept as an address to compare with before the ground goes. It is not used after that, since
    // the fixture behind it is gone.
    const b2Fixture* before = walkedOn->fixtures().front();
    ASSERT_EQ(r.legs->probes[MammalMovement::Front].hit.fixture(), before);
    ASSERT_EQ(r.legs->probes[MammalMovement::Rear].hit.fixture(), before);
    // The look-ahead names the same ground as an obstacle's face.
    r.legs->preview.valid = false;
    // Set by hand as a hit that is not walkable on a static body, so that the look-ahead also
    // names the ground that is about to go.
    r.legs->preview.hit.hit = true;
    r.legs->preview.hit.setFixture(walkedOn->fixtures().front());
    ASSERT_TRUE(r.legs->hasObstacleAhead());

    Node::destroy(walkedOn->getNode(), false);
    // A new fixture may take the freed memory at once.
    Box2dFixture* newcomer = fixtureOf(box("newcomer", V2f(100.0f, 100.0f), V2f(1.0f, 1.0f), b2_staticBody));
    ASSERT_NE(newcomer, nullptr);
    // Being null is the one clear sign here. Comparing with the old address would prove little, as
    // the newcomer may have been given the same memory.
    for (int side : {MammalMovement::Front, MammalMovement::Rear})
        EXPECT_EQ(r.legs->probes[side].hit.fixture(), nullptr) << side;
    EXPECT_EQ(r.legs->preview.hit.fixture(), nullptr);
    EXPECT_FALSE(r.legs->hasObstacleAhead());

    bool fell = false;
    EXPECT_TRUE(tickUntil(
        [&] {
            // The flag is needed because the ground can still count as near when the wait begins.
            fell = fell || !r.legs->nearGround();
            return fell && r.legs->nearGround();
        },
        4.0));
    // Standing on the lower floor puts the root near -3, so -2 leaves room and still rules out the
    // old height.
    EXPECT_LT(r.body->position().y, -2.0f) << "on the ground below";
}

// ---- Pins, the soft-collision switch and saving ----

TEST_F(MammalMovementTest, ARestingWheelIsPinnedAfterTheDelayAndAStateChangeDropsThePin) {
    floor();
    struct Case {
        f32 delay;
        bool underwater;
        bool pins;
    };
    // The first case pins. The other two differ from it in one point each, a negative delay and
    // the underwater tag, so each shows that its one condition prevents the pin.
    for (const Case& c : {Case{0.05f, false, true}, Case{-1.0f, false, false}, Case{0.05f, true, false}}) {
        SCOPED_TRACE(std::to_string(c.delay) + (c.underwater ? " underwater" : ""));
        MammalRigOptions options;
        options.movement.stickyDelay = c.delay;
        const MammalRig r = rig(options);
        if (c.underwater) r.node->addTags(TulvarGames::GameTag::underwater, false);
        // The result is not checked: in the cases without pins the wait is meant to run its full
        // second, so that a late pin would still be seen.
        tickUntil([&] { return r.sticky[0]->joint() && r.sticky[1]->joint(); }, 1.0);
        EXPECT_EQ(r.sticky[0]->joint() != nullptr, c.pins);
        EXPECT_EQ(r.sticky[1]->joint() != nullptr, c.pins);
        if (c.pins) {
            // Put to sleep by hand, because dropping the pins also has to wake the body; asleep it
            // would not be simulated and could not set off.
            r.body->body()->SetAwake(false);
            EventManager::instance().send(r.node, "stateChanged", nullptr);
            EXPECT_EQ(r.sticky[0]->joint(), nullptr);
            EXPECT_EQ(r.sticky[1]->joint(), nullptr);
            EXPECT_TRUE(r.body->body()->IsAwake());
        }
        Node::destroy(r.node, false);
        tick();
    }
}

TEST_F(MammalMovementTest, TheSoftCollisionTagGoesOnAndOffAndItsTimerChangesNothingLater) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    const MammalRig r = rig();
    auto tagged = [&](Box2dFixture* fixture) {
        const std::vector<FixedSymbol> tags = fixture->nodeFilter()->tags();
        return std::find(tags.begin(), tags.end(), FixedSymbol("softcollision")) != tags.end();
    };
    const std::vector<Box2dFixture*> fixtures = {r.torso, r.wheelFixtures[0], r.wheelFixtures[1]};
    EXPECT_TRUE(r.legs->isSemipermeable());
    r.legs->setSoftCollisionFilter(true, 0.5f);
    for (Box2dFixture* fixture : fixtures) EXPECT_TRUE(tagged(fixture));
    EXPECT_FALSE(r.legs->isSemipermeable()) << "its timer runs";
    run(0.2);
    // The tag goes after 0.2 seconds, but the timer of 0.5 is left running. When it ends it must
    // find the tag gone and leave it so.
    r.legs->setSoftCollisionFilter(false, 0.0f);
    for (Box2dFixture* fixture : fixtures) EXPECT_FALSE(tagged(fixture));
    EXPECT_TRUE(TaskManager::instance().isScheduled(r.legs->softCollisionTask())) << "the timer stays";
    ASSERT_TRUE(tickUntil([&] { return !TaskManager::instance().isScheduled(r.legs->softCollisionTask()); }, 1.0));
    for (Box2dFixture* fixture : fixtures) EXPECT_FALSE(tagged(fixture));
    // The answer follows the timer and not the tag: it was false while the timer ran and is true
    // again once it has ended.
    EXPECT_TRUE(r.legs->isSemipermeable());
}

TEST_F(MammalMovementTest, ContactsKeepAWheelInContactUntilATenthAfterTheLast) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    const MammalRig r = rig();
    Box2dFixture* other = fixtureOf(box("pebble", V2f(0.0f, -40.0f), V2f(0.1f, 0.1f), b2_staticBody));
    // The two fixtures lie far apart and do not touch. The contact is made up for the event, so
    // the test alone decides when the wheel is hit.
    ContactInfo contact(r.wheelFixtures[1]->fixtures()[0], other->fixtures()[0]);
    auto touch = [&] {
        EventManager::instance().getNodeEvent(r.wheels[1], "onPostSolveCollision")->send(&contact, PayloadKind::Contact);
    };
    touch();
    EXPECT_TRUE(r.legs->probes[MammalMovement::Front].wheelContact);
    EXPECT_FALSE(r.legs->probes[MammalMovement::Rear].wheelContact);
    const f64 first = engine.gameTime();
    // Halfway through the tenth the second touch starts it over. Counted from the first one, the
    // flag would drop 0.05 seconds after the second, and the lower bound below would fail.
    tickUntil([&] { return engine.gameTime() >= first + 0.05; });
    touch();
    const f64 second = engine.gameTime();
    ASSERT_TRUE(tickUntil([&] { return !r.legs->probes[MammalMovement::Front].wheelContact; }, 1.0));
    // The flag is looked at once per tick, so it may be seen to drop up to two frames of 1/60
    // late; the small allowance on the lower bound is for rounding.
    EXPECT_GE(engine.gameTime() - second, 0.1 - 1e-3);
    EXPECT_LT(engine.gameTime() - second, 0.1 + 2.0 / 60.0);
}

TEST_F(MammalMovementTest, ASaveGetsTheSavedValuesWithoutPinOrSoftCollisionTag) {
    floor();
    MammalRigOptions options;
    options.movement.walkSpeed = 6.0f;
    options.movement.groundInclination = 0.5f;
    const MammalRig r = rig(options);
    // A pin has to exist first, or its absence after the save would mean nothing.
    ASSERT_TRUE(tickUntil([&] { return r.sticky[0]->joint() != nullptr; }, 1.0));
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        // Overrides, pins and tag are all temporary, and the save must not contain them. No frame
        // runs between the event and the checks, so the clean-up has to happen within the event
        // itself.
        r.legs->setWalkSpeed(2.0f);  // a brain behaviour's override
        r.legs->setGroundInclination(0.9f);
        r.legs->setSoftCollisionFilter(true, -1.0f);
        EventManager::instance().send(nullptr, event, nullptr);
        EXPECT_FLOAT_EQ(r.legs->walkSpeed(), 6.0f);
        EXPECT_FLOAT_EQ(r.legs->groundInclination(), 0.5f);
        EXPECT_EQ(r.sticky[0]->joint(), nullptr);
        EXPECT_EQ(r.sticky[1]->joint(), nullptr);
        const std::vector<FixedSymbol> tags = r.torso->nodeFilter()->tags();
        EXPECT_EQ(std::find(tags.begin(), tags.end(), FixedSymbol("softcollision")), tags.end());
        std::unique_ptr<Component::Def> def(r.legs->createDef());
        // createDef() takes the current value, so 6 comes out because the event put the override
        // of 2 back before.
        EXPECT_FLOAT_EQ(static_cast<MammalMovement::Def*>(def.get())->walkSpeed, 6.0f);
    }
}

// ---- Rig parts that go first ----

TEST_F(MammalMovementTest, ARigPartThatGoesStopsTheWorkAndAGoneStickyJointIsSkipped) {
    floor();
    const MammalRig r = rig();
    run(0.3);
    ASSERT_TRUE(r.legs->canMove());
    // The sticky joint of the rear wheel goes: pinning skips that wheel.
    r.sticky[0]->getNode()->removeComponent(r.sticky[0], true);
    // Long enough for the pinning to come round again with one joint missing. The state change
    // after it makes the release pass over the same gap.
    run(0.3);
    EventManager::instance().send(r.node, "stateChanged", nullptr);
    // The front wheel goes with its suspension, as the editor deletes it.
    testing::internal::CaptureStderr();
    // Destroying the suspension takes the wheel below it along, so the movement loses a part that
    // it bound at its start.
    Node::destroy(r.wheels[1]->parent(), false);
    run(0.3);
    r.steer(V2f(1.0f, 0.0f));
    run(0.3);
    // Jump, filter and save are called with the wheel gone. Each has to return without reaching
    // for the lost part, even though only the log and canMove() are checked.
    r.legs->jump();
    r.legs->setSoftCollisionFilter(true, 0.5f);
    EventManager::instance().send(nullptr, "userDataSaved", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the rig lacks a part"), std::string::npos) << log;
    EXPECT_FALSE(r.legs->canMove());
}

} // namespace
} // namespace KestraneTest
