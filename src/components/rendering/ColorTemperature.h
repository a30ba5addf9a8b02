#pragma once
// Shifts the colour of the post-processed picture by a colour temperature:
// the colour of a black body at `kelvin`, from the temperature table, goes
// into the uniform "shiftColor" of "pp_colorandlight" while the component
// is active; deactivating it writes white (1, 1, 1).
#include "components/rendering/ColorAndLightShader.h"
#include "core/MathTypes.h"

namespace TUL {

class ColorTemperature : public ColorAndLightShader {
    TUL_COMPONENT(ColorTemperature, ColorAndLightShader)
public:
    struct Def : ColorAndLightShader::Def {
        f32 kelvin = 5000.0f;
    };

    // Rows of 1000 + 100 r kelvin, r = 0 to 390: red, green, blue.
    static constexpr u32 kelvinRows = 391;
    static const f32 kelvinTable[kelvinRows][3];
    // The table colour at t in [0, 1] (1000 K to 40000 K), linear between
    // the two rows around it.
    static V3f lookupColor(f32 t);

    ColorTemperature() : ColorAndLightShader(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 kelvin() const { return m_kelvin; }
    // Stored as given; the colour comes from the temperature clamped to the
    // table, and reaches the material only while the component is active.
    void setKelvin(f32 kelvin);
    // The colour last applied while active.
    V3f color() const { return m_color; }
    // Nothing while inactive; otherwise the colour and "shiftColor".
    void applyColor(const V3f& colour);

private:
    V3f m_color{1.0f, 1.0f, 1.0f};
    f32 m_kelvin = 5000.0f;
    FixedSymbol m_shiftColorName;
};

} // namespace TUL
