#pragma once
// STAND-IN for the audio subsystem's sounds and playing channels until it
// lands: the kind enumerations that properties carry, a named sound that
// can be played, and the channel it plays on, which records what the
// callers set (volume, paused state, priority, channel group) until it is
// stopped. There is no mixer: nothing is heard.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class SoundChannel;

class Sound {
public:
    // Registered as "SoundType" (code 66).
    enum Type : i32 { none = 0, sfx = 1, environment = 2, positional = 3, music = 4, menu = 5, video = 6 };
    // Registered as "SpeakerType" (code 68).
    enum SpeakerType : i32 { speakerDefault = 0, tv = 1, drc = 2, drcAndTv = 3 };

    Sound() = default;
    Sound(FixedSymbol name, bool looping) : name(name), looping(looping) {}

    // Starts the sound on the channel (a looping sound loops until it is
    // stopped): the channel becomes live with full volume, the default
    // priority and the group "master", paused as asked. A sound still
    // playing on the channel is replaced.
    void play(SoundChannel& channel, bool paused) const;

    FixedSymbol name;
    bool looping = false;
};

// One playing sound.
class SoundChannel {
public:
    static constexpr i32 defaultPriority = 128;

    f32 getVolume() const { return volume; }
    // Nothing without a live channel.
    void setVolume(f32 value) {
        if (live) volume = value;
    }
    void setPaused(bool value) {
        if (live) paused = value;
    }
    bool isPaused() const { return paused; }
    void setPriority(i32 value) {
        if (live) priority = value;
    }
    // The channel is given back: it plays nothing until the next play.
    void stop() {
        live = false;
        paused = false;
    }
    bool isPlaying() const { return live; }

    f32 volume = 1.0f;
    // Cleared when the sound stops and the library takes the channel back.
    bool live = true;
    bool paused = false;
    bool looping = false;
    i32 priority = defaultPriority;
    // What plays, and the channel group it plays in.
    FixedSymbol sound;
    FixedSymbol group;
};

inline void Sound::play(SoundChannel& channel, bool paused) const {
    channel.live = true;
    channel.volume = 1.0f;
    channel.paused = paused;
    channel.looping = looping;
    channel.priority = SoundChannel::defaultPriority;
    channel.sound = name;
    channel.group = FixedSymbol("master");
}

} // namespace TUL
