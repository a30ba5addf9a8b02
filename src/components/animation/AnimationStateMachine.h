#pragma once
// The state machine of an animated node: what a creature is doing (flutter,
// dash, run, land), as states of the generic machine. Every change is sent
// as the node event "stateChanged" with the state that was left (null on
// the first change); the node's animation controller starts the new
// state's tracks from it.
//
// Creature machines derive from AnimationStateMachine and build their
// states and transitions in code. A plain machine placed in a level may
// instead create "dynamic" states from the names written to "allStates"
// (with useDynamicStates set); such a state sends only the node event named
// exactly like itself when it is entered.
//
// States are listed ("allStates", collectStateNames) and the first dynamic
// state is chosen in the order they were registered, so level files and
// the editor see the same order in every run. The blank state
// "AnimationEditor", which the editor's animation tool parks the machine in
// while it edits, is never listed.
#include <map>
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "core/stateMachine/State.h"

namespace TUL {

class StateMachine;

class AnimationState : public State {
public:
    // A named state with the node events "enter<Name>" and "exit<Name>".
    AnimationState(const char* stateName, Node* eventNode) : State(stateName, true, eventNode) {}
    // A blank state: no name (it is named when registered), no events.
    AnimationState() : State(nullptr, false, nullptr) {}
    ~AnimationState() override;

    // Entering this state from `fromState` (null: from any state without an
    // entry of its own) plays playState's tracks as if coming from
    // asPrevious. Several entries may share one key.
    void addAnimationRedirect(AnimationState* playState, AnimationState* asPrevious, State* fromState);

    // Not empty: the state's own tracks start only when the state left is
    // one of these or lies within one of them.
    std::vector<FixedSymbol> allowedPreviousStates;
    // Key state (or null) to (asPrevious, playState).
    std::multimap<const State*, std::pair<AnimationState*, AnimationState*>> animationRedirects;
};

class AnimationStateMachine : public Component {
    TUL_COMPONENT(AnimationStateMachine, Component)
public:
    struct Def : Component::Def {
        bool useDynamicStates = false;
        SymbolArray allStates;
        Symbol defaultState;
        Symbol currentState;
    };

    AnimationStateMachine() : AnimationStateMachine(&s_componentType) {}
    // A pool destroys its objects without releasing them.
    ~AnimationStateMachine() override;

    // Stage 0 makes an empty machine; stage 2 sends every change as the
    // node's "stateChanged"; stage 4 enters the default state (dynamic
    // machines: the first state when there is no default), then the state
    // last requested, and registers "AnimationEditor".
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Deletes the machine with its states.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Tests the current state's transitions, once per fixed step. Derived
    // machines call it from their own update.
    virtual void update(u32 phase);

    // Remembers the name; once the component has started, changes to the
    // state of that name (an unknown name changes nothing). Changing to the
    // current state leaves and enters it again.
    void switchToState(Symbol name);
    void changeState(Symbol name) { switchToState(name); }
    // Makes the registered state of that name the default one and enters
    // it; an unknown name is ignored.
    void resetToState(Symbol name);
    void setDefaultState(Symbol name) { resetToState(name); }
    // With useDynamicStates: a blank state for each name not registered
    // yet, sending the node event of its own name when entered.
    void addDynamicStates(const SymbolArray& names);
    void setAllStates(const SymbolArray& names) { addDynamicStates(SymbolArray(names)); }
    // The registered states' names in registration order, without
    // "AnimationEditor".
    SymbolArray collectStateNames() const;
    SymbolArray allStates() const { return collectStateNames(); }

    Symbol currentStateName() const;
    Symbol currentState() const { return currentStateName(); }
    Symbol defaultStateName() const;
    Symbol defaultState() const { return defaultStateName(); }
    // The current state or one of its parents has the name.
    bool isInState(Symbol name) const;
    State* getCurrentState() const;
    StateMachine* stateMachine() const { return m_machine; }
    Symbol requestedState() const { return m_requestedState; }

    bool useDynamicStates = false;

protected:
    explicit AnimationStateMachine(const ComponentType* type) : Component(type) {}

    StateMachine* m_machine = nullptr;
    // Kept fixed: a request made while one level loads is applied when the
    // component starts, after the loader's level names may have gone.
    FixedSymbol m_requestedState;
};

} // namespace TUL
