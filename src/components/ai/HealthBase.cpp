/*
 * Supplies the Def handling for an abstract health component, whose Def adds no fields of its own.
 */
#include "components/ai/HealthBase.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(HealthBase)

void HealthBase::registerProperties() {}

void HealthBase::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Passing false leaves the re-initialising to this override, after the read.
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* HealthBase::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HealthBase::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
