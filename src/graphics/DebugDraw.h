#pragma once
// STAND-IN for the render manager's debug drawing until the rendering
// pipeline lands: the calls keep their final form, and each queues its
// primitive into a list that nothing draws yet (tests read it).
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

// One queued debug primitive, as the caller handed it over.
struct DebugPrimitive {
    enum class Kind { Lines, Circle, Line };
    Kind kind = Kind::Lines;
    // Lines: the points untransformed; Line: from and to; Circle: the centre.
    std::vector<V2f> points;
    // Lines: a 2D affine transform, columns (x axis, y axis, translation).
    M32f transform{1.0f};
    color4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool closed = false;
    bool filled = false;
    f32 depth = 0.0f;
    V2f offset{0.0f, 0.0f};
    u32 layer = 0;
    f32 radius = 0.0f;
};

// Lines through the points: a loop when closed, a fan when filled; points
// are transformed, then offset.
void drawLines(const V2f* points, i32 count, const M32f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer);
// A two-point line at depth 7 on layer 52.
void drawLine(const V2f& from, const V2f& to, const color4f& colour);
// A closed 32-segment circle.
void drawCircle(const V2f& centre, const color4f& colour, bool filled, const V2f& offset, u32 layer, f32 radius,
                f32 depth);

// The closed outline of the rectangle's four corners at depth 7 on layer 52.
void drawRect(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour);

namespace DebugDraw {
// The primitives queued so far, in order.
std::vector<DebugPrimitive>& queued();
} // namespace DebugDraw

} // namespace TUL
