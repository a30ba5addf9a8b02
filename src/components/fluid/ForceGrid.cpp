#include "components/fluid/ForceGrid.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "resources/ForceGridResource.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ForceGrid, UpdatePhase::None)

PoolHandle ForceGrid::s_global;

void ForceGrid::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, "ForceGrid::Def", "size", "", true, &Def::size,
                                               V2f(1000.0f, 1000.0f)));
}

void ForceGrid::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    size = static_cast<const Def*>(def)->size;
    if (reinit) onInitStage(nullptr, 1);
}

void ForceGrid::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->size = size;
}

Component::Def* ForceGrid::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ForceGrid::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ForceGrid::resize(u32 newColumns, u32 newRows) {
    columns = newColumns;
    rows = newRows;
    cells.assign(static_cast<std::size_t>(columns) * rows, Cell());
}

void ForceGrid::load(const ForceGridResource& resource) {
    resize(resource.cells.x, resource.cells.y);
    const std::size_t count = std::min(cells.size(), resource.forces.size());
    for (std::size_t i = 0; i < count; ++i) cells[i].force = resource.forces[i];
}

bool ForceGrid::findCell(V2f world, Cell** out) {
    if (out) *out = nullptr;
    Node* node = getNode();
    if (!node || columns == 0 || rows == 0 || !(size.x > 0.0f) || !(size.y > 0.0f)) return false;
    const V2f centre = node->worldPosition();
    const f32 u = (world.x - centre.x) / size.x + 0.5f;
    const f32 v = (world.y - centre.y) / size.y + 0.5f;
    // Also false for a position that is not a number.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)) return false;
    const u32 column = std::min(columns - 1, static_cast<u32>(u * static_cast<f32>(columns)));
    const u32 row = std::min(rows - 1, static_cast<u32>(v * static_cast<f32>(rows)));
    if (out) *out = &cells[static_cast<std::size_t>(row) * columns + column];
    return true;
}

V2f ForceGrid::force(V2f world, ForceType type) {
    Cell* cell = nullptr;
    if (!findCell(world, &cell) || !cell) return V2f(0.0f, 0.0f);
    switch (type) {
    case combinedForce: return cell->force + cell->flow;
    case staticForce: return cell->force;
    case dynamicForce: return cell->flow;
    }
    return V2f(0.0f, 0.0f);
}

void ForceGrid::setGlobal(ForceGrid* grid) { s_global = grid ? grid->handle() : PoolHandle(); }

ForceGrid* ForceGrid::global() {
    return Actions::liveComponent<ForceGrid>(s_global);
}

} // namespace TUL
