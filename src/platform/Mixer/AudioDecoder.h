#pragma once
// Sound files through libsndfile: WAV, Ogg Vorbis and the other formats it
// reads. A sound is decoded whole, or, for a stream, only opened: every
// channel that plays a stream reads the file block by block.
#include <memory>
#include <vector>
#include "platform/Mixer/AudioMixer.h"

namespace TUL {

namespace AudioDecoder {
// The decoded data, or null (logged) when the file can't be read.
std::shared_ptr<AudioData> load(const char* path, bool stream);
} // namespace AudioDecoder

// One channel's reading position in a streamed file.
class AudioStreamReader {
public:
    explicit AudioStreamReader(const AudioData& data);
    ~AudioStreamReader();
    AudioStreamReader(const AudioStreamReader&) = delete;
    AudioStreamReader& operator=(const AudioStreamReader&) = delete;
    // The sample of the frame and channel; 0 past the end or when the
    // file went away.
    f32 sample(u64 frame, u32 channel);

private:
    void* file = nullptr;
    u32 channels = 1;
    u64 frames = 0;
    u64 chunkStart = 0;
    u64 chunkFrames = 0;
    std::vector<f32> chunk;
};

} // namespace TUL
