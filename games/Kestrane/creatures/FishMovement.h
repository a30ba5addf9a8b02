#pragma once
// The body of a pilot-driven fish. It never decides where the fish goes:
// the node's Pilot holds the direction that steering components write, and
// the fish's animation states (FishStateMachine) say what the body does:
//
// - "swim": every fixed step a force drives the body towards the pilot's
//   direction times the speed, faster straight down than straight up
//   ("verticalFactor"); fin strokes (impulses along the direction, each
//   sending "fin") come after a random pause, on every turn of the facing
//   and when something enters the "fleeTrigger".
// - "inAir": no swimming, a stronger gravity and a wriggle of angular
//   impulses against the spin, after random pauses.
// - "dead": a lighter body that turns belly up while under water.
//
// While swimming the body tilts towards its course (at most "maxAngle")
// through the node's PhysicsAnimator, and the AnimationController mirrors
// the node when its horizontal speed passes the flip threshold. With
// "horizontalLimits" (x >= 0) the fish asks its steering to turn
// ("forceTurnAround", every step) while it swims outwards beyond them.
//
//   <Box2dBody/>  <PhysicsAnimator/>  <AnimationController/>
//   <Pilot/>  <FishStateMachine/>  <Health/>
//   <Trigger name="fleeTrigger"/>
//   <FishMovement speed="10" horizontalLimits="-1 -1"/>
//
// The flip threshold exists twice: the saved one (the property, the Def)
// and the live one that behaviours change for a while; the live one goes
// back to the saved one before every save.
//
// Siblings are kept by handle and looked up at each use; a missing one
// (logged once, at set-up) skips the steps that need it.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationController;
class Box2dBody;
class Node;
class PhysicsAnimator;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class FishStateMachine;
class Pilot;

class FishMovement : public TUL::Component {
    TUL_COMPONENT(FishMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f verticalFactor{1.0f, 0.1f};
        TUL::f32 speed = 10.0f;
        TUL::V2f finPause{2.0f, 6.0f};
        TUL::V2f finImpulse{30.0f, 100.0f};
        TUL::V2f zappelPause{0.1f, 1.0f};
        TUL::V2f zappelImpulse{20.0f, 25.0f};
        TUL::V2f horizontalLimits{-1.0f, -1.0f};
        TUL::f32 flipThreshold = 0.2f;
        TUL::f32 postureFactor = 0.5f;
        TUL::f32 inAirGravityScale = 3.0f;
        TUL::f32 diveGravityScale = 1.0f;
        TUL::f32 maxAngle = 0.2f;
    };

    FishMovement() : TUL::Component(&s_componentType) {}

    // Stage 2 binds the siblings, tags the node "fish" and subscribes;
    // stage 3 makes the two tasks; stage 4 takes the start position.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Frees both tasks.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: the swimming force, the dead fish's turn, posture and facing.
    void update(TUL::u32 phase);

    TUL::f32 flipThreshold() const { return m_flipThreshold; }
    TUL::f32 savedFlipThreshold() const { return m_savedFlipThreshold; }
    // The live value alone, for as long as a behaviour wants it.
    void setFlipThreshold(TUL::f32 threshold) { m_flipThreshold = threshold; }
    // Both values (the property's setter).
    void setSavedFlipThreshold(TUL::f32 threshold);
    void restoreSavedFlipThreshold();

    // One stroke along the pilot's direction; "fin" is sent in any case.
    void fin(TUL::f32 factor);
    // One wriggle against the spin; schedules the next.
    void zappel();

    TUL::f32 startX() const { return m_startX; }
    TUL::PoolHandle finTask() const { return m_finTask; }
    TUL::PoolHandle zappelTask() const { return m_zappelTask; }

    TUL::V2f verticalFactor{1.0f, 0.1f};
    TUL::f32 speed = 10.0f;
    TUL::V2f finPause{2.0f, 6.0f};
    TUL::V2f finImpulse{30.0f, 100.0f};
    TUL::V2f horizontalLimits{-1.0f, -1.0f};
    TUL::f32 postureFactor = 0.5f;
    TUL::V2f zappelPause{0.1f, 1.0f};
    TUL::V2f zappelImpulse{20.0f, 25.0f};
    TUL::f32 inAirGravityScale = 3.0f;
    TUL::f32 diveGravityScale = 1.0f;
    TUL::f32 maxAngle = 0.2f;

private:
    void bindSiblings();
    void onEnterSwim(void* payload);
    void onEnterInAir(void* payload);
    void onEnterDead(void* payload);
    void onFleeTriggerEnter(void* intruder);
    void onSaved(void* payload);
    void swimStep(TUL::Box2dBody* body);
    void deadStep();
    void postureAndFacing(TUL::Box2dBody* body, bool mirrored);
    // The pilot's direction normalised (unless zero); (0, 0) with a
    // disabled pilot or none.
    TUL::V2f strokeDirection() const;
    // The body's dampings and gravity scale as it was configured.
    void resetBodyOverrides();

    TUL::Box2dBody* body() const;
    TUL::AnimationController* controller() const;
    TUL::PhysicsAnimator* animator() const;
    TUL::Trigger* fleeTrigger() const;
    FishStateMachine* machine() const;
    Pilot* pilot() const;

    TUL::f32 m_flipThreshold = 0.2f;
    TUL::f32 m_savedFlipThreshold = 0.2f;
    TUL::f32 m_startX = 0.0f;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_controller;
    TUL::PoolHandle m_animator;
    TUL::PoolHandle m_fleeTrigger;
    TUL::PoolHandle m_machine;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_finTask;
    TUL::PoolHandle m_zappelTask;
};

} // namespace TulvarGames
