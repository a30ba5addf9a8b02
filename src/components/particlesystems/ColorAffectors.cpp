/*
 * Recolours the live particles of a system once a frame, according to how far each has come in its
 * life. Each update fetches the system, returns if there is none, and walks the first liveCount()
 * entries of the particle array in place. The alpha fader steps on from the alpha a particle
 * already has, so it depends on the frame time; the fade-in and fade-out and both envelopes work
 * their result out afresh from the age and overwrite what was there. The first envelope measures
 * its phases in units of age by absolute end points, the second in shares of the lifetime by phase
 * lengths. Settings travel to and from the Defs through readDef and writeDef.
 */
#include "components/particlesystems/ColorAffectors.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// Before this file's own registrations: the family's order is fixed there.
[[maybe_unused]] static const bool s_colorAffectorsAffectorTypesQueued = queueParticleAffectorTypes();

TUL_REGISTER_COMPONENT(AlphaFaderAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(FadeInOutAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(ColorFaderAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(ColorEnvelopeAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(ColorEnvelopeAffector2, UpdatePhase::FrameAffectors)

namespace {

// Does not clamp t, so callers keep it between 0 and 1. All four channels, alpha included, are
// blended alike.
color4f lerp(const color4f& a, const color4f& b, f32 t) {
    return color4f((b.r - a.r) * t + a.r, (b.g - a.g) * t + a.g, (b.b - a.b) * t + a.b, (b.a - a.a) * t + a.a);
}

// The phase parameters of the second envelope never pass 1; one that is
// not a number counts as 1.
f32 atMostOne(f32 value) { return value < 1.0f ? value : 1.0f; }
} // namespace

// ---- AlphaFaderAffector ------------------------------------------------------------------

void AlphaFaderAffector::registerProperties() {
    using S = AlphaFaderAffector;
    const PropertyRegistrar<Def> defs{"AlphaFaderAffector::Def"};
    defs.field<f32>(ValueType::F32, "targetAlpha", "", &Def::targetAlpha, 0.0f);
    const PropertyRegistrar<S> own{"AlphaFaderAffector"};
    // The live value is reached through its getter and setter, while the Def's is a plain field;
    // name and default are the same in both.
    own.rw<f32, &S::targetAlpha, &S::setTargetAlpha>(ValueType::F32, "targetAlpha", "", 0.0f);
}

// The base is passed false and the stage 1 call is made here instead, after this class's own value
// has been copied. The cast is unchecked, so the def must be an AlphaFaderAffector::Def.
void AlphaFaderAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    m_targetAlpha = static_cast<const Def*>(def)->targetAlpha;
    if (reinit)
        onInitStage(nullptr, 1);
}

void AlphaFaderAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    static_cast<Def*>(def)->targetAlpha = m_targetAlpha;
}

Component::Def* AlphaFaderAffector::createDef() const { return newDefOf<Def>(this); }

// One instance for the whole run, made on first call and never freed; callers must not delete it.
const Component::Def* AlphaFaderAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Moves each alpha a step towards the target, sized so that the steps add up to a straight line
// over the rest of the life. From alpha 1 to target 0 with 0.5 left and a frame of 0.1, the step
// is -1 / 0.5 * 0.1, giving 0.8; the next frame, with 0.4 left, gives 0.6.
void AlphaFaderAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    const f32 dt = static_cast<f32>(MotionClock::deltaTime());
    const f32 target = m_targetAlpha;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const f32 remaining = p.lifetime - p.age;
        // Nothing is left to divide by, so the target is set outright; this path does not clamp
        // it.
        if (remaining == 0.0f) {
            p.color.a = target;
            continue;
        }
        // The share dt / remaining of what is left to go: the target is
        // reached as the particle dies, from whatever alpha it had.
        const f32 a = (target - p.color.a) / remaining * dt + p.color.a;
        // Keeps the stepped alpha within 0 and 1, which matters when the frame is longer than the
        // life that remains and the step overshoots the target.
        p.color.a = a < 0.0f ? 0.0f : (a < 1.0f ? a : 1.0f);
    }
}

// ---- FadeInOutAffector -------------------------------------------------------------------

void FadeInOutAffector::registerProperties() {
    using S = FadeInOutAffector;
    // Both durations are in the same unit as particle age, not shares of the lifetime.
    const PropertyRegistrar<Def> defs{"FadeInOutAffector::Def"};
    defs.field<f32>(ValueType::F32, "fadeInDuration", "step=0.1 min=0", &Def::fadeInDuration, 1.0f);
    defs.field<f32>(ValueType::F32, "fadeOutDuration", "step=0.1 min=0", &Def::fadeOutDuration, 1.0f);
    const PropertyRegistrar<S> own{"FadeInOutAffector"};
    own.field<f32>(ValueType::F32, "fadeInDuration", "step=0.1 min=0", &S::fadeInDuration, 1.0f);
    own.field<f32>(ValueType::F32, "fadeOutDuration", "step=0.1 min=0", &S::fadeOutDuration, 1.0f);
}

void FadeInOutAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    fadeInDuration = d.fadeInDuration;
    fadeOutDuration = d.fadeOutDuration;
    if (reinit)
        onInitStage(nullptr, 1);
}

void FadeInOutAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.fadeInDuration = fadeInDuration;
    d.fadeOutDuration = fadeOutDuration;
}

Component::Def* FadeInOutAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* FadeInOutAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Gives a factor that rises from 0 over the fade-in, holds at 1 and falls back to 0 over the
// fade-out. With a fade-in of 1, a fade-out of 2 and a lifetime of 5, age 0.5 gives 0.5, age 2
// gives 1 and age 4 gives (5 - 4) / 2 = 0.5.
f32 FadeInOutAffector::factorAt(f32 age, f32 lifetime) const {
    // Tested first, so where the two fades overlap in a short life only the fade-in counts.
    if (fadeInDuration >= age) {
        // No fade-in at all: a particle just born shows in full, as the
        // wind followers treat a zero fade-in (0 / 0 is no factor).
        if (fadeInDuration == 0.0f)
            return 1.0f;
        return age / fadeInDuration;
    }
    // The test for a positive duration keeps a zero fade-out from dividing by zero at the very end
    // of the life; such a particle stays at full strength until it dies.
    if (fadeOutDuration > 0.0f && fadeOutDuration >= lifetime - age)
        return (lifetime - age) / fadeOutDuration;
    return 1.0f;
}

void FadeInOutAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    // One lifetime, the system's current one, serves for all particles here; the particle's own
    // lifetime field is not read.
    const f32 lifetime = system->lifetime();
    const f32 alpha = system->color.a;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    // The factor scales the system's alpha, not the particle's previous one, so nothing
    // accumulates from frame to frame. The other colour channels are left alone.
    for (u32 i = 0; i < count; ++i)
        particles[i].color.a = factorAt(particles[i].age, lifetime) * alpha;
}

// ---- ColorFaderAffector ------------------------------------------------------------------

void ColorFaderAffector::registerProperties() {
    using S = ColorFaderAffector;
    const PropertyRegistrar<Def> defs{"ColorFaderAffector::Def"};
    defs.field<color4f>(ValueType::Color4f, "targetColor", "", &Def::targetColor, color4f(0.0f, 0.0f, 0.0f, 0.0f));
    defs.field<color4f>(ValueType::Color4f, "baseColor", "", &Def::baseColor, color4f(1.0f, 1.0f, 1.0f, 1.0f));
    const PropertyRegistrar<S> own{"ColorFaderAffector"};
    // Both colours go through setters on the live component, but a baseColor set this way lasts
    // only until the next update that finds a system.
    own.rw<color4f, &S::targetColor, &S::setTargetColor>(ValueType::Color4f, "targetColor", "",
                                                         color4f(0.0f, 0.0f, 0.0f, 0.0f));
    own.rw<color4f, &S::baseColor, &S::setBaseColor>(ValueType::Color4f, "baseColor", "",
                                                     color4f(1.0f, 1.0f, 1.0f, 1.0f));
}

void ColorFaderAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    m_targetColor = d.targetColor;
    m_baseColor = d.baseColor;
    if (reinit)
        onInitStage(nullptr, 1);
}

// After an update the base colour saved here is the one last taken from the system, not the one
// read from a Def.
void ColorFaderAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.targetColor = m_targetColor;
    d.baseColor = m_baseColor;
}

Component::Def* ColorFaderAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ColorFaderAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ColorFaderAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    // Taken over from the system each frame, so a change of the system's colour reaches the
    // particles already alive as well as new ones.
    m_baseColor = system->color;
    const color4f base = m_baseColor;
    const color4f target = m_targetColor;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) particles[i].color = blendByAge(particles[i], base, target);
}

// ---- ColorEnvelopeAffector ---------------------------------------------------------------

void ColorEnvelopeAffector::registerProperties() {
    using S = ColorEnvelopeAffector;
    // Named once and used for both registrations below, so the Def and the live component cannot
    // end up with different defaults.
    const color4f clear(0.0f, 0.0f, 0.0f, 0.0f);
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const V4f intervals(0.1f, 0.3f, 0.8f, 0.5f);
    const char* unit = "min=0.0 max=1.0";
    const PropertyRegistrar<Def> defs{"ColorEnvelopeAffector::Def"};
    defs.field<color4f>(ValueType::Color4f, "colorStart", unit, &Def::colorStart, clear);
    defs.field<color4f>(ValueType::Color4f, "colorAttack", unit, &Def::colorAttack, clear);
    defs.field<color4f>(ValueType::Color4f, "colorSustain", unit, &Def::colorSustain, white);
    defs.field<color4f>(ValueType::Color4f, "colorRelease", unit, &Def::colorRelease, clear);
    defs.field<V4f>(ValueType::Vec4f, "intervals", unit, &Def::intervals, intervals);
    // A negative duration means that the envelope runs once over the age; a positive one is the
    // period after which it repeats.
    defs.field<f32>(ValueType::F32, "duration", "min=-1.0", &Def::duration, -1.0f);
    const PropertyRegistrar<S> own{"ColorEnvelopeAffector"};
    own.field<color4f>(ValueType::Color4f, "colorStart", unit, &S::colorStart, clear);
    own.field<color4f>(ValueType::Color4f, "colorAttack", unit, &S::colorAttack, clear);
    own.field<color4f>(ValueType::Color4f, "colorSustain", unit, &S::colorSustain, white);
    own.field<color4f>(ValueType::Color4f, "colorRelease", unit, &S::colorRelease, clear);
    own.field<V4f>(ValueType::Vec4f, "intervals", unit, &S::intervals, intervals);
    own.field<f32>(ValueType::F32, "duration", "min=-1.0", &S::duration, -1.0f);
}

// Copies the colours and phase ends as they come, without checking that the ends ascend; colorAt
// copes with any order.
void ColorEnvelopeAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    colorStart = d.colorStart;
    colorAttack = d.colorAttack;
    colorSustain = d.colorSustain;
    colorRelease = d.colorRelease;
    intervals = d.intervals;
    duration = d.duration;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ColorEnvelopeAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.colorStart = colorStart;
    d.colorAttack = colorAttack;
    d.colorSustain = colorSustain;
    d.colorRelease = colorRelease;
    d.intervals = intervals;
    d.duration = duration;
}

Component::Def* ColorEnvelopeAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ColorEnvelopeAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The components of intervals are the points where attack, rise to sustain, hold and release end,
// measured from 0, not lengths. With ends 0.1, 0.3, 0.8 and 1.0, x = 0.2 lies halfway from
// colorAttack to colorSustain, and x = 0.9 halfway from colorSustain to colorRelease.
color4f ColorEnvelopeAffector::colorAt(f32 x) const {
    const V4f& i = intervals;
    if (x < i.x)
        return lerp(colorStart, colorAttack, x / i.x);
    // Getting here means x is at least i.x, so passing this test proves i.y is above i.x and the
    // divisor positive. The order of the tests is what keeps the divisions valid; an end no higher
    // than the one before simply leaves its phase out.
    if (x < i.y)
        return lerp(colorAttack, colorSustain, (x - i.x) / (i.y - i.x));
    if (x < i.z)
        return colorSustain;
    if (x < i.w)
        return lerp(colorSustain, colorRelease, (x - i.z) / (i.w - i.z));
    return colorRelease;
}

// Works on the plain age, so two particles of equal age show the same colour even if their
// lifetimes differ.
void ColorEnvelopeAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    const f32 period = duration;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // A period of exactly 0 gives a remainder that is not a number: no
        // phase test holds, and the particle shows colorRelease.
        const f32 x = period < 0.0f ? p.age : p.age - std::floor(p.age / period) * period;
        // With a period of 2, an age of 5 has two full periods behind it and is coloured as x = 5
        // - 2 * 2 = 1. Without a period, a particle older than the last phase end stays at
        // colorRelease.
        p.color = colorAt(x);
    }
}

// ---- ColorEnvelopeAffector2 --------------------------------------------------------------

void ColorEnvelopeAffector2::registerProperties() {
    using S = ColorEnvelopeAffector2;
    // Shared by the Def and the live registration. The lengths are shares of the lifetime when no
    // interval is set, so with a length of 1 the attack alone spans the whole life.
    const color4f clear(0.0f, 0.0f, 0.0f, 0.0f);
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const V4f lengths(1.0f, 1.0f, 1.0f, 1.0f);
    const PropertyRegistrar<Def> defs{"ColorEnvelopeAffector2::Def"};
    defs.field<color4f>(ValueType::Color4f, "startColor", "", &Def::startColor, clear);
    defs.field<color4f>(ValueType::Color4f, "attackColor", "", &Def::attackColor, white);
    defs.field<color4f>(ValueType::Color4f, "targetColor", "", &Def::targetColor, white);
    defs.field<color4f>(ValueType::Color4f, "endColor", "", &Def::endColor, clear);
    defs.field<V4f>(ValueType::Vec4f, "adsrIntervals", "", &Def::adsrIntervals, lengths);
    defs.field<f32>(ValueType::F32, "interval", "step=0.1 min=-1.0", &Def::interval, -1.0f);
    const PropertyRegistrar<S> own{"ColorEnvelopeAffector2"};
    own.rw<color4f, &S::startColor, &S::setStartColor>(ValueType::Color4f, "startColor", "", clear);
    own.rw<color4f, &S::attackColor, &S::setAttackColor>(ValueType::Color4f, "attackColor", "", white);
    own.rw<color4f, &S::targetColor, &S::setTargetColor>(ValueType::Color4f, "targetColor", "", white);
    own.rw<color4f, &S::endColor, &S::setEndColor>(ValueType::Color4f, "endColor", "", clear);
    own.rw<V4f, &S::adsrIntervals, &S::setAdsrIntervals>(ValueType::Vec4f, "adsrIntervals", "", lengths);
    // A plain field, unlike the colours and phase lengths above, which the live component exposes
    // through setters.
    own.field<f32>(ValueType::F32, "interval", "step=0.1 min=-1.0", &S::interval, -1.0f);
}

// Writes the members directly, bypassing the setters that the properties use, then runs stage 1
// once all of them hold the new values.
void ColorEnvelopeAffector2::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    m_startColor = d.startColor;
    m_attackColor = d.attackColor;
    m_targetColor = d.targetColor;
    m_endColor = d.endColor;
    m_adsrIntervals = d.adsrIntervals;
    interval = d.interval;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ColorEnvelopeAffector2::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.startColor = m_startColor;
    d.attackColor = m_attackColor;
    d.targetColor = m_targetColor;
    d.endColor = m_endColor;
    d.adsrIntervals = m_adsrIntervals;
    d.interval = interval;
}

Component::Def* ColorEnvelopeAffector2::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ColorEnvelopeAffector2::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Here the four numbers are phase lengths, to be added up, where the first envelope takes end
// points. Lengths 0.2, 0.2, 0.4 and 0.2 put the ends at 0.2, 0.4, 0.8 and 1.0; x = 0.3 is then
// (0.3 - 0.2) / 0.2 = 0.5 of the way from attack to target colour.
color4f ColorEnvelopeAffector2::colorAt(f32 x) const {
    const f32 a = m_adsrIntervals.x;
    const f32 d = m_adsrIntervals.y;
    const f32 s = m_adsrIntervals.z;
    const f32 r = m_adsrIntervals.w;
    // The phase ends are the running sums, in this order.
    const f32 attackEnd = a;
    const f32 decayEnd = attackEnd + d;
    const f32 sustainEnd = decayEnd + s;
    const f32 releaseEnd = sustainEnd + r;
    // A phase of length 0 ends where it starts, so its test fails and its division is never
    // reached.
    if (x < attackEnd)
        return lerp(m_startColor, m_attackColor, atMostOne(x / a));
    // Rounding in the running sums can put x just under the phase end while the quotient comes out
    // slightly above 1; the cap keeps the blend from passing its end colour.
    if (x < decayEnd)
        return lerp(m_attackColor, m_targetColor, atMostOne((x - attackEnd) / d));
    if (x < sustainEnd)
        return m_targetColor;
    if (x < releaseEnd)
        return lerp(m_targetColor, m_endColor, atMostOne((x - sustainEnd) / r));
    return m_endColor;
}

// Scales the envelope to each particle's own lifetime, so short-lived and long-lived particles
// pass through the same colours at different speeds.
void ColorEnvelopeAffector2::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    const f32 period = interval;
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const f32 u = p.age / p.lifetime;
        // The interval is a share of the lifetime too: with 0.25, a particle at 0.6 of its life
        // has two repeats behind it and gets x = 0.6 - 2 * 0.25 = 0.1. Zero counts as no
        // repetition here, like a negative value, which also keeps it out of the division.
        const f32 x = period <= 0.0f ? u : u - std::floor(u / period) * period;
        p.color = colorAt(x);
    }
}

} // namespace TUL
