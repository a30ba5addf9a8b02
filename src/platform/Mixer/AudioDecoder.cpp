/*
 * Reads sound files through libsndfile into interleaved float samples. load checks the format and
 * fills an AudioData, with the samples for a whole sound or the format alone for a stream.
 * AudioStreamReader then reopens a stream by the path kept in that data and serves single samples
 * out of one decoded chunk. Each reader has a file handle of its own, so several can read one file
 * at different places.
 */
#include "platform/Mixer/AudioDecoder.h"

#include <sndfile.h>
#include "platform/Logger.h"

namespace TUL {

namespace {

// Frames per refill: about 93 ms at 44100 Hz.
constexpr u64 streamChunkFrames = 4096;
// Beyond this a file is taken for damaged rather than decoded whole.
constexpr u64 maxDecodedSamples = u64(1) << 28;

} // namespace

std::shared_ptr<AudioData> AudioDecoder::load(const char* path, bool stream) {
    if (!path || !*path) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        TUL_LOG("Sound file %s can't be read: %s", path, sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.frames < 0) {
        TUL_LOG("Sound file %s has an unusable format", path);
        sf_close(file);
        return nullptr;
    }
    auto data = std::make_shared<AudioData>();
    data->path = path;
    data->frequency = static_cast<u32>(info.samplerate);
    data->channels = static_cast<u32>(info.channels);
    data->frames = static_cast<u64>(info.frames);
    data->stream = stream;
    if (!stream) {
        // Samples over all channels: the limit of 2^28 floats is 1 GiB.
        const u64 count = data->frames * data->channels;
        if (count > maxDecodedSamples) {
            TUL_LOG("Sound file %s is too long to decode whole", path);
            sf_close(file);
            return nullptr;
        }
        data->samples.resize(count);
        const sf_count_t read = sf_readf_float(file, data->samples.data(), static_cast<sf_count_t>(data->frames));
        if (read < 0) {
            TUL_LOG("Sound file %s can't be decoded", path);
            sf_close(file);
            return nullptr;
        }
        // The file may hold fewer frames than its header says; cutting both keeps frames within
        // samples, which the mixer indexes by frame.
        data->frames = static_cast<u64>(read);
        data->samples.resize(data->frames * data->channels);
    }
    sf_close(file);
    return data;
}

AudioStreamReader::AudioStreamReader(const AudioData& data) : channels(data.channels), frames(data.frames) {
    SF_INFO info{};
    file = sf_open(data.path.c_str(), SFM_READ, &info);
    if (!file) {
        TUL_LOG("Sound stream %s can't be opened", data.path.c_str());
        return;
    }
    // The chunk is sized by the loaded channel count, and sf_readf_float writes the file's own
    // count per frame, so a different one would overrun it.
    if (static_cast<u32>(info.channels) != channels) {
        sf_close(static_cast<SNDFILE*>(file));
        file = nullptr;
        TUL_LOG("Sound stream %s changed its format", data.path.c_str());
    }
}

AudioStreamReader::~AudioStreamReader() {
    if (file) sf_close(static_cast<SNDFILE*>(file));
}

f32 AudioStreamReader::sample(u64 frame, u32 channel) {
    if (!file || frame >= frames || channel >= channels) return 0.0f;
    if (frame < chunkStart || frame >= chunkStart + chunkFrames) {
        SNDFILE* sf = static_cast<SNDFILE*>(file);
        // Emptied before the seek, so after a failed seek or read the next call tries again.
        chunkStart = frame;
        chunkFrames = 0;
        if (sf_seek(sf, static_cast<sf_count_t>(frame), SEEK_SET) < 0) return 0.0f;
        chunk.resize(streamChunkFrames * channels);
        const sf_count_t read = sf_readf_float(sf, chunk.data(), static_cast<sf_count_t>(streamChunkFrames));
        if (read <= 0) return 0.0f;
        chunkFrames = static_cast<u64>(read);
    }
    return chunk[(frame - chunkStart) * channels + channel];
}

} // namespace TUL
