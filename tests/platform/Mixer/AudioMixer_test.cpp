// The mixer on its own: the devices that mix on a thread of their own (the
// silent wall-clock device and OpenAL Soft's null back end), ends of play
// that only reach the main thread through update, and the channel limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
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

TEST_F(AudioMixerTest, OpenAlSoftsNullBackEndTakesTheMixedBlocks) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(mixer.open(AudioMixer::Device::OpenAl, 8));
    EXPECT_EQ(AudioMixer::Device::OpenAl, mixer.device()) << "the null back end opens";
    playsToTheEnd(mixer, tone(0.05));
    mixer.close();
    unsetenv("ALSOFT_DRIVERS");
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
