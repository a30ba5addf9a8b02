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

// ---- The shared fade -----------------------------------------------------------------

void SoundFade::start() {
    FiniteTimeAction::start();
    takeStartValue();
    delta = to - from;
}

void SoundFade::update(f32 t) {
    FiniteTimeAction::update(t);
    apply(from + delta * t);
}

void SoundFade::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

// ---- Channel and group volume ------------------------------------------------------

void FadeSoundVolume::takeStartValue() {
    if (channel) from = channel->volume();
}

void FadeSoundVolume::apply(f32 value) {
    if (channel) channel->setVolume(value);
}

void FadeGroupVolume::takeStartValue() {
    from = sound().getGroupVolume(group);
}

void FadeGroupVolume::apply(f32 value) {
    sound().setGroupVolume(group, value);
}

void SetGroupVolume::execute() {
    sound().setGroupVolume(group, volume);
}

// ---- Lowpass -----------------------------------------------------------------------

void FadeLowpassCutoff::takeStartValue() {
    if (from < 0.0f)
        from = sound().getDspParameter(sound().getChannelGroup(group), SoundManager::lowpassEffect,
                                       SoundManager::lowpassCutoffParameter);
}

void FadeLowpassCutoff::apply(f32 value) {
    sound().setDspParameter(sound().getChannelGroup(group), SoundManager::lowpassEffect,
                            SoundManager::lowpassCutoffParameter, value);
}

void BypassLowpass::execute() {
    sound().setDspBypass(sound().getChannelGroup(group), SoundManager::lowpassEffect, bypass);
}

// ---- Pitch shift -------------------------------------------------------------------

void FadePitchShift::apply(f32 value) {
    sound().setDspParameter(master(), SoundManager::pitchShiftEffect, SoundManager::pitchParameter, value);
}

void BypassPitchShift::execute() {
    sound().setDspBypass(master(), SoundManager::pitchShiftEffect, bypass);
}

} // namespace TUL::Actions
