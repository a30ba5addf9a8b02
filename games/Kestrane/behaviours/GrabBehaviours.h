#pragma once
// How a bird creature uses its grabber while a brain state lasts.
//
// GrabTargetBehaviour seizes the creature's intruder: a random while after
// the state is entered it hands the intruder to the node's Grabber as the
// node to reach for, and then, every fixed step, switches the pilot's grab
// request on while the intruder is within the Grabber's reach (and not
// held by another, unless aggressive) and off otherwise. It learns of the
// catch through the intruder's Grabable ("onAttach", "onDetach").
//
// GrabBehaviour grabs whatever comes within reach: it names no target and
// asks to grab while anything is inside the Grabber's trigger.
//
// Both only ever grab and let go through the pilot's grab request, which
// the Grabber follows; the Grabber's "targetReleased" tells them it let go.
// What they hold on to across frames (the chased Grabable and its node,
// the Grabber) is kept by handle and checked at each use: a chased object
// that is destroyed ends the chase as a detach would.
#include <vector>
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Brain;
class Node;
class PilotBase;
} // namespace TUL

namespace TulvarGames {

class Grabable;
class Grabber;

class GrabTargetBehaviour : public TUL::IntruderBehaviour {
    TUL_COMPONENT(GrabTargetBehaviour, TUL::IntruderBehaviour)
public:
    struct Def : TUL::IntruderBehaviour::Def {
        TUL::V2f startDelayRange{0.0f, 0.0f};
        bool aggressive = false;
        bool stopGrabbingOnExit = true;
        std::vector<TUL::FixedSymbol> grabOnly;
    };

    GrabTargetBehaviour() : TUL::IntruderBehaviour(&s_componentType) {}

    // Stage 0 makes the start task; stage 2 binds brain, pilot and Grabber.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    // The fixed step: drives the grab request while a chase runs.
    void update(TUL::u32 phase) override;

    // This creature holds the chased intruder.
    bool hasTarget() const;
    bool isChasing() const { return chasing; }

    void startChase();
    void stopChase();
    void onIntruderChanged(void* sender);
    void onTargetAttached(void* sender);
    void onTargetDetached(void* sender);

    // The chased intruder's Grabable while it lives.
    Grabable* targetGrabable() const;
    Grabber* grabber() const;
    TUL::PoolHandle startTask() const { return m_startTask; }

    TUL::V2f startDelayRange{0.0f, 0.0f};
    bool aggressive = false;
    bool stopGrabbingOnExit = true;
    std::vector<TUL::FixedSymbol> grabOnly;
    bool chasing = false;

private:
    void scheduleStart();
    bool inAccomplished() const;
    void setGrabRequest(bool on) const;
    // The chased Grabable has gone (its object destroyed): the chase ends
    // as a detach by this node would end it; the dead node is not touched.
    bool dropVanishedTarget();
    void listenToTarget(bool attach, bool detach, bool on);

    TUL::PoolHandle m_startTask;
    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_target;
    TUL::PoolHandle m_targetNode;
    bool m_hadTarget = false;
};

class GrabBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(GrabBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        bool stopGrabbingOnExit = true;
    };

    GrabBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stage 3 binds the Grabber and joins its "targetReleased" for good.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    void update(TUL::u32 phase);

    void onTargetReleased(void* sender);
    Grabber* grabber() const;

    bool stopGrabbingOnExit = true;

private:
    TUL::PoolHandle m_grabber;
};

} // namespace TulvarGames
