#include "Kestrane/creatures/Dweller.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Dweller, UpdatePhase::None)

void Dweller::registerProperties() {
    const PropertyRegistrar<Def> defs{"Dweller::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "housingName", "", &Def::housingName, Symbol());
    const PropertyRegistrar<Dweller> own{"Dweller"};
    own.field<Symbol>(ValueType::ObjectName, "housingName", "", &Dweller::housingName, Symbol());
}

void Dweller::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    housingName = static_cast<const Def*>(def)->housingName;
    if (reinit) onInitStage(nullptr, 1);
}

void Dweller::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->housingName = housingName;
}

Component::Def* Dweller::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Dweller::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
