/*
 * Turns firing transitions into changes of the machine and sends a state's events on entry and
 * exit. The machine sets its current and previous fields before it calls onExit or onEnter, which
 * read them for the payload and to decide whether the call goes on to the parent. An update climbs
 * the same parent chain when nothing fires lower down. Events are kept as key strings and resolved
 * at every send; transitions are shared between states by a count of holds.
 */
#include "core/stateMachine/State.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include "core/EventManager.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "utils/Random.h"

namespace TUL {

namespace {

// "<prefix><name>" cut to 63 characters, with the name's first letter made
// upper case.
std::string stateEventName(const char* prefix, const char* stateName) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%s", prefix, stateName);
    const std::size_t at = std::char_traits<char>::length(prefix);
    // With "enter" and "idle" the index is 5, which gives "enterIdle"; an empty name leaves the
    // terminator there and the result is just "enter".
    if (at < sizeof buffer && buffer[at] != '\0')
        buffer[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[at])));
    return buffer;
}

Event* bindGlobal(std::string& key, const char* name) {
    Event* event = EventManager::instance().getEvent(Symbol(name));
    // Without an event the key becomes empty, which liveEvent reads as nothing to send.
    key = event ? event->key().c_str() : "";
    return event;
}

Event* bindNode(std::string& key, Node* node, const char* path) {
    Event* event = EventManager::instance().getNodeEvent(node, path);
    key = event ? event->key().c_str() : "";
    return event;
}

Event* liveEvent(const std::string& key) {
    if (key.empty())
        return nullptr;
    const Symbol symbol = Symbol::find(key.c_str());
    return symbol ? EventManager::instance().findEvent(symbol) : nullptr;
}

} // namespace

State::State(const char* stateName, bool withEvents, Node* eventNode) : name(stateName ? stateName : "") {
    if (!withEvents)
        return;
    const std::string enter = stateEventName("enter", name.c_str());
    const std::string exit = stateEventName("exit", name.c_str());
    // Without a node the whole name is the event's: a dotted state name
    // ("Menu.level") must not be read as a node path.
    if (eventNode) {
        // Called from a constructor, these virtual setters run State's own versions, never an
        // override of a derived class.
        setEnterEvent(eventNode, enter.c_str());
        setExitEvent(eventNode, exit.c_str());
    } else {
        setEnterEvent(enter.c_str());
        setExitEvent(exit.c_str());
    }
}

State::~State() {
    for (Transition* transition : transitions) {
        // A transition added twice to this state is in the list twice: its count goes from 2 to 1,
        // and the second pass deletes it.
        if (--transition->refCount == 0)
            delete transition;
    }
}

Event* State::enterEvent() const { return liveEvent(m_enterKey); }
Event* State::exitEvent() const { return liveEvent(m_exitKey); }

Event* State::setEnterEvent(const char* stateEventName) { return bindGlobal(m_enterKey, stateEventName); }
Event* State::setEnterEvent(Node* node, const char* eventPath) { return bindNode(m_enterKey, node, eventPath); }
Event* State::setExitEvent(const char* stateEventName) { return bindGlobal(m_exitKey, stateEventName); }
Event* State::setExitEvent(Node* node, const char* eventPath) { return bindNode(m_exitKey, node, eventPath); }

Transition* State::addTransition(Transition* transition) {
    if (!transition)
        return nullptr;
    transitions.push_back(transition);
    ++transition->refCount;
    return transition;
}

void State::removeTransition(Transition* transition) {
    auto it = std::find(transitions.begin(), transitions.end(), transition);
    if (it == transitions.end())
        return;
    transitions.erase(it);
    // At a count of 0 the transition stays allocated, and no state will delete it any more; that
    // falls to the caller.
    --transition->refCount;
}

bool State::isWithin(Symbol stateName, bool includeSelf) const {
    for (const State* state = includeSelf ? this : parent; state; state = state->parent) {
        if (state->name == stateName)
            return true;
    }
    return false;
}

void State::onEnter() {
    // The reset comes before the enter event, so a trigger set by a handler of that event still
    // counts for this stay.
    for (std::size_t i = 0; i < transitions.size(); ++i)
        transitions[i]->reset();
    if (Event* event = enterEvent())
        event->send(machine ? machine->previous : nullptr);
    // Read again: a handler may have changed state meanwhile.
    State* left = machine ? machine->previous : nullptr;
    // A change between two children of one parent stops here, since the left state lies within
    // that parent. With no state left, as on a first change, the parent isn't entered.
    if (parent && left && !left->isWithin(parent->name, true))
        parent->onEnter();
}

void State::onExit() {
    if (Event* event = exitEvent())
        event->send(machine ? machine->current : nullptr);
    if (!parent)
        return;
    State* entered = machine ? machine->current : nullptr;
    // With no state being entered the whole parent chain is left.
    if (!entered || !entered->isWithin(parent->name, true))
        parent->onExit();
}

void State::update() {
    if (!machine)
        return;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        Transition* transition = transitions[i];
        // A parent doesn't enter its current child again.
        if (transition->target == machine->current && transition->target != this)
            continue;
        if (transition->check()) {
            // A firing transition without a target changes nothing, yet still ends the update:
            // later transitions and the parent's aren't tested.
            if (transition->target)
                machine->changeState(transition->target);
            return;
        }
    }
    if (parent)
        parent->update();
}

// ---- ProbabilityState -----------------------------------------------------------

Transition* ProbabilityState::addTransition(Transition* transition) {
    if (!State::addTransition(transition))
        return nullptr;
    // Room for every transition, so collecting candidates in update needs no allocation.
    candidates.reserve(transitions.size());
    f32 sum = 0.0f;
    for (Transition* held : transitions)
        sum += held->weight;
    // All weights 0: they stay 0 and nothing is ever drawn.
    if (sum > 0.0f) {
        // Earlier weights are already scaled when a new one joins: adding 1, 1 and 1 gives 1, then
        // 0.5 and 0.5, then 0.25, 0.25 and 0.5.
        for (Transition* held : transitions)
            held->weight /= sum;
    }
    return transition;
}

void ProbabilityState::update() {
    if (!machine)
        return;
    candidates.clear();
    f32 total = 0.0f;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        Transition* transition = transitions[i];
        if (transition->target == machine->current && transition->target != this)
            continue;
        // Checks go on after one fires, so an event transition tested here loses its trigger even
        // if another is drawn.
        if (transition->check()) {
            candidates.push_back(transition);
            total += transition->weight;
        }
    }
    const f32 drawn = randomFloat(total);
    f32 sum = 0.0f;
    for (Transition* candidate : candidates) {
        sum += candidate->weight;
        // With firing weights 0.25 and 0.5 the total is 0.75; a draw of 0.3 passes the first
        // (0.25) and takes the second (0.75). The strict comparison keeps a weight of 0 from being
        // drawn.
        if (sum > drawn) {
            if (candidate->target)
                machine->changeState(candidate->target);
            return;
        }
    }
    if (parent)
        parent->update();
}

} // namespace TUL
