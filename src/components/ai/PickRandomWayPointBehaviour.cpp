#include "components/ai/PickRandomWayPointBehaviour.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PickRandomWayPointBehaviour, UpdatePhase::None)

void PickRandomWayPointBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"PickRandomWayPointBehaviour::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    const PropertyRegistrar<PickRandomWayPointBehaviour> own{"PickRandomWayPointBehaviour"};
    own.field<Symbol>(ValueType::SymbolName, "group", "", &PickRandomWayPointBehaviour::group, Symbol());
}

void PickRandomWayPointBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    group = static_cast<const Def*>(def)->group;
    if (reinit) onInitStage(nullptr, 1);
}

void PickRandomWayPointBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->group = group;
}

Component::Def* PickRandomWayPointBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PickRandomWayPointBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
