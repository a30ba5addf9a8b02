/*
 * Carries two values between level data, the property system and the live component, and does no
 * work of its own; readDef copies them in and writeDef copies them out.
 */
#include "Kestrane/environment/InfluencedByWater.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(InfluencedByWater, UpdatePhase::None)

void InfluencedByWater::registerProperties() {
    // The fields are registered twice, for the Def and for the live component. A new field needs
    // both, plus a line in readDef and in writeDef, or its value is lost on the way.
    const PropertyRegistrar<Def> defs{"InfluencedByWater::Def"};
    defs.field<f32>(ValueType::F32, "influence", "", &Def::influence, 1.0f);
    defs.field<V2f>(ValueType::Vec2f, "localOffset", "", &Def::localOffset, V2f(0.0f, 0.0f));
    const PropertyRegistrar<InfluencedByWater> live{"InfluencedByWater"};
    live.field<f32>(ValueType::F32, "influence", "", &InfluencedByWater::influence, 1.0f);
    live.field<V2f>(ValueType::Vec2f, "localOffset", "", &InfluencedByWater::localOffset, V2f(0.0f, 0.0f));
}

void InfluencedByWater::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    influence = def->influence;
    localOffset = def->localOffset;
    if (reinit) onInitStage(nullptr, 1);
}

void InfluencedByWater::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->influence = influence;
    def->localOffset = localOffset;
}

Component::Def* InfluencedByWater::createDef() const {
    auto* def = new Def();
    // The new Def starts with the current values, not the defaults; the caller receives the raw
    // pointer.
    writeDef(def);
    return def;
}

const Component::Def* InfluencedByWater::defaultDef() const {
    // Built on the first call and shared by all later ones.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
