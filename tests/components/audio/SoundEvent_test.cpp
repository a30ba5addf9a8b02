// The sound event on the silent device in manual mode: what its plays
// start, in which group, at which volume, pan and pitch, and how stops,
// counts, intervals and linked sounds behave.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include "SoundEventTestSupport.h"
#include "support/DebugDrawQueue.h"
#include "components/audio/SoundPositioner.h"
#include "core/properties/Property.h"

namespace KestraneTest {
namespace {

// Plays sound events on a node and reads the channels, groups and counts that result from the
// silent mixer. Time passes only when a test runs frames, so plays made without a frame between
// them overlap and each keeps its channel. A play first settles its count and checks, then draws
// volume, pitch and offset, starts a channel and hands the play on to the linked sound event.
// Tests that loop over cases remove their event or use a new node, so channels of one case are not
// counted in the next.
class SoundEventTest : public SoundEventFixture {
protected:
    // "beep" and "click" last one second and end by themselves; "hum" is a half-second loop that
    // goes on until it is stopped. There is no "defaultSound" here, which the test of unknown
    // names relies on.
    void SetUp() override {
        SoundEventFixture::SetUp();
        sample("beep");
        sample("hum", 0.5, true);
        sample("click");
        node = make("speaker");
    }
};

TEST_F(SoundEventTest, APlayWithinTheMinimumIntervalPlaysNothingNotEvenItsLinkedSoundButCounts) {
    SoundEvent::Def def = named("main", "beep");
    def.minInterval = 0.5f;
    def.linkedSoundName = Symbol("echo");
    SoundEvent* main = attach(node, def);
    SoundEvent* echo = attach(node, named("echo", "click"));

    main->play(1.0f);
    EXPECT_EQ(1u, playingChannels(main));
    EXPECT_EQ(1u, playingChannels(echo));
    // Kept to show that a refused play does not move the time from which the interval is measured.
    const f32 first = main->lastPlayTime();

    passTime(0.3f);
    main->play(1.0f);
    EXPECT_EQ(1u, main->channels().size()) << "no second channel";
    EXPECT_EQ(1u, echo->channels().size()) << "the linked sound stays silent too";
    // The refused play still counts for the main event, but it never reaches the linked one, whose
    // count stays at 1.
    EXPECT_EQ(2, main->playCount());
    EXPECT_EQ(1, echo->playCount());
    EXPECT_EQ(first, main->lastPlayTime());

    // Now 0.6 s have passed since the first play, but only 0.3 s since the refused one. The next
    // play sounds only because the interval runs from the last play that was heard. The first beep
    // lasts a second, so two channels play at once.
    passTime(0.3f);
    main->play(1.0f);
    EXPECT_EQ(2u, playingChannels(main)) << "past the interval it plays again";
    EXPECT_EQ(2u, playingChannels(echo));
}

TEST_F(SoundEventTest, ASingleInstanceSoundsOnceAndStopsWhenAsManyStopsAsPlaysHaveCome) {
    SoundEvent::Def def = named("", "hum");
    def.singleInstance = true;
    SoundEvent* event = attach(node, def);
    event->play(1.0f);
    event->play(1.0f);
    EXPECT_EQ(1u, event->channels().size());
    // Two plays share one channel, so the first stop only lowers the count from 2 to 1, and the
    // sound goes on until the second.
    event->stop();
    EXPECT_EQ(1, event->playCount());
    EXPECT_TRUE(event->isPlaying());
    event->stop();
    EXPECT_EQ(0, event->playCount());
    EXPECT_FALSE(event->isPlaying());
    // A stop without a play leaves a debt that the next play only pays off.
    event->stop();
    // The extra stop took the count to -1. This play raises it to 0, which is not enough to start
    // a channel.
    event->play(1.0f);
    EXPECT_EQ(0, event->playCount());
    EXPECT_FALSE(event->isPlaying());
}

// Each case plays many times and reads what the channels got: every value
// lies in the range and the draws spread over most of it.
TEST_F(SoundEventTest, DrawnVolumesAndPitchesStayInTheirRanges) {
    struct Case {
        const char* what;
        f32 volume;
        V3f variations;
        f32 scale;  // 0: the "playAt" property with 0.5
        bool readPitch;
        f32 low;
        f32 high;
    };
    // A variation is the full width of the range, half to each side: 0.9 varied by 0.2 gives 0.8
    // to 1.0. With 0.05 the lower end would be -0.05 and is cut at 0. "playAt" scales before the
    // draw, so 0.8 * 0.5 = 0.4 gives 0.3 to 0.5.
    const Case cases[] = {
        {"volume 0.9 varied by 0.2", 0.9f, V3f(0.2f, 0.0f, 0.0f), 1.0f, false, 0.8f, 1.0f},
        {"volume 0.05 cut at 0", 0.05f, V3f(0.2f, 0.0f, 0.0f), 1.0f, false, 0.0f, 0.15f},
        {"playAt 0.5 halves the volume first", 0.8f, V3f(0.2f, 0.0f, 0.0f), 0.0f, false, 0.3f, 0.5f},
        {"pitch 1 varied by 0.4", 1.0f, V3f(0.0f, 0.0f, 0.4f), 1.0f, true, 0.8f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundEvent::Def def = named("", "beep");
        def.volume = c.volume;
        def.variations = c.variations;
        SoundEvent* event = attach(node, def);
        f32 least = 10.0f, most = -10.0f;
        // No frame runs in this loop, so no channel ends and no slot is reused: the last channel
        // is the one just started.
        for (int i = 0; i < 60; ++i) {
            if (c.scale > 0.0f)
                event->play(c.scale);
            else
                event->findProperty("playAt")->setValue(event, 0.5f);
            const SoundChannel* channel = lastChannel(event);
            ASSERT_NE(nullptr, channel);
            const f32 value = c.readPitch ? pitchOf(*channel) : channel->volume();
            least = std::min(least, value);
            most = std::max(most, value);
        }
        EXPECT_GE(least, c.low - 1e-5f);
        EXPECT_LE(most, c.high + 1e-5f);
        // The draws must cover more than 60 percent of the range, for example more than 0.12
        // between 0.8 and 1.0. A constant value inside the range would pass the two checks above
        // but not this one.
        EXPECT_GT(most - least, 0.6f * (c.high - c.low)) << "the values vary";
        node->removeComponent(event, true);
    }
}

TEST_F(SoundEventTest, TheDistancesInThe3DFieldReachDownToTheListenerAboveThePlane) {
    sound().listenerDistance = 10.0f;
    SoundEvent* event = attach(node, named("", "beep"));
    event->setDistances(V2f(5.0f, 150.0f));
    // The listener stands 10 above the plane, so the distance is the long side of a right
    // triangle: sqrt(5 * 5 + 10 * 10) = sqrt(125), and for the far end sqrt(150 * 150 + 10 * 10) =
    // sqrt(22600).
    EXPECT_FLOAT_EQ(std::sqrt(125.0f), event->minDistance3D());
    EXPECT_FLOAT_EQ(std::sqrt(22600.0f), event->maxDistance3D());
    // The distances in the plane are kept as given; the height enters only the 3D values.
    EXPECT_EQ(V2f(5.0f, 150.0f), event->distances());
}

TEST_F(SoundEventTest, EachSoundTypePlaysInItsGroup) {
    struct Case {
        Sound::Type type;
        const char* group;
    };
    const Case cases[] = {{Sound::none, "master"},   {Sound::sfx, "sfx"},     {Sound::environment, "environment"},
                          {Sound::music, "music"},   {Sound::menu, "menu"},   {Sound::video, "video"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        SoundEvent::Def def = named("", "beep");
        def.soundType = c.type;
        SoundEvent* event = attach(node, def);
        event->play(1.0f);
        ASSERT_NE(nullptr, lastChannel(event));
        EXPECT_EQ(Symbol(c.group), event->groupName());
        // Compares the group of the running channel, not just the name the event reports.
        EXPECT_EQ(group(c.group), groupOf(*lastChannel(event)));
        EXPECT_FALSE(event->positional());
        node->removeComponent(event, true);
    }
}

TEST_F(SoundEventTest, PositionalSoundEventsShareTheirNodesGroupAndWithoutAPositionerPlayInTheMasterGroup) {
    Node* lonely = make("lonely");
    SoundEvent::Def def = named("", "beep");
    def.soundType = Sound::positional;
    SoundEvent* alone = attach(lonely, def);
    alone->play(1.0f);
    // The event names a group after its node, but without a positioner nothing has created that
    // group, so the channel stays in the master group and is still played in 3D.
    EXPECT_EQ(Symbol("lonely.positional"), alone->groupName());
    EXPECT_EQ(sound().mixer().masterGroup(), groupOf(*lastChannel(alone)));
    EXPECT_TRUE(lastChannel(alone)->mode() & AudioMixer::mode3D);

    Node* child = make("box", node);
    // The positioner comes first, so the node's group exists when the two events play. Its name
    // uses the full path "speaker.box".
    attach<SoundPositioner>(child, SoundPositioner::Def());
    SoundEvent* a = attach(child, def);
    SoundEvent* b = attach(child, def);
    a->play(1.0f);
    b->play(1.0f);
    SoundChannelGroup* own = group("speaker.box.positional");
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(own, groupOf(*lastChannel(a)));
    EXPECT_EQ(own, groupOf(*lastChannel(b)));
    EXPECT_EQ(group("environment"), sound().mixer().parentOf(own));
}

TEST_F(SoundEventTest, AnInactiveSoundEventIgnoresPlayButObeysStopAndStopLoop) {
    SoundEvent* event = attach(node, named("", "hum"));
    event->play(1.0f);
    event->play(1.0f);
    event->setActive(false);
    event->play(1.0f);
    // Both plays made before the switch-off keep their channels and their count; the third adds
    // neither.
    EXPECT_EQ(2u, event->channels().size());
    EXPECT_EQ(2, event->playCount());

    event->stopLoop();
    for (const SoundChannel& channel : event->channels())
        EXPECT_EQ(0, sound().mixer().loopCount(channel.channelId()));
    // One stop ends both channels here. Counting stops against plays applies to a single instance
    // only.
    event->stop();
    EXPECT_FALSE(event->isPlaying());
}

TEST_F(SoundEventTest, StopLoopLetsALoopingSoundEndAfterItsPass) {
    SoundEvent* looping = attach(node, named("a", "hum"));
    SoundEvent* kept = attach(node, named("b", "hum"));
    looping->play(1.0f);
    kept->play(1.0f);
    // A tenth of a second, so the loop is let go in the middle of its half-second pass.
    frame(4800);
    looping->stopLoop();
    // Past the end of the half-second pass.
    for (int i = 0; i < 30; ++i) frame(1600);
    // The 30 frames of 1600 samples add a full second. The event that was let go has finished its
    // pass by then, while the second one still loops and shows that the time alone did not end it.
    EXPECT_FALSE(looping->isPlaying());
    EXPECT_TRUE(kept->isPlaying());
}

TEST_F(SoundEventTest, ALinkedSoundPlaysAndStopsAlongAtTheDrawnVolume) {
    SoundEvent::Def def = named("main", "beep");
    def.volume = 0.5f;
    def.linkedSoundName = Symbol("echo");
    SoundEvent* main = attach(node, def);
    SoundEvent::Def echoDef = named("echo", "hum");
    echoDef.volume = 0.8f;
    SoundEvent* echo = attach(node, echoDef);

    main->play(1.0f);
    ASSERT_TRUE(echo->isPlaying());
    // The linked event receives the main event's volume as its scale and multiplies it by its own:
    // 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(0.5f * 0.8f, lastChannel(echo)->volume());
    main->stop();
    EXPECT_FALSE(main->isPlaying());
    EXPECT_FALSE(echo->isPlaying());

    // Without a sound of its own it hands on its volume scale.
    main->setSound(Symbol());
    main->play(0.5f);
    // The scale of 0.5 is passed on unchanged: with the main event's own volume of 0.5 included,
    // the echo would play at 0.2 instead of 0.4.
    EXPECT_FLOAT_EQ(0.5f * 0.8f, lastChannel(echo)->volume());
}

// A chain that comes back to a sound event it has reached ends there: each
// sound event of the chain plays, stops and lets its loop end once.
TEST_F(SoundEventTest, ALinkedChainThatComesBackReachesEachSoundEventOnce) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // name, linked name
    };
    const Case cases[] = {
        {"a sound naming itself", {{"self", "self"}}},
        {"two naming each other", {{"a", "b"}, {"b", "a"}}},
        {"three in a ring", {{"a", "b"}, {"b", "c"}, {"c", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index, taken from its address in the array, gives each ring a node of its
        // own. Names like "a" and "b" come back in a later case and must not link to the events of
        // an earlier one.
        Node* holder = make(("ring" + std::to_string(&c - cases)).c_str());
        std::vector<SoundEvent*> events;
        for (const auto& [name, linked] : c.links) {
            SoundEvent::Def def = named(name, "hum");
            def.linkedSoundName = Symbol(linked);
            events.push_back(attach(holder, def));
        }
        // Only the first event is called; the others are reached through their links. A count of 1
        // on the first shows that the link back to it did not play it again.
        events.front()->play(1.0f);
        for (SoundEvent* event : events) {
            EXPECT_EQ(1u, playingChannels(event));
            EXPECT_EQ(1, event->playCount());
        }
        events.front()->stopLoop();
        for (SoundEvent* event : events)
            EXPECT_EQ(0, sound().mixer().loopCount(lastChannel(event)->channelId()));
        events.front()->stop();
        for (SoundEvent* event : events) {
            EXPECT_FALSE(event->isPlaying());
            EXPECT_EQ(0, event->playCount());
        }
    }
}

TEST_F(SoundEventTest, ARandomOffsetBelowAMillionthLeavesTheChannelAtItsStart) {
    SoundEvent::Def def = named("", "beep");
    // The upper end lies just under 0.000001, so whatever is drawn is too small to move the
    // channel.
    def.offsetRange = V2f(0.0f, 0.0000009f);
    SoundEvent* event = attach(node, def);
    event->play(1.0f);
    EXPECT_EQ(0u, lastChannel(event)->positionMs());
    // The channel takes the offset in thousandths of a millisecond.
    event->offsetRange = V2f(250000.0f, 250000.0f);
    event->play(1.0f);
    // Both ends of the range are equal, so the draw is fixed: 250000 thousandths of a millisecond
    // are 250 ms.
    EXPECT_EQ(250u, lastChannel(event)->positionMs());
}

TEST_F(SoundEventTest, ThePlayAndStopEventsAreTheNodesAndANewNameMovesTheConnection) {
    SoundEvent::Def def = named("", "hum");
    def.playEvent = Symbol("on");
    def.stopEvent = Symbol("off");
    SoundEvent* event = attach(node, def);
    EventManager& events = EventManager::instance();
    // The event is sent to the node, not to the component, which listens there under the names of
    // its definition.
    events.send(node, "on", nullptr);
    EXPECT_TRUE(event->isPlaying());
    events.send(node, "off", nullptr);
    EXPECT_FALSE(event->isPlaying());

    // Setting the property drops the connection to "on" and makes one to "start"; without the
    // first step the event would still answer to both.
    event->findProperty("playEvent")->setValue(event, Symbol("start"));
    events.send(node, "on", nullptr);
    EXPECT_FALSE(event->isPlaying()) << "the old event no longer plays it";
    events.send(node, "start", nullptr);
    EXPECT_TRUE(event->isPlaying());
    // The callbacks do the same.
    event->findProperty("stop")->invoke(event);
    EXPECT_FALSE(event->isPlaying());
    event->findProperty("play")->invoke(event);
    EXPECT_TRUE(event->isPlaying());
}

TEST_F(SoundEventTest, TheSettersReVoiceRunningChannelsAndTheDefKeepsTheFullWidths) {
    SoundEvent* event = attach(node, named("", "hum"));
    event->play(1.0f);
    event->play(1.0f);
    event->setVolume(0.4f);
    event->setPan(-0.5f);
    event->setPitch(1.5f);
    // Two channels are running, so the loop shows that a setter reaches all of them and not just
    // the newest.
    for (const SoundChannel& channel : event->channels()) {
        EXPECT_FLOAT_EQ(0.4f, channel.volume());
        EXPECT_FLOAT_EQ(-0.5f, sound().mixer().pan(channel.channelId()));
        EXPECT_FLOAT_EQ(1.5f, pitchOf(channel));
    }
    // Set after the channels were checked, as this is only about the definition: it must give back
    // the full widths, although a draw goes half a width to each side.
    event->setVariations(V3f(0.2f, 0.4f, 0.6f));
    SoundEvent::Def written;
    event->writeDef(&written);
    EXPECT_FLOAT_EQ(0.2f, written.variations.x);
    EXPECT_FLOAT_EQ(0.4f, written.variations.y);
    EXPECT_FLOAT_EQ(0.6f, written.variations.z);
    EXPECT_EQ(Symbol("hum"), written.sound);
    EXPECT_FLOAT_EQ(0.4f, written.volume);
}

TEST_F(SoundEventTest, AnUnknownSoundGivesTheDefaultSoundAndAnEmptyNameNone) {
    SoundEvent* event = attach(node, named("", "noSuchSound"));
    // Not even the substitute exists yet, so the event has no sound at all.
    EXPECT_EQ(nullptr, event->soundResource());
    sample("defaultSound");
    // The same name is set again because the sound is looked up when it is set; creating
    // "defaultSound" alone would not change the event.
    event->setSound(Symbol("noSuchSound"));
    ASSERT_NE(nullptr, event->soundResource());
    EXPECT_STREQ("defaultSound", event->soundResource()->name().c_str());
    event->setSound(Symbol());
    EXPECT_EQ(nullptr, event->soundResource());
    event->play(1.0f);
    EXPECT_TRUE(event->channels().empty());
    // A play without a sound starts no channel but is counted, so a later stop still has its play
    // to match.
    EXPECT_EQ(1, event->playCount());
}

TEST_F(SoundEventTest, OnlyAnActivePositionalSoundEventDrawsItsAudibleCircle) {
    DebugDrawScene scene;
    node->setPosition(V2f(10.0f, -2.0f));
    SoundEvent::Def def = named("", "beep");
    def.volume = 0.5f;
    def.distances = V2f(5.0f, 40.0f);
    // Attached before the definition turns positional, so this event keeps the default type and
    // the two differ in nothing else.
    SoundEvent* flat = attach(node, def);
    def.soundType = Sound::positional;
    SoundEvent* placed = attach(node, def);
    flat->update(UpdatePhase::SoundDebugDraw);
    EXPECT_TRUE(scene.queued().empty()) << "not positional";
    placed->update(UpdatePhase::DebugDraw);
    EXPECT_TRUE(scene.queued().empty()) << "another phase";
    placed->update(UpdatePhase::SoundDebugDraw);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(52u, draws[0].layer);
    EXPECT_NEAR(0.05f, draws[0].vertexColour(0).a, 1e-4f);
    f32 farthest = 0.0f;
    // The vertices are in world space, so the node's position is subtracted. The farthest one lies
    // at the outer distance of 40, not at the inner 5.
    for (u32 i = 0; i < draws[0].vertexCount(); ++i)
        farthest = std::max(farthest, glm::length(draws[0].point(i) - V2f(10.0f, -2.0f)));
    EXPECT_NEAR(40.0f, farthest, 1e-3f);
    // Empties the queue, so the check after the switch-off does not find the circle drawn before.
    scene.nextFrame();
    placed->setActive(false);
    placed->update(UpdatePhase::SoundDebugDraw);
    EXPECT_TRUE(scene.queued().empty()) << "inactive";
    scene.nextFrame();
}

} // namespace
} // namespace KestraneTest
