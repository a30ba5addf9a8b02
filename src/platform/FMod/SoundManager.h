#pragma once
// STAND-IN for the sound manager until the audio subsystem lands: engine
// start-up initialises it, every frame updates it, freezing pauses and
// resumes all sound, shutdown releases everything. There is no mixer yet:
// it keeps the paused state, the channel groups (the fixed "master",
// "sfx", "music" and "environment", and groups created under a parent)
// with their volumes, the built-in lowpass and pitch shift that the sound
// actions drive, and a list of added effects per group with their bypass
// and parameters; the master fade and the listener count.
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "platform/FMod/Sound.h"

namespace TUL {

class Camera2D;

// An effect added to a channel group.
struct SoundDsp {
    u32 effect = 0;
    bool bypass = false;
    // Parameter number to value; unset parameters read 0.
    std::map<u32, f32> parameters;
};

struct SoundChannelGroup {
    Symbol name;
    // The group it was created under; empty for the fixed groups.
    FixedSymbol parent;
    std::vector<SoundDsp> dsps;
    f32 volume = 1.0f;
    f32 lowpassCutoff = 22000.0f;
    f32 pitch = 1.0f;
    bool lowpassBypass = false;
    bool pitchShiftBypass = false;
};

class SoundManager {
public:
    // Effect kinds and their parameter ids.
    static constexpr u32 lowpassEffect = 0;
    static constexpr u32 highpassEffect = 1;
    static constexpr u32 parametricEqEffect = 2;
    static constexpr u32 sfxReverbEffect = 3;
    static constexpr u32 pitchShiftEffect = 4;
    static constexpr u32 lowpassCutoffParameter = 0;
    static constexpr u32 pitchParameter = 13;

    static SoundManager& instance();

    // Builds the groups "master", "sfx", "music" and "environment".
    void init();
    // Places the listener of every used listener camera at the camera.
    void update();
    void pauseAll() { paused = true; }
    void resumeAll() { paused = false; }
    // Releases the groups.
    void clear();
    // A level's sounds stop and go when it unloads; the stand-in plays no
    // sounds, so there is nothing to release yet.
    void unloadLevelSounds() {}
    bool isPaused() const { return paused; }

    // The group registered under the name, or null.
    SoundChannelGroup* getChannelGroup(Symbol name);
    void addChannelGroup(Symbol name);
    // 0 for a name without a group.
    f32 getGroupVolume(Symbol name);
    // "master", "sfx" and "music" keep the volume as their setting and play
    // at the setting times their configured factor (1 until configuration
    // exists); other groups take the volume as it is. Unknown names: nothing.
    void setGroupVolume(Symbol name, f32 volume);
    // The stored setting of "master", "sfx" or "music" (1 until set).
    f32 groupSetting(Symbol name) const;
    // The settings menu's volumes: the "music" and "sfx" settings.
    void setMusicVolume(f32 volume);
    f32 getMusicVolume() const;
    void setSfxVolume(f32 volume);
    f32 getSfxVolume() const;

    // The group of the name, created under the parent group when missing
    // (a missing parent is created too, under "master"); null for an empty
    // name. The flag is kept for the mixer.
    SoundChannelGroup* createChannelGroup(Symbol name, Symbol parent, bool flag);
    // Puts the channel into the group; a channel stays where it is when the
    // group does not exist.
    void setChannelGroup(SoundChannel& channel, Symbol group);

    // A sound by name. There is no sound bank yet: every name plays (as a
    // looping sound when asked).
    Sound* getSound(Symbol name, bool looping);

    // Adds an effect of the kind to the group's list and returns it; null
    // without a group or for an unknown kind.
    SoundDsp* addDsp(SoundChannelGroup* group, u32 effectKind, bool bypass);
    // The group's first added effect of the kind, or null.
    SoundDsp* getDsp(SoundChannelGroup* group, u32 effectKind) const;

    // An added effect of the kind takes the value. Besides, the built-in
    // lowpass cutoff (kind 0, id 0) and pitch (kind 4, id 13) of every group
    // follow the value. Reading prefers the added effect; else the built-in
    // values; anything else reads 0.
    f32 getDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId) const;
    void setDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId, f32 value);
    void setDspBypass(SoundChannelGroup* group, u32 effectKind, bool bypass);

    // The master volume is multiplied by the fade (1 at start).
    void setMasterFade(f32 factor) { masterFade = factor; }
    f32 getMasterFade() const { return masterFade; }
    // The number of 3D listeners the mixer mixes for (1 at start).
    void setListenerCount(u8 count) { listenerCount = count; }
    u8 getListenerCount() const { return listenerCount; }

    // Cameras are the 3D listeners. Adding places the camera's listener
    // (numbered by its listenerID) at the camera's position, at the
    // listener distance above the plane, with zero velocity; removing a
    // camera that is no listener does nothing.
    void addListener(Camera2D* camera);
    void removeListener(Camera2D* camera);
    bool isListener(const Camera2D* camera) const { return listenerCameras.count(camera) != 0; }
    struct ListenerAttributes {
        V3f position{0.0f, 0.0f, 0.0f};
        V3f velocity{0.0f, 0.0f, 0.0f};
    };
    // The attributes last given to the listener of that number, or null.
    const ListenerAttributes* listener(i32 number) const;
    // Height of every listener above the 2D plane, world units.
    f32 listenerDistance = 10.0f;

private:
    SoundManager();
    void placeListener(const Camera2D& camera);
    static bool isSettingGroup(Symbol name);

    bool paused = false;
    f32 masterFade = 1.0f;
    u8 listenerCount = 1;
    std::map<FixedSymbol, std::unique_ptr<SoundChannelGroup>> groups;
    std::map<FixedSymbol, std::unique_ptr<Sound>> sounds;
    std::map<FixedSymbol, f32> settings;
    std::set<const Camera2D*> listenerCameras;
    std::map<i32, ListenerAttributes> listeners;
};

} // namespace TUL
