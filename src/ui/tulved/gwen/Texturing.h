#pragma once
// Regions of a skin texture. A Single is one rectangle of the texture drawn
// stretched over a target; a Bordered is a nine-patch whose corners keep
// their size (the margins), whose edges stretch along one axis and whose
// centre stretches along both. Both are cut by Init from the texture's
// pixel size and draw nothing while their texture is not set.
#include "ui/tulved/gwen/Structures.h"

namespace Gwen {

namespace Renderer {
class Base;
}

namespace Skin::Texturing {

struct TextureRegion {
    float uLeft = 0.0f;
    float vTop = 0.0f;
    float uRight = 0.0f;
    float vBottom = 0.0f;
};

class Single {
public:
    void Init(Texture* texture, float x, float y, float w, float h);
    void Draw(Renderer::Base* renderer, Rect rect, Color color = Color(255, 255, 255, 255)) const;
    // The region drawn at its own size with its top-left corner at (x, y).
    void DrawAt(Renderer::Base* renderer, int x, int y, Color color = Color(255, 255, 255, 255)) const;

    Texture* texture() const { return m_Texture; }
    const TextureRegion& region() const { return m_Region; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    Texture* m_Texture = nullptr;
    TextureRegion m_Region;
    int m_Width = 0;
    int m_Height = 0;
};

class Bordered {
public:
    void Init(Texture* texture, float x, float y, float w, float h, Margin margin, float drawMarginScale = 1.0f);
    void Draw(Renderer::Base* renderer, Rect rect, Color color = Color(255, 255, 255, 255)) const;

    Texture* texture() const { return m_Texture; }
    // The nine parts, row by row from the top-left corner.
    const TextureRegion& part(int index) const { return m_Parts[index]; }
    const Margin& margin() const { return m_Margin; }

private:
    Texture* m_Texture = nullptr;
    TextureRegion m_Parts[9];
    // The corners' size on screen.
    Margin m_Margin;
};

} // namespace Skin::Texturing
} // namespace Gwen
