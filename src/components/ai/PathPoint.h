#pragma once
// One point of a route or path. Points whose flag is clear stay in their
// list and are passed over when a cursor moves on, so a drawing can still
// show what was skipped.
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

struct PathPoint {
    V2f position{0.0f, 0.0f};
    bool enabled = true;
    i32 kind = 0;
};

} // namespace TUL
