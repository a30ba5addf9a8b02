/*
 * Holds two noise values and passes them to the shared post-processing material when they change,
 * at stage 3, or when the component is switched. The stored fields are the truth and the shader's
 * values follow them, so switching off can zero the shader without losing a setting.
 */
#include "components/rendering/Noise.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/PostProcessingChain.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Noise, 0)

namespace {
using N = Noise;
const PropertyRegistrar<N::Def> noiseDefs{"Noise::Def"};
const PropertyRegistrar<N> noiseProps{"Noise"};
const char* const noiseHint = "step=0.01 min=0 max=1";
} // namespace

void Noise::registerProperties() {
    // The range is only a hint: the setters store a value outside 0 to 1 as it is. The defaults
    // repeat those of Def.
    noiseDefs.field<f32>(ValueType::F32, "noiseStrength", noiseHint, &Def::noiseStrength, 0.4f);
    noiseDefs.field<f32>(ValueType::F32, "noiseFactor", noiseHint, &Def::noiseFactor, 0.0f);
    noiseProps.rw<f32, &N::noiseStrength, &N::setNoiseStrength>(ValueType::F32, "noiseStrength", noiseHint, 0.4f);
    noiseProps.rw<f32, &N::noiseFactor, &N::setNoiseFactor>(ValueType::F32, "noiseFactor", noiseHint, 0.0f);
}

void Noise::onInitStage(const Component::Def* def, u32 stage) {
    ColorAndLightShader::onInitStage(def, stage);
    if (stage == 0) {
        m_factorName = m_strengthName = FixedSymbol();
    } else if (stage == 3) {
        // The names must be set before the setters run, because the setters write by name.
        m_factorName = FixedSymbol("noiseFactor");
        m_strengthName = FixedSymbol("noiseStrength");
        setNoiseFactor(m_noiseFactor);
        setNoiseStrength(m_noiseStrength);
    }
}

// With a stored factor of 0.3, switching off writes 0 and switching on writes 0.3 again. Until
// stage 3 the name is empty and nothing is written here.
u32 Noise::applyActive(bool active) {
    if (material && !m_factorName.empty())
        PostProcessingChain::writeParameter(material, m_factorName, active ? m_noiseFactor : 0.0f);
    return ColorAndLightShader::applyActive(active);
}

void Noise::setNoiseFactor(f32 value) {
    m_noiseFactor = value;
    // While inactive the shader is to keep its factor of 0; the new value waits in the field until
    // applyActive(true) writes it.
    if (isActive())
        PostProcessingChain::writeParameter(material, m_factorName, value);
}

void Noise::setNoiseStrength(f32 value) {
    m_noiseStrength = value;
    if (isActive())
        PostProcessingChain::writeParameter(material, m_strengthName, value);
}

void Noise::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false so that the restart below comes once, after the noise values are stored.
    ColorAndLightShader::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    setNoiseStrength(d->noiseStrength);
    setNoiseFactor(d->noiseFactor);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Noise::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ColorAndLightShader::writeDef(def);
    auto* d = static_cast<Def*>(def);
    // Saved from the fields and not from the shader, so an inactive component keeps its real
    // factor instead of 0.
    d->noiseStrength = m_noiseStrength;
    d->noiseFactor = m_noiseFactor;
}

Component::Def* Noise::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Noise::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
