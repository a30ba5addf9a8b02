// Compiled with -falign-functions=64 -falign-loops=64, jumps kept inside
// 32-byte blocks, and no loop vectorising: the packed loops stay scalar, as
// one update per object is (CMakeLists.txt).
#include "References.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "utils/MathUtils.h"

namespace KestraneBench::Reference {

using namespace TUL;

// `values` must hold at least `count` floats; a count of zero writes nothing.
void addToPacked(f32* values, u32 count) {
    for (u32 i = 0; i < count; ++i)
        values[i] += fixedStep;
}

// Each step moves on by sizeof(WideRecord) bytes to touch one float, so compared with addToPacked
// the adds are equal and only the memory stride differs.
void addToRecords(WideRecord* records, u32 count) {
    for (u32 i = 0; i < count; ++i)
        records[i].value += fixedStep;
}

// Starts with unit scale and no shear. compose reads only the cosine and sine, so code that
// changes `rotation` later must refresh both or the world transform keeps the old angle.
Local makeLocal(f32 x, f32 y, f32 rotation) {
    return Local{x, y, rotation, std::cos(rotation), std::sin(rotation), 1.0f, 1.0f, 0.0f, 0.0f};
}

namespace {

// The engine's composition (parent T R H S), with the kept cosine and sine.
inline Affine compose(const Affine& m, const Local& l) {
    Affine r;
    const f32 tx = m.tx + (l.x * m.a + l.y * m.c);
    const f32 ty = m.ty + (l.x * m.b + l.y * m.d);
    const f32 k = l.cosine, s = l.sine;
    // r0 and r1 are the images of the local x and y axes. Under an identity parent a quarter turn
    // (k = 0, s = 1) gives r0 = (0, 1) and r1 = (-1, 0).
    f32 r0x = m.a * k + m.c * s, r0y = m.b * k + m.d * s;
    f32 r1x = m.c * k - m.a * s, r1y = m.d * k - m.b * s;
    if (l.shearX != 0.0f || l.shearY != 0.0f) {
        // Both sheared axes are computed from the unsheared ones before either is overwritten;
        // updating in place would feed the first shear into the second.
        const f32 h0x = r0x + r1x * l.shearY, h0y = r0y + r1y * l.shearY;
        const f32 h1x = r1x + r0x * l.shearX, h1y = r1y + r0y * l.shearX;
        r0x = h0x, r0y = h0y, r1x = h1x, r1y = h1y;
    }
    r.a = r0x * l.scaleX, r.b = r0y * l.scaleX;
    r.c = r1x * l.scaleY, r.d = r1y * l.scaleY;
    r.tx = tx, r.ty = ty;
    return r;
}

} // namespace

// `parent` and `world` must be at least as long as `local`. A negative parent marks a root, and a
// parent's index must be below its child's, so that the child reads the matrix already computed in
// this frame.
void PlainForest::frame(f32 dx, f32 dy) {
    for (u32 r : rootIndex)
        local[r].x += dx, local[r].y += dy;
    const Affine identity;
    const std::size_t count = local.size();
    for (std::size_t i = 0; i < count; ++i)
        world[i] = compose(parent[i] < 0 ? identity : world[static_cast<std::size_t>(parent[i])], local[i]);
}

// Writes 30 floats per sprite, so `out` needs room for 30 × count; two sprites return 60.
// `frameCount` must not be zero when there are sprites, as it divides the sprite index.
std::size_t fillSpriteBatch(f32* out, const M23f* transforms, u32 count, const f32 corners[8], f32 z,
                            const f32* frames, u32 frameCount) {
    // The two triangles of the quad: corners 0 1 2, then 2 1 3.
    static constexpr u32 order[6] = {0, 1, 2, 2, 1, 3};
    f32* const start = out;
    for (u32 i = 0; i < count; ++i) {
        const f32* t = MathUtils::m23Data(transforms[i]);
        const f32* uv = frames + 8 * (i % frameCount);
        f32 x[4], y[4];
        // Each corner is transformed once here, then copied out by index, since corners 1 and 2
        // belong to both triangles.
        for (u32 j = 0; j < 4; ++j) {
            x[j] = t[0] * corners[2 * j] + t[2] * corners[2 * j + 1] + t[4];
            y[j] = t[1] * corners[2 * j] + t[3] * corners[2 * j + 1] + t[5];
        }
        for (u32 j : order) {
            *out++ = x[j];
            *out++ = y[j];
            *out++ = z;
            *out++ = uv[2 * j];
            *out++ = uv[2 * j + 1];
        }
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace KestraneBench::Reference

namespace KestraneBench::Reference {

namespace {

// The standard heap keeps its greatest element in front, so "greater" here means later: the
// smallest f pops first, and on equal f the lower order. Orders are unique within a search, which
// makes the path repeatable.
bool gridSearchLater(const GridSearchScratch::Entry& a, const GridSearchScratch::Entry& b) {
    return a.f != b.f ? a.f > b.f : a.order > b.order;
}

} // namespace

// `start` and `goal` must be indices inside the grid. The value of the start cell is not tested.
// If start equals goal the path is that one cell; if the goal can't be reached it stays empty.
void gridSearch(const u8* values, u32 columns, u32 rows, u32 start, u32 goal, u8 unpassable,
                GridSearchScratch& scratch, std::vector<u32>& path) {
    path.clear();
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    if (scratch.cells.size() < count)
        scratch.cells.resize(count, GridSearchScratch::Cell{0, 0, 0, 0, 0, 0});
    // Two new stamps per search (1 and 2, then 3 and 4) make marks left by earlier searches match
    // neither state, so the cells need no clearing.
    const u32 open = scratch.stamp + 1;
    const u32 closed = scratch.stamp + 2;
    scratch.stamp += 2;
    // A negative coordinate turns into a huge unsigned number and fails the range test. Outside
    // cells read 255, which blocks for every possible `unpassable`.
    const auto value = [&](i32 c, i32 r) -> u8 {
        return static_cast<u32>(c) < columns && static_cast<u32>(r) < rows
                   ? values[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * columns]
                   : 255;
    };
    const i32 gc = static_cast<i32>(goal % columns);
    const i32 gr = static_cast<i32>(goal / columns);
    std::vector<GridSearchScratch::Entry>& heap = scratch.heap;
    heap.clear();
    u32 order = 0;
    u32 openCount = 0;
    // The cell's f must be set before this call, because the entry copies it. Raising `filing`
    // makes the cell's older heap entries stale, while `openCount` counts cells, not entries.
    const auto push = [&](u32 at) {
        GridSearchScratch::Cell& cell = scratch.cells[at];
        if (cell.stamp != open) {
            cell.stamp = open;
            ++openCount;
        }
        ++cell.filing;
        heap.push_back(GridSearchScratch::Entry{cell.f, order++, at, cell.filing});
        std::push_heap(heap.begin(), heap.end(), gridSearchLater);
    };
    GridSearchScratch::Cell& first = scratch.cells[start];
    first.g = first.h = first.f = 0;
    first.parent = 0xffffffffu;
    push(start);
    const f32 span = static_cast<f32>(static_cast<i32>(unpassable) - 100);
    while (openCount) {
        std::pop_heap(heap.begin(), heap.end(), gridSearchLater);
        const GridSearchScratch::Entry top = heap.back();
        heap.pop_back();
        GridSearchScratch::Cell& current = scratch.cells[top.cell];
        // Skips entries replaced by a better filing and cells already closed.
        if (current.stamp != open || current.filing != top.filing)
            continue;
        --openCount;
        current.stamp = closed;
        if (top.cell == goal) {
            for (u32 at = goal; at != 0xffffffffu; at = scratch.cells[at].parent)
                path.push_back(at);
            std::reverse(path.begin(), path.end());
            return;
        }
        const i32 c = static_cast<i32>(top.cell % columns);
        const i32 r = static_cast<i32>(top.cell / columns);
        for (i32 dx = -1; dx <= 1; ++dx)
            for (i32 dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy)
                    continue;
                const i32 nx = c + dx, ny = r + dy;
                const u8 v = value(nx, ny);
                if (v >= unpassable)
                    continue;
                // A diagonal needs both cells beside it passable: going from (5, 5) to (6, 6)
                // tests (6, 5) and (5, 6).
                if (dx && dy && (value(nx, r) >= unpassable || value(c, ny) >= unpassable))
                    continue;
                const u32 at = static_cast<u32>(nx) + static_cast<u32>(ny) * columns;
                GridSearchScratch::Cell& next = scratch.cells[at];
                if (next.stamp == closed)
                    continue;
                const f32 q = 20.0f * static_cast<f32>(static_cast<i32>(v) - 100) / span;
                // With `unpassable` 200, value 150 adds 10, while value 0 gives -20, whose low
                // byte adds 236. A zero span makes q infinite, and the extra is then 0.
                const i32 extra = std::isfinite(q) ? static_cast<i32>(static_cast<u32>(static_cast<i32>(q)) & 0xffu) : 0;
                const i32 g = current.g + ((dx && dy) ? 14 : 10) + extra;
                if (next.stamp != open) {
                    next.g = g;
                    next.parent = top.cell;
                    next.h = 10 * (std::abs(gc - nx) + std::abs(gr - ny));
                    next.f = g + next.h;
                    push(at);
                } else if (g < next.g) {
                    next.parent = top.cell;
                    next.g = g;
                    next.f = g + next.h;
                    push(at);
                }
            }
    }
}

} // namespace KestraneBench::Reference
