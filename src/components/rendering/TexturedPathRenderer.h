#pragma once
// Fills the outline of its node's Path with its texture (ground, rock,
// water): the polygon is cut into convex pieces, each drawn as one
// triangle fan, and the texture is mapped in the node's space so that it
// repeats every `scale` units around the node's origin instead of being
// stretched over the shape. The fans are rebuilt only after a change and
// only while some camera sees the node.
#include <vector>
#include "components/rendering/SpriteRenderer.h"
#include "memory/PoolHandle.h"
#include "utils/ConvexDecomposition.h"

namespace TUL {

class Path;

class TexturedPathRenderer : public SpriteRendererBase {
    TUL_COMPONENT(TexturedPathRenderer, SpriteRendererBase)
public:
    // Convex pieces one renderer draws at most.
    static constexpr u32 maxPieces = 64;

    struct Def : SpriteRendererBase::Def {
        V2f scale{1.0f, 1.0f};
        V2f offset{0.0f, 0.0f};
        bool relativeScale = false;
    };

    TexturedPathRenderer() : SpriteRendererBase(&s_componentType) {}

    // Stage 0 draws triangle fans and forgets path and pieces; stage 1
    // falls back to "textured" when its own material can't draw textured
    // fans; stage 2 binds the node's Path, decomposes it and follows
    // "depthChanged" and "pathChanged".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: rebuilds the fans when dirty and seen, then submits one
    // fan draw per piece.
    void update(u32 phase);

    V2f scale() const { return m_scale; }
    void setScale(const V2f& scale);
    V2f offset() const { return m_offset; }
    void setOffset(const V2f& offset);
    bool relativeScale() const { return m_relativeScale; }
    void setRelativeScale(bool relative);

    // Decomposes the bound path again; a path without pieces hides the
    // renderer (until visible is set again). Nothing without a path.
    void refreshPath();

    // The node's Path (exactly that type) while it lives, or null.
    Path* path() const;
    bool dirty() const { return m_dirty; }
    const std::vector<ConvexDecomposition::Polygon>& pieces() const { return m_pieces; }
    // Per piece x, y, z, u, v of each point.
    const std::vector<std::vector<f32>>& fans() const { return m_fans; }

private:
    void onNodeEvent(void* payload);
    void connectTo(const char* event);
    void buildFans(const Path& path);

    PoolHandle m_path;
    std::vector<ConvexDecomposition::Polygon> m_pieces;
    std::vector<std::vector<f32>> m_fans;
    bool m_dirty = true;
    bool m_relativeScale = false;
    V2f m_scale{1.0f, 1.0f};
    V2f m_offset{0.0f, 0.0f};
};

} // namespace TUL
