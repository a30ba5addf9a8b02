/*
 * Supplies the renderer's default operations and its coordinate arithmetic. Outlines and pixels
 * are all reduced to DrawFilledRect, so a renderer that implements that one gets them too, while
 * textures and text do nothing until overridden. The render offset and clip region are shared
 * state that the drawing of nested controls adds to.
 */
#include "ui/tulved/gwen/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Gwen::Renderer {

Base::~Base() = default;

void Base::DrawTexturedRect(Texture* texture, Rect rect, float uLeft, float vTop, float uRight,
                            float vBottom) {
    (void)texture, (void)rect, (void)uLeft, (void)vTop, (void)uRight, (void)vBottom;
}

void Base::DrawMaterialRect(Texture* texture, void* material, Rect rect, float uLeft, float vTop, float uRight,
                            float vBottom) {
    (void)texture, (void)material, (void)rect, (void)uLeft, (void)vTop, (void)uRight, (void)vBottom;
}

void Base::DrawMissingImage(Rect rect) {
    SetDrawColor(Color(188, 0, 0, 255));
    DrawFilledRect(rect);
}

void Base::DrawLinedRect(Rect rect) {
    DrawFilledRect(Rect(rect.x, rect.y, rect.w, 1));
    DrawFilledRect(Rect(rect.x, rect.y + rect.h - 1, rect.w, 1));
    DrawFilledRect(Rect(rect.x, rect.y, 1, rect.h));
    DrawFilledRect(Rect(rect.x + rect.w - 1, rect.y, 1, rect.h));
}

void Base::DrawPixel(int x, int y) { DrawFilledRect(Rect(x, y, 1, 1)); }

void Base::DrawShavedCornerRect(Rect rect, bool slight) {
    const int x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (slight) {
        // Each edge stops one pixel short of both corners: at width 10 the top runs from x + 1 for
        // 8 pixels.
        DrawFilledRect(Rect(x + 1, y, w - 2, 1));
        DrawFilledRect(Rect(x + 1, y + h - 1, w - 2, 1));
        DrawFilledRect(Rect(x, y + 1, 1, h - 2));
        DrawFilledRect(Rect(x + w - 1, y + 1, 1, h - 2));
        return;
    }
    // Edges stop two pixels short here, and one pixel set diagonally inside joins them: at width
    // 10 the top covers x + 2 to x + 7, with pixels at x + 1 and x + 8 one row down.
    DrawPixel(x + 1, y + 1);
    DrawPixel(x + w - 2, y + 1);
    DrawPixel(x + 1, y + h - 2);
    DrawPixel(x + w - 2, y + h - 2);
    DrawFilledRect(Rect(x + 2, y, w - 4, 1));
    DrawFilledRect(Rect(x + 2, y + h - 1, w - 4, 1));
    DrawFilledRect(Rect(x, y + 2, 1, h - 4));
    DrawFilledRect(Rect(x + w - 1, y + 2, 1, h - 4));
}

Point Base::MeasureText(Font* font, const std::string& text) {
    (void)font, (void)text;
    return Point(0, 0);
}

void Base::RenderText(Font* font, Point position, const std::string& text) {
    (void)font, (void)position, (void)text;
}

void Base::Translate(int& x, int& y) const {
    // The offset is unscaled, so it is added before scaling: 5 with offset 2 at scale 1.5 gives
    // 10.5, rounded up to 11.
    x = static_cast<int>(std::ceil(static_cast<float>(x + m_RenderOffset.x) * m_Scale));
    y = static_cast<int>(std::ceil(static_cast<float>(y + m_RenderOffset.y) * m_Scale));
}

void Base::Translate(Rect& rect) const {
    Translate(rect.x, rect.y);
    // Sizes take the scale but not the offset, and round up on their own: 5 at 1.5 becomes 8.
    rect.w = static_cast<int>(std::ceil(static_cast<float>(rect.w) * m_Scale));
    rect.h = static_cast<int>(std::ceil(static_cast<float>(rect.h) * m_Scale));
}

void Base::AddRenderOffset(const Rect& rect) {
    m_RenderOffset.x += rect.x;
    m_RenderOffset.y += rect.y;
}

void Base::AddClipRegion(Rect rect) {
    rect.x += m_RenderOffset.x;
    rect.y += m_RenderOffset.y;
    // The region can only shrink here; widening it again takes SetClipRegion with a region kept
    // from before. A span of 90 to 140 against a region of 0 to 100 leaves 90 to 100.
    const int left = std::max(rect.x, m_ClipRegion.x);
    const int top = std::max(rect.y, m_ClipRegion.y);
    const int right = std::min(rect.x + rect.w, m_ClipRegion.x + m_ClipRegion.w);
    const int bottom = std::min(rect.y + rect.h, m_ClipRegion.y + m_ClipRegion.h);
    // Rectangles that do not meet would give a negative size; clamped to zero, they make
    // ClipRegionVisible return false.
    m_ClipRegion = Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

bool Base::ClipRegionVisible() const { return m_ClipRegion.w > 0 && m_ClipRegion.h > 0; }

} // namespace Gwen::Renderer
