/*
 * Lets components on a node add states and transitions to its brain by name. Names arrive through
 * setters or a Def and are only stored until stage 2 has bound the brain; after that a setter can
 * register or connect anew. The brain holds the made objects, while the components keep a plain
 * pointer to recognise theirs and a handle to reach the brain. The event transition shares the
 * name handling, the state lookup and the hand-over of the plain one, and adds an event to wait
 * for.
 */
#include "components/ai/BrainStates.h"

#include "components/ai/Brain.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(BrainState, UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrainStateTransition, UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrainStateEventTransition, UpdatePhase::None)

namespace {

const char* nodeName(const Node* node) { return node ? node->fullName().c_str() : ""; }

} // namespace

// ---- BrainState ---------------------------------------------------------------

void BrainState::registerProperties() {
    const PropertyRegistrar<Def> defs{"BrainState::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "state", "", &Def::state, Symbol(), false);
    const PropertyRegistrar<BrainState> own{"BrainState"};
    own.rw<Symbol, &BrainState::stateName, &BrainState::setStateName>(ValueType::SymbolName, "state", "", Symbol(),
                                                                       false);
}

void BrainState::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A state made before belongs to its brain now (release leaves it
        // registered there).
        m_made = nullptr;
        m_registeredName.clear();
        m_madeName = Symbol();
        m_brain = PoolHandle();
        m_reported = false;
    } else if (stage == 2) {
        // Takes a brain of exactly this type, so brain can look the handle up under the constant
        // type id.
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(Brain::s_componentType.id), false, Symbol(),
                                                          false, false)
                                  : nullptr;
        m_brain = found ? found->handle() : PoolHandle();
        // Registers the name that was stored before this stage.
        registerState();
    }
}

Brain* BrainState::brain() const {
    return static_cast<Brain*>(liveComponent(Brain::s_componentType.id, m_brain));
}

State* BrainState::state() const {
    Brain* owner = brain();
    // m_made may point to a state the brain has deleted since, so it is compared with what the
    // brain holds under the registered name before it is handed out, and not dereferenced.
    return owner && m_made && owner->getState(m_registeredName.c_str()) == m_made ? m_made : nullptr;
}

// One flag serves all causes: after the first message the component stays silent until stage 0
// clears it.
void BrainState::reportOnce(const char* what) {
    if (m_reported) return;
    m_reported = true;
    TUL_LOG_ERROR("BrainState %s on %s: %s", m_madeName.c_str(), nodeName(m_node), what);
}

void BrainState::registerState() {
    Brain* owner = brain();
    // Only a state this component made, and that its brain still holds, is
    // removed: never a state of the same name made by someone else.
    if (owner && m_made && owner->getState(m_registeredName.c_str()) == m_made)
        owner->removeState(m_registeredName.c_str());
    m_made = nullptr;
    m_registeredName.clear();
    if (!owner) {
        reportOnce("no brain of exactly the type Brain on the node; state not registered");
        return;
    }
    const char* name = m_madeName.c_str();
    // Checked before anything is made, so a taken name costs no state and leaves the other one
    // untouched.
    if (owner->getState(name)) {
        reportOnce("a state of that name is registered already; nothing added");
        return;
    }
    // Made without a parent, so it stands beside conscious and not under it.
    State* made = Brain::makeState(name, nullptr, m_node);
    if (!owner->registerState(name, made)) {
        // A refused state was not taken over by the brain, so it has to be deleted here.
        delete made;
        reportOnce("the brain refused the state");
        return;
    }
    m_made = made;
    m_registeredName = name;
}

void BrainState::setStateName(Symbol name) {
    // Before stage 2 there is no brain to register with, and the name just waits.
    m_madeName = name;
    if (m_initStage >= 2) registerState();
}

void BrainState::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    setStateName(static_cast<const Def*>(def)->state);
    // Starts at stage 1, because stage 0 would clear the name read above.
    if (reinit) onInitStage(nullptr, 1);
}

void BrainState::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->state = m_madeName;
}

Component::Def* BrainState::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BrainState::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- BrainStateTransition -----------------------------------------------------

void BrainStateTransition::registerProperties() {
    const PropertyRegistrar<Def> defs{"BrainStateTransition::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "property", "", &Def::property, Symbol(), false);
    defs.field<Symbol>(ValueType::SymbolName, "propertyClass", "", &Def::propertyClass, Symbol(), false);
    defs.field<bool>(ValueType::Bool, "propertyValue", "", &Def::propertyValue, true, false);
    defs.field<Symbol>(ValueType::SymbolName, "target", "", &Def::target, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "origin", "", &Def::origin, Symbol());

    using T = BrainStateTransition;
    const PropertyRegistrar<T> own{"BrainStateTransition"};
    // These setters store a name and then try to reconnect, so an edit on a running component
    // replaces its transition.
    own.rw<Symbol, &T::propertyName, &T::setPropertyName>(ValueType::SymbolName, "property", "", Symbol(), false);
    own.rw<Symbol, &T::propertyClassName, &T::setPropertyClassName>(ValueType::SymbolName, "propertyClass", "",
                                                                     Symbol(), false);
    own.rw<bool, &T::propertyValue, &T::setPropertyValue>(ValueType::Bool, "propertyValue", "", true, false);
    own.rw<Symbol, &T::targetStateName, &T::setTargetStateName>(ValueType::SymbolName, "target", "", Symbol());
    own.rw<Symbol, &T::originStateName, &T::setOriginStateName>(ValueType::SymbolName, "origin", "", Symbol());
}

void BrainStateTransition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Released components have disconnected already.
        m_transition = nullptr;
        m_target = m_origin = m_property = m_propertyClass = Symbol();
        m_brain = PoolHandle();
        m_brainType = 0;
        m_reported = false;
    } else if (stage == 2) {
        // Brains of derived types count here, so the found type is kept for looking up the handle.
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(Brain::s_componentType.id), true, Symbol(),
                                                          false, false)
                                  : nullptr;
        m_brain = found ? found->handle() : PoolHandle();
        m_brainType = found ? found->getType()->id : 0;
        if (!found) reportOnce("no brain on the node; not connected");
        // Asks for the two state names alone. An empty property or class is left to
        // addPropertyTest, which refuses it and reports.
        if (found && !m_target.empty() && !m_origin.empty()) connect();
    }
}

Brain* BrainStateTransition::brain() const {
    return m_brain.isNull() ? nullptr
                            : static_cast<Brain*>(liveComponent(m_brainType, m_brain));
}

void BrainStateTransition::reportOnce(const char* what) {
    if (m_reported) return;
    m_reported = true;
    TUL_LOG_ERROR("%s %s -> %s on %s: %s", getType()->name.c_str(), m_origin.c_str(), m_target.c_str(),
                  nodeName(m_node), what);
}

void BrainStateTransition::release() {
    // Done while the brain's handle is still held, so the brain does not keep a transition whose
    // owner is gone.
    disconnect();
    Component::release();
}

void BrainStateTransition::disconnect() {
    PropertyTransition* transition = m_transition;
    // Cleared before the brain is called, so no stale pointer remains whether or not the brain
    // still holds the transition.
    m_transition = nullptr;
    // A brain that is gone deleted the transition with its states.
    if (transition)
        if (Brain* owner = brain()) owner->removeOwnedTransition(transition);
}

// The brain calls this when it drops the transition itself. The comparison keeps news of an older
// transition from clearing the pointer to a newer one.
void BrainStateTransition::forgetTransition(Transition* transition) {
    if (m_transition == transition) m_transition = nullptr;
}

// Both names are looked up at this moment, so both states must be registered by now; one that is
// added later is found when connect next runs. The two pointers may be used only when a brain is
// returned, as one of them can be null otherwise.
Brain* BrainStateTransition::connectableBrain(State** origin, State** target) {
    Brain* owner = brain();
    if (!owner) {
        reportOnce("no brain on the node; not connected");
        return nullptr;
    }
    *origin = owner->getState(m_origin.c_str());
    *target = owner->getState(m_target.c_str());
    if (!*origin || !*target) {
        reportOnce("origin or target state not registered; not connected");
        return nullptr;
    }
    return owner;
}

// Checks everything before touching the transition, so on false no condition was added. The
// condition receives the names and the node, not the component found here.
bool BrainStateTransition::addPropertyTest(PropertyTransition* transition) {
    const char* className = m_propertyClass.c_str();
    const char* propertyName = m_property.c_str();
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(className));
    const Component* component =
        m_node && typeId != ComponentType::noId && !m_propertyClass.empty()
            ? m_node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false)
            : nullptr;
    const PropertyBase* property = m_property.empty() || m_propertyClass.empty()
                                       ? nullptr
                                       : PropertyManager::instance().findProperty(className, propertyName);
    if (!component || !property) {
        reportOnce("no such property class, property or component on the node; not connected");
        return false;
    }
    transition->addPropertyCondition(className, propertyName, m_propertyValue, m_node);
    return true;
}

// From here on the transition belongs to the origin state, and m_transition serves to name it to
// the brain on disconnecting.
void BrainStateTransition::adopt(Brain* owner, State* origin, PropertyTransition* transition) {
    owner->addOwnedTransition(origin, transition, this);
    m_transition = transition;
    // A later failure is news again.
    m_reported = false;
}

void BrainStateTransition::connect() {
    // The old transition goes first, so a component has at most one. If the new names then fail,
    // say with a target that is not registered, the component is left with none.
    disconnect();
    State* origin = nullptr;
    State* target = nullptr;
    Brain* owner = connectableBrain(&origin, &target);
    if (!owner) return;
    auto* transition = new PropertyTransition(target);
    if (!addPropertyTest(transition)) {
        // Not yet hung on a state, so nobody else would delete it.
        delete transition;
        return;
    }
    adopt(owner, origin, transition);
}

// Waits for all four names so that a half-filled component reports nothing. On an empty component
// past stage 2, setting property, class, target and origin in turn connects once, at the fourth
// call.
void BrainStateTransition::connectWhenNamed() {
    if (m_initStage >= 2 && !m_target.empty() && !m_origin.empty() && !m_property.empty() &&
        !m_propertyClass.empty())
        connect();
}

void BrainStateTransition::setTargetStateName(Symbol name) {
    m_target = name;
    connectWhenNamed();
}
void BrainStateTransition::setOriginStateName(Symbol name) {
    m_origin = name;
    connectWhenNamed();
}
void BrainStateTransition::setPropertyName(Symbol name) {
    m_property = name;
    connectWhenNamed();
}
void BrainStateTransition::setPropertyClassName(Symbol name) {
    m_propertyClass = name;
    connectWhenNamed();
}
void BrainStateTransition::setPropertyValue(bool value) {
    m_propertyValue = value;
    connectWhenNamed();
}

// On a component that is already connected each setter reconnects, so mixtures of old and new
// names may be connected for a moment. With no empty name in the Def, the last call tries the
// complete new set.
void BrainStateTransition::readNames(const Def& def) {
    setPropertyName(def.property);
    setPropertyClassName(def.propertyClass);
    setPropertyValue(def.propertyValue);
    setTargetStateName(def.target);
    setOriginStateName(def.origin);
}

void BrainStateTransition::writeNames(Def& def) const {
    def.property = m_property;
    def.propertyClass = m_propertyClass;
    def.propertyValue = m_propertyValue;
    def.target = m_target;
    def.origin = m_origin;
}

void BrainStateTransition::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    readNames(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void BrainStateTransition::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    writeNames(*static_cast<Def*>(def));
}

Component::Def* BrainStateTransition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BrainStateTransition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- BrainStateEventTransition ------------------------------------------------

void BrainStateEventTransition::registerProperties() {
    const PropertyRegistrar<Def> defs{"BrainStateEventTransition::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    using T = BrainStateEventTransition;
    const PropertyRegistrar<T> own{"BrainStateEventTransition"};
    own.rw<Symbol, &T::event, &T::setEvent>(ValueType::SymbolName, "event", "", Symbol());
}

void BrainStateEventTransition::connect() {
    disconnect();
    State* origin = nullptr;
    State* target = nullptr;
    Brain* owner = connectableBrain(&origin, &target);
    if (!owner) return;
    // The event is bound on this component's own node.
    auto* transition = new EventTransition(target, m_node, m_event.c_str());
    // The property test is an extra condition here: it is added when both of its names are set,
    // and with one of them empty the event alone decides. If both are set but the test cannot be
    // made, nothing is connected.
    if (!m_property.empty() && !m_propertyClass.empty() && !addPropertyTest(transition)) {
        delete transition;
        return;
    }
    adopt(owner, origin, transition);
}

void BrainStateEventTransition::setEvent(Symbol event) {
    m_event = event;
    // Asks for no property names, unlike connectWhenNamed, because an event can drive the
    // transition without them.
    if (m_initStage >= 2 && !m_target.empty() && !m_origin.empty() && !m_event.empty()) connect();
}

void BrainStateEventTransition::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readNames(*own);
    // Set last, so the connection it makes uses all the names read just before.
    setEvent(own->event);
    if (reinit) onInitStage(nullptr, 1);
}

void BrainStateEventTransition::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeNames(*own);
    own->event = m_event;
}

Component::Def* BrainStateEventTransition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BrainStateEventTransition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
