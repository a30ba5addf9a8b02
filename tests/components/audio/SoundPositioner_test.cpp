// The sound event mux and the sound positioner on the silent device in
// manual mode: which sound a mux plays, and where a positioner puts its
// node's group and with which velocity.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "SoundEventTestSupport.h"
#include "components/audio/SoundEventMux.h"
#include "components/audio/SoundPositioner.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"

namespace KestraneTest {

// A kind of body the positioner does not take: it binds plain bodies only.
class PositionerTestBody : public TUL::Box2dBody {
    // The macro declares s_componentType, which the constructor below passes to the base and which
    // sets this type apart from Box2dBody.
    TUL_COMPONENT(PositionerTestBody, TUL::Box2dBody)
public:
    PositionerTestBody() : TUL::Box2dBody(&s_componentType) {}
};
// Registered for no update phase and with an empty property list, as the tests need nothing of it
// but its type.
TUL_REGISTER_COMPONENT(PositionerTestBody, TUL::UpdatePhase::None)
void PositionerTestBody::registerProperties() {}

namespace {

class SoundEventMuxTest : public SoundEventFixture {
protected:
    void SetUp() override {
        SoundEventFixture::SetUp();
        for (const char* name : {"own", "a", "b", "c"}) sample(name);
        node = make("speaker");
    }
    // Sets both a sound and a pool, so the name played tells which of the two the mux used: "own"
    // comes from the sound, the others from the pool.
    SoundEventMux* mux(const SymbolArray& pool) {
        SoundEventMux::Def def;
        def.sound = Symbol("own");
        def.soundPool = pool;
        return attach<SoundEventMux>(node, def);
    }
    // The event must have been played before, since the channel is dereferenced unchecked. The
    // name is returned as a string of its own, so a later play can't change it in the test's
    // hands.
    static std::string playedName(const SoundEvent* event) { return lastChannel(event)->soundName().c_str(); }
};

TEST_F(SoundEventMuxTest, AnEmptyPoolPlaysTheOwnSound) {
    SoundEventMux* m = mux({});
    m->play(1.0f);
    EXPECT_EQ("own", playedName(m));
    EXPECT_EQ(Symbol("own"), m->sound());
}

TEST_F(SoundEventMuxTest, APoolOfOneAlwaysPlaysThatNameAndShowsItAsTheSound) {
    SoundEventMux* m = mux({Symbol("b")});
    // Repeated plays show that the draw doesn't fall back to "own" now and then.
    for (int i = 0; i < 5; ++i) {
        m->play(1.0f);
        EXPECT_EQ("b", playedName(m));
    }
    Symbol shown;
    // The property and the written Def both give the drawn name, not the "own" the mux was loaded
    // with: after a play, the Def no longer holds the original sound.
    ASSERT_TRUE(m->findProperty("sound")->getValue(m, shown));
    EXPECT_EQ(Symbol("b"), shown);
    SoundEventMux::Def written;
    m->writeDef(&written);
    EXPECT_EQ(Symbol("b"), written.sound);
}

TEST_F(SoundEventMuxTest, EachPlayDrawsFromThePoolAndANewPoolCountsFromTheNextPlay) {
    SoundEventMux* m = mux({Symbol("a"), Symbol("b"), Symbol("c")});
    std::set<std::string> heard;
    // With even, independent draws, one given name stays unheard in 40 plays with a chance of
    // (2/3)^40, about 1 in 11 million, so a failure here points at the draw and not at bad luck.
    for (int i = 0; i < 40; ++i) {
        m->play(1.0f);
        heard.insert(playedName(m));
    }
    EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), heard);

    const SoundChannel* playing = lastChannel(m);
    // Name and channel id are copied before the pool changes, to compare the state afterwards with
    // them.
    const std::string before = playing->soundName().c_str();
    const AudioMixer::ChannelId id = playing->channelId();
    // "own" is not in the first pool, so hearing it after the next play can only come from the new
    // one.
    m->findProperty("soundPool")->setValue(m, SymbolArray{Symbol("own")});
    EXPECT_TRUE(sound().mixer().isPlaying(id)) << "the playing sound plays on";
    EXPECT_EQ(Symbol(before.c_str()), m->sound()) << "nothing is chosen before the next play";
    m->play(1.0f);
    EXPECT_EQ("own", playedName(m));
}

// The mux is named "loop" and links to "loop", so playing the chain leads back to itself. The
// second visit must add neither a channel nor a play count, or the chain would never end.
TEST_F(SoundEventMuxTest, AMuxReachedTwiceByALinkedChainDrawsAndPlaysOnce) {
    SoundEventMux::Def def;
    def.name = Symbol("loop");
    def.soundPool = {Symbol("a"), Symbol("b")};
    def.linkedSoundName = Symbol("loop");
    SoundEventMux* m = attach<SoundEventMux>(node, def);
    m->play(1.0f);
    EXPECT_EQ(1u, m->channels().size());
    EXPECT_EQ(1, m->playCount());
}

// The tests find the positioner's group by name: the node's full name followed by ".positional",
// so a node under a parent has the parent's name in front.
class SoundPositionerTest : public SoundEventFixture {
protected:
    void SetUp() override {
        SoundEventFixture::SetUp();
        node = make("lantern");
        node->setPosition(V2f(3.0f, 4.0f));
    }
    // False if there is no such group or it has no 3D override. A missing group never reaches the
    // mixer, and both vectors then keep what the caller put in them.
    static bool placed(const char* groupName, V3f& position, V3f& velocity) {
        SoundChannelGroup* g = group(groupName);
        return g && sound().mixer().groupOverride3D(g, position, velocity);
    }
    static V2f placedAt(const char* groupName) {
        // The start value stands for "not placed": a missing group gives (-999, -999), which no
        // test expects, instead of a plausible zero.
        V3f position{-999.0f}, velocity{0.0f};
        placed(groupName, position, velocity);
        return V2f(position.x, position.y);
    }
    static V2f movingAt(const char* groupName) {
        // Here the velocity gets the odd start value, so an expected (0, 0) has to have been
        // written by the positioner.
        V3f position{0.0f}, velocity{-999.0f};
        placed(groupName, position, velocity);
        return V2f(velocity.x, velocity.y);
    }
    SoundPositioner* positioner(Node* on, bool manual = false) {
        SoundPositioner::Def def;
        def.manualPosition = manual;
        return attach<SoundPositioner>(on, def);
    }
    // A dynamic body of class C on the node, moving at that velocity.
    template <class C> C* body(V2f velocity) {
        // The tests call this before positioner(), so the body is already on the node when the
        // positioner is attached.
        C* b = load<C>(node, typename C::Def());
        node->raiseComponentStage(b);
        b->setVelocity(velocity);
        return b;
    }
};

TEST_F(SoundPositionerTest, TheGroupFollowsTheNodesWorldPositionInEachUpdate) {
    Node* parent = make("room");
    parent->setPosition(V2f(100.0f, 0.0f));
    parent->addChild(node->handle());
    node->invalidateTransform();
    // Attached only after the node has its parent, because the group name is taken from the full
    // name "room.lantern" and the first placement from the world position, 100 + 3 = 103.
    SoundPositioner* p = positioner(node);
    EXPECT_TRUE(near2(placedAt("room.lantern.positional"), V2f(103.0f, 4.0f))) << "placed at set-up";
    EXPECT_TRUE(near2(movingAt("room.lantern.positional"), V2f(0.0f, 0.0f))) << "no body, no velocity";

    node->setPosition(V2f(5.0f, 6.0f));
    p->update(UpdatePhase::PostRender);
    EXPECT_TRUE(near2(placedAt("room.lantern.positional"), V2f(105.0f, 6.0f)));
    // The frame's own update phases move it too.
    parent->setPosition(V2f(-100.0f, 0.0f));
    // Only the parent has moved, and the group still follows: -100 + 5 = -95.
    frame();
    EXPECT_TRUE(near2(placedAt("room.lantern.positional"), V2f(-95.0f, 6.0f)));
}

TEST_F(SoundPositionerTest, TheGroupCarriesTheVelocityOfTheNodesBodyAlsoWithAWrittenPosition) {
    Box2dBody* b = body<Box2dBody>(V2f(2.0f, -1.0f));
    SoundPositioner* p = positioner(node);
    EXPECT_EQ(p->body(), b);
    EXPECT_TRUE(near2(movingAt("lantern.positional"), V2f(2.0f, -1.0f)));
    b->setVelocity(V2f(7.0f, 0.5f));
    // Writing a position places the group again, and that placement reads the body's velocity
    // anew: (7, 0.5) instead of the (2, -1) from set-up.
    p->setPosition(V2f(1.0f, 1.0f));
    EXPECT_TRUE(near2(movingAt("lantern.positional"), V2f(7.0f, 0.5f)));
}

TEST_F(SoundPositionerTest, ABodyOfADerivedTypeGivesNoVelocity) {
    // The body does move, so the zero velocity below shows that it was passed over and not that it
    // was at rest.
    body<PositionerTestBody>(V2f(2.0f, -1.0f));
    SoundPositioner* p = positioner(node);
    EXPECT_EQ(nullptr, p->body());
    EXPECT_EQ(V2f(0.0f, 0.0f), p->velocity());
    EXPECT_TRUE(near2(movingAt("lantern.positional"), V2f(0.0f, 0.0f)));
}

TEST_F(SoundPositionerTest, WithManualPositionOnlyWrittenPositionsPlaceTheGroup) {
    SoundPositioner* p = positioner(node, true);
    V3f position{0.0f}, velocity{0.0f};
    EXPECT_FALSE(placed("lantern.positional", position, velocity)) << "not placed at set-up";
    p->findProperty("positionX")->setValue(p, 8.0f);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(8.0f, 0.0f))) << "y is 0 before any position";
    p->findProperty("position")->setValue(p, V2f(1.0f, 2.0f));
    // Writing one coordinate keeps the other from the last written position: (1, 2) becomes (9,
    // 2), and then (9, -3) with the y below.
    p->findProperty("positionX")->setValue(p, 9.0f);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(9.0f, 2.0f)));
    p->findProperty("positionY")->setValue(p, -3.0f);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(9.0f, -3.0f)));
    node->setPosition(V2f(50.0f, 50.0f));
    // An update would take a following positioner to (50, 50); in manual mode it leaves the group
    // alone.
    p->update(UpdatePhase::PostRender);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(9.0f, -3.0f)));
}

TEST_F(SoundPositionerTest, WithoutManualPositionAWrittenPositionLastsUntilTheNextUpdate) {
    SoundPositioner* p = positioner(node);
    p->setPosition(V2f(-20.0f, 1.0f));
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(-20.0f, 1.0f)));
    // The update puts the group back on the node at (3, 4), in this phase as in the PostRender
    // phase used above.
    p->update(UpdatePhase::DebugDraw);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(3.0f, 4.0f)));
}

TEST_F(SoundPositionerTest, TwoPositionersShareTheGroupAndReleasingEitherDestroysIt) {
    SoundPositioner* first = positioner(node);
    SoundChannelGroup* g = group("lantern.positional");
    ASSERT_NE(nullptr, g);
    SoundPositioner* second = positioner(node);
    EXPECT_EQ(g, group("lantern.positional"));
    EXPECT_EQ(first->groupName(), second->groupName());
    // The group has no count of its users: it goes with the second positioner although the first
    // is still on the node.
    node->removeComponent(second, true);
    EXPECT_EQ(nullptr, group("lantern.positional"));
}

TEST_F(SoundPositionerTest, SpawnedPlacesTheGroupWhileInactive) {
    SoundPositioner* p = positioner(node);
    p->setActive(false);
    node->setPosition(V2f(30.0f, 40.0f));
    frame();
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(3.0f, 4.0f))) << "an inactive one doesn't follow";
    // The event handler places the group by itself, without an update and without regard to the
    // active flag.
    EventManager::instance().send(node, "spawned", nullptr);
    EXPECT_TRUE(near2(placedAt("lantern.positional"), V2f(30.0f, 40.0f)));
}

// Two nodes whose full names agree far beyond any fixed buffer keep groups
// of their own: releasing one positioner leaves the other's group and its
// sounds where they are.
TEST_F(SoundPositionerTest, LongFullNamesThatShareTheirStartGetGroupsOfTheirOwn) {
    // The two names differ only in their 301st character, so a group name cut to a shorter length
    // would be the same for both nodes.
    const std::string stem(300, 'n');
    Node* a = make((stem + "A").c_str());
    Node* b = make((stem + "B").c_str());
    SoundPositioner* pa = positioner(a);
    positioner(b);
    sample("beep");
    SoundEvent::Def def = named("", "beep");
    // A positional sound plays in the positional group of its own node, which ties this event to
    // the group of b's positioner.
    def.soundType = Sound::positional;
    SoundEvent* inB = attach(b, def);
    EXPECT_NE(pa->groupName(), inB->groupName());
    SoundChannelGroup* groupB = group((stem + "B.positional").c_str());
    ASSERT_NE(nullptr, groupB);
    a->removeComponent(pa, true);
    EXPECT_EQ(groupB, group((stem + "B.positional").c_str())) << "the other group lives on";
    inB->play(1.0f);
    // A play after the release shows that the group is still used for new sounds and not merely
    // still found by name.
    EXPECT_EQ(groupB, groupOf(*lastChannel(inB)));
}

} // namespace
} // namespace KestraneTest
