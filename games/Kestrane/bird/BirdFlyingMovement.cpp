#include "Kestrane/bird/BirdFlyingMovement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdFlyingMovement, UpdatePhase::None)

void BirdFlyingMovement::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, TUL::f32>(ValueType::F32, "BirdFlyingMovement::Def", "maxVelocity", "min=0", true, &Def::maxVelocity, 60.0f));
    pm.registerProperty(new Property<BirdFlyingMovement, TUL::f32>(ValueType::F32, "BirdFlyingMovement", "maxVelocity", "min=0", true, &BirdFlyingMovement::maxVelocity, 60.0f));
    pm.registerProperty(new Property<Def, TUL::f32>(ValueType::F32, "BirdFlyingMovement::Def", "maxGlideVelocity", "min=0", true, &Def::maxGlideVelocity, 80.0f));
    pm.registerProperty(new Property<BirdFlyingMovement, TUL::f32>(ValueType::F32, "BirdFlyingMovement", "maxGlideVelocity", "min=0", true, &BirdFlyingMovement::maxGlideVelocity, 80.0f));
    pm.registerProperty(new Property<Def, TUL::f32>(ValueType::F32, "BirdFlyingMovement::Def", "impulse", "min=0", true, &Def::impulse, 10.0f));
    pm.registerProperty(new Property<BirdFlyingMovement, TUL::f32>(ValueType::F32, "BirdFlyingMovement", "impulse", "min=0", true, &BirdFlyingMovement::impulse, 10.0f));
    const PropertyRegistrar<BirdFlyingMovement> own{"BirdFlyingMovement"};
    own.ro<bool, &BirdFlyingMovement::idleAirFlap>(ValueType::Bool, "idleAirFlap");
    own.ro<bool, &BirdFlyingMovement::hasGlideVelocity>(ValueType::Bool, "hasGlideVelocity");
}

void BirdFlyingMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) idleAirFlapOn = glideVelocityOn = false;
}

void BirdFlyingMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    maxVelocity = d.maxVelocity;
    maxGlideVelocity = d.maxGlideVelocity;
    impulse = d.impulse;
    afterRead();
    if (reinit) onInitStage(nullptr, 1);
}

void BirdFlyingMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.maxVelocity = maxVelocity;
    d.maxGlideVelocity = maxGlideVelocity;
    d.impulse = impulse;
}

Component::Def* BirdFlyingMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdFlyingMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
