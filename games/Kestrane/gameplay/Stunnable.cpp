#include "Kestrane/gameplay/Stunnable.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Stunnable, UpdatePhase::None)

void Stunnable::registerProperties() {
    const PropertyRegistrar<Stunnable> own{"Stunnable"};
    own.ro<bool, &Stunnable::isStunned>(ValueType::Bool, "stunned");
}

void Stunnable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) stunned = false;
}

void Stunnable::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* Stunnable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Stunnable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
