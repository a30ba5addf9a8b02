#include "Kestrane/creatures/DiveOnGrabbed.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(DiveOnGrabbed, UpdatePhase::None)

void DiveOnGrabbed::registerProperties() {}

Component::Def* DiveOnGrabbed::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DiveOnGrabbed::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
