#include "components/ai/Navigate.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Navigate, UpdatePhase::None)

void Navigate::registerProperties() {
    const PropertyRegistrar<Navigate> own{"Navigate"};
    own.ro<bool, &Navigate::isTargetReached>(ValueType::Bool, "targetReached");
}

void Navigate::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* Navigate::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Navigate::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
