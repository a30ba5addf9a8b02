#pragma once
// The engine's own software mixer. Channels play decoded sounds into a tree
// of channel groups; groups carry volume, mute, pause, effects and a 3D
// override; the master group's mix goes to an output device. The sample
// clock counts every output frame mixed, paused groups or not, which is
// what music is timed by.
//
// Every operation is called from the main thread. The output device may mix
// from a thread of its own, so the mixer's state sits behind one lock. Ends
// of play are only recorded while mixing; the owners hear of them from
// `update` on the main thread, never from inside a mix.
//
// Channels are reached by id (slot and serial): an id whose channel has
// ended and been taken back no longer answers, so a holder of a stale id
// can do no harm.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class AudioOutput;

// Samples of a whole decoded file, or the file a stream reads from.
struct AudioData {
    std::string path;
    u32 frequency = 44100;
    u32 channels = 1;
    // Frames (one sample per channel) in the file.
    u64 frames = 0;
    bool stream = false;
    // Interleaved, -1..1; empty for a stream.
    std::vector<f32> samples;
};

class AudioMixer {
public:
    // Channel mode bits as the engine passes them.
    static constexpr u32 mode2D = 0x08;
    static constexpr u32 mode3D = 0x10;
    static constexpr u32 modeSoftware = 0x40;
    static constexpr u32 modeLoopNormal = 0x02;
    static constexpr u32 modeStream = 0x80;
    static constexpr u32 mode3DLinked = 0x00400000;

    static constexpr u32 maxChannels = 1000;
    static constexpr u32 maxListeners = 4;
    static constexpr u32 blockFrames = 256;

    enum class Device {
        // No device; the clock moves only when `advance` is called, which
        // mixes at once (tests).
        SilentManual,
        // No device; a thread mixes on the wall clock.
        SilentClock,
        // OpenAL Soft through one streaming source; falls back to
        // SilentClock when no device opens.
        OpenAl,
    };

    enum EffectType : u32 { lowpass = 0, highpass = 1, parametricEq = 2, sfxReverb = 3, pitchShift = 4, effectTypeCount };

    class Group;
    class Effect;
    using ChannelId = u64;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Starts the output. Returns false (and stays closed) when it can't.
    bool open(Device device, u32 channelCount);
    void close();
    bool isOpen() const { return opened; }
    // The device actually in use (OpenAl may have fallen back).
    Device device() const { return deviceInUse; }

    // Output format.
    u32 sampleRate() const { return outputRate; }
    u32 outputChannels() const { return 2; }
    u32 bits() const { return 16; }

    // Frames mixed since open.
    u64 clock() const;
    // Mixes that many frames at once (SilentManual only; other devices
    // ignore it) and keeps the last `keepFrames` mixed frames for `mixed`.
    void advance(u64 frames);
    // The interleaved stereo output of the last `advance` (SilentManual).
    std::vector<f32> mixed() const;
    // Mixes frames into out (2 × frames floats); the devices call it.
    void mix(f32* out, u32 frames);

    // Takes back the channels that ended since the last update and runs
    // their end callbacks (main thread).
    void update();
    // Called from `update` for every channel that ended, with its user
    // value. Not called for channels taken back by `stopAll(false)`.
    using EndCallback = std::function<void(ChannelId, u64 userValue)>;
    void setEndCallback(EndCallback callback) { endCallback = std::move(callback); }
    // Ended channels not yet taken back are taken back without callbacks.
    void dropPendingEnds();
    // Every channel carrying the user value is taken back at once, without
    // a callback: its ids answer no more.
    void takeBackChannels(u64 userValue);

    // ---- Groups ----
    Group* masterGroup() const { return master; }
    Group* createGroup(const char* name);
    // Channels and children of the group move to the master group; its
    // effects die with it. The master group can't be released.
    void releaseGroup(Group* group);
    void addChildGroup(Group* parent, Group* child);
    Group* parentOf(const Group* group) const;
    void setGroupVolume(Group* group, f32 volume);
    f32 groupVolume(const Group* group) const;
    void setGroupMute(Group* group, bool mute);
    bool groupMute(const Group* group) const;
    void setGroupPaused(Group* group, bool paused);
    bool groupPaused(const Group* group) const;
    void setGroupUserData(Group* group, u64 value);
    u64 groupUserData(const Group* group) const;
    // Every channel in the group and below it stops (their ends are
    // reported at the next update).
    void stopGroup(Group* group);
    // Channels of the group and below it take this position for 3D.
    void overrideGroup3D(Group* group, const V3f& position, const V3f& velocity);
    // The group's 3D override; false when it has none.
    bool groupOverride3D(const Group* group, V3f& position, V3f& velocity) const;

    // ---- Effects ----
    Effect* createEffect(u32 type);
    u32 effectCount(const Group* group) const;
    // Puts the effect at the head of the group's chain; it is then owned by
    // the group (released with it).
    void addEffect(Group* group, Effect* effect);
    void releaseEffect(Effect* effect);
    void setEffectBypass(Effect* effect, bool bypass);
    bool effectBypass(const Effect* effect) const;
    // Numbered parameters; unknown numbers do nothing and read 0.
    void setEffectParameter(Effect* effect, u32 index, f32 value);
    f32 effectParameter(const Effect* effect, u32 index) const;

    // ---- Channels ----
    // Starts the data on a free channel, in the master group, paused as
    // asked. 0 when no channel is free (the least important playing channel
    // is taken when it is less important than the new one) or without data.
    ChannelId play(std::shared_ptr<const AudioData> data, u32 mode, bool paused, u64 userValue);
    bool isPlaying(ChannelId id) const;
    void stop(ChannelId id);
    void setUserValue(ChannelId id, u64 value);
    void setPaused(ChannelId id, bool paused);
    bool paused(ChannelId id) const;
    void setMute(ChannelId id, bool mute);
    bool mute(ChannelId id) const;
    void setVolume(ChannelId id, f32 volume);
    f32 volume(ChannelId id) const;
    void setPan(ChannelId id, f32 pan);
    f32 pan(ChannelId id) const;
    void setFrequency(ChannelId id, f32 frequency);
    f32 frequency(ChannelId id) const;
    f32 defaultFrequency(ChannelId id) const;
    // -1 endless, 0 ends after the current pass, n more passes.
    void setLoopCount(ChannelId id, i32 count);
    i32 loopCount(ChannelId id) const;
    // The channel stays silent until the clock reaches the sample.
    void setStartClock(ChannelId id, u64 clock);
    void setPositionMs(ChannelId id, u32 ms);
    u32 positionMs(ChannelId id) const;
    void setPositionFrames(ChannelId id, u32 frames);
    u32 positionFrames(ChannelId id) const;
    void setMode(ChannelId id, u32 mode);
    u32 mode(ChannelId id) const;
    void set3DMinMaxDistance(ChannelId id, f32 minDistance, f32 maxDistance);
    void set3DPosition(ChannelId id, const V3f& position);
    void setPriority(ChannelId id, u8 priority);
    u8 priority(ChannelId id) const;
    void setGroup(ChannelId id, Group* group);
    Group* group(ChannelId id) const;
    u32 playingChannelCount() const;

    // ---- Listeners and 3D ----
    void setListenerCount(u32 count);
    u32 listenerCount() const;
    void setListenerPosition(u32 index, const V3f& position, const V3f& velocity);
    void setListenerOrientation(u32 index, const V3f& forward, const V3f& up);
    V3f listenerPosition(u32 index) const;
    V3f listenerVelocity(u32 index) const;
    V3f listenerForward(u32 index) const;
    void set3DSettings(f32 dopplerScale, f32 distanceFactor, f32 rolloffScale);
    void get3DSettings(f32& dopplerScale, f32& distanceFactor, f32& rolloffScale) const;

    // Milliseconds of the data.
    static u32 lengthMs(const AudioData& data);

private:
    struct Channel;
    struct GroupState;
    struct Listener {
        V3f position{0.0f};
        V3f velocity{0.0f};
        V3f forward{0.0f, 0.0f, 1.0f};
        V3f up{0.0f, 1.0f, 0.0f};
    };

    Channel* find(ChannelId id) const;
    void mixLocked(f32* out, u32 frames);
    void mixGroup(Group* group, f32* out, u32 frames, u64 startClock, bool has3DOverride, const V3f& override3D);
    void mixChannel(Channel& channel, f32* out, u32 frames, u64 startClock, bool has3DOverride, const V3f& override3D);
    void spatialGains(const Channel& channel, const V3f& position, f32& left, f32& right) const;
    // Frequency ratio of a source moving relative to the first listener.
    f64 dopplerRatio(const V3f& position, const V3f& velocity) const;
    void endChannel(Channel& channel);
    bool inGroupTree(const Group* root, const Group* group) const;
    void stopGroupLocked(Group* group);

    mutable std::recursive_mutex lock;
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<Group>> groups;
    Group* master = nullptr;
    Listener listeners[maxListeners];
    u32 numListeners = 1;
    f32 doppler = 1.0f;
    f32 distanceFactorValue = 1.0f;
    f32 rolloff = 1.0f;
    u32 outputRate = 48000;
    u64 mixedFrames = 0;
    std::vector<f32> lastMixed;
    // The 3D override velocity of the group being mixed (mixing thread).
    V3f override3DVelocity{0.0f};
    // A mixing buffer for each depth of the group tree, kept from block to
    // block so the mixing thread allocates nothing once they are as large
    // as a block; the depth of the group being mixed.
    std::vector<std::vector<f32>> groupBuffers;
    u32 groupDepth = 0;
    EndCallback endCallback;
    // The room of update's list of ended channels (main thread).
    std::vector<std::pair<ChannelId, u64>> keptEnds;
    bool opened = false;
    Device deviceInUse = Device::SilentManual;
    std::unique_ptr<AudioOutput> output;
};

} // namespace TUL
