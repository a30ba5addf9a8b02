/*
 * Adds only its registration and its own Def type to Spatial2d; storing, saving and changing the
 * size all happen in the base.
 */
#include "components/motion/Sizer.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Sizer, UpdatePhase::None)

// The Spatial2d properties serve it.
void Sizer::registerProperties() {}

Component::Def* Sizer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Sizer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
