#pragma once
// One text drawn with a bitmap font: every glyph a textured quad cut from
// the font's page texture (the texture of the font's own name). The glyph
// geometry is rebuilt only when something changed, into arrays that grow
// with the text and never shrink, and handed to the render manager as one
// indexed draw per frame (update phase 2048). The UI widgets that show
// localized strings, times and numbers derive from it.
#include <string>
#include <vector>
#include "components/rendering/SpriteRenderer.h"
#include "core/GeometryAlignment.h"

namespace TUL {

class Font;

class BitmapFontLabel : public SpriteRendererBase {
    TUL_COMPONENT(BitmapFontLabel, SpriteRendererBase)
public:
    struct Def : SpriteRendererBase::Def {
        Geometry::Alignment alignment = Geometry::Center;
        bool uppercase = true;
        bool lowercase = false;
        i32 tracking = 1;
        Symbol font;
        std::string text;
    };

    BitmapFontLabel() : BitmapFontLabel(&s_componentType) {}

    // Runs the render base's stages, not the sprite base's: the size comes
    // from the text. Stage 0 marks the geometry dirty and sets up indexed,
    // transparent triangles; stage 1 falls back to the material "font" when
    // its own can't draw textured glyphs.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Forgets the font, then the render base's release.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual const std::string& text() const { return m_text; }
    // The string laid out and drawn: the label's own text here. Labels that
    // draw something made from their text (a filled-in template) return
    // that; the layout and the per-frame update read only this.
    virtual const std::string& drawnText() const { return m_text; }
    // Copies the text; a started label rebuilds at once (even while
    // invisible), one still being set up at its first update.
    virtual void setText(const std::string& text);
    // Once per frame: rebuilds when dirty, then submits the glyphs to the
    // cameras that see the node. Nothing while the text is empty or the
    // label invisible.
    virtual void update(u32 phase);

    // The font's name, or the empty symbol without one.
    Symbol font() const;
    // The font manager's font of that name (its default font for an unknown
    // one, none when that is missing too), its page texture, and a rebuild
    // at the next visible update.
    void setFont(Symbol name);
    Font* fontResource() const { return m_font; }

    // Lays the drawn text out into the glyph arrays and takes the text
    // block's size as the label's size. No glyphs for an empty text;
    // nothing at all without a font.
    void rebuildText();

    bool dirty() const { return m_dirty; }
    u32 vertexCount() const { return m_vertexCount; }
    u32 indexCount() const { return m_indexCount; }
    // Floats and indices the arrays hold; they only grow.
    std::size_t vertexCapacity() const { return m_vertices.size(); }
    std::size_t indexCapacity() const { return m_indices.size(); }
    const f32* glyphVertices() const { return m_vertices.data(); }
    const u16* glyphIndices() const { return m_indices.data(); }

    // Written directly by their properties: a change shows at the next
    // rebuild.
    bool uppercase = true;
    bool lowercase = false;
    Geometry::Alignment alignment = Geometry::Center;
    i32 tracking = 1;

protected:
    explicit BitmapFontLabel(const ComponentType* type) : SpriteRendererBase(type) {}

    Font* m_font = nullptr;
    std::string m_text;
    bool m_dirty = true;
    std::vector<f32> m_vertices;
    u32 m_vertexCount = 0;
    std::vector<u16> m_indices;
    u32 m_indexCount = 0;
};

} // namespace TUL
