/*
 * Finds the cheapest chain of linked way points between two positions with Dijkstra's algorithm
 * and leaves it as a list of path points. Stage 3 collects the candidates; computeRoute then picks
 * the nearest one at either end, has search connect them, adds the two positions and has
 * applyDropRule switch off detours at the ends. start, goal and the parents in the search nodes
 * are indices into wayPoints, so they mean nothing once that list is refilled.
 */
#include "components/ai/Router.h"

#include <cfloat>
#include <cmath>
#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Router, UpdatePhase::DebugDraw)

namespace {

// Marks a way point that no chain has reached yet. As the largest finite float it sorts to the
// back, and search tests for it with ==, so it must be stored unchanged.
constexpr f32 unreached = FLT_MAX;

// Whether the route turns by more than the angle whose cosine is c.
bool turnsSharply(f32 c, const V2f& u, const V2f& v) {
    const f32 lu = glm::length(u);
    const f32 lv = glm::length(v);
    // A leg of no length has no direction, for instance when the start lies exactly on the way
    // point. It counts as no turn, and the division by zero is avoided.
    if (lu == 0.0f || lv == 0.0f) return false;
    // The dot product of the unit vectors is the cosine of the turn, and cosines fall as angles
    // grow. A threshold of 60 degrees gives c = 0.5: a turn of 90 has cosine 0 and is sharp, one
    // of 45 has about 0.71 and is not.
    return c > glm::dot(u / lu, v / lv);
}

} // namespace

void Router::registerProperties() {
    const char* hint = "hint='angle threshold to drop first/last waypoint, to route more directly'";
    const PropertyRegistrar<Def> defs{"Router::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    defs.field<f32>(ValueType::F32, "wayPointDropAngle", hint, &Def::wayPointDropAngle, 180.0f);
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    const PropertyRegistrar<Router> own{"Router"};
    own.field<Symbol>(ValueType::SymbolName, "group", "", &Router::group, Symbol());
    own.field<f32>(ValueType::F32, "wayPointDropAngle", hint, &Router::wayPointDropAngle, 180.0f);
    own.field<bool>(ValueType::Bool, "visible", "", &Router::visible, false);
}

void Router::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        routeFound = false;
    } else if (stage == 3) {
        // A snapshot: way points placed later are no candidates until stage 3 runs again.
        wayPoints.clear();
        std::vector<Component*> all;
        ComponentManager::getComponents(all, WayPoint::s_componentType.id);
        for (Component* component : all)
            if (static_cast<WayPoint*>(component)->isInGroup(group) && static_cast<WayPoint*>(component)->placed())
                wayPoints.push_back(SearchNode{component->handle(), unreached, -1});
    }
}

void Router::release() {
    Component::release();
    route.clear();
    // clear() invalidates iterators to the removed points, so the cursor goes back to end(), which
    // update tests for before reading it.
    cursor = route.end();
    wayPoints.clear();
    start = goal = -1;
}

void Router::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    group = own->group;
    // No number (or no end) has no cosine: the drop rule would never hold,
    // as with the default, which it takes and says.
    wayPointDropAngle =
        DataChecks::finite(this, "wayPointDropAngle", own->wayPointDropAngle, Def().wayPointDropAngle);
    visible = own->visible;
    if (reinit) onInitStage(nullptr, 1);
}

void Router::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->group = group;
    own->wayPointDropAngle = wayPointDropAngle;
    own->visible = visible;
}

Component::Def* Router::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Router::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Squared distances are enough for comparing. The strict < lets the earlier of two equally near
// way points win; -1 means that no live way point with a node was found.
i32 Router::nearest(const V2f& q) const {
    i32 best = -1;
    f32 bestDistance = 0.0f;
    for (std::size_t i = 0; i < wayPoints.size(); ++i) {
        // A way point deleted since the collection is no longer on the map.
        const WayPoint* w = WayPoint::live(wayPoints[i].wayPoint);
        if (!w || !w->getNode()) continue;
        const V2f d = w->getNode()->worldPosition() - q;
        const f32 distance = glm::dot(d, d);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<i32>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void Router::computeRoute(const V2f& from, const V2f& to) {
    if (m_initStage < 3) return;
    route.clear();
    cursor = route.end();
    start = nearest(from);
    goal = nearest(to);
    // search fills the route only on success and must run before the two positions frame it. After
    // a failure the route still holds both ends, so the outcome is told by routeFound, not by an
    // empty route.
    routeFound = search();
    route.push_front(PathPoint{from, true, 0});
    route.push_back(PathPoint{to, true, 0});
    applyDropRule();
    // The first point, `from`, is one the drop rule leaves enabled.
    cursor = route.begin();
}

// The cheapest open way point is taken off the list and its cost is then final, which relies on
// link lengths not being negative.
bool Router::search() {
    if (start < 0 || goal < 0) return false;
    std::list<i32> open;
    for (std::size_t i = 0; i < wayPoints.size(); ++i) {
        wayPoints[i].cost = unreached;
        wayPoints[i].parent = -1;
        open.push_back(static_cast<i32>(i));
    }
    wayPoints[static_cast<std::size_t>(start)].cost = 0.0f;
    const PoolHandle goalWayPoint = wayPoints[static_cast<std::size_t>(goal)].wayPoint;
    bool sortNeeded = true;
    while (!open.empty()) {
        if (sortNeeded) {
            // std::list::sort is stable: equal costs keep their order.
            open.sort([this](i32 a, i32 b) {
                return wayPoints[static_cast<std::size_t>(a)].cost < wayPoints[static_cast<std::size_t>(b)].cost;
            });
            sortNeeded = false;
        }
        const i32 f = open.front();
        open.pop_front();
        const SearchNode& taken = wayPoints[static_cast<std::size_t>(f)];
        // The list is in order of cost: if its front is unreached, so is the rest, and no chain
        // leads to the goal.
        if (taken.cost == unreached) return false;
        if (taken.wayPoint == goalWayPoint) {
            // Parents lead from the goal back to the start, whose parent is -1; push_front turns
            // the chain round. If start and goal are the same, it is a single way point.
            for (i32 at = f; at >= 0; at = wayPoints[static_cast<std::size_t>(at)].parent) {
                const WayPoint* w = WayPoint::live(wayPoints[static_cast<std::size_t>(at)].wayPoint);
                route.push_front(PathPoint{w && w->getNode() ? w->getNode()->worldPosition() : V2f(0.0f, 0.0f), true, 0});
            }
            return true;
        }
        const WayPoint* from = WayPoint::live(taken.wayPoint);
        if (!from) continue;
        for (const auto& [handle, length] : from->linkLengths) {
            // A link to a way point deleted since it was made leads nowhere.
            const WayPoint* n = WayPoint::live(handle);
            if (!n || !n->isInGroup(group)) continue;
            auto entry = open.begin();
            while (entry != open.end() && wayPoints[static_cast<std::size_t>(*entry)].wayPoint != handle) ++entry;
            // Not open means either final already or not collected at stage 3.
            if (entry == open.end()) continue;
            const f32 cost = taken.cost + length;
            SearchNode& next = wayPoints[static_cast<std::size_t>(*entry)];
            if (next.cost > cost) {
                next.cost = cost;
                next.parent = f;
                // A lower cost can only break the order towards the front. With open costs 5 and
                // 9, a fall from 9 to 7 needs no sort, a fall to 3 does.
                if (entry != open.begin() && wayPoints[static_cast<std::size_t>(*std::prev(entry))].cost > cost)
                    sortNeeded = true;
            }
        }
    }
    return false;
}

void Router::applyDropRule() {
    if (route.size() <= 2) return;
    const f32 c = std::cos(wayPointDropAngle * static_cast<f32>(M_PI) / 180.0f);
    const auto first = route.begin();
    auto nextEnabled = [this](std::list<PathPoint>::iterator it) {
        for (++it; it != route.end(); ++it)
            if (it->enabled) return it;
        return route.end();
    };
    auto b = nextEnabled(first);
    if (b != route.end()) {
        auto cc = nextEnabled(b);
        // From (0, 0) by way point (-1, 0) to (5, 0) the legs are (-1, 0) and (6, 0), with cosine
        // -1: at a threshold of 90 the way point is switched off.
        if (cc != route.end() && turnsSharply(c, b->position - first->position, cc->position - b->position))
            b->enabled = false;
    }
    // The last enabled point other than the first, then its enabled
    // predecessor that is not the first.
    auto d = route.end();
    for (auto it = std::prev(route.end()); it != first; --it)
        if (it->enabled) {
            d = it;
            break;
        }
    if (d == route.end()) return;
    auto e = route.end();
    for (auto it = std::prev(d); it != first; --it)
        if (it->enabled) {
            e = it;
            break;
        }
    if (e == route.end()) return;
    // Falls back on the start position when e is the only way point still enabled.
    auto f = first;
    for (auto it = std::prev(e); it != first; --it)
        if (it->enabled) {
            f = it;
            break;
        }
    // The same test walked backwards from the target; reversing both legs keeps the angle. The
    // point stays in the list, merely disabled, so update can still show it.
    if (turnsSharply(c, e->position - d->position, f->position - e->position)) e->enabled = false;
}

void Router::update(u32 /*phase*/) {
    if (!visible || route.empty()) return;
    const V4f cyan(0.0f, 1.0f, 1.0f, 1.0f);
    const V4f grey(0.5f, 0.5f, 0.5f, 1.0f);
    // p stays on the last enabled point: cyan lines bridge the skipped points, and each of those
    // gets a grey spur from p.
    auto p = route.begin();
    for (auto q = std::next(p); q != route.end(); ++q) {
        if (q->enabled) {
            drawLine(p->position, q->position, cyan);
            p = q;
        } else {
            drawLine(p->position, q->position, grey);
        }
    }
    if (cursor != route.end()) drawCircle(cursor->position, cyan, false, V2f(0.0f, 0.0f), 52, 2.5f, 7.0f);
}

} // namespace TUL
