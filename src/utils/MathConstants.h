#pragma once
// The single-precision constants that every part of the engine computes
// with, so conversions between radians and degrees give the same bits
// everywhere. Angles are radians inside the engine; degrees appear only in
// text forms, editor edits and degree-valued settings.
#include "core/Types.h"

namespace TUL::Math {

inline constexpr f32 pi = 3.14159274f;        // 0x40490FDB
inline constexpr f32 twoPi = 6.28318548f;     // 0x40C90FDB
inline constexpr f32 halfPi = 1.57079637f;    // 0x3FC90FDB
inline constexpr f32 quarterPi = 0.785398185f; // 0x3F490FDB
// 180 / pi in single precision (0x42652EE0), one unit in the last place
// below the float nearest to 180/π. With it pi converts to exactly 180.
inline constexpr f32 degreesPerRadian = 180.0f / pi;
// pi / 180 in single precision (0x3C8EFA35), also the float nearest to π/180.
inline constexpr f32 radiansPerDegree = pi / 180.0f;
inline constexpr f32 halfTurnDegrees = 180.0f;

// Degrees read from text (rotation text forms, the editor's rotation edit)
// become radians in double precision with this factor and are rounded to
// single precision once, so "90" reads as 1.57079625 (0x3FC90FDA), the
// float nearest to 1.5707963, whichever deliverable reads it.
inline constexpr f64 radiansPerDegreeText = 0.017453292;
inline f32 radiansFromDegreesText(f64 degrees) {
    return static_cast<f32>(degrees * radiansPerDegreeText);
}

} // namespace TUL::Math
