/*
 * Keeps a grid of points and colours and derives the component's size and centre from them.
 * readDef copies a definition in, and init stage 1 fills in a missing grid and measures it.
 * setDimensions changes only the grid; size and centre follow when updateBounds runs, which with
 * autoCenter also rewrites the points and moves the node. pointAt and colourAt turn a cell into an
 * index with the current row length and check it against the array they read.
 */
#include "components/motion/Mesh.h"

#include <algorithm>
#include <cfloat>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Mesh, UpdatePhase::None)

void Mesh::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, V2u>(ValueType::Vec2u, "Mesh::Def", "dimensions", "", true,
                                               &Def::dimensions, V2u(2u, 2u)));
    pm.registerProperty(
        new Property<Def, V2fArray>(ValueType::V2fList, "Mesh::Def", "points", "visible=false", true, &Def::points, {}));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "Mesh::Def", "autoCenter", "", true, &Def::autoCenter, true));
    pm.registerProperty(new RwProperty<Mesh, V2u, &Mesh::dimensions, &Mesh::setDimensions>(
        ValueType::Vec2u, "Mesh", "dimensions", "", true, V2u(2u, 2u)));
    pm.registerProperty(
        new Property<Mesh, V2fArray>(ValueType::V2fList, "Mesh", "points", "visible=false ", true, &Mesh::points, {}));
    pm.registerProperty(
        new Property<Mesh, bool>(ValueType::Bool, "Mesh", "autoCenter", "", true, &Mesh::autoCenter, true));
}

void Mesh::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    if (stage != 1)
        return;
    // Handing the stored dimensions back still builds a grid, since zero points differ from the
    // cell count. Points that came from a definition are only measured.
    if (points.empty())
        setDimensions(m_dimensions);
    updateBounds();
}

void Mesh::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setSize(own->size);
    setDimensions(own->dimensions);
    // Must follow setDimensions, which may fill points with a regular grid. An empty list clears
    // that grid again, and stage 1 then builds a new one.
    points = own->points;
    autoCenter = own->autoCenter;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Mesh::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->size = size();
    own->dimensions = m_dimensions;
    own->points = points;
    own->autoCenter = autoCenter;
}

Component::Def* Mesh::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Mesh::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Mesh::setDimensions(const V2u& dimensions) {
    // Formed in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    const u64 cells = u64(dimensions.x) * u64(dimensions.y);
    if (cells > maxPoints) {
        TUL_LOG_ERROR("mesh dimensions %u x %u are too large (at most %u points); kept %u x %u", dimensions.x,
                      dimensions.y, static_cast<u32>(maxPoints), m_dimensions.x, m_dimensions.y);
        return;
    }
    m_dimensions = dimensions;
    if (cells == points.size())
        return;
    points.clear();
    points.reserve(static_cast<std::size_t>(cells));
    colours.clear();
    colours.reserve(static_cast<std::size_t>(cells));
    for (u32 r = 0; r < dimensions.y; ++r) {
        for (u32 c = 0; c < dimensions.x; ++c) {
            points.push_back(V2f(static_cast<f32>(c), static_cast<f32>(r)));
            colours.push_back(color4f(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
}

void Mesh::updateBounds() {
    if (points.empty())
        return;
    V2f low(FLT_MAX, FLT_MAX);
    V2f high(-FLT_MAX, -FLT_MAX);
    for (const V2f& p : points) {
        low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
        high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    setSize(V2f(high.x - low.x, high.y - low.y));
    const V2f stored = size();
    m_center = V2f(low.x + stored.x / 2.0f, low.y + stored.y / 2.0f);
    if (!autoCenter)
        return;
    // The centre is mapped through the node's transform before the points shift. For an unturned,
    // unscaled node at (10, 10) and points from (0, 0) to (2, 1), the centre (1, 0.5) puts the
    // node at (11, 10.5); point (0, 0) becomes (-1, -0.5) and still lies at (10, 10).
    if (m_node) {
        M23f m = MathUtils::m23Identity();
        m_node->applyLocalTransform(m);
        m_node->setPosition(MathUtils::m23Apply(m, m_center));
    }
    for (V2f& p : points)
        p -= m_center;
    m_center = V2f(0.0f, 0.0f);
}

// With autoCenter the stored point can differ from the one passed in, as updateBounds shifts the
// whole grid: in a centred 2 x 2 grid, setting cell (1, 1) to (1.5, 0.5) gives the centre (0.5,
// 0), so pointAt then returns (1, 0.5).
void Mesh::setPoint(const V2u& cell, const V2f& point) {
    const u32 index = indexOf(cell);
    if (index < points.size())
        points[index] = point;
    updateBounds();
}

V2f Mesh::pointAt(const V2u& cell) const {
    const u32 index = indexOf(cell);
    return index < points.size() ? points[index] : V2f(FLT_MAX, FLT_MAX);
}

color4f Mesh::colourAt(const V2u& cell) const {
    const u32 index = indexOf(cell);
    return index < colours.size() ? colours[index] : color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

V2u Mesh::closestCell(const V2f& position) const {
    if (points.empty() || m_dimensions.x == 0)
        return V2u(0xFFFFFFFFu, 0xFFFFFFFFu);
    std::size_t best = 0;
    f32 bestDistance = FLT_MAX;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const V2f d = points[i] - position;
        const f32 distance = d.x * d.x + d.y * d.y;
        // Squared distances rank like real ones and need no root. The first point is taken
        // unconditionally, so a distance that overflows to infinity still yields a cell.
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const u32 index = static_cast<u32>(best);
    return V2u(index % m_dimensions.x, index / m_dimensions.x);
}

} // namespace TUL
