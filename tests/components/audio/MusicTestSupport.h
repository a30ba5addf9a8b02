#pragma once
// What the music tests share: the sound manager on the silent device in
// manual mode, the music clock, and an engine object on a test clock whose
// frames run the update phases with the sound manager's and the music
// clock's updates in their place between phases 32768 and 65536. Each frame
// first lets the mixer mix the frame's samples, as the output device does
// while the frame runs, and keeps the left channel of what was mixed, so
// that a test reads the output sample by sample on the mixer's clock.
//
// Loops are written as 48000 Hz files of constant levels that 16 bits hold
// exactly, so each sample of the output tells which loop (and which part of
// it) was heard.
#include <gtest/gtest.h>
#include <cstdlib>
#include <initializer_list>
#include <sndfile.h>
#include <string>
#include <vector>
#include "../motion/MotionEngineSupport.h"
#include "components/audio/MusicChunk.h"
#include "core/MusicManager.h"
#include "platform/FMod/SoundManager.h"
#include "support/TempDir.h"

namespace KestraneTest {

class MusicFrameServices : public PhaseOnlyServices {
public:
    void updateSound() override { SoundManager::instance().update(); }
    void updateMusic() override { MusicManager::instance().update(); }
};

// A stretch of a test sound: so many frames at one level.
struct LevelSpan {
    u64 frames;
    f32 level;
};

inline bool writeLevels(const std::string& path, std::initializer_list<LevelSpan> spans) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> samples;
    for (const LevelSpan& span : spans) samples.insert(samples.end(), span.frames, span.level);
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(file, samples.data(), count) == count;
    sf_close(file);
    return written;
}

class MusicFixture : public MotionFixture {
protected:
    static constexpr u64 beat = 24000;  // 120 bpm at 48000 Hz
    static constexpr u64 bar = 96000;   // 4 beats
    static constexpr u32 frameSamples = 800;

    void SetUp() override {
        MotionFixture::SetUp();
        SoundManager::setDevice(AudioMixer::Device::SilentManual);
        restartSound();
        MusicManager::instance().init();
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
        std::srand(20261219u);
    }
    void TearDown() override {
        // The chunks give their channels back before the mixer starts afresh.
        Node::destroyAll();
        MotionClock::setEngine(nullptr);
        restartSound();
        MusicManager::instance().init();
        MotionFixture::TearDown();
    }
    static void restartSound() {
        testing::internal::CaptureStdout();
        sound().clear();
        sound().init();
        testing::internal::GetCapturedStdout();
    }
    static SoundManager& sound() { return SoundManager::instance(); }
    static MusicManager& clock() { return MusicManager::instance(); }
    static u64 dsp() { return sound().dspClock(); }

    // A sound resource of that name made of the spans.
    Sound* makeSound(const char* name, std::initializer_list<LevelSpan> spans) {
        const std::string path = dir.file(std::string(name) + ".wav");
        EXPECT_TRUE(writeLevels(path, spans));
        Sound::Definition definition;
        definition.path = FixedSymbol(path.c_str());
        return sound().create(FixedSymbol(name), definition);
    }
    // A loop sound of that many bars at one level.
    Sound* makeLoop(const char* name, u32 bars, f32 level) { return makeSound(name, {{bars * bar, level}}); }

    // A chunk of class C on a node of its own, its Def applied as a level
    // load applies it, the scene started.
    template <class C> C* chunk(const typename C::Def& def, const char* nodeName = "music") {
        node = make(nodeName);
        C* c = load<C>(node, def);
        startScene(node);
        return c;
    }

    // One frame: the mixer mixes `samples`, then the engine runs a frame of
    // that length of real time.
    void frame(u32 samples = frameSamples) {
        sound().mixer().advance(samples);
        const std::vector<f32> mixed = sound().mixer().mixed();
        for (std::size_t i = 0; i < mixed.size(); i += 2) output.push_back(mixed[i]);
        now += static_cast<f64>(samples) / 48000.0;
        engine.update();
    }
    // Frames until the mixer's clock has reached the sample.
    void runTo(u64 clockSample) {
        while (dsp() < clockSample) frame();
    }
    void runBars(f64 bars) { runTo(dsp() + static_cast<u64>(bars * static_cast<f64>(bar))); }
    // The output level at a clock sample (0 past what was mixed).
    f32 heard(u64 clockSample) const { return clockSample < output.size() ? output[clockSample] : 0.0f; }
    // The first sample from `from` on whose level differs from `level`, or
    // the end of the output.
    u64 firstDifferent(u64 from, f32 level) const {
        u64 i = from;
        while (i < output.size() && output[i] == level) ++i;
        return i;
    }

    TempDir dir;
    Node* node = nullptr;
    f64 now = 50.0;
    MusicFrameServices services;
    Tulvar engine{&services};
    std::vector<f32> output;
};

} // namespace KestraneTest
