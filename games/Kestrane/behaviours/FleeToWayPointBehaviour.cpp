/*
 * Turns an intruder's position into a destination for the creature's Navigate. On each fixed-logic
 * update, plan() projects a point to flee towards, nearestWayPoint() matches it to a live way
 * point, and farthestPassableNeighbour() replaces that one when it is already reached or cannot be
 * reached. m_chosen and lastIntruderPosition carry the result over to the next plan, which uses
 * them to recognise an arrival and to decide whether a running route may stay. Way points and the
 * WorldView are resolved from their handles at every use, so the raw pointers must not be kept
 * between updates.
 */
#include "Kestrane/behaviours/FleeToWayPointBehaviour.h"

#include <cfloat>
#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FleeToWayPointBehaviour, UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)

void FleeToWayPointBehaviour::registerProperties() {
    const char* distanceHint = "step=1 min=0 max=10000";
    const PropertyRegistrar<Def> defs{"FleeToWayPointBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, true);
    defs.field<bool>(ValueType::Bool, "projectToLookDirection", "", &Def::projectToLookDirection, true);
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    defs.field<f32>(ValueType::F32, "targetDistance", distanceHint, &Def::targetDistance, 10.0f);
    const PropertyRegistrar<FleeToWayPointBehaviour> own{"FleeToWayPointBehaviour"};
    own.field<bool>(ValueType::Bool, "visible", "", &FleeToWayPointBehaviour::visible, true);
    own.field<bool>(ValueType::Bool, "projectToLookDirection", "", &FleeToWayPointBehaviour::projectToLookDirection,
                    true);
    own.field<Symbol>(ValueType::SymbolName, "group", "", &FleeToWayPointBehaviour::group, Symbol());
    own.field<f32>(ValueType::F32, "targetDistance", distanceHint, &FleeToWayPointBehaviour::targetDistance, 10.0f);
    // Four fixed steps of 1/60 s: about fifteen plans a second.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 4.0f / 60.0f);
}

// Stage 0 has to come before stage 3, because collectWayPoints() appends to whatever the list
// already holds. A reinit from readDef() passes stage 1, which matches neither branch here, so the
// chosen way point and the collected list survive it.
void FleeToWayPointBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        lastIntruderPosition = projectedPoint = V2f(0.0f, 0.0f);
        m_chosen = m_worldView = PoolHandle();
        m_wayPoints.clear();
    } else if (stage == 3 && m_node) {
        WorldView* view = m_node->getComponent<WorldView>();
        m_worldView = view ? view->handle() : PoolHandle();
        collectWayPoints();
    }
}

void FleeToWayPointBehaviour::release() {
    NavigateBehaviour::release();
    m_chosen = m_worldView = PoolHandle();
    m_wayPoints.clear();
}

// Component::readDef() is called directly, past NavigateBehaviour, so the state and useRouter are
// copied by hand here. It gets false for reinit because the set-up may only run once all fields
// below are in place.
void FleeToWayPointBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    useRouter = own->useRouter;
    visible = own->visible;
    projectToLookDirection = own->projectToLookDirection;
    group = own->group;
    targetDistance = own->targetDistance;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void FleeToWayPointBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->visible = visible;
    own->projectToLookDirection = projectToLookDirection;
    own->group = group;
    own->targetDistance = targetDistance;
}

Component::Def* FleeToWayPointBehaviour::createDef() const { return newDefOf<Def>(this); }

const Component::Def* FleeToWayPointBehaviour::defaultDef() const {
    // Created on the first call and shared by all later ones, so callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// Measuring from the origin normally makes the first plan replace a route still under way: an
// intruder at (30, 40) counts as having moved 50, well over replanDistance.
void FleeToWayPointBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    lastIntruderPosition = V2f(0.0f, 0.0f);
}

WorldView* FleeToWayPointBehaviour::worldView() const {
    return static_cast<WorldView*>(liveComponent(WorldView::s_componentType.id, m_worldView));
}

WayPoint* FleeToWayPointBehaviour::chosenWayPoint() const { return WayPoint::live(m_chosen); }

void FleeToWayPointBehaviour::collectWayPoints() {
    WayPoint::appendGroup(group, m_wayPoints);
}

WayPoint* FleeToWayPointBehaviour::nearestWayPoint(const V2f& point) {
    // The list is collected again only when none of its handles is live. While one old way point
    // remains, the list stays as it is and dead entries are skipped below.
    bool anyLive = false;
    for (PoolHandle handle : m_wayPoints) anyLive = anyLive || WayPoint::live(handle);
    if (!anyLive) {
        m_wayPoints.clear();
        collectWayPoints();
    }
    WayPoint* nearest = nullptr;
    f32 best = FLT_MAX;
    for (PoolHandle handle : m_wayPoints) {
        WayPoint* candidate = WayPoint::live(handle);
        if (!candidate) continue;
        const V2f d = candidate->worldPosition() - point;
        // Squared distances order the candidates just as real ones would, without a square root
        // for each.
        const f32 squared = d.x * d.x + d.y * d.y;
        if (squared < best) {
            best = squared;
            nearest = candidate;
        }
    }
    return nearest;
}

// Compares the neighbours with each other, not with the starting way point: if that lies 5 from
// the intruder and its reachable neighbours 3 and 4, the one at 4 is returned. Links are followed
// whatever group the neighbour is in, and without a Navigate the reachability test is skipped.
WayPoint* FleeToWayPointBehaviour::farthestPassableNeighbour(WayPoint* from, const V2f& intruderAt) {
    WayPoint* farthest = from;
    Navigate* own = navigate();
    // Starting at zero with a strict comparison means a neighbour exactly at the intruder's
    // position is not picked.
    f32 best = 0.0f;
    for (PoolHandle link : from->links) {
        WayPoint* neighbour = WayPoint::live(link);
        if (!neighbour) continue;
        const V2f at = neighbour->worldPosition();
        if (own && !own->isReachable(at)) continue;
        const V2f d = at - intruderAt;
        const f32 squared = d.x * d.x + d.y * d.y;
        if (squared > best) {
            best = squared;
            farthest = neighbour;
        }
    }
    return farthest;
}

void FleeToWayPointBehaviour::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw) {
        if (visible && Tulvar::instance().debugStageActive()) draw();
        return;
    }
    if (phase == UpdatePhase::FixedLogic) plan();
}

void FleeToWayPointBehaviour::plan() {
    WorldView* view = worldView();
    Navigate* own = navigate();
    if (!view || !own || !m_node || !view->suspicious) return;
    Node* intruder = view->intruder();
    if (!intruder) return;
    const V2f intruderAt = intruder->position();
    // A finished Navigate always gets a new plan; a travelling one only after enough intruder
    // movement. From (0, 0), a move to (0, 2) keeps the route and one to (0, 3) replaces it. The
    // negated comparison also keeps the route if the distance is not a number.
    if (!own->done()) {
        const V2f moved = intruderAt - lastIntruderPosition;
        if (!(std::sqrt(moved.x * moved.x + moved.y * moved.y) > replanDistance)) return;
    }
    const V2f from = m_node->position();
    V2f direction(0.0f, 0.0f);
    if (projectToLookDirection) {
        const Box2dBody* body = m_node->getComponent<Box2dBody>();
        if (!body) return;
        // The sign turns the body's axis to the side away from the intruder, judged by x alone.
        // With angle 0 and targetDistance 10, a creature at x = 10 and an intruder at x = 4 give a
        // point at x = 20; swapped, they give x = -6. Equal x gives a zero direction, so the point
        // is the creature's own position.
        const f32 sign = from.x > intruderAt.x ? 1.0f : (from.x < intruderAt.x ? -1.0f : 0.0f);
        const f32 angle = body->angle();
        direction = V2f(std::cos(angle) * sign, std::sin(angle) * sign);
    } else if (from != intruderAt) {
        // Reached only when the positions differ, so the length is not zero. A creature at (3, 4)
        // fleeing from (0, 0) gets the direction (0.6, 0.8), and with targetDistance 10 the point
        // (9, 12).
        const V2f away = from - intruderAt;
        direction = away / std::sqrt(away.x * away.x + away.y * away.y);
    }
    projectedPoint = from + direction * targetDistance;
    // Must be read before m_chosen is overwritten below, or the arrival test would compare the
    // candidate with itself.
    WayPoint* previous = chosenWayPoint();
    WayPoint* candidate = nearestWayPoint(projectedPoint);
    m_chosen = candidate ? candidate->handle() : PoolHandle();
    if (!candidate) return;
    WayPoint* destination = candidate;
    // Once the creature stands at the way point nearest to the projected point, choosing it again
    // would leave it there, so it moves on along the links. If no neighbour qualifies, the
    // candidate itself is still the destination.
    if ((candidate == previous && own->targetReached()) || !own->isReachable(candidate->worldPosition()))
        destination = farthestPassableNeighbour(candidate, intruderAt);
    m_chosen = destination->handle();
    navigateTo(destination->worldPosition());
    // Stored only when a route is sent, so small steps add up: two moves of 1.5 in the same
    // direction count as 3 and bring a new plan.
    lastIntruderPosition = intruderAt;
}

void FleeToWayPointBehaviour::draw() {
    if (WayPoint* chosen = chosenWayPoint())
        if (Node* node = chosen->getNode())
            drawCircle(node->pivotWorldPosition(), color4f(0.0f, 1.0f, 0.0f, 1.0f), true, V2f(0.0f, 0.0f), 52, 3.0f, 7.0f);
    drawCircle(projectedPoint, color4f(1.0f, 1.0f, 1.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, 3.0f, 7.0f);
}

} // namespace TulvarGames
