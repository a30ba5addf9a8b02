#pragma once
// A creature's mind: a state machine of eight named states, switched by
// default transitions on the creature's perception ("WorldView"), health
// ("Health"), navigation ("Navigate") and stun ("Stunnable"), all read as
// bool properties by class and property name. Every change fires
// "enter<State>" and "exit<State>" on the brain's node, to which the
// behaviours of each state listen. Levels add states and transitions
// through their own components; derived brains add theirs in
// addDefaultTransitions.
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;
class PropertyTransition;
class State;
class StateMachine;
class Transition;

class Brain : public Component {
    TUL_COMPONENT(Brain, Component)
public:
    struct Def : Component::Def {
        Symbol currentState;
    };

    Brain() : Brain(&s_componentType) {}
    ~Brain() override;

    // Stage 0 builds the machine and its states, stage 2 adds the default
    // transitions, stage 4 enters "routine".
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Deletes the machine with every state and transition.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual void addDefaultTransitions();
    // One step of the machine: at most one change of state.
    virtual void update(u32 phase);

    // The current state's name; empty without one.
    Symbol currentStateName() const;
    Symbol currentState() const { return currentStateName(); }
    // Changes to the registered state of the name; others change nothing.
    void setCurrentStateName(Symbol name);
    void setState(Symbol name) { setCurrentStateName(name); }
    bool isResting() const;

    State* getState(const char* name) const;
    State* currentStateObject() const;
    State* previousStateObject() const;
    // Registers a further state (the name's first state stays); whether
    // this state was taken. A state not taken stays the caller's.
    bool registerState(const char* name, State* state);
    bool registerState(State* state);
    // Unregisters and deletes the state (leaving it for "routine" first
    // when it is current), with the transitions that lead into it from
    // other states. Components whose transitions go with it are told, so
    // they never touch them again. The brain's own states are kept.
    void removeState(const char* name);

    // A transition a component of the level made: appended to the origin
    // state and recorded with its owner, so that whichever goes first (the
    // brain, the state, or the owner) nothing is used after deletion.
    void addOwnedTransition(State* origin, Transition* transition, Component* owner);
    // Takes the owner's transition out of its origin state and deletes it.
    // False when the brain holds no such transition any more.
    bool removeOwnedTransition(Transition* transition);

    // "<prefix><Name>": the state name with its first letter upper-cased,
    // whole however long it is. The brain's states and the behaviours
    // bound to them build their event names with it.
    static std::string stateEventName(const char* prefix, const char* stateName);
    // A state of the name with enter and exit events of the node.
    static State* makeState(const char* name, State* parent, Node* eventNode);

    StateMachine* machine = nullptr;
    State* conscious = nullptr;
    State* resting = nullptr;
    State* alarm = nullptr;
    State* alert = nullptr;
    State* routine = nullptr;
    State* accomplished = nullptr;
    State* panic = nullptr;
    State* unconscious = nullptr;

protected:
    explicit Brain(const ComponentType* type) : Component(type) {}

    // A condition "<className>.<propertyName> == expected" of the node's
    // component of that class; one that can never hold (and a note in
    // `missing`) when the node has no such component or property.
    void addTest(PropertyTransition* transition, const char* className, const char* propertyName, bool expected,
                 std::vector<std::string>& missing);

private:
    struct OwnedTransition {
        Transition* transition;
        State* origin;
        PoolHandle owner;
        u32 ownerType;
    };
    void deleteMachine();
    // Tells the record's owner that its transition is gone.
    static void orphan(const OwnedTransition& record);

    std::vector<OwnedTransition> m_owned;
};

} // namespace TUL
