#pragma once
// The path searcher of one collision grid. It sits on the grid's node,
// binds to the grid when the grid announces itself ("onAddToScene" with the
// grid as sender), and answers the Pathfinders of the level one request at
// a time, first come first served. A search is A* over the grid's cells
// with eight moves per cell (never cutting a blocked corner), spread over
// fixed steps: at most iterationsPerTick expansions in each step, at most
// maxIterations in all ("AStarMaxIterations" of the default configuration
// section, 10000 without it). The answer is the centre of every cell from
// the start cell to the goal cell, handed to the Pathfinder, which reports.
//
//   <node name="collisionGrid"><CollisionGrid cellSize="10" /><AStar iterationsPerTick="400" /></node>
//
// The grid and the queued Pathfinders are kept by handle: a grid that goes
// ends the running search as not found, and a Pathfinder that goes before
// its turn (or before its answer) is passed over without a report.
// Without a grid a request is answered at once as not found, so that no
// creature waits for an answer that never comes.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class CollisionGrid;
class Pathfinder;

class AStar : public Component {
    TUL_COMPONENT(AStar, Component)
public:
    struct Def : Component::Def {
        bool visible = false;
        u32 iterationsPerTick = 0;
    };

    // One node per grid cell, indexed column + row × columns.
    struct SearchNode {
        u32 column = 0;
        u32 row = 0;
        i32 f = 0;
        i32 g = 0;
        i32 h = 0;
        // The open stamp while open, the closed stamp once expanded; any
        // other value: untouched by the current search.
        u32 stamp = 0;
        // Bumped at every (re)filing into the open set; older heap entries
        // of the node are stale.
        u32 filing = 0;
        u32 parent = noNode;
    };
    static constexpr u32 noNode = 0xffffffffu;
    static constexpr u32 noLimit = 0xffffffffu;
    // Past this open stamp the table is cleared, so no stamp ever wraps.
    static constexpr u32 stampResetLimit = 0xffffffffu - 10u;
    static constexpr u32 defaultMaxIterations = 10000;
    // The most expansions of one fixed step, whatever iterationsPerTick
    // and the configured limit allow, so that a frame always ends: a
    // search of the default limit still runs within its request, a longer
    // one goes on in the steps that follow.
    static constexpr u32 maxStepExpansions = 10000;
    // The most a search holds for one cell of its grid: the cell's node,
    // its entries in the closed and path lists, the open heap's entries
    // (stale ones are swept before they pass twice the open nodes) and the
    // requester's path point. A grid bounds its cells by this.
    static constexpr u64 bytesPerCell();

    AStar() : Component(&s_componentType) {}

    // Stage 0 reads the iteration limit; stage 2 listens for the grid.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 16 runs the running search's slice; phase 8192 draws it.
    void update(u32 phase);

    // "onAddToScene" of its node: binds only the node's own CollisionGrid.
    void bindGrid(void* sender);
    // Queues the Pathfinder's request: an idle searcher starts it at once
    // (a short search reports before this returns). A Pathfinder already
    // waiting behind the front is not queued twice; the front itself may
    // ask again and is searched once more after its running search.
    void request(Pathfinder* finder);
    // Whether the point's cell (with checkSurrounding: any cell of the 3×3
    // block around it inside the grid) holds a value below the threshold;
    // false outside the grid or without one.
    bool isPassable(const V2f& point, bool checkSurrounding, u8 threshold) const;
    // The same with a limit that may lie outside a byte's range.
    bool isBelow(const V2f& point, bool checkSurrounding, i32 limit) const;
    void debugDraw() const;
    // With the costs of the current (or last) search: 10 × the Manhattan
    // distance of the cell to the goal, and the cost of the move (dx, dy)
    // into the cell.
    i32 heuristic(i32 column, i32 row) const;
    i32 stepCost(i32 dx, i32 dy, i32 column, i32 row) const;

    u32 iterations() const { return m_iterations; }
    u32 iterationsPerTick() const { return m_iterationsPerTick; }
    // 0 means no limit, stored as noLimit.
    void setIterationsPerTick(u32 count) { m_iterationsPerTick = count == 0 ? noLimit : count; }
    CollisionGrid* grid() const;
    bool running() const { return m_running; }
    bool found() const { return m_found; }
    std::size_t queued() const { return m_queue.size(); }
    std::size_t tableSize() const { return m_nodes.size(); }

    bool visible = false;
    u32 maxIterations = defaultMaxIterations;
    // The stamps of the current search; every search takes two fresh ones.
    u32 openStamp = 0;
    u32 closedStamp = 0;

private:
    struct OpenEntry {
        i32 f;
        u32 order;  // insertion order among equal f
        u32 node;
        u32 filing;
    };

    void layoutNodes();
    // Starts the front request (passing over dead requesters).
    void startSearch();
    // Starts queued requests until one runs or the queue is empty.
    void startNext();
    void step();
    void finishSearch();
    // The cell's value, 255 outside; between searches from the grid itself.
    u8 value(i32 column, i32 row) const {
        if (!m_cells)
            return liveValue(column, row);
        return static_cast<u32>(column) < m_columns && static_cast<u32>(row) < m_rows
                   ? m_cells[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * m_columns]
                   : 255;
    }
    u8 liveValue(i32 column, i32 row) const;
    // Takes the grid's cells for this slice; false when the grid is gone or
    // no longer matches the table.
    bool takeCells();
    void pushOpen(u32 node);
    u32 popOpen();
    void abortSearch();

    u32 m_iterationsPerTick = noLimit;
    // The costs of the current search, from its Pathfinder.
    i32 m_stepTable[3][3] = {{14, 10, 14}, {10, 0, 10}, {14, 10, 14}};
    V2i m_groundCost{0, 0};
    u8 m_unpassableCost = 200;
    bool m_checkTargetSurrounding = true;
    bool m_treatWallsAsGround = false;

    std::vector<SearchNode> m_nodes;
    // The layout the table was made for.
    u32 m_layoutColumns = 0;
    u32 m_layoutRows = 0;
    // The grid's cells as the current slice reads them.
    const u8* m_cells = nullptr;
    u32 m_columns = 0;
    u32 m_rows = 0;

    // A binary heap ordered by f, then insertion; entries whose filing is
    // not the node's current one are skipped when popped.
    std::vector<OpenEntry> m_open;
    u32 m_openCount = 0;
    u32 m_order = 0;
    std::vector<u32> m_closed;
    std::vector<u32> m_pathNodes;
    u32 m_start = noNode;
    u32 m_goal = noNode;
    u32 m_current = noNode;
    PoolHandle m_grid;
    // Front first; a vector, so a steady stream of requests allocates nothing.
    std::vector<PoolHandle> m_queue;
    bool m_running = false;
    bool m_found = false;
    bool m_startingNext = false;
    u32 m_iterations = 0;
    u32 m_stepIterations = 0;
    u32 m_stepNumber = 0;
    f32 m_maxH = 0.0f;
};

constexpr u64 AStar::bytesPerCell() {
    return sizeof(SearchNode) + 2 * sizeof(u32) + 3 * sizeof(OpenEntry) + sizeof(V2f);
}

} // namespace TUL
