/*
 * Turns one named event of the node into a call of the save-game manager. The name comes in
 * through readDef or the property, and both lead to setEvent, which drops the connection held and
 * makes the new one. Before stage 2 setEvent just stores the name; stage 3 calls it again with the
 * stored name to connect.
 */
#include "components/logic/SaveProgressOnEvent.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SaveProgressOnEvent, UpdatePhase::None)

void SaveProgressOnEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"SaveProgressOnEvent::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    const PropertyRegistrar<SaveProgressOnEvent> live{"SaveProgressOnEvent"};
    live.rw<Symbol, &SaveProgressOnEvent::event, &SaveProgressOnEvent::setEvent>(ValueType::SymbolName, "event", "",
                                                                                 Symbol());
}

void SaveProgressOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_connections.forget();
    else if (stage == 3)
        setEvent(m_event);
}

void SaveProgressOnEvent::release() {
    Component::release();
    m_connections.forget();
}

void SaveProgressOnEvent::setEvent(Symbol name) {
    // Comes first, so that an empty name or an early stage leaves the component without a
    // connection to the former event.
    m_connections.disconnect(0, this);
    m_event = name;
    if (initStage() < 2 || name.empty() || !m_node)
        return;
    // The lambda captures nothing: the component reaches it as the listener, so the pointer passed
    // here must have the type that is cast back to.
    m_connections.connect(0, m_node, name, this, [](void* listener, void* payload) {
        static_cast<SaveProgressOnEvent*>(listener)->saveProgress(payload);
    });
}

bool SaveProgressOnEvent::isConnected() const { return m_connections.isConnected(0, this); }

void SaveProgressOnEvent::saveProgress(void*) {
    // What a save writes, and whether it could, is the manager's business.
    (void)SavegameManager::instance().save(nullptr);
}

void SaveProgressOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false, so the restart runs from here, after the new event is stored.
    Component::readDef(def, false);
    setEvent(static_cast<const Def*>(def)->event);
    if (reinit)
        onInitStage(nullptr, 1);
}

void SaveProgressOnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->event = m_event;
}

Component::Def* SaveProgressOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SaveProgressOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
