// The players' level state and the small level states beside it: the
// characters filed in the slots, their start positions and the one that
// takes part, the game cameras, the wind sounds, the zoom factor, the shard
// carrier's factors, the credits and the experimental level; and listeners
// that must not outlive their level state.
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <cmath>
#include <cstdlib>

#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/levels/CreditsLevel.h"
#include "Kestrane/levels/ExperimentalLevel.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/fluid/ForceGrid.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

// Returns null for a null node or when the search finds nothing. The static_cast is correct
// because the lookup goes by C's own type id, so what comes back can only be a C; C must therefore
// have its own s_componentType.
template <class C> C* componentOn(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(
        node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, Symbol(), false, false));
}

// Three characters for slots 0, 1 and 3; slots 2 and 4 have no node. Only bird0 carries a body and
// the two movements, which the wind and shard carrier tests read. bird1 and bird3 have just what
// is needed to be filed in a slot and to be left out of the game.
const char* const playerNodes =
    "\t<node name=\"bird0\" position=\"1.0 1.0\">\n"
    "\t\t<PlayableCharacter characterID=\"0\" /><BirdStateMachine /><Box2dBody /><BirdFlyingMovement />"
    "<BirdFoldMovement />\n"
    "\t</node>\n"
    "\t<node name=\"bird1\" position=\"2.0 2.0\"><PlayableCharacter characterID=\"1\" /><BirdStateMachine /></node>\n"
    "\t<node name=\"bird3\" position=\"3.0 3.0\"><PlayableCharacter characterID=\"3\" /><BirdStateMachine /></node>\n";

class CirrelanLevelTest : public GameLevelFixture {
protected:
    void SetUp() override {
        // The base fixture writes a package of its own that starts at "menu"; the one written at
        // the end of this method takes its place, so start() enters "flight". The player setup
        // comes before that, since level entry reads the slot assignment.
        GameLevelFixture::SetUp();
        TUL::Box2dManager::init();
        Game::resetPlayers();
        Game::assignPlayer(0, 0);
        Game::setPlayerDevice(0, 0);
        Game::setActivePlayerCount(1);
        // Both start positions of player 0 are here, far apart, so that the wrong choice shows in
        // the bird's position. "player-1startPosition" serves a slot that has no player, whose
        // index reads -1 and goes into the name as it is. The force grid is in this level alone.
        writeLevel("flight", std::string(playerNodes) +
                                 "\t<node name=\"player0startPosition\" position=\"-100.0 -50.0\" />\n"
                                 "\t<node name=\"player0startPositionSingleplayer\" position=\"100.0 50.0\" />\n"
                                 "\t<node name=\"player-1startPosition\" position=\"7.0 7.0\" />\n"
                                 "\t<node name=\"forceGrid\"><ForceGrid size=\"1000.0 1000.0\" /></node>\n",
                   true);
        writeLevel("sp_credits", playerNodes, false);
        writeLevel("plainStart", std::string(playerNodes) +
                                     "\t<node name=\"player0startPosition\" position=\"-100.0 -50.0\" />\n",
                   false);
        writePackage("Singleplayer", "flight",
                     {{"flight", "Singleplayer"}, {"plainStart", "Singleplayer"}, {"sp_credits", "Credits"},
                      {"lab", "Experiment"}, {"menu", "GameLevel"}});
    }
    void TearDown() override {
        // The base goes first because it shuts the level states down; the physics world has to
        // outlast the bodies that those levels loaded.
        GameLevelFixture::TearDown();
        TUL::Box2dManager::shutdown();
    }
    // Writes the two files of one level. The presence of "cameraDrc" in the config is what gives
    // the level a drc camera: "flight" has one although its "used" value is false, while a level
    // written without the element reports null.
    void writeLevel(const std::string& name, const std::string& nodes, bool drcCamera) {
        put("data/Kestrane/levels/" + name + ".objects.xml", "<root>\n" + nodes + "</root>\n");
        put("data/Kestrane/levels/" + name + ".config.xml",
            std::string("<root>\n\t<camera1><used value=\"true\" /></camera1>\n") +
                (drcCamera ? "\t<cameraDrc><used value=\"false\" /></cameraDrc>\n" : "") + "</root>\n");
    }
    static Game::CirrelanLevel* players() { return dynamic_cast<Game::CirrelanLevel*>(level()); }
    // A missing node or state machine also reads as not in the game, so a false result does not
    // prove that the character exists. The tests check the node separately.
    static bool inGame(const char* name) {
        const auto* machine = componentOn<Game::BirdStateMachine>(node(name));
        return machine && machine->isInGame;
    }
};

TEST_F(CirrelanLevelTest, ThePlayerZeroCharacterTakesPartAtItsStartTheOthersAreDeactivated) {
    int loaded = 0;
    void* payload = nullptr;
    struct Probe {
        int* count;
        void** payload;
    } probe{&loaded, &payload};
    // "playersLoaded" goes out inside the entry: listen through the level
    // start event, which the load sends first.
    start();
    Game::CirrelanLevel* level = players();
    ASSERT_NE(nullptr, level);
    // The first entry has already run inside start(), before anything could listen here. Leaving
    // and entering again by hand sends the event once more, now with the probe connected, which is
    // why the expected count is 1 and not 2.
    quietly([&] { level->onExit(); });
    TUL::EventManager::instance().getEvent(Symbol("playersLoaded"))->connect(&probe, [](void* self, void* data) {
        auto* p = static_cast<Probe*>(self);
        ++*p->count;
        *p->payload = data;
    });
    quietly([&] { level->onEnter(); });
    EXPECT_EQ(1, loaded);
    // The payload is compared as a bare address, so the sender has to pass the CirrelanLevel
    // pointer itself. A pointer to one of its bases could have a different address, and listeners
    // that cast the payload back would then misread it.
    EXPECT_EQ(static_cast<void*>(level), payload);

    EXPECT_TRUE(node("bird0")->isActive());
    EXPECT_FALSE(node("bird1")->isActive());
    EXPECT_FALSE(node("bird3")->isActive());
    EXPECT_TRUE(inGame("bird0"));
    EXPECT_FALSE(inGame("bird1"));
    EXPECT_FALSE(inGame("bird3"));
    // The kind's start position wins over the plain one.
    EXPECT_EQ(V2f(100.0f, 50.0f), node("bird0")->position());
    EXPECT_EQ(Game::playerInSlot(0)->getNode(), node("bird0"));
    EXPECT_EQ(Game::playerInSlot(1)->getNode(), node("bird1"));
    EXPECT_EQ(Game::playerInSlot(3)->getNode(), node("bird3"));
    // All three characters are filed in their slots, but the level's own list holds just those
    // that take part. Player 0 sits in slot 0, so the list has the single entry bird0.
    ASSERT_EQ(1u, level->players().size());
    EXPECT_EQ(node("bird0"), level->players()[0]->getNode());
    EXPECT_EQ(TUL::RenderManager::instance().camera(Symbol("camera1")), level->mainCamera());
    EXPECT_NE(nullptr, level->drcCamera());
    EXPECT_EQ(componentOn<TUL::ForceGrid>(node("forceGrid")), TUL::ForceGrid::global());

    // A slot without player 0 looks for the names made with -1.
    EXPECT_EQ(node("player-1startPosition"), level->findStartPosition(Game::playerInSlot(1)));
    EXPECT_EQ(node("player0startPositionSingleplayer"), level->findStartPosition(Game::playerInSlot(0)));

    // Without the kind's start position the plain one; without
    // "cameraDrc" the level runs.
    requestLevel("Singleplayer", "plainStart");
    EXPECT_EQ(V2f(-100.0f, -50.0f), node("bird0")->position());
    // The level has no drc camera here, so alignDrcCamera() and update() must both cope with a
    // null one. The two calls below have no expectation of their own; they pass by not crashing.
    EXPECT_EQ(nullptr, players()->drcCamera());
    players()->alignDrcCamera();
    players()->update();
}

// The level keeps its players and cameras from entry to exit; a character
// destroyed meanwhile must read as gone, not as the freed component.
TEST_F(CirrelanLevelTest, APlayerDestroyedWhileTheLevelRunsReadsAsGone) {
    start();
    Game::CirrelanLevel* level = players();
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(1u, level->players().size());
    ASSERT_NE(nullptr, level->players()[0]);
    // The component goes together with its node while the level still has it filed. The list must
    // keep its length, so that positions in it stay valid, and give null for the lost entry;
    // callers of players() therefore have to test each element.
    Node::destroy(node("bird0"), false);
    ASSERT_EQ(1u, level->players().size()) << "the slot stays filed";
    EXPECT_EQ(nullptr, level->players()[0]);
    // Both the frame update and the exit run over a list whose one entry is null. The exit must
    // still empty the list and drop both cameras.
    level->update();
    quietly([&] { level->onExit(); });
    EXPECT_TRUE(level->players().empty());
    EXPECT_EQ(nullptr, level->mainCamera());
    EXPECT_EQ(nullptr, level->drcCamera());
}

TEST_F(CirrelanLevelTest, LeavingResetsTheSlotsAndRestsTheDrcCamera) {
    start();
    Game::CirrelanLevel* level = players();
    ASSERT_NE(nullptr, level->drcCamera());
    // The drc camera's height follows from the main camera's viewport, so the viewport is fixed at
    // 720 first; with that value aligning gives y = 120. The resting height after exit is 80, and
    // the difference between the two shows that the exit really moved the camera.
    level->mainCamera()->viewportPixelSize.y = 720.0f;
    level->alignDrcCamera();
    EXPECT_EQ(V2f(0.0f, 120.0f), level->drcCamera()->position);
    // Taken before the exit because drcCamera() reads null afterwards. The camera itself is still
    // there, since onExit() is called directly and the scene stays loaded.
    TUL::Camera2D* drc = level->drcCamera();
    quietly([&] { level->onExit(); });
    EXPECT_EQ(V2f(0.0f, 80.0f), drc->position);
    for (TUL::u32 slot = 0; slot < Game::playerSlotCount; ++slot) {
        EXPECT_EQ(-1, Game::slotPlayerIndex(slot));
        EXPECT_EQ(nullptr, Game::playerInSlot(slot));
    }
    EXPECT_FALSE(level->windSounds().ambient.isPlaying());
    EXPECT_FALSE(level->windSounds().flight.isPlaying());
}

// The level's two wind loops as sounds of the manager, kept across the
// level's resource refresh.
void loadWindSounds(const KestraneTest::TempDir& dir) {
    // A failed ASSERT in a helper leaves the helper, not the test that called it. The sounds would
    // then be missing, and the checks on the level's sound names would fail next.
    ASSERT_TRUE(KestraneTest::writeToneWav(dir.file("wind.wav"), 300.0, 0.5, 22050));
    TUL::Sound::Definition definition;
    definition.path = FixedSymbol(dir.file("wind.wav").c_str());
    definition.loop = true;
    for (const char* name : {"windLoopAmbient", "windLoopFlight"})
        TUL::SoundManager::instance().create(FixedSymbol(name), definition)->setPersistent(true);
}

TEST_F(CirrelanLevelTest, TheWindSoundsStartSilentAndFollowTheWindAndTheSpeed) {
    KestraneTest::TempDir dir;
    // The sounds must exist before start(), because the level takes its two wind loops by name on
    // entry and they are checked right after it.
    loadWindSounds(dir);
    start();
    Game::CirrelanLevel* level = players();
    TUL::SoundManager& sound = TUL::SoundManager::instance();
    const Game::CirrelanLevel::WindSounds& wind = level->windSounds();
    TUL::AudioMixer& mixer = sound.mixer();
    EXPECT_EQ(Symbol("windLoopAmbient"), wind.ambient.soundName());
    EXPECT_EQ(sound.getChannelGroup(Symbol("environment")), mixer.group(wind.ambient.channelId()));
    EXPECT_EQ(Symbol("windLoopFlight"), wind.flight.soundName());
    EXPECT_EQ(sound.getChannelGroup(Symbol("windFlight")), mixer.group(wind.flight.channelId()));
    EXPECT_EQ(-1, mixer.loopCount(wind.ambient.channelId()));
    EXPECT_FALSE(wind.ambient.isPaused());
    EXPECT_FALSE(wind.flight.isPaused());
    EXPECT_EQ(20, mixer.priority(wind.ambient.channelId()));
    EXPECT_EQ(20, mixer.priority(wind.flight.channelId()));
    EXPECT_FLOAT_EQ(0.0f, wind.ambient.volume());
    EXPECT_FLOAT_EQ(0.0f, sound.getMasterFade());
    // From here the checks cover the sound graph the entry builds: one listener, and a
    // "windFlight" group below "sfx" with exactly one effect, an equalizer that is switched on.
    // The later steps read that equalizer to follow the speed.
    EXPECT_EQ(1, sound.numListeners());
    TUL::SoundChannelGroup* flight = sound.getChannelGroup(Symbol("windFlight"));
    ASSERT_NE(nullptr, flight);
    EXPECT_EQ(sound.getChannelGroup(Symbol("sfx")), mixer.parentOf(flight));
    ASSERT_EQ(1u, mixer.effectCount(flight));
    ASSERT_NE(nullptr, sound.getDsp(flight, TUL::SoundManager::parametricEqEffect));
    EXPECT_FALSE(mixer.effectBypass(sound.getDsp(flight, TUL::SoundManager::parametricEqEffect)));
    EXPECT_FLOAT_EQ(2.0f, sound.getDspParameter(flight, TUL::SoundManager::parametricEqEffect, 2));

    // At rest without wind: 0.015 and 0, never faster than 2/3 per second.
    float previous = wind.ambientVolume;
    // One frame may change the volume by at most 1/60 * 2/3, about 0.011, so 0.015 is reached on
    // the second frame. The 120 frames show that it then stays there without overshooting.
    for (int frame = 0; frame < 120; ++frame) {
        level->updateWindSounds(1.0f / 60.0f);
        EXPECT_LE(std::fabs(wind.ambientVolume - previous), (1.0f / 60.0f) * (2.0f / 3.0f) + 1e-6f);
        previous = wind.ambientVolume;
    }
    EXPECT_FLOAT_EQ(0.015f, wind.ambientVolume);
    EXPECT_FLOAT_EQ(0.015f, wind.ambient.volume());
    EXPECT_FLOAT_EQ(0.0f, wind.flightVolume);

    // At speed 60 the flight volume aims at 0.55 and the EQ centre at 4515.
    auto* body = componentOn<TUL::Box2dBody>(node("bird0"));
    ASSERT_NE(nullptr, body);
    // The speed is the length of the body's velocity, here 60. At the rate limit 0.55 takes about
    // 50 frames; the 600 frames leave the speed factor and the equalizer time to settle as well.
    // Only rises are checked, as the flight volume starts at 0.
    body->setVelocity(V2f(0.0f, 60.0f));
    previous = wind.flightVolume;
    for (int frame = 0; frame < 600; ++frame) {
        level->updateWindSounds(1.0f / 60.0f);
        EXPECT_LE(wind.flightVolume - previous, (1.0f / 60.0f) * (2.0f / 3.0f) + 1e-6f);
        previous = wind.flightVolume;
    }
    EXPECT_FLOAT_EQ(0.55f, wind.flightVolume);
    EXPECT_FLOAT_EQ(1.0f, wind.speedFactor);
    EXPECT_NEAR(4515.0f, sound.getDspParameter(flight, TUL::SoundManager::parametricEqEffect, 1), 0.01f);
    EXPECT_FLOAT_EQ(2.5f, sound.getDspParameter(flight, TUL::SoundManager::parametricEqEffect, 3));

    // Wind of strength 9 or more at the player: the ambient volume aims at 0.3.
    TUL::ForceGrid* grid = TUL::ForceGrid::global();
    ASSERT_NE(nullptr, grid);
    TUL::ForceGrid::Cell* cell = nullptr;
    // The cell handed back is the grid's own, not a copy, so writing to it changes the wind at the
    // bird's place. Moving the bird to another cell afterwards would take it out of this wind.
    ASSERT_TRUE(grid->findCell(node("bird0")->worldPosition(), &cell));
    // The length of (6, 8) is 10, above the limit of 9, so the target is the full 0.3.
    cell->staticForce = V2f(6.0f, 8.0f);
    // Stops part of the way to test the rate: 12 frames are 0.2 s, which adds 0.2 * 2/3 = 0.133
    // and gives about 0.148, still below 0.3. The remaining 0.152 takes some 14 frames, well
    // within the 60 that follow.
    for (int frame = 0; frame < 12; ++frame) level->updateWindSounds(1.0f / 60.0f);
    EXPECT_NEAR(0.015f + 0.2f * 2.0f / 3.0f, wind.ambientVolume, 1e-4f);
    for (int frame = 0; frame < 60; ++frame) level->updateWindSounds(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(0.3f, wind.ambientVolume);
    // Under water the speed does not count.
    componentOn<Game::BirdStateMachine>(node("bird0"))->switchToState(Symbol("underWater"));
    // The test has not touched the velocity since it set it to 60, so the fall to 0 has to come
    // from the state. From 0.55 it takes about 50 frames at the rate limit.
    for (int frame = 0; frame < 120; ++frame) level->updateWindSounds(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(0.0f, wind.flightVolume);
}

TEST_F(CirrelanLevelTest, MusicGetsOneBypassedLowpassAndSaveOptionsIsConnectedOnce) {
    start();
    TUL::SoundManager& sound = TUL::SoundManager::instance();
    TUL::SoundChannelGroup* music = sound.getChannelGroup(Symbol("music"));
    ASSERT_EQ(1u, sound.mixer().effectCount(music));
    ASSERT_NE(nullptr, sound.getDsp(music, TUL::SoundManager::lowpassEffect));
    EXPECT_TRUE(sound.mixer().effectBypass(sound.getDsp(music, TUL::SoundManager::lowpassEffect)));
    // Switched on by hand, as if play had left the filter active, so that the check after the
    // entries below shows that entering sets the bypass again and does not merely find it
    // unchanged.
    sound.setDspBypass(music, TUL::SoundManager::lowpassEffect, false);
    Game::CirrelanLevel* level = players();
    // One exit and then two entries in a row, the second without an exit between. Entry must find
    // what is already there: a further lowpass would filter the music twice, and a further
    // listener would save the options twice for one event.
    quietly([&] { level->onExit(); });
    quietly([&] { level->onEnter(); });
    quietly([&] { level->onEnter(); });
    ASSERT_EQ(1u, sound.mixer().effectCount(music));
    EXPECT_TRUE(sound.mixer().effectBypass(sound.getDsp(music, TUL::SoundManager::lowpassEffect)));
    TUL::Event* save = TUL::EventManager::instance().findEvent(Symbol::find("saveOptions"));
    ASSERT_NE(nullptr, save);
    EXPECT_EQ(1u, save->listenerCount());
    quietly([&] { save->send(nullptr); });
}

TEST_F(CirrelanLevelTest, TheZoomFactorPlacesThePlayersBoxBetweenTheCamerasSizes) {
    start();
    Game::CirrelanLevel* level = players();
    TUL::Camera2D camera("zoomProbe");
    camera.viewportPixelSize = V2f(1000.0f, 500.0f);
    camera.size = V2f(2000.0f, 1000.0f);
    camera.aspectRatio = 2.0f;
    Node* a = node("player0startPosition");
    Node* b = node("player0startPositionSingleplayer");
    Node* bird = node("bird0");
    // minSize = 1000 / 1000 * 0.1 = 0.1; maxSize = scale * 1000 / 500.
    struct Row {
        // Characters count only while they are in the game; the extra nodes count without
        // condition. Both go into one bounding box, whose size decides the factor.
        std::vector<Game::PlayableCharacter*> characters;
        std::vector<Node*> extra;
        // Changes maxSize alone: scale 1 gives 2, 200 gives 400 and 0.05 gives 0.1. The factor is
        // (size - minSize) / (maxSize - minSize) held between 0 and 1, so a box of size 200 is at
        // the far end for scale 1 and about halfway, 0.49987, for scale 200.
        float zoomScale;
        float expected;
    } rows[] = {
        {{}, {}, 1.0f, 0.0f},
        // One point: size 0, below minSize.
        {{}, {a}, 1.0f, 0.0f},
        // Box 200 x 100; size max(200, 100 * 2) = 200 > maxSize 2.
        {{}, {a, b}, 1.0f, 1.0f},
        {{}, {a, b}, 200.0f, (200.0f - 0.1f) / (400.0f - 0.1f)},
        // minSize equal to maxSize: minSize.
        {{}, {a, b}, 0.05f, 0.1f},
        // The player counts only while in the game.
        {{Game::playerInSlot(0)}, {b}, 200.0f, 0.0f},
        {{Game::playerInSlot(0)}, {a}, 200.0f, (200.0f - 0.1f) / (400.0f - 0.1f)},
        {{Game::playerInSlot(1)}, {a}, 200.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoomScale);
        EXPECT_NEAR(row.expected, level->zoomFactor(&camera, row.characters, row.extra, row.zoomScale), 1e-6f);
    }
    // The rows with the player of slot 0 rest on these two facts. The bird stands exactly on node
    // b, so paired with b it makes a box of size 0, and paired with a it makes the same 200 x 100
    // box as a and b do.
    EXPECT_TRUE(inGame("bird0"));
    EXPECT_EQ(V2f(100.0f, 50.0f), bird->worldPosition());
    // Without a camera there are no sizes to compare, and the factor is 0 even for a box that
    // would otherwise give 1.
    EXPECT_EQ(0.0f, level->zoomFactor(nullptr, {}, {a, b}, 1.0f));
    EXPECT_FLOAT_EQ(1.5f, level->primaryFactor());
    EXPECT_FLOAT_EQ(1.0f, level->secondaryFactor());
    level->levelHook();
}

TEST_F(CirrelanLevelTest, ShardCarrierFactorsScaleTheSavedValuesAndNeverCompound) {
    start();
    Node* bird = node("bird0");
    auto* flying = componentOn<Game::BirdFlyingMovement>(bird);
    auto* fold = componentOn<Game::BirdFoldMovement>(bird);
    ASSERT_NE(nullptr, flying);
    ASSERT_NE(nullptr, fold);
    // Read before any factor is applied; every expectation below is measured against these values.
    const float maxVelocity = flying->maxVelocity(), glide = flying->maxGlideVelocity(), impulse = flying->impulse();
    const float drop = fold->maxSpeed(), downward = fold->downwardForce();
    // The second pass repeats the same call and must give the same values. If the factors were
    // applied to the current values, the maximum velocity would be a quarter of the saved one
    // after two passes instead of half.
    for (int twice = 0; twice < 2; ++twice) {
        Game::applyShardCarrierFactors(bird, 0.5f, 0.25f, 2.0f, 0.1f);
        EXPECT_FLOAT_EQ(maxVelocity * 0.5f, flying->maxVelocity());
        EXPECT_FLOAT_EQ(glide * 0.25f, flying->maxGlideVelocity());
        EXPECT_FLOAT_EQ(impulse * 2.0f, flying->impulse());
        // The last factor drives two values of the fold movement at once, its maximum speed and
        // its downward force; the three before it each drive one value of the flying movement.
        EXPECT_FLOAT_EQ(drop * 0.1f, fold->maxSpeed());
        EXPECT_FLOAT_EQ(downward * 0.1f, fold->downwardForce());
    }
    Game::resetShardCarrierFactors(bird);
    EXPECT_FLOAT_EQ(maxVelocity, flying->maxVelocity());
    EXPECT_FLOAT_EQ(drop, fold->maxSpeed());
    // A carrier without fold movement: only the flight values change.
    componentOn<Game::BirdFlyingMovement>(bird)->setMaxVelocity(maxVelocity);
    // After this the fold pointer is dangling and must not be used again in this test.
    TUL::ComponentManager::freeComponents({fold});
    Game::applyShardCarrierFactors(bird, 0.5f, 1.0f, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(maxVelocity * 0.5f, flying->maxVelocity());
    // A null node is accepted and ignored. bird1 has neither movement and never had factors
    // applied, so resetting it must likewise do nothing.
    Game::applyShardCarrierFactors(nullptr, 0.5f, 1.0f, 1.0f, 0.1f);
    Game::resetShardCarrierFactors(node("bird1"));
}

TEST_F(CirrelanLevelTest, TheCreditsFlyARandomSlotsBirdAndRoundOverGoesToTheStartLevel) {
    start();
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        // The test draws the slot first and then seeds again, so the level repeats the same draw.
        // This holds only while the level's first rand() after seeding is the one that picks the
        // slot out of five; another draw earlier in the load would break the prediction.
        std::srand(seed);
        const int slot = std::rand() % 5;
        std::srand(seed);
        requestLevel("Credits", "sp_credits");
        SCOPED_TRACE(slot);
        auto* credits = dynamic_cast<Game::CreditsLevel*>(level());
        ASSERT_NE(nullptr, credits);
        EXPECT_EQ(Game::GameSym::Credits, credits->kind);
        EXPECT_EQ(slot, Game::playerSlot(false));
        EXPECT_EQ(0, Game::slotPlayerIndex(static_cast<TUL::u32>(slot)));
        for (const char* name : {"bird0", "bird1", "bird3"}) {
            // For slots 2 and 4 the scene has no bird, so all three nodes are expected to be
            // inactive and the credits run without a character.
            const bool taking = std::string(name) == "bird" + std::to_string(slot);
            EXPECT_EQ(taking, node(name)->isActive()) << name;
        }
    }
    // Not inside the event, which the credits' own components send: the
    // start level comes at the end of the frame, once.
    TUL::TaskManager& tasks = TUL::TaskManager::instance();
    // Works off whatever the level changes left behind, so that the count taken next is a steady
    // base and the one task added by "roundOver" can be told apart.
    quietly([&] { tasks.update(); });
    const TUL::u32 idle = tasks.liveCount();
    quietly([] {
        TUL::EventManager::instance().sendKey(Symbol("roundOver"), nullptr);
        TUL::EventManager::instance().sendKey(Symbol("roundOver"), nullptr);
    });
    // Two events were sent, yet the credits are still the current level and a single task waits.
    // Changing the level during the event would delete or leave components that are still in the
    // middle of sending it.
    EXPECT_NE(nullptr, dynamic_cast<Game::CreditsLevel*>(level()));
    EXPECT_EQ(idle + 1, tasks.liveCount());
    quietly([&] { tasks.update(); });
    EXPECT_EQ("Singleplayer.flight",
              std::string(TUL::GameStateManager::instance().stateMachine().getCurrentStateName().c_str()));
    // The start level opens as the program opens it: paused, on a main menu.
    EXPECT_TRUE(TUL::Tulvar::instance().isPaused());
    auto* start = dynamic_cast<Game::GameLevel*>(level());
    ASSERT_NE(nullptr, start);
    const std::string menu = start->menus.getCurrentStateName().c_str();
    EXPECT_TRUE(menu == "mainMenu" || menu == "editorMainMenu") << menu;
    // Undoes the pause that the start level brought, so that the rest of the test runs unpaused.
    quietly([] { TUL::Tulvar::instance().setPaused(false); });
    // Once the request has run, a later "roundOver" is heard again.
    requestLevel("Credits", "sp_credits");
    // The guard against a second request must be lifted once the task has run; if it stayed set,
    // this later event would be dropped and the credits would never end.
    quietly([&] {
        TUL::EventManager::instance().sendKey(Symbol("roundOver"), nullptr);
        tasks.update();
    });
    EXPECT_EQ("Singleplayer.flight",
              std::string(TUL::GameStateManager::instance().stateMachine().getCurrentStateName().c_str()));
}

TEST_F(CirrelanLevelTest, AnExperimentalLevelHidesTheLoadingScreenAndRunsWithoutOne) {
    start();
    requestLevel("Experiment", "lab");
    auto* lab = dynamic_cast<Game::ExperimentalLevel*>(level());
    ASSERT_NE(nullptr, lab);
    EXPECT_EQ(FixedSymbol("Experiment"), lab->kind);
    ASSERT_NE(nullptr, node("loadingScreen"));
    EXPECT_FALSE(node("loadingScreen")->isActive());
    writeMenusEnvironment();
    // The environment shared by all levels becomes empty, so levels loaded from now on have no
    // "loadingScreen" node. The experimental level is already current, so another level is entered
    // first, and the second entry must cope with finding no screen to hide.
    put("data/Kestrane/environments/menus.objects.xml", "<root />\n");
    requestLevel("GameLevel", "menu");
    requestLevel("Experiment", "lab");
    ASSERT_NE(nullptr, dynamic_cast<Game::ExperimentalLevel*>(level()));
    EXPECT_EQ(nullptr, node("loadingScreen"));

    Game::BrightnessConfigurationLevel brightness({FixedSymbol("sky")});
    EXPECT_EQ(FixedSymbol("BrightnessConfiguration"), brightness.kind);
    EXPECT_EQ(std::vector<FixedSymbol>{FixedSymbol("sky")}, brightness.environments);
}

// The game state manager deletes its level states when it rebuilds them;
// the listeners that stay connected after exit ("saveOptions" of the
// players' level, "roundOver" of the credits) must go with them.
TEST_F(CirrelanLevelTest, ListenersThatOutliveExitGoWithTheirLevelState) {
    start();
    requestLevel("Credits", "sp_credits");
    ASSERT_NE(nullptr, dynamic_cast<Game::CreditsLevel*>(level()));
    TUL::GameStateManager& states = TUL::GameStateManager::instance();
    // A package change: the states are rebuilt, the start level entered.
    quietly([&] {
        states.resetStates();
        states.stateMachine().changeState(states.defaultState());
    });
    // Both events go out after the old states are gone. A listener left behind would be called
    // with a deleted state, and one of the old credits could also ask for another level; the
    // current state must stay the start level.
    quietly([] {
        TUL::EventManager::instance().sendKey(Symbol("saveOptions"), nullptr);
        TUL::EventManager::instance().sendKey(Symbol("roundOver"), nullptr);
    });
    EXPECT_EQ("Singleplayer.flight", std::string(states.stateMachine().getCurrentStateName().c_str()));

    // States deleted while the credits' scene still runs: nothing that
    // stays connected may call into them afterwards.
    requestLevel("Credits", "sp_credits");
    TUL::EventManager& events = TUL::EventManager::instance();
    // Makes sure that each listener is really connected before the states go, since the zero
    // counts below would otherwise prove nothing.
    ASSERT_EQ(1u, events.getEvent(Symbol("roundOver"))->listenerCount());
    ASSERT_EQ(1u, events.getEvent(Symbol("saveOptions"))->listenerCount());
    // Serves as a key for the signal lookups and is never dereferenced, so it may still be
    // compared after the state is deleted. The assertion below confirms that it is the address the
    // pad signal was connected with.
    const void* credits = level();
    ASSERT_TRUE(TUL::InputSignals::onPadButtonPressed.isConnected(credits));
    // Deletes the states without an exit through a level change, so disconnecting has to happen in
    // their destruction.
    quietly([&] { states.reset(); });
    EXPECT_FALSE(TUL::InputSignals::onPadButtonPressed.isConnected(credits));
    EXPECT_FALSE(TUL::WindowSignals::focusLost.isConnected(credits));
    EXPECT_EQ(0u, events.getEvent(Symbol("roundOver"))->listenerCount());
    EXPECT_EQ(0u, events.getEvent(Symbol("saveOptions"))->listenerCount());
    // Sends everything the deleted states had been listening to, then unloads the scene that
    // outlived them. The unload comes last so that the nodes are still present during the events,
    // and it must not reach a deleted state either.
    quietly([&] {
        events.sendKey(Symbol("saveOptions"), nullptr);
        events.sendKey(Symbol("roundOver"), nullptr);
        events.sendKey(Symbol("pauseToggled"), nullptr);
        TUL::InputSignals::onPadButtonPressed.fire(0, 3);
        TUL::WindowSignals::focusLost.fire();
        TUL::SceneManager::instance().unload();
    });
}

} // namespace
} // namespace KestraneTest
