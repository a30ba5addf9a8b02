#pragma once
// Lets a bird creature attack its intruder with the dash. While its brain
// state lasts and the intruder is nearer than the dash's reach, it pulses
// the bird pilot's isDashing for one step; then a pause drawn from
// dashPauseRange (seconds of engine time, counted from the start of the
// dash, also while the behaviour is inactive) must pass before the next
// dash. During a dash it keeps the dash aimed at the Navigate's target,
// unless the intruder changed during that dash. It never sets a target.
//
//   <SetBirdDashingBehaviour state="alarm" dashPauseRange="0.5 1.5"/>
//
// Siblings are bound at stage 2 and held by handle; without one of them
// the behaviour logs once and does nothing.
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class WorldView;
}

namespace TulvarGames {

class BirdDashMovement;
class BirdStateMachine;
class Pilot;

class SetBirdDashingBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(SetBirdDashingBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        TUL::V2f dashPauseRange{1.0f, 2.0f};
    };

    SetBirdDashingBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    // Stage 2: the siblings, the pause task, the first pause, and
    // "intruderChanged" until release.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // The base's release, then the pause task is destroyed.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4: start a dash, or feed the running one its target.
    void update(TUL::u32 phase);

    // The pause is over and the bird is not under water.
    bool canDash() const;
    void setDashAllowed(bool allowed) { dashAllowed = allowed; }
    TUL::PoolHandle dashPauseTask() const { return m_dashPauseTask; }

    TUL::V2f dashPauseRange{1.0f, 2.0f};
    bool dashAllowed = false;
    bool intruderChangedDuringDash = false;

private:
    TUL::WorldView* worldView() const;
    BirdStateMachine* stateMachine() const;
    BirdDashMovement* dashMovement() const;
    Pilot* birdPilot() const;
    void schedulePause();
    void onIntruderChanged(void*);

    TUL::PoolHandle m_worldView;
    TUL::PoolHandle m_stateMachine;
    TUL::u32 m_stateMachineType = 0;
    TUL::PoolHandle m_dashMovement;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_dashPauseTask;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
