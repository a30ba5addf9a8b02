#pragma once
// Where a block (laid-out text, a snapped node) sits relative to its
// origin or its frame. The values are those of the "Geometry" enumeration
// that level files store.
#include "core/Types.h"

namespace TUL::Geometry {

enum Alignment : i32 {
    Center = 0,
    Left = 1,
    Top = 2,
    Right = 3,
    Bottom = 4,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

} // namespace TUL::Geometry
