#pragma once
// The base of the colour and light post-processing effects (colour
// temperature, exposure, hue shift, noise, tone mapping): it hands each
// effect the shared material "pp_colorandlight", whose uniforms the effects
// write their values into after this base's stage 3. The material is shared
// by every such effect of a scene; the post-processing pass draws with it.
#include "componentsystem/Component.h"

namespace TUL {

class Material;

class ColorAndLightShader : public Component {
    TUL_ABSTRACT_COMPONENT(ColorAndLightShader, Component)
public:
    struct Def : Component::Def {};

    explicit ColorAndLightShader(const ComponentType* type) : Component(type) {}

    // Stage 0 forgets the material, stage 3 binds "pp_colorandlight" (the
    // default material when it isn't loaded, none when neither is).
    // Subclasses call this first and do their own stage-3 work after it.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Material* material = nullptr;
};

} // namespace TUL
