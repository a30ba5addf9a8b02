#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <utility>

namespace DataGen {

namespace {

constexpr double pi = 3.14159265358979323846;

// A small generator of its own, so the noise doesn't depend on the C
// library's.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    // -1 .. 1
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }

private:
    std::uint32_t state;
};

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * effectRate), 0.0f); }

// Scales the samples so that the loudest reaches `peak`.
void normalise(std::vector<double>& samples, double peak) {
    double loudest = 0.0;
    for (double s : samples) loudest = std::max(loudest, std::fabs(s));
    if (loudest <= 0.0) return;
    for (double& s : samples) s *= peak / loudest;
}

// Noise through two passes of a one-pole low-pass with smoothing k.
std::vector<double> darkNoise(std::uint32_t seed, std::size_t count, double k) {
    Noise noise(seed);
    std::vector<double> out(count, 0.0);
    double low = 0.0, lower = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        low += k * (noise.next() - low);
        lower += k * (low - lower);
        out[i] = lower;
    }
    return out;
}

// `length` samples that repeat without a seam, from a take `fade` samples
// longer: its head is cross-faded with what follows its end, so the last
// sample leads into the first as it led into the one after it.
std::vector<double> seamless(const std::vector<double>& take, std::size_t length, std::size_t fade) {
    std::vector<double> out(take.begin(), take.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < fade && i < length && length + i < take.size(); ++i) {
        // Equal power: the two parts are unrelated noise.
        const double w = static_cast<double>(i) / static_cast<double>(fade);
        out[i] = take[i] * std::sqrt(w) + take[length + i] * std::sqrt(1.0 - w);
    }
    return out;
}

// The last hundredth of a second fades out, so a sound cut short by its
// own length ends without a click.
void fadeTail(std::vector<double>& samples, int rate) {
    const std::size_t count = std::min(samples.size(), static_cast<std::size_t>(rate / 100));
    for (std::size_t i = 0; i < count; ++i) samples[samples.size() - 1 - i] *= static_cast<double>(i) / count;
}

std::vector<float> toFloats(const std::vector<double>& samples) {
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]);
    return out;
}

// A decaying sine with a softened start, added into out from `start`.
void addTone(std::vector<double>& out, std::size_t start, double hz, double seconds, double level, double decay, int rate) {
    const std::size_t length = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = t < 0.004 ? t / 0.004 : 1.0;
        out[start + i] += level * attack * std::exp(-decay * t) * std::sin(2.0 * pi * hz * t);
    }
}

void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::vector<float> flap() {
    std::vector<float> out = silence(0.22);
    Noise noise(0x5EED0001u);
    float low = 0.0f, lower = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(out.size());
        // Two passes of a one-pole low-pass give the soft whoosh of air.
        low += 0.08f * (noise.next() - low);
        lower += 0.15f * (low - lower);
        const double envelope = std::sin(pi * t) * std::exp(-2.5 * t);
        out[i] = static_cast<float>(2.2 * envelope) * lower;
    }
    return out;
}

std::vector<float> thud() {
    std::vector<float> out = silence(0.3);
    Noise noise(0x5EED0002u);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double s = static_cast<double>(i) / effectRate;
        const double frequency = 55.0 + 70.0 * std::exp(-s * 25.0);
        phase += 2.0 * pi * frequency / effectRate;
        const double body = std::sin(phase) * std::exp(-s * 14.0);
        const double click = noise.next() * std::exp(-s * 180.0);
        out[i] = static_cast<float>(0.7 * body + 0.25 * click);
    }
    return out;
}

std::vector<float> chirp(double fromHz, double toHz, int notes) {
    const double note = 0.07, gap = 0.04;
    std::vector<float> out = silence(notes * (note + gap) + 0.05);
    double phase = 0.0;
    for (int n = 0; n < notes; ++n) {
        const std::size_t start = static_cast<std::size_t>(n * (note + gap) * effectRate);
        const std::size_t length = static_cast<std::size_t>(note * effectRate);
        for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(length);
            const double frequency = fromHz + (toHz - fromHz) * t;
            phase += 2.0 * pi * frequency / effectRate;
            const double envelope = std::sin(pi * t);
            out[start + i] = static_cast<float>(0.35 * envelope * std::sin(phase));
        }
    }
    return out;
}

std::vector<float> splash() {
    const int rate = effectRate;
    std::vector<double> out(static_cast<std::size_t>(0.5 * rate), 0.0);
    Noise noise(0x5EED0101u);
    double spray = 0.0, phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The spray: bright noise that dies within a fifth of a second.
        spray += 0.35 * (noise.next() - spray);
        const double sprayLevel = (t < 0.01 ? t / 0.01 : 1.0) * std::exp(-14.0 * t);
        // The body: a tone dropping from 420 to 140 Hz.
        phase += 2.0 * pi * (140.0 + 280.0 * std::exp(-t * 30.0)) / rate;
        out[i] = 0.6 * sprayLevel * spray + 0.5 * std::exp(-18.0 * t) * std::sin(phase);
    }
    // Bubbles: short rising chirps after the plunge.
    const double bubbles[][3] = {{0.12, 620.0, 0.25}, {0.19, 800.0, 0.2}, {0.27, 540.0, 0.18}, {0.33, 940.0, 0.12}};
    for (const auto& b : bubbles) {
        const std::size_t start = static_cast<std::size_t>(b[0] * rate);
        double bubble = 0.0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.05 * rate) && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            bubble += 2.0 * pi * b[1] * (1.0 + 6.0 * t) / rate;
            out[start + i] += b[2] * std::sin(pi * t / 0.05) * std::sin(bubble);
        }
    }
    fadeTail(out, rate);
    normalise(out, 0.8);
    return toFloats(out);
}

std::vector<float> windLoop(std::uint32_t seed, double seconds, double airiness, int swells) {
    const std::size_t length = static_cast<std::size_t>(seconds * noiseRate), fade = noiseRate / 4;
    std::vector<double> out = seamless(darkNoise(seed, length + fade, 0.02 + 0.2 * airiness), length, fade);
    // The breathing repeats a whole number of times per loop, so the seam
    // stays hidden.
    for (std::size_t i = 0; i < length; ++i) {
        const double turn = static_cast<double>(i) / static_cast<double>(length);
        out[i] *= 0.75 + 0.25 * std::sin(2.0 * pi * swells * turn);
    }
    normalise(out, 0.6);
    return toFloats(out);
}

std::vector<float> gust() {
    const std::size_t length = static_cast<std::size_t>(2.5 * noiseRate);
    std::vector<double> out(length, 0.0);
    Noise noise(0x5EED0102u);
    double low = 0.0, lower = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / noiseRate;
        // The filter opens as the gust builds and closes as it passes.
        const double k = 0.03 + 0.2 * std::sin(pi * std::min(1.0, t / 2.2));
        low += k * (noise.next() - low);
        lower += k * (low - lower);
        const double rise = std::min(1.0, t / 0.4), fall = t > 1.3 ? std::max(0.0, 1.0 - (t - 1.3) / 1.2) : 1.0;
        out[i] = lower * rise * fall * fall;
    }
    normalise(out, 0.7);
    return toFloats(out);
}

std::vector<float> crackle() {
    const std::size_t length = static_cast<std::size_t>(2.0 * noiseRate), fade = noiseRate / 5;
    std::vector<double> out = seamless(darkNoise(0x5EED0103u, length + fade, 0.03), length, fade);
    normalise(out, 0.25);
    // The pops: short bursts of raw noise at places drawn from a seed,
    // none of them running over the loop's end.
    Noise place(0x5EED0104u), burst(0x5EED0105u);
    for (int n = 0; n < 26; ++n) {
        const double at = (place.next() + 1.0) * 0.5 * 1.9, seconds = 0.004 + (place.next() + 1.0) * 0.5 * 0.012;
        const double level = 0.2 + (place.next() + 1.0) * 0.5 * 0.5;
        const std::size_t start = static_cast<std::size_t>(at * noiseRate);
        const std::size_t count = static_cast<std::size_t>(seconds * noiseRate);
        double previous = 0.0;
        for (std::size_t i = 0; i < count && start + i < length; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count);
            // A first difference of the noise: the snap of a pop is bright.
            const double sample = burst.next();
            out[start + i] += level * std::exp(-5.0 * t) * (sample - previous) * 0.5;
            previous = sample;
        }
    }
    normalise(out, 0.7);
    return toFloats(out);
}

std::vector<float> hit() {
    const int rate = effectRate;
    std::vector<double> out(static_cast<std::size_t>(0.25 * rate), 0.0);
    Noise noise(0x5EED0106u);
    double phase = 0.0, previous = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2.0 * pi * (110.0 + 260.0 * std::exp(-t * 40.0)) / rate;
        const double sample = noise.next();
        const double snap = (sample - previous) * std::exp(-t * 70.0);
        previous = sample;
        out[i] = 0.55 * snap + 0.6 * std::exp(-t * 22.0) * std::sin(phase);
    }
    fadeTail(out, rate);
    normalise(out, 0.85);
    return toFloats(out);
}

std::vector<float> pickup() {
    const int rate = effectRate;
    std::vector<double> out(static_cast<std::size_t>(0.32 * rate), 0.0);
    // E6 then B6, each with the inharmonic partial that makes it a bell.
    for (const auto& [at, hz] : {std::pair{0.0, 1318.5}, std::pair{0.07, 1975.5}}) {
        const std::size_t start = static_cast<std::size_t>(at * rate);
        addTone(out, start, hz, 0.25, 0.5, 16.0, rate);
        addTone(out, start, hz * 2.76, 0.25, 0.15, 30.0, rate);
    }
    fadeTail(out, rate);
    normalise(out, 0.7);
    return toFloats(out);
}

std::vector<float> exitChime() {
    const int rate = effectRate;
    std::vector<double> out(static_cast<std::size_t>(0.7 * rate), 0.0);
    // D5, F#5, A5, D6: the gate answers in a major key.
    const double notes[] = {587.33, 739.99, 880.0, 1174.66};
    for (int n = 0; n < 4; ++n) {
        const std::size_t start = static_cast<std::size_t>(n * 0.08 * rate);
        addTone(out, start, notes[n], 0.7 - n * 0.08, 0.45, 5.0, rate);
        // A slightly detuned twin gives the shimmer.
        addTone(out, start, notes[n] * 1.004, 0.7 - n * 0.08, 0.3, 6.0, rate);
    }
    fadeTail(out, rate);
    normalise(out, 0.7);
    return toFloats(out);
}

bool writeWav(const std::string& path, const std::vector<float>& samples, int rate) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    putLittle(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLittle(bytes, 16, 4);
    putLittle(bytes, 1, 2);  // PCM
    putLittle(bytes, 1, 2);  // mono
    putLittle(bytes, static_cast<std::uint32_t>(rate), 4);
    putLittle(bytes, static_cast<std::uint32_t>(rate) * 2, 4);
    putLittle(bytes, 2, 2);
    putLittle(bytes, 16, 2);
    bytes += "data";
    putLittle(bytes, dataBytes, 4);
    for (float sample : samples) {
        const float clamped = sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
        const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        putLittle(bytes, static_cast<std::uint16_t>(value), 2);
    }
    std::ofstream out(path, std::ios::binary);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "datagen: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace DataGen
