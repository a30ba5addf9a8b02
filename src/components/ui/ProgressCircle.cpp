#include "components/ui/ProgressCircle.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ProgressCircle, UpdatePhase::None)

void ProgressCircle::registerProperties() {
    const PropertyRegistrar<ProgressCircle> live{"ProgressCircle"};
    live.field<u32>(ValueType::U32, "notches", "", &ProgressCircle::notches, 0u, false);
    live.field<u32>(ValueType::U32, "activeNotches", "", &ProgressCircle::activeNotches, 0u, false);
}

Component::Def* ProgressCircle::createDef() const {
    auto* def = new Component::Def();
    writeDef(def);
    return def;
}

const Component::Def* ProgressCircle::defaultDef() const {
    static const Component::Def* defaults = new Component::Def();
    return defaults;
}

} // namespace TUL
