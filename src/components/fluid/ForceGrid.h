#pragma once
// The level's grid of wind forces. It lies over the game camera's world
// frame and holds, per square cell, the static wind authored in the editor
// (kept in a force-grid resource) and the dynamic wind that brushes and
// gusts write at run time, which the grid fades out by itself under the
// cameras once per frame.
//
//   <node name="forceGrid"><ForceGrid cellSize="6" resourceName="staticgrid0" /></node>
//
// A level has one grid, the one of the node "forceGrid"; everything blown
// by the wind samples it. The cell of column c and row r (row 0 at the
// bottom) covers the square of edge cellSize centred on
// (c * cellSize - originOffset.x, r * cellSize - originOffset.y).
//
// Readers hold the grid by pool handle: a grid that went with its level is
// never read.
#include <vector>
#include <box2d/box2d.h>
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

class TiXmlNode;

namespace TUL {

class Camera2D;
class ForceGridResource;

// Which force of a cell a reader wants ("ForceType" in level files).
enum class ForceType : u32 {
    combinedForce = 0,  // static plus dynamic
    staticForce = 1,
    dynamicForce = 2,
};

// The box query of clearBlockedCells: it flags the corners of one cell that
// lie inside static geometry of the grid's categories, and clears the
// cell's force once all four are covered (by one fixture or by several).
class ForceGridCallback : public b2QueryCallback {
public:
    ~ForceGridCallback() override = default;
    bool ReportFixture(b2Fixture* fixture) override;

    bool corner[4] = {false, false, false, false};
    bool covered = false;
    V2f force{0.0f, 0.0f};
    // Physics units: lower-left, upper-right, upper-left, lower-right.
    V2f points[4];
    u16 categoryMask = 0;
};

class ForceGrid : public Spatial2d {
    TUL_COMPONENT(ForceGrid, Spatial2d)
public:
    // Nine floats, in this order (the force-grid texture uploads them).
    struct Cell {
        V2f staticForce{0.0f, 0.0f};
        // |staticForce|; every writer of staticForce sets it again.
        f32 staticMagnitude = 0.0f;
        // What the particle affectors measure the cell's force against.
        f32 referenceMagnitude = 0.0f;
        // Read by nothing; the largest float in a fresh cell.
        f32 spare = 3.4028235e38f;
        // Engine time at which the dynamic force begins to fade; 0: none
        // pending.
        f32 fadeStart = 0.0f;
        f32 fadeDuration = 0.0f;
        V2f dynamicForce{0.0f, 0.0f};
    };

    // Cell indices: first column, first row, end column, end row (the ends
    // are exclusive).
    struct CellRange {
        u32 firstColumn = 0;
        u32 firstRow = 0;
        u32 endColumn = 0;
        u32 endRow = 0;
    };

    struct Def : Spatial2d::Def {
        f32 cellSize = 6.0f;
        FixedSymbol resourceName = FixedSymbol("staticgrid0");
        FixedSymbolArray filterCategory{FixedSymbol("environment")};
    };

    ForceGrid() : Spatial2d(&s_componentType) {}

    // Stage 0 zeroes originOffset and forgets the cells of a previous use;
    // stage 1 builds; stage 3 sends the node's "onAddToScene" with the grid.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Writes the static forces back into the resource when they were
    // changed since the build (the resource keeps its own cells and forces
    // otherwise), then the component as every component is saved.
    bool saveXml(TiXmlNode* parent, bool ignoreTemplate) override;

    // Phase 512.
    void update(u32 phase);

    // The cell at the world position (u and v rounded half away from zero);
    // false, and *out untouched, outside the grid or for a position or cell
    // size that gives no finite index.
    bool findCell(const V2f& position, Cell** out);
    // The cell's force of that type; (0, 0) outside the grid or for an
    // unknown type.
    V2f force(V2f position, ForceType type);
    // Bilinear over the four cells around the position; (0, 0) unless
    // 0 <= u < columns - 2 and 0 <= v < rows - 2.
    V2f interpolatedForce(V2f position, ForceType type);
    // The cells under a rectangle (left, bottom, right, top), clamped to
    // the grid; a rectangle wholly left of or below it still visits one
    // column or row.
    CellRange cellRange(const V4f& rectangle) const;
    // The cells under the camera's view, grown by one cell on every side.
    CellRange cameraCellRange(const Camera2D* camera) const;
    // Fades the dynamic force of the cells under the cameras.
    void fadeDynamicForces();
    // Zeroes the static force of every cell whose four corners lie inside
    // static geometry of the filter categories (an editor action).
    void clearBlockedCells();
    // Lays the grid over "camera1"'s world frame and fills the static forces
    // from the resource; all dynamic wind is dropped.
    void build();
    // Goes up each time the cell array is laid out anew (a build, a reused
    // slot's fresh start): a writer that remembers cells by index keeps the
    // count with them and drops them once it changed.
    u32 buildCount() const { return m_buildCount; }

    // The names of the categories that share a bit with categoryMask.
    FixedSymbolArray category() const;
    void setCategory(FixedSymbolArray names);

    // Registers "ForceType"; safe to call again.
    static void registerForceType();

    // The game's global grid, which the wind sounds sample; null once it
    // went with its level.
    static void setGlobal(ForceGrid* grid);
    static ForceGrid* global();

    std::vector<Cell> cells;
    V2f originOffset{0.0f, 0.0f};
    u32 columns = 0;
    u32 rows = 0;
    f32 cellSize = 6.0f;
    u16 categoryMask = 0;
    FixedSymbol resourceName = FixedSymbol("staticgrid0");

private:
    // Whether every cell's static force is still the one build took from
    // the resource.
    bool staticForcesAsBuilt(const ForceGridResource& resource) const;
    // The cell's force of the type, (0, 0) for an unknown type.
    static V2f forceOf(const Cell& cell, ForceType type);

    // Whether the last build laid the grid over a camera with a usable cell
    // size; a grid that could not be built never writes its (missing) cells
    // over the resource's forces.
    bool m_built = false;
    u32 m_buildCount = 0;
    static PoolHandle s_global;
};

} // namespace TUL
