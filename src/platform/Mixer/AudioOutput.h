#pragma once
// Where the mixer's blocks go: a thread that mixes on the wall clock into
// nothing, or OpenAL Soft through one streaming source. Both pull from the
// mixer on their own thread.
#include <atomic>
#include <memory>
#include <thread>
#include "core/Types.h"

namespace TUL {

class AudioMixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts pulling; false when the device can't be opened.
    virtual bool start(AudioMixer& mixer) = 0;
    virtual void stop() = 0;

    static std::unique_ptr<AudioOutput> silentClock();
    static std::unique_ptr<AudioOutput> openAl();
};

} // namespace TUL
