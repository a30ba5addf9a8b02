#pragma once
// The drawing interface of the kit. The canvas drives a renderer once per
// frame: Begin, then for every visible control its clip between StartClip
// and EndClip with the skin's and the control's drawing in between, then
// End. Rectangles and text positions arrive in the drawing control's own
// coordinates; Translate turns them into screen pixels (the render offset
// added, then the render scale applied and rounded up). The clip region is
// kept with the offset applied but unscaled.
#include <string>
#include "ui/tulved/gwen/Structures.h"

namespace Gwen::Renderer {

// A cache of controls drawn to textures; no renderer of this kit offers one.
class ICacheToTexture;

class Base {
public:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    virtual ~Base();

    virtual void Begin() {}
    virtual void End() {}
    virtual void SetDrawColor(Color color) { (void)color; }
    virtual void DrawLine(int x, int y, int x2, int y2) { (void)x, (void)y, (void)x2, (void)y2; }
    virtual void DrawFilledRect(Rect rect) { (void)rect; }
    virtual void StartClip() {}
    virtual void EndClip() {}
    virtual void LoadTexture(Texture* texture) { (void)texture; }
    virtual void FreeTexture(Texture* texture) { (void)texture; }
    virtual void DrawTexturedRect(Texture* texture, Rect rect, float uLeft = 0.0f, float vTop = 0.0f,
                                  float uRight = 1.0f, float vBottom = 1.0f);
    // Like DrawTexturedRect, for a renderer that can draw with a material of
    // its own; the kit passes the material through untouched.
    virtual void DrawMaterialRect(Texture* texture, void* material, Rect rect, float uLeft = 0.0f,
                                  float vTop = 0.0f, float uRight = 1.0f, float vBottom = 1.0f);
    // A filled rectangle in 188, 0, 0 where a texture could not be drawn.
    virtual void DrawMissingImage(Rect rect);
    virtual ICacheToTexture* GetCTT() { return nullptr; }
    virtual void LoadFont(Font* font) { (void)font; }
    virtual void FreeFont(Font* font) { (void)font; }
    // A one-pixel outline made of four filled rectangles.
    virtual void DrawLinedRect(Rect rect);
    virtual void DrawPixel(int x, int y);
    // An outline whose corners are cut: by one pixel when slight, else with
    // a pixel set inside each corner.
    virtual void DrawShavedCornerRect(Rect rect, bool slight = false);
    // The size of the text in font pixels; neither offset nor scale applies.
    virtual Point MeasureText(Font* font, const std::string& text);
    virtual void RenderText(Font* font, Point position, const std::string& text);

    void Translate(int& x, int& y) const;
    void Translate(Rect& rect) const;

    void SetRenderOffset(Point offset) { m_RenderOffset = offset; }
    void AddRenderOffset(const Rect& rect);
    Point GetRenderOffset() const { return m_RenderOffset; }

    void SetClipRegion(Rect rect) { m_ClipRegion = rect; }
    // Intersects the clip region with the rectangle, given in the drawing
    // control's coordinates (the render offset is added).
    void AddClipRegion(Rect rect);
    bool ClipRegionVisible() const;
    const Rect& ClipRegion() const { return m_ClipRegion; }

    void SetScale(float scale) { m_Scale = scale; }
    float Scale() const { return m_Scale; }

private:
    Point m_RenderOffset;
    Rect m_ClipRegion;
    float m_Scale = 1.0f;
};

} // namespace Gwen::Renderer
