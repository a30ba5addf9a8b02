/*
 * Owns the mixer and all that hangs on it: sounds, named channel groups, effects, listeners and
 * the paused-time clock. init opens the device, builds the engine's groups and registers the
 * settings; clear undoes this in reverse, and init calls it itself when run again. Volumes pass
 * through remembered values and factors before they reach a group, so the mixer holds products and
 * this class the parts. Channel ends come back from the mixer as serials, which are looked up
 * among the living sounds.
 */
#include "platform/FMod/SoundManager.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tinyxml.h>
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "platform/Logger.h"
#include "resources/ResourcePaths.h"

namespace TUL {

namespace {

// Read only when init opens the device, so a choice made later waits for the next init.
std::optional<AudioMixer::Device> chosenDevice;

// A device set in code wins over the environment variable, and an unset or unknown value of the
// variable falls through to OpenAL.
AudioMixer::Device deviceToOpen() {
    if (chosenDevice) return *chosenDevice;
    if (const char* text = std::getenv("KESTRANE_SOUND_DEVICE")) {
        if (std::strcmp(text, "manual") == 0) return AudioMixer::Device::SilentManual;
        if (std::strcmp(text, "silent") == 0) return AudioMixer::Device::SilentClock;
    }
    return AudioMixer::Device::OpenAl;
}

constexpr u32 mixerChannels = 1000;

} // namespace

SoundManager& SoundManager::instance() {
    // Allocated and never deleted, so sounds destroyed during program exit can still remove their
    // serials from it.
    static SoundManager* manager = new SoundManager();
    return *manager;
}

void SoundManager::setDevice(AudioMixer::Device device) { chosenDevice = device; }

SoundManager::SoundManager() {
    audio.setEndCallback([this](AudioMixer::ChannelId, u64 serial) {
        // An end may arrive for a sound that has been unloaded or whose handle let go; the lookup
        // then gives null and the end is dropped.
        if (Sound* sound = soundOfSerial(serial)) sound->channelEnded();
    });
}

Sound* SoundManager::soundOfSerial(u64 serial) const {
    // 0 is what a handle's reset leaves on a channel it lets go.
    if (!serial) return nullptr;
    auto found = soundsBySerial.find(serial);
    return found == soundsBySerial.end() ? nullptr : found->second;
}

void SoundManager::registerSettings() {
    // init can run several times in one process, but the properties may be registered only once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new RwProperty<SoundManager, bool, &SoundManager::muteOnPause, &SoundManager::setMuteOnPause>(
        ValueType::Bool, "SoundManager", "muteOnPause", "", true, false));
    pm.registerProperty(new RwProperty<SoundManager, V3f, &SoundManager::masterVolumes, &SoundManager::setMasterVolumes>(
        ValueType::Vec3f, "SoundManager", "masterVolumes", "min=0 max=1 step=0.05", true, V3f(1.0f)));
    // The three saved volumes are separate from the live ones: their setters change both, while
    // setMasterVolume and its siblings leave the saved value alone.
    pm.registerProperty(new RwProperty<SoundManager, f32, &SoundManager::savedVolume, &SoundManager::setSavedVolume>(
        ValueType::F32, "SoundManager", "volume", "min=0 max=1 step=0.05", true, 1.0f));
    pm.registerProperty(
        new RwProperty<SoundManager, f32, &SoundManager::savedMusicVolume, &SoundManager::setSavedMusicVolume>(
            ValueType::F32, "SoundManager", "musicVolume", "min=0 max=1 step=0.05", true, 1.0f));
    pm.registerProperty(new RwProperty<SoundManager, f32, &SoundManager::savedSfxVolume, &SoundManager::setSavedSfxVolume>(
        ValueType::F32, "SoundManager", "sfxVolume", "min=0 max=1 step=0.05", true, 1.0f));
    // A plain field without a setter: a new distance reaches the mixer with the next listener
    // position, which update sends for cameras in use.
    pm.registerProperty(new Property<SoundManager, f32>(ValueType::F32, "SoundManager", "listenerDistance", "", true,
                                                        &SoundManager::listenerDistance, 10.0f));
    pm.registerProperty(new RwProperty<SoundManager, f32, &SoundManager::dopplerScale, &SoundManager::setDopplerScale>(
        ValueType::F32, "SoundManager", "dopplerScale", "", true, 1.0f));
    pm.registerProperty(
        new RwProperty<SoundManager, f32, &SoundManager::distanceFactor, &SoundManager::setDistanceFactor>(
            ValueType::F32, "SoundManager", "distanceFactor", "", true, 1.0f));
}

void SoundManager::init() {
    // A second init starts from nothing; without this the old groups and effects would stay filed
    // for a reopened mixer.
    if (initialised) clear();
    audio.open(deviceToOpen(), mixerChannels);
    // The clock conversions multiply and divide by this rate, so they need init to have run.
    rate = audio.sampleRate();
    const char* format = "Inited SoundManager: samplerate (%u), numChannelsOut (%i), maxChannelsIn (%i), bits (%i)";
    TUL_LOG(format, rate, static_cast<int>(audio.outputChannels()), 2, static_cast<int>(audio.bits()));
    initialised = true;
    // Parents come before children, because createGroup looks the parent up by name at once. The
    // flag marks them as engine groups, which reset leaves standing.
    createGroup(Symbol("master"), Symbol(), true);
    createGroup(Symbol("sfx"), Symbol("master"), true);
    createGroup(Symbol("menu"), Symbol("sfx"), true);
    createGroup(Symbol("environment"), Symbol("sfx"), true);
    createGroup(Symbol("music"), Symbol("master"), true);
    createGroup(Symbol("video"), Symbol("master"), true);
    mutePaused = false;
    listenerDistance = 10.0f;
    setNumListeners(1);
    // Listener 0 is set by hand, since setNumListeners orients only listeners beyond the previous
    // count.
    setListenerOrientation(V3f(0.0f, 0.0f, 1.0f), V3f(0.0f, 1.0f, 0.0f), 0);
    initDspTables();
    pausedAt = pausedTotal = 0;
    masterFactor = musicFactor = sfxFactor = 1.0f;
    masterVolume = musicVolume = sfxVolume = 1.0f;
    savedMaster = savedMusic = savedSfx = 1.0f;
    masterFade = 1.0f;
    setDefaultName(FixedSymbol("defaultSound"));
    registerSettings();
    ConfigurationManager& config = ConfigurationManager::instance();
    for (const char* name : {"muteOnPause", "masterVolumes", "volume", "musicVolume", "sfxVolume", "listenerDistance",
                             "dopplerScale", "distanceFactor"}) {
        // The path joins the type and property names used in registerSettings, as in
        // "SoundManager.volume", so a name has to be changed in both places.
        const std::string path = std::string("SoundManager.") + name;
        config.registerProperty(name, path.c_str(), static_cast<void*>(this), "sound", true, true);
    }
    connectPauseToggled();
}

void SoundManager::connectPauseToggled() {
    EventManager& events = EventManager::instance();
    Event* event = events.getEvent(Symbol("pauseToggled"));
    // Makes the call repeatable: init and reload both come here, and a second connection would run
    // the handler twice per event.
    if (!event || event->isConnected(this)) return;
    event->connect<SoundManager, &SoundManager::onPauseToggled>(this);
    events.addListener(this, event);
}

void SoundManager::update() {
    // Positions go in before the mixer's own update, so that it works with this frame's cameras.
    // The cameras are held as raw pointers and must be removed before they are destroyed.
    for (Camera2D* camera : listeners)
        if (camera->used) setListenerAttributes(camera->position, V2f(0.0f), camera->listenerID);
    audio.update();
}

void SoundManager::clear() {
    // Sounds go first, while the mixer can still take their channels back.
    unloadAll();
    reset();
    // Ends still waiting in the mixer belong to sounds that are gone by now.
    audio.dropPendingEnds();
    // Effects are released before the groups they are attached to; after reset, the ones filed
    // here belong to engine groups.
    for (auto& [group, effects] : dsps)
        for (auto& [code, effect] : effects) audio.releaseEffect(effect);
    dsps.clear();
    // The master group came from the mixer and was not created here, so it is left to close().
    for (auto& [name, group] : groups)
        if (group != audio.masterGroup()) audio.releaseGroup(group);
    groups.clear();
    userGroups.clear();
    groupNames.clear();
    // Closed last, because each release above still needs the open mixer.
    audio.close();
    initialised = false;
}

void SoundManager::reset() {
    EventManager& events = EventManager::instance();
    if (Event* event = events.findEvent(Symbol("pauseToggled")); event && event->isConnected(this)) {
        event->disconnect(this);
        events.forgetListener(this, event);
    }
    audio.stopGroup(audio.masterGroup());
    // destroyGroup erases from userGroups, which would invalidate the iterator of a loop over the
    // set itself.
    const std::set<SoundChannelGroup*> copy = userGroups;
    for (SoundChannelGroup* group : copy) destroyGroup(group);
    listeners.clear();
}

// ---- Resources ----

Sound* SoundManager::create(FixedSymbol name, const Sound::Definition& definition) {
    // A name already loaded wins, and the definition passed in is then ignored.
    if (Sound* loaded = find(name)) return loaded;
    auto sound = std::make_unique<Sound>(&audio);
    sound->path = definition.path;
    sound->loop = definition.loop;
    sound->stream = definition.stream;
    sound->forceSoftware = definition.forceSoftware;
    // writeDefinitions saves from this copy, so later changes to the sound's own flags don't reach
    // the file.
    sound->ownDefinition = std::make_unique<Sound::Definition>(definition);
    // Comes after the flags, since load reads stream. The result isn't looked at: a sound whose
    // file fails is added all the same and stays silent.
    if (!definition.path.empty()) sound->load(definition.path.c_str());
    return add(name, std::move(sound));
}

// Reads no sound file again; it only restores the pause connection that reset removed.
void SoundManager::reload(FixedSymbol, const Sound::Definition&) { connectPauseToggled(); }

SoundManager::ResourceMap::iterator SoundManager::unload(FixedSymbol name) {
    auto found = m_resources.find(name);
    // The return value lets a caller unload while it walks the map: it is the entry after the
    // erased one, or the end for an unknown name.
    if (found == m_resources.end()) return m_resources.end();
    Sound* sound = found->second;
    // Its channels go now, before the sound: their handles then answer as
    // free and no late end reaches the deleted sound.
    audio.takeBackChannels(sound->serial());
    sound->release();
    auto next = m_resources.erase(found);
    delete sound;
    return next;
}

Sound::Definition* SoundManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                 const char* baseFolder) {
    // Ownership passes to the caller.
    auto* definition = new Sound::Definition;
    auto flag = [&element](const char* name) {
        const char* text = element.Attribute(name);
        // Only the exact text "true" counts; "1", "True" or a missing attribute gives false.
        return text && std::strcmp(text, "true") == 0;
    };
    if (const char* file = element.Attribute("filename")) {
        // Both forms are kept: the text as written for saving, the resolved path for loading.
        // Without the attribute both stay empty, and create loads nothing.
        definition->filename = file;
        definition->path = ResourcePaths::resolve(packageFolder, baseFolder, file);
    }
    definition->loop = flag("loop");
    definition->stream = flag("stream");
    definition->forceSoftware = flag("forceSoftware");
    return definition;
}

void SoundManager::writeDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (Sound* sound : resourcesOfScope(scope)) {
        const Sound::Definition& definition = *sound->ownDefinition;
        auto* element = new TiXmlElement("sound");
        element->SetAttribute("name", sound->name().c_str());
        element->SetAttribute("filename", definition.filename.c_str());
        // Flags are written only when set, which matches parseDefinition reading a missing
        // attribute as false.
        if (definition.loop) element->SetAttribute("loop", "true");
        if (definition.stream) element->SetAttribute("stream", "true");
        if (definition.forceSoftware) element->SetAttribute("forceSoftware", "true");
        // TinyXML takes ownership of the linked element, so it isn't deleted here.
        parent.LinkEndChild(element);
    }
}

// ---- Clock ----

u64 SoundManager::dspClock() const { return audio.clock() - pausedTotal; }

u64 SoundManager::secondsToDspClock(f32 seconds, bool fromNow) const {
    // The added half rounds to the nearest sample: at a rate of 48000, 0.5 s gives 24000.5 and is
    // cut to 24000.
    const f32 samples = static_cast<f32>(rate) * seconds + 0.5f;
    // Negative times give 0, and so does NaN, which fails the comparison; neither may reach the
    // cast to an unsigned type.
    u64 clock = samples > 0.0f ? static_cast<u64>(samples) : 0;
    if (fromNow) clock += dspClock();
    return clock;
}

f32 SoundManager::dspClockToSeconds(u64 clock, bool relativeToNow) const {
    // The unsigned difference wraps for a time in the past, and the signed cast turns it back into
    // a negative number: clock 1000 at time 49000 is -48000 samples, or -1 s at a rate of 48000.
    const f64 samples = relativeToNow ? static_cast<f64>(static_cast<i64>(clock - dspClock())) : static_cast<f64>(clock);
    return static_cast<f32>(samples / static_cast<f64>(rate));
}

// ---- Groups ----

void SoundManager::createGroup(Symbol name, Symbol parent, bool engineGroup) {
    if (name.empty()) return;
    const FixedSymbol key(name.c_str());
    // A mixer group carries only a number, so the name is kept here under a fresh key. groupName
    // and destroyGroup go from the group to its name through that key.
    auto setName = [this, key](SoundChannelGroup* group) {
        const u64 userKey = nextGroupKey++;
        groupNames[userKey] = key;
        audio.setGroupUserData(group, userKey);
    };
    // "master" without a parent names the mixer's existing top group instead of creating one.
    if (parent.empty() && key == FixedSymbol("master")) {
        groups[key] = audio.masterGroup();
        setName(audio.masterGroup());
        return;
    }
    SoundChannelGroup* parentGroup = getChannelGroup(parent);
    // A name in use keeps its group, together with its old parent.
    if (groups.count(key)) return;
    SoundChannelGroup* group = audio.createGroup(name.c_str());
    groups[key] = group;
    if (parentGroup) audio.addChildGroup(parentGroup, group);
    // Only these groups are destroyed by reset.
    if (!engineGroup) userGroups.insert(group);
    setName(group);
}

SoundChannelGroup* SoundManager::getChannelGroup(Symbol name) const {
    if (name.empty()) return nullptr;
    auto found = groups.find(FixedSymbol(name.c_str()));
    return found == groups.end() ? nullptr : found->second;
}

Symbol SoundManager::groupName(SoundChannelGroup* group) const {
    if (!group) return Symbol();
    auto found = groupNames.find(audio.groupUserData(group));
    return found == groupNames.end() ? Symbol() : Symbol(found->second.c_str());
}

void SoundManager::destroyGroup(SoundChannelGroup* group) {
    // The master group must outlast every other group and can't be destroyed through here.
    if (!group || group == audio.masterGroup()) return;
    // The effects are filed under the group's address, so the entry has to go with the group; a
    // later group at the same address would otherwise find released effects.
    if (auto found = dsps.find(group); found != dsps.end()) {
        for (auto& [code, effect] : found->second) audio.releaseEffect(effect);
        dsps.erase(found);
    }
    const u64 userKey = audio.groupUserData(group);
    // The name is erased last, because it is the key for removing the group from the other map.
    if (auto name = groupNames.find(userKey); name != groupNames.end()) {
        groups.erase(name->second);
        groupNames.erase(name);
    }
    userGroups.erase(group);
    // Its effects are released with it, also those a second addDsp of one
    // code left unfiled.
    audio.releaseGroup(group);
}

void SoundManager::destroyGroup(Symbol name) {
    if (SoundChannelGroup* group = getChannelGroup(name)) destroyGroup(group);
}

void SoundManager::setChannelGroup(SoundChannel& channel, Symbol group) {
    if (channel.holdsChannel()) audio.setGroup(channel.channelId(), getChannelGroup(group));
}

void SoundManager::setGroupVolume(Symbol group, f32 volume) {
    const char* text = group.c_str();
    if (group.empty()) return;
    // These three groups have remembered volumes and factors, so they go through their setters;
    // writing to the mixer directly would be undone by the next setMasterVolumes.
    if (std::strcmp(text, "master") == 0) return setMasterVolume(volume);
    if (std::strcmp(text, "sfx") == 0) return setSfxVolume(volume);
    if (std::strcmp(text, "music") == 0) return setMusicVolume(volume);
    if (SoundChannelGroup* found = getChannelGroup(group)) audio.setGroupVolume(found, volume);
}

f32 SoundManager::getGroupVolume(Symbol group) const {
    SoundChannelGroup* found = getChannelGroup(group);
    return found ? audio.groupVolume(found) : 0.0f;
}

void SoundManager::applyMasterVolume() {
    // Each part is kept apart so that one can change without losing the others: volume 0.8, factor
    // 0.5 and fade 0.5 give 0.2.
    audio.setGroupVolume(audio.masterGroup(), masterVolume * masterFactor * masterFade);
}

void SoundManager::setMasterVolume(f32 v) {
    masterVolume = v;
    applyMasterVolume();
}
void SoundManager::setMusicVolume(f32 v) {
    // Remembered even when the group doesn't exist.
    musicVolume = v;
    if (SoundChannelGroup* group = getChannelGroup(Symbol("music"))) audio.setGroupVolume(group, v * musicFactor);
}
void SoundManager::setSfxVolume(f32 v) {
    sfxVolume = v;
    if (SoundChannelGroup* group = getChannelGroup(Symbol("sfx"))) audio.setGroupVolume(group, v * sfxFactor);
}
void SoundManager::setSavedVolume(f32 v) {
    savedMaster = v;
    setMasterVolume(v);
}
void SoundManager::setSavedMusicVolume(f32 v) {
    savedMusic = v;
    setMusicVolume(v);
}
void SoundManager::setSavedSfxVolume(f32 v) {
    savedSfx = v;
    setSfxVolume(v);
}
void SoundManager::setMasterVolumes(V3f factors) {
    masterFactor = factors.x;
    musicFactor = factors.y;
    sfxFactor = factors.z;
    // Each setter gets its own remembered volume back, only to multiply it with the new factor.
    setMasterVolume(masterVolume);
    setMusicVolume(musicVolume);
    setSfxVolume(sfxVolume);
}
void SoundManager::setMasterFade(f32 factor) {
    masterFade = factor;
    applyMasterVolume();
}

void SoundManager::setGroupMute(Symbol group, bool mute) {
    if (SoundChannelGroup* found = getChannelGroup(group)) audio.setGroupMute(found, mute);
}

void SoundManager::setGroup3DAttributes(V2f position, V2f velocity, Symbol group) {
    if (SoundChannelGroup* found = getChannelGroup(group))
        audio.overrideGroup3D(found, V3f(position.x, position.y, 0.0f), V3f(velocity.x, velocity.y, 0.0f));
}

// ---- Effects ----

void SoundManager::initDspTables() {
    static constexpr u32 types[5] = {AudioMixer::lowpass, AudioMixer::highpass, AudioMixer::parametricEq,
                                     AudioMixer::sfxReverb, AudioMixer::pitchShift};
    static constexpr u32 indices[parameterIdCount] = {0, 0, 1, 2, 0, 7, 1, 3, 8, 9, 10, 2, 12, 0};
    // The effect codes of addDsp and the parameter ids index these tables by position, so entries
    // may not be reordered on their own.
    std::memcpy(effectTypes, types, sizeof(types));
    std::memcpy(parameterIndices, indices, sizeof(indices));
}

void SoundManager::addDsp(SoundChannelGroup* group, u32 effect, bool bypass) {
    // The limit is the length of the effect type table.
    if (!group || effect >= 5) return;
    SoundDsp* dsp = audio.createEffect(effectTypes[effect]);
    if (!dsp) return;
    // Set before the effect is attached, so a bypassed effect is never heard in between.
    audio.setEffectBypass(dsp, bypass);
    audio.addEffect(group, dsp);
    dsps[group][effect] = dsp;
}

SoundDsp* SoundManager::getDsp(SoundChannelGroup* group, u32 effect) const {
    auto found = dsps.find(group);
    if (found == dsps.end()) return nullptr;
    auto dsp = found->second.find(effect);
    return dsp == found->second.end() ? nullptr : dsp->second;
}

void SoundManager::setDspBypass(SoundChannelGroup* group, u32 effect, bool bypass) {
    if (SoundDsp* dsp = getDsp(group, effect)) audio.setEffectBypass(dsp, bypass);
}

void SoundManager::setDspParameter(SoundChannelGroup* group, u32 effect, u32 parameter, f32 value) {
    // Guards the table below. The effect code needs no such test, because getDsp gives null for a
    // code that was never added.
    if (parameter >= parameterIdCount) return;
    // Parameter ids count across all effects, while the mixer counts within one: id 2 becomes
    // index 1 and id 5 index 7. The id must therefore belong to the given effect.
    if (SoundDsp* dsp = getDsp(group, effect)) audio.setEffectParameter(dsp, parameterIndices[parameter], value);
}

f32 SoundManager::getDspParameter(SoundChannelGroup* group, u32 effect, u32 parameter) const {
    if (parameter >= parameterIdCount) return 0.0f;
    const SoundDsp* dsp = getDsp(group, effect);
    return dsp ? audio.effectParameter(dsp, parameterIndices[parameter]) : 0.0f;
}

// ---- Listeners ----

void SoundManager::addListener(Camera2D* camera) {
    if (!camera) return;
    listeners.insert(camera);
    // Sent at once, whether or not the camera is in use, so the listener has a position before the
    // next update.
    setListenerAttributes(camera->position, V2f(0.0f), camera->listenerID);
}

void SoundManager::removeListener(Camera2D* camera) { listeners.erase(camera); }

void SoundManager::setNumListeners(u8 count) {
    const u32 old = audio.listenerCount();
    audio.setListenerCount(count);
    // Only new listeners get the default orientation: going from 1 to 3 sets listeners 1 and 2,
    // and a smaller count sets none.
    for (u32 i = old; i < count; ++i) setListenerOrientation(V3f(0.0f, 0.0f, 1.0f), V3f(0.0f, 1.0f, 0.0f), static_cast<i32>(i));
}

u8 SoundManager::numListeners() const { return static_cast<u8>(audio.listenerCount()); }

void SoundManager::setListenerAttributes(V2f position, V2f velocity, i32 index) {
    if (index < 0) return;
    // Sounds placed by 2D position lie at z = 0 and the listener at listenerDistance, so even a
    // sound right at the camera's position is that far away.
    audio.setListenerPosition(static_cast<u32>(index), V3f(position.x, position.y, listenerDistance),
                              V3f(velocity.x, velocity.y, 0.0f));
}

void SoundManager::setListenerOrientation(V3f forward, V3f up, i32 index) {
    if (index >= 0) audio.setListenerOrientation(static_cast<u32>(index), forward, up);
}

f32 SoundManager::dopplerScale() const {
    f32 d, f, r;
    audio.get3DSettings(d, f, r);
    return d;
}
f32 SoundManager::distanceFactor() const {
    f32 d, f, r;
    audio.get3DSettings(d, f, r);
    return f;
}
void SoundManager::setDopplerScale(f32 value) {
    f32 d, f, r;
    audio.get3DSettings(d, f, r);
    // The mixer takes its three 3D settings together, so the other two are read first and written
    // back unchanged.
    audio.set3DSettings(value, f, r);
}
void SoundManager::setDistanceFactor(f32 value) {
    f32 d, f, r;
    audio.get3DSettings(d, f, r);
    audio.set3DSettings(d, value, r);
}

// ---- Pause, mute, video ----

void SoundManager::pauseAll() {
    audio.setGroupPaused(audio.masterGroup(), true);
    // The clock itself runs on while the group is paused; only the moment of pausing is noted.
    // Each pauseAll needs one resumeAll before the next.
    pausedAt = dspClock();
}

void SoundManager::resumeAll() {
    // The pause is taken out of the clock: paused at 48000 and resumed at 96000, it adds 48000,
    // and dspClock continues from 48000.
    pausedTotal += dspClock() - pausedAt;
    audio.setGroupPaused(audio.masterGroup(), false);
}

void SoundManager::onPauseToggled(void*) {
    // This follows the game's pause state by muting only; the channels keep running.
    if (mutePaused) audio.setGroupMute(audio.masterGroup(), Tulvar::instance().isPaused());
}

void SoundManager::setVideoMode(bool videoPlaying) {
    // The menu and environment groups are children of sfx and so aren't listed here.
    for (const char* name : {"sfx", "music"})
        if (SoundChannelGroup* group = getChannelGroup(Symbol(name))) audio.setGroupPaused(group, videoPlaying);
    // The video group does the opposite and is paused whenever no video plays.
    if (SoundChannelGroup* video = getChannelGroup(Symbol("video"))) audio.setGroupPaused(video, !videoPlaying);
}

void SoundManager::setSpeakerType(SoundChannel& channel, Sound::SpeakerType type) {
    // Only the drc type has an effect; the other types leave the channel's mute state as it is.
    if (type == Sound::drc) channel.setMute(true);
}

} // namespace TUL
