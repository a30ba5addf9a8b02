#pragma once
// The editor's GUI renderer: the kit's drawing on the fixed-function GL
// path. Untextured and textured rectangles collect in one client-side vertex
// array drawn as triangles whenever the texture state switches, the clip
// changes, the array is full or the frame ends; the clip becomes a scissor
// box; textures and fonts come from the engine's managers and text is laid
// out by the engine's bitmap font. The GUI covers the game camera's
// viewport (the window when there is no game camera).
#include <string>
#include "core/Types.h"
#include "ui/tulved/gwen/Renderer.h"

namespace TUL {
class Font;
}

namespace Gwen::Renderer {

class Tulvar : public Base {
public:
    struct Vertex {
        float x, y;
        float u, v;
        unsigned char r, g, b, a;
    };
    static constexpr int maxVertices = 4096;
    // The largest multiple of 3 that fits: a flush always falls between two
    // triangles.
    static constexpr int flushPoint = 4095;

    Tulvar();
    ~Tulvar() override;

    void Begin() override;
    void End() override;
    void SetDrawColor(Color color) override;
    void DrawFilledRect(Rect rect) override;
    void StartClip() override;
    void EndClip() override;
    void LoadTexture(Texture* texture) override;
    void FreeTexture(Texture* texture) override { (void)texture; }
    void DrawTexturedRect(Texture* texture, Rect rect, float uLeft = 0.0f, float vTop = 0.0f,
                          float uRight = 1.0f, float vBottom = 1.0f) override;
    void DrawMaterialRect(Texture* texture, void* material, Rect rect, float uLeft = 0.0f, float vTop = 0.0f,
                          float uRight = 1.0f, float vBottom = 1.0f) override;
    void LoadFont(Font* font) override;
    void FreeFont(Font* font) override { (void)font; }
    Point MeasureText(Font* font, const std::string& text) override;
    void RenderText(Font* font, Point position, const std::string& text) override;

    void Flush();
    void AddVert(int x, int y, float u, float v);
    // Draws laid-out text (4 floats x, y, u, v per vertex) at once with the
    // page texture, untinted.
    void DrawTextGeometry(unsigned int pageTexture, const float* vertices, const unsigned short* indices,
                          int indexCount);

    Font& DefaultFont() { return m_DefaultFont; }
    int VertexCount() const { return m_VertexCount; }
    // The GUI viewport of the last Begin: x, y, width, height.
    static Rect Viewport();

private:
    void useTextures(bool on);
    // The engine font of the font (the default font without one), loaded
    // when it has no data yet; null when even the manager's default is
    // missing.
    TUL::Font* engineFont(Font* font);
    // Six vertices of the quad; the texture coordinates of a filled one are 0.
    void addQuad(const Rect& r, float uLeft, float vTop, float uRight, float vBottom);
    // Binds the texture's engine texture after the textured switch; false
    // when it has none (the missing image was drawn instead).
    bool prepareTextured(Texture* texture, Rect& rect);
    // Binds the texture, flushing quads of another one first.
    void bind(unsigned int name);

    unsigned char m_Color[4] = {255, 255, 255, 255};
    int m_VertexCount = 0;
    Vertex m_Vertices[maxVertices];
    Font m_DefaultFont{"editorFont", 16.0f};
    // Whether this frame draws: there is a viewport to draw into.
    bool m_Drawing = false;
    unsigned int m_BoundTexture = 0;
};

} // namespace Gwen::Renderer
