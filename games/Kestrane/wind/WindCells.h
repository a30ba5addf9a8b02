#pragma once
// What the wind painters share: the grid they paint into, held so that
// remembered cells never outlive the cell array they were taken from, and
// the sampling of a node's area over the grid.
//
// Cells are remembered by index together with the grid's handle and build
// count. A grid that went with its level, or that laid its cells out anew
// (a Def applied with re-initialisation), makes every remembered index
// meaningless; the painters check before each use.
#include <cmath>
#include "components/fluid/ForceGrid.h"
#include "core/MathTypes.h"
#include "core/Rect2f.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class WindGridBinding {
public:
    // Binds the grid of the node "forceGrid", or nothing; the cells taken
    // so far belong to no grid.
    void bindLevelGrid();
    void clear() {
        m_grid = TUL::PoolHandle();
        m_build = 0;
    }
    // The bound grid while it lives, else null.
    TUL::ForceGrid* grid() const;
    // Whether cells remembered until now still belong to the bound grid's
    // current layout. Afterwards they do (the caller drops the old ones on
    // false), so the next call answers true until the grid changes again.
    bool keepCells();

private:
    TUL::PoolHandle m_grid;
    TUL::u32 m_build = 0;
};

// The index of a cell of the grid's array, or false for a pointer outside it.
bool cellIndex(const TUL::ForceGrid& grid, const TUL::ForceGrid::Cell* cell, TUL::u32& index);
// The cell of an index, or null when the array is shorter.
TUL::ForceGrid::Cell* cellAt(TUL::ForceGrid& grid, TUL::u32 index);

// Calls visit(V2f) for the sample points (min x + i * step, min y + j * step)
// of the bounds, i and j from 0 while the point is within the bounds, that
// can lie in one of the grid's cells. Points beyond the grid are skipped
// without being counted, so a huge area costs no more than the grid it
// overlaps. A step that is not a positive finite number, or bounds that are
// not finite, give no points.
template <class Visit> void forEachSamplePoint(const TUL::ForceGrid& grid, const TUL::Rect2f& bounds, TUL::f32 step,
                                               Visit&& visit) {
    using TUL::f32;
    using TUL::f64;
    const f32 cellSize = grid.cellSize;
    if (!(step > 0.0f) || !std::isfinite(step) || !(cellSize > 0.0f) || !std::isfinite(cellSize)) return;
    if (!std::isfinite(bounds.minX) || !std::isfinite(bounds.minY) || !std::isfinite(bounds.maxX) ||
        !std::isfinite(bounds.maxY))
        return;
    // A cell's column rounds (x + originOffset.x) / cellSize to the nearest
    // index: the grid covers [-0.5, columns - 0.5) cells from its origin.
    // One step of slack on each side; findCell decides in the end.
    auto span = [&](f32 low, f32 high, f32 offset, TUL::u32 count, f64& first, f64& last) {
        const f64 gridLow = (-0.5 * static_cast<f64>(cellSize)) - static_cast<f64>(offset);
        const f64 gridHigh = (static_cast<f64>(count) - 0.5) * static_cast<f64>(cellSize) - static_cast<f64>(offset);
        first = std::fmax(0.0, std::floor((gridLow - static_cast<f64>(low)) / static_cast<f64>(step)) - 1.0);
        last = std::floor((std::fmin(gridHigh, static_cast<f64>(high)) - static_cast<f64>(low)) /
                          static_cast<f64>(step)) +
               1.0;
    };
    f64 firstI = 0.0, lastI = 0.0, firstJ = 0.0, lastJ = 0.0;
    span(bounds.minX, bounds.maxX, grid.originOffset.x, grid.columns, firstI, lastI);
    span(bounds.minY, bounds.maxY, grid.originOffset.y, grid.rows, firstJ, lastJ);
    for (f64 i = firstI; i <= lastI; i += 1.0) {
        const f32 x = bounds.minX + static_cast<f32>(i) * step;
        if (!(x <= bounds.maxX)) break;
        for (f64 j = firstJ; j <= lastJ; j += 1.0) {
            const f32 y = bounds.minY + static_cast<f32>(j) * step;
            if (!(y <= bounds.maxY)) break;
            visit(TUL::V2f(x, y));
        }
    }
}

} // namespace TulvarGames
