#pragma once
// Filled outlines: the ground, rocks and platforms of a level.
//
// A fill splits the polygon of its path into convex pieces (at start and
// on the node events "depthChanged" and "pathChanged", never per frame)
// and draws each piece as one triangle fan of position-only vertices.
// FilledPathRenderer fills the one path PathRenderer binds; while a level
// loads it instead bakes its triangles into the triangle soup of its layer
// or anchor node and switches itself (or its whole node, when that holds
// nothing but the path and the fill) off for good. MultiPathRenderer is
// the base of renderers that use every path of their node;
// FilledMultiPathRenderer fills them all and never bakes.
//
// A decomposition that yields nothing clears `visible`; a later one that
// yields pieces does not set it again.
#include <vector>
#include "components/rendering/PathRenderer.h"
#include "utils/ConvexDecomposition.h"

namespace TUL {

// The convex pieces of a fill and their vertex arrays (x, y, z each).
struct FillPieces {
    std::vector<ConvexDecomposition::Polygon> polygons;
    i32 polygonCount = 0;
    std::vector<std::vector<f32>> vertexArrays;
    bool arraysDirty = true;

    void clear();
    // One array per polygon at the depth z.
    void buildArrays(f32 z);
};

class MultiPathRenderer : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(MultiPathRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    explicit MultiPathRenderer(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0: line loops, no paths; stage 1: the path family's material
    // rule; stage 2: every path of the node, in component order.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    const std::vector<PoolHandle>& pathHandles() const { return m_paths; }

protected:
    std::vector<PoolHandle> m_paths;
};

class FilledPathRenderer : public PathRenderer {
    TUL_COMPONENT(FilledPathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {};

    FilledPathRenderer() : FilledPathRenderer(&s_componentType) {}

    // Stage 0: fans, nothing decomposed, not baked. Stage 4: decomposes,
    // follows the node's "depthChanged" and "pathChanged", and bakes while
    // the level is still loading.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);

    // The path's convex pieces (at most 64); clears `visible` when there
    // are none.
    void rebuildPolygons();
    // Adds the pieces to the soup of the node (TriangleSoupRenderer::soupFor)
    // and switches the renderer or its node off. Nothing when render-to-soup
    // is off, the node's layer is above 38, the node is blendable, the
    // renderer is not visible or not active, or it was baked already.
    void bakeIntoSoup();

    const std::vector<ConvexDecomposition::Polygon>& polygons() const { return m_pieces.polygons; }
    i32 polygonCount() const { return m_pieces.polygonCount; }
    bool baked() const { return m_baked; }
    // The node of the soup that holds the triangles; null while the
    // renderer draws itself.
    Node* soupNode() const;

    static constexpr u32 maxPolygons = 64;

protected:
    explicit FilledPathRenderer(const ComponentType* type) : PathRenderer(type) {}
    void onGeometryChanged(void* payload);

    FillPieces m_pieces;
    PoolHandle m_soupNode;
    bool m_baked = false;
};

class FilledMultiPathRenderer : public MultiPathRenderer {
    TUL_COMPONENT(FilledMultiPathRenderer, MultiPathRenderer)
public:
    struct Def : MultiPathRenderer::Def {};

    FilledMultiPathRenderer() : MultiPathRenderer(&s_componentType) {}

    // Stage 0: fans, nothing decomposed. Stage 3: decomposes and follows
    // the node's "depthChanged" and "pathChanged".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);

    // The pieces of every bound path (at most 64 each).
    void rebuildPolygons();

    const std::vector<ConvexDecomposition::Polygon>& polygons() const { return m_pieces.polygons; }
    i32 polygonCount() const { return m_pieces.polygonCount; }

protected:
    void onGeometryChanged(void* payload);

    FillPieces m_pieces;
};

} // namespace TUL
