/*
 * Moves a creature from way point to linked way point, away from its intruder. enter() makes the
 * first plan; later ones come from the replan task, which plan() and onRouted() schedule, or from
 * the flag that onStopMoving() raises and update() consumes. All of them meet in plan(), which
 * picks among the links of m_from and records the choice in m_target. An arrival turns m_target
 * into m_from, while a failure puts it in m_visited so that the next plan tries another link.
 */
#include "Kestrane/behaviours/FleeToWayPointNeighbourBehaviour.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FleeToWayPointNeighbourBehaviour, UpdatePhase::FrameRender | UpdatePhase::DebugDraw)

namespace {

// Squared length, for comparisons only: both sides must be squared.
f32 fleeNeighbourSquared(V2f d) { return d.x * d.x + d.y * d.y; }

} // namespace

void FleeToWayPointNeighbourBehaviour::registerProperties() {
    const char* delayHint = "step=0.1 min=-1 max=100";
    using D = FleeToWayPointNeighbourBehaviour;
    const PropertyRegistrar<Def> defs{"FleeToWayPointNeighbourBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, true);
    defs.field<f32>(ValueType::F32, "targetPreviewFactor", "", &Def::targetPreviewFactor, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    defs.field<f32>(ValueType::F32, "researchDelay", delayHint, &Def::researchDelay, 0.5f);
    defs.field<bool>(ValueType::Bool, "preferHeight", "", &Def::preferHeight, false);
    const PropertyRegistrar<D> own{"FleeToWayPointNeighbourBehaviour"};
    own.field<bool>(ValueType::Bool, "visible", "", &D::visible, true);
    own.field<f32>(ValueType::F32, "targetPreviewFactor", "", &D::targetPreviewFactor, 0.0f);
    own.field<Symbol>(ValueType::SymbolName, "group", "", &D::group, Symbol());
    own.field<f32>(ValueType::F32, "researchDelay", delayHint, &D::researchDelay, 0.5f);
    own.field<bool>(ValueType::Bool, "preferHeight", "", &D::preferHeight, false);
}

// ---- Lifecycle -------------------------------------------------------------------

void FleeToWayPointNeighbourBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    using D = FleeToWayPointNeighbourBehaviour;
    if (stage == 0) {
        m_from = m_target = m_navigate = PoolHandle();
        m_navigateType = 0;
        m_replanRequested = false;
        m_wayPoints.clear();
        m_visited.clear();
        // The task is made only when no valid one exists, so repeated set-ups share a single task.
        if (!TaskManager::instance().isValid(m_replanTask))
            m_replanTask = (new Task0<void, D>(this, &D::plan))->handle();
    } else if (stage == 3 && m_node) {
        // The group has to be collected first, since the search for the nearest way point runs
        // over that list.
        collectWayPoints();
        findNearestWayPoint();
        Component* found =
            m_node->findComponent(static_cast<u16>(Navigate::s_componentType.id), true, Symbol(), false, false);
        m_navigate = found ? found->handle() : PoolHandle();
        // A type derived from Navigate has its own id, so the id of the component actually found
        // is kept for navigate() to look up with the handle.
        m_navigateType = found ? found->getType()->id : 0;
    }
    IntruderBehaviour::onInitStage(def, stage);
}

void FleeToWayPointNeighbourBehaviour::release() {
    IntruderBehaviour::release();
    // The task holds a raw pointer to this behaviour, so it is destroyed here rather than just
    // stopped. Dropping the handle lets a later stage 0 make a new one.
    TaskManager::instance().cancel(m_replanTask, true);
    m_replanTask = m_from = m_target = m_navigate = PoolHandle();
    m_wayPoints.clear();
    m_visited.clear();
}

// As this goes straight to Component::readDef(), the state is bound here. The reinit runs stage 1,
// which leaves the way points, the visited list and the replan task of this class untouched.
void FleeToWayPointNeighbourBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    visible = own->visible;
    targetPreviewFactor = own->targetPreviewFactor;
    group = own->group;
    researchDelay = own->researchDelay;
    preferHeight = own->preferHeight;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void FleeToWayPointNeighbourBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    IntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->visible = visible;
    own->targetPreviewFactor = targetPreviewFactor;
    own->group = group;
    own->researchDelay = researchDelay;
    own->preferHeight = preferHeight;
}

Component::Def* FleeToWayPointNeighbourBehaviour::createDef() const { return newDefOf<Def>(this); }

const Component::Def* FleeToWayPointNeighbourBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void FleeToWayPointNeighbourBehaviour::enter(void* previousState) {
    using D = FleeToWayPointNeighbourBehaviour;
    IntruderBehaviour::enter(previousState);
    if (Navigate* own = navigate()) own->setUseRouter(false);
    // Both handlers are joined before the first plan, so that reports about its route are not
    // missed.
    joinNodeEvent<D, &D::onStopMoving>(this, m_node, "stopMoving");
    joinNodeEvent<D, &D::onRouted>(this, m_node, "routed");
    plan();
}

void FleeToWayPointNeighbourBehaviour::leave(void* nextState) {
    IntruderBehaviour::leave(nextState);
    if (Navigate* own = navigate()) own->setUseRouter(own->savedUseRouter());
    // The next enter() continues from here only if the creature is still within startBox of it;
    // otherwise plan() looks for the nearest way point.
    m_from = m_target;
    m_visited.clear();
    // Only stopped, not destroyed, because the next enter() needs it again. Left pending, it would
    // steer the creature after the state has ended.
    TaskManager::instance().cancel(m_replanTask, false);
    leaveNodeEvent(this, m_node, "stopMoving");
    leaveNodeEvent(this, m_node, "routed");
}

// ---- Way points --------------------------------------------------------------------

Navigate* FleeToWayPointNeighbourBehaviour::navigate() const {
    return static_cast<Navigate*>(liveComponent(m_navigateType, m_navigate));
}

WayPoint* FleeToWayPointNeighbourBehaviour::fromWayPoint() const { return WayPoint::live(m_from); }

WayPoint* FleeToWayPointNeighbourBehaviour::targetWayPoint() const { return WayPoint::live(m_target); }

std::vector<WayPoint*> FleeToWayPointNeighbourBehaviour::visitedWayPoints() const {
    std::vector<WayPoint*> live;
    for (PoolHandle handle : m_visited)
        if (WayPoint* point = WayPoint::live(handle)) live.push_back(point);
    return live;
}

// Expects a live way point: a dead handle resolves to null and so cannot match one.
bool FleeToWayPointNeighbourBehaviour::isVisited(const WayPoint* point) const {
    for (PoolHandle handle : m_visited)
        if (WayPoint::live(handle) == point) return true;
    return false;
}

// The same way point may be added twice, for instance by an unreachable route and then a stop.
// isVisited() needs just one match, but visitedWayPoints() returns both entries.
void FleeToWayPointNeighbourBehaviour::visitTarget() {
    if (WayPoint* target = targetWayPoint()) m_visited.push_back(target->handle());
}

void FleeToWayPointNeighbourBehaviour::collectWayPoints() {
    WayPoint::appendGroup(group, m_wayPoints);
}

void FleeToWayPointNeighbourBehaviour::findNearestWayPoint() {
    if (!m_node) return;
    // Taken before m_from changes, to tell at the end whether the search found a different way
    // point.
    const WayPoint* before = fromWayPoint();
    WayPoint* first = nullptr;
    for (PoolHandle handle : m_wayPoints)
        if ((first = WayPoint::live(handle))) break;
    // A list whose way points have all gone is as good as empty.
    if (!first) {
        m_wayPoints.clear();
        collectWayPoints();
    } else {
        // A provisional choice, which the loop below replaces with the nearest one.
        m_from = first->handle();
    }
    const V2f own = m_node->pivotWorldPosition();
    f32 best = FLT_MAX;
    for (PoolHandle handle : m_wayPoints) {
        const WayPoint* candidate = WayPoint::live(handle);
        if (!candidate) continue;
        const f32 squared = fleeNeighbourSquared(candidate->worldPosition() - own);
        if (squared < best) {
            best = squared;
            m_from = candidate->handle();
        }
    }
    // The visited entries are failed neighbours of the old way point. If the search ends at the
    // same one they stay, so those neighbours are not tried again at once.
    if (fromWayPoint() != before) m_visited.clear();
}

// ---- Planning ----------------------------------------------------------------------

void FleeToWayPointNeighbourBehaviour::scheduleReplan(f32 delay) {
    TaskManager::instance().schedule(m_replanTask, false, false, delay);
}

void FleeToWayPointNeighbourBehaviour::plan() {
    // A plan started by a stop or by enter() takes the place of the pending timed one. The early
    // return below schedules nothing, so without a node, WorldView or Navigate the timed plans end
    // until something else calls plan().
    TaskManager::instance().cancel(m_replanTask, false);
    Navigate* own = navigate();
    if (!m_node || !worldView() || !own) return;
    const Node* threat = intruder();
    if (!threat) {
        // With no intruder the plan is tried again later. A delay of 0 still schedules; a negative
        // one leaves it to the events.
        if (researchDelay >= 0.0f) scheduleReplan(researchDelay);
        return;
    }
    WayPoint* from = fromWayPoint();
    if (Node* fromNode = from ? from->getNode() : nullptr) {
        const V2f offset = m_node->pivotWorldPosition() - fromNode->pivotWorldPosition();
        // A box, not a circle: an offset of (7, 7) is still accepted although it is nearly 10
        // long, while (7.5, 0) is not. Timed plans during a journey therefore keep choosing among
        // the links of the old way point until the creature leaves its box.
        if (std::fabs(offset.x) > startBox || std::fabs(offset.y) > startBox) from = nullptr;
    } else {
        from = nullptr;
    }
    if (!from) {
        findNearestWayPoint();
        from = fromWayPoint();
    }
    if (!from) return;
    const V2f intruderAt = threat->position();
    WayPoint* farthest = nullptr;
    WayPoint* highest = nullptr;
    f32 farthestDistance = 0.0f;
    f32 highestY = -FLT_MAX;
    f32 highestDistance = 0.0f;
    for (PoolHandle link : from->links) {
        WayPoint* neighbour = WayPoint::live(link);
        if (!neighbour || !neighbour->isInGroup(group) || isVisited(neighbour)) continue;
        const V2f at = neighbour->worldPosition();
        const f32 squared = fleeNeighbourSquared(at - intruderAt);
        // The distance of the from way point plays no part here, so the farthest neighbour may
        // still lie nearer to the intruder than the creature's present place.
        if (squared > farthestDistance) {
            farthestDistance = squared;
            farthest = neighbour;
        }
        if (at.y > highestY) {
            highestY = at.y;
            highest = neighbour;
            highestDistance = squared;
        }
    }
    WayPoint* choice = farthest;
    // Height wins only if it does not lead towards the intruder. From (0, 0) with the intruder at
    // (6, 0), the limit is 36: a highest neighbour at (0, 5) has 61 and is taken, one at (3, 4)
    // has 25 and gives way to the farthest.
    if (preferHeight && highest && from->getNode() &&
        highestDistance > fleeNeighbourSquared(intruderAt - from->getNode()->position()))
        choice = highest;
    // With no neighbour left to try, the creature heads for the from way point itself. Arriving
    // there empties the visited list, so the neighbours get another chance.
    WayPoint* target = choice ? choice : from;
    m_target = target->handle();
    own->navigateTo(target->worldPosition());
    if (researchDelay >= 0.0f) scheduleReplan(researchDelay);
}

void FleeToWayPointNeighbourBehaviour::onRouted(void*) {
    const Navigate* own = navigate();
    if (!own || own->targetReachable) return;
    visitTarget();
    // The delay is raised to at least 0, so an unreachable route is followed by a new plan even
    // when a negative researchDelay turns the periodic ones off.
    scheduleReplan(std::max(researchDelay, 0.0f));
}

// An arrival makes the target the new start and forgets past failures; a stop anywhere else counts
// as a failure of the target.
void FleeToWayPointNeighbourBehaviour::onStopMoving(void*) {
    const Navigate* own = navigate();
    if (own && own->targetReached()) {
        m_from = m_target;
        m_visited.clear();
        TaskManager::instance().cancel(m_replanTask, false);
    } else {
        visitTarget();
    }
    // Several stops before the next update lead to a single plan.
    m_replanRequested = true;
}

void FleeToWayPointNeighbourBehaviour::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw) {
        if (visible && Tulvar::instance().debugStageActive()) draw();
        return;
    }
    if (phase == UpdatePhase::FrameRender && m_replanRequested) {
        plan();
        // Lowered after plan(), so a stop reported while plan() is running does not ask for
        // another one.
        m_replanRequested = false;
    }
}

// ---- Debug drawing -----------------------------------------------------------------

V2f FleeToWayPointNeighbourBehaviour::intruderPreview() {
    Node* threat = intruder();
    if (!threat) return V2f(0.0f, 0.0f);
    const auto* body = static_cast<const Box2dBody*>(
        ComponentManager::findComponent(Box2dBody::s_componentType.id, threat->components()));
    const V2f pivot = threat->pivotWorldPosition();
    // A pivot at (10, 0) with velocity (4, 0) and a factor of 0.5 gives (12, 0). Without a body
    // the pivot is used as it is.
    return body ? pivot + body->velocity() * targetPreviewFactor : pivot;
}

void FleeToWayPointNeighbourBehaviour::draw() {
    const auto circle = [](const WayPoint* point, const color4f& colour) {
        if (Node* node = point ? point->getNode() : nullptr)
            drawCircle(node->pivotWorldPosition(), colour, true, V2f(0.0f, 0.0f), 52, 3.0f, 7.0f);
    };
    // Red marks the from way point, green the target, and white the intruder's preview. The
    // preview is drawn only with an intruder, as intruderPreview() would otherwise return the
    // origin.
    circle(fromWayPoint(), color4f(1.0f, 0.0f, 0.0f, 1.0f));
    circle(targetWayPoint(), color4f(0.0f, 1.0f, 0.0f, 1.0f));
    if (intruder())
        drawCircle(intruderPreview(), color4f(1.0f, 1.0f, 1.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, 3.0f, 7.0f);
}

} // namespace TulvarGames
