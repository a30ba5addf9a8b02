#pragma once
// Renderers of untextured primitives. PrimitiveRenderer forces a flat
// material (vertices carry a position only) and the triangle strip;
// RectRenderer draws a filled rectangle of its size, centred on its
// origin, in its draw colour.
#include "components/rendering/RenderBase2D.h"

namespace TUL {

class PrimitiveRenderer : public RenderBase2D {
    TUL_ABSTRACT_COMPONENT(PrimitiveRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    explicit PrimitiveRenderer(const ComponentType* type) : RenderBase2D(type) {}

    // Stage 0: triangle strips; stage 1: a material of its own is kept only
    // when it is set, is not "defaultMaterial" and is flat, else "flat".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Floats per vertex of a flat material.
    static constexpr u32 flatStride = 3;
};

class RectRenderer : public PrimitiveRenderer {
    TUL_COMPONENT(RectRenderer, PrimitiveRenderer)
public:
    struct Def : PrimitiveRenderer::Def {};

    RectRenderer() : PrimitiveRenderer(&s_componentType) {}

    // Stage 1 also follows "depthChanged", so the corners take the depth
    // that the layer, layerZ and the scene's depth spreading give after the
    // Def was applied.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setSize(const V2f& size) override;
    // Phase 2048: the four corners for the cameras that see the node.
    void update(u32 phase);

    // x, y, z of the corners in strip order: left-bottom, left-top,
    // right-bottom, right-top.
    const f32* corners() const { return m_corners; }
    void rebuildCorners();

private:
    void onDepthChanged(void* payload);

    f32 m_corners[4 * flatStride] = {};
};

} // namespace TUL
