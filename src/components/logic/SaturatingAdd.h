#pragma once
// Progress counters add without wrapping: a sum beyond the range of an i32
// stays at the nearest limit, so a counter pushed by a huge step or by
// endless events never turns negative (or positive) by overflow.
#include <cmath>
#include <limits>
#include "core/Types.h"

namespace TUL {

inline i32 saturatingAdd(i32 value, i64 step) {
    const i64 sum = static_cast<i64>(value) + step;
    if (sum > std::numeric_limits<i32>::max())
        return std::numeric_limits<i32>::max();
    if (sum < std::numeric_limits<i32>::min())
        return std::numeric_limits<i32>::min();
    return static_cast<i32>(sum);
}

// Whole seconds of a time span, truncated toward zero and kept within the
// range of an i32; 0 for a span that is not a number.
inline i64 wholeSeconds(f32 seconds) {
    if (std::isnan(seconds))
        return 0;
    const f64 whole = std::trunc(static_cast<f64>(seconds));
    if (whole >= static_cast<f64>(std::numeric_limits<i32>::max()))
        return std::numeric_limits<i32>::max();
    if (whole <= static_cast<f64>(std::numeric_limits<i32>::min()))
        return std::numeric_limits<i32>::min();
    return static_cast<i64>(whole);
}

} // namespace TUL
