/*
 * Gathers charge through addCharge, which the charge event's handler and doCharge both reach,
 * while update drains a little in each step and clamps the result. Of these, only addCharge sends
 * the charged event. The two event setters store the name at any time but touch m_connections only
 * once m_initStage is past 2, so onInitStage calls them again at stage 3 with the stored names. On
 * release the connections go before the base part does.
 */
#include "components/logic/Capacitor.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Capacitor, UpdatePhase::FixedLogic)

void Capacitor::registerProperties() {
    const PropertyRegistrar<Def> defs{"Capacitor::Def"};
    // The defaults given here repeat the initialisers in Def and in the class; a change to one has
    // to be made in all three.
    defs.field<Symbol>(ValueType::SymbolName, "chargeEvent", "", &Def::chargeEvent, FixedSymbol("charge"));
    defs.field<Symbol>(ValueType::SymbolName, "resetEvent", "", &Def::resetEvent, FixedSymbol("reset"));
    defs.field<Symbol>(ValueType::SymbolName, "chargedEvent", "", &Def::chargedEvent, FixedSymbol("charged"));
    defs.field<bool>(ValueType::Bool, "resetOnFull", "", &Def::resetOnFull, true);
    defs.field<f32>(ValueType::F32, "charge", "", &Def::charge, 0.0f);
    defs.field<f32>(ValueType::F32, "capacity", "", &Def::capacity, 10.0f);
    defs.field<f32>(ValueType::F32, "chargeUnit", "", &Def::chargeUnit, 1.0f);
    defs.field<f32>(ValueType::F32, "minCharge", "", &Def::minCharge, 0.0f);
    defs.field<f32>(ValueType::F32, "unchargeSpeed", "", &Def::unchargeSpeed, 1.0f);
    const PropertyRegistrar<Capacitor> live{"Capacitor"};
    // Writes by name go through the setters, so the connection moves with the name; a plain field
    // would leave it on the old event.
    live.rw<Symbol, &Capacitor::chargeEvent, &Capacitor::setChargeEvent>(ValueType::SymbolName, "chargeEvent", "",
                                                                         FixedSymbol("charge"));
    live.rw<Symbol, &Capacitor::resetEvent, &Capacitor::setResetEvent>(ValueType::SymbolName, "resetEvent", "",
                                                                       FixedSymbol("reset"));
    live.field<Symbol>(ValueType::SymbolName, "chargedEvent", "", &Capacitor::chargedEvent, FixedSymbol("charged"));
    live.field<bool>(ValueType::Bool, "resetOnFull", "", &Capacitor::resetOnFull, true);
    // A plain field: a write by name skips addCharge and so sends no event, even at or above
    // capacity.
    live.field<f32>(ValueType::F32, "charge", "", &Capacitor::charge, 0.0f);
    live.field<f32>(ValueType::F32, "capacity", "", &Capacitor::capacity, 10.0f);
    live.field<f32>(ValueType::F32, "chargeUnit", "", &Capacitor::chargeUnit, 1.0f);
    live.field<f32>(ValueType::F32, "minCharge", "", &Capacitor::minCharge, 0.0f);
    live.field<f32>(ValueType::F32, "unchargeSpeed", "", &Capacitor::unchargeSpeed, 1.0f);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<Capacitor, &Capacitor::doCharge>("Capacitor", "doCharge", ""));
}

void Capacitor::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled capacitor released earlier already lost its slots with
        // the base release; what it remembers of them is stale.
        m_connections.forget();
    } else if (stage == 3) {
        setChargeEvent(m_chargeEvent);
        setResetEvent(m_resetEvent);
    }
}

void Capacitor::release() {
    m_connections.disconnectAll(this);
    Component::release();
}

void Capacitor::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    setChargeEvent(def.chargeEvent);
    setResetEvent(def.resetEvent);
    chargedEvent = def.chargedEvent;
    resetOnFull = def.resetOnFull;
    charge = def.charge;
    capacity = def.capacity;
    chargeUnit = def.chargeUnit;
    minCharge = def.minCharge;
    unchargeSpeed = def.unchargeSpeed;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Capacitor::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.chargeEvent = m_chargeEvent;
    def.resetEvent = m_resetEvent;
    def.chargedEvent = chargedEvent;
    def.resetOnFull = resetOnFull;
    def.charge = charge;
    def.capacity = capacity;
    def.chargeUnit = chargeUnit;
    def.minCharge = minCharge;
    def.unchargeSpeed = unchargeSpeed;
}

Component::Def* Capacitor::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Capacitor::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Capacitor::addCharge(f32 amount) {
    if (!isActive())
        return;
    charge += amount;
    // The sign of the amount picks the test. With capacity 10, charge 9.5 and amount 1 the sum is
    // 10.5, which is full; with capacity -10, charge -9.5 and amount -1 the sum is -10.5, full as
    // well.
    const bool full = (amount > 0.0f && charge >= capacity) || (amount < 0.0f && charge <= capacity);
    if (!full)
        return;
    charge = capacity;
    if (!chargedEvent.empty())
        EventManager::instance().send(m_node, chargedEvent.c_str(), this);
    // Read after the send, so a listener may still change resetOnFull; while it is true, a charge
    // written by a listener is overwritten here.
    if (resetOnFull)
        charge = minCharge;
}

void Capacitor::update(u32 /*phase*/) {
    // With unchargeSpeed 1, 180 steps take away one unit. The sign of chargeUnit plays no part, so
    // a capacitor that fills downward needs a negative unchargeSpeed to drift back up to
    // minCharge.
    charge -= unchargeSpeed * (1.0f / 180.0f);
    // If the bounds are crossed the outer min decides: capacity wins with a positive unit,
    // minCharge with any other.
    if (chargeUnit > 0.0f)
        charge = std::min(capacity, std::max(minCharge, charge));
    else
        charge = std::min(minCharge, std::max(capacity, charge));
}

void Capacitor::moveConnection(EventConnections::Tag tag, Symbol name, EventHandler handler) {
    // The old connection goes first, so a tag stands for one event at a time; an empty name ends
    // here, unconnected.
    m_connections.disconnect(tag, this);
    if (!name.empty())
        m_connections.connect(tag, m_node, name, this, handler);
}

void Capacitor::setChargeEvent(Symbol name) {
    m_chargeEvent = name;
    if (m_initStage <= 2)
        return;
    moveConnection(ChargeConnection, name, &Capacitor::onChargeEvent);
}

void Capacitor::setResetEvent(Symbol name) {
    m_resetEvent = name;
    if (m_initStage <= 2)
        return;
    moveConnection(ResetConnection, name, &Capacitor::onResetEvent);
}

bool Capacitor::chargeConnected() const { return m_connections.isConnected(ChargeConnection, this); }
bool Capacitor::resetConnected() const { return m_connections.isConnected(ResetConnection, this); }

void Capacitor::onChargeEvent(void* listener, void*) {
    auto* self = static_cast<Capacitor*>(listener);
    self->addCharge(self->chargeUnit);
}

// Unlike addCharge, reset does not ask isActive, so the handler empties an inactive capacitor too.
void Capacitor::onResetEvent(void* listener, void*) { static_cast<Capacitor*>(listener)->reset(); }

} // namespace TUL
