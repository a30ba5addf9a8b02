#include "core/actions/SoundActions.h"
#include <utility>
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"

namespace TUL::Actions {

namespace {

SoundManager& sound() {
    return SoundManager::instance();
}

SoundChannelGroup* master() {
    return sound().getChannelGroup(Symbol("master"));
}

} // namespace

// ---- FadeSoundVolume ---------------------------------------------------------------

void FadeSoundVolume::start() {
    FiniteTimeAction::start();
    if (channel) from = channel->getVolume();
    delta = to - from;
}

void FadeSoundVolume::update(f32 t) {
    FiniteTimeAction::update(t);
    if (channel) channel->setVolume(from + delta * t);
}

void FadeSoundVolume::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

// ---- Group volume ------------------------------------------------------------------

void FadeGroupVolume::start() {
    FiniteTimeAction::start();
    from = sound().getGroupVolume(group);
    delta = to - from;
}

void FadeGroupVolume::update(f32 t) {
    FiniteTimeAction::update(t);
    sound().setGroupVolume(group, from + delta * t);
}

void FadeGroupVolume::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

void SetGroupVolume::execute() {
    sound().setGroupVolume(group, volume);
}

// ---- Lowpass -----------------------------------------------------------------------

void FadeLowpassCutoff::start() {
    FiniteTimeAction::start();
    if (from < 0.0f)
        from = sound().getDspParameter(sound().getChannelGroup(group), SoundManager::lowpassEffect,
                                       SoundManager::lowpassCutoffParameter);
    delta = to - from;
}

void FadeLowpassCutoff::update(f32 t) {
    FiniteTimeAction::update(t);
    sound().setDspParameter(sound().getChannelGroup(group), SoundManager::lowpassEffect,
                            SoundManager::lowpassCutoffParameter, from + delta * t);
}

void FadeLowpassCutoff::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

void BypassLowpass::execute() {
    sound().setDspBypass(sound().getChannelGroup(group), SoundManager::lowpassEffect, bypass);
}

// ---- Pitch shift -------------------------------------------------------------------

void FadePitchShift::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

void FadePitchShift::update(f32 t) {
    FiniteTimeAction::update(t);
    sound().setDspParameter(master(), SoundManager::pitchShiftEffect, SoundManager::pitchParameter, from + delta * t);
}

void FadePitchShift::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

void BypassPitchShift::execute() {
    sound().setDspBypass(master(), SoundManager::pitchShiftEffect, bypass);
}

} // namespace TUL::Actions
