/*
 * Puts a generic StateMachine behind a component, so that level files, the editor and code all
 * reach its states by name. Control runs through the init stages: the machine is made first, then
 * its change event is tied to the node, and states are entered last. A state asked for before that
 * last stage waits in m_requestedState, whereas a default state has to be registered already when
 * it is named. Outside the time between stage 0 and release there may be no machine, so the
 * methods test the pointer and fall back to an empty result.
 */
#include "components/animation/AnimationStateMachine.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/StateMachine.h"

namespace TUL {

// ---- AnimationState ----------------------------------------------------------

AnimationState::~AnimationState() = default;

// The pair is stored as (asPrevious, playState), the reverse of the parameter order. The map holds
// plain pointers and deletes none of them, so the states must live as long as the entries are
// used.
void AnimationState::addAnimationRedirect(AnimationState* playState, AnimationState* asPrevious, State* fromState) {
    animationRedirects.emplace(fromState, std::make_pair(asPrevious, playState));
}

// ---- AnimationStateMachine ---------------------------------------------------

TUL_REGISTER_COMPONENT(AnimationStateMachine, UpdatePhase::FixedMotion)

void AnimationStateMachine::registerProperties() {
    using M = AnimationStateMachine;
    const PropertyRegistrar<Def> defs{"AnimationStateMachine::Def"};
    defs.field<bool>(ValueType::Bool, "useDynamicStates", "", &Def::useDynamicStates, false);
    defs.field<SymbolArray>(ValueType::SymbolList, "allStates", "", &Def::allStates, SymbolArray());
    defs.field<Symbol>(ValueType::SymbolName, "defaultState", "", &Def::defaultState, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "currentState", "", &Def::currentState, Symbol());

    const PropertyRegistrar<M> own{"AnimationStateMachine"};
    own.field<bool>(ValueType::Bool, "useDynamicStates", "", &M::useDynamicStates, false);
    // Writing this list does something only while useDynamicStates is already true, so the flag
    // has to be written first.
    own.rw<SymbolArray, &M::allStates, &M::setAllStates>(ValueType::SymbolList, "allStates", "", SymbolArray());
    own.rw<Symbol, &M::defaultState, &M::setDefaultState>(ValueType::SymbolName, "defaultState", "", Symbol());
    own.rw<Symbol, &M::currentStateName, &M::changeState>(ValueType::SymbolName, "currentState", "", Symbol());
}

AnimationStateMachine::~AnimationStateMachine() { delete m_machine; }

void AnimationStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled object is reused: a machine its last life left behind
        // (a release that never came) goes now.
        delete m_machine;
        // The request is cleared together with the new machine; otherwise stage 4 would enter a
        // state asked for in the object's last life.
        m_machine = new StateMachine();
        useDynamicStates = false;
        m_requestedState = FixedSymbol();
    } else if (stage == 2) {
        // Connected before stage 4, so that the state changes made there already reach the node's
        // listeners.
        if (m_machine && m_node)
            m_machine->setStateChangedEvent(EventManager::instance().getNodeEvent(m_node, "stateChanged"));
    } else if (stage == 4) {
        if (!m_machine)
            return;
        // Only dynamic machines get a state from this block. The editor's state is registered
        // further down, so on a first start front() can't pick it.
        if (useDynamicStates) {
            if (m_machine->defaultState)
                m_machine->changeState(m_machine->defaultState);
            else if (!m_machine->registrationOrder().empty())
                m_machine->setDefaultState(m_machine->registrationOrder().front());
        }
        // Comes after the default state so that the request wins: with default "idle" and request
        // "run", the machine enters "idle" and then "run".
        if (!m_requestedState.empty())
            m_machine->changeState(Symbol(m_requestedState));
        // A second start, or a dynamic state of that name, keeps the one
        // there is: a second registration would not be owned by anybody.
        if (!m_machine->getState(Sym::AnimationEditor))
            m_machine->registerState(Sym::AnimationEditor.c_str(), new AnimationState());
    }
}

// The pointer is cleared so that the destructor doesn't delete the machine a second time.
void AnimationStateMachine::release() {
    delete m_machine;
    m_machine = nullptr;
    Component::release();
}

// The order matters: the flag opens addDynamicStates, the names must be registered before
// resetToState can find the default among them, and the current state comes last so that it isn't
// replaced by the default. An empty currentState also wipes an earlier request.
void AnimationStateMachine::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const Def& own = *static_cast<const Def*>(def);
    useDynamicStates = own.useDynamicStates;
    addDynamicStates(SymbolArray(own.allStates));
    resetToState(own.defaultState);
    switchToState(own.currentState);
    if (reinit)
        onInitStage(nullptr, 1);
}

// Reads the live machine and not m_requestedState, so a request still waiting for stage 4 isn't
// written.
void AnimationStateMachine::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    Def& own = *static_cast<Def*>(def);
    own.useDynamicStates = useDynamicStates;
    own.allStates = collectStateNames();
    own.defaultState = defaultStateName();
    own.currentState = currentStateName();
}

Component::Def* AnimationStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared object, made on the first call and kept for the rest of the run; callers must not
// delete it.
const Component::Def* AnimationStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AnimationStateMachine::update(u32 /*phase*/) {
    if (m_machine)
        m_machine->update();
}

// The name is stored even when the change happens at once. An empty name clears the request and
// leaves the current state alone.
void AnimationStateMachine::switchToState(Symbol name) {
    m_requestedState = FixedSymbol(name);
    if (m_initStage > 3 && !name.empty() && m_machine)
        m_machine->changeState(name);
}

void AnimationStateMachine::resetToState(Symbol name) {
    if (!m_machine || name.empty())
        return;
    if (State* state = m_machine->getState(name))
        m_machine->setDefaultState(state);
}

// The getState test also covers a name that occurs twice in the list: the second one finds the
// state just registered. Existing states keep their events and transitions.
void AnimationStateMachine::addDynamicStates(const SymbolArray& names) {
    if (!useDynamicStates || !m_machine)
        return;
    for (Symbol name : names) {
        if (name.empty() || m_machine->getState(name))
            continue;
        auto* state = new AnimationState();
        m_machine->registerState(name.c_str(), state);
        // The event of the state's own name, without "enter" and without an
        // exit event. Set after registering: the state has its name then.
        if (m_node)
            state->setEnterEvent(m_node, state->name.c_str());
    }
}

// Leaving out the editor's state also keeps it out of what writeDef stores, so addDynamicStates
// doesn't make one from a stored list.
SymbolArray AnimationStateMachine::collectStateNames() const {
    SymbolArray names;
    if (!m_machine)
        return names;
    for (const State* state : m_machine->registrationOrder()) {
        if (state->name != Sym::AnimationEditor)
            names.push_back(state->name);
    }
    return names;
}

Symbol AnimationStateMachine::currentStateName() const {
    return m_machine ? m_machine->getCurrentStateName() : Symbol();
}

Symbol AnimationStateMachine::defaultStateName() const {
    return m_machine && m_machine->defaultState ? Symbol(m_machine->defaultState->name) : Symbol();
}

bool AnimationStateMachine::isInState(Symbol name) const { return m_machine && m_machine->isInState(name, true); }

State* AnimationStateMachine::getCurrentState() const { return m_machine ? m_machine->current : nullptr; }

} // namespace TUL
