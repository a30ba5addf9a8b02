// The music clock on the sound manager's clock (silent device, manual
// mode): lengths of beats and bars, boundaries, the beat and bar events,
// and the two settings in "Options.xml".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/MusicManager.h"
#include "platform/FMod/SoundManager.h"
#include "platform/System.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::AudioMixer;
using TUL::ConfigurationManager;
using TUL::EventManager;
using TUL::FixedSymbol;
using TUL::MusicManager;
using TUL::SoundManager;
using TUL::f32;
using TUL::u32;
using TUL::u64;

class MusicClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In manual mode the clock moves only when a test advances the mixer, which is what makes
        // exact sample counts possible.
        SoundManager::setDevice(AudioMixer::Device::SilentManual);
        restartSound();
        // Clearing deletes event records, so it has to come before the clock starts and before the
        // listeners connect; done later, it would cut both off.
        EventManager::instance().clear();
        clock().init();
        listen("onBeat", beats);
        listen("onBar", bars);
    }
    // The event records hold raw pointers to this fixture's counters, so they must go before the
    // fixture does.
    void TearDown() override {
        EventManager::instance().clear();
        restartSound();
        clock().init();
    }
    // Restarts the sound manager so that its sample clock begins at 0 again. What it prints on the
    // way is captured and dropped to keep the test output readable.
    static void restartSound() {
        testing::internal::CaptureStdout();
        sound().clear();
        sound().init();
        testing::internal::GetCapturedStdout();
    }
    static SoundManager& sound() { return SoundManager::instance(); }
    static MusicManager& clock() { return MusicManager::instance(); }

    struct Count {
        u32 sends = 0;
        void* lastPayload = nullptr;
    };
    static void listen(const char* name, Count& count) {
        // The lambda captures nothing and gets its counter back through the listener pointer, so
        // the Count must outlive the connection.
        EventManager::instance().getEvent(FixedSymbol(name))->connect(&count, [](void* listener, void* payload) {
            auto* self = static_cast<Count*>(listener);
            ++self->sends;
            self->lastPayload = payload;
        });
    }
    // The mixer mixes that many samples, then the frame's music update.
    void advance(u64 samples) {
        // The mixer goes first: update() compares beat numbers against the sound clock, and the
        // other order would report each beat one frame late.
        sound().mixer().advance(samples);
        clock().update();
    }

    Count beats;
    Count bars;
};

TEST_F(MusicClockTest, BeatsAndBarsAreWholeSamplesOfTheOutputRate) {
    EXPECT_EQ(48000u, sound().sampleRate());
    EXPECT_EQ(120.0f, clock().bpm());
    EXPECT_EQ(4u, clock().beatsPerBar());
    // 60 s / 120 beats at 48000 samples per second is 24000 samples, and four of those make the
    // bar of 96000.
    EXPECT_EQ(24000u, clock().beatLength());
    EXPECT_EQ(96000u, clock().barLength());
    EXPECT_DOUBLE_EQ(0.5, clock().beatSeconds());
    // 60 / 90 s at 48000 Hz is 32000 samples even though the quotient has no exact double. 1e-9 s
    // would be 0.000048 samples and is raised to 1, since a beat of zero length would leave no
    // grid to divide by.
    struct Case {
        double beatSeconds;
        u32 rate;
        u64 samples;
    } cases[] = {
        {0.5, 48000, 24000},
        {0.5, 44100, 22050},
        {60.0 / 90.0, 48000, 32000},
        {60.0 / 7.0, 44100, 378000},
        // Rounded to the nearest sample, and never below one sample.
        {1.0 / 96000.0, 48000, 1},
        {1e-9, 48000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.samples, MusicManager::samplesPerBeat(c.beatSeconds, c.rate)) << c.beatSeconds << " s at " << c.rate;
}

TEST_F(MusicClockTest, TempoAndBarChangesBelowTheirLimitsAreIgnored) {
    // A tempo that is too low is dropped, not raised to the limit: 120 stays in use.
    clock().setBpm(0.5f);
    EXPECT_EQ(120.0f, clock().bpm());
    // NaN compares false with everything, so it needs its own case beside the too-small number.
    clock().setBpm(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(120.0f, clock().bpm());
    EXPECT_EQ(24000u, clock().beatLength());
    // The limit itself is accepted.
    clock().setBpm(1.0f);
    EXPECT_EQ(1.0f, clock().bpm());
    EXPECT_EQ(48000u * 60u, clock().beatLength());
    clock().setBpm(90.0f);
    clock().setBeatsPerBar(0);
    EXPECT_EQ(4u, clock().beatsPerBar());
    // At 90 bpm a beat is 32000 samples, so the four beats kept give 128000 and three give 96000.
    EXPECT_EQ(128000u, clock().barLength());
    clock().setBeatsPerBar(3);
    EXPECT_EQ(96000u, clock().barLength());
    // A tempo far beyond any music still keeps a grid of whole samples.
    clock().setBpm(1e12f);
    EXPECT_EQ(1u, clock().beatLength());
    advance(10);
    EXPECT_EQ(10, clock().beatIndex());
    // Beats are one sample long and bars three, so after sample 10 the next bar starts at 12.
    EXPECT_EQ(12u, clock().nextBar());
}

TEST_F(MusicClockTest, ABoundaryIsAlwaysAfterTheClock) {
    EXPECT_EQ(24000u, clock().nextBeat());
    EXPECT_EQ(96000u, clock().nextBar());
    // Unlike nextBar(), nextBarBoundary(0) accepts a bar that starts right at the clock: 0 here,
    // and 96000 once the clock stands there.
    EXPECT_EQ(0u, clock().nextBarBoundary(0));
    // Only the mixer moves in this test; the boundaries follow the sound clock without an update()
    // in between.
    sound().mixer().advance(24000);
    EXPECT_EQ(48000u, clock().nextBeat()) << "on a boundary the next one comes";
    sound().mixer().advance(1);
    EXPECT_EQ(48000u, clock().nextBeat());
    sound().mixer().advance(96000 - 24001);
    EXPECT_EQ(96000u, sound().dspClock());
    EXPECT_EQ(192000u, clock().nextBar());
    EXPECT_EQ(96000u, clock().nextBarBoundary(0));
    EXPECT_EQ(96000u * 5, clock().nextBarBoundary(4));
}

TEST_F(MusicClockTest, EachEventAtMostOncePerFrameWithTheClockAsPayload) {
    advance(23999);
    EXPECT_EQ(0u, beats.sends);
    advance(1);
    EXPECT_EQ(1u, beats.sends);
    EXPECT_EQ(&clock(), beats.lastPayload);
    EXPECT_EQ(0u, bars.sends);
    // Three beats and a bar in one frame: one of each.
    advance(3 * 24000);
    EXPECT_EQ(2u, beats.sends);
    EXPECT_EQ(1u, bars.sends);
    EXPECT_EQ(&clock(), bars.lastPayload);
    EXPECT_EQ(4, clock().beatIndex());
    EXPECT_EQ(1, clock().barIndex());
    advance(100);
    EXPECT_EQ(2u, beats.sends);
    // A slower tempo moves the beat number down: that is one change too.
    clock().setBpm(60.0f);
    // Zero samples run the update alone. At 60 bpm a beat is 48000 samples, so clock 96100 now
    // lies in beat 2 and bar 0; both numbers changed, and each sends once.
    advance(0);
    EXPECT_EQ(3u, beats.sends);
    EXPECT_EQ(2, clock().beatIndex());
    EXPECT_EQ(0, clock().barIndex());
    EXPECT_EQ(2u, bars.sends);
}

TEST_F(MusicClockTest, AFrozenSpanSendsNoBeat) {
    advance(1000);
    sound().pauseAll();
    // The mixer is driven five bars on while paused, yet the sound clock stays at 1000, so the
    // first beat is still 23000 samples away.
    sound().mixer().advance(5 * 96000);
    sound().resumeAll();
    advance(0);
    EXPECT_EQ(1000u, sound().dspClock());
    EXPECT_EQ(0u, beats.sends);
    EXPECT_EQ(0u, bars.sends);
    advance(23000);
    EXPECT_EQ(1u, beats.sends);
}

TEST_F(MusicClockTest, UnboundTheIndicesFollowTheClockButNothingIsSent) {
    clock().unbindEvents();
    EXPECT_FALSE(clock().eventsBound());
    advance(2 * 96000 + 100);
    EXPECT_EQ(0u, beats.sends);
    EXPECT_EQ(0u, bars.sends);
    // 192100 / 24000 gives beat 8, and 192100 / 96000 gives bar 2.
    EXPECT_EQ(8, clock().beatIndex());
    EXPECT_EQ(2, clock().barIndex());
    // A scene unload deletes the records; the next scene's listeners are
    // reached once the clock binds again.
    EventManager::instance().clear();
    Count fresh;
    listen("onBeat", fresh);
    advance(24000);
    EXPECT_EQ(0u, fresh.sends);
    // Binding sends nothing for beat 9, which passed while unbound; the single send counted below
    // is for beat 10.
    clock().bindEvents();
    advance(24000);
    EXPECT_EQ(1u, fresh.sends);
    EXPECT_EQ(10, clock().beatIndex());
}

TEST_F(MusicClockTest, OptionsKeepTheSavedTempoNotTheOneInUse) {
    TempHome home;
    TUL::System::setGameName("Kestrane", "Wings of Kestrane");
    // The folder name has to match the one derived from the game's name, or the configuration
    // would not find the file written below.
    const std::string folder = home.file(".wings-of-kestrane/");
    TUL::System::createDirectory(folder.c_str());
    writeAll(folder + "Options.xml",
             "<root>\n\t<music>\n\t\t<bpm value=\"90\" />\n\t\t<beatsPerBar value=\"3\" />\n\t</music>\n</root>\n");
    ConfigurationManager& config = ConfigurationManager::instance();
    // The configuration is restarted to load the new file, and only then the clock, which takes
    // its tempo and bar from it.
    config.shutdown();
    config.init();
    clock().init();
    EXPECT_EQ(90.0f, clock().bpm());
    EXPECT_EQ(90.0f, clock().savedBpm());
    EXPECT_EQ(3u, clock().beatsPerBar());
    EXPECT_EQ(96000u, clock().barLength());

    // A stored tempo below 1 becomes the saved value only.
    config.setValueText(config.findValue("bpm", "music"), "0.5");
    EXPECT_EQ(0.5f, clock().savedBpm());
    EXPECT_EQ(90.0f, clock().bpm());
    config.setValueText(config.findValue("bpm", "music"), "100");
    // These two change the clock only: the file must hold the stored 100 and 3, not 60 and 7.
    clock().setBpm(60.0f);
    clock().setBeatsPerBar(7);
    ASSERT_TRUE(config.save());
    const std::string options = readAll(folder + "Options.xml");
    // The closing quote is left out of the search, so a value written with decimals matches as
    // well.
    EXPECT_NE(std::string::npos, options.find("<bpm value=\"100")) << options;
    EXPECT_NE(std::string::npos, options.find("<beatsPerBar value=\"3\"")) << options;
    // Shut down while the temporary home still exists, since it is removed when the test body
    // ends.
    config.shutdown();
}

} // namespace
} // namespace KestraneTest
