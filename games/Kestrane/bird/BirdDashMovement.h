#pragma once
// The bird's dash attack. The state machine carries the phases: the pilot's
// isDashing with canDash leads into "buildupDash", whose entry starts a
// short build-up in slow motion while the bird turns toward the dash
// target; the build-up task's "buildupDashFinished" leads into "dash",
// whose entry throws the bird at the target with one impulse. Whatever
// enters the node's trigger "dashTrigger" during the dash is damaged, and
// "dashFinished" (sent here on distance, on slowing down or on a hit) leads
// back to "fly", where the bird stops and the flight takes over again.
//
// The dash target is written by whoever orders the dash (a creature's
// dashing behaviour writes its intruder's position). The siblings are held
// by handle and checked at each use: the editor may remove them first.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class PhysicsAnimator;
} // namespace TUL

namespace TulvarGames {

class BirdStateMachine;

class BirdDashMovement : public TUL::Component {
    TUL_COMPONENT(BirdDashMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 dashImpulse = 100.0f;
        TUL::f32 dashDamping = 5.0f;
        TUL::f32 maxDistance = 10.0f;
        TUL::f32 preDashAngle = 45.0f;
        TUL::f32 buildupDuration = 0.3f;
        TUL::f32 buildupTimeScale = 0.1f;
        TUL::f32 damage = 10.0f;
    };

    BirdDashMovement() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets the siblings; stage 2 allows dashing and binds the
    // body; stage 3 connects the handlers, switches the contrail and the
    // triangle off, binds state machine and animator and makes the task.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and destroys the build-up task.
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 4: the posture and the slow motion of the build-up, the end
    // tests of the dash.
    void update(TUL::u32 phase);

    bool canDash() const { return m_canDash; }
    TUL::f32 dashImpulse() const { return m_dashImpulse; }
    void setDashImpulse(TUL::f32 impulse) { m_dashImpulse = impulse; }

    TUL::V2f dashTarget{0.0f, 0.0f};
    TUL::V2f dashStart{0.0f, 0.0f};
    TUL::f32 dashDamping = 5.0f;
    TUL::f32 maxDistance = 10.0f;
    TUL::f32 preDashAngle = 45.0f;
    TUL::f32 buildupDuration = 0.3f;
    TUL::f32 buildupTimeScale = 0.1f;
    TUL::f32 damage = 10.0f;

    // The build-up task (null while there is none).
    TUL::PoolHandle buildupTask() const { return m_buildupTask; }

private:
    TUL::Box2dBody* body() const;
    BirdStateMachine* stateMachine() const;
    TUL::PhysicsAnimator* physicsAnimator() const;
    bool inState(const char* name) const;
    void setFlightActive(bool on);

    void onEnterBuildupDash(void* previousState);
    void onExitBuildupDash(void* nextState);
    void onExitDash(void* nextState);
    void onDashTriggerEnter(void* node);
    // What the build-up task runs.
    void sendBuildupFinished();

    TUL::f32 m_dashImpulse = 100.0f;
    bool m_canDash = false;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_stateMachine;
    TUL::PoolHandle m_physicsAnimator;
    TUL::PoolHandle m_buildupTask;
};

} // namespace TulvarGames
