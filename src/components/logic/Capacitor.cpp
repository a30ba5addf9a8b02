#include "components/logic/Capacitor.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Capacitor, UpdatePhase::None)

void Capacitor::registerProperties() {
    PropertyRegistrar<Def>{"Capacitor::Def"}.field<i32>(ValueType::I32, "charge", "", &Def::charge, 0);
    PropertyRegistrar<Capacitor>{"Capacitor"}.field<i32>(ValueType::I32, "charge", "", &Capacitor::charge, 0);
}

void Capacitor::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    charge = static_cast<const Def*>(def)->charge;
    if (reinit) onInitStage(nullptr, 1);
}

void Capacitor::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->charge = charge;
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

} // namespace TUL
