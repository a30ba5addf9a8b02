#include "Kestrane/creatures/Ram.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Ram, UpdatePhase::None)

void Ram::registerProperties() {}

Component::Def* Ram::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Ram::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
