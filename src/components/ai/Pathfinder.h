#pragma once
// The path-search front end of one creature. It holds the creature's move
// costs (a 3×3 table, the costs per move on and off the ground, the
// unpassable threshold and two flags), names the node that carries the
// level's CollisionGrid and AStar ("collisionGrid" when empty), queues its
// requests with that AStar and keeps the answer, the centres of the cells
// from the start cell to the goal cell, with a read cursor. It tells its
// node the outcome with "pathFound" or "pathNotFound" (sender: the
// Pathfinder): before requestPath returns when the search is short, else
// from a later fixed step.
//
//   <Pathfinder collisionGrid="level.collisionGrid" unpassableCost="200" groundCost="0 4" />
//
// The unpassable cost exists twice: the saved one ("unpassableCost") and
// the one in force, which behaviours lower or raise for a while
// ("overrideUnpassableCost") and which "resetUnpassableCost" and the save
// events put back. The AStar is kept by handle and checked at each use;
// without one every request reports "pathNotFound" at once and nothing is
// passable.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class AStar;

class Pathfinder : public Component {
    TUL_COMPONENT(Pathfinder, Component)
public:
    struct Def : Component::Def {
        bool visible = false;
        i32Array wayCost;
        V2i groundCost{0, 0};
        u8 unpassableCost = 200;
        V2f fromPosition{0.0f, 0.0f};
        V2f toPosition{0.0f, 0.0f};
        Symbol collisionGrid;
        bool checkTargetSurrounding = true;
        bool treatWallsAsGround = false;
    };

    // The move costs by (dy + 1) × 3 + (dx + 1): 10 straight, 14 diagonal.
    static const i32Array& defaultWayCost();
    // What one move may cost by the table or per unit of move: a search
    // adds these up over paths of millions of cells, and a cost below 0
    // has no meaning for a shortest path.
    static constexpr i32 maxMoveCost = 1000000;

    Pathfinder() : Component(&s_componentType) {}

    // Stage 1 fills an empty move table with the default one; stage 3
    // binds the AStar and listens to the save events.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // ---- Requests --------------------------------------------------------------
    // Searches from fromPosition to toPosition.
    void requestPath();
    // From the node's position to the target ("findPathTo").
    void findPath(V2f target);
    // True requests, false cancels ("findPath").
    void setFindPath(bool on);
    // Reports "pathNotFound" now; a request queued with the AStar is not
    // withdrawn and reports when its turn ends.
    void cancelPath();
    // The AStar's answer; the points are in place.
    void onSearchDone(bool found);

    // ---- The answer ------------------------------------------------------------
    bool hasPath() const { return m_hasPath; }
    bool hasNextPoint() const { return m_cursor < m_path.size(); }
    void nextPoint() {
        if (hasNextPoint())
            ++m_cursor;
    }
    // (0, 0) past the end.
    V2f currentPoint() const { return hasNextPoint() ? m_path[m_cursor] : V2f(0.0f, 0.0f); }
    const std::vector<V2f>& path() const { return m_path; }

    // ---- Passability (false without an AStar or outside its grid) ----------------
    bool isPassable(const V2f& point) const { return isPassable(point, checkTargetSurrounding); }
    bool isPassable(const V2f& point, bool checkSurrounding) const {
        return isPassable(point, checkSurrounding, m_unpassableCost);
    }
    bool isPassable(const V2f& point, bool checkSurrounding, u8 threshold) const;
    // Whether the point's cell (with neighbourhood: any cell of the 3×3
    // block around it) holds a value below maxCost taken as a whole number.
    bool isBelowCost(const V2f& point, bool neighbourhood, f32 maxCost) const;

    // ---- Grid and costs ----------------------------------------------------------
    Symbol collisionGrid() const { return m_collisionGrid; }
    // Binds the AStar of the named node from stage 3 on; a name that names
    // no node keeps the binding.
    void setCollisionGrid(Symbol name);
    AStar* astar() const;
    u8 unpassableCost() const { return m_unpassableCost; }
    u8 savedUnpassableCost() const { return m_savedUnpassableCost; }
    void setSavedUnpassableCost(u8 cost) { m_savedUnpassableCost = m_unpassableCost = cost; }
    // The value in force only.
    void setUnpassableCost(u8 cost) { m_unpassableCost = cost; }
    void resetUnpassableCost() { m_unpassableCost = m_savedUnpassableCost; }

    // The move table by (dy + 1) × 3 + (dx + 1) and the costs per unit of
    // move on and off the ground. Both setters (a definition, an event, the
    // editor) bring each cost into 0 to maxMoveCost, with one line a level
    // for each property given a cost outside, so that costs set again and
    // again from events don't flood the log.
    const i32Array& wayCost() const { return m_wayCost; }
    void setWayCost(const i32Array& costs);
    V2i groundCost() const { return m_groundCost; }
    void setGroundCost(V2i costs);

    // The path as a line; withSearch adds the AStar's cells.
    void debugDraw(bool withSearch) const;

    bool visible = false;
    V2f fromPosition{0.0f, 0.0f};
    V2f toPosition{0.0f, 0.0f};
    bool checkTargetSurrounding = true;
    bool treatWallsAsGround = false;
    // From a request until its report.
    bool searching = false;

private:
    friend class AStar;
    void onSaved(void*) { resetUnpassableCost(); }

    std::vector<V2f> m_path;
    std::size_t m_cursor = 0;
    bool m_hasPath = false;
    u8 m_unpassableCost = 200;
    u8 m_savedUnpassableCost = 200;
    Symbol m_collisionGrid;
    PoolHandle m_astar;
    i32Array m_wayCost;
    V2i m_groundCost{0, 0};
};

} // namespace TUL
