/*
 * Keeps one named event connected to a subclass's onEvent. A name arrives through setEvent or
 * readDef, subscribe stores it and connects when stage and activation allow, and from then on the
 * event reaches eventThunk, which casts the listener back and calls onEvent; trigger takes that
 * last step by hand. m_event is kept even while nothing is connected, so stage 3 and applyActive
 * can join it later. Connections go through m_connections, where tag 0 is the main event and a
 * handler's address is the tag of a second one.
 */
#include "components/logic/OnEvent.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"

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
    // A plain field: writing it moves no connection by itself, and the new value counts from the
    // next subscribe or applyActive.
    pm.registerProperty(new Property<OnEvent, bool>(ValueType::Bool, "OnEvent", "deactivateable", "", true,
                                                    &OnEvent::deactivateable, false));
}

void OnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_connections.forget();
    if (stage == 3)
        subscribe(m_event);
}

void OnEvent::release() {
    Component::release();
    // The base has disconnected every slot of the component.
    m_connections.forget();
}

u32 OnEvent::applyActive(bool active) {
    // Has to run before the base call, because isActive() must still give the old state for the
    // change to be seen. Before stage 3 nothing connects here; stage 3 does it through subscribe.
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
    // Drops the slot where it was made, whatever the name resolves to now.
    disconnect();
    m_event = name;
    if (m_event.empty() || initStage() < 3)
        return;
    // The name is already stored, so a component that is inactive now joins when applyActive(true)
    // comes.
    if (deactivateable && !isActive())
        return;
    connect();
}

void OnEvent::trigger() { onEvent(nullptr); }

void OnEvent::eventThunk(void* listener, void* payload) { static_cast<OnEvent*>(listener)->onEvent(payload); }

bool OnEvent::isConnected() const { return m_connections.isConnected(0, this); }

void OnEvent::connect() { m_connections.connect(0, m_node, m_event, this, &OnEvent::eventThunk); }

void OnEvent::disconnect() { m_connections.disconnect(0, this); }

void OnEvent::connectHandler(Symbol name, EventHandler handler) {
    // A null handler would end up with tag 0, which belongs to the main event.
    if (!handler)
        return;
    const auto tag = reinterpret_cast<EventConnections::Tag>(handler);
    if (name.empty()) {
        m_connections.disconnect(tag, this);
        return;
    }
    m_connections.connect(tag, m_node, name, this, handler);
}

void OnEvent::disconnectHandler(Symbol name) {
    if (!name.empty())
        m_connections.disconnectPath(name, 0, this);
}

void OnEvent::invokeNested(const PropertyBase& property, void* object) {
    // The guard lives until the function returns, so the whole invoke, with whatever it calls in
    // turn, runs inside one nested level.
    const NestedCall nested;
    if (nested.entered()) {
        property.invoke(object);
        return;
    }
    // Past the bound the callback is not run. The log line needs both cutHere() and a first report
    // for this component, so later cuts pass silently.
    if (nested.cutHere() && EventManager::instance().firstReport(this))
        TUL_LOG_ERROR("Event loop cut: %s on node '%s' would call '%s' deeper than %u nested events; the calls of "
                      "this loop are dropped",
                      getType()->className, m_node ? m_node->fullName().c_str() : "", property.path.c_str(),
                      maxNestedSends);
}

} // namespace TUL
