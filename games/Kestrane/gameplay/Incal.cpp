/*
 * Registers a component without properties or an update phase, and makes its definitions: a new
 * one per createDef call, or one shared default.
 */
#include "Kestrane/gameplay/Incal.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Incal, UpdatePhase::None)

void Incal::registerProperties() {}

Component::Def* Incal::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Incal::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
