#pragma once
// The effects a channel group can carry, working on interleaved stereo
// blocks at the mixer's rate. Internal to the mixer.
#include <vector>
#include "core/Types.h"
#include "platform/Mixer/AudioMixer.h"

namespace TUL {

class AudioMixer::Effect {
public:
    static constexpr u32 parameterCount = 13;

    explicit Effect(u32 type);
    u32 type() const { return kind; }
    bool bypass = false;
    AudioMixer::Group* owner = nullptr;

    void setParameter(u32 index, f32 value);
    f32 parameter(u32 index) const { return index < parameterCount ? values[index] : 0.0f; }
    // Filters the block in place.
    void process(f32* samples, u32 frames, u32 rate);

private:
    struct Biquad {
        f32 b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        f32 x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
        void run(f32* samples, u32 frames);
    };
    void design(u32 rate);
    void reverb(f32* samples, u32 frames, u32 rate);
    void shiftPitch(f32* samples, u32 frames, u32 rate);

    u32 kind;
    f32 values[parameterCount] = {};
    Biquad filter;
    u32 designedRate = 0;
    bool dirty = true;
    // Reverb: four feedback combs per side; pitch shift: a delay line.
    std::vector<f32> lines;
    std::vector<u32> lineHeads;
    std::vector<u32> lineLengths;
    f64 pitchPhase = 0.0;
    u32 writeHead = 0;
};

} // namespace TUL
