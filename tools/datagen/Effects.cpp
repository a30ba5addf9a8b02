#include "Effects.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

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

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    putLittle(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLittle(bytes, 16, 4);
    putLittle(bytes, 1, 2);  // PCM
    putLittle(bytes, 1, 2);  // mono
    putLittle(bytes, effectRate, 4);
    putLittle(bytes, effectRate * 2, 4);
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
