/*
 * Supplies the sliver container's definitions: createDef fills a new one from the component
 * through the inherited writeDef, while defaultDef returns one shared instance.
 */
#include "Kestrane/collectibles/SliverContainer.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SliverContainer, UpdatePhase::None)

void SliverContainer::registerProperties() {}

Component::Def* SliverContainer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SliverContainer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
