#pragma once
// Where a laid-out block of text sits relative to its origin. The values
// are those of the "Geometry" enumeration that labels store in level files.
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
