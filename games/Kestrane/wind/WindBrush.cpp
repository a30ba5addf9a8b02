/*
 * Paints wind into single grid cells and keeps the grid and body bindings that derived brushes
 * work with. Stage 3 binds both; after that a frame starts with gridForFrame, goes on to stampCell
 * for covered points and ends with rampCell for remembered cells. The two cell methods communicate
 * through the cell's fadeStart, which is first the time of the last touch and, once the ramp is
 * complete, the time at which fading begins.
 */
#include "Kestrane/wind/WindBrush.h"

#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_ABSTRACT_COMPONENT(WindBrush)

namespace {
constexpr const char* windBrushSecondsHint = "step=0.1 min=0";
f32 windBrushLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
} // namespace

void WindBrush::registerProperties() {
    const PropertyRegistrar<Def> defs{"WindBrush::Def"};
    defs.field<f32>(ValueType::F32, "targetForce", "step=0.5 min=0", &Def::targetForce, 10.0f);
    defs.field<f32>(ValueType::F32, "startUpDuration", windBrushSecondsHint, &Def::startUpDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "sustainDuration", windBrushSecondsHint, &Def::sustainDuration, 1.0f);
    defs.field<f32>(ValueType::F32, "decayDuration", windBrushSecondsHint, &Def::decayDuration, 1.0f);
    using B = WindBrush;
    const PropertyRegistrar<B> live{"WindBrush"};
    live.field<f32>(ValueType::F32, "targetForce", "step=0.5 min=0", &B::targetForce, 10.0f);
    live.field<f32>(ValueType::F32, "startUpDuration", windBrushSecondsHint, &B::startUpDuration, 0.5f);
    live.field<f32>(ValueType::F32, "sustainDuration", windBrushSecondsHint, &B::sustainDuration, 1.0f);
    live.field<f32>(ValueType::F32, "decayDuration", windBrushSecondsHint, &B::decayDuration, 1.0f);
}

void WindBrush::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // The pool reuses objects: nothing of a former life is this brush's.
        m_grid.clear();
        m_body = PoolHandle();
        m_toldNoFixture = false;
        m_toldStartUp = false;
        forgetCells();
    } else if (stage == 3) {
        // Needed although gridForFrame also checks: binding records the new grid's build count, so
        // the next check would find no change and keep indices taken from the former grid.
        forgetCells();
        m_grid.bindLevelGrid();
        Component* own =
            m_node ? ComponentManager::findComponent(Box2dBody::s_componentType.id, m_node->components()) : nullptr;
        m_body = own ? own->handle() : PoolHandle();
        if (!m_grid.grid())
            TUL_LOG_ERROR("%s on '%s': the level has no node 'forceGrid' with a ForceGrid; it paints no wind",
                          getType()->name.c_str(), m_node ? m_node->fullName().c_str() : "");
    }
}

void WindBrush::release() {
    forgetCells();
    m_grid.clear();
    m_body = PoolHandle();
    Component::release();
}

void WindBrush::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    targetForce = def->targetForce;
    startUpDuration = def->startUpDuration;
    sustainDuration = def->sustainDuration;
    decayDuration = def->decayDuration;
    // Stage 1 does no work of the brush's own, so a re-read keeps the bound grid, the body and the
    // remembered cells.
    if (reinit) onInitStage(nullptr, 1);
}

void WindBrush::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->targetForce = targetForce;
    def->startUpDuration = startUpDuration;
    def->sustainDuration = sustainDuration;
    def->decayDuration = decayDuration;
}

// A derived brush with a larger Def has to override this, as its writeDef casts the target to its
// own Def type.
Component::Def* WindBrush::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WindBrush::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* WindBrush::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

ForceGrid* WindBrush::gridForFrame() {
    // keepCells stores the new build count as it answers, so a false must be acted on here; the
    // next call would no longer report that rebuild.
    if (!m_grid.keepCells()) forgetCells();
    return m_grid.grid();
}

bool WindBrush::stampCell(const V2f& position, ForceGrid::Cell** out) {
    ForceGrid* grid = m_grid.grid();
    auto* fixture = m_node ? m_node->getComponent<Box2dFixture>() : nullptr;
    if (!fixture) {
        if (!m_toldNoFixture)
            TUL_LOG_ERROR("%s on '%s' has no Box2dFixture to paint with; it paints no wind", getType()->name.c_str(),
                          m_node ? m_node->fullName().c_str() : "");
        m_toldNoFixture = true;
        return false;
    }
    // The sampled bounds are a box around the node, so points in its corners can lie outside the
    // shape and are refused here.
    if (!fixture->testPoint(position)) return false;
    ForceGrid::Cell* cell = nullptr;
    if (!grid || !grid->findCell(position, &cell)) return false;
    cell->fadeDuration = 1.0f;
    // Restarts the ramp, because rampCell counts from fadeStart. The cell's dynamic force is left
    // as it is.
    cell->fadeStart = MotionClock::engine().currentTime();
    if (out) *out = cell;
    return true;
}

// With startUpDuration 0.5, targetForce 10 and a last stamp at 2.0, the strength at 2.2 is 0.4 *
// 10 = 4. At 2.5 the ramp is complete, and with a sustainDuration of 1 fading starts at 3.5. The
// direction's length scales the force written, so callers pass a unit vector to reach targetForce
// exactly.
bool WindBrush::rampCell(ForceGrid::Cell* cell, const V2f& direction) {
    // Written as a negated comparison so that a direction that is not a number is refused too.
    if (!cell || !(windBrushLength(direction) >= 1e-6f)) return false;
    const f32 now = MotionClock::engine().currentTime();
    // A ramp that runs backwards (or is not a number) would never end and
    // keep the cell for good: it counts as no ramp.
    f32 startUp = startUpDuration;
    if (!(startUp >= 0.0f)) {
        if (!m_toldStartUp)
            TUL_LOG_ERROR("%s on '%s': startUpDuration %g is taken as 0", getType()->name.c_str(),
                          m_node ? m_node->fullName().c_str() : "", static_cast<double>(startUpDuration));
        m_toldStartUp = true;
        startUp = 0.0f;
    }
    const f32 start = cell->fadeStart;
    const f32 end = start + startUp;
    f32 progress = 1.0f;
    bool complete = true;
    // Equal ends: no start-up, or one lost in the precision of a large time.
    if (end != start) {
        progress = (now - start) / (end - start);
        // Negative when fadeStart lies ahead, as after another brush completed this cell and set
        // its hold. Completed at 5 with a hold of 1, it gives (5.2 - 6) / 0.5 = -1.6 at 5.2; the
        // cell then waits at strength 0.
        if (progress < 0.0f) {
            progress = 0.0f;
            complete = false;
        } else if (progress > 1.0f) {
            progress = 1.0f;
        } else {
            complete = progress == 1.0f;
        }
    }
    const f32 strength = progress * targetForce;
    // A brush never weakens a cell.
    if (strength > windBrushLength(cell->dynamicForce)) cell->dynamicForce = direction * strength;
    if (!complete) return false;
    // From here fadeStart belongs to the grid's fading. The caller has to forget the cell on true,
    // or a later call would take the end of the hold for a new ramp start.
    cell->fadeStart = now + sustainDuration;
    cell->fadeDuration = decayDuration;
    return true;
}

} // namespace TulvarGames
