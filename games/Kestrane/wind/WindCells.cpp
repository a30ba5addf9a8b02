/*
 * Ties remembered cell indices to one layout of the level's force grid, using a handle for the
 * grid's life and its build count for the layout. Painters turn cell pointers into indices with
 * cellIndex, ask keepCells before reusing them and get pointers back through cellAt.
 */
#include "Kestrane/wind/WindCells.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"

namespace TulvarGames {

using namespace TUL;

void WindGridBinding::bindLevelGrid() {
    clear();
    // Looking the name up creates no symbol: a level without the node has
    // none to find.
    const Symbol name = Symbol::find("forceGrid");
    Node* holder = name.empty() ? nullptr : Node::lookup(name);
    if (!holder) return;
    if (Component* grid = ComponentManager::findComponent(ForceGrid::s_componentType.id, holder->components())) {
        m_grid = grid->handle();
        m_build = static_cast<ForceGrid*>(grid)->buildCount();
    }
}

ForceGrid* WindGridBinding::grid() const { return Actions::liveComponent<ForceGrid>(m_grid); }

// With build 3 stored and the grid now at 4, this answers false once, stores 4 and then answers
// true. Without a live grid it answers false on every call.
bool WindGridBinding::keepCells() {
    const ForceGrid* bound = grid();
    const u32 build = bound ? bound->buildCount() : 0;
    if (bound && build == m_build) return true;
    m_build = build;
    return false;
}

bool cellIndex(const ForceGrid& grid, const ForceGrid::Cell* cell, u32& index) {
    if (!cell || grid.cells.empty()) return false;
    const ForceGrid::Cell* first = grid.cells.data();
    // One past the last cell is already outside.
    if (cell < first || cell >= first + grid.cells.size()) return false;
    index = static_cast<u32>(cell - first);
    return true;
}

ForceGrid::Cell* cellAt(ForceGrid& grid, u32 index) {
    return index < grid.cells.size() ? &grid.cells[index] : nullptr;
}

} // namespace TulvarGames
