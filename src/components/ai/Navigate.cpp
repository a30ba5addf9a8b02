/*
 * Turns a target point into steering for the node's pilot by way of two nested lists: the route,
 * whose points bound the segments, and the path through the current segment. navigateTo fills the
 * route, and planSegment steps to its next point, then builds a straight path at once or asks the
 * Pathfinder, whose events later call buildPath. update follows the path and calls planSegment
 * again when it runs out, until the route has ended too. Both list iterators and targetReachable
 * carry the state between these calls. Targets given before init stage 4 are only stored.
 */
#include "components/ai/Navigate.h"

#include <cfloat>
#include <cmath>
#include "components/ai/LiveComponent.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/PilotBase.h"
#include "components/ai/Router.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Navigate, UpdatePhase::FixedMotion | UpdatePhase::DebugDraw)

namespace {

// Stands for "no target yet": the squared distance to it overflows to infinity, so navigateTo
// finds an ordinary target far enough away to plan for.
const V2f farAway(FLT_MAX, FLT_MAX);

} // namespace

void Navigate::registerProperties() {
    const PropertyRegistrar<Def> defs{"Navigate::Def"};
    defs.field<f32>(ValueType::F32, "targetReachedDistance", "", &Def::targetReachedDistance, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "target", "", &Def::target, V2f(0.0f, 0.0f), false);
    defs.field<bool>(ValueType::Bool, "useRouter", "", &Def::useRouter, true);
    defs.field<bool>(ValueType::Bool, "usePathFinder", "", &Def::usePathFinder, true);
    defs.field<f32>(ValueType::F32, "newTargetMinOffset", "", &Def::newTargetMinOffset, 0.0f);
    defs.field<f32>(ValueType::F32, "pointReachedDistance", "", &Def::pointReachedDistance, 1.0f);
    defs.field<bool>(ValueType::Bool, "neverGoBack", "", &Def::neverGoBack, false);
    defs.field<bool>(ValueType::Bool, "checkMissedPathPoints", "", &Def::checkMissedPathPoints, false);
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);

    const PropertyRegistrar<Navigate> own{"Navigate"};
    // Written under their plain names, targetReachedDistance, useRouter and usePathFinder change
    // the saved and the current value together; the override properties further down change the
    // current one alone.
    own.rw<f32, &Navigate::targetReachedDistance, &Navigate::setSavedTargetReachedDistance>(
        ValueType::F32, "targetReachedDistance", "", 0.0f);
    // The setter is navigateTo, so writing this property on a running component can plan a new
    // route at once.
    own.rw<V2f, &Navigate::target, &Navigate::setTarget>(ValueType::Vec2f, "target", "", V2f(0.0f, 0.0f), false);
    own.rw<bool, &Navigate::useRouter, &Navigate::setSavedUseRouter>(ValueType::Bool, "useRouter", "", true);
    own.rw<bool, &Navigate::usePathFinder, &Navigate::setSavedUsePathFinder>(ValueType::Bool, "usePathFinder", "",
                                                                              true);
    own.field<f32>(ValueType::F32, "newTargetMinOffset", "", &Navigate::newTargetMinOffset, 0.0f);
    own.field<f32>(ValueType::F32, "pointReachedDistance", "", &Navigate::pointReachedDistance, 1.0f);
    own.field<bool>(ValueType::Bool, "neverGoBack", "", &Navigate::neverGoBack, false);
    own.field<bool>(ValueType::Bool, "checkMissedPathPoints", "", &Navigate::checkMissedPathPoints, false);
    own.field<bool>(ValueType::Bool, "visible", "", &Navigate::visible, false);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<Navigate, f32, &Navigate::setTargetReachedDistance>(
        ValueType::F32, "Navigate", "overrideTargetReachedDistance", "visible=false", true));
    pm.registerProperty(new CallbackProperty<Navigate, &Navigate::resetTargetReachedDistance>(
        "Navigate", "resetTargetReachedDistance", "visible=false"));
    pm.registerProperty(new WoProperty<Navigate, bool, &Navigate::setUsePathFinder>(
        ValueType::Bool, "Navigate", "overrideUsePathFinder", "visible=false", true));
    pm.registerProperty(new CallbackProperty<Navigate, &Navigate::resetUsePathFinder>("Navigate", "resetUsePathFinder",
                                                                                      "visible=false"));
    own.ro<bool, &Navigate::isTargetReachable>(ValueType::Bool, "targetReachable");
    own.ro<bool, &Navigate::done>(ValueType::Bool, "done");
    own.ro<bool, &Navigate::targetReached>(ValueType::Bool, "targetReached");
    own.ro<bool, &Navigate::isNearTarget>(ValueType::Bool, "isNearTarget");
}

void Navigate::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        targetReachable = false;
        m_pathfinder = PoolHandle();
        pendingTarget = false;
        m_target = farAway;
        m_pilot = PoolHandle();
        m_pilotType = 0;
        m_reportedNoPilot = false;
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            Event* saved = events.getEvent(FixedSymbol(name));
            if (!saved) continue;
            // The check keeps a repeated stage 0 from connecting the handler a second time.
            if (!saved->isConnected(this)) saved->connect<Navigate, &Navigate::onSaved>(this);
            events.addListener(this, saved);
        }
    } else if (stage == 2) {
        if (!m_node) return;
        // Both answers lead to buildPath, which learns from the finder itself whether there is a
        // path.
        for (const char* name : {"pathFound", "pathNotFound"}) {
            Event* answer = events.getNodeEvent(m_node, name);
            if (!answer) continue;
            if (!answer->isConnected(this)) answer->connect<Navigate, &Navigate::onPathAnswer>(this);
            events.addListener(this, answer);
        }
        Component* found =
            m_node->findComponent(static_cast<u16>(PilotBase::s_componentType.id), true, Symbol(), false, false);
        // The component found may be of a class derived from PilotBase, so its own type id is kept
        // beside the handle; pilot() needs both for the lookup.
        m_pilot = found ? found->handle() : PoolHandle();
        m_pilotType = found ? found->getType()->id : 0;
    } else if (stage == 4) {
        // navigateTo refuses to plan before this stage, so a target stored during stages 1 to 3
        // gets its route here.
        if (pendingTarget) navigateTo(m_target);
    }
}

void Navigate::release() {
    Component::release();
    // Clearing a list invalidates the iterators to its elements, so both are put back to end, the
    // value that done() and update test for.
    route.clear();
    currentRoutePoint = route.end();
    path.clear();
    currentPathPoint = path.end();
}

void Navigate::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // False holds the re-initialising back until the fields below have been read.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setSavedTargetReachedDistance(own->targetReachedDistance);
    // The target first: a Def applied to a running Navigate plans with the
    // settings it had.
    navigateTo(own->target);
    setSavedUseRouter(own->useRouter);
    setSavedUsePathFinder(own->usePathFinder);
    newTargetMinOffset = own->newTargetMinOffset;
    pointReachedDistance = own->pointReachedDistance;
    neverGoBack = own->neverGoBack;
    checkMissedPathPoints = own->checkMissedPathPoints;
    visible = own->visible;
    if (reinit) onInitStage(nullptr, 1);
}

void Navigate::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // The current value is written, not the saved one, so an override still in force goes into the
    // Def unless resetOverrides has run first. The same holds for useRouter and usePathFinder.
    own->targetReachedDistance = m_targetReachedDistance;
    own->target = m_target;
    own->useRouter = m_useRouter;
    own->usePathFinder = m_usePathFinder;
    own->newTargetMinOffset = newTargetMinOffset;
    own->pointReachedDistance = pointReachedDistance;
    own->neverGoBack = neverGoBack;
    own->checkMissedPathPoints = checkMissedPathPoints;
    own->visible = visible;
}

Component::Def* Navigate::createDef() const {
    // Each call allocates a new Def and hands it over; the component keeps no pointer to it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Navigate::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The unchecked cast relies on the handle and type id coming from a PilotBase. Stage 2 ensures
// that; bindPilot accepts any Component, so its caller has to.
PilotBase* Navigate::pilot() const { return static_cast<PilotBase*>(liveComponent(m_pilotType, m_pilot)); }

Pathfinder* Navigate::pathfinder() const {
    return static_cast<Pathfinder*>(liveComponent(Pathfinder::s_componentType.id, m_pathfinder));
}

// Asks the finder bound when a segment was last planned. With none bound, or once it has been
// freed, every point counts as reachable.
bool Navigate::isReachable(const V2f& point) const {
    const Pathfinder* finder = pathfinder();
    return finder ? finder->isPassable(point) : true;
}

bool Navigate::isReachable(const V2f& point, bool checkSurrounding) const {
    const Pathfinder* finder = pathfinder();
    return finder ? finder->isPassable(point, checkSurrounding) : true;
}

bool Navigate::isPassable(const V2f& point, bool checkSurrounding) const {
    const Pathfinder* finder = pathfinder();
    if (!finder && m_node) finder = m_node->getComponent<Pathfinder>();
    return finder ? finder->isPassable(point, checkSurrounding) : true;
}

bool Navigate::isNearTarget() const {
    if (!m_node) return false;
    // The test is strict, so with the default distance of 0 the result is false even exactly on
    // the target.
    return glm::length(m_target - m_node->position()) < m_targetReachedDistance;
}

// Only the values change here. A route already planned stays, and the restored router and
// path-finder settings count when the next route or path is made.
void Navigate::resetOverrides() {
    m_targetReachedDistance = m_savedTargetReachedDistance;
    m_usePathFinder = m_savedUsePathFinder;
    m_useRouter = m_savedUseRouter;
}

// The target becomes the node's own pivot position, so a straight route made from it has no
// length. The call still passes through navigateTo's distance test.
void Navigate::navigateToNode() { navigateTo(position()); }

void Navigate::navigateTo(const V2f& requested) {
    // A copy: the caller may pass the stored target itself (stage 4 does),
    // which the pending case below overwrites.
    const V2f p = requested;
    if (m_initStage <= 3) {
        // At stage 0 the target is stored without this mark, so stage 4 does not plan it by
        // itself.
        if (m_initStage > 0) pendingTarget = true;
        m_target = p;
        return;
    }
    // The stored target is often p itself, which would give a distance of 0; the far-away point
    // makes the test below see a change.
    if (pendingTarget) {
        pendingTarget = false;
        m_target = farAway;
    }
    const V2f pos = position();
    const f32 dT = glm::length(p - m_target);
    const f32 dM = glm::length(pos - plannedFrom);
    // The node's own movement calls for a new route only when the old one has ended or its target
    // is unreachable, not while the creature is still under way.
    const bool moved = dM >= newTargetMinOffset && (currentRoutePoint == route.end() || !targetReachable);
    // With newTargetMinOffset 2, a target shifted by 1.5 keeps the route unless the node has moved
    // as described above. m_target then keeps its old value, so small shifts add up until they
    // reach 2. With the default 0, each call with finite positions plans anew.
    if (!route.empty() && !(dT >= newTargetMinOffset) && !moved) return;

    route.clear();
    m_target = p;
    plannedFrom = position();
    Router* router = m_node ? m_node->getComponent<Router>() : nullptr;
    if (m_useRouter && router) {
        router->computeRoute(pos, p);
        // A failed search leaves the route empty, so planSegment stops at once and the next
        // navigateTo plans again whatever the distance.
        if (router->routeFound)
            route = router->route;
        else
            targetReachable = false;
    } else {
        // The start point is needed too: planSegment steps past the first entry and aims at the
        // second.
        route.push_back(PathPoint{pos, true, 0});
        route.push_back(PathPoint{p, true, 0});
    }
    currentRoutePoint = route.begin();
    planSegment();
}

bool Navigate::advanceRoutePoint() {
    // An iterator must not be stepped past end, so a finished route returns here.
    if (currentRoutePoint == route.end()) return false;
    do
        ++currentRoutePoint;
    while (currentRoutePoint != route.end() && !currentRoutePoint->enabled);
    return currentRoutePoint != route.end();
}

// The walk back ends at the first route point, which is returned even when disabled. With three
// points of which the second is disabled and the third is current, the result is the first.
Navigate::PointList::iterator Navigate::segmentStart() {
    auto it = currentRoutePoint;
    if (it == route.begin()) return it;
    --it;
    while (it != route.begin() && !it->enabled) --it;
    return it;
}

void Navigate::planSegment() {
    path.clear();
    currentPathPoint = path.end();
    // When the route has ended, the path stays empty and currentRoutePoint stays at end, which
    // done() reads as finished.
    if (!advanceRoutePoint()) return;
    if (!m_usePathFinder) {
        m_pathfinder = PoolHandle();
        buildPath();
        return;
    }
    Pathfinder* finder = m_node ? m_node->getComponent<Pathfinder>() : nullptr;
    m_pathfinder = finder ? finder->handle() : PoolHandle();
    if (!finder) {
        buildPath();
        return;
    }
    // The search starts from the previous route point, not from where the node is now. The route
    // point has already been advanced, so buildPath finds the right segment even if the answer
    // comes during requestPath.
    finder->fromPosition = segmentStart()->position;
    finder->toPosition = currentRoutePoint->position;
    finder->requestPath();
}

void Navigate::buildPath() {
    path.clear();
    computePath();
    // The path begins with the segment's start, so the creature heads there first; if it is
    // already near enough, update moves on once the pilot is enabled.
    currentPathPoint = path.begin();
    if (m_node) EventManager::instance().send(m_node, "routed", this);
}

void Navigate::computePath() {
    // An answer that arrives after the route was given up has no segment.
    if (currentRoutePoint == route.end()) return;
    const PathPoint& end = *currentRoutePoint;
    const PathPoint& start = *segmentStart();
    // m_usePathFinder is read again here, so switching it off during a search turns the answer
    // into a straight line.
    Pathfinder* finder = m_usePathFinder && m_node ? m_node->getComponent<Pathfinder>() : nullptr;
    if (!finder) {
        m_pathfinder = PoolHandle();
        targetReachable = true;
        path.push_back(PathPoint{start.position, true, 0});
        path.push_back(PathPoint{end.position, true, 0});
        return;
    }
    m_pathfinder = finder->handle();
    path.push_back(PathPoint{start.position, true, 0});
    // The first result point is the start cell, which the start stands for.
    finder->nextPoint();
    // Direction is judged on x alone, and equal x counts as forward. With the start at x 10 and
    // the end at x 30, neverGoBack drops a point at x 8 and keeps one at x 12.
    const bool forward = end.position.x >= start.position.x;
    while (finder->hasNextPoint()) {
        const V2f p = finder->currentPoint();
        finder->nextPoint();
        const bool behind = forward ? p.x < start.position.x : p.x > start.position.x;
        if (neverGoBack && behind) continue;
        path.push_back(PathPoint{p, true, 0});
    }
    // The last enabled point is moved onto the exact segment end. If the finder gave no further
    // points, or all were dropped, that is the start entry, and the path consists of the end
    // alone.
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (it->enabled) {
            it->position = end.position;
            break;
        }
    // The path may hold points although the finder reports none to the target; update then does
    // not follow them.
    targetReachable = finder->hasPath();
}

Navigate::PointList::iterator Navigate::nextPathPoint() {
    // A finished path stays at end, since stepping further would be undefined.
    if (currentPathPoint == path.end()) return currentPathPoint;
    do
        ++currentPathPoint;
    while (currentPathPoint != path.end() && !currentPathPoint->enabled);
    return currentPathPoint;
}

void Navigate::steer(const V2f& offset) {
    PilotBase* driven = pilot();
    if (!driven) return;
    const f32 squared = offset.x * offset.x + offset.y * offset.y;
    // A zero offset is passed on as it is to avoid dividing by zero. An offset of (3, 4) gives 25,
    // is divided by 5 and becomes (0.6, 0.8).
    driven->setDirection(squared == 0.0f ? offset : offset / std::sqrt(squared));
}

// The comparison is strict, so a pointReachedDistance of 0 would let no point count as reached.
bool Navigate::isPointReached(const V2f& offset) { return glm::length(offset) < pointReachedDistance; }

V2f Navigate::position() { return m_node ? m_node->pivotWorldPosition() : V2f(0.0f, 0.0f); }

void Navigate::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw && visible) {
        draw();
        return;
    }
    PilotBase* driven = pilot();
    if (!driven) {
        if (!m_reportedNoPilot)
            TUL_LOG_ERROR("Navigate on %s: no pilot on the node; it steers nothing",
                          m_node ? m_node->fullName().c_str() : "");
        // Keeps the error to one line until stage 0 clears the flag. Without a pilot the route
        // does not advance either.
        m_reportedNoPilot = true;
        return;
    }
    V2f offset(0.0f, 0.0f);
    auto waiting = [this] {
        const Pathfinder* finder = pathfinder();
        return finder && finder->searching;
    };
    auto following = [this] { return currentPathPoint != path.end() && targetReachable; };
    // planSegment empties the path before a search, so waiting() alone does not make the iterator
    // fit to dereference.
    if ((waiting() || following()) && currentPathPoint != path.end()) {
        const V2f pos = position();
        offset = currentPathPoint->position - pos;
        // This test moves on only while the pilot is enabled, so a new path keeps its first point
        // until the pilot has been switched on below. After the last point the offset goes unused,
        // because the path is then at its end.
        if (isPointReached(offset) && driven->enabled()) {
            if (nextPathPoint() != path.end()) offset = currentPathPoint->position - position();
        } else if (checkMissedPathPoints) {
            auto next = std::next(currentPathPoint);
            while (next != path.end() && !next->enabled) ++next;
            if (next != path.end()) {
                const V2f toNext = next->position - pos;
                // A next point nearer than the current one means the current one was missed. An
                // offset of (3, 0) gives 9 and a toNext of (0, 2) gives 4, so the path moves on,
                // by one point per update.
                if (glm::dot(offset, offset) > glm::dot(toNext, toNext)) {
                    if (nextPathPoint() != path.end()) offset = currentPathPoint->position - position();
                }
            }
        }
    }
    // Both are asked again because the block above may have used up the path.
    if (waiting() || following()) {
        steer(offset);
    } else {
        // The segment is finished or has no path; either way the next route point is tried and the
        // pilot gets no direction in this update.
        planSegment();
        steer(V2f(0.0f, 0.0f));
    }
    // targetReachable keeps its value while the next segment is searched, so the pilot stays on
    // between segments. The events go out on a change, not on every update.
    if (currentRoutePoint != route.end() && targetReachable) {
        if (!driven->enabled()) {
            driven->setEnabled(true);
            if (m_node) EventManager::instance().send(m_node, "startMoving", this);
        }
    } else if (driven->enabled()) {
        driven->setEnabled(false);
        if (m_node) EventManager::instance().send(m_node, "stopMoving", this);
    }
}

void Navigate::draw() {
    // The path must not be empty here, since std::next below needs an element to step from.
    if (currentRoutePoint == route.end() || !targetReachable || path.empty()) return;
    const V4f green(0.0f, 1.0f, 0.0f, 1.0f);
    auto p = path.begin();
    auto q = std::next(p);
    while (q != path.end()) {
        drawLine(p->position, q->position, green);
        p = q;
        do
            ++q;
        while (q != path.end() && !q->enabled);
    }
    if (currentPathPoint != path.end())
        drawCircle(currentPathPoint->position, V4f(1.0f, 1.0f, 0.0f, 1.0f), false, V2f(0.0f, 0.0f), 52,
                   pointReachedDistance, 7.0f);
}

} // namespace TUL
