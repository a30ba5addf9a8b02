/*
 * Sends three stored values to the bound material as named parameters of the post-processing
 * chain. The setters store in any state but write only while the component is active; applyActive
 * writes all three at once, either the stored values or neutral ones. The parameter names stay
 * empty until stage 3, and applyActive takes an empty name as the sign that it is too early to
 * write.
 */
#include "components/rendering/Exposure.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/PostProcessingChain.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Exposure, 0)

namespace {
using E = Exposure;
const PropertyRegistrar<E::Def> exposureDefs{"Exposure::Def"};
const PropertyRegistrar<E> exposureProps{"Exposure"};
const char* const offsetHint = "step=0.01 min=-0.5 max=0.5";
const char* const gammaHint = "step=0.05 min=0 max=10";
const char* const exposureHint = "step=0.05 min=0 max=20000";
} // namespace

void Exposure::registerProperties() {
    exposureDefs.field<f32>(ValueType::F32, "offset", offsetHint, &Def::offset, 0.0f);
    exposureDefs.field<f32>(ValueType::F32, "gamma", gammaHint, &Def::gamma, 1.0f);
    exposureDefs.field<f32>(ValueType::F32, "exposure", exposureHint, &Def::exposure, 1.0f);
    exposureProps.rw<f32, &E::offset, &E::setOffset>(ValueType::F32, "offset", offsetHint, 0.0f);
    exposureProps.rw<f32, &E::gamma, &E::setGamma>(ValueType::F32, "gamma", gammaHint, 1.0f);
    exposureProps.rw<f32, &E::exposure, &E::setExposure>(ValueType::F32, "exposure", exposureHint, 1.0f);
}

void Exposure::onInitStage(const Component::Def* def, u32 stage) {
    ColorAndLightShader::onInitStage(def, stage);
    if (stage == 0) {
        // The three names are cleared and set together, because applyActive tests only the first
        // of them on behalf of all.
        m_exposureName = m_offsetName = m_gammaName = FixedSymbol();
    } else if (stage == 3) {
        m_exposureName = FixedSymbol("exposure");
        m_offsetName = FixedSymbol("offset");
        m_gammaName = FixedSymbol("gamma");
        // The names must be set before these calls, which send the values stored so far, such as
        // those a Def brought in earlier.
        setExposure(m_exposure);
        setOffset(m_offset);
        setGamma(m_gamma);
    }
}

void Exposure::write(FixedSymbol name, f32 value) const {
    if (isActive())
        PostProcessingChain::writeParameter(material, name, value);
}

void Exposure::setExposure(f32 value) {
    m_exposure = value;
    write(m_exposureName, value);
}

void Exposure::setOffset(f32 value) {
    m_offset = value;
    write(m_offsetName, value);
}

void Exposure::setGamma(f32 value) {
    m_gamma = value;
    write(m_gammaName, value);
}

u32 Exposure::applyActive(bool active) {
    if (material && !m_exposureName.empty()) {
        // Goes by the argument and not through write(), which would ask isActive() before the base
        // call below has handled the change. The stored values are untouched: with an exposure of
        // 2, deactivating writes 1 and the next activation writes 2 again.
        PostProcessingChain::writeParameter(material, m_exposureName, active ? m_exposure : 1.0f);
        PostProcessingChain::writeParameter(material, m_offsetName, active ? m_offset : 0.0f);
        PostProcessingChain::writeParameter(material, m_gammaName, active ? m_gamma : 1.0f);
    }
    return ColorAndLightShader::applyActive(active);
}

void Exposure::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ColorAndLightShader::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    // Set after the base part, so that write() sees the active state the base has left.
    setOffset(d->offset);
    setGamma(d->gamma);
    setExposure(d->exposure);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Exposure::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ColorAndLightShader::writeDef(def);
    auto* d = static_cast<Def*>(def);
    // Takes the stored values, not the neutral ones in the material, so a Def written while
    // inactive keeps the settings.
    d->offset = m_offset;
    d->gamma = m_gamma;
    d->exposure = m_exposure;
}

Component::Def* Exposure::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Exposure::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
