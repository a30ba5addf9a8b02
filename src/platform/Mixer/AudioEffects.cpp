/*
 * Filters, reverberates or pitch-shifts stereo blocks in place, as the kind given at construction
 * says. process picks the routine: the three filter kinds share one biquad whose coefficients
 * design computes again after a parameter or rate change, while the reverb and the pitch shifter
 * read their parameters at each block. Filter history, delay lines and heads carry over from block
 * to block, so the blocks of a signal must come in order.
 */
#include "platform/Mixer/AudioEffects.h"

#include <algorithm>
#include <cmath>

namespace TUL {

namespace {

constexpr f64 audioEffectsPi = 3.14159265358979323846;

// A millibel is a hundredth of a decibel, so 2000 mB are a factor of 10 in amplitude and -10000 mB
// give 0.00001.
f32 fromMillibels(f32 mb) { return static_cast<f32>(std::pow(10.0, static_cast<f64>(mb) / 2000.0)); }

} // namespace

AudioMixer::Effect::Effect(u32 type) : kind(type) {
    switch (kind) {
    case lowpass:
    case highpass:
        values[0] = 5000.0f;  // cutoff, Hz
        values[1] = 1.0f;     // resonance (Q)
        break;
    case parametricEq:
        values[0] = 8000.0f;  // centre, Hz
        values[1] = 1.0f;     // bandwidth, octaves
        values[2] = 1.0f;     // gain, linear
        break;
    case sfxReverb:
        values[0] = 0.0f;       // dry level, mB
        values[1] = -10000.0f;  // room, mB
        values[2] = 0.0f;       // room high frequencies, mB
        values[3] = 1.49f;      // decay time, s
        values[4] = 0.83f;      // decay HF ratio
        values[5] = -2602.0f;   // reflections, mB
        values[6] = 0.007f;     // reflections delay, s
        values[7] = 200.0f;     // late reverberation, mB
        values[8] = 0.011f;     // late reverberation delay, s
        values[9] = 100.0f;     // diffusion, %
        values[10] = 100.0f;    // density, %
        values[11] = 5000.0f;   // HF reference, Hz
        values[12] = 0.0f;      // room low frequencies, mB
        break;
    case pitchShift:
        values[0] = 1.0f;     // pitch factor
        values[1] = 1024.0f;  // window, samples
        break;
    default:
        break;
    }
}

void AudioMixer::Effect::setParameter(u32 index, f32 value) {
    // One NaN or infinity would spread through coefficients and feedback. Range limits are applied
    // where the routines read a value, so parameter() returns it as it was set.
    if (index >= parameterCount || !std::isfinite(value)) return;
    values[index] = value;
    dirty = true;
}

void AudioMixer::Effect::Biquad::run(f32* samples, u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
        for (u32 c = 0; c < 2; ++c) {
            const f32 x = samples[i * 2 + c];
            const f32 y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            // A non-finite output would circulate in the feedback terms for good, so 0 is stored
            // and played in its place.
            y1[c] = std::isfinite(y) ? y : 0.0f;
            samples[i * 2 + c] = y1[c];
        }
    }
}

void AudioMixer::Effect::design(u32 rate) {
    designedRate = rate;
    dirty = false;
    const f64 nyquist = rate * 0.5;
    // Kept under half the rate, where sinW stays positive and the filter stable: at 8000 Hz a
    // cutoff of 5000 becomes 3960.
    const f64 frequency = std::clamp(static_cast<f64>(values[0]), 10.0, nyquist * 0.99);
    const f64 w0 = 2.0 * audioEffectsPi * frequency / rate;
    const f64 cosW = std::cos(w0);
    const f64 sinW = std::sin(w0);
    f64 b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    if (kind == lowpass || kind == highpass) {
        // The default resonance of 1 gives a Q of 0.7071, the flattest response without a peak at
        // the cutoff.
        const f64 q = std::max(0.1, static_cast<f64>(values[1]) * 0.7071);
        const f64 alpha = sinW / (2.0 * q);
        if (kind == lowpass) {
            b0 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            b2 = b0;
        } else {
            b0 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            b2 = b0;
        }
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
    } else if (kind == parametricEq) {
        const f64 octaves = std::clamp(static_cast<f64>(values[1]), 0.05, 5.0);
        const f64 gain = std::max(0.01, static_cast<f64>(values[2]));
        // At the centre the response is amplitude over 1/amplitude, its square, hence the root: a
        // gain of 4 gives 2, and 2 / 0.5 is 4 again.
        const f64 amplitude = std::sqrt(gain);
        const f64 alpha = sinW * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / std::max(sinW, 1e-9));
        b0 = 1.0 + alpha * amplitude;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * amplitude;
        a0 = 1.0 + alpha / amplitude;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / amplitude;
    }
    // Divided by a0 here, so run needs no such term. The history is left alone, and a parameter
    // change goes on from the running signal.
    filter.b0 = static_cast<f32>(b0 / a0);
    filter.b1 = static_cast<f32>(b1 / a0);
    filter.b2 = static_cast<f32>(b2 / a0);
    filter.a1 = static_cast<f32>(a1 / a0);
    filter.a2 = static_cast<f32>(a2 / a0);
}

void AudioMixer::Effect::reverb(f32* samples, u32 frames, u32 rate) {
    static constexpr f32 combSeconds[4] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
    if (lines.empty() || designedRate != rate) {
        designedRate = rate;
        lineLengths.clear();
        // The right side's combs are 1.1 ms longer, so the two tails differ: at 48000 Hz the first
        // is 1425 frames on the left and 1478 on the right.
        for (u32 side = 0; side < 2; ++side)
            for (f32 seconds : combSeconds)
                lineLengths.push_back(std::max<u32>(1, static_cast<u32>((seconds + side * 0.0011f) * rate)));
        u32 total = 0;
        for (u32 length : lineLengths) total += length;
        lines.assign(total, 0.0f);
        lineHeads.assign(lineLengths.size(), 0);
    }
    const f32 dry = fromMillibels(std::min(values[0], 0.0f));
    // Room and late level add up in mB, capped at a factor of 10, and the quarter evens out the
    // four combs. The defaults give -9800 mB, next to silence until the room level is raised.
    const f32 wet = fromMillibels(std::min(values[1] + values[7], 2000.0f)) * 0.25f;
    const f32 decay = std::max(values[3], 0.1f);
    for (u32 i = 0; i < frames; ++i) {
        // The eight lines lie end to end in one vector; base walks over all of them and must not
        // restart for the second side.
        u32 base = 0;
        for (u32 side = 0; side < 2; ++side) {
            const f32 in = samples[i * 2 + side];
            f32 sum = 0.0f;
            for (u32 k = 0; k < 4; ++k) {
                const u32 line = side * 4 + k;
                const u32 length = lineLengths[line];
                f32& cell = lines[base + lineHeads[line]];
                // Loses 60 dB over the decay time, whatever the line's length: 1425 frames at
                // 48000 Hz and 1.49 s give about 0.87 a round.
                const f32 feedback = static_cast<f32>(std::pow(10.0, -3.0 * length / (static_cast<f64>(rate) * decay)));
                const f32 out = cell;
                cell = in + out * feedback;
                sum += out;
                lineHeads[line] = (lineHeads[line] + 1) % length;
                base += length;
            }
            samples[i * 2 + side] = in * dry + sum * wet;
        }
    }
}

void AudioMixer::Effect::shiftPitch(f32* samples, u32 frames, u32 /*rate*/) {
    // Two read heads sweep a delay line at the pitch ratio, half a window
    // apart, cross-faded so neither wrap is heard.
    const u32 window = std::clamp<u32>(static_cast<u32>(values[1]), 256, 4096);
    // Twice the longest delay, so a read head never runs into the samples being overwritten.
    const u32 length = window * 2;
    if (lines.size() != length * 2) {
        lines.assign(length * 2, 0.0f);
        writeHead = 0;
        pitchPhase = 0.0;
    }
    const f64 pitch = std::clamp(static_cast<f64>(values[0]), 0.5, 2.0);
    for (u32 i = 0; i < frames; ++i) {
        for (u32 c = 0; c < 2; ++c) lines[c * length + writeHead] = samples[i * 2 + c];
        // The phase is a head's delay in frames. At pitch 2 it shrinks by one a frame, so the head
        // moves two samples for each one written; at pitch 1 it stands still.
        pitchPhase += 1.0 - pitch;
        while (pitchPhase < 0.0) pitchPhase += window;
        while (pitchPhase >= window) pitchPhase -= window;
        for (u32 c = 0; c < 2; ++c) {
            f32 out = 0.0f;
            for (u32 tap = 0; tap < 2; ++tap) {
                f64 delay = pitchPhase + tap * (window * 0.5);
                if (delay >= window) delay -= window;
                // The squared sines of heads half a window apart add up to 1, and a head is silent
                // where its delay wraps: delays 256 and 768 of 1024 weigh 0.5 each.
                const f64 fade = std::sin(audioEffectsPi * delay / window);
                // Adding length keeps the position positive, and the 1 taken off lets the
                // interpolation's second sample be at most the one just written.
                const f64 read = writeHead + length - delay - 1.0;
                const u32 index = static_cast<u32>(read) % length;
                const f64 frac = read - std::floor(read);
                const f32 a = lines[c * length + index];
                const f32 b = lines[c * length + (index + 1) % length];
                out += static_cast<f32>((a + (b - a) * frac) * fade * fade);
            }
            samples[i * 2 + c] = out;
        }
        writeHead = (writeHead + 1) % length;
    }
}

void AudioMixer::Effect::process(f32* samples, u32 frames, u32 rate) {
    switch (kind) {
    case lowpass:
    case highpass:
    case parametricEq:
        if (dirty || designedRate != rate) design(rate);
        filter.run(samples, frames);
        break;
    case sfxReverb:
        reverb(samples, frames, rate);
        break;
    case pitchShift:
        shiftPitch(samples, frames, rate);
        break;
    default:
        break;
    }
}

} // namespace TUL
