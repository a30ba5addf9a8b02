#pragma once
// The outline kinds that shapers generate and particle systems emit from;
// registered with the property system as the enumeration "Shape".
#include "core/Types.h"

namespace TUL::Geometry {

enum Shape : i32 {
    Line = 0,
    Point = 1,
    Circle = 2,
    CircleSquare = 3,
    Square = 4,
    CircleRim = 5,
    Path = 6,
    PathShape = 7,
    Triangle = 8,
    Forcegrid = 9,
};

} // namespace TUL::Geometry
