/*
 * Runs a loop of pause, walk and pause on one reusable timer. enter takes the home point and
 * schedules the first walk; walk sends the Navigate to a target; the node's "stopMoving" event, or
 * "routed" with an unreachable target, schedules the next one. leave breaks the loop by cancelling
 * the timer and dropping both events, and release destroys the timer.
 */
#include "Kestrane/behaviours/WalkAroundBehaviour.h"

#include <glm/geometric.hpp>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(WalkAroundBehaviour, UpdatePhase::DebugDraw)

void WalkAroundBehaviour::registerProperties() {
    const char* distanceHint = "step=1 min=0 max=1000";
    const PropertyRegistrar<Def> defs{"WalkAroundBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "maxDistance", distanceHint, &Def::maxDistance, 30.0f);
    defs.field<V2f>(ValueType::Vec2f, "pauseRange", "", &Def::pauseRange, V2f(3.0f, 8.0f));
    defs.field<V2f>(ValueType::Vec2f, "distanceRange", "", &Def::distanceRange, V2f(4.0f, 20.0f));
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    const PropertyRegistrar<WalkAroundBehaviour> own{"WalkAroundBehaviour"};
    own.field<f32>(ValueType::F32, "maxDistance", distanceHint, &WalkAroundBehaviour::maxDistance, 30.0f);
    own.field<V2f>(ValueType::Vec2f, "pauseRange", "", &WalkAroundBehaviour::pauseRange, V2f(3.0f, 8.0f));
    own.field<V2f>(ValueType::Vec2f, "distanceRange", "", &WalkAroundBehaviour::distanceRange, V2f(4.0f, 20.0f));
    own.field<bool>(ValueType::Bool, "visible", "", &WalkAroundBehaviour::visible, false);
}

void WalkAroundBehaviour::makeTask() {
    // A valid timer is kept, so running stage 0 or 1 again never leaves two timers walking the
    // same creature.
    if (TaskManager::instance().isValid(m_walkTask)) return;
    m_walkTask = (new Task0<void, WalkAroundBehaviour>(this, &WalkAroundBehaviour::walk))->handle();
}

void WalkAroundBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_pathfinder = PoolHandle();
        makeTask();
    } else if (stage == 1) {
        // Only a placeholder: enter puts the real home here before the first walk is scheduled.
        m_home = V2f(0.0f, 0.0f);
        makeTask();
    } else if (stage == 2) {
        // A missing Pathfinder leaves an empty handle, which passable reads as "everything is
        // passable".
        Pathfinder* finder = m_node ? m_node->getComponent<Pathfinder>() : nullptr;
        m_pathfinder = finder ? finder->handle() : PoolHandle();
    }
}

void WalkAroundBehaviour::release() {
    NavigateBehaviour::release();
    // Passing true destroys the task, which holds a pointer to this component; elsewhere false
    // only unschedules it.
    TaskManager::instance().cancel(m_walkTask, true);
    m_walkTask = PoolHandle();
    m_pathfinder = PoolHandle();
}

Pathfinder* WalkAroundBehaviour::pathfinder() const {
    return static_cast<Pathfinder*>(liveComponent(Pathfinder::s_componentType.id, m_pathfinder));
}

bool WalkAroundBehaviour::passable(const V2f& point) const {
    const Pathfinder* finder = pathfinder();
    return !finder || finder->isPassable(point);
}

void WalkAroundBehaviour::scheduleWalk() {
    // The pause is drawn anew for each walk, between pauseRange.x and pauseRange.y.
    TaskManager::instance().schedule(m_walkTask, false, false, randomRange(pauseRange.x, pauseRange.y));
}

void WalkAroundBehaviour::setWalking(bool on) {
    // The pilot is addressed by component and property name, so this class needs no header of it.
    if (m_node) m_node->setComponentProperty("PilotGround", "isWalking", &on);
}

void WalkAroundBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    if (m_node) {
        joinNodeEvent<WalkAroundBehaviour, &WalkAroundBehaviour::onStopMoving>(this, m_node, "stopMoving");
        joinNodeEvent<WalkAroundBehaviour, &WalkAroundBehaviour::onRouted>(this, m_node, "routed");
        // Home is taken again on each entry, so the stroll moves with the creature from one state
        // to the next.
        m_home = m_node->pivotWorldPosition();
    }
    setWalking(true);
    scheduleWalk();
}

void WalkAroundBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    setWalking(false);
    // The timer is only stopped, not destroyed, because the next enter schedules the same one.
    TaskManager::instance().cancel(m_walkTask, false);
    leaveNodeEvent(this, m_node, "stopMoving");
    leaveNodeEvent(this, m_node, "routed");
}

void WalkAroundBehaviour::walk() {
    // Drops a schedule that is still pending, so that one walk is not followed at once by a
    // second.
    TaskManager::instance().cancel(m_walkTask, false);
    if (!m_node) return;
    const V2f at = m_node->pivotWorldPosition();
    // With maxDistance 30, a creature 31 away goes home and one exactly 30 away still picks a
    // random point.
    if (glm::length(m_home - at) > maxDistance) {
        navigateTo(m_home);
        return;
    }
    const f32 side = static_cast<f32>(randomFraction()) > 0.5f ? 1.0f : -1.0f;
    const f32 length = randomRange(distanceRange.x, distanceRange.y);
    const V2f from = m_node->pivotWorldPosition();
    // From x = 10 with side -1 and length 6 the candidate lies at x = 4, at the creature's own
    // height.
    V2f candidate(from.x + side * length, from.y);
    // Tries the heights y, y + 2.5 and y + 5 and takes the first passable one; x stays the same
    // throughout.
    for (int attempt = 0; attempt < candidateCount; ++attempt) {
        if (passable(candidate)) {
            navigateTo(candidate);
            return;
        }
        candidate.y += liftStep;
    }
    navigateTo(m_home);
}

void WalkAroundBehaviour::onStopMoving(void* /*navigate*/) { scheduleWalk(); }

void WalkAroundBehaviour::onRouted(void* /*navigate*/) {
    Navigate* own = navigate();
    // A reachable target needs nothing here, as its pause starts at "stopMoving"; scheduling in
    // both cases would cut the walk short.
    if (own && !own->isTargetReachable()) scheduleWalk();
}

void WalkAroundBehaviour::update(u32 phase) {
    // Draws only when this behaviour is set visible and the debug stage is active.
    if (phase != UpdatePhase::DebugDraw || !visible || !Tulvar::instance().debugStageActive()) return;
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    drawCircle(m_home, white, false, V2f(0.0f, 0.0f), 52, 2.0f, 7.0f);
    drawLine(V2f(m_home.x - maxDistance, m_home.y), V2f(m_home.x + maxDistance, m_home.y), white);
}

void WalkAroundBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    NavigateBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    maxDistance = own->maxDistance;
    pauseRange = own->pauseRange;
    distanceRange = own->distanceRange;
    visible = own->visible;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 finds the timer still valid and keeps it.
    if (reinit) onInitStage(nullptr, 1);
}

void WalkAroundBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->maxDistance = maxDistance;
    own->pauseRange = pauseRange;
    own->distanceRange = distanceRange;
    own->visible = visible;
}

Component::Def* WalkAroundBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WalkAroundBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
