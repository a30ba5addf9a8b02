#pragma once
// The ground locomotion of a mammal. A mammal is a physics rig: a root body
// with a torso fixture "torsoMain", an optional child "torsoBack", and two
// unpowered wheels hanging on suspensions under the torso:
//
//   fox                      Box2dBody, Box2dFixture "torsoMain", PilotGround,
//                            MammalStateMachine, AnimationController,
//                            PhysicsAnimator (and maybe a Grabber)
//     suspensionFront.wheel  Box2dBody, Box2dFixture (maybe a
//                            Box2dRevoluteJoint "stickyJoint")
//     [torsoBack.]suspensionBack.wheel   the same
//
// It finds that rig by name at set-up stage 2 and from then on probes the
// ground under each wheel and ahead (phase 4, about every 0.02 s per
// mammal), pushes the root toward the walk speed the pilot asks for,
// brakes, grips, swims, turns round, holds the root's posture through the
// physics animator's remote control, pins a resting wheel to its ground,
// jumps (phase 8), and plans ballistic jumps for the route follower. What
// it finds it publishes as read-only properties that the mammal state
// machines test.
//
// The rig's parts belong to their nodes, which the editor can delete first:
// they are held by handle and checked at each use. A rig that lacks a
// required part (or loses one) is logged once and moves nothing; "canMove"
// then reads false.
#include <vector>
#include "Kestrane/creatures/TerrainRaycaster.h"
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationController;
class Box2dBody;
class Box2dFixture;
class Node;
class PhysicsAnimator;
class PilotGround;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Grabber;
class MammalStateMachine;

// One ray's finding: one per wheel and one for the look-ahead ray.
struct GroundProbe {
    // A wheel: it stands on walkable ground. The look-ahead: the ground
    // ahead is walkable.
    bool valid = false;
    // The wheel's fixture had a solver contact during the last 0.1 s.
    bool wheelContact = false;
    TerrainHit hit;
};

class MammalMovement : public TUL::Component {
    TUL_COMPONENT(MammalMovement, TUL::Component)
public:
    enum Side { Rear = 0, Front = 1 };

    struct Def : TUL::Component::Def {
        TUL::f32 walkSpeed = 10.0f;
        TUL::f32 acceleration = 10.0f;
        TUL::f32 deceleration = 10.0f;
        TUL::f32 gripForce = 10.0f;
        TUL::f32 torqueDeadZone = 0.2f;
        TUL::f32 maxRootTorque = 100.0f;
        TUL::f32 jumpVelocity = 10.0f;
        TUL::V2f jumpThreshold{0.0f, 0.0f};
        TUL::f32 groundInclination = 0.6f;
        TUL::f32 maxGroundDist = 1.0f;
        TUL::f32 turnAroundVelocityThreshold = 3.0f;
        TUL::f32 postureFactor = 0.5f;
        TUL::f32 maxJumpPostureAngle = 45.0f;
        TUL::f32 runSpeedFactor = 1.0f;
        TUL::f32 previewDist = 0.1f;
        TUL::f32 previewDistFall = 0.1f;
        TUL::f32 brakeThreshold = 0.1f;
        TUL::f32 minObstacleMass = 2.0f;
        TUL::f32 stickyDelay = 0.05f;
        TUL::f32 swimSpeed = 10.0f;
        TUL::f32 swimForce = 5.0f;
        TUL::f32 adaptiveGroundInclination = 0.0f;
        TUL::f32 adaptiveGroundDuration = 0.2f;
    };

    MammalMovement() : MammalMovement(&s_componentType) {}
    ~MammalMovement() override;

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);

    // ---- Current and saved values ----
    TUL::f32 walkSpeed() const { return m_walkSpeed; }
    // Others override the current walk speed for a while.
    void setWalkSpeed(TUL::f32 speed) { m_walkSpeed = speed; }
    TUL::f32 savedWalkSpeed() const { return m_savedWalkSpeed; }
    void setSavedWalkSpeed(TUL::f32 speed);
    TUL::f32 groundInclination() const { return m_groundInclination; }
    TUL::f32 savedGroundInclination() const { return m_savedGroundInclination; }
    void setSavedGroundInclination(TUL::f32 value);
    // Also the bodies' semipermeabilityAngle once stage 3 was reached.
    void setGroundInclination(TUL::f32 value);
    void restoreGroundInclination();
    void setAnimateRootBody(bool on) { animateRootBody = on; }

    // ---- Readings (read-only properties) ----
    // The six that the state machines test are virtual, so that a machine
    // can be tried against readings of a double's choosing.
    virtual bool nearGround() const { return probes[Rear].valid || probes[Front].valid; }
    virtual bool nearGroundFront() const { return probes[Front].valid; }
    virtual bool nearGroundRear() const { return probes[Rear].valid; }
    virtual bool groundAhead() const { return preview.hit.hit; }
    virtual bool isBraking() const;
    // Reading it false clears the pilot's isJumping.
    virtual bool needsToJump() const;
    bool hasRunSpeed() const;
    bool canMove() const;

    // ---- Ground probing ----
    bool isWalkableNormal(TUL::V2f normal) const { return normal.y > m_groundInclination; }
    bool validateGroundHit(TerrainHit& hit) const;
    bool hasObstacleAhead() const;
    void groundPosition(TUL::V2f& out) const;
    void collectIgnoredGroups(std::vector<TUL::i16>& out) const;
    bool standsOnSoftGround() const;

    // ---- Jump planning (game units; angles from +x, counter-clockwise) ----
    TUL::f32 apexJumpAngle(TUL::V2f apex) const;
    TUL::f32 jumpSpeed(TUL::V2f target, TUL::f32 angle) const;
    bool jumpVelocityTo(TUL::V2f target, TUL::V2f& out, TUL::f32 angle) const;
    bool apexJumpVelocityTo(TUL::V2f apex, TUL::V2f& out) const;
    // Also checks the flight against the terrain in five segments and keeps
    // the polyline it tried (drawn in the debug phase).
    bool checkedJumpVelocityTo(TUL::V2f target, TUL::V2f& out, TUL::f32 angle);
    void drawJumpTrajectory(TUL::u32 segments, TUL::f32 angle, TUL::f32 speed) const;
    void drawApexTrajectory(TUL::V2f from, TUL::V2f apex, TUL::u32 segments) const;
    // Gravity along y as it acts on the root body (0 without one).
    TUL::f32 gravity() const;

    // ---- Locomotion ----
    void jump();
    void setSoftCollisionFilter(bool on, TUL::f32 duration);
    bool isSemipermeable() const;
    void setSticky(Side side, bool on);
    void updateSticky(Side side);

    // ---- The rig (null when gone) ----
    TUL::Box2dBody* rootBody() const;
    TUL::Box2dFixture* torsoMain() const;
    TUL::Box2dFixture* torsoBack() const;
    TUL::Box2dFixture* wheel(Side side) const;
    MammalStateMachine* stateMachine() const;
    TUL::PilotGround* pilot() const;
    TUL::AnimationController* animationController() const;
    TUL::PhysicsAnimator* physicsAnimator() const;
    Grabber* grabber() const;
    // Every required part is there.
    bool rigComplete() const;

    // Tuning (the Def's fields of the same names).
    TUL::f32 jumpVelocity = 10.0f;
    TUL::V2f jumpThreshold{0.0f, 0.0f};
    TUL::f32 turnAroundVelocityThreshold = 3.0f;
    TUL::f32 postureFactor = 0.5f;
    TUL::f32 runSpeedFactor = 1.0f;
    TUL::f32 maxJumpPostureAngle = 45.0f;
    TUL::f32 minObstacleMass = 2.0f;
    TUL::f32 permeableDuration = 0.5f;
    TUL::f32 stickyDelay = 0.05f;
    TUL::f32 swimSpeed = 10.0f;
    TUL::f32 swimForce = 5.0f;
    bool animateRootBody = false;
    bool jumpRequested = false;
    TUL::f32 adaptiveGroundInclination = 0.0f;
    TUL::f32 adaptiveGroundDuration = 0.2f;
    TUL::f32 acceleration = 10.0f;
    TUL::f32 deceleration = 10.0f;
    TUL::f32 gripForce = 10.0f;
    TUL::f32 previewDist = 0.1f;
    TUL::f32 previewDistFall = 0.1f;
    TUL::f32 maxGroundDist = 1.0f;
    TUL::f32 maxRootTorque = 100.0f;
    TUL::f32 torqueDeadZone = 0.2f;
    TUL::f32 brakeThreshold = 0.1f;

    // What the probes found (the route follower reads preview.hit).
    GroundProbe probes[2];
    GroundProbe preview;
    // The polyline of the last checked jump.
    std::vector<TUL::V2f> trajectoryPoints;
    bool alternateProbe = false;
    bool stickyOn[2] = {false, false};

    // The tasks, for tests and tools that look at what is scheduled.
    TUL::PoolHandle wheelContactTask(Side side) const { return m_wheelContactTasks[side]; }
    TUL::PoolHandle stickyTask(Side side) const { return m_stickyTasks[side]; }
    TUL::PoolHandle softCollisionTask() const { return m_softCollisionTask; }
    TUL::PoolHandle restoreInclinationTask() const { return m_restoreInclinationTask; }

protected:
    explicit MammalMovement(const TUL::ComponentType* type) : TUL::Component(type) {}

private:
    void bindRig();
    void setupWheel(const char* path, Side side);
    void subscribe();
    void freeTasks();
    // Whether the rig is whole now; logs the first lack.
    bool rigReady();

    void probeGround();
    void locomotion(bool steering);
    void drawTrajectory() const;
    void drawFlight(TUL::V2f from, TUL::f32 angle, TUL::f32 speed, TUL::u32 segments) const;
    void clearWheelContact(Side side) { probes[side].wheelContact = false; }
    void pinWheel(Side side, bool on) { setSticky(side, on); }
    void softCollisionOff(bool on, TUL::f32 duration);

    void onEnterLand(void* payload);
    void onEnterJump(void* payload);
    void onWheelPostSolve(void* payload);
    void onUserDataSaved(void* payload);
    void onStateChanged(void* payload);
    void onNeedPermeability(void* payload);
    void onPathPointReached(void* payload);

    TUL::f32 m_walkSpeed = 10.0f;
    TUL::f32 m_savedWalkSpeed = 10.0f;
    TUL::f32 m_groundInclination = 0.6f;
    TUL::f32 m_savedGroundInclination = 0.6f;

    TUL::PoolHandle m_rootBody;
    TUL::PoolHandle m_torsoMain;
    TUL::PoolHandle m_torsoBack;
    TUL::PoolHandle m_stateMachine;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_animationController;
    TUL::PoolHandle m_physicsAnimator;
    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_wheels[2];
    TUL::PoolHandle m_wheelContactTasks[2];
    TUL::PoolHandle m_softCollisionTask;
    TUL::PoolHandle m_stickyTasks[2];
    TUL::PoolHandle m_restoreInclinationTask;
    bool m_hadTorsoBack = false;
    bool m_lackReported = false;
};

} // namespace TulvarGames
