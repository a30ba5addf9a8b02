#pragma once
// The base of every AI behaviour: a component that belongs to one state of
// its node's brain and runs only while the brain is in that state. It
// listens to the state's "enter<State>" and "exit<State>" events on the
// topmost ancestor of its node, so it meets the brain's events when the
// brain sits on the creature's top node.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Brain;
class Event;
class Node;
class PilotBase;
class WorldView;

class Behaviour : public Component {
    TUL_ABSTRACT_COMPONENT(Behaviour, Component)
public:
    struct Def : Component::Def {
        Symbol state;
    };

    explicit Behaviour(const ComponentType* type) : Component(type) {}

    // Stage 0 forgets state and brain; stage 2 binds pilot and brain;
    // stage 3 binds the state and switches the behaviour off.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Switching on is refused outside the bound state while a brain is bound.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    // The brain entered the behaviour's state (payload: the state left), or
    // null when called by the behaviour itself. The base switches on.
    virtual void enter(void* previousState);
    // The brain left the state (payload: the new state), or null. The base
    // switches off.
    virtual void leave(void* nextState);

    // Leaves the old state (when current), moves the subscriptions, and
    // enters the new state at once when the brain is in it.
    void bindState(Symbol name);
    Symbol stateName() const { return m_stateName; }
    void setStateName(Symbol name) { bindState(name); }

    // The node's pilot and brain (derived classes count) while they live.
    PilotBase* pilot() const;
    Brain* brain() const;

protected:
    // Each cause is reported once per set-up.
    enum Report : u32 { NoBrain = 1, BrainNotOnTop = 2, NoWorldView = 4, NoPilot = 8, NoGrabber = 16, NoBody = 32 };
    void reportOnce(Report cause, const char* what);

private:
    Event* stateEvent(const char* prefix, Symbol name) const;

    Symbol m_stateName;
    PoolHandle m_pilot;
    u32 m_pilotType = 0;
    PoolHandle m_brain;
    u32 m_brainType = 0;
    u32 m_reported = 0;
};

class IntruderBehaviour : public Behaviour {
    TUL_COMPONENT(IntruderBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {};

    IntruderBehaviour() : IntruderBehaviour(&s_componentType) {}

    // Stage 2 also binds the node's WorldView (exactly that type).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The WorldView's current intruder; null without one.
    virtual Node* intruder();
    virtual void update(u32 /*phase*/) {}

    WorldView* worldView() const;

protected:
    explicit IntruderBehaviour(const ComponentType* type) : Behaviour(type) {}

private:
    PoolHandle m_worldView;
};

} // namespace TUL
