#pragma once
// Makes a bird creature chase one target node and seize it with its
// Grabber. When the node's CreatureBrain enters "alarm" it picks the
// target (targetNodeName, or with grabIntruder the intruder that the
// AlarmedByIntruder selected), waits a start delay drawn from
// startDelayRange, then points the CatchTarget at it, lets the
// FlyToPosition fly right onto it, scales the bird's flight values by the
// alarm factors and raises the pilot's grab request once the catcher has
// reached it. The brain goes from "alarm" to "accomplished" while the bird
// holds the target and back when it no longer does.
//
//   <TargetGrabber targetNodeName="level.fish" startDelayRange="0.5 1.5"
//                  alarmedMaxVelocityFactor="1.4" alarmedImpulseFactor="1.2"/>
//
// Group controllers and the kingfisher drive it directly through
// setTargetNodeName, startChase and stopChase.
//
// The target's Grabable is held by handle: a fish gets eaten, a carried
// object destroyed while it is chased; a gone target counts as none. The
// alarm factors act once per chase, so a brain that goes back and forth
// into "alarm" during one chase does not multiply them again.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabable;
class CatchTarget;
class FlyToPosition;
class CreatureBrain;
class Pilot;
class Grabber;
class BirdFlyingMovement;

class TargetGrabber : public TUL::Component {
    TUL_COMPONENT(TargetGrabber, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 waitingDistance = 10.0f;
        TUL::Symbol targetNodeName;
        bool grabIntruder = false;
        TUL::V2f startDelayRange{0.0f, 0.0f};
        bool aggressive = false;
        TUL::f32 alarmedMaxVelocityFactor = 1.0f;
        TUL::f32 alarmedImpulseFactor = 1.0f;
    };

    TargetGrabber() : TUL::Component(&s_componentType) {}

    // Stage 0 makes the start task; stage 2 binds the siblings; stage 3
    // resolves the target, couples the brain, listens to its states and
    // rests; stage 4 makes the catcher's reach the grabber's.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 8, while chasing: the grab request.
    void update(TUL::u32 phase);

    // Stores the path and binds the Grabable of the node it names (none
    // when there is no such node or it has no Grabable).
    void setTargetNodeName(TUL::Symbol path);
    TUL::Symbol targetNodeName() const { return m_targetName; }
    // The bound Grabable while it lives.
    Grabable* target() const;
    // The target lives and this node is one of its holders.
    bool hasTarget() const;
    bool isChasing() const { return m_chasing; }
    // Begins a chase of the bound target; nothing without one or while
    // chasing already.
    void startChase();
    // Ends a chase: the catcher loses the target, the flight values come
    // back, and the grab request ends unless the bird holds the target.
    void stopChase();

    TUL::f32 waitingDistance = 10.0f;
    bool grabIntruder = false;
    TUL::V2f startDelayRange{0.0f, 0.0f};
    bool aggressive = false;
    TUL::f32 alarmedMaxVelocityFactor = 1.0f;
    TUL::f32 alarmedImpulseFactor = 1.0f;

private:
    CatchTarget* catchTarget() const;
    FlyToPosition* flyToPosition() const;
    CreatureBrain* brain() const;
    Pilot* pilot() const;
    Grabber* grabber() const;
    BirdFlyingMovement* flyingMovement() const;
    bool inAlarm() const;
    void scheduleStart();
    void setGrabRequest(bool on);
    void restoreFlight();
    void restoreNavigation();
    void listenToTarget(bool on);

    void onEnterAlarm(void*);
    void onExitAlarm(void*);
    void onEnterRoutine(void*) { stopChase(); }
    void onEnterAccomplished(void*);
    void onIntruderTargetChanged(void* intruder);
    void onTargetAttach(void* grabber);
    void onTargetDetach(void* grabber);

    TUL::Symbol m_targetName;
    TUL::PoolHandle m_target;
    TUL::PoolHandle m_listenedNode;
    TUL::PoolHandle m_startTask;
    TUL::PoolHandle m_catchTarget, m_flyToPosition, m_brain, m_pilot, m_grabber, m_flyingMovement;
    bool m_chasing = false;
    // The alarm factors are in the flight values (until stopChase).
    bool m_factorsApplied = false;
};

} // namespace TulvarGames
