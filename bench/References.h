#pragma once
// The plain references the benchmarks time the engine against. They are
// compiled apart, in References.cpp, with every function and loop starting
// on a 64-byte boundary and no jump straddling a 32-byte one (see
// CMakeLists.txt): where the engine's code happens to push them can then
// never put a reference's loop across a fetch boundary and make it slower
// than the plain loop it stands for. Nothing here is inlined into a
// benchmark, so each reference is one call to code of a fixed layout.
#include <vector>
#include "BenchSupport.h"
#include "core/MathTypes.h"
#include "core/Types.h"

namespace KestraneBench::Reference {

// One add of the fixed step per element, as one update per component:
// kept scalar, so it does what a per-object update does.
void addToPacked(TUL::f32* values, TUL::u32 count);

// A record as wide as a pool object of the clock class, its value last.
struct WideRecord {
    unsigned char rest[sizeof(BenchClock) - sizeof(TUL::f32)];
    TUL::f32 value;
};
// The same adds over records of the pool's width.
void addToRecords(WideRecord* records, TUL::u32 count);

// ---- World transforms over plain arrays -------------------------------------------

struct Affine {
    TUL::f32 a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// A node's local transform as the engine keeps it: with the cosine and
// sine of its rotation, taken when the rotation is set.
struct Local {
    TUL::f32 x, y, rotation, cosine, sine, scaleX, scaleY, shearX, shearY;
};
Local makeLocal(TUL::f32 x, TUL::f32 y, TUL::f32 rotation);

// A forest in parent-before-child order: moving the roots and composing
// every node's world transform (the parent's world matrix times
// translation, rotation, shear and scale, as the engine composes them).
struct PlainForest {
    std::vector<TUL::i32> parent;
    std::vector<Local> local;
    std::vector<Affine> world;
    std::vector<TUL::u32> rootIndex;
    // Moves every root by (dx, dy) and recomputes every world transform.
    void frame(TUL::f32 dx, TUL::f32 dy);
};

// ---- Sprites --------------------------------------------------------------------------

// A batch filled as a minimal sprite renderer fills it: for sprite i, the
// four corners of the quad (x, y) moved by transform i, at depth z, with
// the texture coordinates of its frame, written as the two triangles of
// the quad (six vertices of x, y, z, u, v). `frames` holds the (u, v) of the
// four corners of each frame; sprite i shows frame i % frameCount.
// Returns the floats written.
std::size_t fillSpriteBatch(TUL::f32* out, const TUL::M23f* transforms, TUL::u32 count, const TUL::f32 corners[8],
                            TUL::f32 z, const TUL::f32* frames, TUL::u32 frameCount);

} // namespace KestraneBench::Reference

namespace KestraneBench::Reference {

// ---- Grid search -----------------------------------------------------------------------

// A* over a flat array of cell values (column + row × columns), eight
// moves a cell, no corner cut, cells at or above `unpassable` blocked:
// straight moves 10, diagonal 14, plus 20 × (v − 100) / (unpassable − 100)
// of the cell entered, cut to a byte; heuristic 10 × the Manhattan
// distance; a binary heap by f, then insertion order, a better g filed
// again behind its new f. The scratch arrays are kept between calls.
struct GridSearchScratch {
    struct Cell {
        TUL::i32 g, h, f;
        TUL::u32 parent, stamp, filing;
    };
    struct Entry {
        TUL::i32 f;
        TUL::u32 order, cell, filing;
    };
    std::vector<Cell> cells;
    std::vector<Entry> heap;
    TUL::u32 stamp = 0;
};
// The cells from start to goal, or none.
void gridSearch(const TUL::u8* values, TUL::u32 columns, TUL::u32 rows, TUL::u32 start, TUL::u32 goal,
                TUL::u8 unpassable, GridSearchScratch& scratch, std::vector<TUL::u32>& path);

} // namespace KestraneBench::Reference
