#pragma once
// The level's film noise on the post-processed picture: "noiseFactor" and
// "noiseStrength" of "pp_colorandlight" while the component is active.
// Deactivating writes "noiseFactor" 0 and leaves the strength.
#include "components/rendering/ColorAndLightShader.h"

namespace TUL {

class Noise : public ColorAndLightShader {
    TUL_COMPONENT(Noise, ColorAndLightShader)
public:
    struct Def : ColorAndLightShader::Def {
        f32 noiseStrength = 0.4f;
        f32 noiseFactor = 0.0f;
    };

    Noise() : ColorAndLightShader(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 noiseFactor() const { return m_noiseFactor; }
    f32 noiseStrength() const { return m_noiseStrength; }
    // Store; written while a material is bound and the component is active.
    void setNoiseFactor(f32 value);
    void setNoiseStrength(f32 value);

private:
    f32 m_noiseFactor = 0.0f;
    f32 m_noiseStrength = 0.4f;
    FixedSymbol m_factorName;
    FixedSymbol m_strengthName;
};

} // namespace TUL
