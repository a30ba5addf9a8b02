#pragma once
// Actions on sound: the volume of one playing sound or of a named channel
// group, and a group's lowpass and pitch-shift effects. Groups are named by
// symbol and looked up in the sound manager at every use; a missing group
// or effect is the sound manager's to handle (it changes nothing).
//
// The timed sound actions take their start value when they start (the fade
// of a lowpass only while its start value is negative). Reversing swaps
// start and target; the difference is recomputed at the next start, so a
// reversed fade is replayed by resetting it.
#include "core/Symbol.h"
#include "core/actions/Actions.h"

namespace TUL {
class SoundChannel;
}

namespace TUL::Actions {

// Fades one playing sound. The channel is a plain pointer: whoever runs the
// fade removes it before the channel goes.
class FadeSoundVolume : public FiniteTimeAction {
public:
    FadeSoundVolume(SoundChannel* channel, f32 duration, f32 to)
        : FiniteTimeAction(duration), to(to), channel(channel) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 to;
    f32 delta = 0.0f;
    f32 from = 0.0f;
    SoundChannel* channel;
};

// Fades a group; for "master", "sfx" and "music" the stored volume setting
// follows.
class FadeGroupVolume : public FiniteTimeAction {
public:
    FadeGroupVolume(Symbol group, f32 duration, f32 to) : FiniteTimeAction(duration), group(group), to(to) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    Symbol group;
    f32 to;
    f32 delta = 0.0f;
    f32 from = 0.0f;
};

class SetGroupVolume : public Oneshot {
public:
    SetGroupVolume(Symbol group, f32 volume) : group(group), volume(volume) {}
    void execute() override;

    Symbol group;
    f32 volume;
};

// Fades the group's lowpass cutoff (Hz); a negative `from` starts from the
// cutoff in effect when the fade first starts.
class FadeLowpassCutoff : public FiniteTimeAction {
public:
    FadeLowpassCutoff(Symbol group, f32 duration, f32 to, f32 from)
        : FiniteTimeAction(duration), group(group), to(to), from(from) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    Symbol group;
    f32 to;
    f32 delta = 0.0f;
    f32 from;
};

class BypassLowpass : public Oneshot {
public:
    BypassLowpass(Symbol group, bool bypass) : group(group), bypass(bypass) {}
    void execute() override;

    Symbol group;
    bool bypass;
};

// Fades the pitch shift of the group "master".
class FadePitchShift : public FiniteTimeAction {
public:
    FadePitchShift(f32 duration, f32 from, f32 to) : FiniteTimeAction(duration), to(to), from(from) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 to;
    f32 delta = 0.0f;
    f32 from;
};

// Bypasses (or not) the pitch shift of the group "master".
class BypassPitchShift : public Oneshot {
public:
    explicit BypassPitchShift(bool bypass) : bypass(bypass) {}
    void execute() override;

    bool bypass;
};

} // namespace TUL::Actions
