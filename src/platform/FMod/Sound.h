#pragma once
// STAND-IN for the audio subsystem's sound kinds and playing channels until
// it lands: the kind enumerations that properties carry, and the volume of
// one playing sound, which the channel fade reads and writes. There is no
// mixer: a channel only keeps its volume while it is live.
#include "core/Types.h"

namespace TUL {

class Sound {
public:
    // Registered as "SoundType" (code 66).
    enum Type : i32 { none = 0, sfx = 1, environment = 2, positional = 3, music = 4, menu = 5, video = 6 };
    // Registered as "SpeakerType" (code 68).
    enum SpeakerType : i32 { speakerDefault = 0, tv = 1, drc = 2, drcAndTv = 3 };
};

// One playing sound.
class SoundChannel {
public:
    f32 getVolume() const { return volume; }
    // Nothing without a live channel.
    void setVolume(f32 value) {
        if (live) volume = value;
    }

    f32 volume = 1.0f;
    // Cleared when the sound stops and the library takes the channel back.
    bool live = true;
};

} // namespace TUL
