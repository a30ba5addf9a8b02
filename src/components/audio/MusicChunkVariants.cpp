/*
 * Overrides the base music chunk at its start, loop boundary, stop and update so that a piece can
 * fade or play transitions. The faded chunk keeps one fade value: update moves it,
 * setChannelVolume scales by it, and the base stop waits until it reaches silence or stopUnfaded
 * forces it. The transitioned chunk puts its own loops into the base's queue, and m_boundaryPassed
 * decides between cancelling the queued loop and replacing it with the out-transition. On a reinit
 * both store the definition before they run init stage 1.
 */
#include "components/audio/MusicChunkVariants.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MusicChunkFaded, UpdatePhase::PostRender | UpdatePhase::PostSound)
TUL_REGISTER_COMPONENT(MusicChunkTransitioned, UpdatePhase::PostRender | UpdatePhase::PostSound)

namespace {
// A fade of no length (or of none that makes sense) takes this long.
constexpr f32 fallbackFadeSeconds = 1.1f;
} // namespace

// ---- Faded ----------------------------------------------------------------------

void MusicChunkFaded::registerProperties() {
    using Self = MusicChunkFaded;
    const PropertyRegistrar<Def> defs{"MusicChunkFaded::Def"};
    defs.field<V2f>(ValueType::Vec2f, "fadeDuration", "", &Def::fadeDuration, V2f(1.0f, 1.0f));
    defs.field<MusicTiming::Type>(ValueType::MusicTiming, "fadeType", "", &Def::fadeType, MusicTiming::bar);
    const PropertyRegistrar<Self> own{"MusicChunkFaded"};
    own.field<V2f>(ValueType::Vec2f, "fadeDuration", "", &Self::fadeDuration, V2f(1.0f, 1.0f));
    own.field<MusicTiming::Type>(ValueType::MusicTiming, "fadeType", "", &Self::fadeType, MusicTiming::bar);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<Self, &Self::stopUnfaded>("MusicChunkFaded", "stopUnfaded", ""));
}

void MusicChunkFaded::onInitStage(const Component::Def* def, u32 stage) {
    MusicChunk::onInitStage(def, stage);
    if (stage == 0) {
        m_fadeValue = 0.0f;
        m_fadeState = fadeIdle;
        m_stoppingUnfaded = false;
        fadeDuration = V2f(1.0f, 1.0f);
        fadeType = MusicTiming::bar;
    } else if (stage == 1) {
        // The seconds are fixed here, so a later tempo change or a write to fadeDuration reaches a
        // fade only when computeFadeDurations runs again.
        computeFadeDurations(fadeType);
    }
}

void MusicChunkFaded::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    const auto& own = *static_cast<const Def*>(def);
    readChunkDef(own);
    fadeDuration = own.fadeDuration;
    fadeType = own.fadeType;
    // Must stay last: stage 1 computes the fade lengths from the two fields just stored. Stage 0
    // is left out because it would put both back to their defaults.
    if (reinit) onInitStage(nullptr, 1);
}

void MusicChunkFaded::writeDef(Component::Def* def) const {
    if (!def) return;
    auto& own = *static_cast<Def*>(def);
    writeChunkDef(own);
    own.fadeDuration = fadeDuration;
    own.fadeType = fadeType;
}

Component::Def* MusicChunkFaded::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MusicChunkFaded::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Converts fadeDuration from musical units to seconds. At 0.5 seconds a beat and 4 beats a bar, a
// fadeDuration of (1, 2) in bars gives 1 * 4 * 0.5 = 2 seconds in and 4 seconds out; by chunk,
// with a first loop of 4 bars, it gives 8 and 16.
void MusicChunkFaded::computeFadeDurations(MusicTiming::Type type) {
    const MusicManager& clock = MusicManager::instance();
    const f32 beat = static_cast<f32>(clock.beatSeconds());
    f32 units = 1.0f;
    switch (type) {
    case MusicTiming::direct:
        m_fadeInSeconds = fadeDuration.x;
        m_fadeOutSeconds = fadeDuration.y;
        return;
    case MusicTiming::chunk: {
        // The first loop's length in bars; without such a loop, one bar.
        const u32 index = loopStartIndex == noIndex ? 0 : loopStartIndex;
        // A loop length of 0 makes both fades 0 seconds long, which update then replaces with the
        // fallback length.
        if (index < loopList().size()) units = static_cast<f32>(loopList()[index].length);
        units *= static_cast<f32>(clock.beatsPerBar());
        break;
    }
    case MusicTiming::bar:
        units *= static_cast<f32>(clock.beatsPerBar());
        break;
    case MusicTiming::beat:
        break;
    default:
        m_fadeInSeconds = m_fadeOutSeconds = 1.0f;
        return;
    }
    m_fadeInSeconds = units * beat * fadeDuration.x;
    m_fadeOutSeconds = units * beat * fadeDuration.y;
}

// A loop given its volume while the fade value is 0 starts silent, and one given it at 0.5 starts
// at half its volume.
void MusicChunkFaded::setChannelVolume(SoundChannel& channel, f32 value) { channel.setVolume(value * m_fadeValue); }

void MusicChunkFaded::handleStart() {
    // A new piece starts silent.
    if (!m_playing) m_fadeValue = 0.0f;
    // Runs after the reset, so a volume the base sets through setChannelVolume is already scaled
    // by 0. A start during a fade-out keeps the value reached, because the piece still counts as
    // playing.
    MusicChunk::handleStart();
}

void MusicChunkFaded::onLoopBoundary() {
    MusicChunk::onLoopBoundary();
    // Heard from now on: the first loop fades in, and a fade-out still
    // running at a boundary turns back into a fade-in.
    if (m_fadeValue < 1.0f) m_fadeState = fadingIn;
}

// Only begins the fade-out; the queue is left alone until finishFade calls the base stop. With the
// reference count in use, a count above 0 leaves the piece as it is.
bool MusicChunkFaded::handleStop() {
    if (!m_started) return true;
    if (useReferenceCount && m_referenceCount > 0) return true;
    // Before anything is heard there is nothing to fade out.
    if (m_fadeValue > 0.0f) m_fadeState = fadingOut;
    return true;
}

bool MusicChunkFaded::canStopNow() { return m_stoppingUnfaded || m_fadeValue <= 0.0f; }

// Ends a fade in either direction. A fade-in only goes idle; a fade-out hands over to the base
// stop, at a moment when canStopNow is true through silence or the unfaded flag.
void MusicChunkFaded::finishFade() {
    if (m_fadeState == fadingOut) MusicChunk::handleStop();
    m_fadeState = fadeIdle;
}

// Forces the fadingOut state so that finishFade takes its stop branch at once, whatever fade was
// running. The flag covers just this one call, so later stops wait for silence again.
void MusicChunkFaded::stopUnfaded() {
    m_stoppingUnfaded = true;
    m_fadeState = fadingOut;
    finishFade();
    m_stoppingUnfaded = false;
}

void MusicChunkFaded::update(u32 phase) {
    // Skipping PostSound leaves one fade step per frame, as the component is updated in two
    // phases.
    if (phase != UpdatePhase::PostSound && m_fadeState != fadeIdle) {
        f32 seconds = m_fadeState == fadingIn ? m_fadeInSeconds : m_fadeOutSeconds;
        // The negated test also catches NaN, and it keeps the division below from a zero.
        if (!(seconds > 0.0f)) seconds = fallbackFadeSeconds;
        // Game time: a slowed or paused game holds the fade, while the loops
        // go on in the mixer's time.
        const f32 step = static_cast<f32>(MotionClock::deltaTime()) / seconds;
        m_fadeValue += m_fadeState == fadingIn ? step : -step;
        // The comparison is strict, so a fade ends on the step that passes its limit: with steps
        // of 0.25 a fade-out from 1 is at 0 after four steps and finishes on the fifth.
        if (m_fadeValue < 0.0f) {
            m_fadeValue = 0.0f;
            finishFade();
        } else if (m_fadeValue > 1.0f) {
            m_fadeValue = 1.0f;
            finishFade();
        }
        // Both channels are written so that a loop already waiting on the second one follows the
        // fade too.
        for (SoundChannel& channel : m_channels) channel.setVolume(volume * m_fadeValue);
    }
    MusicChunk::update(phase);
}

// ---- Transitioned -----------------------------------------------------------------

void MusicChunkTransitioned::registerProperties() {
    using Self = MusicChunkTransitioned;
    const PropertyRegistrar<Def> defs{"MusicChunkTransitioned::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "inTransition", "", &Def::inTransition, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "outTransition", "", &Def::outTransition, Symbol());
    defs.field<V2u>(ValueType::Vec2u, "transitionsLength", "", &Def::transitionsLength, V2u(1u, 1u));
    const PropertyRegistrar<Self> own{"MusicChunkTransitioned"};
    // The live properties go through setters, because a name must also be resolved to its sound
    // and the lengths cut to 8 bits; the definition fields above hold plain values.
    own.rw<Symbol, &Self::inTransition, &Self::setInTransition>(ValueType::SymbolName, "inTransition", "", Symbol());
    own.rw<Symbol, &Self::outTransition, &Self::setOutTransition>(ValueType::SymbolName, "outTransition", "",
                                                                  Symbol());
    own.rw<V2u, &Self::transitionsLength, &Self::setTransitionsLength>(ValueType::Vec2u, "transitionsLength", "",
                                                                       V2u(1u, 1u));
}

void MusicChunkTransitioned::onInitStage(const Component::Def* def, u32 stage) {
    MusicChunk::onInitStage(def, stage);
    if (stage == 0) {
        m_boundaryPassed = false;
        m_inTransition = Loop{Symbol(), 0, 1};
        m_outTransition = Loop{Symbol(), 0, 1};
    }
}

void MusicChunkTransitioned::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    const auto& own = *static_cast<const Def*>(def);
    readChunkDef(own);
    setInTransition(own.inTransition);
    setOutTransition(own.outTransition);
    setTransitionsLength(own.transitionsLength);
    if (reinit) onInitStage(nullptr, 1);
}

void MusicChunkTransitioned::writeDef(Component::Def* def) const {
    if (!def) return;
    auto& own = *static_cast<Def*>(def);
    writeChunkDef(own);
    own.inTransition = inTransition();
    own.outTransition = outTransition();
    own.transitionsLength = transitionsLength();
}

Component::Def* MusicChunkTransitioned::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MusicChunkTransitioned::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The lengths wrap rather than saturate: 256 becomes 0 and 300 becomes 44.
void MusicChunkTransitioned::setTransitionsLength(V2u lengths) {
    m_inTransition.length = static_cast<u8>(lengths.x & 0xFFu);
    m_outTransition.length = static_cast<u8>(lengths.y & 0xFFu);
}

const MusicChunk::Loop* MusicChunkTransitioned::chooseFirstLoop() {
    // The in-transition leaves the loop choice (and a bound chain) as it is.
    if (m_inTransition.sound()) return &m_inTransition;
    // Without a sound to play, because the name is empty or its sound was unloaded, the piece
    // begins with a normal loop.
    return MusicChunk::chooseFirstLoop();
}

void MusicChunkTransitioned::onLoopBoundary() {
    MusicChunk::onLoopBoundary();
    if (m_started)
        m_boundaryPassed = true;
    else
        // The queued sound was the out-transition, which has just begun.
        scheduleStop();
}

bool MusicChunkTransitioned::canStopNow() { return !m_outTransition.sound(); }

bool MusicChunkTransitioned::handleStop() {
    // True means the base has dealt with the stop; only a false answer goes on to the transition
    // handling.
    if (MusicChunk::handleStop()) return true;
    // The piece is heard and ends through its out-transition.
    if (!m_boundaryPassed) {
        // Before the first boundary the queued loop is dropped and the stop scheduled directly,
        // without an out-transition.
        cancelScheduled();
        scheduleStop();
    } else {
        // The out-transition takes the queued loop's place. No stop time is set here:
        // onLoopBoundary schedules it once the transition has begun.
        replaceScheduled(&m_outTransition);
        m_boundaryPassed = false;
    }
    return true;
}

} // namespace TUL
