/*
 * Declares a colour-and-light shader component that holds the curve's settings as eight floats.
 * Each float has an inline getter and a setter defined out of line, and Def carries the same eight
 * values for loading and saving. Toward the shader, a value goes through write, which takes a
 * Uniform enumerator to say which one is meant.
 */
#pragma once
// The level's filmic tone mapping of the post-processed picture: the seven
// coefficients of the curve (written whenever a material is bound, active
// or not) and "tonemap", the weight of the mapped colour against the
// untouched one (written only while active; 0 on deactivation).
#include "components/rendering/ColorAndLightShader.h"

namespace TUL {

class TonemapFilmic : public ColorAndLightShader {
    TUL_COMPONENT(TonemapFilmic, ColorAndLightShader)
public:
    struct Def : ColorAndLightShader::Def {
        // These defaults repeat the initialisers of the members below, so a component built
        // without a Def starts with the same curve. Change both together.
        f32 shoulderStrength = 0.22f;
        f32 linearStrength = 0.3f;
        f32 linearWhitePoint = 11.2f;
        f32 toeDenimonator = 0.3f;
        f32 toeNumerator = 0.01f;
        f32 toeStrength = 0.2f;
        f32 linearAngle = 0.1f;
        f32 applyFactor = 1.0f;
    };

    TonemapFilmic() : ColorAndLightShader(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 shoulderStrength() const { return m_shoulderStrength; }
    f32 linearStrength() const { return m_linearStrength; }
    f32 linearAngle() const { return m_linearAngle; }
    f32 toeStrength() const { return m_toeStrength; }
    f32 toeNumerator() const { return m_toeNumerator; }
    f32 toeDenimonator() const { return m_toeDenimonator; }
    f32 linearWhitePoint() const { return m_linearWhitePoint; }
    f32 applyFactor() const { return m_applyFactor; }
    void setShoulderStrength(f32 value);
    void setLinearStrength(f32 value);
    void setLinearAngle(f32 value);
    void setToeStrength(f32 value);
    void setToeNumerator(f32 value);
    void setToeDenimonator(f32 value);
    void setLinearWhitePoint(f32 value);
    void setApplyFactor(f32 value);

private:
    // Seven enumerators carry the names of the coefficients; Tonemap is the eighth. Counting
    // starts at 0, so ShoulderStrength is 0, LinearWhitePoint is 7 and UniformCount is 8. A new
    // uniform belongs before UniformCount, or m_names gets no slot for it.
    enum Uniform { ShoulderStrength, LinearStrength, LinearAngle, ToeStrength, ToeNumerator, ToeDenominator,
                   Tonemap, LinearWhitePoint, UniformCount };
    void write(Uniform uniform, f32 value) const;

    f32 m_shoulderStrength = 0.22f;
    f32 m_linearStrength = 0.3f;
    f32 m_linearAngle = 0.1f;
    f32 m_toeStrength = 0.2f;
    f32 m_toeNumerator = 0.01f;
    f32 m_toeDenimonator = 0.3f;
    f32 m_linearWhitePoint = 11.2f;
    f32 m_applyFactor = 1.0f;
    // Sized by UniformCount, so the array grows with the enum.
    FixedSymbol m_names[UniformCount];
};

} // namespace TUL
