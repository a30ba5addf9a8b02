#include "Kestrane/creatures/FishMovement.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FishMovement, UpdatePhase::None)

void FishMovement::registerProperties() {}

Component::Def* FishMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FishMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
