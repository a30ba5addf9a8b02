#pragma once
// Small textured quads (decorations: grass, pebbles, moss) scattered along
// the segments of the node's path. A segment of length L carries
// floor(L / density) of them, each placed and sized with a little jitter.
// The jitter comes from a generator of the renderer's own, seeded with the
// slot of its node: a node's decorations come out the same at every
// rebuild, nodes of different slots differ, and nobody else's random
// numbers are touched.
//
// The decorations are generated when the path changes ("pathChanged"), at
// the first draw, and when the material's vertex format changed; changing
// segmentsize, density or textureOffset shows at the next rebuild.
//
// Unlike the rest of the path family the renderer keeps a set material of
// position and texture coordinates (other than "defaultMaterial"), since
// the texture is what it draws; any other becomes "textured".
#include <vector>
#include "components/rendering/PathRenderer.h"

namespace TUL {

class Texture;

class DecoratedPathRenderer : public PathRenderer {
    TUL_COMPONENT(DecoratedPathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {
        V2f segmentsize{5.0f, 5.0f};
        f32 density = 1.5f;
        f32 textureOffset = 0.0f;
        Symbol texture = FixedSymbol("defaultTexture");
    };

    DecoratedPathRenderer() : DecoratedPathRenderer(&s_componentType) {}

    // Stage 0: triangles, no texture, to be generated; stage 2: binds the
    // path and follows the node's "pathChanged".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The texture's name (empty without one).
    Symbol texture() const;
    // The texture manager's texture of that name (its default for an
    // unknown one), kept and put into the sort key.
    void setTexture(Symbol name);
    void applyTexture(Texture* texture);

    // The most vertices one rebuild generates (174762 decorations, at most
    // 36 MB): a density that asks for more builds none, with one log line.
    static constexpr u32 maxVertices = 1u << 20;

    // Generates the decorations in the vertex format of the sort key. A
    // density that is not positive (or NaN) gives none, and so does one
    // whose decorations would pass maxVertices.
    void rebuildDecorations();
    // Phase 2048: regenerates when due, then one triangle-list draw for the
    // cameras that see the node.
    void update(u32 phase);

    const std::vector<f32>& vertices() const { return m_vertices; }
    u32 vertexCount() const { return m_vertexCount; }
    // Floats per vertex of the last generation.
    u32 builtStride() const { return m_builtStride; }

    V2f segmentsize{5.0f, 5.0f};
    f32 density = 1.5f;
    f32 textureOffset = 0.0f;

protected:
    explicit DecoratedPathRenderer(const ComponentType* type) : PathRenderer(type) {}
    void applyMaterialRule() override;
    void onPathChanged(void* payload);

    std::vector<f32> m_vertices;
    u32 m_vertexCount = 0;
    u32 m_builtStride = 0;
    Texture* m_texture = nullptr;
    bool m_dirty = true;
    // The last rebuild passed maxVertices and said so.
    bool m_limitReported = false;
};

} // namespace TUL
