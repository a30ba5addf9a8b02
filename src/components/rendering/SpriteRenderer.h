#pragma once
// Renderers that draw with a texture. SpriteRendererBase binds a texture
// and one of its frames (a rectangle of the texture, for atlases and
// animation strips) and puts the texture into the sort key; SpriteRenderer
// draws one textured quad of its size, centred on its node, as two
// triangles in update phase 2048. Frame-by-frame animation sets `frame`.
// The triangles' vertices are handed over moved by the node's transform,
// so that many sprites of one texture go out as one draw call, unless the
// renderer keeps its vertices local (keepLocalVertices).
#include <array>
#include "components/rendering/RenderBase2D.h"
#include "core/Symbol.h"

namespace TUL {

class Texture;

class SpriteRendererBase : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(SpriteRendererBase, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        Symbol texture = FixedSymbol("defaultTexture");
        u32 frame = 0;
    };

    explicit SpriteRendererBase(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0 forgets texture, frame and size and draws triangle strips;
    // stage 1 gives a sizeless renderer the size (1, 1) and marks it
    // transparent.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Stores the index; an index past the bound texture's frames becomes 0.
    // Without a texture only the index is stored.
    virtual void setFrame(u32 index);
    u32 frame() const { return m_frame; }
    // The bound texture's name (empty without one).
    Symbol texture() const;
    // The texture manager's texture of that name (its default for an
    // unknown one), then applyTexture.
    void setTexture(Symbol name);
    // Binds the texture, puts it into the sort key and applies the current
    // frame again, so it is checked against the new texture's frames.
    void applyTexture(Texture* texture);
    Texture* boundTexture() const { return m_texture; }
    // Resizes the renderer to its frame's size in pixels as the editor's
    // camera shows it; nothing without that camera.
    void autoSize();

    // The frame-table entry of the current frame; wholeTexture when the
    // texture has no frames.
    static constexpr i32 wholeTexture = -1;
    i32 frameEntry() const { return m_frameEntry; }

protected:
    // The sprite base's fields of a Def after the render base's.
    void applySpriteDef(const Def& def);

    Texture* m_texture = nullptr;
    u32 m_frame = 0;
    i32 m_frameEntry = 0;
};

class SpriteRenderer : public SpriteRendererBase {
    TUL_COMPONENT(SpriteRenderer, SpriteRendererBase)
public:
    struct Def : SpriteRendererBase::Def {
        V2f textureScale{1.0f, 1.0f};
    };

    SpriteRenderer() : SpriteRenderer(&s_componentType) {}

    // Stage 0: size (1, 1); stage 1: follows "depthChanged" and falls back
    // to the material "textured" when its own can't draw a textured quad;
    // stage 2: builds the quad.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setSize(const V2f& size) override;
    void setFrame(u32 index) override;
    // Phase 2048: hands the quad to the render manager for the cameras that
    // see the node.
    virtual void update(u32 phase);

    V2f textureScale() const { return m_textureScale; }
    void setTextureScale(const V2f& scale);

    // The positions (with the depth of the node's layer) and the texture
    // coordinates of the quad.
    void rebuildQuad();
    void updateTexCoords();

    // x, y, z, u, v of the four corners in strip order: left-bottom,
    // left-top, right-bottom, right-top.
    std::array<f32, 20> vertices() const;

protected:
    explicit SpriteRenderer(const ComponentType* type) : SpriteRendererBase(type) {}
    void onDepthChanged(void* payload);

    V2f m_textureScale{1.0f, 1.0f};

private:
    // The quad, kept small since the walk of the drawn sprites reads every
    // record whole, every frame: half its size and its depth as rebuildQuad
    // last made them, and the frame-table entry (wholeTexture: the whole
    // texture) and texture scale updateTexCoords last took its texture
    // coordinates from. Frame-table entries are never changed once made.
    // Before the first updateTexCoords the coordinates are all 0.
    f32 m_halfWidth = 0.0f;
    f32 m_halfHeight = 0.0f;
    f32 m_depth = 0.0f;
    i32 m_uvEntry = wholeTexture;
    V2f m_uvScale{0.0f, 0.0f};
    // The frame's rectangle the coordinates come from: u, v of each corner
    // in strip order, before the scale.
    const f32* uvRect() const;
};

} // namespace TUL
