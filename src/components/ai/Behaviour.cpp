/*
 * Keeps a behaviour's running state in step with one brain state. Set-up finds the brain and the
 * pilot and keeps them as handles with their type ids, so each later use looks them up afresh and
 * gets null once they are gone. bindState moves the subscriptions from one state's events to
 * another's, and those events call the virtual enter and leave, which end in applyActive.
 * IntruderBehaviour adds the WorldView and passes on its intruder.
 */
#include "components/ai/Behaviour.h"

#include "components/ai/Brain.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(Behaviour)
TUL_REGISTER_COMPONENT(IntruderBehaviour, UpdatePhase::None)

void Behaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"Behaviour::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "state", "", &Def::state, Symbol());
    // The property writes through bindState, so changing the name on a running behaviour also
    // moves its subscriptions and may call leave and enter.
    const PropertyRegistrar<Behaviour> own{"Behaviour"};
    own.rw<Symbol, &Behaviour::stateName, &Behaviour::setStateName>(ValueType::SymbolName, "state", "", Symbol());
}

namespace {

// Derived types match too, so the type id of what was found is handed back beside it: the handle
// is later looked up under that id, not under the base type's. With no node or no match the id is
// 0.
Component* firstOfBaseType(Node* node, u32 typeId, u32* foundType) {
    Component* found =
        node ? node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false) : nullptr;
    *foundType = found ? found->getType()->id : 0;
    return found;
}

} // namespace

void Behaviour::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_brain = PoolHandle();
        m_brainType = 0;
        m_pilot = PoolHandle();
        m_pilotType = 0;
        m_stateName = Symbol();
        m_reported = 0;
    } else if (stage == 2) {
        Component* found = firstOfBaseType(m_node, PilotBase::s_componentType.id, &m_pilotType);
        m_pilot = found ? found->handle() : PoolHandle();
        found = firstOfBaseType(m_node, Brain::s_componentType.id, &m_brainType);
        m_brain = found ? found->handle() : PoolHandle();
    } else if (stage == 3) {
        const Brain* owner = brain();
        if (owner && m_node && owner->getNode() != m_node->root())
            reportOnce(BrainNotOnTop,
                       "its brain is not on the top node, whose state events it hears; it will never be entered");
        // A name set before stage 2 was merely stored; binding it again here makes the
        // subscriptions.
        bindState(m_stateName);
        // Follows the binding, which may have called enter already, so that this stage ends
        // switched off whatever state the brain is in.
        applyActive(false);
    }
}

PilotBase* Behaviour::pilot() const {
    return m_pilot.isNull() ? nullptr
                            : static_cast<PilotBase*>(liveComponent(m_pilotType, m_pilot));
}

Brain* Behaviour::brain() const {
    return m_brain.isNull() ? nullptr
                            : static_cast<Brain*>(liveComponent(m_brainType, m_brain));
}

// Each cause is one bit: after NoBrain (1) and NoWorldView (4) the mask is 5, so NoBrain stays
// silent while NoPilot (8) is still logged.
void Behaviour::reportOnce(Report cause, const char* what) {
    if (m_reported & cause) return;
    m_reported |= cause;
    TUL_LOG_ERROR("%s %s on %s: %s", getType()->name.c_str(), m_stateName.c_str(),
                  m_node ? m_node->fullName().c_str() : "", what);
}

Event* Behaviour::stateEvent(const char* prefix, Symbol name) const {
    if (!m_node) return nullptr;
    Node* top = m_node->root();
    // The name is built whole, as the brain builds its states' events.
    return EventManager::instance().getNodeEvent(top ? top : m_node, Brain::stateEventName(prefix, name.c_str()).c_str());
}

void Behaviour::bindState(Symbol name) {
    if (!m_stateName.empty() && m_initStage >= 2) {
        // Must run while m_stateName still holds the old name. Rebinding the current state's own
        // name therefore calls leave and then enter.
        if (const Brain* owner = brain(); owner && owner->currentStateName() == m_stateName) leave(nullptr);
        EventManager& events = EventManager::instance();
        for (const char* prefix : {"enter", "exit"}) {
            if (Event* event = stateEvent(prefix, m_stateName)) {
                event->disconnect(this);
                events.forgetListener(this, event);
            }
        }
    }
    // Stored before enter is called below, because applyActive compares the brain's state with
    // m_stateName and would refuse the new state under the old name.
    m_stateName = name;
    if (name.empty() || m_initStage < 2) return;
    const Brain* owner = brain();
    if (!owner) {
        reportOnce(NoBrain, "no brain on the node; bound to no state");
        return;
    }
    EventManager& events = EventManager::instance();
    if (Event* event = stateEvent("enter", name)) {
        // The check keeps a second binding from running the handler twice. The handler calls a
        // virtual method, so overrides in derived behaviours run.
        if (!event->isConnected(this))
            event->connect(this, [](void* self, void* payload) { static_cast<Behaviour*>(self)->enter(payload); });
        events.addListener(this, event);
    }
    if (Event* event = stateEvent("exit", name)) {
        if (!event->isConnected(this))
            event->connect(this, [](void* self, void* payload) { static_cast<Behaviour*>(self)->leave(payload); });
        events.addListener(this, event);
    }
    // The event for this state has fired already and will not come again for this visit, so enter
    // is called by hand.
    if (owner->currentStateName() == name) enter(nullptr);
}

u32 Behaviour::applyActive(bool active) {
    if (active) {
        const Brain* owner = brain();
        // A refusal changes nothing and returns the state as it stands.
        if (owner && owner->currentStateName() != m_stateName) return m_state;
    }
    return Component::applyActive(active);
}

void Behaviour::enter(void* /*previousState*/) { applyActive(true); }
void Behaviour::leave(void* /*nextState*/) { applyActive(false); }

void Behaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    bindState(static_cast<const Def*>(def)->state);
    // Starts at stage 1, since stage 0 would clear the name just read. The base gets false so that
    // set-up starts once, after the fields are in.
    if (reinit) onInitStage(nullptr, 1);
}

void Behaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->state = m_stateName;
}

// ---- IntruderBehaviour -----------------------------------------------------

void IntruderBehaviour::registerProperties() {}

void IntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_worldView = PoolHandle();
    } else if (stage == 2) {
        // The exact type is asked for, which is why worldView can use the constant type id and no
        // found type is stored.
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(WorldView::s_componentType.id), false,
                                                          Symbol(), false, false)
                                  : nullptr;
        m_worldView = found ? found->handle() : PoolHandle();
        if (!found) reportOnce(NoWorldView, "no WorldView on the node; it has no intruder");
    }
}

WorldView* IntruderBehaviour::worldView() const {
    return static_cast<WorldView*>(liveComponent(WorldView::s_componentType.id, m_worldView));
}

Node* IntruderBehaviour::intruder() {
    const WorldView* view = worldView();
    return view ? view->intruder() : nullptr;
}

void IntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

void IntruderBehaviour::writeDef(Component::Def* def) const { Behaviour::writeDef(def); }

Component::Def* IntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IntruderBehaviour::defaultDef() const {
    // One shared object, made on the first call and kept; createDef by contrast hands a new one to
    // the caller.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
