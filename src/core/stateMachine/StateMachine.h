#pragma once
// The state machines of the game flow, the brains, the animations and the
// menus: named states, one current, and changes between them.
//
// A change from O to S leaves O (unless S lies inside O), sends the
// state-changed event with O, then enters S (unless S is one of O's
// parents): all exits of a change come before all entries, children before
// parents. A change started inside another (from an enter or exit handler)
// runs at once; the outer change then goes on with the fields as the inner
// one left them.
//
// The machine owns its registered states. Nothing runs by itself: the owner
// calls update.
#include <map>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Event;
class State;

class StateMachine {
public:
    StateMachine() = default;
    virtual ~StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Changes to the registered state of the name; an unknown name changes
    // nothing.
    virtual void changeState(const char* stateName);
    virtual void changeState(Symbol stateName);
    virtual void changeState(State* state);
    // The caller knows the name is registered.
    virtual void changeStateUnchecked(Symbol stateName);
    // Names the state, binds it to this machine and registers it, unless the
    // name is taken (the earlier state stays; this one is then not owned).
    virtual void registerState(const char* stateName, State* state);
    virtual void registerState(State* state);

    // Tests the current state's transitions.
    void update();
    Symbol getCurrentStateName() const;
    // Whether the current state has the name (with includeParents: or one of
    // its parents).
    bool isInState(Symbol stateName, bool includeParents) const;
    State* getState(Symbol stateName) const;
    // Sets the default state and changes to it.
    void setDefaultState(State* state);
    // The same by name; an unregistered name is a fatal report and changes
    // nothing.
    void setDefaultState(const char* stateName);
    // Unregisters the state; the caller owns it afterwards. The current
    // state is first left for the default state, or, without one, left for
    // no state at all. The default state itself is never removed.
    void removeState(const char* stateName);
    // Deletes every state; no exit runs.
    void clear();

    // The event sent on every change with the state left as payload; null
    // unbinds. Kept by key, like the events of states.
    void setStateChangedEvent(Event* event);
    Event* stateChangedEvent() const;

    // The registered states in the order they were registered. The map's
    // own order follows symbol identity, which differs from run to run;
    // whatever lists states to a person or a file walks this one.
    const std::vector<State*>& registrationOrder() const { return m_order; }

    std::map<Symbol, State*> states;
    State* current = nullptr;
    State* previous = nullptr;
    State* defaultState = nullptr;

private:
    void track(State* state, bool inserted);

    std::string m_stateChangedKey;
    std::vector<State*> m_order;
};

} // namespace TUL
