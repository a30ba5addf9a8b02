#include "Kestrane/collectibles/Shard.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Shard, UpdatePhase::None)

void Shard::registerProperties() {}

Component::Def* Shard::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Shard::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
