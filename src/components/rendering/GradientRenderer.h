#pragma once
// A sprite drawn with the material "gradient" (skies): it names itself as
// its draw record's hook, and just before its entry is drawn it uploads a
// float and two colours straight to the uniforms of the material's shader.
// The bottom colour's alpha decides between the opaque and the blended pass.
#include "components/rendering/SpriteRenderer.h"

namespace TUL {

class GradientRenderer : public SpriteRenderer {
    TUL_COMPONENT(GradientRenderer, SpriteRenderer)
public:
    struct Def : SpriteRenderer::Def {
        f32 scale = 1.0f;
        color4f blendcolorTop{1.0f, 1.0f, 1.0f, 1.0f};
        color4f blendcolorBottom{0.0f, 0.0f, 0.0f, 1.0f};
    };

    GradientRenderer() : SpriteRenderer(&s_componentType) {}

    // The sprite's stages; stage 1 then takes the material "gradient",
    // becomes the draw record's hook and looks the three uniforms up.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Called by the renderer with the entry's material current: the three
    // values to their uniforms. A uniform the shader lacks (location -1)
    // is left out.
    void preRender() override;
    bool hooksDraw() const override { return true; }
    // The pass from the bottom colour's alpha, then the sprite's submission.
    void update(u32 phase) override;

    i32 scaleLocation() const { return m_scaleLocation; }
    i32 topLocation() const { return m_topLocation; }
    i32 bottomLocation() const { return m_bottomLocation; }

    // Written directly by their properties: a change shows at the next draw.
    f32 scale = 1.0f;
    color4f blendcolorBottom{0.0f, 0.0f, 0.0f, 1.0f};
    color4f blendcolorTop{1.0f, 1.0f, 1.0f, 1.0f};

private:
    void lookUpUniforms();

    i32 m_scaleLocation = -1;
    i32 m_topLocation = -1;
    i32 m_bottomLocation = -1;
};

} // namespace TUL
