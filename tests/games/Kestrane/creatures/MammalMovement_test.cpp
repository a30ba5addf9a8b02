// The mammals' ground movement on a real rig stepped by the engine's fixed
// step: how it binds the rig, its readings, the ground probes, the jump
// planning, the drive, posture and turning, jumps, pins and the soft
// collision switch, what a save gets, and rig parts that go first.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "../../../support/MammalRig.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/SoftCollision.h"
#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::MammalMovement;

bool mmtNear(V2f a, V2f b, f32 tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

class MammalMovementTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TaskManager::instance().setTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        Tulvar::instance().setDebugStageActive(false);
        CollisionWorldFixture::TearDown();
    }
    // One frame, then the frame's task pass.
    void tick() {
        frame();
        TaskManager::instance().update();
    }
    bool tickUntil(const std::function<bool()>& done, f64 seconds = 5.0) {
        for (f64 t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // Static ground whose top lies at the height, wide enough for any walk.
    static Box2dFixture* floor(f32 top = mammalRigGroundTop, f32 x = 0.0f, f32 halfWidth = 40.0f) {
        return fixtureOf(box("floor", V2f(x, top - 1.0f), V2f(halfWidth, 1.0f), b2_staticBody));
    }
    MammalRig rig(MammalRigOptions options = MammalRigOptions()) {
        MammalRig r = buildMammalRig(options);
        r.body->setAllowSleep(false);
        return r;
    }
    // One probing update now, whatever the update period left.
    static void probe(const MammalRig& r) { r.legs->update(UpdatePhase::FixedMotion); }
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
        EXPECT_EQ(r.wheels[0]->parent()->parent() == r.node, !withBack);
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
        for (PoolHandle task : owned) {
            EXPECT_TRUE(tasks.isValid(task));
            EXPECT_FALSE(tasks.isScheduled(task));
        }
        legs.release();
        tasks.update();
        for (PoolHandle task : owned) EXPECT_FALSE(tasks.isValid(task));
        Node::destroyAll();
    }
}

TEST_F(MammalMovementTest, TheInclinationOfTheDefReachesTheBodiesOnlyAtStageThree) {
    const MammalRig r = rig();
    MammalMovement::Def def;
    def.groundInclination = 0.8f;
    r.legs->readDef(&def, false);
    EXPECT_FLOAT_EQ(r.wheelBodies[1]->semipermeabilityAngle, 0.8f) << "past stage 3 the bodies follow at once";

    auto* early = static_cast<MammalMovement*>(
        r.node->addComponent(static_cast<u16>(MammalMovement::s_componentType.id), nullptr));
    def.groundInclination = 0.45f;
    early->readDef(&def, true);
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
    for (const JumpCase& c : {JumpCase{{0.5f, 0.0f}, true}, JumpCase{{-0.5f, 0.0f}, true},
                              JumpCase{{0.0f, 0.1f}, true}, JumpCase{{0.0f, -3.0f}, false},
                              JumpCase{{0.0f, 0.0f}, false}}) {
        r.pilot->requestedJump = c.jump;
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
    r.pilot->setEnabled(false);
    r.pilot->isJumping = true;
    EXPECT_FALSE(legs.isBraking()) << "jumping";
    r.pilot->isJumping = false;
    r.body->setVelocity(V2f(0.05f, 0.0f));
    EXPECT_FALSE(legs.isBraking()) << "below brakeThreshold";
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
        bool read = !c.moves;
        EXPECT_TRUE(r.node->getComponentProperty("MammalMovement", "canMove", &read));
        EXPECT_EQ(read, c.moves) << c.state;
    }
}

TEST_F(MammalMovementTest, ARigWithoutARequiredPartIsLoggedOnceAndCannotMove) {
    floor();
    MammalRigOptions options;
    options.animator = false;
    testing::internal::CaptureStderr();
    const MammalRig r = rig(options);
    run(0.2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("MammalMovement on mammal: the rig lacks a part"), std::string::npos) << log;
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
    r.legs->setSavedGroundInclination(1.0f);
    probe(r);
    EXPECT_FALSE(r.legs->nearGround()) << "normal y 1 is not above 1";
    TulvarGames::TerrainHit hit;
    hit.hit = true;
    hit.normal = V2f(0.8f, 0.6f);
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
    const V2f rearAt(-mammalRigWheelX - reach, mammalRigWheelY - reach);
    const V2f frontAt(mammalRigWheelX + reach, mammalRigWheelY - reach);
    box("rearBlock", rearAt, V2f(0.1f, 0.1f), b2_staticBody);
    box("frontBlock", frontAt, V2f(0.1f, 0.1f), b2_staticBody);
    MammalRigOptions options;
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
        r.legs->probes[0].valid = r.legs->probes[1].valid = false;
        r.legs->preview.valid = false;
        probe(r);
        rearHits.push_back(r.legs->probes[MammalMovement::Rear].hit.hit);
    }
    EXPECT_NE(rearHits[0], rearHits[1]);
    EXPECT_EQ(rearHits[0], rearHits[2]);
    EXPECT_NE(rearHits[2], rearHits[3]);
}

TEST_F(MammalMovementTest, TheLookAheadRayRunsAlongTheGroundOrAlongTheMotion) {
    // A post whose left face is 1 unit right of the front wheel: on flat
    // ground with previewDist 0.1 the ray reaches exactly there.
    floor();
    const f32 frontX = mammalRigWheelX;
    box("post", V2f(frontX + 0.95f + 0.5f, mammalRigWheelY), V2f(0.5f, 0.5f), b2_staticBody);
    MammalRigOptions options;
    options.movement.previewDist = 0.1f / Box2dManager::physicsScale();
    const MammalRig r = rig(options);
    probe(r);
    r.steer(V2f(1.0f, 0.0f));
    r.machine->changeState(Symbol("run"));
    probe(r);
    EXPECT_TRUE(r.legs->groundAhead()) << "1 unit reaches the post at 0.95";
    EXPECT_FALSE(r.legs->preview.valid) << "a wall is not walkable";
    EXPECT_TRUE(r.legs->hasObstacleAhead()) << "static";

    // While the controller flips, no look-ahead.
    r.controller->flip();
    ASSERT_NE(r.controller->flipTarget, 0.0f);
    probe(r);
    EXPECT_FALSE(r.legs->groundAhead());
}

TEST_F(MammalMovementTest, JumpPlanningFollowsTheBallisticFormulas) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    const MammalRig r = rig();
    r.body->body()->SetGravityScale(1.0f);
    MammalMovement& legs = *r.legs;
    ASSERT_TRUE(mmtNear(r.body->position(), V2f(0.0f, 0.0f)));
    const f32 quarter = 0.78539816f;
    EXPECT_NEAR(legs.jumpSpeed(V2f(4.0f, 0.0f), quarter), std::sqrt(40.0f), 1e-3f);
    V2f out;
    legs.jumpVelocity = 10.0f;
    EXPECT_TRUE(legs.jumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
    EXPECT_TRUE(mmtNear(out, V2f(4.4721f, 4.4721f)));
    legs.jumpVelocity = 6.0f;
    EXPECT_FALSE(legs.jumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
    EXPECT_TRUE(mmtNear(out, V2f(4.4721f, 4.4721f))) << "written also when false";
    EXPECT_NEAR(legs.apexJumpAngle(V2f(2.0f, 1.0f)), quarter, 1e-5f);
    EXPECT_GT(legs.apexJumpAngle(V2f(-2.0f, 1.0f)), 1.5707964f);
    EXPECT_LT(legs.jumpSpeed(V2f(1.0f, 3.0f), quarter), 0.0f) << "above the launch line";
    EXPECT_FALSE(legs.jumpVelocityTo(V2f(0.0f, 3.0f), out, quarter)) << "straight above";
    // The apex flight peaks at the apex: at its top the vertical speed is 0.
    legs.jumpVelocity = 10.0f;
    ASSERT_TRUE(legs.apexJumpVelocityTo(V2f(2.0f, 1.0f), out));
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
        EXPECT_EQ(r.legs->trajectoryPoints.size(), 4u);
        Node::destroyAll();
    }
    {
        // Ground whose top is the target's height, past the fourth segment.
        box("landing", V2f(5.0f, -1.0f), V2f(1.5f, 1.0f), b2_staticBody);
        const MammalRig r = rig();
        V2f out;
        EXPECT_TRUE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
        ASSERT_EQ(r.legs->trajectoryPoints.size(), 6u);
        EXPECT_TRUE(mmtNear(r.legs->trajectoryPoints.back(), V2f(4.0f, 0.0f), 5e-5f));
        r.legs->jumpVelocity = 1.0f;
        EXPECT_FALSE(r.legs->checkedJumpVelocityTo(V2f(4.0f, 0.0f), out, quarter));
        EXPECT_TRUE(r.legs->trajectoryPoints.empty());
    }
}

} // namespace
} // namespace KestraneTest
