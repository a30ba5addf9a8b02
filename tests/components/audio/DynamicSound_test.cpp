// The dynamic sounds on the silent device in manual mode: how a value
// becomes the volume of the sound event of the same name, the impacts of a
// collision event on a real world, and a float property read by path.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "../box2d/CollisionTestSupport.h"
#include "SoundEventTestSupport.h"
#include "components/audio/DynamicSound.h"
#include "components/audio/SoundEventMux.h"
#include "components/box2d/CollisionEvent.h"
#include "support/EditorRows.h"

namespace KestraneTest {
namespace {

// Base for the tests of sounds driven by a value. It provides a one-shot sample "click" and a
// looping sample "hum", and pairs a sound event with a dynamic sound on one node through their
// shared name.
class DynamicSoundTest : public SoundEventFixture {
protected:
    void SetUp() override {
        SoundEventFixture::SetUp();
        sample("click", 0.2);
        sample("hum", 0.5, true);
        node = make("engine");
    }
    // The default name equals that of voice(), which is what binds the two. The sound event has to
    // be attached first, because a dynamic sound that finds no partner warns as soon as it is
    // attached.
    template <class C = DynamicSound> C* dynamic(Node* on, typename C::Def def, const char* name = "voice") {
        def.name = Symbol(name);
        return attach<C>(on, def);
    }
    SoundEvent* voice(Node* on, const char* soundName = "click", const char* name = "voice") {
        return attach(on, named(name, soundName));
    }
    // Frames until no channel of the event plays any more.
    void untilSilent(const SoundEvent* event) {
        // The limit of 200 rounds keeps a looping sound from hanging the test, so a caller has to
        // check afterwards that the event really fell silent.
        for (int i = 0; i < 200 && event->isPlaying(); ++i) frame(1600);
    }
};

// One value on a fresh pair each; -1 means nothing plays.
TEST_F(DynamicSoundTest, TheValueMapsOverTheRangeToTheVolume) {
    struct Case {
        const char* what;
        V2f range;
        bool updateVolume;
        f32 value;
        f32 volume;
    };
    // With the default volumes, lo maps to 0.1 and hi to 1.0, so 55 in the range 10 to 100 is
    // halfway and gives 0.1 + 0.9 * 0.5 = 0.55. The value is held against lo first: anything under
    // it starts nothing unless updateVolume is set. With lo = hi everything from lo upwards is at
    // full volume, and with hi below lo everything from lo upwards stays at the lowest.
    const Case cases[] = {
        {"below lo", V2f(10.0f, 100.0f), false, 5.0f, -1.0f},
        {"below lo with updateVolume starts silent", V2f(10.0f, 100.0f), true, 5.0f, 0.0f},
        {"at lo", V2f(10.0f, 100.0f), false, 10.0f, 0.1f},
        {"between", V2f(10.0f, 100.0f), false, 55.0f, 0.55f},
        {"at hi", V2f(10.0f, 100.0f), false, 100.0f, 1.0f},
        {"above hi", V2f(10.0f, 100.0f), false, 150.0f, 1.0f},
        {"lo = hi at lo", V2f(50.0f, 50.0f), false, 50.0f, 1.0f},
        {"lo = hi above", V2f(50.0f, 50.0f), false, 500.0f, 1.0f},
        {"lo = hi below", V2f(50.0f, 50.0f), false, 49.0f, -1.0f},
        {"hi below lo at lo", V2f(100.0f, 10.0f), false, 100.0f, 0.1f},
        {"hi below lo above", V2f(100.0f, 10.0f), false, 400.0f, 0.1f},
        {"hi below lo between them", V2f(100.0f, 10.0f), false, 50.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the array is the index of the case and makes the node
        // name unique. This works only while c is a reference into the array and not a copy.
        Node* holder = make(("pair" + std::to_string(&c - cases)).c_str());
        SoundEvent* event = voice(holder);
        DynamicSound::Def def;
        def.parameterRange = c.range;
        def.updateVolume = c.updateVolume;
        DynamicSound* d = dynamic(holder, def);
        // Writing the property is itself the trigger; no separate call follows.
        d->findProperty("parameter")->setValue(d, c.value);
        // Silence has two forms here: -1 expects no channel at all, while 0 expects a channel that
        // plays at volume zero.
        if (c.volume < 0.0f) {
            EXPECT_TRUE(event->channels().empty());
        } else {
            ASSERT_NE(nullptr, lastChannel(event));
            EXPECT_NEAR(c.volume, lastChannel(event)->volume(), 1e-5f);
        }
    }
}

TEST_F(DynamicSoundTest, WithUpdateVolumeAPlayingSoundIsReVoicedAndItsVolumeScalesLaterStarts) {
    SoundEvent* event = voice(node);
    DynamicSound::Def def;
    def.updateVolume = true;
    DynamicSound* d = dynamic(node, def);
    d->trigger(55.0f);
    ASSERT_TRUE(event->isPlaying());
    // The sound started at 0.55 is still playing, so the new value changes its channel to 0.1 and
    // is also left behind as the volume of the event.
    d->trigger(10.0f);
    EXPECT_EQ(1u, event->channels().size()) << "re-voiced, not started again";
    EXPECT_NEAR(0.1f, lastChannel(event)->volume(), 1e-5f);
    EXPECT_NEAR(0.1f, event->volume(), 1e-5f);
    d->trigger(5.0f);
    EXPECT_NEAR(0.0f, lastChannel(event)->volume(), 1e-6f) << "below lo turns it down";
    // The event is brought back from 0 to 0.1 before the sound runs out. Left at 0, the volume of
    // the next start would be 0 for every value and the product checked below would show nothing.
    d->trigger(10.0f);
    untilSilent(event);
    ASSERT_FALSE(event->isPlaying());
    // Started anew at the mapped value times the volume it was left at.
    d->trigger(100.0f);
    ASSERT_TRUE(event->isPlaying());
    EXPECT_NEAR(1.0f * 0.1f, lastChannel(event)->volume(), 1e-5f);
}

TEST_F(DynamicSoundTest, WithoutUpdateVolumeEveryTriggerStartsTheSound) {
    // The looping sample can't run out between the two triggers, so the channel count shows starts
    // alone.
    SoundEvent* event = voice(node, "hum");
    DynamicSound* d = dynamic(node, DynamicSound::Def());
    d->trigger(100.0f);
    d->trigger(100.0f);
    EXPECT_EQ(2u, playingChannels(event));
    EXPECT_TRUE(d->isLooping());
    d->stopIfPlaying();
    EXPECT_FALSE(event->isPlaying());
}

// All three components drive the same sound event, each through its own entrance: a property
// write, an impact and the "trigger" callback. One look at the event's channels therefore covers
// them all.
TEST_F(DynamicSoundTest, AnInactiveComponentIgnoresWritesImpactsAndTriggers) {
    SoundEvent* event = voice(node, "hum");
    DynamicSound* d = dynamic(node, DynamicSound::Def());
    CollisionSound* c = dynamic<CollisionSound>(node, CollisionSound::Def());
    PropertyBasedSound::Def pdef;
    // The path leads from the owner to a component by class and name and then to its property.
    // Here the value read is the volume of the very event that is to be played, and the range of 0
    // to 1 is set to suit it.
    pdef.path = Symbol("owner:SoundEvent(voice)/volume");
    pdef.parameterRange = V2f(0.0f, 1.0f);
    PropertyBasedSound* p = dynamic<PropertyBasedSound>(node, pdef);
    for (Component* component : {static_cast<Component*>(d), static_cast<Component*>(c), static_cast<Component*>(p)})
        component->setActive(false);
    // The value 100 is the top of the default range and would sound at full volume on an active
    // component, so the silence can only come from the inactive state.
    d->findProperty("parameter")->setValue(d, 100.0f);
    CollisionImpact impact;
    impact.strength = 100.0f;
    c->onCollision(&impact);
    p->findProperty("trigger")->invoke(p);
    EXPECT_TRUE(event->channels().empty());
    p->setActive(true);
    EXPECT_EQ(1u, playingChannels(event)) << "activation after the start reads the property";
}

TEST_F(DynamicSoundTest, ASoundEventOfTheSameNameOnTheNodeOnlyIsBoundAndElseWarnedOfOnce) {
    Node* child = make("child", node);
    // The event has the right name but sits on the child, and the search doesn't go down the tree.
    SoundEvent* below = voice(child);
    DynamicSound* d = dynamic(node, DynamicSound::Def());
    EXPECT_EQ(1u, KestraneTest::editorRowCount());
    EXPECT_EQ("DynamicSound: No matching SoundEvent component named 'voice' for 'DynamicSound'",
              KestraneTest::lastEditorRowText());
    EXPECT_EQ(1u, KestraneTest::lastEditorRowLevel());
    // Without a bound event a trigger does nothing, and the event on the child stays untouched.
    d->trigger(100.0f);
    EXPECT_TRUE(below->channels().empty());
    frame();
    EXPECT_EQ(1u, KestraneTest::editorRowCount()) << "once, at stage 2";

    // An empty name is looked up like any other and shows up as '' in the warning, which also
    // starts with the component's own class.
    dynamic<CollisionSound>(node, CollisionSound::Def(), "");
    EXPECT_EQ("CollisionSound: No matching SoundEvent component named '' for 'CollisionSound'",
              KestraneTest::lastEditorRowText());
}

TEST_F(DynamicSoundTest, AMuxOfTheSameNamePlaysFromItsPool) {
    sample("a", 0.2);
    sample("b", 0.2);
    SoundEventMux::Def mdef;
    mdef.name = Symbol("voice");
    mdef.soundPool = {Symbol("a"), Symbol("b")};
    SoundEventMux* m = attach<SoundEventMux>(node, mdef);
    DynamicSound* d = dynamic(node, DynamicSound::Def());
    std::set<std::string> heard;
    // The set keeps each name once and ignores the order, so the test asks only that both samples
    // come up within thirty triggers and not which one comes when.
    for (int i = 0; i < 30; ++i) {
        d->trigger(100.0f);
        heard.insert(lastChannel(m)->soundName().c_str());
    }
    EXPECT_EQ((std::set<std::string>{"a", "b"}), heard);
}

// Adds a second sound event, "knob", that only serves as the source of a float. Its pan can be
// changed freely without touching the event whose volume is checked.
class PropertyBasedSoundTest : public DynamicSoundTest {
protected:
    void SetUp() override {
        DynamicSoundTest::SetUp();
        // The value read: the pan of a silent sound event.
        knob = attach(node, named("knob", ""));
        knob->setPan(0.0f);
    }
    // Range and volumes both run from 0 to 1, so the value read is the expected volume: a pan of
    // 0.5 has to sound at 0.5. With updateVolume set, a later value changes the playing channel
    // instead of starting another.
    PropertyBasedSound* follower(bool continuous, const char* path = "owner:SoundEvent(knob)/pan") {
        PropertyBasedSound::Def def;
        def.parameterRange = V2f(0.0f, 1.0f);
        def.minVolume = 0.0f;
        def.maxVolume = 1.0f;
        def.updateVolume = true;
        def.continuous = continuous;
        def.path = Symbol(path);
        return dynamic<PropertyBasedSound>(node, def);
    }
    SoundEvent* knob = nullptr;
};

TEST_F(PropertyBasedSoundTest, AContinuousOneFollowsTheFloatPropertyInEveryFixedStep) {
    SoundEvent* event = voice(node, "hum");
    follower(true);
    // Changing the pan does nothing by itself; the follower picks it up in the next frame.
    knob->setPan(0.5f);
    frame();
    ASSERT_TRUE(event->isPlaying());
    EXPECT_NEAR(0.5f, lastChannel(event)->volume(), 1e-5f);
    knob->setPan(0.8f);
    frame();
    EXPECT_NEAR(0.8f, lastChannel(event)->volume(), 1e-5f);
    // Both values went to one channel, although the sound was triggered in each step.
    EXPECT_EQ(1u, event->channels().size());
}

TEST_F(PropertyBasedSoundTest, WithoutContinuousOnlyTriggerAndActivationReadTheProperty) {
    SoundEvent* event = voice(node, "hum");
    PropertyBasedSound* p = follower(false);
    knob->setPan(0.5f);
    // Several frames with a usable value in the property show that nothing is read on a timer when
    // continuous is off.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(event->channels().empty());
    p->findProperty("trigger")->invoke(p);
    ASSERT_TRUE(event->isPlaying());
    EXPECT_NEAR(0.5f, lastChannel(event)->volume(), 1e-5f);
    // Deactivation stops a looping sound; activation reads again.
    p->setActive(false);
    EXPECT_FALSE(event->isPlaying());
    // The pan changes while the component is inactive, so a volume of 0.25 proves a fresh read at
    // activation and not the 0.5 remembered from before.
    knob->setPan(0.25f);
    p->setActive(true);
    ASSERT_TRUE(event->isPlaying());
    EXPECT_NEAR(0.25f, lastChannel(event)->volume(), 1e-5f);
}

TEST_F(PropertyBasedSoundTest, DeactivationLetsAOneShotSoundPlayOn) {
    // The sample is the only difference that matters here: "click" ends on its own, so
    // deactivation leaves it alone, whereas the looping "hum" would be stopped.
    SoundEvent* event = voice(node, "click");
    PropertyBasedSound* p = follower(false);
    knob->setPan(0.5f);
    p->trigger();
    ASSERT_TRUE(event->isPlaying());
    p->setActive(false);
    EXPECT_TRUE(event->isPlaying());
}

TEST_F(PropertyBasedSoundTest, APathToAnythingButAReadableFloatIsWarnedOfAndStaysSilent) {
    struct Case {
        const char* path;
        const char* warning;
    };
    // The first three properties are of other types, "playAt" can't be read, and the last one
    // doesn't exist. The warnings are compared as whole texts, so these have to follow the
    // component's wording to the letter.
    const Case cases[] = {
        {"owner:SoundEvent(knob)/distances", "Only f32 properties are supported, %s is not"},
        {"owner:SoundEvent(knob)/priority", "Only f32 properties are supported, %s is not"},
        {"owner:SoundEvent(knob)/singleInstance", "Only f32 properties are supported, %s is not"},
        {"owner:SoundEvent(knob)/playAt", "Propery %s is not readable!"},
        {"owner:SoundEvent(knob)/noSuchProperty", "Didn't find property '%s'"},
    };
    SoundEvent* event = voice(node, "hum");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string expected = std::string("PropertyBasedSound: ") + c.warning;
        // Each warning holds exactly one placeholder of two characters. A new case without it
        // would make replace throw, since find would return npos.
        expected.replace(expected.find("%s"), 2, c.path);
        // Rows add up over the cases, so only the increase is compared.
        const u32 before = KestraneTest::editorRowCount();
        PropertyBasedSound* p = follower(true, c.path);
        EXPECT_EQ(before + 1, KestraneTest::editorRowCount());
        EXPECT_EQ(expected, KestraneTest::lastEditorRowText());
        EXPECT_FALSE(p->hasUsableReference());
        // An explicit trigger and a frame of a continuous component are the two ways a value could
        // get through, and neither may start the sound.
        p->trigger();
        frame();
        EXPECT_TRUE(event->channels().empty());
        // The component goes before the next case, so one follower at a time acts on the sound
        // event.
        node->removeComponent(p, true);
    }
    // A callback is neither a float nor readable: both are said.
    const u32 before = KestraneTest::editorRowCount();
    follower(true, "owner:SoundEvent(knob)/stop");
    EXPECT_EQ(before + 2, KestraneTest::editorRowCount());
}

// A real world with a crate that lands on a floor, its collision event and
// a collision sound of the impact.
class CollisionSoundTest : public CollisionWorldFixture {
protected:
    // The device is chosen before the manager is started again, so that init already uses it. The
    // sample is created last, since clearing the manager afterwards would take it away. If the
    // file can't be written, the assertion ends SetUp and gtest skips the test body.
    void SetUp() override {
        SoundManager::setDevice(AudioMixer::Device::SilentManual);
        restartSound();
        CollisionWorldFixture::SetUp();
        const std::string path = dir.file("thud.wav");
        ASSERT_TRUE(writeLevels(path, {{9600, 0.25f}}));
        Sound::Definition definition;
        definition.path = FixedSymbol(path.c_str());
        SoundManager::instance().create(FixedSymbol("thud"), definition);
    }
    // In the reverse order of SetUp, the world goes first and the sound manager is cleared after
    // it.
    void TearDown() override {
        CollisionWorldFixture::TearDown();
        restartSound();
    }
    // Standard output is captured around the restart to keep the manager's messages out of the
    // test log.
    static void restartSound() {
        testing::internal::CaptureStdout();
        SoundManager::instance().clear();
        SoundManager::instance().init();
        testing::internal::GetCapturedStdout();
    }
    // A crate at the height above a floor whose top is y = 1, with the
    // collision event, the sound event "thud" and its collision sound.
    Node* crate(f32 height) {
        // The crate is half a unit high on either side of its centre. A height of 12 therefore
        // leaves a fall of 10.5 to the floor, while a height of 1.5 puts it right on the floor.
        box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
        Node* node = box("crate", V2f(0.0f, height), V2f(0.5f, 0.5f), b2_dynamicBody)->getNode();
        attach<CollisionEvent>(node, CollisionEvent::Def());
        SoundEvent::Def sdef;
        sdef.name = Symbol("thud");
        sdef.sound = Symbol("thud");
        thud = attach<SoundEvent>(node, sdef);
        CollisionSound::Def cdef;
        cdef.name = Symbol("thud");
        // This comes last, when the collision event and the sound event it looks for are both on
        // the node.
        collision = attach<CollisionSound>(node, cdef);
        return node;
    }
    // The default mapping written out a second time: below 10 nothing plays, 55 gives 0.1 + 0.9 *
    // 0.5 = 0.55, and from 100 upwards the volume stays at 1. As in the tables, -1 stands for no
    // sound.
    static f32 expectedVolume(f32 strength) {
        if (strength < 10.0f) return -1.0f;
        return 0.1f + 0.9f * std::min((strength - 10.0f) / 90.0f, 1.0f);
    }
    TempDir dir;
    SoundEvent* thud = nullptr;
    CollisionSound* collision = nullptr;
};

TEST_F(CollisionSoundTest, AFallingCrateSoundsAsHardAsItHits) {
    Node* node = crate(12.0f);
    std::vector<f32> strengths;
    // The tap records the strength of each impact by reading a float at the start of the payload,
    // so it depends on the strength lying there.
    CollisionEventTap tap(node, "collision",
                          [&strengths](void* payload) { strengths.push_back(*static_cast<const f32*>(payload)); });
    ASSERT_TRUE(runUntil([&strengths] { return !strengths.empty(); }));
    ASSERT_EQ(collision->collisionEvent(), node->getComponent<CollisionEvent>());
    // How hard the crate hits is left to the physics, so the expected volume is worked out from
    // the first recorded strength, and the test accepts either outcome as long as the sound agrees
    // with it.
    const f32 volume = expectedVolume(strengths.front());
    SCOPED_TRACE(strengths.front());
    if (volume < 0.0f) {
        EXPECT_TRUE(thud->channels().empty());
    } else {
        ASSERT_FALSE(thud->channels().empty());
        EXPECT_NEAR(volume, thud->channels().front().volume(), 1e-4f);
    }
}

TEST_F(CollisionSoundTest, ImpactsBelowTheRangeAreSilentAndTheRangeMapsToTheVolume) {
    // The world isn't stepped in this test. The impacts are made by hand and sent as events, which
    // allows exact strengths on both sides of the lower limit.
    Node* node = crate(1.5f);
    struct Case {
        f32 strength;
        f32 volume;
    };
    for (const Case& c : {Case{5.0f, -1.0f}, Case{9.99f, -1.0f}, Case{10.0f, 0.1f}, Case{100.0f, 1.0f},
                          Case{400.0f, 1.0f}}) {
        SCOPED_TRACE(c.strength);
        // The sound of the previous case is stopped first, so that a channel found playing belongs
        // to this one.
        thud->stop();
        CollisionImpact impact;
        impact.strength = c.strength;
        // Sending calls the listeners at once, and the result is checked without running a frame.
        EventManager::instance().send(node, "collision", &impact);
        const SoundChannel* played = nullptr;
        // The list may still hold stopped channels, so its being empty can't be used as the sign
        // of silence here.
        for (const SoundChannel& channel : thud->channels())
            if (channel.isPlaying()) played = &channel;
        if (c.volume < 0.0f) {
            EXPECT_EQ(nullptr, played);
        } else {
            ASSERT_NE(nullptr, played);
            EXPECT_NEAR(c.volume, played->volume(), 1e-5f);
        }
    }
}

// The collision event may be sent without an impact ("trigger", or level
// logic sending that name): there is nothing to read, so nothing sounds.
TEST_F(CollisionSoundTest, ASendWithoutAnImpactIsIgnored) {
    Node* node = crate(1.5f);
    EventManager::instance().send(node, "collision", nullptr);
    EXPECT_TRUE(thud->channels().empty());
}

TEST_F(CollisionSoundTest, ANamedCollisionEventMustBeOfThePlainType) {
    Node* node = crate(1.5f);
    CollisionEventSpecific::Def sdef;
    sdef.name = Symbol("hit");
    sdef.event = Symbol("specificHit");
    attach<CollisionEventSpecific>(node, sdef);
    // The name does match a component, but one of the specific type. The result is then null, and
    // the plain event on the same node isn't taken instead.
    collision->setCollisionEventComponent(Symbol("hit"));
    EXPECT_EQ(nullptr, collision->collisionEvent());
    // An empty name means no choice by name, which brings back the plain collision event.
    collision->setCollisionEventComponent(Symbol());
    EXPECT_EQ(node->getComponent<CollisionEvent>(), collision->collisionEvent()) << "the first in the node's order";
}

} // namespace
} // namespace KestraneTest
