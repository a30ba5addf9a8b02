#include "components/logic/CapacitorBipole.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CapacitorBipole, UpdatePhase::FixedLogic)

void CapacitorBipole::registerProperties() {
    using Self = CapacitorBipole;
    const V2f limits(-10.0f, 10.0f);
    const V2f factors(0.0f, 1.0f);
    const PropertyRegistrar<Def> defs{"CapacitorBipole::Def"};
    defs.field<V2f>(ValueType::Vec2f, "limits", "", &Def::limits, limits);
    defs.field<f32>(ValueType::F32, "initialCharge", "", &Def::initialCharge, 0.0f);
    defs.field<f32>(ValueType::F32, "chargeUnit", "", &Def::chargeUnit, 1.0f);
    defs.field<f32>(ValueType::F32, "unchargeUnit", "", &Def::unchargeUnit, 1.0f);
    defs.field<f32>(ValueType::F32, "unchargeSpeed", "", &Def::unchargeSpeed, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "chargedEvent", "", &Def::chargedEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "unchargedEvent", "", &Def::unchargedEvent, Symbol());
    defs.field<V2f>(ValueType::Vec2f, "chargeEventFactors", "", &Def::chargeEventFactors, factors);
    defs.field<bool>(ValueType::Bool, "unchargeOnDeactivate", "", &Def::unchargeOnDeactivate, false);
    const PropertyRegistrar<Self> live{"CapacitorBipole"};
    live.field<V2f>(ValueType::Vec2f, "limits", "", &Self::limits, limits);
    live.field<f32>(ValueType::F32, "initialCharge", "", &Self::initialCharge, 0.0f);
    live.field<f32>(ValueType::F32, "chargeUnit", "", &Self::chargeUnit, 1.0f);
    live.field<f32>(ValueType::F32, "unchargeUnit", "", &Self::unchargeUnit, 1.0f);
    live.rw<f32, &Self::unchargeSpeed, &Self::setUnchargeSpeed>(ValueType::F32, "unchargeSpeed", "", 0.0f);
    live.field<Symbol>(ValueType::SymbolName, "chargedEvent", "", &Self::chargedEvent, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "unchargedEvent", "", &Self::unchargedEvent, Symbol());
    live.field<V2f>(ValueType::Vec2f, "chargeEventFactors", "", &Self::chargeEventFactors, factors);
    live.field<bool>(ValueType::Bool, "unchargeOnDeactivate", "", &Self::unchargeOnDeactivate, false);
    live.ro<f32, &Self::actualCharge>(ValueType::F32, "actualCharge");
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<Self, f32, &Self::chargeAmount>(ValueType::F32, "CapacitorBipole",
                                                                       "chargeAmount", "", true));
    pm.registerProperty(new CallbackProperty<Self, static_cast<void (Self::*)()>(&Self::charge)>("CapacitorBipole",
                                                                                                "charge", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::uncharge>("CapacitorBipole", "uncharge", ""));
}

void CapacitorBipole::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_crossState = NoCrossing;
        m_actualCharge = 0.0f;
        unchargeOnDeactivate = false;
    } else if (stage == 1) {
        m_actualCharge = initialCharge;
    }
}

u32 CapacitorBipole::applyActive(bool active) {
    const u32 wanted = active ? 1u : 2u;
    if (m_state == wanted)
        return m_state;
    // Still active here, so the charge applies and may send.
    if (!active && m_initStage > 3 && unchargeOnDeactivate)
        charge(-m_actualCharge);
    return Component::applyActive(active);
}

void CapacitorBipole::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    limits = def.limits;
    initialCharge = def.initialCharge;
    chargeUnit = def.chargeUnit;
    unchargeUnit = def.unchargeUnit;
    m_unchargeSpeed = def.unchargeSpeed;
    chargedEvent = def.chargedEvent;
    unchargedEvent = def.unchargedEvent;
    chargeEventFactors = def.chargeEventFactors;
    unchargeOnDeactivate = def.unchargeOnDeactivate;
    if (reinit)
        onInitStage(nullptr, 1);
}

void CapacitorBipole::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.limits = limits;
    def.initialCharge = initialCharge;
    def.chargeUnit = chargeUnit;
    def.unchargeUnit = unchargeUnit;
    def.unchargeSpeed = m_unchargeSpeed;
    def.chargedEvent = chargedEvent;
    def.unchargedEvent = unchargedEvent;
    def.chargeEventFactors = chargeEventFactors;
    def.unchargeOnDeactivate = unchargeOnDeactivate;
}

Component::Def* CapacitorBipole::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CapacitorBipole::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CapacitorBipole::sendCrossing(Symbol name) {
    if (!name.empty())
        EventManager::instance().send(m_node, name.c_str(), this);
}

void CapacitorBipole::charge(f32 amount) {
    if (!isActive() || amount == 0.0f)
        return;
    m_actualCharge += amount;
    const f32 lower = limits.x;
    const f32 upper = limits.y;
    f32 level = 1.0f;
    if (upper != lower)
        level = std::min(1.0f, std::max(0.0f, (m_actualCharge - lower) / (upper - lower)));
    if (m_crossState == Charged) {
        if (level <= chargeEventFactors.x) {
            sendCrossing(unchargedEvent);
            m_crossState = Uncharged;
        }
    } else if (level >= chargeEventFactors.y) {
        sendCrossing(chargedEvent);
        m_crossState = Charged;
    } else if (m_crossState == NoCrossing && level <= chargeEventFactors.x) {
        sendCrossing(unchargedEvent);
        m_crossState = Uncharged;
    }
    // Read after the sends: a listener may have moved the limits.
    m_actualCharge = std::min(limits.y, std::max(limits.x, m_actualCharge));
}

void CapacitorBipole::update(u32 /*phase*/) { charge(-m_unchargeSpeed * (1.0f / 180.0f)); }

} // namespace TUL
