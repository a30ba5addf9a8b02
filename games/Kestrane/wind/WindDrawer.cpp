/*
 * Stamps the grid cells under a moving body and ramps the wind in each towards the heading the
 * body had at first touch. Each frame stamps before it ramps, so a new cell gets its first ramp at
 * once. A finished cell is dropped and, if stamped again later, comes back with the heading of
 * that time.
 */
#include "Kestrane/wind/WindDrawer.h"

#include <cmath>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(WindDrawer, UpdatePhase::FrameRender)

// The drawer has no properties of its own: the brush's envelope is all.
void WindDrawer::registerProperties() {}

void WindDrawer::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    WindBrush::readDef(base, false);
    if (reinit) onInitStage(nullptr, 1);
}

void WindDrawer::writeDef(Component::Def* base) const { WindBrush::writeDef(base); }

Component::Def* WindDrawer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WindDrawer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

V2f WindDrawer::direction() const {
    const Box2dBody* own = body();
    if (!own || !own->b2body()) return V2f(1.0f, 0.0f);
    const f32 speed = own->velocityLength();
    // Written as a negated test so that a NaN speed, too, falls back to +x instead of reaching the
    // division.
    if (!(speed > 1e-6f) || !std::isfinite(speed)) return V2f(1.0f, 0.0f);
    return own->velocity() / speed;
}

void WindDrawer::update(u32 phase) {
    if (phase != UpdatePhase::FrameRender || !m_node) return;
    ForceGrid* grid = gridForFrame();
    if (!grid) return;
    const V2f heading = direction();
    // A cell already in the map keeps the direction it came in with.
    stampArea(*grid, [&](u32 index) { m_touchedCells.emplace(index, heading); });
    // Erasing inside the loop would invalidate its iterator, so finished cells are collected
    // first.
    std::vector<u32> done;
    for (const auto& [index, towards] : m_touchedCells) {
        ForceGrid::Cell* cell = cellAt(*grid, index);
        if (!cell || rampCell(cell, towards)) done.push_back(index);
    }
    for (u32 index : done) m_touchedCells.erase(index);
}

} // namespace TulvarGames
