/*
 * Turns Box2D's draw callbacks into queued debug lines and circles. Input is in physics units and
 * is multiplied by s on the way out: polygons through the matrix given to drawLines, the other
 * shapes point by point before the call. Solid shapes are queued twice, as a faint fill and an
 * opaque outline.
 */
#include "components/box2d/Box2dDebugRenderer.h"

#include <vector>
#include "graphics/DebugDraw.h"

namespace TUL {

namespace {

constexpr f32 outlineDepth = 7.0f;
constexpr f32 solidDepth = 0.0f;
constexpr f32 fillAlpha = 0.1f;
const V2f box2dDebugRendererNoOffset(0.0f, 0.0f);

// The alpha that Box2D supplies in the colour is dropped; the caller's value replaces it.
color4f withAlpha(const b2Color& c, f32 alpha) { return color4f(c.r, c.g, c.b, alpha); }

// The copies stay in physics units, so a caller still has to scale them. A count of zero gives an
// empty vector.
std::vector<V2f> points(const b2Vec2* vertices, int32 count) {
    std::vector<V2f> out;
    for (int32 i = 0; i < count; ++i) out.emplace_back(vertices[i].x, vertices[i].y);
    return out;
}

} // namespace

void Box2dDebugRenderer::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    const std::vector<V2f> corners = points(vertices, vertexCount);
    drawLines(corners.data(), vertexCount, M32f(s, 0.0f, 0.0f, s, 0.0f, 0.0f), withAlpha(color, 1.0f), true, false,
              outlineDepth, box2dDebugRendererNoOffset, layer);
}

void Box2dDebugRenderer::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    const std::vector<V2f> corners = points(vertices, vertexCount);
    const M32f scale(s, 0.0f, 0.0f, s, 0.0f, 0.0f);
    drawLines(corners.data(), vertexCount, scale, withAlpha(color, 1.0f), true, false, solidDepth, box2dDebugRendererNoOffset, layer);
    drawLines(corners.data(), vertexCount, scale, withAlpha(color, fillAlpha), true, true, solidDepth, box2dDebugRendererNoOffset,
              layer);
}

void Box2dDebugRenderer::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    drawCircle(V2f(center.x * s, center.y * s), withAlpha(color, 1.0f), false, box2dDebugRendererNoOffset, layer, radius * s,
               outlineDepth);
}

void Box2dDebugRenderer::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                         const b2Color& color) {
    const V2f centre(center.x * s, center.y * s);
    drawCircle(centre, withAlpha(color, fillAlpha), true, box2dDebugRendererNoOffset, layer, radius * s, solidDepth);
    drawCircle(centre, withAlpha(color, 1.0f), false, box2dDebugRendererNoOffset, layer, radius * s, solidDepth);
    // Box2D passes a unit axis, so this point lies on the circle and the line shows the body's
    // rotation. With s = 10, centre (1, 2), radius 0.5 and axis (0, 1) it is (10, 25).
    const V2f rim((center.x + radius * axis.x) * s, (center.y + radius * axis.y) * s);
    drawLine(centre, rim, withAlpha(color, 1.0f));
}

void Box2dDebugRenderer::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    drawLine(V2f(p1.x * s, p1.y * s), V2f(p2.x * s, p2.y * s), withAlpha(color, 1.0f));
}

void Box2dDebugRenderer::DrawTransform(const b2Transform& xf) {
    const V2f origin(xf.p.x * s, xf.p.y * s);
    // Cosine and sine of the rotation: (c, sn) is the local x axis, drawn red, and (-sn, c) the
    // local y axis, drawn green, each one physics unit long.
    const f32 c = xf.q.c, sn = xf.q.s;
    drawLine(origin, V2f((xf.p.x + c) * s, (xf.p.y + sn) * s), color4f(1.0f, 0.0f, 0.0f, 1.0f));
    drawLine(origin, V2f((xf.p.x - sn) * s, (xf.p.y + c) * s), color4f(0.0f, 1.0f, 0.0f, 1.0f));
}

void Box2dDebugRenderer::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    // Halved because drawCircle takes a radius: size 0.2 at s = 10 gives radius 1.
    drawCircle(V2f(p.x * s, p.y * s), withAlpha(color, 1.0f), true, box2dDebugRendererNoOffset, layer, 0.5f * size * s, solidDepth);
}

} // namespace TUL
