/*
 * Registers the size affector and carries its one setting, targetSize, between the properties, the
 * Def and the component. It is registered for no update phase, so the value is held but not
 * applied.
 */
#include "components/particlesystems/SizeAffector.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SizeAffector, UpdatePhase::None)

void SizeAffector::registerProperties() {
    const PropertyRegistrar<Def> defs{"SizeAffector::Def"};
    defs.field<V2f>(ValueType::Vec2f, "targetSize", "", &Def::targetSize, V2f(1.0f, 1.0f));
    const PropertyRegistrar<SizeAffector> own{"SizeAffector"};
    own.field<V2f>(ValueType::Vec2f, "targetSize", "", &SizeAffector::targetSize, V2f(1.0f, 1.0f));
}

void SizeAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    targetSize = static_cast<const Def*>(def)->targetSize;
    // Runs last, so that stage 1 finds the new targetSize; the base call above gets false for the
    // same reason.
    if (reinit) onInitStage(nullptr, 1);
}

void SizeAffector::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->targetSize = targetSize;
}

Component::Def* SizeAffector::createDef() const {
    auto* def = new Def();
    // The new Def belongs to the caller.
    writeDef(def);
    return def;
}

const Component::Def* SizeAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
