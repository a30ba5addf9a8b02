#pragma once
// A named state of a StateMachine with its ordered transitions. States may
// nest through `parent`: entering or leaving a child enters or leaves a
// parent only when the change crosses the parent's border.
//
// Entering and leaving send named events, by default "enter<Name>" and
// "exit<Name>" (the name capitalised; the whole event name cut at 63
// characters), global or of a node. A state remembers the key of its
// events and finds the event manager's record each time it sends, so a
// record that a scene unload dropped is never touched: listeners connect
// again and the next send reaches the new record.
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Event;
class Node;
class StateMachine;
class Transition;

class State {
public:
    // With withEvents the state sends "enter<Name>" and "exit<Name>", of the
    // event node when one is given, else global.
    State(const char* stateName, bool withEvents, Node* eventNode);
    virtual ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Resets the transitions, sends the enter event (payload: the state the
    // machine left) and enters the parent when the change crosses its border.
    virtual void onEnter();
    // Sends the exit event (payload: the state being entered) and leaves the
    // parent when the change crosses its border.
    virtual void onExit();
    // Tests the transitions in order; the first that fires changes the
    // machine. When none fires the parent's transitions are tested.
    virtual void update();
    // Appends the transition and counts the hold; returns it.
    virtual Transition* addTransition(Transition* transition);
    // Drops the first hold of the transition (never deletes it).
    virtual void removeTransition(Transition* transition);
    // Replace this state's event by the global event of the name, or the
    // event the path names seen from the node. Only this state's reference
    // changes: the old event and its listeners stay. Return the new record.
    virtual Event* setEnterEvent(const char* eventName);
    virtual Event* setEnterEvent(Node* node, const char* eventPath);
    virtual Event* setExitEvent(const char* eventName);
    virtual Event* setExitEvent(Node* node, const char* eventPath);

    // Whether this state (with includeSelf) or one of its parents has the name.
    bool isWithin(Symbol stateName, bool includeSelf) const;

    // The live records of the enter and exit events; null for none.
    Event* enterEvent() const;
    Event* exitEvent() const;

    std::vector<Transition*> transitions;
    StateMachine* machine = nullptr;
    FixedSymbol name;
    State* parent = nullptr;

private:
    std::string m_enterKey;
    std::string m_exitKey;
};

// Draws one of the firing transitions at random by weight instead of taking
// the first. A transition's weight is set before it is added; every add
// scales the weights to add up to 1. When all weights are 0 nothing fires.
class ProbabilityState : public State {
public:
    ProbabilityState(const char* stateName, bool withEvents, Node* eventNode) : State(stateName, withEvents, eventNode) {}

    void update() override;
    Transition* addTransition(Transition* transition) override;

    std::vector<Transition*> candidates;
};

} // namespace TUL
