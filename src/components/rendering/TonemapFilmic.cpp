/*
 * Keeps the settings of a filmic tonemap and copies them into parameters of the material it
 * inherits. Values arrive through the property setters or a Def; each setter stores its value in a
 * member and passes it to write, which looks up the parameter's name in m_names. Those names are
 * filled in at init stage 3, which then sends every stored value again. The seven curve values are
 * written whether or not the effect is active, while the apply factor also serves as its on/off
 * switch: turning the effect off writes 0 and leaves the stored factor alone.
 */
#include "components/rendering/TonemapFilmic.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/PostProcessingChain.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TonemapFilmic, 0)

namespace {
using T = TonemapFilmic;
const PropertyRegistrar<T::Def> tonemapFilmicDefs{"TonemapFilmic::Def"};
const PropertyRegistrar<T> tonemapFilmicProps{"TonemapFilmic"};
// The range is only a hint to whoever reads the property; the setters store what they are given
// without clamping.
const char* const strengthHint = "step=0.05 min=0 max=1";
} // namespace

// Each default appears twice, once for the Def field and once for the live property, so a change
// has to be made in both places. toeNumerator has its own hint because its default of 0.01 is
// smaller than the shared step of 0.05.
void TonemapFilmic::registerProperties() {
    tonemapFilmicDefs.field<f32>(ValueType::F32, "shoulderStrength", strengthHint, &Def::shoulderStrength, 0.22f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "linearStrength", strengthHint, &Def::linearStrength, 0.3f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "linearWhitePoint", "step=0.1 min=0 max=15", &Def::linearWhitePoint, 11.2f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "toeDenimonator", strengthHint, &Def::toeDenimonator, 0.3f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "toeNumerator", "step=0.01 min=0 max=1", &Def::toeNumerator, 0.01f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "toeStrength", strengthHint, &Def::toeStrength, 0.2f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "linearAngle", strengthHint, &Def::linearAngle, 0.1f);
    tonemapFilmicDefs.field<f32>(ValueType::F32, "applyFactor", "step=0.1 min=0 max=1", &Def::applyFactor, 1.0f);

    tonemapFilmicProps.rw<f32, &T::shoulderStrength, &T::setShoulderStrength>(ValueType::F32, "shoulderStrength", strengthHint,
                                                                  0.22f);
    tonemapFilmicProps.rw<f32, &T::linearStrength, &T::setLinearStrength>(ValueType::F32, "linearStrength", strengthHint, 0.3f);
    tonemapFilmicProps.rw<f32, &T::linearWhitePoint, &T::setLinearWhitePoint>(ValueType::F32, "linearWhitePoint",
                                                                  "step=0.1 min=0 max=15", 11.2f);
    tonemapFilmicProps.rw<f32, &T::toeDenimonator, &T::setToeDenimonator>(ValueType::F32, "toeDenimonator", strengthHint, 0.3f);
    tonemapFilmicProps.rw<f32, &T::toeNumerator, &T::setToeNumerator>(ValueType::F32, "toeNumerator", "step=0.01 min=0 max=1",
                                                          0.01f);
    tonemapFilmicProps.rw<f32, &T::toeStrength, &T::setToeStrength>(ValueType::F32, "toeStrength", strengthHint, 0.2f);
    tonemapFilmicProps.rw<f32, &T::linearAngle, &T::setLinearAngle>(ValueType::F32, "linearAngle", strengthHint, 0.1f);
    tonemapFilmicProps.rw<f32, &T::applyFactor, &T::setApplyFactor>(ValueType::F32, "applyFactor", "step=0.1 min=0 max=1", 1.0f);
}

void TonemapFilmic::onInitStage(const Component::Def* def, u32 stage) {
    ColorAndLightShader::onInitStage(def, stage);
    if (stage == 0) {
        // An empty name here marks the parameters as not ready: applyActive tests it and skips its
        // write until stage 3 has run.
        m_names[Tonemap] = FixedSymbol();
    } else if (stage == 3) {
        m_names[ShoulderStrength] = FixedSymbol("filmicTMShoulderStrength");
        m_names[LinearStrength] = FixedSymbol("filmicTMLinearStrength");
        m_names[LinearAngle] = FixedSymbol("filmicTMLinearAngle");
        m_names[ToeStrength] = FixedSymbol("filmicTMToeStrength");
        m_names[ToeNumerator] = FixedSymbol("filmicTMToeNumerator");
        m_names[ToeDenominator] = FixedSymbol("filmicTMToeDenominator");
        m_names[Tonemap] = FixedSymbol("tonemap");
        m_names[LinearWhitePoint] = FixedSymbol("filmicTMLinearWhitePoint");
        // The setters are called with their own members to send values stored earlier, for
        // instance by readDef. This has to follow the name assignments, since write uses the names
        // at once.
        setShoulderStrength(m_shoulderStrength);
        setLinearStrength(m_linearStrength);
        setLinearAngle(m_linearAngle);
        setToeStrength(m_toeStrength);
        setToeNumerator(m_toeNumerator);
        setToeDenimonator(m_toeDenimonator);
        setLinearWhitePoint(m_linearWhitePoint);
        setApplyFactor(m_applyFactor);
    }
}

// Const because only the material changes, not this component.
void TonemapFilmic::write(Uniform uniform, f32 value) const {
    PostProcessingChain::writeParameter(material, m_names[uniform], value);
}

// With an apply factor of 0.6, activating writes 0.6 and deactivating writes 0; the member stays
// 0.6, so the next activation restores it.
u32 TonemapFilmic::applyActive(bool active) {
    if (material && !m_names[Tonemap].empty())
        write(Tonemap, active ? m_applyFactor : 0.0f);
    return ColorAndLightShader::applyActive(active);
}

void TonemapFilmic::setShoulderStrength(f32 value) {
    m_shoulderStrength = value;
    write(ShoulderStrength, value);
}
void TonemapFilmic::setLinearStrength(f32 value) {
    m_linearStrength = value;
    write(LinearStrength, value);
}
void TonemapFilmic::setLinearAngle(f32 value) {
    m_linearAngle = value;
    write(LinearAngle, value);
}
void TonemapFilmic::setToeStrength(f32 value) {
    m_toeStrength = value;
    write(ToeStrength, value);
}
void TonemapFilmic::setToeNumerator(f32 value) {
    m_toeNumerator = value;
    write(ToeNumerator, value);
}
void TonemapFilmic::setToeDenimonator(f32 value) {
    m_toeDenimonator = value;
    write(ToeDenominator, value);
}
void TonemapFilmic::setLinearWhitePoint(f32 value) {
    m_linearWhitePoint = value;
    write(LinearWhitePoint, value);
}
void TonemapFilmic::setApplyFactor(f32 value) {
    m_applyFactor = value;
    // While inactive the new factor is only stored, as writing it would switch the effect back on;
    // applyActive(true) sends it later.
    if (isActive())
        write(Tonemap, value);
}

void TonemapFilmic::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false so that stage 1 is not rerun before this class's fields are read; the
    // rerun comes once, at the end.
    ColorAndLightShader::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    setShoulderStrength(d->shoulderStrength);
    setLinearStrength(d->linearStrength);
    setLinearWhitePoint(d->linearWhitePoint);
    setToeDenimonator(d->toeDenimonator);
    setToeNumerator(d->toeNumerator);
    setToeStrength(d->toeStrength);
    setLinearAngle(d->linearAngle);
    setApplyFactor(d->applyFactor);
    if (reinit)
        onInitStage(nullptr, 1);
}

// The cast is unchecked, so def must really be a TonemapFilmic::Def.
void TonemapFilmic::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ColorAndLightShader::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->shoulderStrength = m_shoulderStrength;
    d->linearStrength = m_linearStrength;
    d->linearWhitePoint = m_linearWhitePoint;
    d->toeDenimonator = m_toeDenimonator;
    d->toeNumerator = m_toeNumerator;
    d->toeStrength = m_toeStrength;
    d->linearAngle = m_linearAngle;
    d->applyFactor = m_applyFactor;
}

// The Def is allocated with new and holds the current values; releasing it is left to the caller.
Component::Def* TonemapFilmic::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TonemapFilmic::defaultDef() const {
    // Built on the first call and then shared by all callers, so it must not be deleted.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
