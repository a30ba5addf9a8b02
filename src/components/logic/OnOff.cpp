/*
 * Switches one sibling component off and on in turn as an event fires. setEvent connects the named
 * event to toggle, which looks the target up among the node's components at each firing and
 * applies the activation held in m_isOn. A name given early is only stored, and stage 3 connects
 * it. m_isOn is the toggle's own memory and is not read from the sibling.
 */
#include "components/logic/OnOff.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(OnOff, UpdatePhase::None)

void OnOff::registerProperties() {
    const PropertyRegistrar<Def> defs{"OnOff::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "target", "", &Def::target, FixedSymbol());
    const PropertyRegistrar<OnOff> live{"OnOff"};
    live.rw<Symbol, &OnOff::event, &OnOff::setEvent>(ValueType::SymbolName, "event", "", Symbol());
    live.field<FixedSymbol>(ValueType::FixedSymbolName, "target", "", &OnOff::target, FixedSymbol());
    live.ro<bool, &OnOff::isOn>(ValueType::Bool, "isOn");
}

void OnOff::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_isOn = false;
        m_event = Symbol();
        m_connections.forget();
    } else if (stage == 3) {
        setEvent(m_event);
    }
}

void OnOff::release() {
    Component::release();
    m_connections.forget();
}

void OnOff::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    setEvent(def.event);
    target = def.target;
    // Stage 1 matches neither branch of onInitStage, so reading a Def again keeps m_isOn and the
    // toggle goes on where it was.
    if (reinit)
        onInitStage(nullptr, 1);
}

void OnOff::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.event = m_event;
    def.target = target;
}

Component::Def* OnOff::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OnOff::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void OnOff::setEvent(Symbol name) {
    m_connections.disconnect(0, this);
    // Stored before the checks, so a name given too early to connect is still there for stage 3.
    m_event = name;
    if (initStage() <= 1 || name.empty() || !m_node)
        return;
    m_connections.connect(0, m_node->root(), name, this,
                          [](void* listener, void*) { static_cast<OnOff*>(listener)->toggle(); });
}

void OnOff::toggle() {
    if (!m_node || target.empty())
        return;
    Component* switched = ComponentManager::findComponentByTypeName(target, m_node->components());
    if (!switched)
        return;
    // Applied first, flipped after: from false, the first firing applies false and leaves true,
    // the second applies true and leaves false. The early returns above skip the flip too, so a
    // firing without a target does not upset the alternation.
    switched->applyActive(m_isOn);
    m_isOn = !m_isOn;
}

} // namespace TUL
