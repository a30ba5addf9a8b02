#pragma once
// Draws a fluid or wind state on the graphics card with the shader of
// "psFluidDrawMaterial": the "noise" texture on unit 0, the grid texture on
// unit 1 and a simulation's state texture, found by its linked-texture
// base name, on unit 2, reading index 0 and 1 on alternate frames. It draws
// the state over a rectangle, one strip of two triangles built at its first
// draw after stage 2: its own size around its node or, with no size, the
// whole force grid, which the simulation's state covers.
//
//   <GpuFluidDraw linkedTextures="fluid" forceGridT="0.5" />
#include "components/fluid/LinkedTextureDrawing.h"

namespace TUL {

class GpuFluidDraw : public LinkedTextureDrawing {
    TUL_COMPONENT(GpuFluidDraw, RenderBase2D)
public:
    struct Def : LinkedTextureDrawing::Def {};

    GpuFluidDraw();

    // Stage 3 starts the alternation over: the first draw reads index 0.
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    // A new size builds the strip again at the next draw.
    void setSize(const V2f& size) override;
    // Builds the strip when there is none yet, then queues it as every
    // drawing does.
    void queueDraw(u32 phase) override;

    // The strip over the rectangle from lowerLeft to upperRight at depth z,
    // in the order a triangle strip takes it.
    static std::vector<V3f> shape(V2f lowerLeft, V2f upperRight, f32 z);

    u8 currentIndex() const { return m_currentIndex; }
    u8 previousIndex() const { return m_previousIndex; }

private:
    u8 m_currentIndex = 1;
    u8 m_previousIndex = 0;
    bool m_noAreaReported = false;
};

} // namespace TUL
