#pragma once
// Draws a fluid or wind state on the graphics card with the shader of
// "psFluidDrawMaterial": the "noise" texture on unit 0, the grid texture on
// unit 1 and a simulation's state texture, found by its linked-texture
// base name, on unit 2, reading index 0 and 1 on alternate frames. It has
// no shape of its own: its vertex list starts empty and nothing fills it,
// so it queues nothing until three vertices are there.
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

    u8 currentIndex() const { return m_currentIndex; }
    u8 previousIndex() const { return m_previousIndex; }

private:
    u8 m_currentIndex = 1;
    u8 m_previousIndex = 0;
};

} // namespace TUL
