/*
 * Turns a reverb's plain settings into the units of an effect on a sound channel group and decides
 * when that effect is heard. Settings arrive through readDef or the registered properties, land in
 * the setters, and go out through send, which passes them on only while the component is switched
 * on. The switches change a static count that every instance shares, and applyBypass derives the
 * group's bypass from that count. Switches thrown before init stage 3 are only recorded, since the
 * effect is looked up or added at that stage.
 */
#include "components/audio/ReverbEffect.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ReverbEffect, UpdatePhase::None)

u32 ReverbEffect::s_switchedOnCount = 0;

namespace {
const char* const dryHint = "min=0 max=1 step=0.1";
const char* const wetHint = "min=0 max=2 step=0.1";
const char* const roomHint = "min=0 max=1 step=0.05";
const char* const decayHint = "min=0.1 max=20";
const char* const delayHint = "min=0 max=0.1 step=0.002";
const char* const fractionHint = "min=0 max=1 step=0.1";
} // namespace

void ReverbEffect::registerProperties() {
    const PropertyRegistrar<Def> defs{"ReverbEffect::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "channelGroup", "", &Def::channelGroup, Symbol());
    defs.field<f32>(ValueType::F32, "dryLevel", dryHint, &Def::dryLevel, 1.0f);
    defs.field<f32>(ValueType::F32, "wetLevel", wetHint, &Def::wetLevel, 1.0f);
    defs.field<f32>(ValueType::F32, "room", roomHint, &Def::room, 0.0f);
    defs.field<f32>(ValueType::F32, "decayTime", decayHint, &Def::decayTime, 1.0f);
    defs.field<f32>(ValueType::F32, "delay", delayHint, &Def::delay, 0.04f);
    defs.field<f32>(ValueType::F32, "diffusion", fractionHint, &Def::diffusion, 1.0f);
    defs.field<f32>(ValueType::F32, "density", fractionHint, &Def::density, 1.0f);

    using R = ReverbEffect;
    const PropertyRegistrar<R> own{"ReverbEffect"};
    // A plain field: writing a new name sends nothing by itself, and the name takes effect at the
    // next group lookup. The properties below go through their setters, so a live edit reaches the
    // effect at once while switched on.
    own.field<Symbol>(ValueType::ObjectName, "channelGroup", "", &R::channelGroup, Symbol());
    own.rw<f32, &R::dryLevel, &R::setDryLevel>(ValueType::F32, "dryLevel", dryHint, 1.0f);
    own.rw<f32, &R::wetLevel, &R::setWetLevel>(ValueType::F32, "wetLevel", wetHint, 1.0f);
    own.rw<f32, &R::room, &R::setRoom>(ValueType::F32, "room", roomHint, 0.0f);
    own.rw<f32, &R::decayTime, &R::setDecayTime>(ValueType::F32, "decayTime", decayHint, 1.0f);
    own.rw<f32, &R::delay, &R::setDelay>(ValueType::F32, "delay", delayHint, 0.04f);
    own.rw<f32, &R::diffusion, &R::setDiffusion>(ValueType::F32, "diffusion", fractionHint, 1.0f);
    own.rw<f32, &R::density, &R::setDensity>(ValueType::F32, "density", fractionHint, 1.0f);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<R, &R::switchOn>("ReverbEffect", "switchOn", ""));
    pm.registerProperty(new CallbackProperty<R, &R::switchOff>("ReverbEffect", "switchOff", ""));
}

// A gain of 1 gives 0 and a gain of 0.5 gives about -693. The test for v above 0 also keeps the
// logarithm away from 0 and negative input.
f32 ReverbEffect::gainToMillibels(f32 v) { return v > 0.0f ? 1000.0f * std::log(v) : -10000.0f; }

// The two branches meet at 1, where both give 0, so a sweep across unity has no jump. A wet level
// of 1.5 gives 1000, and 0.5 falls back to the plain gain curve at about -693.
f32 ReverbEffect::wetToMillibels(f32 v) { return v >= 1.0f ? (v - 1.0f) * 2000.0f : gainToMillibels(v); }

Symbol ReverbEffect::groupName() const { return channelGroup.empty() ? Symbol("master") : channelGroup; }

void ReverbEffect::send(u32 parameter, f32 value) const {
    if (!m_switchedOn) return;
    SoundManager& sound = SoundManager::instance();
    if (SoundChannelGroup* group = sound.getChannelGroup(groupName()))
        sound.setDspParameter(group, SoundManager::sfxReverbEffect, parameter, value);
}

// Reads the shared count and not this component's own switch: with two reverbs on, switching one
// off leaves the count at 1, so its group is told to stay un-bypassed.
void ReverbEffect::applyBypass() const {
    SoundManager& sound = SoundManager::instance();
    if (SoundChannelGroup* group = sound.getChannelGroup(groupName()))
        sound.setDspBypass(group, SoundManager::sfxReverbEffect, s_switchedOnCount == 0);
}

void ReverbEffect::setDryLevel(f32 v) {
    m_dryLevel = v;
    send(dryLevelParameter, gainToMillibels(v));
}
void ReverbEffect::setWetLevel(f32 v) {
    m_wetLevel = v;
    send(wetLevelParameter, wetToMillibels(v));
}
void ReverbEffect::setRoom(f32 v) {
    m_room = v;
    send(roomParameter, gainToMillibels(v));
}
void ReverbEffect::setDecayTime(f32 v) {
    m_decayTime = v;
    send(decayTimeParameter, v);
}
void ReverbEffect::setDelay(f32 v) {
    m_delay = v;
    send(delayParameter, v);
}
void ReverbEffect::setDiffusion(f32 v) {
    m_diffusion = v;
    send(diffusionParameter, v * 100.0f);
}
void ReverbEffect::setDensity(f32 v) {
    m_density = v;
    send(densityParameter, v * 100.0f);
}

// Runs each stored value through its own setter, so the unit conversions exist in one place. The
// setters send only when m_switchedOn is already true, so the flag has to be set before this call.
void ReverbEffect::applyParameters() {
    setDryLevel(m_dryLevel);
    setWetLevel(m_wetLevel);
    setRoom(m_room);
    setDecayTime(m_decayTime);
    setDelay(m_delay);
    setDiffusion(m_diffusion);
    setDensity(m_density);
}

void ReverbEffect::setSwitchedOn(bool on) {
    // Repeated calls end here, so one component adds at most 1 to the shared count however often
    // switchOn fires.
    if (on == m_switchedOn) return;
    m_switchedOn = on;
    if (on) {
        ++s_switchedOnCount;
        // Before the scene is complete the switch only counts; stage 3
        // applies it.
        if (m_initStage <= 2) return;
        // The values go out before applyBypass lifts the bypass below, so the effect isn't heard
        // with settings left by another component of the same group.
        applyParameters();
    } else if (s_switchedOnCount > 0) {
        --s_switchedOnCount;
    }
    if (m_initStage >= 3) applyBypass();
}

void ReverbEffect::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_switchedOn = false;
    } else if (stage == 3) {
        SoundManager& sound = SoundManager::instance();
        SoundChannelGroup* group = sound.getChannelGroup(groupName());
        if (!group) return;
        if (!sound.getDsp(group, SoundManager::sfxReverbEffect))
            sound.addDsp(group, SoundManager::sfxReverbEffect, true);
        // Catches up with a switch thrown before this stage: setSwitchedOn had counted it but sent
        // nothing. The bypass is then set even when this component is off, because another one may
        // hold the count above zero.
        if (m_switchedOn) applyParameters();
        applyBypass();
    }
}

// A reverb still on when its level goes would stay in the shared count,
// which nothing resets, and every later level's reverb would play
// un-bypassed whatever its switches say: it is switched off first, while
// its group still exists.
void ReverbEffect::release() {
    setSwitchedOn(false);
    Component::release();
}

void ReverbEffect::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is given false so that re-initialisation doesn't start before the values below are
    // in place; the reinit request is honoured once, at the end.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Set before the setters run, because each of them looks the group up by this name when it
    // sends.
    channelGroup = own->channelGroup;
    setDryLevel(own->dryLevel);
    setWetLevel(own->wetLevel);
    setRoom(own->room);
    setDecayTime(own->decayTime);
    setDelay(own->delay);
    setDiffusion(own->diffusion);
    setDensity(own->density);
    if (reinit) onInitStage(nullptr, 1);
}

void ReverbEffect::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->channelGroup = channelGroup;
    own->dryLevel = m_dryLevel;
    own->wetLevel = m_wetLevel;
    own->room = m_room;
    own->decayTime = m_decayTime;
    own->delay = m_delay;
    own->diffusion = m_diffusion;
    own->density = m_density;
}

Component::Def* ReverbEffect::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ReverbEffect::defaultDef() const {
    // Built at the first call and shared by all later ones, so callers must not delete it, unlike
    // the fresh Def that createDef returns.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
