/*
 * Computes what a float link writes into its target. The base link's sync() calls sourceValue(),
 * which here reads the source through the base class and passes the value to map(); sync() then
 * sets the target to the result. The ranges come from readDef(), which replaces non-finite ends,
 * and sourceValue() checks the mapped value once more before letting it through.
 */
#include "components/logic/MapPropertiesF32.h"

#include <cmath>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

namespace {

std::string mapRangeText(const V2f& range) { return DataChecks::text(range.x) + " " + DataChecks::text(range.y); }

// A range end that is no number maps every value to no number, which
// the link would write into its target each frame.
V2f mapRange(const Component* component, const char* property, const V2f& given) {
    // One bad end replaces both: (NaN, 5) becomes (0, 1), not (0, 5).
    if (std::isfinite(given.x) && std::isfinite(given.y)) return given;
    const V2f fallback(0.0f, 1.0f);
    DataChecks::report(component, property, mapRangeText(given), "is not a finite number",
                       "it takes " + mapRangeText(fallback));
    return fallback;
}

} // namespace

// One phase is enough: the base update() ignores its argument, so a link with syncOnUpdate would
// copy again for each further phase.
TUL_REGISTER_COMPONENT(MapPropertiesF32, UpdatePhase::FrameLogic)

void MapPropertiesF32::registerProperties() {
    const PropertyRegistrar<Def> defs{"MapPropertiesF32::Def"};
    defs.field<V2f>(ValueType::Vec2f, "from", "", &Def::from, V2f(0.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "to", "", &Def::to, V2f(0.0f, 1.0f));
    defs.field<bool>(ValueType::Bool, "clamp", "", &Def::clamp, true);
    const PropertyRegistrar<MapPropertiesF32> live{"MapPropertiesF32"};
    live.field<V2f>(ValueType::Vec2f, "from", "", &MapPropertiesF32::from, V2f(0.0f, 1.0f));
    live.field<V2f>(ValueType::Vec2f, "to", "", &MapPropertiesF32::to, V2f(0.0f, 1.0f));
    live.field<bool>(ValueType::Bool, "clamp", "", &MapPropertiesF32::clamp, true);
}

void MapPropertiesF32::onInitStage(const Component::Def* def, u32 stage) { LinkPropertiesF32::onInitStage(def, stage); }

void MapPropertiesF32::release() { LinkPropertiesF32::release(); }

void MapPropertiesF32::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& own = *static_cast<const Def*>(def);
    readLinkDef(own);
    from = mapRange(this, "from", own.from);
    to = mapRange(this, "to", own.to);
    clamp = own.clamp;
    // Comes after the fields are set and asks for stage 1, so the references that stage 0 clears
    // are kept.
    if (reinit)
        onInitStage(nullptr, 1);
}

void MapPropertiesF32::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Def& own = *static_cast<Def*>(def);
    writeLinkDef(own);
    own.from = from;
    own.to = to;
    own.clamp = clamp;
}

Component::Def* MapPropertiesF32::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MapPropertiesF32::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// With from (0, 10) and to (100, 200), 2.5 gives t = 0.25 and the result 125; 15 gives t = 1.5, so
// 200 when clamped and 250 when not.
f32 MapPropertiesF32::map(f32 v) const {
    const f32 a = from.x;
    const f32 b = from.y;
    const f32 c = to.x;
    const f32 d = to.y;
    f32 t;
    if (a == b)
        t = 1.0f;
    else
        t = (v - a) / (b - a);
    // Limiting t and not the result keeps a reversed `to` working: with (200, 100) and t = 1.5 the
    // result is 100.
    if (clamp) {
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
    }
    return (d - c) * t + c;
}

std::optional<f32> MapPropertiesF32::sourceValue() const {
    const std::optional<f32> read = LinkPropertiesF32::sourceValue();
    if (!read)
        return std::nullopt;
    const f32 mapped = map(*read);
    // Finite ends far apart can still overflow on the way; a source that is
    // no number itself is passed on as a plain link passes it.
    if (!std::isfinite(mapped) && std::isfinite(*read)) {
        // A `to` of (-3e38, 3e38) is 6e38 wide, past the largest f32 of about 3.4e38, so d - c
        // becomes infinite and the report names `to`.
        const bool fromOverflows = !std::isfinite(from.y - from.x);
        DataChecks::reportOnce(this, fromOverflows ? "from" : "to", mapRangeText(fromOverflows ? from : to),
                               "maps to a value that is not a finite number", "nothing is written");
        // An empty result makes sync() skip the set, so the target keeps its last value.
        return std::nullopt;
    }
    return mapped;
}

void MapPropertiesF32::update(u32 phase) { LinkPropertiesF32::update(phase); }

} // namespace TUL
