#pragma once
// Makes an alarmed bird creature attack a target with repeated dashes. It
// points the node's CatchTarget at the target (the AlarmedByIntruder's
// selected intruder, a random intruder with randomizeTarget, or the fixed
// target) and, whenever the target is in reach, the brain in "alarm" and
// the attacker ready, asks the pilot for one dash straight at it; after a
// pause drawn from dashPauseRange it is ready again.
//
//   <RiderAttacker dashPauseRange="1 1.5" randomizeTarget="false"/>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class CreatureBrain;
class CatchTarget;
class BirdStateMachine;
class Pilot;
class AlarmedByIntruder;
class FlyToPosition;

class RiderAttacker : public TUL::Component {
    TUL_COMPONENT(RiderAttacker, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f dashPauseRange{1.0f, 1.5f};
        TUL::Symbol target;
        bool randomizeTarget = false;
    };

    RiderAttacker() : TUL::Component(&s_componentType) {}

    // Stage 0 makes it ready, stage 1 makes the ready task, stage 3 binds
    // the siblings and listens to the brain's and the dash's states.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4: a dash when everything allows it.
    void update(TUL::u32 phase);

    TUL::Symbol target() const { return m_target; }
    // Stores the path only; the catcher follows at the next retarget.
    void setTarget(TUL::Symbol path) { m_target = path; }
    // Chooses the target anew and points the catcher at it.
    void retarget();
    bool readyToDash() const { return m_readyToDash; }

    TUL::V2f dashPauseRange{1.0f, 1.5f};
    bool randomizeTarget = false;

private:
    CreatureBrain* brain() const;
    CatchTarget* catchTarget() const;
    BirdStateMachine* stateMachine() const;
    Pilot* pilot() const;
    FlyToPosition* flyToPosition() const;
    bool brainIn(const char* state) const;
    void becomeReady() { m_readyToDash = true; }
    void onEnterAlarm(void*);
    void onEnterRoutine(void*);
    void onEnterBuildupDash(void*);
    void onExitDash(void*);
    void onIntruderTargetChanged(void*) {
        if (!randomizeTarget) retarget();
    }

    TUL::Symbol m_target;
    bool m_readyToDash = true;
    TUL::PoolHandle m_readyTask;
    TUL::PoolHandle m_brain, m_catchTarget, m_stateMachine, m_pilot, m_alarmedByIntruder;
};

} // namespace TulvarGames
