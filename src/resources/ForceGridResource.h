#pragma once
// A force grid: the static wind field of a level, one 2D force per cell,
// row-major (column c of row r is element r * columns + c). The level's
// resource file gives its size; the forces live in the level's ".bfg" file,
// a bare array of little-endian 32-bit float pairs.
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/Resource.h"

namespace TUL {

class ForceGridResource : public Resource {
public:
    struct Def : Resource::Definition {
        V2fArray forces;
        // Columns, then rows.
        V2u cells{166u, 166u};
        // Appended to the level part of the ".bfg" file name.
        FixedSymbol fileSuffix;
    };
    using Definition = Def;

    // The size a grid has when its element gives none.
    static constexpr u32 defaultColumns = 166;
    static constexpr u32 defaultRows = 166;
    // Sizes beyond this per side are refused: no level's grid comes near,
    // and a product of such sizes would wrap or ask for gigabytes.
    static constexpr u32 maxCellsPerSide = 4096;

    // The definition saving compares with: no forces, 166 x 166 cells.
    static const Def& defaultDef();

    explicit ForceGridResource(const Def& definition) { applyDefinition(definition); }

    // Forces, cells and suffix from the definition, and a copy of it kept.
    void applyDefinition(const Def& definition);
    // The kept copy; the grid component resizes and fills it when its level
    // is saved.
    Def* definition() override { return &stored; }

    // The reflected properties of the grid and of its definition.
    static void registerProperties();

    V2u cells{defaultColumns, defaultRows};
    V2fArray forces;
    FixedSymbol fileSuffix;

private:
    Def stored;
};

} // namespace TUL
