#include "components/logic/MouseDirection.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MouseDirection, UpdatePhase::None)

void MouseDirection::registerProperties() {
    PropertyRegistrar<Def>{"MouseDirection::Def"}.field<f32>(ValueType::F32, "maxDistance", "step=1 min=0",
                                                             &Def::maxDistance, 0.0f);
    const PropertyRegistrar<MouseDirection> own{"MouseDirection"};
    own.field<V2f>(ValueType::Vec2f, "direction", "", &MouseDirection::direction, V2f(0.0f, 0.0f), false);
    own.field<f32>(ValueType::F32, "maxDistance", "step=1 min=0", &MouseDirection::maxDistance, 0.0f);
}

void MouseDirection::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    maxDistance = static_cast<const Def*>(def)->maxDistance;
    if (reinit) onInitStage(nullptr, 1);
}

void MouseDirection::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->maxDistance = maxDistance;
}

Component::Def* MouseDirection::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MouseDirection::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
