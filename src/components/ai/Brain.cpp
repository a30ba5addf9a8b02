/*
 * Builds the state machine, wires its default transitions and steps it on each update. The machine
 * owns the states, and the states hold the transitions by reference count. Transitions made by
 * level components are also listed in m_owned, with origin state and owner handle, so that
 * whichever side goes first can be matched with the other. The stages must run in order: states at
 * 0, transitions between them at 2, the first current state at 4.
 */
#include "components/ai/Brain.h"

#include <algorithm>
#include <cctype>
#include "components/ai/BrainStates.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Brain, UpdatePhase::FixedLogic)

void Brain::registerProperties() {
    const PropertyRegistrar<Def> defs{"Brain::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "currentState", "", &Def::currentState, Symbol(), false);

    const PropertyRegistrar<Brain> own{"Brain"};
    own.rw<Symbol, &Brain::currentStateName, &Brain::setCurrentStateName>(ValueType::SymbolName, "currentState", "",
                                                                           Symbol(), false);
    own.ro<bool, &Brain::isResting>(ValueType::Bool, "isResting");
    // Brains check their transitions about every 2.7 fixed steps, spread
    // over the steps, rather than all of them in every step.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 0.015f);
}

Brain::~Brain() { deleteMachine(); }

std::string Brain::stateEventName(const char* prefix, const char* stateName) {
    std::string name = prefix ? prefix : "";
    // Marks where the state name begins: "enter" and "routine" give 5, so the r is raised and the
    // result is "enterRoutine". With an empty state name the position equals the length and
    // nothing is raised.
    const std::size_t at = name.size();
    name += stateName ? stateName : "";
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    if (at < name.size()) name[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[at])));
    return name;
}

// The new state belongs to the caller until a machine takes it. Without an event node it changes
// silently.
State* Brain::makeState(const char* name, State* parent, Node* eventNode) {
    // The state's own constructor would cut long event names; these are
    // built whole, as the behaviours build theirs.
    auto* state = new State(name, false, nullptr);
    state->parent = parent;
    if (eventNode) {
        state->setEnterEvent(eventNode, stateEventName("enter", name).c_str());
        state->setExitEvent(eventNode, stateEventName("exit", name).c_str());
    }
    return state;
}

void Brain::deleteMachine() {
    // The machine deletes the states and, with them, every transition; the
    // owners find their records gone through the brain's handle, or are told.
    std::vector<OwnedTransition> owned;
    // Emptied before the owners are told, so a call back into removeOwnedTransition finds no
    // record of a deleted transition.
    owned.swap(m_owned);
    // Deleting null does nothing, so this may run on the first stage 0 and again in the destructor
    // after release.
    delete machine;
    machine = nullptr;
    conscious = resting = alarm = alert = routine = accomplished = panic = unconscious = nullptr;
    for (const OwnedTransition& record : owned) orphan(record);
}

// An owner that has been released is skipped. The cast is unchecked, so whoever is passed to
// addOwnedTransition must be a BrainStateTransition or derive from it.
void Brain::orphan(const OwnedTransition& record) {
    Component* owner = liveComponent(record.ownerType, record.owner);
    if (owner) static_cast<BrainStateTransition*>(owner)->forgetTransition(record.transition);
}

void Brain::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        deleteMachine();
        machine = new StateMachine();
        conscious = makeState("conscious", nullptr, m_node);
        // Six states have conscious as their parent; unconscious stands beside it. The fall into
        // unconsciousness is added to conscious alone, not to the six.
        resting = makeState("resting", conscious, m_node);
        routine = makeState("routine", conscious, m_node);
        alert = makeState("alert", conscious, m_node);
        alarm = makeState("alarm", conscious, m_node);
        accomplished = makeState("accomplished", conscious, m_node);
        panic = makeState("panic", conscious, m_node);
        unconscious = makeState("unconscious", nullptr, m_node);
        for (State* state : {conscious, resting, routine, alert, alarm, accomplished, panic, unconscious})
            machine->registerState(state);
    } else if (stage == 2) {
        addDefaultTransitions();
    } else if (stage == 4) {
        // Comes after stage 3, where behaviours subscribe to the state events, and after the
        // default transitions are in place.
        if (machine) machine->setDefaultState("routine");
    }
}

void Brain::release() {
    deleteMachine();
    Component::release();
}

// Both the component on the node and the registered property must exist for a real test.
// Components of a derived type count.
void Brain::addTest(PropertyTransition* transition, const char* className, const char* propertyName, bool expected,
                    std::vector<std::string>& missing) {
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(className));
    Component* component = m_node && typeId != ComponentType::noId
                               ? m_node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false)
                               : nullptr;
    const bool known = PropertyManager::instance().findProperty(className, propertyName) != nullptr;
    if (component && known) {
        transition->addPropertyCondition(className, propertyName, expected, m_node);
        return;
    }
    // Left out, the test would let the transition fire at once (a creature
    // without health would fall unconscious); it never holds instead.
    transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
    // Listed once per class, so a brain without Health logs one line although several transitions
    // test it.
    if (std::find(missing.begin(), missing.end(), className) == missing.end()) missing.push_back(className);
}

void Brain::addDefaultTransitions() {
    if (!machine) return;
    std::vector<std::string> missing;
    const u32 stunType = ComponentManager::typeIdOrNone(Symbol::find("Stunnable"));
    // Stunnable is optional, so its tests are left out when it is absent. Passed to addTest
    // anyway, it would add a condition that never holds, and t8 could not bring the creature back
    // from unconscious.
    const bool stunnable = m_node && stunType != ComponentType::noId &&
                           m_node->findComponent(static_cast<u16>(stunType), false, Symbol(), false, false);

    // t1 and t4 both need suspicion and differ in "critical", so they cannot hold together. For a
    // healthy creature that sees an intruder, one update leads from routine to alert and the next,
    // through t3, to alarm.
    auto* t1 = new PropertyTransition(alert);
    addTest(t1, "WorldView", "suspicious", true, missing);
    addTest(t1, "Health", "critical", false, missing);
    routine->addTransition(t1);

    // Losing sight of the intruder leads back to alert, not routine; t6 ends the alert once
    // suspicion is gone.
    auto* t2 = new PropertyTransition(alert);
    addTest(t2, "WorldView", "intruderVisible", false, missing);
    alarm->addTransition(t2);

    auto* t3 = new PropertyTransition(alarm);
    addTest(t3, "WorldView", "intruderVisible", true, missing);
    alert->addTransition(t3);

    auto* t4 = new PropertyTransition(panic);
    addTest(t4, "WorldView", "suspicious", true, missing);
    addTest(t4, "Health", "critical", true, missing);
    routine->addTransition(t4);

    auto* t5 = new PropertyTransition(resting);
    addTest(t5, "Navigate", "targetReached", true, missing);
    routine->addTransition(t5);

    // One transition object hangs on two states, which is why removal counts references before
    // deleting.
    auto* t6 = new PropertyTransition(routine);
    addTest(t6, "WorldView", "suspicious", false, missing);
    alert->addTransition(t6);
    panic->addTransition(t6);

    // Waking leads to routine first; from there t1 or t4 can lead on to alert or panic.
    auto* t7 = new PropertyTransition(routine);
    addTest(t7, "WorldView", "suspicious", true, missing);
    resting->addTransition(t7);

    auto* t8 = new PropertyTransition(routine);
    addTest(t8, "Health", "alive", true, missing);
    if (stunnable) addTest(t8, "Stunnable", "stunned", false, missing);
    unconscious->addTransition(t8);

    auto* t9 = new PropertyTransition(unconscious);
    addTest(t9, "Health", "alive", false, missing);
    if (stunnable) {
        addTest(t9, "Stunnable", "stunned", true, missing);
        // Either cause is enough: a living but stunned creature falls unconscious. t8 asks for the
        // exact opposite, alive and not stunned, so the two do not pull against each other.
        t9->requireAll = false;
    }
    conscious->addTransition(t9);

    for (const std::string& className : missing)
        TUL_LOG_ERROR("Brain on %s: no %s component", m_node ? m_node->fullName().c_str() : "", className.c_str());
}

void Brain::update(u32 /*phase*/) {
    if (machine) machine->update();
}

Symbol Brain::currentStateName() const {
    return machine && machine->current ? Symbol(machine->current->name) : Symbol();
}

void Brain::setCurrentStateName(Symbol name) {
    // An empty name is ignored, so a Def that names no state leaves the current one alone.
    if (machine && !name.empty()) machine->changeState(name);
}

bool Brain::isResting() const { return machine && resting && machine->current == resting; }

State* Brain::getState(const char* name) const {
    if (!machine || !name) return nullptr;
    const Symbol symbol = Symbol::find(name);
    // Symbol::find gives the empty symbol for text it does not know. Without this check an unknown
    // name would be looked up as the state with the empty name.
    return symbol.empty() && *name ? nullptr : machine->getState(symbol);
}

State* Brain::currentStateObject() const { return machine ? machine->current : nullptr; }
State* Brain::previousStateObject() const { return machine ? machine->previous : nullptr; }

bool Brain::registerState(const char* name, State* state) {
    if (!machine || !state) return false;
    machine->registerState(name ? name : "", state);
    // The lookup tells whether this very state was taken or an earlier one of the same name
    // stayed.
    return getState(name ? name : "") == state;
}

bool Brain::registerState(State* state) {
    if (!state) return false;
    const std::string name = state->name.c_str();
    return registerState(name.c_str(), state);
}

void Brain::removeState(const char* name) {
    State* state = getState(name);
    if (!state) return;
    // The member pointers refer to these states and the default transitions use them, so they live
    // as long as the machine.
    for (State* own : {conscious, resting, routine, alert, alarm, accomplished, panic, unconscious})
        if (state == own) return;
    // This unregisters the state without deleting it; the object is still compared below and
    // deleted at the end.
    machine->removeState(name);
    if (getState(name) == state) return; // the default state stays
    // Transitions of other states that lead into it go with it.
    for (State* other : machine->registrationOrder()) {
        auto& list = other->transitions;
        for (std::size_t i = 0; i < list.size();) {
            Transition* transition = list[i];
            if (transition->target != state) {
                ++i;
                continue;
            }
            // The index stays put after an erase, because the next transition has moved into this
            // place.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            auto record = std::find_if(m_owned.begin(), m_owned.end(),
                                       [&](const OwnedTransition& r) { return r.transition == transition; });
            if (record != m_owned.end()) {
                // Copied first, since erasing destroys the record, and erased before the owner is
                // told.
                const OwnedTransition gone = *record;
                m_owned.erase(record);
                orphan(gone);
            }
            if (--transition->refCount == 0) delete transition;
        }
    }
    // Those that hang on it are deleted with it.
    for (auto it = m_owned.begin(); it != m_owned.end();) {
        if (it->origin != state) {
            ++it;
            continue;
        }
        const OwnedTransition gone = *it;
        // The state still holds these transitions here; the owners drop their pointers before the
        // delete below makes them stale.
        it = m_owned.erase(it);
        orphan(gone);
    }
    delete state;
}

// Ownership passes to the origin state. When an argument is null nothing is taken over, and the
// transition stays the caller's.
void Brain::addOwnedTransition(State* origin, Transition* transition, Component* owner) {
    if (!origin || !transition || !owner) return;
    origin->addTransition(transition);
    m_owned.push_back(OwnedTransition{transition, origin, owner->handle(), owner->getType()->id});
}

// The pointer is merely compared until a record is found, so a transition that is already deleted
// gives false and is never dereferenced.
bool Brain::removeOwnedTransition(Transition* transition) {
    auto record = std::find_if(m_owned.begin(), m_owned.end(),
                               [&](const OwnedTransition& r) { return r.transition == transition; });
    if (record == m_owned.end()) return false;
    // Read before the erase, which destroys the record.
    State* origin = record->origin;
    m_owned.erase(record);
    auto& list = origin->transitions;
    auto held = std::find(list.begin(), list.end(), transition);
    if (held == list.end()) return false;
    list.erase(held);
    if (--transition->refCount == 0) delete transition;
    return true;
}

void Brain::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    setCurrentStateName(static_cast<const Def*>(def)->currentState);
    // Starts at stage 1: stage 0 would replace the machine and lose the state just set.
    if (reinit) onInitStage(nullptr, 1);
}

void Brain::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->currentState = currentStateName();
}

Component::Def* Brain::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Brain::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
