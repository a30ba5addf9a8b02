#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include "Png.h"

namespace DataGen {

namespace {

constexpr double pi = 3.14159265358979323846;
// The stream serial: any fixed number serves, a changing one would change
// the file.
constexpr int streamSerial = 0x4b657374;
// Low quality is plenty for the demo and keeps the files small.
constexpr float encoderQuality = 0.0f;

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

} // namespace

std::vector<float> musicLoop(const std::vector<double>& notes, double bpm, int bars) {
    const int beatFrames = static_cast<int>(musicRate * 60.0 / bpm + 0.5);
    const int beats = bars * 4;
    std::vector<float> samples(static_cast<std::size_t>(beatFrames) * static_cast<std::size_t>(beats), 0.0f);
    for (int b = 0; b < beats; ++b) {
        const double note = notes[static_cast<std::size_t>(b) % notes.size()];
        const bool downbeat = b % 4 == 0;
        for (int i = 0; i < beatFrames; ++i) {
            const double t = static_cast<double>(i) / musicRate;
            // A plucked tone with its octave, dying away within the beat,
            // and a soft low thump on every beat, louder on the first.
            const double pluck = std::exp(-6.0 * t) * (std::sin(2.0 * pi * note * t) + 0.3 * std::sin(4.0 * pi * note * t));
            const double thump = (downbeat ? 0.5 : 0.3) * std::exp(-30.0 * t) * std::sin(2.0 * pi * 55.0 * t);
            // A short attack keeps the start of each note from clicking.
            const double attack = t < 0.005 ? t / 0.005 : 1.0;
            samples[static_cast<std::size_t>(b) * beatFrames + i] = static_cast<float>(0.3 * attack * pluck + thump);
        }
    }
    return samples;
}

std::vector<float> duskLoop(const std::vector<double>& notes, const std::vector<double>& roots, double bpm,
                            int beatsPerBar, int bars) {
    const int beatFrames = static_cast<int>(musicRate * 60.0 / bpm + 0.5);
    const int barFrames = beatFrames * beatsPerBar;
    std::vector<float> samples(static_cast<std::size_t>(barFrames) * static_cast<std::size_t>(bars), 0.0f);
    for (int bar = 0; bar < bars; ++bar) {
        const double root = roots[static_cast<std::size_t>(bar) % roots.size()];
        for (int i = 0; i < barFrames; ++i) {
            const double t = static_cast<double>(i) / musicRate, span = static_cast<double>(barFrames) / musicRate;
            // The drone swells in and out within its bar, so bars meet
            // (and the loop closes) at silence.
            const double swell = std::sin(pi * t / span);
            const double drone = 0.12 * swell * (std::sin(2.0 * pi * root * t) + 0.4 * std::sin(3.0 * pi * root * t));
            samples[static_cast<std::size_t>(bar) * barFrames + i] = static_cast<float>(drone);
        }
        for (int b = 0; b < beatsPerBar; ++b) {
            const int beat = bar * beatsPerBar + b;
            const double note = notes[static_cast<std::size_t>(beat) % notes.size()];
            const double level = b == 0 ? 0.3 : 0.2;
            for (int i = 0; i < beatFrames; ++i) {
                const double t = static_cast<double>(i) / musicRate;
                // A bell: its tone and the inharmonic partial that dies
                // first, with a slower attack than the meadow's pluck and a
                // fade that ends with the beat.
                const double attack = t < 0.02 ? t / 0.02 : 1.0;
                const double release = static_cast<double>(beatFrames - i) / beatFrames;
                const double bell = std::exp(-3.0 * t) * std::sin(2.0 * pi * note * t) +
                                    0.25 * std::exp(-9.0 * t) * std::sin(2.0 * pi * note * 2.76 * t);
                samples[static_cast<std::size_t>(beat) * beatFrames + i] +=
                    static_cast<float>(level * attack * std::min(1.0, release * 8.0) * bell);
            }
        }
    }
    return samples;
}

bool writeOggVorbis(const std::string& path, const std::vector<float>& samples) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, musicRate, encoderQuality) != 0) {
        std::fprintf(stderr, "datagen: the Vorbis encoder refuses mono at %d Hz\n", musicRate);
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, streamSerial);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The headers stand on pages of their own before the audio.
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) appendPage(out, page);
            }
        }
    };
    constexpr std::size_t chunk = 1024;
    for (std::size_t done = 0; done < samples.size(); done += chunk) {
        const std::size_t count = std::min(chunk, samples.size() - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) buffer[0][i] = samples[done + i];
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return writeFile(path, out);
}

} // namespace DataGen
