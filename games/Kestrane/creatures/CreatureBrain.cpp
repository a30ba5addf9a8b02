#include "Kestrane/creatures/CreatureBrain.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CreatureBrain, UpdatePhase::None)

void CreatureBrain::registerProperties() {}

Component::Def* CreatureBrain::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CreatureBrain::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
