/*
 * Feeds a switch and two factors, saturation and lightness, to the parameters of a post-processing
 * material. The component keeps its own copy of both factors, and the material receives them at
 * stage 3, at each change of activity and from the setters. Switching off writes zeros to the
 * material but leaves the copies alone, so switching on again restores the effect.
 */
#include "components/rendering/HueShiftLigthness.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/PostProcessingChain.h"

namespace TUL {

TUL_REGISTER_COMPONENT(HueShiftLigthness, 0)

namespace {
using H = HueShiftLigthness;
const PropertyRegistrar<H::Def> hueShiftLigthnessDefs{"HueShiftLigthness::Def"};
const PropertyRegistrar<H> hueShiftLigthnessProps{"HueShiftLigthness"};
// The range is only a hint passed along with the property: the setters store any value as given.
const char* const hueShiftLigthnessHint = "step=0.1 min=0 max=100";
} // namespace

void HueShiftLigthness::registerProperties() {
    hueShiftLigthnessDefs.field<f32>(ValueType::F32, "ligthness", hueShiftLigthnessHint, &Def::ligthness, 1.0f);
    hueShiftLigthnessDefs.field<f32>(ValueType::F32, "saturation", hueShiftLigthnessHint, &Def::saturation, 1.0f);
    // Registered through getter and setter instead of as a plain field, so that an edit also
    // reaches the material.
    hueShiftLigthnessProps.rw<f32, &H::ligthness, &H::setLigthness>(ValueType::F32, "ligthness", hueShiftLigthnessHint, 1.0f);
    hueShiftLigthnessProps.rw<f32, &H::saturation, &H::setSaturation>(ValueType::F32, "saturation", hueShiftLigthnessHint, 1.0f);
}

void HueShiftLigthness::onInitStage(const Component::Def* def, u32 stage) {
    ColorAndLightShader::onInitStage(def, stage);
    if (stage == 3) {
        // The names are resolved before applyActive below, which takes an empty m_applyName as a
        // sign that stage 3 has not come yet and writes nothing.
        m_applyName = FixedSymbol("applyHSL");
        m_saturationName = FixedSymbol("saturation");
        m_ligthnessName = FixedSymbol("ligthness");
        // Writes all three for the state it is in, and keeps that state.
        applyActive(isActive());
    }
}

u32 HueShiftLigthness::applyActive(bool active) {
    if (material && !m_applyName.empty()) {
        // The factor scales all three writes: a saturation of 1.5 goes out as 1.5 with the switch
        // at 1 while active, and as 0 with the switch at 0 while inactive.
        const f32 f = active ? 1.0f : 0.0f;
        PostProcessingChain::writeParameter(material, m_applyName, f);
        PostProcessingChain::writeParameter(material, m_saturationName, m_saturation * f);
        PostProcessingChain::writeParameter(material, m_ligthnessName, m_ligthness * f);
    }
    return ColorAndLightShader::applyActive(active);
}

void HueShiftLigthness::setSaturation(f32 value) {
    m_saturation = value;
    PostProcessingChain::writeParameter(material, m_saturationName, value);
}

void HueShiftLigthness::setLigthness(f32 value) {
    m_ligthness = value;
    PostProcessingChain::writeParameter(material, m_ligthnessName, value);
}

void HueShiftLigthness::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ColorAndLightShader::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    // A definition read before stage 3 finds the parameter names still unset; the values are kept
    // in the members, and stage 3 sends them to the material.
    setLigthness(d->ligthness);
    setSaturation(d->saturation);
    if (reinit)
        onInitStage(nullptr, 1);
}

void HueShiftLigthness::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ColorAndLightShader::writeDef(def);
    auto* d = static_cast<Def*>(def);
    // Saves the stored factors, not what the material holds, so a component that is switched off
    // still saves its real settings instead of zeros.
    d->ligthness = m_ligthness;
    d->saturation = m_saturation;
}

Component::Def* HueShiftLigthness::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HueShiftLigthness::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
