/*
 * Turns pixel rectangles of a texture into normalised coordinates once, in Init, and draws them as
 * textured quads. Init reads the texture's current size, so the texture has to be loaded first and
 * the regions cut again if its size changes. A Bordered stores nine regions and works out nine
 * matching screen rectangles at each draw.
 */
#include "ui/tulved/gwen/Texturing.h"

#include <algorithm>
#include "ui/tulved/gwen/Renderer.h"

namespace Gwen::Skin::Texturing {

namespace {
TextureRegion textureRegionOf(const Texture* texture, float x, float y, float w, float h) {
    // At least 1, so a texture without a size causes no division by zero. In a texture 512 wide, x
    // = 194 and w = 24 give u from 194 / 512 = 0.379 to 218 / 512 = 0.426.
    const float tw = static_cast<float>(std::max(1, texture->width));
    const float th = static_cast<float>(std::max(1, texture->height));
    return {x / tw, y / th, (x + w) / tw, (y + h) / th};
}
} // namespace

void Single::Init(Texture* texture, float x, float y, float w, float h) {
    m_Texture = texture;
    m_Width = static_cast<int>(w);
    m_Height = static_cast<int>(h);
    if (texture) m_Region = textureRegionOf(texture, x, y, w, h);
}

void Single::Draw(Renderer::Base* renderer, Rect rect, Color color) const {
    if (!m_Texture || !renderer) return;
    renderer->SetDrawColor(color);
    renderer->DrawTexturedRect(m_Texture, rect, m_Region.uLeft, m_Region.vTop, m_Region.uRight, m_Region.vBottom);
}

void Single::DrawAt(Renderer::Base* renderer, int x, int y, Color color) const {
    Draw(renderer, Rect(x, y, m_Width, m_Height), color);
}

void Bordered::Init(Texture* texture, float x, float y, float w, float h, Margin margin, float drawMarginScale) {
    m_Texture = texture;
    // The scale affects only the size on screen, cut to whole pixels; the texture is divided by
    // the unscaled margins below.
    m_Margin = Margin(static_cast<int>(static_cast<float>(margin.top) * drawMarginScale),
                      static_cast<int>(static_cast<float>(margin.bottom) * drawMarginScale),
                      static_cast<int>(static_cast<float>(margin.left) * drawMarginScale),
                      static_cast<int>(static_cast<float>(margin.right) * drawMarginScale));
    if (!texture) return;
    const float left = static_cast<float>(margin.left), right = static_cast<float>(margin.right);
    const float top = static_cast<float>(margin.top), bottom = static_cast<float>(margin.bottom);
    // With x = 194, w = 24 and margins of 8 the columns start at 194, 202 and 210, each 8 wide.
    const float xs[3] = {x, x + left, x + w - right};
    const float ws[3] = {left, w - left - right, right};
    const float ys[3] = {y, y + top, y + h - bottom};
    const float hs[3] = {top, h - top - bottom, bottom};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m_Parts[row * 3 + column] = textureRegionOf(texture, xs[column], ys[row], ws[column], hs[row]);
        }
    }
}

void Bordered::Draw(Renderer::Base* renderer, Rect rect, Color color) const {
    if (!m_Texture || !renderer) return;
    renderer->SetDrawColor(color);
    // A target smaller than the corners shrinks them, keeping their ratio.
    int left = m_Margin.left, right = m_Margin.right, top = m_Margin.top, bottom = m_Margin.bottom;
    // A width of 9 with margins of 8 and 8 gives left 9 * 8 / 16 = 4 and right 5. Taking the right
    // side as the remainder leaves no gap from rounding.
    if (left + right > rect.w && left + right > 0) {
        left = rect.w * left / (left + right);
        right = rect.w - left;
    }
    if (top + bottom > rect.h && top + bottom > 0) {
        top = rect.h * top / (top + bottom);
        bottom = rect.h - top;
    }
    const int xs[3] = {rect.x, rect.x + left, rect.x + rect.w - right};
    const int ws[3] = {left, rect.w - left - right, right};
    const int ys[3] = {rect.y, rect.y + top, rect.y + rect.h - bottom};
    const int hs[3] = {top, rect.h - top - bottom, bottom};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Skips parts without area, such as the middle column once the corners have been
            // shrunk to fill the width.
            if (ws[column] <= 0 || hs[row] <= 0) continue;
            const TextureRegion& r = m_Parts[row * 3 + column];
            renderer->DrawTexturedRect(m_Texture, Rect(xs[column], ys[row], ws[column], hs[row]), r.uLeft, r.vTop,
                                       r.uRight, r.vBottom);
        }
    }
}

} // namespace Gwen::Skin::Texturing
