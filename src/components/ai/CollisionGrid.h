#pragma once
// The navigation map of a level: a rectangle of square cells over the
// first camera's world frame, one byte per cell, marked from the physics
// world. A cell is blocked (255; 236 under a blocked cell, 227 as a floor
// surface below a free one), free (100; 150 near walls, 50 when enclosed)
// or holds the largest cost of the terrains over it, adjusted by its
// neighbourhood alike. The path search on the same node reads the cells.
//
//   <node name="collisionGrid"><CollisionGrid cellSize="10" collisionCategory="environment" />
//       <AStar /></node>
//
// Marking asks the world, per cell, for the fixtures whose bounds touch the
// cell's square, filters them (sensors, categories, Terrain and
// CollisionGridUpdate of their node, moving bodies), tests the rest
// exactly against the square, then adjusts each cell by how many blocked
// cells surround it. Moving bodies have only their neighbourhood re-marked
// (markAround, from CollisionGridUpdate).
//
// The world's y axis points up: row + 1 is the row above. Every lookup
// outside the grid, and every point whose cell number is no 32-bit integer
// (far away, or not a number), gives outsideValue. A cell size that is not
// above 0, is no number, or would make more cells than the grid allocates
// (2^26, far beyond any level's grid) is refused with a log line: the grid keeps its cells and its cell
// size (a fresh grid the default one).
#include <vector>
#include <box2d/box2d.h>
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"
#include "core/Rect2f.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"

namespace TUL {

// A rectangle of cells; the ends are exclusive.
struct CellRegion {
    i32 firstColumn = 0;
    i32 firstRow = 0;
    i32 endColumn = 0;
    i32 endRow = 0;
};

// The area query of one cell of a marking run: it keeps the largest value
// the cell's fixtures give and stops at the first plain blocking one.
class CollisionGridCallback : public b2QueryCallback {
public:
    ~CollisionGridCallback() override = default;
    bool ReportFixture(b2Fixture* fixture) override;

    u16 category = 0;
    u16 excludeMask = 0;
    // The cell centre in physics units.
    b2Vec2 point{0.0f, 0.0f};
    u32 cell = 0;
    // The full dotted name of the grid's node, which a Terrain may name.
    Symbol gridPath;
    u8 value = 0;
    // The cell's square: `box` around the origin, placed at `point`.
    b2Transform transform;
    b2PolygonShape box;
};

class CollisionGrid : public Spatial2d {
    TUL_COMPONENT(CollisionGrid, Spatial2d)
public:
    // The size comes from the camera, never from the definition.
    struct Def : Spatial2d::Def {
        f32 cellSize = 10.0f;
        bool visible = false;
        FixedSymbolArray collisionCategory;
        FixedSymbolArray excludeMask;
    };

    // The value of every lookup outside the grid (and of unmarked cells).
    static constexpr u8 outsideValue = 255;

    CollisionGrid() : Spatial2d(&s_componentType) {}

    // Stage 0 and 1 empty the cells; stage 3 builds over the first camera's
    // world frame, marks, and sends "onAddToScene" on the node with the
    // grid. Without a camera (or with a frame the cell size can't cover)
    // the grid stays empty, says so once, and sends nothing.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // The cell size first (rebuilding a built grid with the categories in
    // force before this definition), then visible and the categories.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void setSize(const V2f& size) override;

    // Phase 8192: draws the cells under the cameras while visible and the
    // engine's debug flag is on.
    void update(u32 phase);

    f32 cellSize() const { return m_cellSize; }
    // Refused (logged, nothing changes) unless the value gives a grid; a
    // built grid is laid out and marked again, without "onAddToScene".
    void setCellSize(f32 value);
    // The category names of the stored masks; they apply from the next
    // marking on.
    FixedSymbolArray category() const;
    void setCategory(const FixedSymbolArray& names);
    FixedSymbolArray excludeMask() const;
    void setExcludeMask(const FixedSymbolArray& names);
    u16 categoryBits() const { return m_category; }
    u16 excludeBits() const { return m_excludeMask; }
    // Marks every cell again; the size stays.
    void refresh() { markAll(); }
    // The value of the cell under the pointer's world position, as the
    // editor's current tool last computed it.
    u8 debugCellAtCursor() const;

    // Column and row of the cell holding the point, truncated toward zero
    // (so a point less than a cell left of the grid is in column 0). A
    // number that is no 32-bit integer saturates (not a number: the
    // smallest); any negative or too large one is outside.
    V2i worldToCell(const V2f& point) const;
    V2f cellCenter(i32 column, i32 row) const;
    // outsideValue outside the grid.
    u8 cellValue(i32 column, i32 row) const;

    // Marks the region's cells (clamped to the grid) from the world, then
    // adjusts them by their neighbourhood.
    void markRegion(const CellRegion& region);
    // Marks the cells under each world rectangle, two cells wider on every
    // side, so the neighbours of changed cells are adjusted too.
    void markAround(const std::vector<Rect2f>& rectangles);
    void markAll();
    // Lays the grid over the first camera's world frame: size, node at the
    // frame's centre, every cell blocked. False (logged, nothing changed)
    // without a camera or with a frame the cell size can't cover.
    bool resize();
    // resize and markAll, on a built grid only.
    void rebuild();
    void drawCells() const;

    u32 columns() const { return m_columns; }
    u32 rows() const { return m_rows; }
    const std::vector<u8>& cells() const { return m_cells; }
    bool built() const { return !m_cells.empty(); }
    f32 halfWidth() const { return m_halfWidth; }
    f32 halfHeight() const { return m_halfHeight; }

    bool visible = false;

private:
    // The columns and rows of a frame of width and height at the cell
    // size; false (logged) when they make more cells than a grid allocates.
    bool countCells(f32 width, f32 height, f32 cellSize, u32& columns, u32& rows) const;
    void emptyCells();
    V2f origin() const;
    const char* nodeName() const;

    std::vector<u8> m_cells;
    u32 m_columns = 0;
    u32 m_rows = 0;
    f32 m_halfWidth = 0.0f;
    f32 m_halfHeight = 0.0f;
    f32 m_cellSize = 10.0f;
    f32 m_halfCell = 5.0f;
    u16 m_category = 0;
    u16 m_excludeMask = 0;
};

} // namespace TUL
