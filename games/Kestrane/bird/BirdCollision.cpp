#include "Kestrane/bird/BirdCollision.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdCollision, UpdatePhase::None)

void BirdCollision::registerProperties() {
    const PropertyRegistrar<BirdCollision> own{"BirdCollision"};
    own.ro<bool, &BirdCollision::hasGroundCollision>(ValueType::Bool, "hasGroundCollision");
    own.ro<bool, &BirdCollision::isHardHeaded>(ValueType::Bool, "isHardHeaded");
}

void BirdCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // No ground until something finds it.
    if (stage == 0) groundCollision = hardHeaded = false;
}

void BirdCollision::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* BirdCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
