#pragma once
// The engine's audio system over its own mixer: a fixed tree of named
// channel groups (plus groups game code adds), effects on groups, the 3D
// listeners on the cameras, the master, music and sfx volumes with their
// settings, pausing while frozen and muting on pause, the clock that music
// is timed by (output samples less the paused spans), and the sound
// resources by name.
#include <map>
#include <memory>
#include <set>
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "platform/FMod/Sound.h"
#include "platform/Mixer/AudioMixer.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class Camera2D;

using SoundChannelGroup = AudioMixer::Group;
using SoundDsp = AudioMixer::Effect;

class SoundManager : public ResourceManager<Sound> {
public:
    // Effect codes.
    static constexpr u32 lowpassEffect = 0;
    static constexpr u32 highpassEffect = 1;
    static constexpr u32 parametricEqEffect = 2;
    static constexpr u32 sfxReverbEffect = 3;
    static constexpr u32 pitchShiftEffect = 4;
    // Parameter ids.
    static constexpr u32 cutoffParameter = 0;
    static constexpr u32 lowpassCutoffParameter = 0;
    static constexpr u32 eqCenterParameter = 1;
    static constexpr u32 eqBandwidthParameter = 2;
    static constexpr u32 eqGainParameter = 3;
    static constexpr u32 pitchParameter = 13;
    static constexpr u32 parameterIdCount = 14;

    static SoundManager& instance();
    // The output init opens. Without a choice the environment variable
    // KESTRANE_SOUND_DEVICE ("manual", "silent", "openal") decides, else
    // OpenAL (which falls back to the silent device).
    static void setDevice(AudioMixer::Device device);

    void init();
    bool isInitialised() const { return initialised; }
    void clear() override;
    void reset();
    void update();

    Sound* create(FixedSymbol name, const Sound::Definition& definition) override;
    void reload(FixedSymbol name, const Sound::Definition& definition) override;
    ResourceMap::iterator unload(FixedSymbol name) override;
    static Sound::Definition* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                              const char* baseFolder);
    void writeDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

    // Clock.
    u64 dspClock() const;
    u64 secondsToDspClock(f32 seconds, bool fromNow) const;
    f32 dspClockToSeconds(u64 clock, bool relativeToNow) const;
    u64 pausedTotalSamples() const { return pausedTotal; }
    u32 sampleRate() const { return rate; }

    // Groups and volumes.
    void createGroup(Symbol name, Symbol parent, bool engineGroup);
    SoundChannelGroup* getChannelGroup(Symbol name) const;
    Symbol groupName(SoundChannelGroup* group) const;
    void destroyGroup(SoundChannelGroup* group);
    void destroyGroup(Symbol name);
    bool isUserGroup(SoundChannelGroup* group) const { return userGroups.count(group) != 0; }
    void setChannelGroup(SoundChannel& channel, Symbol group);
    void setGroupVolume(Symbol group, f32 volume);
    f32 getGroupVolume(Symbol group) const;
    void setMasterVolume(f32 v);
    void setMusicVolume(f32 v);
    void setSfxVolume(f32 v);
    f32 getMusicVolume() const { return musicVolume; }
    f32 getSfxVolume() const { return sfxVolume; }
    f32 getMasterVolume() const { return masterVolume; }
    void setSavedVolume(f32 v);
    void setSavedMusicVolume(f32 v);
    void setSavedSfxVolume(f32 v);
    f32 savedVolume() const { return savedMaster; }
    f32 savedMusicVolume() const { return savedMusic; }
    f32 savedSfxVolume() const { return savedSfx; }
    void setMasterVolumes(V3f factors);
    V3f masterVolumes() const { return V3f(masterFactor, musicFactor, sfxFactor); }
    // One more factor on the master group, for fades of everything.
    void setMasterFade(f32 factor);
    f32 getMasterFade() const { return masterFade; }
    void setGroupMute(Symbol group, bool mute);
    void setGroup3DAttributes(V2f position, V2f velocity, Symbol group);

    // Effects.
    void addDsp(SoundChannelGroup* group, u32 effect, bool bypass);
    SoundDsp* getDsp(SoundChannelGroup* group, u32 effect) const;
    void setDspBypass(SoundChannelGroup* group, u32 effect, bool bypass);
    void setDspParameter(SoundChannelGroup* group, u32 effect, u32 parameter, f32 value);
    f32 getDspParameter(SoundChannelGroup* group, u32 effect, u32 parameter) const;
    void initDspTables();

    // Listeners and 3D.
    void addListener(Camera2D* camera);
    void removeListener(Camera2D* camera);
    bool isListener(const Camera2D* camera) const { return listeners.count(const_cast<Camera2D*>(camera)) != 0; }
    void setNumListeners(u8 count);
    u8 numListeners() const;
    void setListenerAttributes(V2f position, V2f velocity, i32 index);
    void setListenerOrientation(V3f forward, V3f up, i32 index);
    f32 dopplerScale() const;
    f32 distanceFactor() const;
    void setDopplerScale(f32 value);
    void setDistanceFactor(f32 value);
    f32 listenerDistance = 10.0f;

    // Pause, mute and video.
    void pauseAll();
    void resumeAll();
    void onPauseToggled(void* payload);
    void setVideoMode(bool videoPlaying);
    void setMuteOnPause(bool value) { mutePaused = value; }
    bool muteOnPause() const { return mutePaused; }
    void setSpeakerType(SoundChannel& channel, Sound::SpeakerType type);

    AudioMixer& mixer() { return audio; }
    const AudioMixer& mixer() const { return audio; }
    // The sound of a mixer channel's key, or null once it is unloaded.
    Sound* soundOfSerial(u64 serial) const;

private:
    SoundManager();
    void registerSettings();
    void connectPauseToggled();
    void applyMasterVolume();

    AudioMixer audio;
    bool initialised = false;
    std::map<SoundChannelGroup*, std::map<u32, SoundDsp*>> dsps;
    std::set<Camera2D*> listeners;
    u32 rate = 44100;
    std::map<FixedSymbol, SoundChannelGroup*> groups;
    std::set<SoundChannelGroup*> userGroups;
    std::map<u64, FixedSymbol> groupNames;
    u64 nextGroupKey = 1;
    bool mutePaused = false;
    u64 pausedAt = 0;
    u64 pausedTotal = 0;
    f32 masterFactor = 1.0f, musicFactor = 1.0f, sfxFactor = 1.0f;
    f32 masterVolume = 1.0f, musicVolume = 1.0f, sfxVolume = 1.0f;
    f32 savedMaster = 1.0f, savedMusic = 1.0f, savedSfx = 1.0f;
    f32 masterFade = 1.0f;
    u32 effectTypes[5] = {};
    u32 parameterIndices[parameterIdCount] = {};
    std::map<u64, Sound*> soundsBySerial;
    friend class Sound;
};

} // namespace TUL
