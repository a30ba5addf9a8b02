#include "components/logic/Capacitor.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Capacitor, UpdatePhase::FixedLogic)

void Capacitor::registerProperties() {
    const PropertyRegistrar<Def> defs{"Capacitor::Def"};
    defs.field<f32>(ValueType::F32, "charge", "", &Def::charge, 0.0f);
    defs.field<f32>(ValueType::F32, "capacity", "", &Def::capacity, 10.0f);
    defs.field<f32>(ValueType::F32, "chargeUnit", "", &Def::chargeUnit, 1.0f);
    defs.field<f32>(ValueType::F32, "minCharge", "", &Def::minCharge, 0.0f);
    defs.field<f32>(ValueType::F32, "unchargeSpeed", "", &Def::unchargeSpeed, 1.0f);
    const PropertyRegistrar<Capacitor> own{"Capacitor"};
    own.field<f32>(ValueType::F32, "charge", "", &Capacitor::charge, 0.0f);
    own.field<f32>(ValueType::F32, "capacity", "", &Capacitor::capacity, 10.0f);
    own.field<f32>(ValueType::F32, "chargeUnit", "", &Capacitor::chargeUnit, 1.0f);
    own.field<f32>(ValueType::F32, "minCharge", "", &Capacitor::minCharge, 0.0f);
    own.field<f32>(ValueType::F32, "unchargeSpeed", "", &Capacitor::unchargeSpeed, 1.0f);
}

void Capacitor::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    charge = d.charge;
    capacity = d.capacity;
    chargeUnit = d.chargeUnit;
    minCharge = d.minCharge;
    unchargeSpeed = d.unchargeSpeed;
    if (reinit) onInitStage(nullptr, 1);
}

void Capacitor::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.charge = charge;
    d.capacity = capacity;
    d.chargeUnit = chargeUnit;
    d.minCharge = minCharge;
    d.unchargeSpeed = unchargeSpeed;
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

void Capacitor::update(u32 /*phase*/) {
    charge -= unchargeSpeed * (1.0f / 180.0f);
    if (chargeUnit > 0.0f)
        charge = std::min(capacity, std::max(minCharge, charge));
    else
        charge = std::min(minCharge, std::max(capacity, charge));
}

} // namespace TUL
