#include "Kestrane/collectibles/Sliver.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Sliver, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Incal, UpdatePhase::None)

void Sliver::registerProperties() {
    PropertyRegistrar<Sliver>{"Sliver"}.field<bool>(ValueType::Bool, "dispensed", "", &Sliver::dispensed, false,
                                                    false);
}

void Sliver::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 4) dispensed = false;
}

Component::Def* Sliver::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Sliver::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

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
