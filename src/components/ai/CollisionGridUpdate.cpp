/*
 * Has the collision grids re-mark the cells that a moving physics object leaves and enters. The
 * bounds of the last re-marking drive it: stage 2 takes them from the node, update compares the
 * present ones with them, and apply hands both to the grids and then replaces them. The body's
 * sleep and wakeup events switch `enabled` and with it the movement check; apply doesn't look at
 * that flag, so it re-marks for a sleeping body too.
 */
#include "components/ai/CollisionGridUpdate.h"

#include <cmath>
#include "components/ai/CollisionGrid.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CollisionGridUpdate, UpdatePhase::FixedPostPhysics)

void CollisionGridUpdate::registerProperties() {
    const PropertyRegistrar<Def> defs{"CollisionGridUpdate::Def"};
    defs.field<f32>(ValueType::F32, "updateDistance", "", &Def::updateDistance, 10.0f);
    defs.field<bool>(ValueType::Bool, "updateWhileMoving", "", &Def::updateWhileMoving, true);
    defs.field<bool>(ValueType::Bool, "updateOnWakeUp", "", &Def::updateOnWakeUp, true);
    defs.field<bool>(ValueType::Bool, "enabled", "", &Def::enabled, false);
    const PropertyRegistrar<CollisionGridUpdate> live{"CollisionGridUpdate"};
    // Bound through the setter, so a value written at run time gets the same check as one from a
    // definition.
    live.rw<f32, &CollisionGridUpdate::getUpdateDistance, &CollisionGridUpdate::setUpdateDistance>(
        ValueType::F32, "updateDistance", "", 10.0f);
    live.field<bool>(ValueType::Bool, "updateWhileMoving", "", &CollisionGridUpdate::updateWhileMoving, true);
    live.field<bool>(ValueType::Bool, "updateOnWakeUp", "", &CollisionGridUpdate::updateOnWakeUp, true);
    live.field<bool>(ValueType::Bool, "enabled", "", &CollisionGridUpdate::enabled, false);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<CollisionGridUpdate, &CollisionGridUpdate::apply>("CollisionGridUpdate", "apply", ""));
}

void CollisionGridUpdate::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_lastBounds = Rect2f();
        return;
    }
    if (stage != 2 || !m_node)
        return;
    m_lastBounds = m_node->getWorldBounds();
    // By type name: the body is whatever the node carries under that name.
    if (!ComponentManager::findComponentByTypeName(FixedSymbol("Box2dBody"), m_node->components())) {
        enabled = false;
        return;
    }
    bool awake = false;
    m_node->getComponentProperty("Box2dBody", "awake", &awake);
    // Replaces the value the definition gave: from here on the flag follows the body, first by its
    // present state, then by the two events.
    enabled = awake;
    joinNodeEvent<CollisionGridUpdate, &CollisionGridUpdate::onSleep>(this, m_node, "sleep");
    joinNodeEvent<CollisionGridUpdate, &CollisionGridUpdate::onWakeUp>(this, m_node, "wakeup");
}

u32 CollisionGridUpdate::applyActive(bool active) {
    // The base switches first: the grids count this node's fixtures by whether the component is
    // on, so marking earlier would use the old state.
    const u32 state = Component::applyActive(active);
    if (m_initStage > 2)
        apply();
    return state;
}

void CollisionGridUpdate::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    // A number that isn't finite falls back to the default of 10 here, for there may be no earlier
    // definition to keep to.
    takeUpdateDistance(def.updateDistance, Def().updateDistance);
    updateWhileMoving = def.updateWhileMoving;
    updateOnWakeUp = def.updateOnWakeUp;
    enabled = def.enabled;
    if (reinit)
        onInitStage(nullptr, 1);
}

void CollisionGridUpdate::setUpdateDistance(f32 distance) { takeUpdateDistance(distance, updateDistance); }

void CollisionGridUpdate::takeUpdateDistance(f32 distance, f32 fallback) {
    if (std::isfinite(distance) && distance >= 0.0f) {
        updateDistance = distance;
        return;
    }
    // Not a number, the moves would never be measured past it; an infinite
    // one says the same in another way. Below 0 it would re-mark every step
    // even at rest, where 0 re-marks every move.
    const bool below = std::isfinite(distance);
    updateDistance = below ? 0.0f : fallback;
    DataChecks::reportOnce(this, "updateDistance", DataChecks::text(distance),
                           below ? "is below 0" : "is not a finite number",
                           "it takes " + DataChecks::text(updateDistance));
}

void CollisionGridUpdate::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.updateDistance = updateDistance;
    def.updateWhileMoving = updateWhileMoving;
    def.updateOnWakeUp = updateOnWakeUp;
    def.enabled = enabled;
}

Component::Def* CollisionGridUpdate::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionGridUpdate::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CollisionGridUpdate::apply() {
    if (!m_node)
        return;
    std::vector<Component*> grids;
    ComponentManager::getComponents(grids, CollisionGrid::s_componentType.id);
    const Rect2f present = m_node->getWorldBounds();
    // The last rectangle frees the cells the object left, the present one blocks those it now
    // covers. With the present one alone the old place would stay blocked.
    const std::vector<Rect2f> rectangles{m_lastBounds, present};
    for (Component* grid : grids)
        static_cast<CollisionGrid*>(grid)->markAround(rectangles);
    m_lastBounds = present;
}

void CollisionGridUpdate::update(u32 /*phase*/) {
    if (!enabled || !updateWhileMoving || !m_node)
        return;
    const Rect2f& bounds = m_node->getWorldBounds();
    // Each edge is compared, so turning or growing counts as well as moving. The last bounds
    // change only at a re-marking, so small steps add up: at distance 10 and 4 units a step the
    // differences are 4, 8 and 12, and the third step re-marks.
    if (std::fabs(m_lastBounds.minX - bounds.minX) > updateDistance ||
        std::fabs(m_lastBounds.minY - bounds.minY) > updateDistance ||
        std::fabs(m_lastBounds.maxX - bounds.maxX) > updateDistance ||
        std::fabs(m_lastBounds.maxY - bounds.maxY) > updateDistance)
        apply();
}

void CollisionGridUpdate::onWakeUp(void* /*sender*/) {
    // Set even without updateOnWakeUp: the movement check then re-marks once the object has gone
    // far enough.
    enabled = true;
    if (updateOnWakeUp)
        apply();
}

void CollisionGridUpdate::onSleep(void* /*sender*/) {
    // Marks the resting place: a last stretch of up to updateDistance did not pass the movement
    // check, which stops while the body sleeps.
    apply();
    enabled = false;
}

} // namespace TUL
