#include "components/logic/OnEvent.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(OnEvent)

void OnEvent::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, "OnEvent::Def", "event", "", true, &Def::event, Symbol()));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "OnEvent::Def", "deactivateable", "", true, &Def::deactivateable, false));
    pm.registerProperty(new RwProperty<OnEvent, Symbol, &OnEvent::event, &OnEvent::setEvent>(
        ValueType::SymbolName, "OnEvent", "event", "", true, Symbol()));
    pm.registerProperty(new CallbackProperty<OnEvent, &OnEvent::trigger>("OnEvent", "trigger", ""));
    pm.registerProperty(new Property<OnEvent, bool>(ValueType::Bool, "OnEvent", "deactivateable", "", true,
                                                    &OnEvent::deactivateable, false));
}

void OnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 3)
        subscribe(m_event);
}

void OnEvent::release() { Component::release(); }

u32 OnEvent::applyActive(bool active) {
    if (deactivateable && !m_event.empty()) {
        if (active && !isActive() && initStage() > 2)
            connect();
        else if (!active && isActive())
            disconnect();
    }
    return Component::applyActive(active);
}

void OnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    readEventDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void OnEvent::readEventDef(const Def& def) {
    subscribe(def.event);
    deactivateable = def.deactivateable;
}

void OnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    writeEventDef(*static_cast<Def*>(def));
}

void OnEvent::writeEventDef(Def& def) const {
    def.event = m_event;
    def.deactivateable = deactivateable;
}

Component::Def* OnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void OnEvent::subscribe(Symbol name) {
    if (!m_event.empty())
        disconnect();
    m_event = name;
    if (m_event.empty() || initStage() < 3)
        return;
    if (deactivateable && !isActive())
        return;
    connect();
}

void OnEvent::trigger() { onEvent(nullptr); }

Event* OnEvent::eventRecord(Symbol name, bool create) const {
    const Symbol key = EventManager::eventKey(m_node, name.c_str());
    if (key.empty())
        return nullptr;
    EventManager& events = EventManager::instance();
    return create ? events.getEvent(key) : events.findEvent(key);
}

bool OnEvent::isConnected() const {
    const Event* event = m_event.empty() ? nullptr : eventRecord(m_event, false);
    return event && event->isConnected(this);
}

void OnEvent::connect() {
    Event* event = eventRecord(m_event, true);
    if (!event)
        return;
    if (!event->isConnected(this))
        event->connect<OnEvent, &OnEvent::onEvent>(this);
    EventManager::instance().addListener(this, event);
}

void OnEvent::disconnect() {
    // A record that does not exist holds no slot of ours: create none.
    Event* event = eventRecord(m_event, false);
    if (!event)
        return;
    event->disconnect(this);
    EventManager::instance().forgetListener(this, event);
}

void OnEvent::connectHandler(Symbol name, void (*handler)(void* listener, void* payload)) {
    if (name.empty())
        return;
    Event* event = eventRecord(name, true);
    if (!event)
        return;
    if (!event->isConnected(this))
        event->connect(this, handler);
    EventManager::instance().addListener(this, event);
}

void OnEvent::disconnectHandler(Symbol name) {
    if (name.empty())
        return;
    Event* event = eventRecord(name, false);
    if (!event)
        return;
    event->disconnect(this);
    EventManager::instance().forgetListener(this, event);
}

} // namespace TUL
