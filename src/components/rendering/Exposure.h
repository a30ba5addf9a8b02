#pragma once
// The level's exposure of the post-processed picture: "exposure", "offset"
// and "gamma" of "pp_colorandlight" while the component is active; 1, 0
// and 1 when it is deactivated. The player's own brightness uses other
// uniforms (UserBrightnessConfig).
#include "components/rendering/ColorAndLightShader.h"

namespace TUL {

class Exposure : public ColorAndLightShader {
    TUL_COMPONENT(Exposure, ColorAndLightShader)
public:
    struct Def : ColorAndLightShader::Def {
        f32 offset = 0.0f;
        f32 gamma = 1.0f;
        f32 exposure = 1.0f;
    };

    Exposure() : ColorAndLightShader(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 exposure() const { return m_exposure; }
    f32 offset() const { return m_offset; }
    f32 gamma() const { return m_gamma; }
    // Store; written while a material is bound and the component is active.
    void setExposure(f32 value);
    void setOffset(f32 value);
    void setGamma(f32 value);

private:
    void write(FixedSymbol name, f32 value) const;

    f32 m_exposure = 1.0f;
    f32 m_gamma = 1.0f;
    f32 m_offset = 0.0f;
    FixedSymbol m_exposureName;
    FixedSymbol m_offsetName;
    FixedSymbol m_gammaName;
};

} // namespace TUL
