#include "graphics/DebugDraw.h"
#include "utils/MathUtils.h"

namespace TUL {

namespace DebugDraw {
std::vector<DebugPrimitive>& queued() {
    static std::vector<DebugPrimitive> primitives;
    return primitives;
}
} // namespace DebugDraw

void drawLines(const V2f* points, i32 count, const M32f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer) {
    DebugPrimitive primitive;
    primitive.kind = DebugPrimitive::Kind::Lines;
    if (points && count > 0) {
        primitive.points.assign(points, points + count);
    }
    primitive.transform = transform;
    primitive.colour = colour;
    primitive.closed = closed;
    primitive.filled = filled;
    primitive.depth = depth;
    primitive.offset = offset;
    primitive.layer = layer;
    DebugDraw::queued().push_back(std::move(primitive));
}

void drawLine(const V2f& from, const V2f& to, const color4f& colour) {
    DebugPrimitive primitive;
    primitive.kind = DebugPrimitive::Kind::Line;
    primitive.points = {from, to};
    primitive.colour = colour;
    primitive.depth = 7.0f;
    primitive.layer = 52;
    DebugDraw::queued().push_back(std::move(primitive));
}

void drawCircle(const V2f& centre, const color4f& colour, bool filled, const V2f& offset, u32 layer, f32 radius,
                f32 depth) {
    DebugPrimitive primitive;
    primitive.kind = DebugPrimitive::Kind::Circle;
    primitive.points = {centre};
    primitive.colour = colour;
    primitive.closed = true;
    primitive.filled = filled;
    primitive.offset = offset;
    primitive.layer = layer;
    primitive.radius = radius;
    primitive.depth = depth;
    DebugDraw::queued().push_back(std::move(primitive));
}

void drawRect(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour) {
    const V2f corners[4] = {V2f(min.x, max.y), V2f(max.x, max.y), V2f(max.x, min.y), V2f(min.x, min.y)};
    const f32* t = MathUtils::m23Data(transform);
    const M32f matrix(t[0], t[1], t[2], t[3], t[4], t[5]);
    drawLines(corners, 4, matrix, colour, true, false, 7.0f, V2f(0.0f, 0.0f), 52);
}

} // namespace TUL
