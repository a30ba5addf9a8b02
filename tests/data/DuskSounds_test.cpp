// The dusk level's sounds, loaded from the game's own data/ (copied into
// the test's working folder) through the game's level states and stepped
// by the engine's frame loop, with the sound manager on the silent device
// that mixes only when the test moves its clock. What plays is read from
// our own mixer: each sound event's channels, the sound they play and the
// channel group they play into. What the bird does and meets is heard
// where it happens (the splash at the pond, the blow at the thorns and in
// the storm, the gust in the updraft, the chimes of what it picks up, the
// gate's chime); the fires crackle while they burn; the level's wind loops
// play; and the music is the dusk's own piece on the dusk's own clock.
// Places come from the level's own nodes, never from numbers copied here.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <filesystem>
#include <optional>
#include <ostream>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/LightningArea.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "components/audio/MusicChunk.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/MusicManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/EngineFrameClock.h"
#include "support/TestPaths.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

template <class C> C* duskSoundComponent(Node* node, const char* instance = nullptr) {
    if (!node) return nullptr;
    return static_cast<C*>(node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true,
                                               instance ? Symbol::find(instance) : Symbol(), false, false));
}

// The names of the sounds a sound event's channels play at this moment,
// as the mixer has them.
std::vector<std::string> duskSoundsPlaying(const TUL::SoundEvent* event) {
    std::vector<std::string> names;
    if (!event) return names;
    for (const TUL::SoundChannel& channel : event->channels())
        if (channel.isPlaying()) names.push_back(channel.soundName().c_str());
    return names;
}

class DuskSoundsTest : public KestraneTest::DemoLevelFixture {
protected:
    DuskSoundsTest() { soundOnSilentManualMixer = true; }

    static TUL::Box2dBody* body(Node* of) { return duskSoundComponent<TUL::Box2dBody>(of); }
    // Puts the body there at rest.
    static void place(TUL::Box2dBody* body, V2f at) {
        body->teleport(at);
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    static TUL::SoundChannelGroup* groupOf(const TUL::SoundChannel& channel) {
        return TUL::SoundManager::instance().mixer().group(channel.channelId());
    }
    static TUL::SoundChannelGroup* group(const std::string& name) {
        return TUL::SoundManager::instance().getChannelGroup(Symbol(name.c_str()));
    }
    static bool plays(const TUL::SoundEvent* event, const char* sound) {
        for (const std::string& name : duskSoundsPlaying(event))
            if (name == sound) return true;
        return false;
    }

    // Where a case sends the bird, taken once: what it goes to may fly to
    // it.
    std::optional<V2f> birdTarget;
};

// What the bird does or meets, the sound event that answers it and the
// sound it plays. `cause` runs every frame until the sound is heard.
struct DuskSoundCase {
    const char* place;
    // The node of the sound event; empty: found by `find`.
    const char* holder;
    const char* instance;
    const char* sound;
    // Positional sounds play into the group of their node, others into the
    // group of their kind.
    const char* kindGroup;
    std::function<void(DuskSoundsTest&)> cause;
    std::function<TUL::SoundEvent*()> find;
};

void PrintTo(const DuskSoundCase& c, std::ostream* out) { *out << c.place; }

class DuskSoundsPlacesTest : public DuskSoundsTest, public testing::WithParamInterface<DuskSoundCase> {
public:
    using DuskSoundsTest::birdTarget;
    using DuskSoundsTest::body;
    using DuskSoundsTest::node;
    using DuskSoundsTest::place;
    using DuskSoundsTest::player;
};

TEST_P(DuskSoundsPlacesTest, WhatTheBirdDoesThereIsHeardThere) {
    const DuskSoundCase& c = GetParam();
    ASSERT_EQ("Singleplayer.dusk", level());
    auto event = [&]() -> TUL::SoundEvent* {
        return c.find ? c.find() : duskSoundComponent<TUL::SoundEvent>(node(c.holder), c.instance);
    };
    ASSERT_NE(nullptr, event()) << "no sound event at " << c.place;
    EXPECT_EQ(Symbol(c.sound), event()->sound());
    // What the level's start set going (the crate falling into the pond,
    // the first gust, a bolt) dies away first.
    ASSERT_TRUE(runUntil([&] { return !plays(event(), c.sound); }, 5.0)) << "never quiet";
    ASSERT_TRUE(runUntil([&] {
        c.cause(*this);
        return plays(event(), c.sound);
    }, 20.0)) << c.place << ": never heard";
    ASSERT_NE(nullptr, event());
    for (const TUL::SoundChannel& channel : event()->channels()) {
        if (!channel.isPlaying()) continue;
        ASSERT_NE(nullptr, groupOf(channel));
        if (c.kindGroup) {
            EXPECT_EQ(group(c.kindGroup), groupOf(channel));
        } else {
            // The node's own group, which its positioner moves with it.
            const std::string own = std::string(event()->getNode()->fullName().c_str()) + ".positional";
            EXPECT_EQ(group(own), groupOf(channel)) << own;
            EXPECT_NE(0u, channel.mode() & TUL::AudioMixer::mode3D) << "placed in the sound field";
        }
    }
}

TUL::SoundEvent* duskSoundOfFirstBolt() {
    Node* storm = Node::find(Symbol::find("storm"));
    auto* area = duskSoundComponent<Game::LightningArea>(storm);
    if (!area || area->bolts().empty()) return nullptr;
    return duskSoundComponent<TUL::SoundEvent>(Node::get(area->bolts().front()), "strike");
}

// The bird goes to the place each frame until the sound is heard; what
// lies near enough flies to it on its own.
std::function<void(DuskSoundsTest&)> duskSoundBirdAt(const char* where, V2f offset = V2f(0.0f, 0.0f)) {
    return [where, offset](DuskSoundsTest& t) {
        auto& self = static_cast<DuskSoundsPlacesTest&>(t);
        Node* target = self.node(where);
        if (!self.birdTarget && target) self.birdTarget = target->worldPosition() + offset;
        TUL::Box2dBody* bird = self.body(self.player());
        if (self.birdTarget && bird) self.place(bird, *self.birdTarget);
    };
}

const DuskSoundCase duskSoundCases[] = {
    {"the pond", "pond", "splash", "splash", nullptr, duskSoundBirdAt("pond"), nullptr},
    {"the thorns", "thorns", "hit", "hit", nullptr, duskSoundBirdAt("thorns", V2f(0.0f, 10.0f)), nullptr},
    {"the updraft", "updraft", "gust", "windGust", nullptr, [](DuskSoundsTest&) {}, nullptr},
    {"the storm", nullptr, "strike", "hit", nullptr, [](DuskSoundsTest&) {}, &duskSoundOfFirstBolt},
    {"a coin", "pickupChimes", "coin", "pickup", "sfx", duskSoundBirdAt("coin0"), nullptr},
    {"a sliver", "pickupChimes", "sliver", "pickup", "sfx", duskSoundBirdAt("sliver0"), nullptr},
    {"a shard", "shard0", "pickup", "pickup", nullptr,
     [](DuskSoundsTest& t) {
         auto& self = static_cast<DuskSoundsPlacesTest&>(t);
         auto* grabber = duskSoundComponent<Game::Grabber>(self.player());
         auto* shard = duskSoundComponent<Game::Grabable>(self.node("shard0"));
         if (!grabber || !shard || grabber->isGrabbing()) return;
         self.place(self.body(self.player()), self.node("shard0")->worldPosition() + V2f(0.0f, 40.0f));
         grabber->grab(shard, self.node("shard0")->worldPosition(), true);
     },
     nullptr},
    {"the gate", "exitChime", "exit", "exit", nullptr, duskSoundBirdAt("exitHome", V2f(-60.0f, 0.0f)), nullptr},
};

INSTANTIATE_TEST_SUITE_P(Dusk, DuskSoundsPlacesTest, testing::ValuesIn(duskSoundCases),
                         [](const testing::TestParamInfo<DuskSoundCase>& info) {
                             std::string name;
                             for (const char* p = info.param.place; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The fires: the torch that burns from the start crackles from the start,
// on a loop; the bush is silent until it catches at the torch, crackles
// while it burns and falls silent when the pond puts it out; the candle's
// small flame crackles too.
TEST_F(DuskSoundsTest, TheFiresCrackleWhileTheyBurn) {
    auto* torch = duskSoundComponent<TUL::SoundEvent>(node("torch"), "crackle");
    auto* bushSound = duskSoundComponent<TUL::SoundEvent>(node("bush"), "crackle");
    auto* candle = duskSoundComponent<TUL::SoundEvent>(node("candle"), "crackle");
    auto* bush = duskSoundComponent<Game::Burnable>(node("bush"));
    ASSERT_TRUE(torch && bushSound && candle && bush);
    EXPECT_TRUE(plays(torch, "fireCrackle"));
    EXPECT_TRUE(plays(candle, "fireCrackle"));
    EXPECT_FALSE(plays(bushSound, "fireCrackle"));
    // Past its length the crackle still plays: it loops.
    run(2.5);
    EXPECT_TRUE(plays(torch, "fireCrackle")) << "the crackle ended instead of looping";

    auto into = [&](const char* where) { place(body(node("bush")), node(where)->worldPosition() + V2f(0.0f, 10.0f)); };
    into("torch");
    ASSERT_TRUE(runUntil([&] { return bush->isBurning(); }, 2.0)) << "the torch never lit the bush";
    EXPECT_TRUE(runUntil([&] { return plays(bushSound, "fireCrackle"); }, 0.5)) << "the burning bush is silent";
    into("pond");
    ASSERT_TRUE(runUntil([&] { return !bush->isBurning(); }, 2.0)) << "the pond never put the bush out";
    EXPECT_TRUE(runUntil([&] { return !plays(bushSound, "fireCrackle"); }, 0.5)) << "the put-out bush crackles on";
    EXPECT_TRUE(plays(torch, "fireCrackle"));
}

// The level's wind: the level state's two wind loops play the dusk's
// wind sounds, on endless loops, into their groups.
TEST_F(DuskSoundsTest, TheLevelsWindLoopsPlayTheDusksWind) {
    auto* state = dynamic_cast<Game::CirrelanLevel*>(TUL::GameStateManager::instance().currentLevelState());
    ASSERT_NE(nullptr, state);
    const Game::CirrelanLevel::WindSounds& wind = state->windSounds();
    EXPECT_EQ(Symbol("windLoopAmbient"), wind.ambient.soundName());
    EXPECT_EQ(Symbol("windLoopFlight"), wind.flight.soundName());
    EXPECT_TRUE(wind.ambient.isPlaying());
    EXPECT_TRUE(wind.flight.isPlaying());
    EXPECT_EQ(group("environment"), groupOf(wind.ambient));
    EXPECT_EQ(group("windFlight"), groupOf(wind.flight));
    // Both loops are shorter than this: they play on.
    run(3.0);
    EXPECT_TRUE(wind.ambient.isPlaying());
    EXPECT_TRUE(wind.flight.isPlaying());
}

// The music: the dusk's chunk plays the dusk's two loops in turn, never the
// meadow's, on a clock of three beats to the bar at 90 a minute; through
// the gate the meadow's piece comes back on the meadow's clock.
TEST_F(DuskSoundsTest, TheMusicIsTheDusksOwnWaltzAndTheMeadowsComesBackHome) {
    TUL::MusicManager& clock = TUL::MusicManager::instance();
    EXPECT_FLOAT_EQ(90.0f, clock.bpm());
    EXPECT_EQ(3u, clock.beatsPerBar());
    auto* chunk = duskSoundComponent<TUL::MusicChunk>(node("music"));
    ASSERT_NE(nullptr, chunk);
    // Which loops sound, frame by frame, over two turns of the piece.
    std::vector<std::string> heard;
    auto listen = [&] {
        for (TUL::u32 i = 0; i < 2; ++i) {
            const TUL::SoundChannel& channel = chunk->channel(i);
            if (!channel.isPlaying()) continue;
            const std::string name = channel.soundName().c_str();
            if (heard.empty() || heard.back() != name) heard.push_back(name);
        }
    };
    EXPECT_TRUE(runUntil([&] {
        listen();
        return heard.size() >= 3;
    }, 20.0)) << "the piece never went round";
    ASSERT_FALSE(heard.empty());
    bool a = false, b = false;
    for (const std::string& name : heard) {
        EXPECT_TRUE(name == "duskA" || name == "duskB") << name << " is not the dusk's";
        a = a || name == "duskA";
        b = b || name == "duskB";
    }
    EXPECT_TRUE(a && b) << "both loops play in turn";
    // A loop lasts its two bars on this clock: three beats of 32000 samples.
    ASSERT_NE(nullptr, chunk->currentLoop());
    EXPECT_EQ(2u, chunk->currentLoop()->length);

    // Home through the gate.
    TUL::Box2dBody* bird = body(player());
    ASSERT_NE(nullptr, bird);
    place(bird, node("exitHome")->worldPosition() + V2f(-60.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return level() == "Singleplayer.demo"; }, 5.0)) << level();
    EXPECT_FLOAT_EQ(120.0f, clock.bpm());
    EXPECT_EQ(4u, clock.beatsPerBar());
    auto* meadow = duskSoundComponent<TUL::MusicChunk>(node("music"));
    ASSERT_NE(nullptr, meadow);
    EXPECT_TRUE(runUntil([&] {
        for (TUL::u32 i = 0; i < 2; ++i)
            if (meadow->channel(i).isPlaying()) {
                const std::string name = meadow->channel(i).soundName().c_str();
                return name == "meadowA" || name == "meadowB";
            }
        return false;
    }, 5.0)) << "the meadow's piece never came back";
}

} // namespace
