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

// What the four timed sound actions share: a fade of one value from `from`
// to `to`. At start the class may take `from` from the sound system
// (takeStartValue), then delta = to - from; each update applies
// from + delta * t after the base update. Reversing swaps from and to
// only; delta follows at the next start.
class SoundFade : public FiniteTimeAction {
public:
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 to;
    f32 delta = 0.0f;
    f32 from;

protected:
    SoundFade(f32 duration, f32 to, f32 from) : FiniteTimeAction(duration), to(to), from(from) {}
    // Where the class starts from the value in effect, reads it into `from`;
    // by default the fade keeps the start value it was given.
    virtual void takeStartValue() {}
    virtual void apply(f32 value) = 0;
};

// Fades one playing sound. The channel is a plain pointer: whoever runs the
// fade removes it before the channel goes.
class FadeSoundVolume : public SoundFade {
public:
    FadeSoundVolume(SoundChannel* channel, f32 duration, f32 to) : SoundFade(duration, to, 0.0f), channel(channel) {}

    SoundChannel* channel;

protected:
    void takeStartValue() override;
    void apply(f32 value) override;
};

// Fades a group; for "master", "sfx" and "music" the stored volume setting
// follows.
class FadeGroupVolume : public SoundFade {
public:
    FadeGroupVolume(Symbol group, f32 duration, f32 to) : SoundFade(duration, to, 0.0f), group(group) {}

    Symbol group;

protected:
    void takeStartValue() override;
    void apply(f32 value) override;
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
class FadeLowpassCutoff : public SoundFade {
public:
    FadeLowpassCutoff(Symbol group, f32 duration, f32 to, f32 from) : SoundFade(duration, to, from), group(group) {}

    Symbol group;

protected:
    void takeStartValue() override;
    void apply(f32 value) override;
};

class BypassLowpass : public Oneshot {
public:
    BypassLowpass(Symbol group, bool bypass) : group(group), bypass(bypass) {}
    void execute() override;

    Symbol group;
    bool bypass;
};

// Fades the pitch shift of the group "master" from the start value it was
// given.
class FadePitchShift : public SoundFade {
public:
    FadePitchShift(f32 duration, f32 from, f32 to) : SoundFade(duration, to, from) {}

protected:
    void apply(f32 value) override;
};

// Bypasses (or not) the pitch shift of the group "master".
class BypassPitchShift : public Oneshot {
public:
    explicit BypassPitchShift(bool bypass) : bypass(bypass) {}
    void execute() override;

    bool bypass;
};

} // namespace TUL::Actions
