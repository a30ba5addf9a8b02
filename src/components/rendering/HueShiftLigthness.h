#pragma once
// The level's saturation and lightness of the post-processed picture:
// "applyHSL" (1 while active, else 0), "saturation" and "ligthness" of
// "pp_colorandlight". Deactivating writes 0 to all three. A value set
// later is written as it is, active or not.
#include "components/rendering/ColorAndLightShader.h"

namespace TUL {

class HueShiftLigthness : public ColorAndLightShader {
    TUL_COMPONENT(HueShiftLigthness, ColorAndLightShader)
public:
    struct Def : ColorAndLightShader::Def {
        f32 ligthness = 1.0f;
        f32 saturation = 1.0f;
    };

    HueShiftLigthness() : ColorAndLightShader(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 saturation() const { return m_saturation; }
    f32 ligthness() const { return m_ligthness; }
    void setSaturation(f32 value);
    void setLigthness(f32 value);

private:
    f32 m_saturation = 1.0f;
    f32 m_ligthness = 1.0f;
    FixedSymbol m_saturationName;
    FixedSymbol m_ligthnessName;
    FixedSymbol m_applyName;
};

} // namespace TUL
