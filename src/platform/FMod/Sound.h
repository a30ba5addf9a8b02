#pragma once
// A sound resource (one sound file, decoded or streamed by the engine's
// mixer) and the handle of one playing instance of it.
//
// A handle reaches its mixer channel by a checked id, never the other way
// round: nothing keeps the handle's address, so handles may be copied,
// moved in growing lists and destroyed while their channel plays. A handle
// whose channel ended (or whose sound was unloaded) answers as free.
#include <memory>
#include <string>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "platform/Mixer/AudioMixer.h"
#include "resources/Resource.h"

namespace TUL {

class SoundChannel;

class Sound : public Resource {
public:
    // Registered as "SoundType" (code 66).
    enum Type : i32 { none = 0, sfx = 1, environment = 2, positional = 3, music = 4, menu = 5, video = 6 };
    // Registered as "SpeakerType" (code 68).
    enum SpeakerType : i32 { speakerDefault = 0, tv = 1, drc = 2, drcAndTv = 3 };

    // Mode bits of a created sound: 3D, software mixing and the bit kept
    // with 3D; loop and stream add theirs.
    static constexpr u32 baseMode = AudioMixer::mode3D | AudioMixer::modeSoftware | AudioMixer::mode3DLinked;

    struct Definition : Resource::Definition {
        FixedSymbol path;
        // The "filename" attribute as it was read: saving writes it back so
        // a load and a save never change it.
        std::string filename;
        bool loop = false;
        bool stream = false;
        bool forceSoftware = false;
    };

    explicit Sound(AudioMixer* system);
    ~Sound() override;
    Definition* definition() override { return ownDefinition.get(); }

    // Decodes (or opens, for a stream) the file; false, logged, when it
    // can't be read. The sound is then silent: playing it starts nothing.
    bool load(const char* filePath);
    // Starts the sound on a new channel held by out. A handle that still
    // holds a channel is reset first, so the old channel's end can't touch
    // the new one. Without decoded data out stays free.
    void play(SoundChannel& out, bool paused);
    // Drops the decoded data; its channels must be stopped first.
    void release();
    f32 defaultFrequency() const;
    void channelEnded();
    u32 mode() const;
    // The key the mixer's channels carry for this sound.
    u64 serial() const { return ownSerial; }
    bool hasData() const { return data != nullptr; }

    AudioMixer* system = nullptr;
    FixedSymbol path;
    bool loop = false;
    bool stream = false;
    bool forceSoftware = false;
    i32 playCount = 0;
    std::unique_ptr<Definition> ownDefinition;

private:
    std::shared_ptr<AudioData> data;
    u64 ownSerial = 0;
};

class SoundChannel {
public:
    f32 length = 0.0f;

    // True while the handle holds a channel that the mixer still has.
    bool holdsChannel() const;
    // The channel id in the sound manager's mixer while the handle holds a
    // channel; 0 once it is free, its channel ended or its sound unloaded.
    AudioMixer::ChannelId channelId() const { return holdsChannel() ? m_channel : 0; }
    Symbol soundName() const;
    void stop();
    void setPaused(bool paused);
    bool isPaused() const;
    bool isPlaying() const;
    void setLoopCount(i32 count);
    f32 volume() const;
    void setVolume(f32 value);
    void setPan(f32 pan);
    f32 defaultFrequency() const;
    f32 frequency() const;
    // Factors of 0 or less change nothing.
    void setPitch(f32 factor);
    // A time of the sound manager's clock (paused time left out).
    void setStartDelay(u64 clock);
    // Seconds × 1000 → whole milliseconds: 1500 is 1 ms.
    void setPosition(f32 value);
    u32 positionMs() const;
    void setPositionSamples(u32 samples);
    void set3D(bool on);
    u32 mode() const;
    void set3DMinMaxDistance(f32 minDistance, f32 maxDistance);
    void set3DPosition(V2f position);
    void setPriority(u8 priority);
    void setMute(bool mute);
    bool isMuted() const;
    // Lets go of the channel (which plays on) and of the sound's count.
    void reset();

private:
    friend class Sound;
    AudioMixer* mixer() const;

    // Both are read only after holdsChannel(): the sound may have been
    // unloaded and deleted since the channel started, and an unload stops
    // its channels first, so a held channel means a live sound.
    AudioMixer::ChannelId m_channel = 0;
    Sound* m_sound = nullptr;
};

} // namespace TUL
