// The reverb effect on the silent device: one reverb per group, added
// bypassed; the count of switched-on reverbs that all components share and
// that alone decides the bypass; the parameters in the effect's units, sent
// only while switched on; and what the mixed output sounds like.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tinyxml.h>
#include "ChannelGroupTestSupport.h"
#include "components/audio/ReverbEffect.h"

namespace KestraneTest {
namespace {

// Drives reverb components through their named properties and callbacks, then reads the result
// from the mixer's effect on the channel group and from the mixed sound. Placing a component adds
// the group's one reverb, bypassed. switchOn and switchOff change a count shared by the
// components, and the bypass follows from that count. Setters store their value, and while the
// component is switched on they also convert and send it. Since the count outlives a test, each
// test must start with it at zero.
constexpr u32 reverbCode = SoundManager::sfxReverbEffect;

class ReverbEffectTest : public ChannelGroupFixture {
protected:
    void SetUp() override {
        ChannelGroupFixture::SetUp();
        // Shared by every reverb: whatever a test switched on, its release
        // switched off again.
        ASSERT_EQ(0u, ReverbEffect::switchedOnCount());
    }
    // The group name overwrites whatever the passed definition holds; the other fields reach the
    // component as the caller set them.
    ReverbEffect* reverb(const char* groupName, const char* nodeName = "reverb", ReverbEffect::Def def = {}) {
        def.channelGroup = Symbol(groupName);
        return place<ReverbEffect>(def, nodeName);
    }
    // Null when the group has no reverb or does not exist, which the tests use to show that no
    // effect was added.
    static SoundDsp* dsp(const char* groupName) { return sound().getDsp(group(groupName), reverbCode); }
    static bool bypassed(const char* groupName) { return sound().mixer().effectBypass(dsp(groupName)); }
    static f32 parameter(const char* groupName, u32 id) {
        return sound().getDspParameter(group(groupName), reverbCode, id);
    }
    // Helpers with ASSERT macros must return void. A failed ASSERT leaves only the helper, and the
    // calling test goes on.
    static void call(ReverbEffect* r, const char* callback) {
        PropertyBase* property = r->findProperty(callback);
        ASSERT_NE(property, nullptr);
        ASSERT_TRUE(property->isCallback());
        property->invoke(r);
    }
    static void write(ReverbEffect* r, const char* name, f32 value) {
        PropertyBase* property = r->findProperty(name);
        ASSERT_NE(property, nullptr) << name;
        ASSERT_TRUE(property->setValue(r, value)) << name;
    }
    // Every parameter the component sends, read back from the effect.
    static std::vector<f32> sent(const char* groupName) {
        std::vector<f32> values;
        // Relies on the ids from dry level to density being consecutive. The result holds seven
        // values in the order dry, wet, room, decay time, delay, diffusion, density, and the
        // expected arrays below use the same order.
        for (u32 id = ReverbEffect::dryLevelParameter; id <= ReverbEffect::densityParameter; ++id)
            values.push_back(parameter(groupName, id));
        return values;
    }
};

TEST_F(ReverbEffectTest, TheEmptyNameWorksOnMaster) {
    ReverbEffect* r = reverb("");
    ASSERT_NE(dsp("master"), nullptr);
    EXPECT_TRUE(bypassed("master"));
    write(r, "dryLevel", 0.5f);
    call(r, "switchOn");
    EXPECT_FALSE(bypassed("master"));
    // The level is sent as 1000 times its natural logarithm: ln 0.5 is -0.693147, hence -693.147.
    EXPECT_NEAR(-693.147f, parameter("master", ReverbEffect::dryLevelParameter), 0.01f);
    EXPECT_EQ(nullptr, dsp("sfx"));
}

TEST_F(ReverbEffectTest, ComponentsOnOneGroupShareOneReverbAndTheCountDecidesItsBypass) {
    ReverbEffect* a = reverb("environment", "a");
    ReverbEffect* b = reverb("environment", "b");
    EXPECT_EQ(1u, sound().mixer().effectCount(group("environment"))) << "the second one's start added none";
    EXPECT_TRUE(bypassed("environment"));

    struct Step {
        ReverbEffect* component;
        bool on;
        u32 count;
        bool bypassed;
    };
    // The steps build on each other, so their order matters. A component adds at most one to the
    // count however often it is switched on, and takes away only what it added, so one component's
    // extra switchOff cannot silence a reverb that another still needs.
    const Step steps[] = {
        {a, true, 1, false},  {a, true, 1, false},   // a second switchOn counts once
        {b, true, 2, false},  {a, false, 1, false},  // b still runs the reverb
        {b, false, 0, true},  {b, false, 0, true},   // more offs than ons stay at 0
        {a, false, 0, true},
    };
    for (const Step& step : steps) {
        call(step.component, step.on ? "switchOn" : "switchOff");
        SCOPED_TRACE(testing::Message() << (step.component == a ? "a " : "b ") << (step.on ? "on" : "off"));
        EXPECT_EQ(step.count, ReverbEffect::switchedOnCount());
        EXPECT_EQ(step.bypassed, bypassed("environment"));
    }
}

TEST_F(ReverbEffectTest, EachSetterSendsItsValueInTheEffectsUnits) {
    struct Case {
        const char* property;
        f32 value;
        u32 id;
        f32 sent;
    };
    // Levels up to 1 become 1000 * ln(value), with -10000 for zero and below: 0.25 gives
    // -1386.294. A wet level above 1 rises in a straight line instead, 1.5 to 1000 and 2 to 2000.
    // Diffusion and density are sent as percentages, decay time and delay unchanged.
    const Case cases[] = {
        {"dryLevel", 1.0f, ReverbEffect::dryLevelParameter, 0.0f},
        {"dryLevel", 0.5f, ReverbEffect::dryLevelParameter, -693.147f},
        {"dryLevel", 0.0f, ReverbEffect::dryLevelParameter, -10000.0f},
        {"dryLevel", -1.0f, ReverbEffect::dryLevelParameter, -10000.0f},
        {"wetLevel", 2.0f, ReverbEffect::wetLevelParameter, 2000.0f},
        {"wetLevel", 1.5f, ReverbEffect::wetLevelParameter, 1000.0f},
        {"wetLevel", 1.0f, ReverbEffect::wetLevelParameter, 0.0f},
        {"wetLevel", 0.5f, ReverbEffect::wetLevelParameter, -693.147f},
        {"wetLevel", 0.0f, ReverbEffect::wetLevelParameter, -10000.0f},
        {"room", 0.25f, ReverbEffect::roomParameter, -1386.294f},
        {"room", 0.0f, ReverbEffect::roomParameter, -10000.0f},
        {"decayTime", 3.5f, ReverbEffect::decayTimeParameter, 3.5f},
        {"delay", 0.05f, ReverbEffect::delayParameter, 0.05f},
        {"diffusion", 0.5f, ReverbEffect::diffusionParameter, 50.0f},
        {"density", 0.25f, ReverbEffect::densityParameter, 25.0f},
    };
    ReverbEffect* r = reverb("sfx");
    // Without this the setters would only store, and the effect would keep its former parameters.
    call(r, "switchOn");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.value);
        write(r, c.property, c.value);
        EXPECT_NEAR(c.sent, parameter("sfx", c.id), 0.01f);
        // No case uses -99, so a getValue that left the variable alone would be noticed. The
        // property returns the value as written, not the converted one.
        f32 stored = -99.0f;
        ASSERT_TRUE(r->findProperty(c.property)->getValue(r, stored));
        EXPECT_EQ(c.value, stored);
    }
}

TEST_F(ReverbEffectTest, WhileSwitchedOffTheSettersOnlyStoreAndSwitchingOnSendsAllSeven) {
    ReverbEffect* r = reverb("sfx");
    // Taken after the reverb was added and before any write, so an exact comparison is enough to
    // show that no setter reached the effect.
    const std::vector<f32> before = sent("sfx");
    write(r, "wetLevel", 2.0f);
    write(r, "dryLevel", 0.0f);
    write(r, "room", 1.0f);
    write(r, "decayTime", 4.0f);
    write(r, "delay", 0.02f);
    write(r, "diffusion", 0.3f);
    write(r, "density", 0.6f);
    EXPECT_EQ(before, sent("sfx")) << "nothing reaches the effect while switched off";
    call(r, "switchOn");
    const std::vector<f32> after = sent("sfx");
    // In the order of the ids: dry level 0 gives the floor of -10000, wet level 2 gives 2000, room
    // 1 gives 0 because ln 1 is 0, and 0.3 and 0.6 become 30 and 60.
    const f32 expected[] = {-10000.0f, 2000.0f, 0.0f, 4.0f, 0.02f, 30.0f, 60.0f};
    ASSERT_EQ(7u, after.size());
    for (u32 i = 0; i < 7; ++i) EXPECT_NEAR(expected[i], after[i], 0.001f) << "parameter " << i + 4;

    // Switched off, the effect keeps what it last received.
    call(r, "switchOff");
    write(r, "wetLevel", 0.5f);
    // A wet level of 0.5 would have arrived as -693.147; the old 2000 shows that the write was
    // only stored.
    EXPECT_NEAR(2000.0f, parameter("sfx", ReverbEffect::wetLevelParameter), 0.001f);
}

TEST_F(ReverbEffectTest, ASwitchBeforeTheSceneIsCompleteOnlyCountsAndStageThreeAppliesIt) {
    Node* node = make("early");
    ReverbEffect::Def def;
    def.channelGroup = Symbol("music");
    def.wetLevel = 1.5f;
    // Loaded but not started, so the component has its definition and no effect yet.
    ReverbEffect* r = load<ReverbEffect>(node, def);
    call(r, "switchOn");
    EXPECT_EQ(1u, ReverbEffect::switchedOnCount());
    EXPECT_EQ(nullptr, dsp("music")) << "no effect before stage 3";
    startScene(node);
    ASSERT_NE(dsp("music"), nullptr);
    EXPECT_FALSE(bypassed("music"));
    EXPECT_NEAR(1000.0f, parameter("music", ReverbEffect::wetLevelParameter), 0.001f);
    // The density was never set here: the definition's own default is sent as well when the start
    // applies the early switch.
    EXPECT_NEAR(100.0f, parameter("music", ReverbEffect::densityParameter), 0.001f);
}

TEST_F(ReverbEffectTest, AGroupTheSoundManagerDoesNotHaveMakesEveryStepDoNothing) {
    ReverbEffect* r = reverb("nowhere");
    call(r, "switchOn");
    // Written between on and off, because a setter looks for the effect only while the component
    // is switched on.
    write(r, "wetLevel", 2.0f);
    call(r, "switchOff");
    for (const char* name : {"master", "sfx", "menu", "environment", "music", "video"})
        EXPECT_EQ(0u, sound().mixer().effectCount(group(name))) << name;
    EXPECT_EQ(0u, ReverbEffect::switchedOnCount());
}

TEST_F(ReverbEffectTest, AReverbOnWhenItsLevelGoesDoesNotKeepLaterLevelsReverberating) {
    ReverbEffect* old = reverb("environment", "oldLevel");
    call(old, "switchOn");
    ASSERT_FALSE(bypassed("environment"));
    // Removed without a switchOff, so the release itself has to give back the component's share of
    // the count. A share left behind would let the next level's reverb start with its bypass open.
    remove(old);
    EXPECT_EQ(0u, ReverbEffect::switchedOnCount());
    EXPECT_TRUE(bypassed("environment")) << "switched off while its group was still there";

    // The next level's reverb is off: its group's reverb must stay silent.
    reverb("environment", "newLevel");
    EXPECT_TRUE(bypassed("environment"));
}

// A click into "sfx" and what follows it: the reverb's tail is the sound
// after the click has ended.
class ReverbTailTest : public ReverbEffectTest {
protected:
    f32 tailAfterClick() {
        auto click = std::make_shared<AudioData>();
        // At the mixer's own rate the click is not resampled, so it stays within its 64 frames.
        click->frequency = sound().mixer().sampleRate();
        click->channels = 1;
        click->samples.assign(64, 0.0f);
        click->samples[0] = 0.5f;
        click->frames = click->samples.size();
        AudioMixer& mixer = sound().mixer();
        const AudioMixer::ChannelId id = mixer.play(click, AudioMixer::mode2D, true, 0);
        EXPECT_NE(0u, id);
        // The group is set before the channel is let go: the click is a single sample at the very
        // start, and it has to pass through the "sfx" reverb.
        mixer.setGroup(id, group("sfx"));
        mixer.setPaused(id, false);
        mixer.advance(mixer.sampleRate() / 4);
        // The output interleaves two channels, so an index is twice the frame number. At 48000 Hz
        // the 10 ms are 480 frames, index 960, well past the 64 frames of the click.
        const std::vector<f32> out = mixer.mixed();
        f32 loudest = 0.0f;
        // From 10 ms on the click itself is over.
        for (std::size_t i = mixer.sampleRate() / 100 * 2; i < out.size(); ++i)
            loudest = std::max(loudest, std::fabs(out[i]));
        return loudest;
    }
};

TEST_F(ReverbTailTest, AClickHasATailWhileTheReverbIsOnAndNoneWhenItIsBypassed) {
    ReverbEffect::Def def;
    def.room = 1.0f;
    ReverbEffect* r = reverb("sfx", "reverb", def);
    // Exact zero is right here: a bypassed effect adds nothing, and the click's other samples are
    // zero.
    EXPECT_EQ(0.0f, tailAfterClick()) << "added bypassed";
    call(r, "switchOn");
    EXPECT_GT(tailAfterClick(), 0.001f);
    call(r, "switchOff");
    // What the reverb still holds dies with the bypass.
    EXPECT_EQ(0.0f, tailAfterClick());
}

TEST_F(ReverbEffectTest, ALevelElementSetsEveryParameterAndSwitchingOnSendsThem) {
    TiXmlDocument document;
    document.Parse("<ReverbEffect channelGroup=\"environment\" dryLevel=\"0.5\" wetLevel=\"1.5\" room=\"1\" "
                   "decayTime=\"3\" delay=\"0.02\" diffusion=\"0.4\" density=\"0.7\" />");
    ASSERT_TRUE(document.RootElement());
    Node* node = make("fromLevel");
    auto* r = addTo<ReverbEffect>(node);
    r->loadDef(document.RootElement());
    startScene(node);
    EXPECT_EQ(Symbol("environment"), r->channelGroup);
    EXPECT_FALSE(r->switchedOn()) << "a level's reverb starts switched off";
    EXPECT_TRUE(bypassed("environment"));
    call(r, "switchOn");
    const std::vector<f32> values = sent("environment");
    const f32 expected[] = {-693.147f, 1000.0f, 0.0f, 3.0f, 0.02f, 40.0f, 70.0f};
    ASSERT_EQ(7u, values.size());
    for (u32 i = 0; i < 7; ++i) EXPECT_NEAR(expected[i], values[i], 0.01f) << "parameter " << i + 4;

    ReverbEffect::Def written;
    // Writing the definition back gives the values of the level element, such as 1.5, and not the
    // 1000 that was sent to the effect.
    r->writeDef(&written);
    EXPECT_EQ(Symbol("environment"), written.channelGroup);
    EXPECT_EQ(1.5f, written.wetLevel);
    EXPECT_EQ(0.7f, written.density);
}

} // namespace
} // namespace KestraneTest
