// The mixer on its own: the devices that mix on a thread of their own (the
// silent wall-clock device and OpenAL Soft's null back end), ends of play
// that only reach the main thread through update, and the channel limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>
#include "platform/Mixer/AudioDecoder.h"
#include "platform/Mixer/AudioMixer.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::AudioMixer;

// Polls until the condition holds or a generous limit passes.
template <class Condition>
bool waitFor(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class AudioMixerTest : public ::testing::Test {
protected:
    std::shared_ptr<TUL::AudioData> tone(double seconds) {
        const std::string path = dir.file("tone.wav");
        EXPECT_TRUE(writeToneWav(path, 0.0, seconds, 48000));
        return TUL::AudioDecoder::load(path.c_str(), false);
    }
    TempDir dir;
    AudioMixer mixer;
};

void playsToTheEnd(AudioMixer& mixer, std::shared_ptr<TUL::AudioData> data) {
    std::atomic<int> ended{0};
    mixer.setEndCallback([&ended](AudioMixer::ChannelId, TUL::u64 user) {
        if (user == 7) ++ended;
    });
    const TUL::u64 start = mixer.clock();
    const AudioMixer::ChannelId id = mixer.play(data, AudioMixer::mode2D, false, 7);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(waitFor([&] { return mixer.clock() > start + 4800; })) << "the device thread mixes";
    // The end is only heard of on the calling thread, inside update.
    EXPECT_TRUE(waitFor([&] {
        mixer.update();
        return ended.load() == 1;
    }));
    EXPECT_FALSE(mixer.isPlaying(id));
    mixer.setEndCallback(nullptr);
}

TEST_F(AudioMixerTest, TheSilentDeviceMixesOnTheWallClock) {
    ASSERT_TRUE(mixer.open(AudioMixer::Device::SilentClock, 8));
    EXPECT_EQ(AudioMixer::Device::SilentClock, mixer.device());
    playsToTheEnd(mixer, tone(0.05));
    mixer.close();
}

// The loudest sample of a WAV file written by OpenAL Soft; -1 when the
// file can't be read.
float audioMixerLoudestSample(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1.0f;
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels > 0 ? info.channels : 1));
    float loudest = 0.0f;
    sf_count_t read = 0;
    while ((read = sf_read_float(file, block.data(), static_cast<sf_count_t>(block.size()))) > 0)
        for (sf_count_t i = 0; i < read; ++i) loudest = std::max(loudest, std::fabs(block[static_cast<std::size_t>(i)]));
    sf_close(file);
    return loudest;
}

// OpenAL Soft reads its configuration once per process, at its first use,
// so its wave-file back end keeps writing where the first run of the test
// below told it to: that folder lives as long as the process, and a
// repeated run (--gtest_repeat) writes the same file again.
const TempDir& audioMixerWaveFolder() {
    static const TempDir folder;
    return folder;
}

// What the mixer hands OpenAL Soft is what its wave-file back end writes:
// the tone played, and nothing while the master group is muted. No other
// test of this program opens an OpenAL device (the test program starts
// every sound manager on the manual device).
TEST_F(AudioMixerTest, OpenAlSoftsWaveFileBackEndWritesTheMixedBlocks) {
    const std::string written = audioMixerWaveFolder().file("out.wav");
    const std::string config = audioMixerWaveFolder().file("alsoft.conf");
    {
        FILE* out = std::fopen(config.c_str(), "w");
        ASSERT_NE(nullptr, out);
        std::fprintf(out, "[general]\ndrivers = wave\n[wave]\nfile = %s\n", written.c_str());
        std::fclose(out);
    }
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    auto data = tone(0.05);
    for (const bool muted : {false, true}) {
        std::remove(written.c_str());
        ASSERT_TRUE(mixer.open(AudioMixer::Device::OpenAl, 8));
        ASSERT_EQ(AudioMixer::Device::OpenAl, mixer.device()) << "the wave-file back end opens";
        mixer.setGroupMute(mixer.masterGroup(), muted);
        playsToTheEnd(mixer, data);
        // The blocks queued on the source are written a little later.
        const TUL::u64 played = mixer.clock();
        EXPECT_TRUE(waitFor([&] { return mixer.clock() > played + mixer.sampleRate() / 2; }));
        mixer.close();
        const float loudest = audioMixerLoudestSample(written);
        ASSERT_GE(loudest, 0.0f) << "OpenAL Soft wrote no file (was it started earlier in this process?)";
        if (muted)
            EXPECT_LT(loudest, 1e-4f) << "a muted master group hands OpenAL silence";
        else
            EXPECT_GT(loudest, 0.2f) << "the tone reaches OpenAL";
    }
    unsetenv("ALSOFT_DRIVERS");
    unsetenv("ALSOFT_CONF");
}

TEST_F(AudioMixerTest, BeyondTheChannelsOnlyALessImportantChannelGivesWay) {
    ASSERT_TRUE(mixer.open(AudioMixer::Device::SilentManual, 3));
    auto data = tone(0.5);
    AudioMixer::ChannelId ids[3];
    for (AudioMixer::ChannelId& id : ids) id = mixer.play(data, AudioMixer::mode2D, false, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0u, mixer.play(data, AudioMixer::mode2D, false, 2)) << "all as important: refused";
    testing::internal::GetCapturedStdout();
    mixer.setPriority(ids[1], 200);
    const AudioMixer::ChannelId taken = mixer.play(data, AudioMixer::mode2D, false, 2);
    EXPECT_NE(0u, taken);
    EXPECT_FALSE(mixer.isPlaying(ids[1]));
    EXPECT_TRUE(mixer.isPlaying(ids[0]));
    EXPECT_EQ(3u, mixer.playingChannelCount());
    mixer.close();
}

TEST_F(AudioMixerTest, AReleasedGroupHandsItsChannelsAndChildrenToTheMaster) {
    ASSERT_TRUE(mixer.open(AudioMixer::Device::SilentManual, 4));
    AudioMixer::Group* outer = mixer.createGroup("outer");
    AudioMixer::Group* inner = mixer.createGroup("inner");
    mixer.addChildGroup(outer, inner);
    mixer.addChildGroup(inner, outer);  // would make a loop: refused
    EXPECT_EQ(mixer.masterGroup(), mixer.parentOf(outer));
    const AudioMixer::ChannelId id = mixer.play(tone(0.5), AudioMixer::mode2D, false, 1);
    mixer.setGroup(id, outer);
    mixer.addEffect(outer, mixer.createEffect(AudioMixer::lowpass));
    mixer.releaseGroup(outer);
    EXPECT_EQ(mixer.masterGroup(), mixer.group(id));
    EXPECT_EQ(mixer.masterGroup(), mixer.parentOf(inner));
    mixer.advance(480);
    EXPECT_GT(mixer.mixed()[200], 0.4f);
    mixer.close();
}

} // namespace
} // namespace KestraneTest
