#pragma once
// Debug drawing from anywhere: lines, outlines, filled shapes, textured
// quads and text queued for the current frame only. Each call builds one
// queue entry, writes its vertices into the render manager's batch of the
// entry's vertex format and hands the entry to every camera; a camera draws
// it when it draws the entry's layer. Nothing stays queued into the next
// frame: a shape is queued again in every frame it is to be seen.
//
//   drawLine(V2f(0, 0), V2f(10, 0), color4f(1, 0, 0, 1));          // layer 52, depth 7
//   drawCircle(centre, colour, false, V2f(0, 0), 52, 2.0f, 7.0f);
//
// Coloured vertices are x, y, z, r, g, b, a with z = Layer::depth(layer,
// depth); the points are offset on the CPU and transformed by the entry's
// transform when drawn. A missing material, texture or font skips the draw
// without a word: these calls run every frame. Main thread, during the
// frame's update, before the render manager draws.
#include <list>
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

// The central form: material "flatVColored" (the default material when it
// is missing), a fan when filled, else a loop when closed, else a strip.
void drawLines(const V2f* points, i32 count, const M32f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer);
void drawLines(const V2f* points, i32 count, const M23f& transform, const color4f& colour, bool closed,
               bool filled, f32 depth, const V2f& offset, u32 layer);
// drawLines untransformed at depth 7 on layer 52.
void drawPolyline(const V2f* points, i32 count, const color4f& colour, bool closed, bool filled, const V2f& offset);
void drawPolyline(const std::vector<V2f>& points, const color4f& colour, bool closed, bool filled,
                  const V2f& offset);
// Points kept in a list: copied into one array first, drawn without offset.
void drawPolyline(const std::list<V2f>& points, const color4f& colour, bool closed, bool filled);
void drawPolygonOutline(const V2f* points, i32 count, const color4f& colour);
// Soft: a fill in half the colour (all four components) at depth 0.1, then
// the outline in the full colour at depth 0.2.
void drawSolidPolygon(const V2f* points, i32 count, const color4f& colour, bool soft);
// A two-point open line at depth 7 on layer 52.
void drawLine(const V2f& from, const V2f& to, const color4f& colour);
// 32 points on the circle, closed, filled when asked (a fan without a
// centre vertex).
void drawCircle(const V2f& centre, const color4f& colour, bool filled, const V2f& offset, u32 layer, f32 radius,
                f32 depth);
void drawCircle(const V2f& centre, const M23f& transform, const color4f& colour, bool filled, const V2f& offset,
                u32 layer, f32 radius, f32 depth);
// The closed outline of the corners (min.x, max.y), (max.x, max.y),
// (max.x, min.y), (min.x, min.y) at depth 7 on layer 52; a V4f rectangle
// is (min.x, min.y, max.x, max.y).
void drawRect(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour);
void drawRect(const V4f& rect, const M23f& transform, const color4f& colour);
void drawRect(const V2f& min, const V2f& max, const color4f& colour);
// The same corners filled: one fill at depth, or soft, a half-colour fill
// at depth and the outline at depth + 0.1.
void drawBox(const V2f& min, const V2f& max, const M23f& transform, const color4f& colour, bool soft, u32 layer,
             f32 depth);
void drawBox(const V4f& rect, const M23f& transform, const color4f& colour, bool soft);
// A soft box from centre - halfSize to centre + halfSize.
void drawCenteredBox(const V2f& centre, const V2f& halfSize, const M23f& transform, const color4f& colour);
// The outline through b, d, c, a; filled, the same points.
void drawQuad(const V2f& a, const V2f& b, const V2f& c, const V2f& d, const color4f& colour);
void drawSolidQuad(const V2f& a, const V2f& b, const V2f& c, const V2f& d, const color4f& colour, bool soft);
// The ring between two rectangles (left, bottom, right, top) as four filled
// bands: top, right, bottom, left.
void drawFrame(const V4f& outer, const V4f& inner, const color4f& colour);
// Material "defaultEditorMaterial" (nothing drawn without it), layer 52,
// depth 0, the given primitive mode.
void drawPrimitive(const V2f* points, i32 count, const M23f& transform, const color4f& colour, u32 primitiveMode,
                   const V2f& offset);
// Material "flatVColored" (nothing drawn without it), one colour per point.
void drawColoredPrimitive(const V2f* points, const color4f* colours, i32 count, const M23f& transform,
                          u32 primitiveMode, const V2f& offset);
// A quad of the size centred on the transform's origin, showing one frame
// of the named texture with material "textured". Nothing is drawn when the
// material or the texture (by exactly that name) is missing, or the frame
// is past the texture's frames.
void drawTexturedQuad(const M23f& transform, FixedSymbol texture, u32 frameIndex, const V2f& size, u32 layer,
                      const color4f& colour, f32 depth);
// A line of text in the named bitmap font (material "font"; the font and
// the texture of exactly that name), laid out from the transform's origin,
// in capitals when asked.
void drawText(const M23f& transform, const std::string& text, bool uppercase, FixedSymbol font, u32 layer,
              const color4f& colour);

} // namespace TUL
