/*
 * Turns the GUI's rectangles and texts into fixed-function GL calls between Begin and End.
 * Rectangles gather in one vertex array until a Flush; text and material rectangles are drawn at
 * once, text after flushing what is pending so that the paint order holds. Begin sets up the state
 * and End draws the rest and restores the matrices, so the two must come in pairs. With an empty
 * viewport m_Drawing stays false and queued vertices are dropped.
 */
#include "ui/tulved/window/TulvarRenderer.h"

#include <cmath>
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/GL.h"
#include "platform/SFML/RenderContext.h"
#include "resources/Font.h"
#include "resources/FontManager.h"
#include "resources/TextureManager.h"

namespace Gwen::Renderer {
namespace {

// Process-wide, as there is one renderer: whether GL_TEXTURE_2D is on for
// the batch, and the GUI viewport of the last Begin.
bool tulvarTexturesEnabled = false;
Rect tulvarViewport;

TUL::Texture* tulvarEngineTexture(const Texture* texture) {
    return texture ? static_cast<TUL::Texture*>(texture->data) : nullptr;
}

} // namespace

Tulvar::Tulvar() = default;
Tulvar::~Tulvar() = default;

Rect Tulvar::Viewport() { return tulvarViewport; }

void Tulvar::Begin() {
    // The game camera's viewport, or the window when there is no game
    // camera; without either there is nothing to draw into this frame.
    if (const TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera()) {
        const auto& r = camera->viewportRect;
        tulvarViewport = Rect(r.x, r.y, r.z, r.w);
    } else {
        const TUL::V2u window = TUL::RenderContext::instance().windowSize();
        tulvarViewport = Rect(0, 0, static_cast<int>(window.x), static_cast<int>(window.y));
    }
    m_VertexCount = 0;
    m_BoundTexture = 0;
    m_Drawing = tulvarViewport.w > 0 && tulvarViewport.h > 0;
    if (!m_Drawing) return;

    TUL::GL::setMatrixMode(GL_MODELVIEW);
    TUL::GL::pushMatrix();
    TUL::GL::loadIdentity();
    // The mode stays on GL_PROJECTION after this: End pops this matrix first, without choosing the
    // mode again.
    TUL::GL::setMatrixMode(GL_PROJECTION);
    TUL::GL::pushMatrix();
    TUL::GL::loadIdentity();
    // GUI y grows downwards from the viewport's top-left corner.
    const Rect& v = tulvarViewport;
    TUL::GL::ortho(v.x, v.x + v.w, v.y + v.h, v.y, -1.0, 1.0);
    TUL::GL::enableBlending();
    TUL::GL::setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    TUL::GL::enableClientArray(GL_VERTEX_ARRAY);
    TUL::GL::enableClientArray(GL_TEXTURE_COORD_ARRAY);
    TUL::GL::enableClientArray(GL_COLOR_ARRAY);
    TUL::GL::setTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TUL::GL::disableDepthTest();
    TUL::GL::disableLighting();
    TUL::GL::setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The GL switch and the flag are reset together, since useTextures relies on the flag and
    // skips the GL call when it already matches.
    TUL::GL::disableTexturing();
    tulvarTexturesEnabled = false;
}

// Flushes before anything is switched off, because the pending quads still need the arrays,
// blending and projection of Begin. When Begin did not start drawing, no matrix was pushed and
// none is popped.
void Tulvar::End() {
    if (!m_Drawing) return;
    Flush();
    TUL::GL::disableClientArray(GL_TEXTURE_COORD_ARRAY);
    TUL::GL::disableClientArray(GL_VERTEX_ARRAY);
    TUL::GL::disableClientArray(GL_COLOR_ARRAY);
    TUL::GL::disableBlending();
    TUL::GL::popMatrix();
    TUL::GL::setMatrixMode(GL_MODELVIEW);
    TUL::GL::popMatrix();
    m_Drawing = false;
}

// Each vertex copies this colour in AddVert, so a change needs no Flush: quads queued earlier keep
// theirs. The GL colour is set as well for DrawMaterialRect, which draws without the colour array.
void Tulvar::SetDrawColor(Color color) {
    m_Color[0] = color.r, m_Color[1] = color.g, m_Color[2] = color.b, m_Color[3] = color.a;
    if (m_Drawing) TUL::GL::setColor4ubv(m_Color);
}

void Tulvar::Flush() {
    if (m_VertexCount == 0) return;
    if (m_Drawing) {
        const int stride = static_cast<int>(sizeof(Vertex));
        // The pointers are set anew for each draw because DrawTextGeometry aims them at its own
        // data.
        TUL::GL::vertexPointer(2, GL_FLOAT, stride, &m_Vertices[0].x);
        TUL::GL::colorPointer(4, GL_UNSIGNED_BYTE, stride, &m_Vertices[0].r);
        TUL::GL::texCoordPointer(2, GL_FLOAT, stride, &m_Vertices[0].u);
        TUL::GL::drawClientArrays(GL_TRIANGLES, 0, m_VertexCount);
    }
    // The count also goes to 0 when nothing is drawn; otherwise a frame without a viewport would
    // fill the array and AddVert would write past its end.
    m_VertexCount = 0;
}

void Tulvar::AddVert(int x, int y, float u, float v) {
    // With 6 vertices a quad, 682 quads make 4092; the first triangle of the next one fills 4095,
    // and its fourth vertex flushes here before it is stored at index 0.
    if (m_VertexCount >= flushPoint) Flush();
    Vertex& vertex = m_Vertices[m_VertexCount++];
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    vertex.u = u;
    vertex.v = v;
    vertex.r = m_Color[0], vertex.g = m_Color[1], vertex.b = m_Color[2], vertex.a = m_Color[3];
}

void Tulvar::useTextures(bool on) {
    if (tulvarTexturesEnabled == on) return;
    Flush();
    if (m_Drawing) {
        if (on) TUL::GL::enableTexturing();
        else TUL::GL::disableTexturing();
    }
    tulvarTexturesEnabled = on;
}

void Tulvar::addQuad(const Rect& r, float uLeft, float vTop, float uRight, float vBottom) {
    AddVert(r.x, r.y, uLeft, vTop);
    AddVert(r.x + r.w, r.y, uRight, vTop);
    AddVert(r.x, r.y + r.h, uLeft, vBottom);
    AddVert(r.x + r.w, r.y, uRight, vTop);
    AddVert(r.x + r.w, r.y + r.h, uRight, vBottom);
    AddVert(r.x, r.y + r.h, uLeft, vBottom);
}

void Tulvar::DrawFilledRect(Rect rect) {
    useTextures(false);
    Translate(rect);
    addQuad(rect, 0.0f, 0.0f, 0.0f, 0.0f);
}

// On success the caller gets the rect back translated; on failure it must add no quad. The
// textured switch comes before bind, so untextured quads are flushed before the texture changes.
bool Tulvar::prepareTextured(Texture* texture, Rect& rect) {
    TUL::Texture* engine = tulvarEngineTexture(texture);
    if (!engine) {
        DrawMissingImage(rect);
        return false;
    }
    Translate(rect);
    useTextures(true);
    bind(engine->glName());
    return true;
}

void Tulvar::bind(unsigned int name) {
    // Pending quads were cut from the texture bound now: they are drawn
    // before another one takes its place.
    if (name != m_BoundTexture) Flush();
    m_BoundTexture = name;
    if (m_Drawing) TUL::GL::bindTexture2D(name);
}

void Tulvar::DrawTexturedRect(Texture* texture, Rect rect, float uLeft, float vTop, float uRight, float vBottom) {
    if (!prepareTextured(texture, rect)) return;
    addQuad(rect, uLeft, vTop, uRight, vBottom);
}

void Tulvar::DrawMaterialRect(Texture* texture, void* material, Rect rect, float uLeft, float vTop, float uRight,
                              float vBottom) {
    (void)material;
    if (!prepareTextured(texture, rect)) return;
    addQuad(rect, uLeft, vTop, uRight, vBottom);
    // Drawn at once without the colour array, so the current GL colour (the
    // last draw colour) tints the quad.
    if (m_Drawing) {
        const int stride = static_cast<int>(sizeof(Vertex));
        TUL::GL::vertexPointer(2, GL_FLOAT, stride, &m_Vertices[0].x);
        TUL::GL::texCoordPointer(2, GL_FLOAT, stride, &m_Vertices[0].u);
        TUL::GL::disableClientArray(GL_COLOR_ARRAY);
        TUL::GL::drawClientArrays(GL_TRIANGLES, 0, m_VertexCount);
        TUL::GL::enableClientArray(GL_COLOR_ARRAY);
    }
    m_VertexCount = 0;
}

// Quads queued before this call belong to the old clip and are drawn first. GL counts the scissor
// box from the bottom, hence the flip: at scale 1 and a viewport height of 600, a clip with y 100
// and height 50 starts at 600 - 100 - 50 = 450.
void Tulvar::StartClip() {
    Flush();
    if (!m_Drawing) return;
    const Rect& r = ClipRegion();
    const float s = Scale();
    TUL::GL::setScissor(static_cast<int>(static_cast<float>(r.x) * s),
                        static_cast<int>(static_cast<float>(tulvarViewport.h - r.y - r.h) * s),
                        static_cast<int>(static_cast<float>(r.w) * s), static_cast<int>(static_cast<float>(r.h) * s));
    TUL::GL::enableScissorTest();
}

// The quads still pending are drawn while the scissor test can cut them.
void Tulvar::EndClip() {
    Flush();
    if (m_Drawing) TUL::GL::disableScissorTest();
}

// data only borrows the manager's pointer; FreeTexture releases nothing. When the lookup fails,
// width and height keep their values and later draws show the missing image.
void Tulvar::LoadTexture(Texture* texture) {
    if (!texture) return;
    TUL::Texture* engine = TUL::TextureManager::instance().get(TUL::FixedSymbol(texture->name));
    texture->data = engine;
    texture->failed = engine == nullptr;
    if (engine) {
        texture->width = static_cast<int>(engine->width());
        texture->height = static_cast<int>(engine->height());
    }
}

void Tulvar::LoadFont(Font* font) {
    if (!font) return;
    TUL::Font* engine = TUL::FontManager::instance().get(TUL::FixedSymbol(font->facename));
    font->data = engine;
    // The requested size gives way to the bitmap font's line height; the layout calls below are
    // not given a size.
    if (engine) {
        font->size = static_cast<float>(engine->lineHeight);
        font->lineHeight = font->size;
    }
}

TUL::Font* Tulvar::engineFont(Font* font) {
    if (!font) font = &m_DefaultFont;
    if (!font->data) LoadFont(font);
    return static_cast<TUL::Font*>(font->data);
}

Point Tulvar::MeasureText(Font* font, const std::string& text) {
    const TUL::Font* engine = engineFont(font);
    if (!engine) return Point(0, 0);
    // Uses the same layout arguments as RenderText, so the measured size fits the drawn text;
    // fractions are cut off, 41.7 becoming 41.
    const TUL::Font::TextGeometry layout =
        engine->createTextGeometry(text, -1.0f, 0, true, TUL::Geometry::Left, false);
    return Point(static_cast<int>(layout.size.x), static_cast<int>(layout.size.y));
}

void Tulvar::RenderText(Font* font, Point position, const std::string& text) {
    const TUL::Font* engine = engineFont(font);
    if (!engine) return;
    TUL::Font::TextGeometry layout = engine->createTextGeometry(text, -1.0f, 0, true, TUL::Geometry::Left, false);
    if (layout.indexCount == 0) return;
    const TUL::Texture* page = TUL::TextureManager::instance().get(engine->name());
    if (!page) return;
    Translate(position.x, position.y);
    // The layout's y points up, the GUI's down; whole pixels keep the
    // bitmap glyphs crisp.
    for (unsigned i = 0; i < layout.vertexCount; ++i) {
        // Each vertex is x, y, u, v; only the first two change. With position.y = 100 a layout y
        // of 12.3 gives 87.7, rounded to 88.
        float* v = layout.vertices.data() + std::size_t(i) * 4;
        v[0] = std::round(v[0] + static_cast<float>(position.x));
        v[1] = std::round(static_cast<float>(position.y) - v[1]);
    }
    DrawTextGeometry(page->glName(), layout.vertices.data(), layout.indices.data(),
                     static_cast<int>(layout.indexCount));
}

void Tulvar::DrawTextGeometry(unsigned int pageTexture, const float* vertices, const unsigned short* indices,
                              int indexCount) {
    useTextures(true);
    // A control draws its skin and then its text in one clip: the skin's
    // quads go first, with the skin texture still bound.
    Flush();
    // Noted here because bind is bypassed: the next skin quad then compares its texture with the
    // page, not with the skin texture bound earlier.
    m_BoundTexture = pageTexture;
    if (!m_Drawing) return;
    TUL::GL::bindTexture2D(pageTexture);
    TUL::GL::setColor(1.0f, 1.0f, 1.0f, 1.0f);
    TUL::GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    TUL::GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    TUL::GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TUL::GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // With the colour array off, the glyphs take the white set above; it is switched on again
    // after the draw because Flush counts on it.
    TUL::GL::disableClientArray(GL_COLOR_ARRAY);
    // 16 bytes are the four floats of one vertex; the texture coordinates start two floats in.
    TUL::GL::vertexPointer(2, GL_FLOAT, 16, vertices);
    TUL::GL::texCoordPointer(2, GL_FLOAT, 16, vertices + 2);
    TUL::GL::drawClientElements(GL_TRIANGLES, indexCount, indices);
    TUL::GL::enableClientArray(GL_COLOR_ARRAY);
}

} // namespace Gwen::Renderer
