#include "Kestrane/wind/CarriedByWind.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CarriedByWind, UpdatePhase::None)

void CarriedByWind::registerProperties() {}

void CarriedByWind::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) appliedForce = V2f(0.0f, 0.0f);
}

void CarriedByWind::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* CarriedByWind::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CarriedByWind::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
