/*
 * Turns outlines, fills, frames, textured quads and text into entries of the cameras' render
 * queues. Most shapes settle their corner points, colour and depth and end in drawLines, which
 * builds a key from material, primitive mode and layer, reserves room in the matching vertex batch
 * and writes the vertices straight into it. The two primitive calls, the textured quad and the
 * text do the same with their own materials and checks. The key has to be complete before the
 * batch is looked up, because it decides the vertex format. Arrays passed in are read during the
 * call and may go after it.
 */
#include "graphics/DebugDraw.h"

#include <cmath>
#include "core/Layer.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/GL.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "utils/MathUtils.h"

namespace TUL {

namespace {

constexpr u32 overlayLayer = 52;
constexpr f32 overlayDepth = 7.0f;
const V2f debugDrawNoOffset(0.0f, 0.0f);

M23f toM23(const M32f& m) { return MathUtils::m23(m[0][0], m[0][1], m[1][0], m[1][1], m[2][0], m[2][1]); }

color4f half(const color4f& colour) { return colour * 0.5f; }

// The key of a debug draw; false when the material can't be keyed (no
// material, or no program slot left for its shader).
bool keyFor(RenderQueueEntry& entry, const Material* material, u32 primitiveMode, u32 layer) {
    if (!material)
        return false;
    Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, primitiveMode);
    Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, layer);
    return Renderer2D::setKeyMaterial(entry.sortKey, material);
}

// One vertex in the batch's own format: whatever attributes the material's
// shader takes are written, so a material whose shader differs from the
// usual one still gets vertices of the size its batch expects.
void writeVertex(f32* out, const VertexBatch& batch, u64 key, f32 x, f32 y, f32 z, f32 u, f32 v,
                 const color4f& colour) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    if (Renderer2D::keyField(key, Renderer2D::TexcoordField)) {
        out[3] = u;
        out[4] = v;
    }
    if (Renderer2D::keyField(key, Renderer2D::ColourField)) {
        // vertexBatch sets this offset from the same texcoord bit tested above: 3 without texture
        // coordinates, 5 with them, where a vertex runs x, y, z, u, v, r, g, b, a.
        f32* c = out + batch.colourOffset;
        c[0] = colour.r;
        c[1] = colour.g;
        c[2] = colour.b;
        c[3] = colour.a;
    }
}

// Queues count coloured vertices (each point plus the offset, at the
// layer's depth) for every camera; colours holds one colour per point, or
// is null for the one colour.
void queueColoured(RenderQueueEntry& entry, const V2f* points, const color4f* colours, i32 count,
                   const color4f& colour, f32 depth, const V2f& offset, u32 layer) {
    // Null points or a count of zero or less give n = 0: the draw is still queued, but without
    // vertices, and room stays null and unused.
    const u32 n = points && count > 0 ? static_cast<u32>(count) : 0;
    RenderManager& rm = RenderManager::instance();
    // Looked up first for floatsPerVertex and the colour offset. The reference stays good while
    // vertices are added, since the manager's map holds each batch by pointer.
    const VertexBatch& batch = *rm.vertexBatch(entry.sortKey, 0, 0);
    f32* room = nullptr;
    // Queues the draw before its vertices are written; the loop below must fill room at once,
    // before a later reserve makes the batch grow.
    rm.reserveVertices(RenderManager::allCameras, entry, room, n);
    const f32 z = Layer::depth(layer, depth);
    for (u32 i = 0; i < n; ++i)
        writeVertex(room + std::size_t(i) * batch.floatsPerVertex, batch, entry.sortKey, points[i].x + offset.x,
                    points[i].y + offset.y, z, 0.0f, 0.0f, colours ? colours[i] : colour);
}

// Filled wins over closed, so a filled shape is a fan even when closed is false. A fan covers the
// right area when every point can be seen from the first one, as in a convex shape.
u32 lineMode(bool closed, bool filled) { return filled ? GL_TRIANGLE_FAN : closed ? GL_LINE_LOOP : GL_LINE_STRIP; }

// Steps round the circle by 2 pi / 32 a point. With radius 2 at centre (1, 0) the first point is
// (3, 0) and the ninth, a quarter turn later, about (1, 2). The closed flag joins the last point
// to the first, so no 33rd point is needed.
void drawCirclePoints(const V2f& centre, const M23f& transform, const color4f& colour, bool filled,
                      const V2f& offset, u32 layer, f32 radius, f32 depth) {
    constexpr u32 segments = 32;
    V2f points[segments];
    f32 angle = 0.0f;
    for (u32 k = 0; k < segments; ++k) {
        points[k] = V2f(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        // Summed in single precision, step by step.
        angle += 0.19634955f;
    }
    drawLines(points, static_cast<i32>(segments), transform, colour, true, filled, depth, offset, layer);
}

} // namespace

// The entry lives only for this call: what the draw needs from it is copied into the cameras'
// queue records. reserveVertices queues it as not yet in world space, so each shape keeps a record
// with its own transform and is not joined with its neighbours.
void drawLines(const V2f* points, i32 count, const M23f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer) {
    RenderQueueEntry entry;
    if (!keyFor(entry, MaterialManager::instance().get(FixedSymbol("flatVColored")), lineMode(closed, filled),
                layer))
        return;
    entry.transform = transform;
    queueColoured(entry, points, nullptr, count, colour, depth, offset, layer);
}

void drawLines(const V2f* points, i32 count, const M32f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer) {
    drawLines(points, count, toM23(transform), colour, closed, filled, depth, offset, layer);
}

void drawPolyline(const V2f* points, i32 count, const color4f& colour, bool closed, bool filled, const V2f& offset) {
    drawLines(points, count, MathUtils::m23Identity(), colour, closed, filled, overlayDepth, offset, overlayLayer);
}

void drawPolyline(const std::vector<V2f>& points, const color4f& colour, bool closed, bool filled,
                  const V2f& offset) {
    drawPolyline(points.data(), static_cast<i32>(points.size()), colour, closed, filled, offset);
}

void drawPolyline(const std::list<V2f>& points, const color4f& colour, bool closed, bool filled) {
    // A list's nodes are scattered in memory and drawLines reads one array. The copy may end with
    // this scope because the vertices are in the batch before drawPolyline returns.
    const std::vector<V2f> copied(points.begin(), points.end());
    drawPolyline(copied, colour, closed, filled, debugDrawNoOffset);
}

void drawPolygonOutline(const V2f* points, i32 count, const color4f& colour) {
    drawPolyline(points, count, colour, true, false, debugDrawNoOffset);
}

void drawSolidPolygon(const V2f* points, i32 count, const color4f& colour, bool soft) {
    if (!soft) {
        drawPolyline(points, count, colour, true, true, debugDrawNoOffset);
        return;
    }
    const M23f identity = MathUtils::m23Identity();
    // Two draws at different depths, so the outline does not compete with the fill at the same z.
    drawLines(points, count, identity, half(colour), true, true, 0.1f, debugDrawNoOffset, overlayLayer);
    drawLines(points, count, identity, colour, true, false, 0.2f, debugDrawNoOffset, overlayLayer);
}

void drawLine(const V2f& from, const V2f& to, const color4f& colour) {
    const V2f points[2] = {from, to};
    drawLines(points, 2, MathUtils::m23Identity(), colour, false, false, overlayDepth, debugDrawNoOffset, overlayLayer);
}

void drawCircle(const V2f& centre, const color4f& colour, bool filled, const V2f& offset, u32 layer, f32 radius,
                f32 depth) {
    drawCirclePoints(centre, MathUtils::m23Identity(), colour, filled, offset, layer, radius, depth);
}

void drawCircle(const V2f& centre, const M23f& transform, const color4f& colour, bool filled, const V2f& offset,
                u32 layer, f32 radius, f32 depth) {
    drawCirclePoints(centre, transform, colour, filled, offset, layer, radius, depth);
}

void drawRect(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour) {
    // Goes round the rectangle without crossing: for min (1, 2) and max (5, 4) the points are (1,
    // 4), (5, 4), (5, 2), (1, 2).
    const V2f corners[4] = {V2f(min.x, max.y), V2f(max.x, max.y), V2f(max.x, min.y), V2f(min.x, min.y)};
    drawLines(corners, 4, transform, colour, true, false, overlayDepth, debugDrawNoOffset, overlayLayer);
}

void drawRect(const V4f& rect, const M23f& transform, const color4f& colour) {
    drawRect(V2f(rect.x, rect.y), V2f(rect.z, rect.w), transform, colour);
}

void drawRect(const V2f& min, const V2f& max, const color4f& colour) {
    const V2f corners[4] = {V2f(min.x, max.y), V2f(max.x, max.y), V2f(max.x, min.y), V2f(min.x, min.y)};
    drawPolyline(corners, 4, colour, true, false, debugDrawNoOffset);
}

void drawBox(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour, bool soft, u32 layer,
             f32 depth) {
    const V2f corners[4] = {V2f(min.x, max.y), V2f(max.x, max.y), V2f(max.x, min.y), V2f(min.x, min.y)};
    if (!soft) {
        drawLines(corners, 4, transform, colour, true, true, depth, debugDrawNoOffset, layer);
        return;
    }
    drawLines(corners, 4, transform, half(colour), true, true, depth, debugDrawNoOffset, layer);
    drawLines(corners, 4, transform, colour, true, false, depth + 0.1f, debugDrawNoOffset, layer);
}

void drawBox(const V4f& rect, const M23f& transform, const color4f& colour, bool soft) {
    drawBox(V2f(rect.x, rect.y), V2f(rect.z, rect.w), transform, colour, soft, overlayLayer, overlayDepth);
}

void drawCenteredBox(const V2f& centre, const V2f& halfSize, const M23f& transform, const color4f& colour) {
    drawBox(centre - halfSize, centre + halfSize, transform, colour, true, overlayLayer, overlayDepth);
}

void drawQuad(const V2f& a, const V2f& b, const V2f& c, const V2f& d, const color4f& colour) {
    // The arguments come row by row, not round the edge: with a (0, 0), b (1, 0), c (0, 1), d (1,
    // 1) the order b, d, c, a walks the border, while a, b, c, d would cross itself.
    const V2f points[4] = {b, d, c, a};
    drawPolygonOutline(points, 4, colour);
}

void drawSolidQuad(const V2f& a, const V2f& b, const V2f& c, const V2f& d, const color4f& colour, bool soft) {
    const V2f points[4] = {b, d, c, a};
    drawSolidPolygon(points, 4, colour, soft);
}

void drawFrame(const V4f& outer, const V4f& inner, const color4f& colour) {
    // Each band as the four corners of its rectangle (left, bottom, right, top).
    const V4f bands[4] = {V4f(outer.x, inner.w, outer.z, outer.w), V4f(inner.z, inner.y, outer.z, inner.w),
                          V4f(outer.x, outer.y, outer.z, inner.y), V4f(outer.x, inner.y, inner.x, inner.w)};
    // With outer (0, 0, 10, 8) and inner (2, 2, 8, 6) the bands are (0, 6, 10, 8), (8, 2, 10, 6),
    // (0, 0, 10, 2) and (0, 2, 2, 6). Top and bottom take the corners, so no area is covered twice
    // and a translucent colour stays even. Inner has to lie within outer.
    for (const V4f& band : bands) {
        const V2f corners[4] = {V2f(band.x, band.w), V2f(band.z, band.w), V2f(band.z, band.y), V2f(band.x, band.y)};
        drawPolyline(corners, 4, colour, true, true, debugDrawNoOffset);
    }
}

void drawPrimitive(const V2f* points, i32 count, const M23f& transform, const color4f& colour, u32 primitiveMode,
                   const V2f& offset) {
    RenderQueueEntry entry;
    // find gives null without the material, and keyFor then refuses. The caller picks a mode that
    // suits the count, such as GL_LINES with an even number of points.
    if (!keyFor(entry, MaterialManager::instance().find(FixedSymbol("defaultEditorMaterial")), primitiveMode,
                overlayLayer))
        return;
    entry.transform = transform;
    queueColoured(entry, points, nullptr, count, colour, 0.0f, offset, overlayLayer);
}

void drawColoredPrimitive(const V2f* points, const color4f* colours, i32 count, const M23f& transform,
                          u32 primitiveMode, const V2f& offset) {
    RenderQueueEntry entry;
    if (!keyFor(entry, MaterialManager::instance().find(FixedSymbol("flatVColored")), primitiveMode, overlayLayer))
        return;
    entry.transform = transform;
    // Without colours every point takes white, never a read past the array.
    static const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    queueColoured(entry, points, colours, colours ? count : 0, white, 0.0f, offset, overlayLayer);
}

void drawTexturedQuad(const M23f& transform, FixedSymbol textureName, u32 frameIndex, const V2f& size, u32 layer,
                      const color4f& colour, f32 depth) {
    MaterialManager& materials = MaterialManager::instance();
    const Material* material = materials.get(FixedSymbol("textured"));
    // get answers an unknown name with the default material; comparing names keeps the quad from
    // being drawn with that.
    if (!material || material->name() == materials.defaultName())
        return;
    const Texture* texture = TextureManager::instance().get(textureName);
    // The texture returned may carry another name, and frameIndex is checked before frameRect is
    // asked for it: 4 frames allow 0 to 3.
    if (!texture || texture->name() != textureName || frameIndex >= texture->frameCount())
        return;
    RenderQueueEntry entry;
    if (!keyFor(entry, material, GL_TRIANGLE_STRIP, layer))
        return;
    if (!Renderer2D::setKeyTexture(entry.sortKey, texture->glName()))
        return;
    entry.transform = transform;
    entry.colour = colour;

    RenderManager& rm = RenderManager::instance();
    const VertexBatch& batch = *rm.vertexBatch(entry.sortKey, 0, 0);
    f32* room = nullptr;
    rm.reserveVertices(RenderManager::allCameras, entry, room, 4);
    const TextureImage::FrameRect& frame = texture->frameRect(frameIndex);
    // Strip order: bottom left, top left, bottom right, top right, which gives two triangles
    // sharing the middle pair. frame.u and frame.v are asked with the same k, so their corner
    // order has to match. Size (4, 2) spans (-2, -1) to (2, 1).
    const V2f corners[4] = {V2f(-0.5f, -0.5f), V2f(-0.5f, 0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f)};
    const f32 z = Layer::depth(layer, depth);
    for (int k = 0; k < 4; ++k)
        writeVertex(room + std::size_t(k) * batch.floatsPerVertex, batch, entry.sortKey, corners[k].x * size.x,
                    corners[k].y * size.y, z, frame.u(k), frame.v(k), colour);
}

void drawText(const M23f& transform, const std::string& text, bool uppercase, FixedSymbol fontName, u32 layer,
              const color4f& colour) {
    MaterialManager& materials = MaterialManager::instance();
    const Material* material = materials.get(FixedSymbol("font"));
    if (!material || material->name() == materials.defaultName())
        return;
    const Font* font = FontManager::instance().find(fontName);
    const Texture* texture = TextureManager::instance().find(fontName);
    if (!font || !texture)
        return;
    RenderQueueEntry entry;
    if (!keyFor(entry, material, GL_TRIANGLES, layer))
        return;
    Renderer2D::setKeyField(entry.sortKey, Renderer2D::SeparateBatchField, 1);
    if (!Renderer2D::setKeyTexture(entry.sortKey, texture->glName()))
        return;
    entry.transform = transform;
    entry.colour = colour;

    std::string shown = text;
    // Only ASCII a to z change: 'b' - 'a' + 'A' is 'B'. Digits and the bytes of longer characters
    // pass through, so the text keeps its length.
    if (uppercase)
        for (char& c : shown)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    // x, y, z, u, v per vertex.
    const Font::TextGeometry geometry =
        font->createTextGeometry(shown, Layer::depth(layer, 0.0f), 0, false, Geometry::Left, true);
    if (geometry.indexCount == 0)
        return;
    RenderManager& rm = RenderManager::instance();
    const VertexBatch& batch = *rm.vertexBatch(entry.sortKey, 0, 0);
    f32* vertexRoom = nullptr;
    u16* indexRoom = nullptr;
    i32 base = 0;
    // Debug texts are drawn again every frame from a fresh entry: their
    // refusals are logged once a run.
    static bool refusalReported = false;
    entry.refusalReported = refusalReported;
    const u32 drawIndex = rm.reserveIndexedVertices(RenderManager::allCameras, entry, vertexRoom,
                                                    geometry.vertexCount, indexRoom, geometry.indexCount, base);
    // The entry ends with this call, so the flag the manager may have set on it is carried over to
    // the next call in the static.
    refusalReported = entry.refusalReported;
    if (drawIndex == RenderManager::refusedDraw)
        return;
    for (u32 i = 0; i < geometry.vertexCount; ++i) {
        // The font's vertices lie five floats apart, the batch's floatsPerVertex apart;
        // writeVertex goes from one layout to the other.
        const f32* v = geometry.vertices.data() + std::size_t(i) * 5;
        writeVertex(vertexRoom + std::size_t(i) * batch.floatsPerVertex, batch, entry.sortKey, v[0], v[1], v[2], v[3],
                    v[4], colour);
    }
    // Indices of the geometry count from 0 within this text, those of the batch from its first
    // vertex: with base 8, indices 0, 1, 2 become 8, 9, 10. The sum fits 16 bits because a draw
    // reaching further was refused above.
    for (u32 i = 0; i < geometry.indexCount; ++i)
        indexRoom[i] = static_cast<u16>(geometry.indices[i] + base);
}

} // namespace TUL
