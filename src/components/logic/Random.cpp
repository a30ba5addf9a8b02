/*
 * Draws a number from a range and keeps it, so that repeated reads agree until the next draw. Both
 * getters work on the one stored value: randomFloat returns it as it is and randomInt rounds it
 * down.
 */
#include "components/logic/Random.h"

#include <cmath>
#include <cstdint>

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Random, UpdatePhase::None)

void Random::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, "Random::Def", "range", "", true, &Def::range, V2f(0.0f, 1.0f)));
    pm.registerProperty(
        new Property<Random, V2f>(ValueType::Vec2f, "Random", "range", "", true, &Random::range, V2f(0.0f, 1.0f)));
    pm.registerProperty(new RoProperty<Random, f32, &Random::randomFloat>(ValueType::F32, "Random", "randomFloat", "",
                                                                          false));
    pm.registerProperty(
        new RoProperty<Random, i32, &Random::randomInt>(ValueType::I32, "Random", "randomInt", "", false));
    pm.registerProperty(new CallbackProperty<Random, &Random::randomize>("Random", "randomize", ""));
}

void Random::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 3)
        randomize();
}

void Random::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    range = static_cast<const Def*>(def)->range;
    // Stage 1 makes no draw, so after a reread value can lie outside the new range until randomize
    // runs.
    if (reinit)
        onInitStage(nullptr, 1);
}

void Random::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->range = range;
}

Component::Def* Random::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Random::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// With range (2, 5) the draw spans 3 and the value starts from 2. The TUL:: prefix is needed
// because the member randomFloat hides the free function.
void Random::randomize() { value = range.x + TUL::randomFloat(range.y - range.x); }

i32 Random::randomInt() const {
    // The range comes from level data: keep the conversion defined.
    const f32 floored = std::floor(value);
    // The negated test also catches NaN, which fails each ordered comparison and gives 0. Rounding
    // goes downwards: -1.5 becomes -2, where a bare cast would give -1.
    if (!(floored > -2147483648.0f))
        return floored != floored ? 0 : INT32_MIN;
    // INT32_MAX has no exact f32, so the limit is 2^31; the next smaller f32, 2147483520, still
    // fits the cast.
    if (floored >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<i32>(floored);
}

} // namespace TUL
