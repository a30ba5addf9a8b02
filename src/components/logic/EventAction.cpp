#include "components/logic/EventAction.h"

#include "componentsystem/ComponentManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Actions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(EventAction)

namespace {
// Tags of the two connections.
constexpr EventConnections::Tag eventTag = 0;
constexpr EventConnections::Tag unloadTag = 1;
} // namespace

void EventAction::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventAction::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<bool>(ValueType::Bool, "realtime", "", &Def::realtime, false);

    const PropertyRegistrar<EventAction> own{"EventAction"};
    own.field<Symbol>(ValueType::SymbolName, "event", "", &EventAction::event, Symbol());
    own.field<bool>(ValueType::Bool, "realtime", "", &EventAction::realtime, false);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<EventAction, &EventAction::trigger>("EventAction", "trigger", ""));
}

void EventAction::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        action = nullptr;
        actionHandle = PoolHandle();
        event = Symbol();
        m_connections.forget();
    } else if (stage == 3) {
        subscribe(event);
    }
}

void EventAction::release() {
    if (action) {
        if (managerHoldsTree()) {
            // The manager deletes it when it ends the removed run: deleting
            // it here could pull it from under a step that is releasing us.
            action->setKeepAlive(false);
            stopAction();
        } else {
            delete action;
        }
        action = nullptr;
    }
    actionHandle = PoolHandle();
    Component::release();
    m_connections.forget();
}

u32 EventAction::applyActive(bool active) {
    if (!active) {
        m_connections.disconnect(eventTag, this);
        return Component::applyActive(false);
    }
    const u32 state = Component::applyActive(true);
    if (initStage() > 1)
        subscribe(event);
    return state;
}

void EventAction::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    event = own.event;
    realtime = own.realtime;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventAction::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.event = event;
    own.realtime = realtime;
}

Component::Def* EventAction::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventAction::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EventAction::subscribe(Symbol name) {
    // The connection made under the former name goes, wherever it is.
    m_connections.disconnect(eventTag, this);
    event = name;
    if (initStage() < 2 || event.empty())
        return;
    m_connections.connect(eventTag, m_node, event, this, &EventAction::eventThunk);
}

void EventAction::eventThunk(void* listener, void* payload) { static_cast<EventAction*>(listener)->onEvent(payload); }

void EventAction::unloadThunk(void* listener, void*) { static_cast<EventAction*>(listener)->levelUnloads(); }

void EventAction::onEvent(void*) {
    if (!action)
        return;
    action->setKeepAlive(true);
    // The flag follows the setting, also when it has changed since the
    // last run.
    action->realTime = realtime;
    ActionManager& actions = ActionManager::instance();
    actionHandle = realtime ? actions.runActionUnscaled(action) : actions.runAction(action);
    // A level unload makes the manager delete what it holds, kept alive or
    // not; the component has to hear of it first.
    m_connections.connect(unloadTag, nullptr, Symbol("unloadLevel"), this, &EventAction::unloadThunk);
}

bool EventAction::managerHoldsTree() const {
    return action && !actionHandle.isNull() && ActionManager::instance().getAction(actionHandle) == action;
}

void EventAction::levelUnloads() {
    if (!managerHoldsTree())
        return;
    // Gone with the manager's clear; should no clear follow, the manager
    // still deletes it when the run ends.
    action->setKeepAlive(false);
    action = nullptr;
    actionHandle = PoolHandle();
}

void EventAction::stopAction() {
    if (!actionHandle.isNull())
        ActionManager::instance().removeAction(actionHandle);
    actionHandle = PoolHandle();
}

} // namespace TUL
