/*
 * Samples the wind at a node in every fixed step, stores it for others to read and pushes the
 * node's body with it, unless the node has a flying movement of its own. Stage 2 finds out which
 * case applies and stage 3 binds the grid; update relies on both. When update finds no body, grid
 * or cell, it stores zero, so that readers don't go on with an old wind.
 */
#include "Kestrane/wind/CarriedByWind.h"

#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CarriedByWind, UpdatePhase::FixedMotion)

void CarriedByWind::registerProperties() {
    const PropertyRegistrar<Def> defs{"CarriedByWind::Def"};
    defs.field<bool>(ValueType::Bool, "useInterpolatedForce", "", &Def::useInterpolatedForce, false);
    using C = CarriedByWind;
    const PropertyRegistrar<C> live{"CarriedByWind"};
    live.field<bool>(ValueType::Bool, "useInterpolatedForce", "", &C::useInterpolatedForce, false);
    live.ro<V2f, &C::appliedForce>(ValueType::Vec2f, "appliedForce");
}

void CarriedByWind::onInitStage(const Component::Def* def, u32 stage) {
    // Only the base's fresh start at allocation: the base's stage 3 would
    // deactivate the component on an inactive node, which it must not.
    if (stage == 0) {
        Component::onInitStage(def, 0);
        m_appliedForce = V2f(0.0f, 0.0f);
        m_forceGrid.clear();
        m_hasFlyingMovement = false;
        return;
    }
    // The base is not called after stage 0, so the stage it would otherwise keep track of is
    // recorded by hand.
    m_initStage = stage;
    if (stage == 2) {
        m_appliedForce = V2f(0.0f, 0.0f);
        // The answer is kept, not looked up per step: a flying movement added later goes unnoticed
        // until stage 2 runs again.
        m_hasFlyingMovement =
            m_node && ComponentManager::findComponentByTypeName(FixedSymbol("BirdFlyingMovement"), m_node->components());
    } else if (stage == 3) {
        m_forceGrid.bindLevelGrid();
    }
}

void CarriedByWind::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    useInterpolatedForce = static_cast<const Def*>(base)->useInterpolatedForce;
    // Stage 1 only records its number here, so a reinit keeps the bound grid, the last wind and
    // the flying flag.
    if (reinit) onInitStage(nullptr, 1);
}

u32 CarriedByWind::applyActive(bool active) {
    if (!active) m_appliedForce = V2f(0.0f, 0.0f);
    return Component::applyActive(active);
}

void CarriedByWind::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->useInterpolatedForce = useInterpolatedForce;
}

Component::Def* CarriedByWind::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CarriedByWind::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

ForceGrid* CarriedByWind::forceGrid() const { return m_forceGrid.grid(); }

void CarriedByWind::update(u32 phase) {
    if (phase != UpdatePhase::FixedMotion) return;
    auto* body = m_node ? static_cast<Box2dBody*>(
                              ComponentManager::findComponent(Box2dBody::s_componentType.id, m_node->components()))
                        : nullptr;
    ForceGrid* grid = forceGrid();
    if (!body || !grid) {
        m_appliedForce = V2f(0.0f, 0.0f);
        return;
    }
    if (useInterpolatedForce) {
        m_appliedForce = grid->interpolatedForce(body->position(), ForceType::combinedForce);
    } else {
        ForceGrid::Cell* cell = nullptr;
        // The cell pointer may be used only after findCell has succeeded; a node outside the grid
        // gets no wind.
        if (!grid->findCell(m_node->position(), &cell)) {
            m_appliedForce = V2f(0.0f, 0.0f);
            return;
        }
        // A static force of (3, 0) and a dynamic one of (0, 4) give (3, 4) with length 5. Forces
        // that cancel, such as (2, 0) and (-2, 0), fall under the limit below and are stored as an
        // exact zero, without a push.
        m_appliedForce = cell->staticForce + cell->dynamicForce;
        const f32 length = std::sqrt(m_appliedForce.x * m_appliedForce.x + m_appliedForce.y * m_appliedForce.y);
        if (length < 1e-6f) {
            m_appliedForce = V2f(0.0f, 0.0f);
            return;
        }
    }
    // The bird's movements take the wind into their own flight.
    if (m_hasFlyingMovement) return;
    // Only the push is scaled: for a wind of (3, 4) the body gets (12, 16), while appliedForce
    // still reads (3, 4).
    body->applyForceAtCenter(m_appliedForce * 4.0f, false);
}

} // namespace TulvarGames
