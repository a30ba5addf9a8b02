#pragma once
// A frame or panel of any size from one texture, its border never
// stretched (menus, HUD): texture and panel are each cut into a 3 x 3 grid
// by a margin, the four corners keep the margin's size on screen however
// the node is scaled, and the edges and the centre stretch. It can grow to
// hold the node's content plus a padding. 54 vertices (nine slices of two
// triangles), rebuilt only after a change and only while a camera sees it.
//
// The texture's first pixel rows (small pixel y) land at the panel's
// low-y edge: a bezel shows its texture upside down compared with a sprite.
#include "components/rendering/SpriteRenderer.h"

namespace TUL {

class Bezel : public SpriteRendererBase {
    TUL_COMPONENT(Bezel, SpriteRendererBase)
public:
    static constexpr u32 sliceCount = 9;
    static constexpr u32 vertexCount = sliceCount * 6;
    static constexpr u32 floatsPerVertex = 5;

    struct Def : SpriteRendererBase::Def {
        V2f textureMargin{20.0f, 20.0f};
        V2f padding{0.0f, 0.0f};
        bool autosize = false;
    };

    Bezel() : SpriteRendererBase(&s_componentType) {}

    // Stage 0 draws separate triangles and marks the slices dirty; stage 1
    // follows "depthChanged" and falls back to "textured" when its own
    // material can't draw textured triangles.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: rebuilds when dirty and seen, then submits the slices.
    // Nothing without a texture.
    void update(u32 phase);

    // The slices are rebuilt before the next submission; also the handler
    // of "depthChanged" and the callback property "setDirty".
    void setDirty() { m_dirty = true; }
    bool dirty() const { return m_dirty; }
    // Grows to the content when asked, then writes the nine slices. False,
    // leaving everything as it was and the bezel dirty, while the node's
    // accumulated scale is 0 (or too small to divide by) on an axis: corners
    // of margin size would need an infinite size in node units.
    bool rebuild();

    // The product of the node's scale and its ancestors' scales.
    V2f accumulatedScale() const;
    const f32* vertices() const { return m_vertices; }

    // Written directly by their properties: a change shows after the next
    // rebuild (setDirty, a depth change, an applied Def).
    V2f textureMargin{20.0f, 20.0f};
    V2f padding{0.0f, 0.0f};
    bool autosize = false;

private:
    void onDepthChanged(void* payload);
    // Slice i: the texture's pixel rectangle (rx, ry, rw, rh) on the
    // panel's rectangle (x, y, w, h) measured from its lower-left corner.
    void writeSlice(u32 i, const V4f& pixels, f32 x, f32 y, f32 w, f32 h);

    f32 m_vertices[vertexCount * floatsPerVertex] = {};
    bool m_dirty = true;
};

} // namespace TUL
