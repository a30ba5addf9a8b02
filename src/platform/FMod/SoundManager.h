#pragma once
// STAND-IN for the sound manager until the audio subsystem lands: engine
// start-up initialises it, every frame updates it, freezing pauses and
// resumes all sound, shutdown releases everything. There is no mixer yet:
// it keeps the paused state and, for the sound actions, the channel groups
// with their volumes and the values of their two effects.
#include <map>
#include <memory>
#include <set>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

struct SoundChannelGroup {
    Symbol name;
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
    static constexpr u32 pitchShiftEffect = 4;
    static constexpr u32 lowpassCutoffParameter = 0;
    static constexpr u32 pitchParameter = 13;

    static SoundManager& instance();

    // Builds the groups "master", "sfx" and "music".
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

    // Lowpass cutoff (kind 0, id 0) and pitch (kind 4, id 13); anything else
    // reads 0 and writes nothing.
    f32 getDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId) const;
    void setDspParameter(SoundChannelGroup* group, u32 effectKind, u32 parameterId, f32 value);
    void setDspBypass(SoundChannelGroup* group, u32 effectKind, bool bypass);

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
    std::map<FixedSymbol, std::unique_ptr<SoundChannelGroup>> groups;
    std::map<FixedSymbol, f32> settings;
    std::set<const Camera2D*> listenerCameras;
    std::map<i32, ListenerAttributes> listeners;
};

} // namespace TUL
