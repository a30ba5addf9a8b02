#include "platform/FMod/SoundManager.h"

#include <cstring>
#include "graphics/Camera2D.h"

namespace TUL {

SoundManager& SoundManager::instance() {
    static SoundManager* manager = new SoundManager();
    return *manager;
}

SoundManager::SoundManager() {
    init();
}

void SoundManager::init() {
    for (const char* name : {"master", "sfx", "music", "environment"}) addChannelGroup(Symbol(FixedSymbol(name)));
}

void SoundManager::clear() {
    paused = false;
    masterFade = 1.0f;
    listenerCount = 1;
    groups.clear();
    sounds.clear();
    settings.clear();
    listenerCameras.clear();
    listeners.clear();
}

void SoundManager::update() {
    for (const Camera2D* camera : listenerCameras)
        if (camera->used) placeListener(*camera);
}

void SoundManager::addListener(Camera2D* camera) {
    if (!camera) return;
    listenerCameras.insert(camera);
    placeListener(*camera);
}

void SoundManager::removeListener(Camera2D* camera) { listenerCameras.erase(camera); }

void SoundManager::placeListener(const Camera2D& camera) {
    ListenerAttributes& attributes = listeners[camera.listenerID];
    attributes.position = V3f(camera.position.x, camera.position.y, listenerDistance);
    attributes.velocity = V3f(0.0f, 0.0f, 0.0f);
}

const SoundManager::ListenerAttributes* SoundManager::listener(i32 number) const {
    auto found = listeners.find(number);
    return found == listeners.end() ? nullptr : &found->second;
}

SoundChannelGroup* SoundManager::getChannelGroup(Symbol name) {
    if (name.empty()) return nullptr;
    auto found = groups.find(FixedSymbol(name.c_str()));
    return found == groups.end() ? nullptr : found->second.get();
}

void SoundManager::addChannelGroup(Symbol name) {
    if (name.empty()) return;
    const FixedSymbol key(name.c_str());
    if (groups.count(key)) return;
    auto group = std::make_unique<SoundChannelGroup>();
    group->name = key;
    groups.emplace(key, std::move(group));
}

f32 SoundManager::getGroupVolume(Symbol name) {
    const SoundChannelGroup* group = getChannelGroup(name);
    return group ? group->volume : 0.0f;
}

bool SoundManager::isSettingGroup(Symbol name) {
    const char* text = name.c_str();
    return std::strcmp(text, "master") == 0 || std::strcmp(text, "sfx") == 0 || std::strcmp(text, "music") == 0;
}

void SoundManager::setGroupVolume(Symbol name, f32 volume) {
    SoundChannelGroup* group = getChannelGroup(name);
    if (!group) return;
    if (isSettingGroup(name)) {
        settings[FixedSymbol(name.c_str())] = volume;
        // The configured factor of the group is 1 until configuration exists.
        group->volume = volume * 1.0f;
        return;
    }
    group->volume = volume;
}

f32 SoundManager::groupSetting(Symbol name) const {
    if (name.empty()) return 1.0f;
    auto found = settings.find(FixedSymbol(name.c_str()));
    return found == settings.end() ? 1.0f : found->second;
}

void SoundManager::setMusicVolume(f32 volume) { setGroupVolume(Symbol(FixedSymbol("music")), volume); }
f32 SoundManager::getMusicVolume() const { return groupSetting(Symbol(FixedSymbol("music"))); }
void SoundManager::setSfxVolume(f32 volume) { setGroupVolume(Symbol(FixedSymbol("sfx")), volume); }
f32 SoundManager::getSfxVolume() const { return groupSetting(Symbol(FixedSymbol("sfx"))); }

SoundChannelGroup* SoundManager::createChannelGroup(Symbol name, Symbol parent, bool) {
    if (name.empty()) return nullptr;
    if (SoundChannelGroup* existing = getChannelGroup(name)) return existing;
    const Symbol parentName = parent.empty() ? Symbol(FixedSymbol("master")) : parent;
    if (!getChannelGroup(parentName) && parentName != name) createChannelGroup(parentName, Symbol(), false);
    addChannelGroup(name);
    SoundChannelGroup* group = getChannelGroup(name);
    group->parent = FixedSymbol(parentName.c_str());
    return group;
}

void SoundManager::setChannelGroup(SoundChannel& channel, Symbol group) {
    if (!channel.live || !getChannelGroup(group)) return;
    channel.group = FixedSymbol(group.c_str());
}

Sound* SoundManager::getSound(Symbol name, bool looping) {
    if (name.empty()) return nullptr;
    const FixedSymbol key(name.c_str());
    auto found = sounds.find(key);
    if (found == sounds.end()) found = sounds.emplace(key, std::make_unique<Sound>(key, looping)).first;
    found->second->looping = looping;
    return found->second.get();
}

SoundDsp* SoundManager::addDsp(SoundChannelGroup* group, u32 effectKind, bool bypass) {
    if (!group || effectKind > pitchShiftEffect) return nullptr;
    SoundDsp dsp;
    dsp.effect = effectKind;
    dsp.bypass = bypass;
    group->dsps.push_back(dsp);
    return &group->dsps.back();
}

SoundDsp* SoundManager::getDsp(SoundChannelGroup* group, u32 effectKind) const {
    if (!group) return nullptr;
    for (SoundDsp& dsp : group->dsps)
        if (dsp.effect == effectKind) return &dsp;
    return nullptr;
}

f32 SoundManager::getDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId) const {
    if (!group) return 0.0f;
    if (const SoundDsp* dsp = getDsp(group, effectKind)) {
        auto found = dsp->parameters.find(parameterId);
        if (found != dsp->parameters.end()) return found->second;
    }
    if (effectKind == lowpassEffect && parameterId == lowpassCutoffParameter) return group->lowpassCutoff;
    if (effectKind == pitchShiftEffect && parameterId == pitchParameter) return group->pitch;
    return 0.0f;
}

void SoundManager::setDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId, f32 value) {
    if (!group) return;
    if (SoundDsp* dsp = getDsp(group, effectKind)) dsp->parameters[parameterId] = value;
    if (effectKind == lowpassEffect && parameterId == lowpassCutoffParameter)
        group->lowpassCutoff = value;
    else if (effectKind == pitchShiftEffect && parameterId == pitchParameter)
        group->pitch = value;
}

void SoundManager::setDspBypass(SoundChannelGroup* group, u32 effectKind, bool bypass) {
    if (!group) return;
    if (SoundDsp* dsp = getDsp(group, effectKind)) dsp->bypass = bypass;
    if (effectKind == lowpassEffect)
        group->lowpassBypass = bypass;
    else if (effectKind == pitchShiftEffect)
        group->pitchShiftBypass = bypass;
}

} // namespace TUL
