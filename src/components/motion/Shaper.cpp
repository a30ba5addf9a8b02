/*
 * Computes outline points from the shape, size and detail and hands them to the node's path in one
 * call. Definition reads, the shape setter and init stage 2 all end in generate, which resolves
 * the path handle anew on each call. Until stage 2 has found a path, the values are only stored.
 */
#include "components/motion/Shaper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/motion/Path.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/MathConstants.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Shaper, UpdatePhase::None)

void Shaper::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, Geometry::Shape>(ValueType::Shape, "Shaper::Def", "shape", "", true,
                                                           &Def::shape, Geometry::Square));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, "Shaper::Def", "size", "", true, &Def::size, V2f(10.0f, 10.0f)));
    pm.registerProperty(
        new Property<Def, u32>(ValueType::U32, "Shaper::Def", "detail", "min=4 max=64", true, &Def::detail, 32u));
    // Shape is written through setShape and so regenerates at once, while size and detail below
    // are plain fields that wait for the next generate.
    pm.registerProperty(new RwProperty<Shaper, Geometry::Shape, &Shaper::shape, &Shaper::setShape>(
        ValueType::Shape, "Shaper", "shape", "", true, Geometry::Square));
    pm.registerProperty(
        new Property<Shaper, V2f>(ValueType::Vec2f, "Shaper", "size", "", true, &Shaper::size, V2f(10.0f, 10.0f)));
    pm.registerProperty(
        new Property<Shaper, u32>(ValueType::U32, "Shaper", "detail", "min=4 max=64", true, &Shaper::detail, 32u));
}

void Shaper::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_path = PoolHandle();
    } else if (stage == 2) {
        // The handle has to be stored first, because generate reaches its target through path().
        m_path = Path::handleOn(m_node);
        generate();
    }
}

void Shaper::release() {
    m_path = PoolHandle();
    Component::release();
}

void Shaper::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Assigned directly rather than through setShape, so the outline is built once, after size and
    // detail have arrived too. The base read gets false for reinit for a similar reason: stage 1
    // must run after the own fields are in place.
    m_shape = own->shape;
    size = own->size;
    detail = own->detail;
    generate();
    if (reinit)
        onInitStage(nullptr, 1);
}

void Shaper::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->shape = m_shape;
    own->size = size;
    own->detail = detail;
}

Component::Def* Shaper::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Shaper::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Path* Shaper::path() const { return Path::fromHandle(m_path); }

void Shaper::setShape(Geometry::Shape shape) {
    m_shape = shape;
    generate();
}

void Shaper::generate() {
    Path* target = path();
    if (!target || initStage() <= 1)
        return;
    V2fArray outline;
    // Bounded by maxDetail, so a huge detail value cannot ask for a huge allocation.
    outline.reserve(std::min(detail, maxDetail));
    switch (m_shape) {
    case Geometry::Line:
        // Runs along the diagonal of the size box: size (10, 4) gives (-5, -2) to (5, 2).
        outline.push_back(V2f(-size.x / 2.0f, -size.y / 2.0f));
        outline.push_back(V2f(size.x / 2.0f, size.y / 2.0f));
        break;
    case Geometry::Circle: {
        const u32 count = std::min(detail, maxDetail);
        if (detail > maxDetail)
            DataChecks::reportOnce(this, "detail", std::to_string(detail),
                                   ("is above " + std::to_string(maxDetail)).c_str(),
                                   "the circle takes " + std::to_string(maxDetail) + " points");
        detail = count;
        // A detail of 0 gives an empty outline, and the test avoids dividing by it. With detail 4
        // and size (10, 6) the step is a quarter turn and the points are about (5, 0), (0, 3),
        // (-5, 0) and (0, -3); the first point is not repeated at the end.
        const f32 step = count ? (Math::pi + Math::pi) / static_cast<f32>(count) : 0.0f;
        f32 angle = 0.0f;
        for (u32 i = 0; i < count; ++i) {
            outline.push_back(V2f(0.5f * size.x * std::cos(angle), 0.5f * size.y * std::sin(angle)));
            angle += step;
        }
        break;
    }
    case Geometry::Triangle:
        break;
    default: {
        // Every other kind is the square of the first side.
        const f32 half = size.x / 2.0f;
        outline = {V2f(-half, -half), V2f(half, -half), V2f(half, half), V2f(-half, half)};
        break;
    }
    }
    target->replaceOutline(outline, this);
}

} // namespace TUL
