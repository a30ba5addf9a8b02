/*
 * Sends a creature from way point to way point while its brain state lasts, in two ways that share
 * one list. The base keeps handles to the way points of a group. One behaviour draws a point at
 * random and draws again through a delayed task when the route fails or, if so set, when the
 * creature stops. The other starts from the nearest point and follows links, one hop for each
 * stop. Both are driven by node events, connected in enter and disconnected in leave.
 */
#include "components/ai/PickRandomWayPointBehaviour.h"

#include <cfloat>
#include <cstdlib>
#include "components/ai/Navigate.h"
#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(WayPointBehaviour)
TUL_REGISTER_COMPONENT(PickRandomWayPointBehaviour, UpdatePhase::None)
TUL_REGISTER_COMPONENT(WayPointHoppingBehaviour, UpdatePhase::None)

namespace {

// Connects the handler to the node event once and records it.
template <class T, void (T::*Method)(void*)> void wayPointListen(T* listener, Node* node, const char* name) {
    if (!node) return;
    EventManager& events = EventManager::instance();
    Event* event = events.getNodeEvent(node, name);
    if (!event) return;
    // A second enter without a leave between finds the handler in place, so it isn't connected
    // twice.
    if (!event->isConnected(listener)) event->connect<T, Method>(listener);
    events.addListener(listener, event);
}

// Undoes both halves of wayPointListen: the connection held by the event and the record held by
// the EventManager. The name has to be the one used to listen.
void wayPointForget(const void* listener, Node* node, const char* name) {
    if (!node) return;
    EventManager& events = EventManager::instance();
    Event* event = events.getNodeEvent(node, name);
    if (!event) return;
    event->disconnect(listener);
    events.forgetListener(listener, event);
}

} // namespace

// ---- WayPointBehaviour ---------------------------------------------------------------

void WayPointBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"WayPointBehaviour::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    const PropertyRegistrar<WayPointBehaviour> own{"WayPointBehaviour"};
    own.rw<Symbol, &WayPointBehaviour::group, &WayPointBehaviour::setGroup>(ValueType::SymbolName, "group", "",
                                                                            Symbol());
}

void WayPointBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_group = Symbol();
        m_wayPoints.clear();
    } else if (stage == 3) {
        // The list is made again here, so that way points which joined the group after readDef are
        // in it.
        collectWayPoints();
    }
}

void WayPointBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // This goes straight to Component, so the state and useRouter, which belong to the levels
    // between, are copied here by hand.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    useRouter = own->useRouter;
    m_group = own->group;
    collectWayPoints();
    if (reinit) onInitStage(nullptr, 1);
}

void WayPointBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    static_cast<Def*>(def)->group = m_group;
}

void WayPointBehaviour::setGroup(Symbol name) {
    m_group = name;
    collectWayPoints();
}

void WayPointBehaviour::collectWayPoints() {
    // appendGroup adds to what the list holds; without the clear, a change of group would keep the
    // old group's points.
    m_wayPoints.clear();
    WayPoint::appendGroup(m_group, m_wayPoints);
}

std::vector<WayPoint*> WayPointBehaviour::liveWayPoints() const {
    std::vector<WayPoint*> out;
    // Handles are kept because a way point may be deleted while the list stands. The pointers
    // returned are for use at once, not for keeping.
    for (PoolHandle handle : m_wayPoints)
        if (WayPoint* point = WayPoint::live(handle)) out.push_back(point);
    return out;
}

// ---- PickRandomWayPointBehaviour -------------------------------------------------------

void PickRandomWayPointBehaviour::registerProperties() {
    const char* varianceHint = "step=0.1 min=-10 max=10";
    const PropertyRegistrar<Def> defs{"PickRandomWayPointBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "pickOnStopMoving", "", &Def::pickOnStopMoving, false);
    defs.field<f32>(ValueType::F32, "targetVariance", varianceHint, &Def::targetVariance, 0.0f);
    const PropertyRegistrar<PickRandomWayPointBehaviour> own{"PickRandomWayPointBehaviour"};
    own.field<bool>(ValueType::Bool, "pickOnStopMoving", "", &PickRandomWayPointBehaviour::pickOnStopMoving, false);
    own.field<f32>(ValueType::F32, "targetVariance", varianceHint, &PickRandomWayPointBehaviour::targetVariance, 0.0f);
}

void PickRandomWayPointBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    WayPointBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        pickOnStopMoving = false;
        targetVariance = 0.0f;
        // One task serves this object for all its picks. It is made only when there is no valid
        // one, so a second stage 0 doesn't leave an extra task behind.
        if (!TaskManager::instance().isValid(m_pickTask))
            m_pickTask = (new Task0<void, PickRandomWayPointBehaviour>(this, &PickRandomWayPointBehaviour::pickWayPoint))
                             ->handle();
    }
}

void PickRandomWayPointBehaviour::release() {
    NavigateBehaviour::release();
    // The task holds a pointer to this object, so it must not run after release. The handle is
    // emptied so that a later stage 0 makes a new task.
    TaskManager::instance().cancel(m_pickTask, true);
    m_pickTask = PoolHandle();
}

void PickRandomWayPointBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Passing false holds back the base's reinit, which would otherwise run before the two fields
    // below are read.
    WayPointBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    pickOnStopMoving = own->pickOnStopMoving;
    targetVariance = own->targetVariance;
    if (reinit) onInitStage(nullptr, 1);
}

void PickRandomWayPointBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    WayPointBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->pickOnStopMoving = pickOnStopMoving;
    own->targetVariance = targetVariance;
}

Component::Def* PickRandomWayPointBehaviour::createDef() const { return newDefOf<Def>(this); }

const Component::Def* PickRandomWayPointBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PickRandomWayPointBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    // Both handlers are connected before the first pick, so a route that is answered while
    // navigateTo still runs isn't missed.
    wayPointListen<PickRandomWayPointBehaviour, &PickRandomWayPointBehaviour::onRouted>(this, m_node, "routed");
    wayPointListen<PickRandomWayPointBehaviour, &PickRandomWayPointBehaviour::onStopMoving>(this, m_node,
                                                                                            "stopMoving");
    pickWayPoint();
}

void PickRandomWayPointBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    // The handle is kept, because the next enter schedules the same task. Coming after the base's
    // leave, this also drops a pick that an event scheduled during it.
    TaskManager::instance().cancel(m_pickTask, false);
    wayPointForget(this, m_node, "routed");
    wayPointForget(this, m_node, "stopMoving");
}

void PickRandomWayPointBehaviour::schedulePick() {
    // The event handlers come here and don't call pickWayPoint themselves, which would start a new
    // route from inside the event about the last one.
    TaskManager::instance().schedule(m_pickTask, false, false, pickDelay);
}

void PickRandomWayPointBehaviour::pickWayPoint() {
    // Way points deleted since the list was made are passed over.
    const std::vector<WayPoint*> points = liveWayPoints();
    // With no live point nothing is scheduled either. The modulo below relies on a count above 0.
    if (points.empty()) return;
    const Navigate* own = navigate();
    const std::size_t count = points.size();
    const WayPoint* chosen = nullptr;
    // Draws may repeat a point: with three points of which one is passable, a draw hits it about
    // once in three, so all tries can miss although a target exists. The delayed pick then tries
    // again. Without a Navigate the first draw is taken.
    for (u32 tries = 0; tries < pickTries && !chosen; ++tries) {
        const WayPoint* candidate = points[static_cast<std::size_t>(std::rand()) % count];
        if (!own || own->isPassable(candidate->worldPosition(), false)) chosen = candidate;
    }
    if (!chosen) {
        schedulePick();
        return;
    }
    V2f target = chosen->worldPosition();
    // With a variance of 2 each axis shifts by -2 + fraction × 4, so a fraction of 0.25 gives -1
    // and 0.5 gives 0. Zero and negative variances keep the exact point. The shifted target isn't
    // tested for passability; if it proves unreachable, onRouted schedules another pick.
    if (targetVariance > 0.000001f) {
        const double v = targetVariance;
        target.x += static_cast<f32>(-v + randomFraction() * 2.0 * v);
        target.y += static_cast<f32>(-v + randomFraction() * 2.0 * v);
    }
    navigateTo(target);
}

void PickRandomWayPointBehaviour::onRouted(void* /*sender*/) {
    const Navigate* own = navigate();
    if (own && !own->isTargetReachable()) schedulePick();
}

void PickRandomWayPointBehaviour::onStopMoving(void* /*sender*/) {
    if (pickOnStopMoving) schedulePick();
}

// ---- WayPointHoppingBehaviour --------------------------------------------------------

void WayPointHoppingBehaviour::registerProperties() {
    const PropertyRegistrar<WayPointHoppingBehaviour> own{"WayPointHoppingBehaviour"};
    // Despite its name this property follows the current way point, so it changes as the creature
    // arrives at the next one.
    own.ro<Symbol, &WayPointHoppingBehaviour::startWayPoint>(ValueType::SymbolName, "startWayPoint");
    own.ro<Symbol, &WayPointHoppingBehaviour::targetNode>(ValueType::SymbolName, "targetNode");
}

void WayPointHoppingBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    WayPointBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_currentWayPoint = PoolHandle();
        m_targetNode = PoolHandle();
    } else if (stage == 3) {
        // Relies on the list that the base has just collected in this same stage.
        findStartWayPoint();
    }
}

Component::Def* WayPointHoppingBehaviour::createDef() const { return newDefOf<Def>(this); }

const Component::Def* WayPointHoppingBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

WayPoint* WayPointHoppingBehaviour::currentWayPoint() const { return WayPoint::live(m_currentWayPoint); }

Symbol WayPointHoppingBehaviour::startWayPoint() const {
    const WayPoint* current = currentWayPoint();
    return current && current->getNode() ? current->getNode()->fullName() : Symbol();
}

Symbol WayPointHoppingBehaviour::targetNode() const {
    const Node* target = Node::get(m_targetNode);
    return target ? target->fullName() : Symbol();
}

void WayPointHoppingBehaviour::findStartWayPoint() {
    // A list without a live point is collected once more before giving up.
    if (liveWayPoints().empty()) collectWayPoints();
    const std::vector<WayPoint*> points = liveWayPoints();
    if (points.empty() || !m_node) return;
    const V2f own = m_node->pivotWorldPosition();
    f32 best = FLT_MAX;
    // The first point is the fallback for the case that no point has a node to measure to.
    m_currentWayPoint = points.front()->handle();
    for (WayPoint* point : points) {
        Node* holder = point->getNode();
        if (!holder) continue;
        const f32 distance = glm::length(holder->pivotWorldPosition() - own);
        // Only a strictly nearer point replaces the best: at distances 5, 3 and 3 the second one
        // stays.
        if (distance < best) {
            best = distance;
            m_currentWayPoint = point->handle();
        }
    }
}

void WayPointHoppingBehaviour::hopToNeighbour() {
    const WayPoint* current = currentWayPoint();
    if (!current) return;
    std::vector<const WayPoint*> neighbours;
    // Links whose way point is gone or not placed are left out. The point the creature came from
    // is not, so it may go straight back.
    for (PoolHandle link : current->links)
        if (const WayPoint* next = WayPoint::live(link); next && next->placed()) neighbours.push_back(next);
    if (neighbours.empty()) return;
    const WayPoint* next = neighbours[static_cast<std::size_t>(std::rand()) % neighbours.size()];
    if (!next->getNode()) return;
    // Stored before the move starts, because onStopMoving reads it to learn where the creature has
    // arrived. Until then m_currentWayPoint stays at the point it left.
    m_targetNode = next->getNode()->handle();
    navigateTo(next->worldPosition());
}

void WayPointHoppingBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    hopToNeighbour();
    // Connected after the first hop, so a stop sent while that hop is being started isn't taken
    // for an arrival.
    wayPointListen<WayPointHoppingBehaviour, &WayPointHoppingBehaviour::onStopMoving>(this, m_node, "stopMoving");
}

void WayPointHoppingBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    wayPointForget(this, m_node, "stopMoving");
}

void WayPointHoppingBehaviour::onStopMoving(void* /*sender*/) {
    const Node* target = Node::get(m_targetNode);
    // A stop counts as arrival at the target whatever the distance; without a target node there is
    // nothing to hop from.
    if (!target) return;
    const WayPoint* arrived = target->getComponent<WayPoint>();
    // If the node no longer has a WayPoint, the current one is emptied and hopToNeighbour returns
    // without a move.
    m_currentWayPoint = arrived ? arrived->handle() : PoolHandle();
    hopToNeighbour();
}

} // namespace TUL
