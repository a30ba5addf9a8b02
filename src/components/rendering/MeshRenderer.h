#pragma once
// Renderers of the node's Mesh (a grid of columns x rows points, row by
// row, one colour per point). LineMeshRenderer draws the points as one
// line strip in storage order; TriangleMeshRenderer draws every cell as two
// triangles in the points' colours; TriangleStripMeshRenderer draws the
// grid as one indexed strip that snakes through the rows, in the draw
// colour. The two triangle renderers stretch the grid over their size.
//
// All three write 7 floats a vertex (x, y, z, r, g, b, a) straight into the
// room the render manager reserves; a material of another format draws
// nothing (one log line).
#include "components/rendering/RenderBase2D.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Mesh;

class MeshRenderer : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(MeshRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    explicit MeshRenderer(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0: line loops and no mesh; stage 1: "flatVColored" unless the
    // material takes 7 floats a vertex; stage 2: binds the node's first
    // component of exactly the type Mesh.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The bound mesh while it lives; null otherwise.
    Mesh* mesh() const;

    static constexpr u32 stride = 7;

protected:
    // The mesh to draw when the renderer is to draw this frame: a live
    // mesh, a material of the renderer's format and some camera (mask).
    Mesh* meshToDraw(u32& mask);
    // Writes one vertex at the renderer's depth.
    static f32* writeVertex(f32* out, f32 x, f32 y, f32 z, const color4f& colour);

    PoolHandle m_mesh;
};

class LineMeshRenderer : public MeshRenderer {
    TUL_COMPONENT(LineMeshRenderer, MeshRenderer)
public:
    struct Def : MeshRenderer::Def {};
    LineMeshRenderer() : MeshRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 2048: every point as it is, in the draw colour.
    void update(u32 phase);
};

class TriangleMeshRenderer : public MeshRenderer {
    TUL_COMPONENT(TriangleMeshRenderer, MeshRenderer)
public:
    struct Def : MeshRenderer::Def {};
    TriangleMeshRenderer() : MeshRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 2048: six vertices a cell, coloured point colour x draw colour.
    void update(u32 phase);
};

class TriangleStripMeshRenderer : public MeshRenderer {
    TUL_COMPONENT(TriangleStripMeshRenderer, MeshRenderer)
public:
    struct Def : MeshRenderer::Def {};
    TriangleStripMeshRenderer() : MeshRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 2048: one vertex a point, 2 x columns indices a pair of rows.
    void update(u32 phase);
};

} // namespace TUL
