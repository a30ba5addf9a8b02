#pragma once
// Sound files made by the tests: a mono 16-bit WAV of a sine tone (or of a
// constant level, frequency 0), written through libsndfile.
#include <cmath>
#include <sndfile.h>
#include <string>
#include <vector>

namespace KestraneTest {

inline bool writeToneWav(const std::string& path, double toneHz, double seconds, int rate, float amplitude = 0.5f) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (sf_count_t i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] =
            toneHz > 0.0 ? amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * toneHz * i / rate)) : amplitude;
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

} // namespace KestraneTest
