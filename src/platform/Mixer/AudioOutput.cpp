/*
 * Drives AudioMixer::mix from a worker thread, either timed by the steady clock with the samples
 * thrown away, or paced by how fast OpenAL uses up its queued buffers. start launches the worker,
 * which holds a reference to the mixer, so the mixer must outlive the thread. stop clears the
 * atomic running flag and joins; the destructors call it as well, after which a second stop finds
 * nothing to join. In the OpenAL output the context passes from the starting thread to the worker
 * and, after the join, to the stopping thread.
 */
#include "platform/Mixer/AudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <chrono>
#include <vector>
#include "platform/Logger.h"
#include "platform/Mixer/AudioMixer.h"

namespace TUL {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(5);

class SilentClockOutput : public AudioOutput {
public:
    ~SilentClockOutput() override { stop(); }
    bool start(AudioMixer& mixer) override {
        // Set before the thread exists, because run leaves its loop as soon as it reads false.
        running = true;
        worker = std::thread([this, &mixer] { run(mixer); });
        return true;
    }
    void stop() override {
        running = false;
        if (worker.joinable()) worker.join();
    }

private:
    // The frames due come from the whole time since begin, not from the length of the last sleep,
    // so late wake-ups don't add up to drift. At 48000 Hz a wake-up 20 ms in finds 960 frames due
    // and mixes them as 256, 256, 256 and 192.
    void run(AudioMixer& mixer) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        u64 done = 0;
        std::vector<f32> block(AudioMixer::blockFrames * 2);
        while (running) {
            const f64 seconds = std::chrono::duration<f64>(Clock::now() - begin).count();
            const u64 due = static_cast<u64>(seconds * mixer.sampleRate());
            // running is tested here too, so stop waits for one block at most, not for a whole
            // backlog.
            while (done < due && running) {
                const u32 frames = static_cast<u32>(std::min<u64>(due - done, AudioMixer::blockFrames));
                mixer.mix(block.data(), frames);
                done += frames;
            }
            std::this_thread::sleep_for(pollInterval);
        }
    }

    std::atomic<bool> running{false};
    std::thread worker;
};

class OpenAlOutput : public AudioOutput {
public:
    ~OpenAlOutput() override { stop(); }
    bool start(AudioMixer& mixer) override {
        device = alcOpenDevice(nullptr);
        if (!device) {
            TUL_LOG("No OpenAL device opens");
            return false;
        }
        const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(mixer.sampleRate()), 0};
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) {
            TUL_LOG("No OpenAL context can be made");
            release();
            return false;
        }
        alGenSources(1, &source);
        alGenBuffers(bufferCount, buffers);
        if (alGetError() != AL_NO_ERROR) {
            TUL_LOG("OpenAL gives no streaming source");
            release();
            return false;
        }
        // The thread makes the context current for itself.
        alcMakeContextCurrent(nullptr);
        running = true;
        worker = std::thread([this, &mixer] { run(mixer); });
        return true;
    }
    void stop() override {
        running = false;
        if (worker.joinable()) worker.join();
        release();
    }

private:
    static constexpr int bufferCount = 4;
    static constexpr u32 bufferFrames = 1024;

    void fill(AudioMixer& mixer, ALuint buffer) {
        mixer.mix(floatBlock.data(), bufferFrames);
        for (u32 i = 0; i < bufferFrames * 2; ++i) {
            f32 v = floatBlock[i];
            // Summed channels can pass 1, and a float outside the i16 range has no defined
            // conversion, so the clamp comes first: 1.5 becomes 1.0 and then 32767, while 0.5
            // becomes 16383.
            v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
            pcm[i] = static_cast<i16>(v * 32767.0f);
        }
        alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(i16)),
                     static_cast<ALsizei>(mixer.sampleRate()));
    }

    void run(AudioMixer& mixer) {
        alcMakeContextCurrent(context);
        floatBlock.assign(bufferFrames * 2, 0.0f);
        pcm.assign(bufferFrames * 2, 0);
        // Four full buffers are queued before play starts, a lead of 4096 frames or about 85 ms at
        // 48000 Hz.
        for (ALuint buffer : buffers) fill(mixer, buffer);
        alSourceQueueBuffers(source, bufferCount, buffers);
        alSourcePlay(source);
        while (running) {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            // Used buffers come off the front of the queue and go back at its end, so they play in
            // the order they were mixed.
            while (processed-- > 0 && running) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(source, 1, &buffer);
                fill(mixer, buffer);
                alSourceQueueBuffers(source, 1, &buffer);
            }
            ALint state = AL_PLAYING;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // An underrun stops the source; it goes on with what is queued.
            if (state != AL_PLAYING) alSourcePlay(source);
            std::this_thread::sleep_for(pollInterval);
        }
        alSourceStop(source);
        alcMakeContextCurrent(nullptr);
    }

    // Cleans up after a failed start as well as after stop; the zeroed handles make a second call
    // do nothing. The source goes before its buffers, since OpenAL won't delete a buffer still
    // attached to a source, and the context goes before the device.
    void release() {
        if (context) {
            alcMakeContextCurrent(context);
            if (source) alDeleteSources(1, &source);
            if (buffers[0]) alDeleteBuffers(bufferCount, buffers);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        source = 0;
        for (ALuint& buffer : buffers) buffer = 0;
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    ALuint buffers[bufferCount] = {};
    std::vector<f32> floatBlock;
    std::vector<i16> pcm;
    std::atomic<bool> running{false};
    std::thread worker;
};

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::silentClock() { return std::make_unique<SilentClockOutput>(); }
std::unique_ptr<AudioOutput> AudioOutput::openAl() { return std::make_unique<OpenAlOutput>(); }

} // namespace TUL
