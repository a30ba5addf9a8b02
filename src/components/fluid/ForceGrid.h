#pragma once
// STAND-IN for the force grid component until the force grid and wind
// subsystem lands (type name kept): a grid of cells over a rectangle of the
// world centred on its node, each cell carrying two force vectors (the
// grid's static wind and the wind that moves through it) whose sum is the
// wind at that point. The static forces come from a force-grid resource.
//
// One grid is the game's global grid, which the wind sounds sample; it is
// held by handle, so a grid that went with its level is never read.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class ForceGridResource;

// Which force of a cell a reader takes (the property enumeration
// "ForceType"): the static wind plus the moving one, or either alone.
enum ForceType : i32 { combinedForce = 0, staticForce = 1, dynamicForce = 2 };

class ForceGrid : public Component {
    TUL_COMPONENT(ForceGrid, Component)
public:
    struct Cell {
        V2f force{0.0f, 0.0f};
        V2f flow{0.0f, 0.0f};
    };

    struct Def : Component::Def {
        // World size of the grid.
        V2f size{1000.0f, 1000.0f};
    };

    ForceGrid() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Columns by rows of empty cells.
    void resize(u32 columns, u32 rows);
    // The resource's size and forces (as the cells' static forces).
    void load(const ForceGridResource& resource);
    // The cell at the world position when it lies inside the grid; false
    // (and *out null) otherwise.
    bool findCell(V2f world, Cell** out);
    // The force of the cell under the position by type; (0, 0) outside the
    // grid or for a type that names no force.
    V2f force(V2f world, ForceType type);

    static void setGlobal(ForceGrid* grid);
    // The global grid while it lives, else null.
    static ForceGrid* global();

    V2f size{1000.0f, 1000.0f};
    u32 columns = 0;
    u32 rows = 0;
    std::vector<Cell> cells;

private:
    static PoolHandle s_global;
};

} // namespace TUL
