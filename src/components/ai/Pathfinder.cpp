/*
 * Turns a creature's wish to reach a point into a request to the level's AStar, and the answer
 * into points, flags and an event. requestPath clears the last answer and hands this object to the
 * AStar, which is a friend of the class; onSearchDone then settles the flags and tells the node.
 * Settings come in through properties or readDef and may arrive before init stage 3, the first at
 * which the AStar is looked up. Passability questions go straight to the same AStar.
 */
#include "components/ai/Pathfinder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "components/ai/AStar.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Pathfinder, UpdatePhase::None)

const i32Array& Pathfinder::defaultWayCost() {
    // A move of dx = 1, dy = 0 reads entry 1 × 3 + 2 = 5 and costs 10; dx = -1, dy = -1 reads
    // entry 0 and costs 14, close to 10 times the square root of 2. Entry 4 is the cell itself and
    // costs nothing.
    static const i32Array table = {14, 10, 14, 10, 0, 10, 14, 10, 14};
    return table;
}

void Pathfinder::registerProperties() {
    const PropertyRegistrar<Def> defs{"Pathfinder::Def"};
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<i32Array>(ValueType::I32List, "wayCost", "", &Def::wayCost, i32Array());
    defs.field<V2i>(ValueType::Vec2i, "groundCost", "", &Def::groundCost, V2i(0, 0));
    defs.field<u8>(ValueType::U8, "unpassableCost", "", &Def::unpassableCost, 200);
    defs.field<V2f>(ValueType::Vec2f, "fromPosition", "", &Def::fromPosition, V2f(0.0f, 0.0f), false);
    defs.field<V2f>(ValueType::Vec2f, "toPosition", "", &Def::toPosition, V2f(0.0f, 0.0f), false);
    defs.field<Symbol>(ValueType::ObjectName, "collisionGrid", "", &Def::collisionGrid, Symbol());
    defs.field<bool>(ValueType::Bool, "checkTargetSurrounding", "", &Def::checkTargetSurrounding, true);
    defs.field<bool>(ValueType::Bool, "treatWallsAsGround", "", &Def::treatWallsAsGround, false);

    const PropertyRegistrar<Pathfinder> live{"Pathfinder"};
    PropertyManager& pm = PropertyManager::instance();
    live.field<bool>(ValueType::Bool, "visible", "", &Pathfinder::visible, false);
    live.rw<i32Array, &Pathfinder::wayCost, &Pathfinder::setWayCost>(ValueType::I32List, "wayCost", "", i32Array());
    live.rw<V2i, &Pathfinder::groundCost, &Pathfinder::setGroundCost>(ValueType::Vec2i, "groundCost", "", V2i(0, 0));
    // Writing this property sets both costs, while reading it gives the one in force, so during an
    // override it doesn't show the saved cost.
    live.rw<u8, &Pathfinder::unpassableCost, &Pathfinder::setSavedUnpassableCost>(ValueType::U8, "unpassableCost", "",
                                                                                   200);
    live.field<V2f>(ValueType::Vec2f, "fromPosition", "", &Pathfinder::fromPosition, V2f(0.0f, 0.0f), false);
    live.field<V2f>(ValueType::Vec2f, "toPosition", "", &Pathfinder::toPosition, V2f(0.0f, 0.0f), false);
    pm.registerProperty(
        new WoProperty<Pathfinder, bool, &Pathfinder::setFindPath>(ValueType::Bool, "Pathfinder", "findPath", "", true));
    live.rw<Symbol, &Pathfinder::collisionGrid, &Pathfinder::setCollisionGrid>(ValueType::ObjectName, "collisionGrid",
                                                                               "", Symbol());
    live.field<bool>(ValueType::Bool, "checkTargetSurrounding", "", &Pathfinder::checkTargetSurrounding, true);
    live.field<bool>(ValueType::Bool, "treatWallsAsGround", "", &Pathfinder::treatWallsAsGround, false);
    // This and resetUnpassableCost carry the partner names that OverridePropertyBehaviour looks
    // for beside unpassableCost. If either were renamed, the behaviour would lose that partner and
    // could no longer leave the saved cost alone.
    pm.registerProperty(new WoProperty<Pathfinder, u8, &Pathfinder::setUnpassableCost>(
        ValueType::U8, "Pathfinder", "overrideUnpassableCost", "visible=false", true));
    pm.registerProperty(new CallbackProperty<Pathfinder, &Pathfinder::resetUnpassableCost>(
        "Pathfinder", "resetUnpassableCost", "visible=false"));
    pm.registerProperty(
        new WoProperty<Pathfinder, V2f, &Pathfinder::findPath>(ValueType::Vec2f, "Pathfinder", "findPathTo", "", true));
}

void Pathfinder::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled object keeps what its last use left.
        m_hasPath = searching = false;
        m_astar = PoolHandle();
        m_path.clear();
        m_cursor = 0;
        m_wayCost.clear();
        m_groundCost = V2i(0, 0);
        fromPosition = toPosition = V2f(0.0f, 0.0f);
        m_unpassableCost = m_savedUnpassableCost = 200;
        m_collisionGrid = Symbol();
        checkTargetSurrounding = true;
        treatWallsAsGround = false;
        visible = false;
    } else if (stage == 1) {
        // An empty table stands for the default one. readDef may put an empty table in place, and
        // its reinit runs this stage again to fill it.
        if (m_wayCost.empty())
            m_wayCost = defaultWayCost();
    } else if (stage == 3) {
        // Until now the setter only stored the name; this call does the lookup.
        setCollisionGrid(m_collisionGrid);
        EventManager& events = EventManager::instance();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            Event* saved = events.getEvent(FixedSymbol(name));
            // The test keeps a second pass through this stage from connecting the handler twice.
            if (!saved || saved->isConnected(this))
                continue;
            saved->connect<Pathfinder, &Pathfinder::onSaved>(this);
            events.addListener(this, saved);
        }
    }
}

void Pathfinder::release() {
    m_path.clear();
    m_cursor = 0;
    Component::release();
}

void Pathfinder::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    // The base is called with false so that the init stage runs once, at the end, when the fields
    // below are in.
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    visible = def.visible;
    setWayCost(def.wayCost);
    setGroundCost(def.groundCost);
    setSavedUnpassableCost(def.unpassableCost);
    fromPosition = def.fromPosition;
    toPosition = def.toPosition;
    setCollisionGrid(def.collisionGrid);
    checkTargetSurrounding = def.checkTargetSurrounding;
    treatWallsAsGround = def.treatWallsAsGround;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Pathfinder::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.visible = visible;
    def.wayCost = m_wayCost;
    def.groundCost = m_groundCost;
    def.unpassableCost = m_unpassableCost;
    def.fromPosition = fromPosition;
    def.toPosition = toPosition;
    def.collisionGrid = m_collisionGrid;
    def.checkTargetSurrounding = checkTargetSurrounding;
    def.treatWallsAsGround = treatWallsAsGround;
}

Component::Def* Pathfinder::createDef() const { return newDefOf<Def>(this); }

const Component::Def* Pathfinder::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

namespace {

bool pathfinderCostOutside(i32 cost) { return cost < 0 || cost > Pathfinder::maxMoveCost; }
i32 pathfinderBoundCost(i32 cost) { return std::clamp(cost, 0, Pathfinder::maxMoveCost); }
const std::string& pathfinderCostRange() {
    static const std::string range = "has a cost outside 0 to " + std::to_string(Pathfinder::maxMoveCost);
    return range;
}

} // namespace

void Pathfinder::setWayCost(const i32Array& costs) {
    m_wayCost = costs;
    if (std::none_of(m_wayCost.begin(), m_wayCost.end(), pathfinderCostOutside))
        return;
    std::string given, taken;
    // Both texts are built in one pass, before and after the bound: a table of 14, -5, 2000000 is
    // reported as given "14,-5,2000000" and taken "14,0,1000000".
    for (i32& cost : m_wayCost) {
        given += (given.empty() ? "" : ",") + std::to_string(cost);
        cost = pathfinderBoundCost(cost);
        taken += (taken.empty() ? "" : ",") + std::to_string(cost);
    }
    DataChecks::reportOnce(this, "wayCost", given, pathfinderCostRange().c_str(), "it takes " + taken);
}

void Pathfinder::setGroundCost(V2i costs) {
    // Stored before the report, which reads the taken values back from m_groundCost: costs of -1
    // and 5 are reported as "-1 5" and taken as "0 5".
    m_groundCost = V2i(pathfinderBoundCost(costs.x), pathfinderBoundCost(costs.y));
    if (pathfinderCostOutside(costs.x) || pathfinderCostOutside(costs.y))
        DataChecks::reportOnce(this, "groundCost", std::to_string(costs.x) + " " + std::to_string(costs.y),
                               pathfinderCostRange().c_str(),
                               "it takes " + std::to_string(m_groundCost.x) + " " + std::to_string(m_groundCost.y));
}

AStar* Pathfinder::astar() const {
    // The result may be null at one call and not at the next, so callers ask again for each use,
    // test it and don't keep the pointer.
    return static_cast<AStar*>(liveComponent(AStar::s_componentType.id, m_astar));
}

void Pathfinder::setCollisionGrid(Symbol name) {
    m_collisionGrid = name;
    if (m_initStage < 3)
        return;
    const Node* holder = Node::find(name.empty() ? Symbol("collisionGrid") : name);
    if (!holder)
        return;
    const AStar* searcher = holder->getComponent<AStar>();
    // A node that exists but carries no AStar clears the binding, unlike a name that finds no
    // node.
    m_astar = searcher ? searcher->handle() : PoolHandle();
}

void Pathfinder::requestPath() {
    // The old points go first, so a request that fails at once leaves none of them behind.
    m_path.clear();
    m_cursor = 0;
    AStar* searcher = astar();
    if (!searcher) {
        // Every request of the finder's behaviours ends here alike.
        const Symbol named = m_collisionGrid.empty() ? Symbol("collisionGrid") : m_collisionGrid;
        DataChecks::reportOnce(this, "collisionGrid", named.c_str(), "names no node with an AStar",
                               "no path is found");
        onSearchDone(false);
        return;
    }
    // Set before the request goes out, because a short search answers inside it: onSearchDone has
    // then cleared the flag already, and setting it afterwards would leave it true with nothing
    // pending.
    searching = true;
    m_hasPath = false;
    // Such a point lies in no cell: the search reports no path. Said once
    // a level for each finder (asked again and again by its behaviours).
    const bool fromFinite = std::isfinite(fromPosition.x) && std::isfinite(fromPosition.y);
    const bool toFinite = std::isfinite(toPosition.x) && std::isfinite(toPosition.y);
    // firstReport is asked last, so only a request with a bad point gets as far as asking it.
    if ((!fromFinite || !toFinite) && EventManager::instance().firstReport(this)) {
        // When both points are bad, fromPosition is the one named.
        const V2f& bad = fromFinite ? toPosition : fromPosition;
        DataChecks::report(this, fromFinite ? "toPosition" : "fromPosition",
                           DataChecks::text(bad.x) + " " + DataChecks::text(bad.y), "is not a finite number",
                           "the search finds no path");
    }
    // The request goes out even with a bad point, so the outcome reaches the node by the same way
    // as for other searches.
    searcher->request(this);
}

void Pathfinder::findPath(V2f target) {
    // Both positions are stored, so a later requestPath repeats the search from this start and not
    // from where the node stands by then.
    fromPosition = m_node ? m_node->position() : V2f(0.0f, 0.0f);
    toPosition = target;
    requestPath();
}

void Pathfinder::setFindPath(bool on) {
    if (on)
        requestPath();
    else
        cancelPath();
}

void Pathfinder::cancelPath() {
    // Only the flags change here; the points and the cursor stay as they are, so hasPath is what
    // tells whether there is an answer.
    searching = false;
    m_hasPath = false;
    if (m_node)
        EventManager::instance().send(m_node, "pathNotFound", this);
}

void Pathfinder::onSearchDone(bool found) {
    // The state is settled before the event goes out, so a listener can read the path, or start a
    // new request from its handler, without having that overwritten here.
    searching = false;
    m_cursor = 0;
    // A search that reports success but brings no points counts as not found.
    m_hasPath = !m_path.empty() && found;
    if (m_node)
        EventManager::instance().send(m_node, m_hasPath ? "pathFound" : "pathNotFound", this);
}

bool Pathfinder::isPassable(const V2f& point, bool checkSurrounding, u8 threshold) const {
    const AStar* searcher = astar();
    return searcher && searcher->isPassable(point, checkSurrounding, threshold);
}

bool Pathfinder::isBelowCost(const V2f& point, bool neighbourhood, f32 maxCost) const {
    const AStar* searcher = astar();
    // Only NaN differs from itself. Without this test fmin would turn it into 256, and every byte
    // would count as below the limit.
    if (!searcher || !(maxCost == maxCost))
        return false;
    // Every byte lies below a limit past 255; the cut keeps the conversion defined.
    const f32 whole = std::trunc(std::fmax(-1.0f, std::fmin(maxCost, 256.0f)));
    return searcher->isBelow(point, neighbourhood, static_cast<i32>(whole));
}

void Pathfinder::debugDraw(bool withSearch) const {
    if (m_hasPath && !m_path.empty())
        drawPolyline(m_path, color4f(0.0f, 1.0f, 0.0f, 1.0f), false, false, V2f(0.0f, 0.0f));
    // The AStar's cells don't depend on a path, so they can be drawn after a failed search too.
    if (withSearch)
        if (const AStar* searcher = astar())
            searcher->debugDraw();
}

} // namespace TUL
