#include "Kestrane/bird/BirdFoldMovement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdFoldMovement, UpdatePhase::None)

void BirdFoldMovement::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, TUL::f32>(ValueType::F32, "BirdFoldMovement::Def", "maxDropVelocity", "min=0", true, &Def::maxDropVelocity, 120.0f));
    pm.registerProperty(new Property<BirdFoldMovement, TUL::f32>(ValueType::F32, "BirdFoldMovement", "maxDropVelocity", "min=0", true, &BirdFoldMovement::maxDropVelocity, 120.0f));
    pm.registerProperty(new Property<Def, TUL::f32>(ValueType::F32, "BirdFoldMovement::Def", "dropAcceleration", "min=0", true, &Def::dropAcceleration, 30.0f));
    pm.registerProperty(new Property<BirdFoldMovement, TUL::f32>(ValueType::F32, "BirdFoldMovement", "dropAcceleration", "min=0", true, &BirdFoldMovement::dropAcceleration, 30.0f));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "BirdFoldMovement::Def", "isAboveClouds", "", true, &Def::isAboveClouds, false));
    pm.registerProperty(new Property<BirdFoldMovement, bool>(ValueType::Bool, "BirdFoldMovement", "isAboveClouds", "", true, &BirdFoldMovement::isAboveClouds, false));
}

void BirdFoldMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    maxDropVelocity = d.maxDropVelocity;
    dropAcceleration = d.dropAcceleration;
    isAboveClouds = d.isAboveClouds;
    afterRead();
    if (reinit) onInitStage(nullptr, 1);
}

void BirdFoldMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.maxDropVelocity = maxDropVelocity;
    d.dropAcceleration = dropAcceleration;
    d.isAboveClouds = isAboveClouds;
}

Component::Def* BirdFoldMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdFoldMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
