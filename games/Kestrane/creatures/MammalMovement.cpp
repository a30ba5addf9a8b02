#include "Kestrane/creatures/MammalMovement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MammalMovement, UpdatePhase::None)

void MammalMovement::registerProperties() {
    const PropertyRegistrar<MammalMovement> own{"MammalMovement"};
    own.ro<bool, &MammalMovement::canMove>(ValueType::Bool, "canMove");
}

void MammalMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) m_canMove = true;
}

Component::Def* MammalMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MammalMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
