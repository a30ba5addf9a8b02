/*
 * Steps the sound actions by hand and reads the result back from the shared SoundManager. The
 * fixture sets that manager up afresh for each test and adds the two effects of the master group
 * that the filter and pitch actions work on. Much of the checking is about where a fade starts:
 * from a given value, from the value in effect, or from one remembered for a replay.
 */
#include <gtest/gtest.h>
#include "core/actions/ActionTestSupport.h"
#include "core/actions/SoundActions.h"
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {

class SoundActionTest : public ActionManagerTest {
protected:
    void SetUp() override {
        ActionManagerTest::SetUp();
        // The manager is shared between tests, so what an earlier one left goes before init; the
        // effects can be added only once the groups exist.
        sound().clear();
        sound().init();
        // The actions drive these two effects of the master group.
        sound().addDsp(group("master"), SoundManager::lowpassEffect, false);
        sound().addDsp(group("master"), SoundManager::pitchShiftEffect, false);
    }
    void TearDown() override {
        // Undone in the opposite order to SetUp: the sound state goes before the base fixture.
        sound().clear();
        ActionManagerTest::TearDown();
    }
    static void setCutoff(f32 value) { sound().setDspParameter(group("master"), 0, 0, value); }
    static f32 cutoff() { return sound().getDspParameter(group("master"), 0, 0); }
    static void setPitch(f32 value) { sound().setDspParameter(group("master"), 4, 13, value); }
    static f32 pitchValue() { return sound().getDspParameter(group("master"), 4, 13); }
    static bool bypassed(u32 effect) { return sound().mixer().effectBypass(sound().getDsp(group("master"), effect)); }
    static SoundManager& sound() { return SoundManager::instance(); }
    static SoundChannelGroup* group(const char* name) { return sound().getChannelGroup(Symbol(name)); }
};

} // namespace

TEST_F(SoundActionTest, LowpassFadeFromTheCutoffInEffect) {
    // The start of -1 means "use the cutoff in effect", read at the first step and not here: 22000
    // is set only afterwards, and halfway to 500 is 11250.
    FadeLowpassCutoff muffle(Symbol("master"), 1.0f, 500.0f, -1.0f);
    setCutoff(22000.0f);
    muffle.step(0.5f);
    EXPECT_FLOAT_EQ(11250.0f, cutoff());
    muffle.step(0.5f);
    EXPECT_FLOAT_EQ(500.0f, cutoff());

    // Its start value is known from now on: reversed and replayed, it goes
    // back to 22000 whatever the cutoff is then.
    muffle.reverse();
    muffle.reset();
    setCutoff(3000.0f);
    muffle.step(0.5f);
    EXPECT_FLOAT_EQ(11250.0f, cutoff());

    BypassLowpass(Symbol("master"), true).step(0.0f);
    EXPECT_TRUE(bypassed(0));
    FadeLowpassCutoff nowhere(Symbol("nosuchgroup"), 1.0f, 500.0f, -1.0f);
    nowhere.step(1.0f);
    EXPECT_TRUE(nowhere.isDone()) << "a missing group changes nothing and the fade still ends";
}

TEST_F(SoundActionTest, GroupVolumeFadesStoreTheMusicSetting) {
    // Half of a fade from 0.8 to 0 gives 0.4.
    sound().setGroupVolume(Symbol("music"), 0.8f);
    FadeGroupVolume fade(Symbol("music"), 2.0f, 0.0f);
    fade.step(1.0f);
    EXPECT_FLOAT_EQ(0.4f, sound().getGroupVolume(Symbol("music")));
    EXPECT_FLOAT_EQ(0.4f, sound().getMusicVolume()) << "the stored setting follows the fade";
    fade.step(1.0f);
    EXPECT_FLOAT_EQ(0.0f, sound().getMusicVolume());

    fade.reverse();
    fade.reset();
    // Unlike the lowpass fade, the replay starts from the volume in effect: halfway from 0.2 to
    // the former start 0.8 is 0.5. Starting from the fade's own end, 0, would give 0.4.
    sound().setGroupVolume(Symbol("music"), 0.2f);
    fade.step(1.0f);
    EXPECT_FLOAT_EQ(0.5f, sound().getGroupVolume(Symbol("music"))) << "from the volume now to the former start";

    SetGroupVolume(Symbol("sfx"), 0.3f).step(0.0f);
    EXPECT_FLOAT_EQ(0.3f, sound().getGroupVolume(Symbol("sfx")));
}

TEST_F(SoundActionTest, ChannelAndPitchFades) {
    // Never attached to a sound, so there is nothing to fade, but the action must still run out
    // its time.
    SoundChannel channel;
    FadeSoundVolume fade(&channel, 1.0f, 1.0f);
    fade.step(0.5f);
    EXPECT_FLOAT_EQ(0.0f, channel.volume()) << "a free handle takes nothing";
    fade.step(0.5f);
    EXPECT_TRUE(fade.isDone());

    FadePitchShift pitch(1.0f, 1.0f, 0.5f);
    pitch.step(0.5f);
    EXPECT_FLOAT_EQ(0.75f, pitchValue());
    BypassPitchShift(true).step(0.0f);
    EXPECT_TRUE(bypassed(4));
}

TEST_F(SoundActionTest, FadesGivenAStartValueKeepItWhateverIsInEffect) {
    // A decoy: starting from 0.2 the half step would give 0.35, not the 0.75 that lies between 1
    // and 0.5.
    setPitch(0.2f);
    FadePitchShift pitch(1.0f, 1.0f, 0.5f);
    pitch.step(0.5f);
    EXPECT_FLOAT_EQ(0.75f, pitchValue());
    pitch.step(0.5f);
    pitch.reverse();
    pitch.reset();
    setPitch(0.2f);
    // A quarter of the way from 0.5 to 1 is 0.625; from the 0.2 just set it would be 0.4.
    pitch.step(0.25f);
    EXPECT_FLOAT_EQ(0.625f, pitchValue()) << "reversed: from 0.5 back to 1";

    setCutoff(22000.0f);
    // With a start of 1000 given, the 22000 in effect is ignored: halfway to 500 is 750.
    FadeLowpassCutoff muffle(Symbol("master"), 1.0f, 500.0f, 1000.0f);
    muffle.step(0.5f);
    EXPECT_FLOAT_EQ(750.0f, cutoff());
}
