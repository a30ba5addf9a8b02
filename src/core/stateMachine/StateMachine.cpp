/*
 * Keeps the registered states by name and carries out the changes between them. Every change by
 * name ends in the changeState that takes a pointer, which updates the fields first and then calls
 * the states' onExit and onEnter. Handlers run inside those calls and may change or remove states,
 * so code after them reads the fields or the map again.
 */
#include "core/stateMachine/StateMachine.h"

#include <algorithm>
#include "core/EventManager.h"
#include "core/stateMachine/State.h"
#include "platform/Logger.h"

namespace TUL {

StateMachine::~StateMachine() { clear(); }

void StateMachine::changeState(const char* stateName) {
    // Looked up rather than interned: a name never interned names no state.
    if (stateName)
        changeState(Symbol::find(stateName));
}

void StateMachine::changeState(Symbol stateName) {
    if (State* state = getState(stateName))
        changeState(state);
}

// Runs the same lookup as the checked call, so an unregistered name changes nothing here either.
void StateMachine::changeStateUnchecked(Symbol stateName) { changeState(stateName); }

void StateMachine::changeState(State* state) {
    if (!state)
        return;
    State* old = current;
    // Both fields must be set before any event goes out: onExit reads current as the state being
    // entered, and onEnter reads previous as the state left.
    current = state;
    previous = old;
    // The state itself isn't counted as within, so a change from a state to itself exits and
    // enters it again.
    if (old && !state->isWithin(old->name, false))
        old->onExit();
    if (Event* event = stateChangedEvent())
        event->send(previous);
    // Reads the field rather than the local old, since a handler may have made another change by
    // now.
    if (!previous || !previous->isWithin(state->name, false))
        state->onEnter();
}

void StateMachine::registerState(const char* stateName, State* state) {
    if (!state)
        return;
    state->machine = this;
    // The name is the map key, so it is set before the insertion. Event keys built by the state's
    // constructor keep the earlier name.
    state->name = FixedSymbol(stateName ? stateName : "");
    track(state, states.emplace(state->name, state).second);
}

void StateMachine::registerState(State* state) {
    if (!state)
        return;
    state->machine = this;
    track(state, states.emplace(state->name, state).second);
}

void StateMachine::track(State* state, bool inserted) {
    // A state refused for a taken name is left out, so the order list and the map hold the same
    // states.
    if (inserted)
        m_order.push_back(state);
}

void StateMachine::update() {
    if (current)
        current->update();
}

Symbol StateMachine::getCurrentStateName() const { return current ? Symbol(current->name) : Symbol(); }

bool StateMachine::isInState(Symbol stateName, bool includeParents) const {
    if (!current)
        return false;
    return includeParents ? current->isWithin(stateName, true) : current->name == stateName;
}

State* StateMachine::getState(Symbol stateName) const {
    auto it = states.find(stateName);
    return it == states.end() ? nullptr : it->second;
}

void StateMachine::setDefaultState(State* state) {
    // Null clears the default and leaves the current state as it is.
    defaultState = state;
    changeState(state);
}

void StateMachine::setDefaultState(const char* stateName) {
    State* state = stateName ? getState(Symbol::find(stateName)) : nullptr;
    if (!state) {
        TUL_FATAL("state %s not registered!", stateName ? stateName : "");
        return;
    }
    setDefaultState(state);
}

void StateMachine::removeState(const char* stateName) {
    if (!stateName)
        return;
    auto it = states.find(Symbol::find(stateName));
    if (it == states.end() || it->second == defaultState)
        return;
    State* state = it->second;
    if (state == current) {
        if (defaultState) {
            changeState(defaultState);
        } else {
            // Nothing to change to: leave the state for no state at all.
            current = nullptr;
            // Set by hand because changeState doesn't run here; with current null, onExit leaves
            // the parents too, and no state-changed event is sent.
            previous = state;
            state->onExit();
        }
    }
    // The caller may delete the state afterwards, so the machine must not keep pointing at it.
    if (state == previous)
        previous = nullptr;
    // The handlers may have changed the map; look the entry up again.
    it = states.find(state->name);
    // Erased only if the name still leads to this state; a handler may have removed it or
    // registered another under that name.
    if (it != states.end() && it->second == state) {
        states.erase(it);
        m_order.erase(std::remove(m_order.begin(), m_order.end(), state), m_order.end());
    }
}

void StateMachine::clear() {
    std::map<Symbol, State*> owned;
    // The map is emptied and the pointers cleared before the first delete, so a state's destructor
    // that looks at the machine finds no half-deleted states.
    owned.swap(states);
    m_order.clear();
    current = nullptr;
    previous = nullptr;
    defaultState = nullptr;
    for (auto& entry : owned)
        delete entry.second;
}

void StateMachine::setStateChangedEvent(Event* event) { m_stateChangedKey = event ? event->key().c_str() : ""; }

Event* StateMachine::stateChangedEvent() const {
    if (m_stateChangedKey.empty())
        return nullptr;
    const Symbol key = Symbol::find(m_stateChangedKey.c_str());
    return key ? EventManager::instance().findEvent(key) : nullptr;
}

} // namespace TUL
