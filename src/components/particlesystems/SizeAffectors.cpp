/*
 * Changes live particles once per frame according to their age, and holds the settings of four
 * affectors that share one particle system's array. SizeAffector blends each particle's scale
 * towards a target, and AnimationAffector picks its texture frame. Both look up the system on each
 * update, walk the slots below its live count, and work from the particle's age alone, so no
 * per-particle state is kept here. For the two distance affectors, the code carries their settings
 * between properties, Def and component.
 */
#include "components/particlesystems/SizeAffectors.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// Before this file's own registrations: the family's order is fixed there.
[[maybe_unused]] static const bool s_sizeAffectorsAffectorTypesQueued = queueParticleAffectorTypes();

TUL_REGISTER_COMPONENT(SizeAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(DistanceFrameAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(AnimationAffector, UpdatePhase::FrameAffectors)
TUL_REGISTER_COMPONENT(DistanceAlphaAffector, UpdatePhase::FrameAffectors)

// ---- SizeAffector ------------------------------------------------------------------------

void SizeAffector::registerProperties() {
    const PropertyRegistrar<Def> defs{"SizeAffector::Def"};
    // The default of zero means that an affector left as it is shrinks particles to nothing over
    // their life.
    defs.field<V2f>(ValueType::Vec2f, "targetSize", "", &Def::targetSize, V2f(0.0f, 0.0f));
    const PropertyRegistrar<SizeAffector> own{"SizeAffector"};
    own.field<V2f>(ValueType::Vec2f, "targetSize", "", &SizeAffector::targetSize, V2f(0.0f, 0.0f));
}

void SizeAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false so that stage 1 runs once, below, after targetSize is in.
    ParticleAffector::readDef(def, false);
    targetSize = static_cast<const Def*>(def)->targetSize;
    if (reinit)
        onInitStage(nullptr, 1);
}

void SizeAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    static_cast<Def*>(def)->targetSize = targetSize;
}

Component::Def* SizeAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* SizeAffector::defaultDef() const {
    // One object, built at the first call and shared by all size affectors; it is not to be
    // changed or deleted by callers.
    static const Def* defaults = new Def();
    return defaults;
}

void SizeAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    // Read anew each frame, so a change of the system's scale also reaches particles that are
    // already alive.
    baseSize = system->scale;
    const V2f base = baseSize;
    const V2f target = targetSize;
    // Fetched on each update and not kept, because the system's array moves when its quota grows.
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    // The result replaces the particle's scale instead of multiplying it, so whatever scale it had
    // before is lost. With base 1, target 0, age 0.5 and lifetime 2 the blend is a quarter of the
    // way, giving 0.75. An endless particle, with lifetime FLT_MAX, stays practically at the base.
    for (u32 i = 0; i < count; ++i) particles[i].scale = blendByAge(particles[i], base, target);
}

// ---- AnimationAffector -------------------------------------------------------------------

void AnimationAffector::registerProperties() {
    using S = AnimationAffector;
    const PropertyRegistrar<Def> defs{"AnimationAffector::Def"};
    // A rate of 0 keeps particles at frame 0, and so does a count of 1 whatever the rate.
    defs.field<f32>(ValueType::F32, "fps", "step=0.01", &Def::fps, 0.0f);
    defs.field<u32>(ValueType::U32, "numFrames", "", &Def::numFrames, 1u);
    const PropertyRegistrar<S> own{"AnimationAffector"};
    own.rw<f32, &S::fps, &S::setFps>(ValueType::F32, "fps", "step=0.01 ", 0.0f);
    own.field<u32>(ValueType::U32, "numFrames", "", &S::numFrames, 1u);
}

void AnimationAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    // Gives a reused component a single frame until a Def or the property sets another count; the
    // rate is not touched here.
    if (stage == 0)
        numFrames = 1;
}

void AnimationAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    m_fps = d.fps;
    numFrames = d.numFrames;
    if (reinit)
        onInitStage(nullptr, 1);
}

void AnimationAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.fps = m_fps;
    d.numFrames = numFrames;
}

Component::Def* AnimationAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* AnimationAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 AnimationAffector::frameAt(f32 age) const {
    // A remainder by zero is undefined, so no frames means frame 0.
    if (numFrames == 0)
        return 0.0f;
    // The frame count taken as a 64-bit integer, of which the low 32 bits
    // count as an unsigned number: a negative rate runs down from the top
    // of that range. A count no 64-bit integer holds (an endless particle
    // at a high rate, or a rate that is not a number) would make the cast
    // undefined; it shows frame 0.
    const f64 counted = std::floor(static_cast<f64>(m_fps * age));
    // Written as a negated range test because a value that is not a number fails both comparisons
    // and so ends up here as well.
    if (!(counted > -9.2233720368547758e18 && counted < 9.2233720368547758e18))
        return 0.0f;
    // At 10 frames per second and age 0.57 the count is 5, which with 4 frames shows frame 1. At
    // -10 and age 0.05 it is -1, which becomes 4294967295 and shows frame 3; the next step, -2,
    // shows frame 2.
    const u32 n = static_cast<u32>(static_cast<u64>(static_cast<i64>(counted)) & 0xffffffffu);
    return static_cast<f32>(n % numFrames);
}

void AnimationAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    // With no frames the particles keep the frame they have, whereas frameAt alone would give 0.
    if (!system || numFrames == 0)
        return;
    Particle* particles = system->particles();
    // Slots from the live count on hold leftovers of dead particles and are left alone.
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i)
        particles[i].frame = frameAt(particles[i].age);
}

// ---- DistanceFrameAffector ---------------------------------------------------------------

void DistanceFrameAffector::registerProperties() {
    using S = DistanceFrameAffector;
    const PropertyRegistrar<Def> defs{"DistanceFrameAffector::Def"};
    // Both values are bytes, so a start frame or a range ends at 255.
    defs.field<u8>(ValueType::U8, "startFrame", "", &Def::startFrame, u8(0));
    defs.field<u8>(ValueType::U8, "frameRange", "", &Def::frameRange, u8(0));
    const PropertyRegistrar<S> own{"DistanceFrameAffector"};
    own.rw<u8, &S::startFrame, &S::setStartFrame>(ValueType::U8, "startFrame", "", u8(0));
    own.rw<u8, &S::frameRange, &S::setFrameRange>(ValueType::U8, "frameRange", "", u8(0));
}

void DistanceFrameAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    // The Def's values go straight into the members here, while property writes go through the
    // setters.
    m_startFrame = d.startFrame;
    m_frameRange = d.frameRange;
    if (reinit)
        onInitStage(nullptr, 1);
}

void DistanceFrameAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.startFrame = m_startFrame;
    d.frameRange = m_frameRange;
}

Component::Def* DistanceFrameAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* DistanceFrameAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- DistanceAlphaAffector ---------------------------------------------------------------

void DistanceAlphaAffector::registerProperties() {
    using S = DistanceAlphaAffector;
    const PropertyRegistrar<Def> defs{"DistanceAlphaAffector::Def"};
    // The range and default are given once for the Def and once for the component; the two have to
    // be changed together.
    defs.field<f32>(ValueType::F32, "falloffFactor", "min=0.0 max=1.0 step=0.01", &Def::falloffFactor, 0.5f);
    const PropertyRegistrar<S> own{"DistanceAlphaAffector"};
    own.rw<f32, &S::falloffFactor, &S::setFalloffFactor>(ValueType::F32, "falloffFactor",
                                                         "min=0.0 max=1.0 step=0.01 ", 0.5f);
}

void DistanceAlphaAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    // Stored before stage 1 runs, so a reinitialisation sees the new factor.
    m_falloffFactor = static_cast<const Def*>(def)->falloffFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void DistanceAlphaAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    // The base writes its own part of the Def first; this class adds its one field. The Def passed
    // in must be of this class's type, as the cast below is not checked.
    ParticleAffector::writeDef(def);
    static_cast<Def*>(def)->falloffFactor = m_falloffFactor;
}

Component::Def* DistanceAlphaAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* DistanceAlphaAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
