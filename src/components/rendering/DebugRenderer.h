#pragma once
// A render component prepared for debug drawing: a flat material, the line
// loop and a light-green draw colour. It hands nothing to the render
// manager by itself.
#include "components/rendering/RenderBase2D.h"

namespace TUL {

class DebugRenderer : public RenderBase2D {
    TUL_COMPONENT(DebugRenderer, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {};

    DebugRenderer() : RenderBase2D(&s_componentType) {}

    // Stage 0: line loops; stage 1: a flat material stays (the default one
    // too), any other becomes "flat", and the draw colour becomes
    // (0.5, 1, 0.5, 1) while the saved colour stays.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: nothing is drawn.
    void update(u32 /*phase*/) {}
};

} // namespace TUL
