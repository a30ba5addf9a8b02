#include "Kestrane/bird/BirdDashMovement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdDashMovement, UpdatePhase::None)

void BirdDashMovement::registerProperties() {
    const PropertyRegistrar<BirdDashMovement> own{"BirdDashMovement"};
    own.ro<bool, &BirdDashMovement::canDash>(ValueType::Bool, "canDash");
}

void BirdDashMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) dashAllowed = false;
    if (stage == 2) dashAllowed = true;
}

void BirdDashMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* BirdDashMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdDashMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
