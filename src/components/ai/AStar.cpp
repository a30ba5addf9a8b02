/*
 * Answers path requests from Pathfinders by an A* search over the collision grid, one search at a
 * time. Requests wait in a queue whose front is the search in progress: startSearch() copies that
 * finder's settings, step() expands cells until the goal, a failure or the end of the step's
 * budget, and finishSearch() takes the front off, reports and starts the next. An unfinished
 * search goes on at the next fixed step. Node records lie in one array laid out like the grid, and
 * stamps tell which belong to the current search. Reports may bring new requests, so the queue
 * functions have to bear re-entry.
 */
#include "components/ai/AStar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "components/ai/CollisionGrid.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Pathfinder.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AStar, UpdatePhase::FixedPostPhysics | UpdatePhase::DebugDraw)

namespace {

// Sums of costs over long paths stay within 32 bits: a path that costs
// more than that is as costly as any other such path.
i32 aStarSum(i32 a, i32 b) {
    // The sum is taken in 64 bits and then clamped: 2147483640 + 20 gives 2147483647, where a
    // 32-bit addition would overflow and could make a dear path look cheap.
    const i64 sum = static_cast<i64>(a) + b;
    return static_cast<i32>(std::clamp<i64>(sum, INT32_MIN, INT32_MAX));
}

// Min-heap order: smaller f first, then the earlier filing.
bool aStarLater(i32 fa, u32 oa, i32 fb, u32 ob) {
    // The standard heap functions keep the largest element in front, so the test is turned round:
    // true means that a comes out after b. Entries with f 50, order 3 and f 50, order 7 leave in
    // that order.
    return fa != fb ? fa > fb : oa > ob;
}

// The configured expansion limit of one search: the bound property's u32,
// else the text as an unsigned decimal (an empty text gives 0).
u32 aStarConfiguredLimit() {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* entry = config.findValue("AStarMaxIterations", nullptr);
    if (!entry)
        return AStar::defaultMaxIterations;
    if (entry->binding && entry->binding->isUsable()) {
        u32 bound = 0;
        if (entry->binding->property->getValue<u32>(entry->binding->object, bound))
            return bound;
    }
    const std::string text = config.getValueText(entry);
    if (text.empty())
        return 0;
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old ERANGE would be
    // taken for this one.
    errno = 0;
    // strtoull would accept a minus sign and wrap the number, hence the test before it. "500"
    // gives 500, "500x" is reported and gives the default, and "5000000000" is cut to 4294967295.
    const unsigned long long parsed = *begin == '-' ? 0ull : std::strtoull(begin, &end, 10);
    if (*begin == '-' || end == begin || (end && *end != '\0')) {
        TUL_LOG_ERROR("AStar: the configuration entry AStarMaxIterations \"%s\" is no unsigned number; a search "
                      "expands at most %u cells",
                      text.c_str(), AStar::defaultMaxIterations);
        return AStar::defaultMaxIterations;
    }
    if (errno == ERANGE || parsed > 0xffffffffull)
        return 0xffffffffu;
    return static_cast<u32>(parsed);
}

} // namespace

void AStar::registerProperties() {
    const PropertyRegistrar<Def> defs{"AStar::Def"};
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<u32>(ValueType::U32, "iterationsPerTick", "", &Def::iterationsPerTick, 0);
    const PropertyRegistrar<AStar> live{"AStar"};
    live.field<bool>(ValueType::Bool, "visible", "", &AStar::visible, false);
    live.ro<u32, &AStar::iterations>(ValueType::U32, "iterations");
    live.rw<u32, &AStar::iterationsPerTick, &AStar::setIterationsPerTick>(ValueType::U32, "iterationsPerTick", "", 0);
}

void AStar::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled searcher keeps what its last use left.
        m_running = m_found = false;
        m_iterations = m_stepIterations = m_stepNumber = 0;
        m_start = m_goal = m_current = noNode;
        m_grid = PoolHandle();
        m_queue.clear();
        m_open.clear();
        m_openCount = 0;
        m_closed.clear();
        m_pathNodes.clear();
        m_nodes.clear();
        m_layoutColumns = m_layoutRows = 0;
        m_cells = nullptr;
        m_columns = m_rows = 0;
        openStamp = closedStamp = 0;
        m_maxH = 0.0f;
        m_startingNext = false;
        visible = false;
        m_iterationsPerTick = noLimit;
        maxIterations = aStarConfiguredLimit();
        const i32 table[3][3] = {{14, 10, 14}, {10, 0, 10}, {14, 10, 14}};
        std::copy(&table[0][0], &table[0][0] + 9, &m_stepTable[0][0]);
    } else if (stage == 2 && m_node) {
        // The grid is bound by the event and not here. Until bindGrid() has run there is no grid,
        // and request() answers with a failure at once. The isConnected() test keeps a repeated
        // stage 2 from connecting twice.
        EventManager& events = EventManager::instance();
        Event* added = events.getNodeEvent(m_node, "onAddToScene");
        if (added && !added->isConnected(this)) {
            added->connect<AStar, &AStar::bindGrid>(this);
            events.addListener(this, added);
        }
    }
}

void AStar::release() {
    Component::release();
    m_queue.clear();
    m_running = false;
    m_grid = PoolHandle();
    m_open.clear();
    m_openCount = 0;
    m_closed.clear();
    m_pathNodes.clear();
    m_cells = nullptr;
}

void AStar::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    visible = def.visible;
    // A budget above what one fixed step takes is cut there, so that the
    // frame ends; "no limit" (0, written back as the largest number) is cut
    // the same way but is every searcher's default, and stays quiet.
    if (def.iterationsPerTick > maxStepExpansions && def.iterationsPerTick != noLimit)
        DataChecks::reportOnce(this, "iterationsPerTick", std::to_string(def.iterationsPerTick),
                               ("is above " + std::to_string(maxStepExpansions)).c_str(),
                               "a fixed step expands at most " + std::to_string(maxStepExpansions) + " cells");
    setIterationsPerTick(def.iterationsPerTick);
    // Stage 1 and not 0, which would put visible and the budget just read back to their defaults.
    if (reinit)
        onInitStage(nullptr, 1);
}

void AStar::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.visible = visible;
    def.iterationsPerTick = m_iterationsPerTick;
}

Component::Def* AStar::createDef() const { return newDefOf<Def>(this); }

const Component::Def* AStar::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

CollisionGrid* AStar::grid() const {
    return static_cast<CollisionGrid*>(liveComponent(CollisionGrid::s_componentType.id, m_grid));
}

void AStar::update(u32 phase) {
    if (phase == UpdatePhase::FixedPostPhysics) {
        if (m_running)
            step();
    } else if (phase == UpdatePhase::DebugDraw && visible && Tulvar::instance().debugStageActive()) {
        debugDraw();
    }
}

void AStar::bindGrid(void* sender) {
    // A force grid announces itself with the same event; only the node's
    // own collision grid is searched.
    CollisionGrid* own = m_node ? m_node->getComponent<CollisionGrid>() : nullptr;
    if (!own || sender != static_cast<void*>(own))
        return;
    // A search over the old layout can't go on over the new one.
    const bool wasRunning = m_running;
    if (wasRunning) {
        m_running = false;
        m_found = false;
    }
    // The new grid and its layout have to be in place before finishSearch(), since its report or
    // the next queued search may start on them at once.
    m_grid = own->handle();
    layoutNodes();
    if (wasRunning)
        finishSearch();
}

void AStar::layoutNodes() {
    // Zeroing both stamps together with those of the nodes lets the numbering start again. If the
    // nodes kept theirs, a coming search could hand out a number that some of them already carry.
    if (openStamp != 0) {
        openStamp = closedStamp = 0;
        for (SearchNode& node : m_nodes)
            node.stamp = 0;
    }
    const CollisionGrid* bound = grid();
    const u32 columns = bound ? bound->columns() : 0;
    const u32 rows = bound ? bound->rows() : 0;
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    // The array grows but doesn't shrink here, so an index kept from an older layout still falls
    // inside it. Column and row are rewritten for the cells in use because the index depends on
    // the width: column 3, row 2 is 23 at 10 columns and 43 at 20.
    if (m_nodes.size() < count)
        m_nodes.resize(count, SearchNode());
    for (u32 row = 0; row < rows; ++row)
        for (u32 column = 0; column < columns; ++column) {
            SearchNode& node = m_nodes[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * columns];
            node.column = column;
            node.row = row;
        }
    m_layoutColumns = columns;
    m_layoutRows = rows;
}

u8 AStar::liveValue(i32 column, i32 row) const {
    const CollisionGrid* bound = grid();
    return bound ? bound->cellValue(column, row) : CollisionGrid::outsideValue;
}

bool AStar::takeCells() {
    const CollisionGrid* bound = grid();
    // Node and cell indices share one column count, so a grid of another size than the layout is
    // refused. The pointer taken below leads into the grid's own storage and is fetched anew for
    // each slice.
    if (!bound || !bound->built() || bound->columns() != m_layoutColumns || bound->rows() != m_layoutRows) {
        m_cells = nullptr;
        m_columns = m_rows = 0;
        return false;
    }
    m_cells = bound->cells().data();
    m_columns = bound->columns();
    m_rows = bound->rows();
    return true;
}

void AStar::request(Pathfinder* finder) {
    if (!finder)
        return;
    const CollisionGrid* bound = grid();
    if (!bound || !bound->built()) {
        // Nobody would ever answer: say so now, as a Pathfinder without a
        // searcher does.
        if (m_queue.empty()) {
            m_running = false;
            m_found = false;
        }
        finder->m_path.clear();
        finder->onSearchDone(false);
        return;
    }
    const PoolHandle handle = finder->handle();
    if (m_queue.empty()) {
        m_queue.push_back(handle);
        // The search starts inside this call and may also finish in it, in which case
        // onSearchDone() runs before request() returns.
        startNext();
        return;
    }
    // The front is left out of the duplicate test, so the finder whose search is running may queue
    // once more. One waiting entry per finder is enough, as startSearch() reads the positions only
    // when its turn comes.
    if (std::find(m_queue.begin() + 1, m_queue.end(), handle) != m_queue.end())
        return;
    m_queue.push_back(handle);
    // A queue left without a running search (its front finished inside a
    // report that queued this one) goes on now.
    if (!m_running)
        startNext();
}

void AStar::startNext() {
    // A report inside the loop below may queue more; the loop takes them.
    if (m_startingNext)
        return;
    // While the flag is set, finishSearch() can't go deeper through startNext(). A row of searches
    // that end at once is thus worked off by this loop and not by recursion, one level for each.
    m_startingNext = true;
    while (!m_running && !m_queue.empty())
        startSearch();
    m_startingNext = false;
}

void AStar::startSearch() {
    Pathfinder* finder = nullptr;
    while (!m_queue.empty() && !(finder = static_cast<Pathfinder*>(
                                     liveComponent(Pathfinder::s_componentType.id, m_queue.front()))))
        m_queue.erase(m_queue.begin());
    if (!finder)
        return;

    m_iterations = 0;
    m_maxH = 0.0f;
    const CollisionGrid* bound = grid();
    if (bound && bound->built() && (bound->columns() != m_layoutColumns || bound->rows() != m_layoutRows))
        layoutNodes();
    if (openStamp > stampResetLimit)
        layoutNodes();
    // Each search takes two new stamp numbers: after 0 come 2 and 3, then 4 and 5. Nodes with
    // older stamps count as untouched, so none need clearing between searches. Past
    // stampResetLimit the layout above has set all of them back to 0.
    const u32 s = openStamp;
    openStamp = s + 2;
    closedStamp = s + 3;

    m_start = m_goal = m_current = noNode;
    m_open.clear();
    m_openCount = 0;
    m_order = 0;
    m_closed.clear();
    m_pathNodes.clear();

    // The costs as the Pathfinder has them now (its setters keep them
    // within bounds); a short list keeps the default table's values for
    // the moves it does not give.
    const i32 defaults[9] = {14, 10, 14, 10, 0, 10, 14, 10, 14};
    const i32Array& wayCost = finder->wayCost();
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx) {
            const std::size_t at = static_cast<std::size_t>((dy + 1) * 3 + (dx + 1));
            // The finder's list runs row by row, while the table is indexed by dx first: entry 1
            // is dy -1, dx 0 and goes to m_stepTable[1][0].
            m_stepTable[dx + 1][dy + 1] = at < wayCost.size() ? wayCost[at] : defaults[at];
        }
    // Copied for the whole search, so a change to the finder applies from its next search on and
    // doesn't mix cost rules within one.
    m_groundCost = finder->groundCost();
    m_unpassableCost = finder->unpassableCost();
    m_checkTargetSurrounding = finder->checkTargetSurrounding;
    m_treatWallsAsGround = finder->treatWallsAsGround;

    if (!takeCells()) {
        m_found = m_running = false;
        finishSearch();
        return;
    }
    // A negative coordinate turns into a huge unsigned number (-1 into 4294967295), so one
    // comparison covers both ends. The sizes come from takeCells(), which has to run first.
    const auto inside = [this](const V2i& cell) {
        return static_cast<u32>(cell.x) < m_columns && static_cast<u32>(cell.y) < m_rows;
    };
    const V2i from = bound->worldToCell(finder->fromPosition);
    V2i to = bound->worldToCell(finder->toPosition);
    if (!inside(from) || !inside(to)) {
        m_found = m_running = false;
        finishSearch();
        return;
    }
    if (value(to.x, to.y) >= m_unpassableCost && m_checkTargetSurrounding) {
        bool moved = false;
        // Takes the first passable neighbour, not the one nearest to the start: around (5, 5) the
        // order is (4, 4), (4, 5), (4, 6), (5, 4) and so on. The flag ends both loops before
        // another offset is added to the shifted goal.
        for (i32 dx = -1; dx <= 1 && !moved; ++dx)
            for (i32 dy = -1; dy <= 1 && !moved; ++dy) {
                const V2i near(to.x + dx, to.y + dy);
                if ((dx || dy) && inside(near) && value(near.x, near.y) < m_unpassableCost) {
                    to = near;
                    moved = true;
                }
            }
    }
    m_start = static_cast<u32>(from.x) + static_cast<u32>(from.y) * m_columns;
    m_goal = static_cast<u32>(to.x) + static_cast<u32>(to.y) * m_columns;
    // Giving up here spares a search through all the cells in reach. The start cell isn't tested,
    // so a search from a blocked cell may still find a way out.
    if (value(to.x, to.y) >= m_unpassableCost) {
        m_found = m_running = false;
        finishSearch();
        return;
    }
    SearchNode& start = m_nodes[m_start];
    start.f = start.g = start.h = 0;
    start.stamp = 0;
    start.parent = noNode;
    pushOpen(m_start);
    m_running = true;
    step();
}

void AStar::pushOpen(u32 index) {
    SearchNode& node = m_nodes[index];
    if (node.stamp != openStamp) {
        node.stamp = openStamp;
        ++m_openCount;
    }
    // Raising the filing number makes an older heap entry of this node stale, since only the entry
    // with the current number counts. A heap entry can't be changed in place, so a cheaper route
    // is pushed as a second one.
    ++node.filing;
    const auto later = [](const OpenEntry& a, const OpenEntry& b) {
        return aStarLater(a.f, a.order, b.f, b.order);
    };
    // Refiled nodes leave stale entries behind; swept before they outgrow
    // the open nodes, the heap stays within what a grid's cells allow.
    // The order (f, then filing) is total, so the sweep changes no pop.
    if (m_open.size() >= 2 * static_cast<std::size_t>(m_openCount) + 64) {
        const auto stale = [this](const OpenEntry& entry) {
            const SearchNode& held = m_nodes[entry.node];
            return held.stamp != openStamp || held.filing != entry.filing;
        };
        // With 10 open nodes the sweep comes at 84 entries. Removing entries breaks the heap
        // order, hence make_heap() before the push.
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(), stale), m_open.end());
        std::make_heap(m_open.begin(), m_open.end(), later);
    }
    m_open.push_back(OpenEntry{node.f, m_order++, index, node.filing});
    std::push_heap(m_open.begin(), m_open.end(), later);
}

u32 AStar::popOpen() {
    const auto later = [](const OpenEntry& a, const OpenEntry& b) {
        return aStarLater(a.f, a.order, b.f, b.order);
    };
    // Stale entries are thrown away until a current one turns up. The node returned still bears
    // the open stamp; step() closes it.
    while (!m_open.empty()) {
        std::pop_heap(m_open.begin(), m_open.end(), later);
        const OpenEntry entry = m_open.back();
        m_open.pop_back();
        const SearchNode& node = m_nodes[entry.node];
        if (node.stamp == openStamp && node.filing == entry.filing) {
            --m_openCount;
            return entry.node;
        }
    }
    return noNode;
}

void AStar::abortSearch() {
    m_running = false;
    m_found = false;
    finishSearch();
}

void AStar::step() {
    // The engine whose steps drive the world (a test's own engine too).
    const u32 counter = MotionClock::engine().stepCount();
    // The count of expansions runs on across searches within one engine step, so several queued
    // searches share the budget instead of each getting a full one.
    if (counter != m_stepNumber) {
        m_stepIterations = 0;
        m_stepNumber = counter;
    }
    // The grid went, or took another size under the running search.
    if (!takeCells()) {
        abortSearch();
        return;
    }
    while (true) {
        const u32 currentIndex = popOpen();
        if (currentIndex == noNode) {
            abortSearch();
            return;
        }
        m_current = currentIndex;
        SearchNode& current = m_nodes[currentIndex];
        current.stamp = closedStamp;
        m_closed.push_back(currentIndex);
        // Success is declared when the goal is taken off the heap and not when it is first
        // reached, as its cost can still fall while it is open.
        if (currentIndex == m_goal) {
            m_found = true;
            m_running = false;
            finishSearch();
            return;
        }
        const i32 column = static_cast<i32>(current.column);
        const i32 row = static_cast<i32>(current.row);
        for (i32 dx = -1; dx <= 1; ++dx)
            for (i32 dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy)
                    continue;
                const i32 nx = column + dx;
                const i32 ny = row + dy;
                if (value(nx, ny) >= m_unpassableCost)
                    continue;
                // A diagonal move needs both cells beside it passable, so paths don't cut across
                // blocked corners.
                if (dx && dy && (value(nx, row) >= m_unpassableCost || value(column, ny) >= m_unpassableCost))
                    continue;
                const u32 index = static_cast<u32>(nx) + static_cast<u32>(ny) * m_columns;
                SearchNode& next = m_nodes[index];
                if (next.stamp == closedStamp)
                    continue;
                const i32 g = aStarSum(current.g, stepCost(dx, dy, nx, ny));
                if (next.stamp != openStamp) {
                    next.g = g;
                    next.parent = currentIndex;
                    next.h = heuristic(nx, ny);
                    next.f = aStarSum(g, next.h);
                    pushOpen(index);
                    m_maxH = std::max(m_maxH, static_cast<f32>(next.h));
                } else if (g < next.g) {
                    // Filed again behind the entries already under the new f.
                    next.parent = currentIndex;
                    next.g = g;
                    next.f = aStarSum(g, next.h);
                    pushOpen(index);
                }
            }
        ++m_iterations;
        ++m_stepIterations;
        // The limit is tested after the expansion, so limits of 0 and 1 both stop after the start
        // cell. A goal equal to the start is still found, since it is recognised above.
        if (m_openCount == 0 || m_iterations >= maxIterations) {
            abortSearch();
            return;
        }
        // Tested last, so a search begun in a step whose budget is spent still expands one cell.
        // The open list and the nodes stay as they are for the next call.
        if (m_stepIterations >= std::min(m_iterationsPerTick, maxStepExpansions))
            return;
    }
}

i32 AStar::heuristic(i32 column, i32 row) const {
    if (m_goal >= m_nodes.size())
        return 0;
    const SearchNode& goal = m_nodes[m_goal];
    // Counts the straight cells to the goal at 10 each: 3 columns and 4 rows away give 70. A
    // diagonal offset counts as two cells, 20, while the default diagonal move starts at 14, so
    // the estimate can exceed the real cost.
    const i64 cells = std::abs(static_cast<i64>(goal.column) - column) + std::abs(static_cast<i64>(goal.row) - row);
    return static_cast<i32>(std::min<i64>(10 * cells, INT32_MAX));
}

i32 AStar::stepCost(i32 dx, i32 dy, i32 column, i32 row) const {
    const i32 base = m_stepTable[dx + 1][dy + 1];
    const i32 v = value(column, row);
    // The surcharge of a costly cell wraps as a byte: a cell cheaper than
    // 100 costs nearly 256 more, which keeps searches off enclosed cells.
    const f32 quotient =
        20.0f * static_cast<f32>(v - 100) / static_cast<f32>(static_cast<i32>(m_unpassableCost) - 100);
    // With an unpassable cost of 200, a value of 150 gives 10, while 90 gives -2, which wraps to
    // 254. An unpassable cost of 100 divides by zero; the result isn't finite and the surcharge
    // stays 0.
    u8 extra = 0;
    if (std::isfinite(quotient))
        extra = static_cast<u8>(static_cast<u32>(static_cast<i32>(quotient)) & 0xffu);
    const bool onGround = value(column, row - 1) >= m_unpassableCost ||
                          (m_treatWallsAsGround && (value(column - 1, row) >= m_unpassableCost ||
                                                    value(column + 1, row) >= m_unpassableCost));
    const i64 perUnit = onGround ? m_groundCost.x : m_groundCost.y;
    // A diagonal move pays the per-cell cost twice: base 14, surcharge 10 and 3 per cell give 30.
    const i64 cost = static_cast<i64>(base) + extra + (std::abs(dx) + std::abs(dy)) * perUnit;
    return static_cast<i32>(std::clamp<i64>(cost, INT32_MIN, INT32_MAX));
}

void AStar::finishSearch() {
    // The cells are read afresh by the next slice.
    m_cells = nullptr;
    if (m_queue.empty())
        return;
    const PoolHandle front = m_queue.front();
    // The front goes before the report, so a request made from inside the report meets a queue
    // without the finished entry.
    m_queue.erase(m_queue.begin());
    m_pathNodes.clear();
    if (m_found && m_goal != noNode) {
        for (u32 at = m_goal; at != noNode; at = m_nodes[at].parent) {
            m_pathNodes.push_back(at);
            if (at == m_start)
                break;
        }
        std::reverse(m_pathNodes.begin(), m_pathNodes.end());
    }
    if (auto* finder = static_cast<Pathfinder*>(liveComponent(Pathfinder::s_componentType.id, front))) {
        // A failed search hands out no partial path and no stale one.
        finder->m_path.clear();
        const CollisionGrid* bound = grid();
        if (m_found && bound) {
            finder->m_path.reserve(m_pathNodes.size());
            for (u32 at : m_pathNodes)
                finder->m_path.push_back(bound->cellCenter(static_cast<i32>(m_nodes[at].column),
                                                           static_cast<i32>(m_nodes[at].row)));
        }
        // The report may start another search at once through request(), which resets m_found and
        // m_pathNodes, so nothing of this search may be read after it.
        finder->onSearchDone(m_found);
    }
    startNext();
}

// Reads the grid itself and not the cells taken for a search, so it doesn't depend on one running.
// The value has to be strictly below the limit; with checkSurrounding, one such cell among the
// point's own and its eight neighbours is enough.
bool AStar::isBelow(const V2f& point, bool checkSurrounding, i32 limit) const {
    const CollisionGrid* bound = grid();
    if (!bound || !bound->built())
        return false;
    const V2i cell = bound->worldToCell(point);
    if (static_cast<u32>(cell.x) >= bound->columns() || static_cast<u32>(cell.y) >= bound->rows())
        return false;
    if (!checkSurrounding)
        return static_cast<i32>(bound->cellValue(cell.x, cell.y)) < limit;
    for (i32 dx = -1; dx <= 1; ++dx)
        for (i32 dy = -1; dy <= 1; ++dy) {
            const i32 c = cell.x + dx;
            const i32 r = cell.y + dy;
            if (static_cast<u32>(c) < bound->columns() && static_cast<u32>(r) < bound->rows() &&
                static_cast<i32>(bound->cellValue(c, r)) < limit)
                return true;
        }
    return false;
}

bool AStar::isPassable(const V2f& point, bool checkSurrounding, u8 threshold) const {
    return isBelow(point, checkSurrounding, threshold);
}

void AStar::debugDraw() const {
    const CollisionGrid* bound = grid();
    if (!bound || m_nodes.empty())
        return;
    const f32 half = bound->cellSize() * 0.5f;
    const auto square = [&](u32 index, const color4f& colour) {
        if (index >= m_nodes.size())
            return;
        const SearchNode& node = m_nodes[index];
        const V2f c = bound->cellCenter(static_cast<i32>(node.column), static_cast<i32>(node.row));
        const V2f corners[4] = {V2f(c.x - half, c.y + half), V2f(c.x + half, c.y + half), V2f(c.x + half, c.y - half),
                                V2f(c.x - half, c.y - half)};
        drawPolygonOutline(corners, 4, colour);
    };
    for (u32 index : m_closed) {
        // Red grows with the estimate: h 30 of a highest 120 gives 0.25, and the goal cell, with h
        // 0, is black.
        const f32 share = m_maxH > 0.0f ? static_cast<f32>(m_nodes[index].h) / m_maxH : 0.0f;
        square(index, color4f(std::clamp(share, 0.0f, 1.0f), 0.0f, 0.0f, 0.9f));
    }
    for (const OpenEntry& entry : m_open) {
        const SearchNode& node = m_nodes[entry.node];
        if (node.stamp == openStamp && node.filing == entry.filing)
            square(entry.node, color4f(0.7f, 0.7f, 0.0f, 0.9f));
    }
    for (u32 index : m_pathNodes)
        square(index, color4f(0.0f, 0.7f, 0.0f, 1.0f));
    if (m_start != noNode && m_goal != noNode && m_start < m_nodes.size() && m_goal < m_nodes.size()) {
        const SearchNode& s = m_nodes[m_start];
        const SearchNode& g = m_nodes[m_goal];
        drawCircle(bound->cellCenter(static_cast<i32>(s.column), static_cast<i32>(s.row)),
                   color4f(1.0f, 0.0f, 1.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, half, 7.0f);
        drawCircle(bound->cellCenter(static_cast<i32>(g.column), static_cast<i32>(g.row)),
                   color4f(1.0f, 0.0f, 0.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, half, 7.0f);
    }
}

} // namespace TUL
