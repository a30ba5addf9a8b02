#pragma once
// Renderers that draw the points of a Path on their own node.
//
// PathRenderer binds the path (at stage 2, by the renderer's instance
// name: an unnamed renderer takes the node's first path, a named one only
// the path of the same name) and gives the family its material rule: at
// stage 1 a material whose vertices are not position-only is replaced by
// "flat". The five point renderers write the current points straight into
// room reserved in the vertex batch every frame, so point edits show in
// the next frame without any event:
//
//   OutlinePathRenderer       the path as a line loop (closed) or strip
//   LinesPathRenderer         every segment as four dashes of a quarter
//   TrianglePathRenderer      point triples as triangles
//   TriangleFanPathRenderer   one fan around the first point
//   TrishapePathRenderer      one triangle per edge to the node's origin,
//                             in bands of full, half and third brightness
//
// Outline and lines draw for every camera (editor aids); the others only
// for the cameras that see the node.
#include "components/rendering/RenderBase2D.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Path;

class PathRenderer : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(PathRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    explicit PathRenderer(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0: line loops and no path; stage 1: the material rule; stage 2:
    // binds the path.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The bound path while it lives; null without one.
    Path* path() const;
    PoolHandle pathHandle() const { return m_path; }

    // The GL primitive of the sort key.
    static constexpr u32 lines = 1, lineLoop = 2, lineStrip = 3, triangles = 4, triangleFan = 6;

protected:
    // Whether the family keeps a material of this many floats per vertex.
    virtual bool keepsVertexStride(u32 stride) const { return stride == 3; }
    // Stage 1: "flat" unless the material is one the renderer keeps.
    virtual void applyMaterialRule();

    // The path is held by handle: it may be removed (the editor) while the
    // renderer lives.
    PoolHandle m_path;
};

// Writes vertices in the layout of a sort key's vertex format: position
// and depth, then zero texture coordinates and the colour where the format
// has them.
struct VertexWriter {
    explicit VertexWriter(u64 sortKey);
    u32 stride;
    bool texcoords;
    bool colours;
    // Writes one vertex at out and returns where the next one goes.
    f32* put(f32* out, const V2f& p, f32 z, const color4f& colour) const;
};

class OutlinePathRenderer : public PathRenderer {
    TUL_COMPONENT(OutlinePathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {};
    OutlinePathRenderer() : PathRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);
};

class LinesPathRenderer : public PathRenderer {
    TUL_COMPONENT(LinesPathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {};
    LinesPathRenderer() : PathRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);
};

class TrianglePathRenderer : public PathRenderer {
    TUL_COMPONENT(TrianglePathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {};
    TrianglePathRenderer() : PathRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);
};

class TriangleFanPathRenderer : public PathRenderer {
    TUL_COMPONENT(TriangleFanPathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {
        bool flat = true;
    };
    TriangleFanPathRenderer() : PathRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    // Kept, loaded and saved; the fan is drawn the same either way.
    bool flat = true;
};

class TrishapePathRenderer : public PathRenderer {
    TUL_COMPONENT(TrishapePathRenderer, PathRenderer)
public:
    struct Def : PathRenderer::Def {};
    TrishapePathRenderer() : PathRenderer(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void update(u32 phase);

protected:
    // A material with a vertex colour stays too, so the bands show.
    bool keepsVertexStride(u32 stride) const override { return stride == 3 || stride == 7; }
};

} // namespace TUL
