// The single-player level state on a real physics world: the player bird's
// environment, the player's placement (start node, saved position, a
// level-loading point, carried objects), the answer to a death, the HUD and
// the deserter's achievement; and levels that lack the HUD or, after a
// game over in the editor, the player.
#include "Kestrane/GameTags.h"
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/levels/SinglePlayerLevel.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/MouseDirection.h"
#include "components/logic/Store.h"
#include "components/rendering/BitmapFontLabel.h"
#include "networking/ScriptedClient.h"
#include "platform/System.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

// Looks the component up by the registered type id of C. A null node gives nullptr, so the result
// of a node lookup can be passed straight in. The cast is unchecked and relies on the id alone.
// text() asks for a BitmapFontLabel on nodes that declare a LocalizedLabel, so the search has to
// accept more than the exact type.
template <class C> C* levelComponentOn(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(
        node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, Symbol(), false, false));
}

// The player bird as its environment brings it.
const char* const hoopoe =
    "<root>\n"
    "\t<node name=\"thePlayer\" position=\"500.0 500.0\">\n"
    "\t\t<PlayableCharacter characterID=\"0\" /><Box2dBody gravityScale=\"0.0\" /><Health healthMax=\"80.0\" />\n"
    "\t\t<Pilot /><Grabber /><MouseDirection /><StoreBool name=\"hasForceField\" />\n"
    "\t</node>\n"
    "</root>\n";

// Builds the HUD subtree the levels share. The HUD node starts inactive so that a test can see the
// level switch it on, and every heart starts at x 0 and y 7, so a layout that sets x and leaves y
// alone can be told from one that moves both.
std::string hudNodes() {
    std::string hearts;
    // The name is the fixed text "heart_00" plus one digit, so this gives heart_000 to heart_009
    // and would break the three-digit pattern from the eleventh heart on.
    for (int i = 0; i < 10; ++i)
        hearts += "\t\t\t\t<node name=\"heart_00" + std::to_string(i) + "\" position=\"0.0 7.0\" />\n";
    return "\t<node name=\"modeHUD\">\n"
           "\t\t<node name=\"HUD\" active=\"false\">\n"
           "\t\t\t<node name=\"slivers\"><node name=\"label\"><LocalizedLabel /></node></node>\n"
           "\t\t\t<node name=\"coins\"><node name=\"label\"><LocalizedLabel /></node></node>\n"
           "\t\t\t<node name=\"shards\"><LocalizedLabel /></node>\n"
           "\t\t\t<node name=\"lives\">\n" +
           hearts +
           "\t\t\t</node>\n"
           "\t\t</node>\n"
           "\t\t<node name=\"HUDDebugLabel\"><LocalizedLabel /></node>\n"
           "\t</node>\n";
}

// Records events as "<event>" or "<event>:<payload node name>".
struct SpEventLog {
    std::vector<std::string> lines;
    // What one connection needs when its event fires: the log to write to, the text to write, and
    // whether the payload may be read as a Node.
    struct Hook {
        SpEventLog* log;
        std::string name;
        bool nodePayload;
    };
    // Held by pointer because the event manager keeps each Hook's raw address. Growing the vector
    // moves the unique_ptrs but not the hooks they own, so the connected addresses stay valid.
    std::vector<std::unique_ptr<Hook>> hooks;
    // Set nodePayload only for an event whose payload really is a Node, because the handler casts
    // the void pointer without a check. The handler captures nothing and gets its Hook back
    // through the self argument.
    void listen(TUL::Event* event, const char* name, bool nodePayload) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, name, nodePayload}));
        event->connect(hooks.back().get(), [](void* self, void* payload) {
            auto* hook = static_cast<Hook*>(self);
            std::string line = hook->name;
            // A null payload leaves the bare event name, so "respawnFinished" without a node is
            // recorded differently from "respawnFinished:thePlayer".
            if (hook->nodePayload && payload) line += std::string(":") + static_cast<Node*>(payload)->name().c_str();
            hook->log->lines.push_back(line);
        });
    }
    void global(const char* name, bool nodePayload = false) {
        listen(TUL::EventManager::instance().getEvent(Symbol(name)), name, nodePayload);
    }
    // Listens to the event as sent to this one node. The same name can be watched with global() at
    // the same time, and a test then sees from the number of lines which way it was sent.
    void onNode(Node* node, const char* name) {
        listen(TUL::EventManager::instance().getNodeEvent(node, name), name, false);
    }
    // Disconnects by hook address, the key used in listen(). It has to run before the log is
    // destroyed, since the event manager outlives the fixture and would otherwise call into freed
    // hooks. The recorded lines stay.
    void forget() {
        for (auto& hook : hooks) TUL::EventManager::instance().disconnectAll(hook.get());
    }
};

class SinglePlayerLevelTest : public GameLevelFixture {
protected:
    // Writes the levels and the package but does not start the game. Each test calls startGame()
    // itself, which leaves room to set progress, listeners or other levels beforehand.
    void SetUp() override {
        GameLevelFixture::SetUp();
        TUL::Box2dManager::init();
        Game::resetPlayers();
        // Without a user the level neither restores nor saves progress in these tests, so each one
        // starts from that state and names a user only where saving matters.
        TUL::SavegameManager::instance().user = FixedSymbol();
        put("data/Kestrane/environments/player_hoopoe.objects.xml", hoopoe);
        const std::string start = "\t<node name=\"player1startPosition\" position=\"30.0 40.0\" />\n";
        // The gate and player0startPosition stand away from player1startPosition at 30,40, so the
        // bird's position alone tells which node placed it.
        const std::string gate = "\t<node name=\"gate\" position=\"-60.0 10.0\" />\n"
                                 "\t<node name=\"player0startPosition\" position=\"-5.0 6.0\" />\n";
        // The crate can be grabbed only through its child "handle", and the rock has no Grabable
        // at all. Both stand far from the start node, so finding them beside the bird proves that
        // they were moved there.
        const std::string crate =
            "\t<node name=\"crate\" position=\"900.0 900.0\">\n"
            "\t\t<UniqueObject /><Box2dBody gravityScale=\"0.0\" />\n"
            "\t\t<node name=\"handle\" position=\"0.0 1.0\"><Grabable /></node>\n"
            "\t</node>\n"
            "\t<node name=\"rock\" position=\"800.0 800.0\"><UniqueObject /><Box2dBody gravityScale=\"0.0\" /></node>\n";
        const std::string shards = "\t<node name=\"s1\"><Shard /></node>\n\t<node name=\"s2\"><Shard /></node>\n";
        writeLevel("meadow", "menus", start + gate + crate + shards + hudNodes());
        writeLevel("falconry", "menus,player_falcon", start + hudNodes());
        // The Capacitor "other" is a decoy. Its charge of 3 lies inside the range that earns the
        // deserter's achievement, so code that read the first Capacitor instead of "killCounter"
        // would fail the rows with charge 0 and 7.
        writeLevel("sp_forst_destructor", "menus", start + hudNodes() +
                                                      "\t<node name=\"destructionDirector\">\n"
                                                      "\t\t<Capacitor name=\"other\" charge=\"3\" />\n"
                                                      "\t\t<Capacitor name=\"killCounter\" unchargeSpeed=\"0\" />\n"
                                                      "\t</node>\n");
        writeLevel("sp_forst_tutorial", "menus",
                   start + hudNodes() + "\t<node name=\"tutorialRespawnPosition\" position=\"7.0 8.0\" />\n");
        // Has neither a start node nor a HUD. It also serves as a stopover: entering it first
        // makes the next level load afresh.
        writeLevel("bare", "menus", "");
        writeSinglePlayerPackage("meadow");
    }
    // The listeners go first, while the event manager and the hooks both exist. The user and the
    // time scale live in singletons and would leak into the next test. Physics is shut down after
    // the base teardown, so bodies destroyed there still find their manager.
    void TearDown() override {
        events.forget();
        SteamClient::shutdown();
        TUL::SavegameManager::instance().user = FixedSymbol();
        TUL::Tulvar::instance().setTimeScale(1.0f);
        GameLevelFixture::TearDown();
        TUL::Box2dManager::shutdown();
    }

    // Writes the three files of a level and notes its name. The nodes go unchanged between the
    // root tags, so they must be well-formed by themselves. A level added after SetUp becomes part
    // of the package only when writeSinglePlayerPackage() is called again.
    void writeLevel(const std::string& name, const std::string& environments, const std::string& nodes) {
        put("data/Kestrane/levels/" + name + ".objects.xml", "<root>\n" + nodes + "</root>\n");
        put("data/Kestrane/levels/" + name + ".config.xml",
            "<root>\n\t<camera1><used value=\"true\" /></camera1>\n</root>\n");
        put("data/Kestrane/levels/" + name + ".desc.xml",
            "<root><kind value=\"Singleplayer\" /><envs value=\"" + environments + "\" /></root>");
        levels.push_back(name);
    }
    // Lists every name gathered in levels and loads the packages again, replacing what the manager
    // held. The start level is not added to the list by itself, so it has to have been written
    // with writeLevel() before. Call this ahead of startGame().
    void writeSinglePlayerPackage(const char* startLevel) {
        std::string names;
        // The comma goes in front of each name but the first: "meadow", then "meadow,falconry",
        // and so on.
        for (const std::string& level : levels) names += (names.empty() ? "" : ",") + level;
        put("data/Kestrane/packages/master.package.xml",
            std::string("<package friendlyName=\"Test\" startKind=\"Singleplayer\" startLevel=\"") + startLevel +
                "\" levels=\"" + names + "\" />");
        quietly([] {
            TUL::PackageManager::clear();
            TUL::PackageManager::loadAll();
            TUL::PackageManager::activateMasterPackage(false);
        });
    }
    // The real game object's states, the start level entered.
    void startGame() {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        states.setGame(&realGame);
        quietly([&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
        });
    }
    // The new level is current when this returns, and the tests read single() and player() right
    // after it. A change caused by a death or a "respawn" event is different: it waits for
    // endFrame().
    void enter(const char* level) {
        quietly([&] { TUL::GameStateManager::instance().requestLevel(Symbol("Singleplayer"), Symbol(level)); });
    }
    // Runs the tasks due now, as the end of a frame does.
    static void endFrame() {
        quietly([] { TUL::TaskManager::instance().update(); });
    }
    // Gives nullptr when there is no current state or when it is of another kind, so tests assert
    // on it before they use it.
    static Game::SinglePlayerLevel* single() {
        return dynamic_cast<Game::SinglePlayerLevel*>(TUL::GameStateManager::instance().currentLevelState());
    }
    static std::string currentState() {
        const TUL::LevelState* state = TUL::GameStateManager::instance().currentLevelState();
        return state ? std::string(state->kind.c_str()) + "." + state->levelName.c_str() : "(none)";
    }
    // Searched by name at each call, because loading a level replaces the node and a kept pointer
    // would dangle. It finds the node even when slot 0 has lost its player, so a node here does
    // not mean that somebody is playing it.
    static Node* player() { return node("thePlayer"); }
    static TUL::Box2dBody* playerBody() { return levelComponentOn<TUL::Box2dBody>(player()); }
    static Game::Health* playerHealth() { return levelComponentOn<Game::Health>(player()); }
    static std::string text(const char* path) {
        const auto* label = levelComponentOn<TUL::BitmapFontLabel>(node(path));
        return label ? label->text() : "(no label)";
    }
    // Compares each axis by itself with a tolerance of 0.001, which absorbs rounding between the
    // physics body and the node.
    static bool near(V2f a, V2f b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; }
    void respawn() {
        quietly([] { single()->respawn(); });
    }
    // Only sends the "death" event and leaves the health as it is. Whatever health, position or
    // lives a test sees afterwards is the handler's work.
    void die() {
        quietly([] { TUL::EventManager::instance().sendKey(Symbol("death"), nullptr); });
    }
    // The setting lives in the shared configuration and outlasts the level, which is why the tests
    // that switch it on switch it off again at their end.
    static void setHardMode(bool on) {
        TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
        config.setValueText(config.addValue("hardMode", "progress", Symbol(), true, true), on ? "true" : "false");
    }

    // The state manager is given this object's address in startGame(), so it must live as long as
    // the states do. Being a fixture member keeps it alive through TearDown().
    Game::DefaultGame realGame;
    std::vector<std::string> levels;
    SpEventLog events;
};

TEST_F(SinglePlayerLevelTest, EnteringBringsTheHoopoeAndPlacesPlayerZeroAtTheStartNode) {
    // An odd value left over from before, so that the 1.0 expected below can only come from
    // entering the level.
    TUL::Tulvar::instance().setTimeScale(0.25f);
    // Connected before startGame() because the entry itself is to be recorded. The player does not
    // exist yet, so only global events can be watched here.
    events.global("respawnFinished", true);
    events.global("spawn");
    startGame();
    Game::SinglePlayerLevel* level = single();
    ASSERT_NE(nullptr, level);
    EXPECT_EQ("Singleplayer.meadow", currentState());
    // The level file lists just "menus"; the bird's environment is appended on entry.
    EXPECT_EQ((std::vector<FixedSymbol>{FixedSymbol("menus"), FixedSymbol("player_hoopoe")}), level->environments);
    EXPECT_FLOAT_EQ(1.0f, TUL::Tulvar::instance().timeScale());
    ASSERT_NE(nullptr, player());
    EXPECT_EQ(player(), Game::playerInSlot(0)->getNode());
    EXPECT_EQ(0, Game::slotPlayerIndex(0));
    EXPECT_EQ(0, Game::playerDevice(false));
    EXPECT_EQ(1u, Game::activePlayerCount());
    EXPECT_TRUE(near(V2f(30.0f, 40.0f), playerBody()->position()));
    EXPECT_TRUE(near(V2f(30.0f, 40.0f), player()->position()));
    // The start node got "spawn", not the world; "respawnFinished" names the player.
    EXPECT_EQ((std::vector<std::string>{"respawnFinished:thePlayer"}), events.lines);
    EXPECT_TRUE(node("modeHUD.HUD")->isActive());

    // Entered again, the list keeps the one bird.
    enter("bare");
    // The detour through "bare" makes this a real second entry. A list that grew with each entry
    // would hold three environments now.
    enter("meadow");
    EXPECT_EQ(2u, single()->environments.size());
}

TEST_F(SinglePlayerLevelTest, RespawnSendsReviveToThePlayerAndSpawnToTheStartNode) {
    startGame();
    // Connected after startGame(), since the nodes exist only then. The global "spawn" listener
    // would add a second "spawn" line if the event went to the world too, and "saveGameLoaded"
    // must stay out of the list because no user is set. The comparison also fixes the order of the
    // three events.
    events.onNode(player(), "revive");
    events.onNode(node("player1startPosition"), "spawn");
    events.global("spawn");
    events.global("respawnFinished", true);
    events.global("saveGameLoaded");
    respawn();
    EXPECT_EQ((std::vector<std::string>{"revive", "spawn", "respawnFinished:thePlayer"}), events.lines);
}

TEST_F(SinglePlayerLevelTest, ALevelListingTheFalconLoadsTheHoopoeInItsPlace) {
    startGame();
    enter("falconry");
    ASSERT_NE(nullptr, single());
    EXPECT_EQ((std::vector<FixedSymbol>{FixedSymbol("menus"), FixedSymbol("player_hoopoe")}), single()->environments);
    EXPECT_NE(nullptr, player());
}

// A place on an axis is a place (a checkpoint or a gate may stand at x 0,
// a ledge at y 0); only the origin is the mark a save without a place
// leaves, as files of earlier versions hold it.
TEST_F(SinglePlayerLevelTest, ThePlayerStartsAtItsSavedPlaceInAUsersGameUnlessThePlaceIsTheOrigin) {
    struct Row {
        const char* level;
        bool user;
        V2f stored;
        V2f expected;
        int loadedEvents;
    };
    const Row rows[] = {
        {"meadow", true, V2f(3.0f, 4.0f), V2f(3.0f, 4.0f), 1},
        {"meadow", true, V2f(0.0f, 5.0f), V2f(0.0f, 5.0f), 1},
        {"meadow", true, V2f(5.0f, 0.0f), V2f(5.0f, 0.0f), 1},
        {"meadow", true, V2f(0.0f, -200.0f), V2f(0.0f, -200.0f), 1},
        {"meadow", true, V2f(0.0f, 0.0f), V2f(30.0f, 40.0f), 1},
        {"meadow", false, V2f(3.0f, 4.0f), V2f(30.0f, 40.0f), 0},
        // No start node: the world's origin.
        {"bare", false, V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0},
    };
    startGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level) + (row.user ? " user " : " no user ") + std::to_string(row.stored.x) +
                     "," + std::to_string(row.stored.y));
        enter(row.level);
        ASSERT_NE(nullptr, single());
        // The user is set only after the level is entered, and cleared again at the end of the
        // row, so that the respawn below is the one step that can use the stored place.
        TUL::SavegameManager::instance().user = row.user ? FixedSymbol("tester") : FixedSymbol();
        Game::progress.playerPosition = row.stored;
        Game::progress.health = 50.0f;
        // Three different values show where the health came from: 10 is the bird's current health,
        // 50 the saved one and 80 its maximum. The row stored at 3,4 with a user ends at 50, the
        // row at the origin at 80, and 10 would mean that nothing was set.
        playerHealth()->health = 10.0f;
        // Drops what earlier rows recorded, so that the count below belongs to this row's respawn.
        events.lines.clear();
        events.global("saveGameLoaded");
        respawn();
        EXPECT_TRUE(near(row.expected, playerBody()->position()))
            << playerBody()->position().x << "," << playerBody()->position().y;
        EXPECT_EQ(row.loadedEvents, static_cast<int>(events.lines.size()));
        // The saved health in a user's game; a start at the start position
        // revives the bird to its full health.
        const bool atSavedPlace = row.user && (row.stored.x != 0.0f || row.stored.y != 0.0f);
        EXPECT_FLOAT_EQ(atSavedPlace ? 50.0f : 80.0f, playerHealth()->health);
        TUL::SavegameManager::instance().user = FixedSymbol();
    }
}

TEST_F(SinglePlayerLevelTest, ALevelLoadingPointHandsOverVelocityAndHealthAndTheRecordEmpties) {
    startGame();
    TUL::SavegameManager::instance().user = FixedSymbol("tester");
    events.onNode(node("gate"), "spawn");
    events.onNode(player(), "revive");
    Game::LevelTransfer transfer;
    transfer.spawnNode = FixedSymbol("gate");
    transfer.velocity = V2f(2.0f, -1.0f);
    transfer.health = 250;
    transfer.mouseDirection = V2f(12.0f, -3.0f);
    Game::storeLevelTransfer(transfer);
    const std::string progressFile = sync() + "user.progress.xml";
    // Removed first, so that the file found at the end was written by this respawn and not by an
    // earlier step.
    std::remove(progressFile.c_str());
    respawn();
    EXPECT_TRUE(near(V2f(-60.0f, 10.0f), playerBody()->position()));
    EXPECT_TRUE(near(V2f(2.0f, -1.0f), playerBody()->velocity()));
    // The record's health beyond the bird's maximum: the maximum, the
    // record's value in the slot.
    EXPECT_FLOAT_EQ(80.0f, playerHealth()->health);
    EXPECT_FLOAT_EQ(250.0f, Game::playerSlots[0].health);
    // The record is good for one arrival. If it stayed, the next respawn would put the bird at the
    // gate again.
    EXPECT_TRUE(Game::loadLevelTransfer().spawnNode.empty());
    // The "spawn" comes from the gate. "revive" is listened for too and must be missing: a bird
    // that arrives from another level keeps its handed-over health and is not revived.
    EXPECT_EQ((std::vector<std::string>{"spawn"}), events.lines);
    EXPECT_TRUE(near(V2f(12.0f, -3.0f), levelComponentOn<TUL::MouseDirection>(player())->direction));
    EXPECT_TRUE(TUL::System::fileExists(progressFile.c_str())) << progressFile;
}

TEST_F(SinglePlayerLevelTest, ACarriedCreatureArrivesHeldAtTheCarryOffsetAndEarnsItsAchievementOnce) {
    TUL::StoreLayer::ScriptedStore* store = startScriptedClient();
    // The stats answer is queued in the scripted store and reaches the client only through
    // runCallbacks(). This is done before the game starts, so the achievement is requested from a
    // client that already has its stats.
    store->deliverStats(TUL::StoreLayer::resultOk);
    quietly([] { SteamClient::runCallbacks(); });
    startGame();
    Node* crate = node("crate");
    Node* rock = node("rock");
    ASSERT_NE(nullptr, crate);
    // The flag marks both objects as carried over from the last level, but only the crate gets the
    // creature tag. Two objects arrive and one achievement is expected, so the count shows that
    // the tag decides.
    crate->setTranscending(true);
    crate->addTags(TulvarGames::GameTag::creature, false);
    rock->setTranscending(true);
    // No spawn node is named here, so the bird falls back to the start node at 30,40 and the
    // carried objects are placed relative to that.
    Game::LevelTransfer transfer;
    transfer.velocity = V2f(4.0f, 1.0f);
    transfer.carryOffset = V2f(1.0f, -2.0f);
    transfer.grabValues[0] = 3;
    transfer.grabValues[1] = 9;
    transfer.carriedSubNode = FixedSymbol("handle");
    Game::storeLevelTransfer(transfer);
    respawn();
    quietly([] { SteamClient::runCallbacks(); });

    EXPECT_EQ(1u, store->count("SetAchievement ACH_TRANSCENDING_NODE"));
    EXPECT_FALSE(crate->transcending());
    EXPECT_FALSE(rock->transcending());
    // The start node plus the carry offset, 31,38. Both objects are expected at the same point,
    // whether or not they can be held.
    const V2f at = V2f(30.0f, 40.0f) + V2f(1.0f, -2.0f);
    EXPECT_TRUE(near(at, levelComponentOn<TUL::Box2dBody>(crate)->position()));
    EXPECT_TRUE(near(at, levelComponentOn<TUL::Box2dBody>(rock)->position()));
    EXPECT_TRUE(near(V2f(4.0f, 1.0f), levelComponentOn<TUL::Box2dBody>(crate)->velocity()));
    // The named part is held; the rock has nothing to grab.
    auto* grabber = levelComponentOn<Game::Grabber>(player());
    EXPECT_EQ(node("crate.handle"), grabber->grabbedNode());
    EXPECT_EQ(3, grabber->grabValues[0]);
    EXPECT_EQ(9, grabber->grabValues[1]);
    EXPECT_TRUE(levelComponentOn<Game::Grabable>(node("crate.handle"))->isGrabbedBy(player()));
    EXPECT_TRUE(levelComponentOn<Game::Pilot>(player())->isGrabbing());

}

// With a user, a life left in normal mode keeps the bird in its level, even if it was the last: 1
// life becomes 0 and "meadow" stays. With 0 lives it goes to "sp_forst_destructor". Hard mode goes
// there even with lives left. The tutorial is the exception while its respawn node is active.
// Without a user the level stays and nothing is saved, though a life is still taken.
TEST_F(SinglePlayerLevelTest, DeathTakesALifeAndReturnsToTheCheckpointByTheRules) {
    struct Row {
        bool hard;
        int lives;
        bool user;
        const char* level;
        bool tutorialNodeActive;
        int livesAfter;
        // The state current after the next frame's end.
        const char* after;
        bool saved;
    };
    const Row rows[] = {
        {false, 3, true, "meadow", true, 2, "Singleplayer.meadow", true},
        {false, 1, true, "meadow", true, 0, "Singleplayer.meadow", true},
        {false, 0, true, "meadow", true, 0, "Singleplayer.sp_forst_destructor", true},
        {false, 0, true, "sp_forst_tutorial", true, 0, "Singleplayer.sp_forst_tutorial", true},
        {false, 0, true, "sp_forst_tutorial", false, 0, "Singleplayer.sp_forst_destructor", true},
        {false, 0, false, "meadow", true, 0, "Singleplayer.meadow", false},
        {true, 3, true, "meadow", true, 2, "Singleplayer.sp_forst_destructor", true},
        {true, 1, true, "meadow", true, 0, "Singleplayer.sp_forst_destructor", true},
        {true, 1, false, "meadow", true, 0, "Singleplayer.meadow", false},
    };
    startGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.hard ? "hard " : "normal ") + std::to_string(row.lives) + " lives " +
                     (row.user ? "user " : "no user ") + row.level + (row.tutorialNodeActive ? "" : " (node off)"));
        TUL::SavegameManager::instance().user = FixedSymbol();
        // The row before may have ended in the very level this row needs. Passing through "bare"
        // gives it fresh nodes, including a tutorial node that is active again.
        enter("bare");
        enter(row.level);
        ASSERT_NE(nullptr, single());
        // Only the tutorial level has this node; for the other levels the lookup is null and the
        // flag in the row has no effect.
        if (Node* tutorial = node("tutorialRespawnPosition")) tutorial->setActive(row.tutorialNodeActive);
        setHardMode(row.hard);
        Game::progress.lives = row.lives;
        // The origin counts as no saved place, which keeps the 7,8 stored by the first tutorial
        // row from steering the rows after it.
        Game::progress.playerPosition = V2f(0.0f, 0.0f);
        playerHealth()->health = 5.0f;
        TUL::SavegameManager::instance().user = row.user ? FixedSymbol("tester") : FixedSymbol();
        const std::string progressFile = sync() + "user.progress.xml";
        std::remove(progressFile.c_str());
        die();
        EXPECT_EQ(row.livesAfter, Game::progress.lives);
        EXPECT_FLOAT_EQ(80.0f, playerHealth()->health);
        EXPECT_EQ(row.saved, TUL::System::fileExists(progressFile.c_str()));
        // Never inside the handler: one frame later.
        EXPECT_EQ(std::string("Singleplayer.") + row.level, currentState());
        // Both sides are made std::string so that the text is compared and not the pointers. A row
        // that ends where it began makes no claim about the position at this point.
        const bool leaves = std::string(row.after) != std::string("Singleplayer.") + row.level;
        if (leaves) {
            const V2f origin(0.0f, 0.0f);
            EXPECT_TRUE(near(origin, playerBody()->position()));
        }
        if (std::string(row.level) == "sp_forst_tutorial" && row.tutorialNodeActive) {
            EXPECT_TRUE(near(V2f(7.0f, 8.0f), Game::progress.playerPosition));
        }
        // Runs the level change that the death handler queued. The checks above see the state
        // before it, those below the state after.
        endFrame();
        EXPECT_EQ(row.after, currentState());
        // Back in the tutorial, the player stands at its respawn point.
        if (std::string(row.after) == "Singleplayer.sp_forst_tutorial") {
            EXPECT_TRUE(near(V2f(7.0f, 8.0f), playerBody()->position()));
        }
    }
    setHardMode(false);
}

// A level whose checkpoint burns keeps the bird after a death without
// lives: it comes back at the lit checkpoint (not at the origin, and not in
// the campaign's checkpoint level), the save keeps that place, and the
// level starts again with the bird there.
TEST_F(SinglePlayerLevelTest, DeathWithoutLivesBringsTheBirdBackToTheLitCheckpointOfTheLevel) {
    // The start node, the start fire, the checkpoint and the origin all lie at different places,
    // so each position checked below names the one source it can have come from.
    writeLevel("camp", "menus",
               "\t<node name=\"player1startPosition\" position=\"30.0 40.0\" />\n"
               "\t<node name=\"startFire\" position=\"-50.0 10.0\"><Burnable burningDuration=\"0\" />"
               "<SpawnPoint isStartPoint=\"true\" /></node>\n"
               "\t<node name=\"checkpoint\" position=\"70.0 80.0\"><Burnable burningDuration=\"0\" /><SpawnPoint /></node>\n" +
                   hudNodes());
    // The package written in SetUp() does not know "camp", so it is written and loaded again with
    // it as the start level.
    writeSinglePlayerPackage("camp");
    startGame();
    ASSERT_EQ("Singleplayer.camp", currentState());
    TUL::SavegameManager::instance().user = FixedSymbol("tester");
    Game::progress.lives = 0;
    // Only the start burns yet: a death brings the bird back there.
    playerBody()->teleport(V2f(500.0f, 500.0f));
    // No frame ends between this death and the next one, so the level is not reloaded in between
    // and the checkpoint lit below belongs to the same level.
    die();
    EXPECT_TRUE(near(V2f(-50.0f, 10.0f), playerBody()->position()));
    // The checkpoint catches fire: from now on the bird comes back there.
    levelComponentOn<Game::Burnable>(node("checkpoint"))->ignite(nullptr);
    // Moved away, set in motion and left without health, so that place, rest and full health after
    // the death must each have been restored by it.
    playerBody()->teleport(V2f(500.0f, 500.0f));
    playerBody()->setVelocity(V2f(3.0f, 4.0f));
    playerHealth()->health = 0.0f;
    die();
    EXPECT_TRUE(near(V2f(70.0f, 80.0f), playerBody()->position()));
    EXPECT_TRUE(near(V2f(0.0f, 0.0f), playerBody()->velocity()));
    EXPECT_FLOAT_EQ(80.0f, playerHealth()->health);
    EXPECT_TRUE(near(V2f(70.0f, 80.0f), Game::progress.playerPosition));
    // Read from the file, because the value in memory does not show that the save was written
    // after the place had been stored.
    EXPECT_NE(std::string::npos, syncFile("user.progress.xml").find("playerPosition=\"70.000000 80.000000\""))
        << syncFile("user.progress.xml");
    // The level starts again, the bird at the checkpoint the save names.
    const TUL::PoolHandle birdBefore = player()->handle();
    endFrame();
    EXPECT_EQ("Singleplayer.camp", currentState());
    ASSERT_NE(nullptr, player());
    EXPECT_FALSE(birdBefore == player()->handle()) << "the level was not loaded again";
    ASSERT_NE(nullptr, playerBody());
    EXPECT_TRUE(near(V2f(70.0f, 80.0f), playerBody()->position()));
}

// A package without the campaign's checkpoint level (the demo, a user's or
// a workshop package): a death with no lit checkpoint starts the level
// again with the bird at its start, never parked at the origin with the
// request dropped. Hard mode with lives left takes the same way.
TEST_F(SinglePlayerLevelTest, ADeathWhoseCheckpointLevelIsNotInThePackageStartsTheLevelAgainAtItsStart) {
    // Only the name leaves the package list; the level's files are still on disk. What decides is
    // therefore whether the package holds the level, not whether its file can be found.
    levels.erase(std::remove(levels.begin(), levels.end(), std::string("sp_forst_destructor")), levels.end());
    writeSinglePlayerPackage("meadow");
    startGame();
    // The two ways to the checkpoint level: normal mode with 0 lives, and hard mode with 1.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard mode, a life left" : "no life left");
        ASSERT_EQ("Singleplayer.meadow", currentState());
        setHardMode(hard);
        Game::progress.lives = hard ? 1 : 0;
        Game::progress.playerPosition = V2f(0.0f, 0.0f);
        TUL::SavegameManager::instance().user = FixedSymbol("tester");
        playerBody()->teleport(V2f(500.0f, 500.0f));
        const TUL::PoolHandle birdBefore = player()->handle();
        die();
        // Checked before the frame ends: the bird already stands at its start while the reload is
        // still waiting.
        EXPECT_TRUE(near(V2f(30.0f, 40.0f), playerBody()->position()));
        endFrame();
        EXPECT_EQ("Singleplayer.meadow", currentState());
        ASSERT_NE(nullptr, player());
        EXPECT_FALSE(birdBefore == player()->handle()) << "the level was not loaded again";
        ASSERT_NE(nullptr, playerBody());
        EXPECT_TRUE(near(V2f(30.0f, 40.0f), playerBody()->position()))
            << playerBody()->position().x << " " << playerBody()->position().y;
    }
    setHardMode(false);
}

TEST_F(SinglePlayerLevelTest, HardModeWithoutLivesStartsANewGameForAUser) {
    startGame();
    enter("bare");
    // Not the start level, and its respawn node is active. Ending in "meadow" thus rules out both
    // staying here and returning to the tutorial point.
    enter("sp_forst_tutorial");
    setHardMode(true);
    Game::progress.lives = 0;
    Game::progress.coins = 17;
    TUL::SavegameManager::instance().user = FixedSymbol("tester");
    die();
    // The slot is emptied inside the death handler, a frame before the level changes. Code that
    // runs in between must cope with a slot without a player.
    EXPECT_EQ(nullptr, Game::playerInSlot(0));
    endFrame();
    // The package's start level, the progress reset.
    EXPECT_EQ("Singleplayer.meadow", currentState());
    EXPECT_EQ(0, Game::progress.coins);
    setHardMode(false);
}

TEST_F(SinglePlayerLevelTest, AfterAGameOverWithoutAUserTheHandlersFindNoPlayerAndDoNothing) {
    startGame();
    setHardMode(true);
    Game::progress.lives = 0;
    die();
    // The slot is empty while the bird's node is still in the level, so events can still be sent
    // to it.
    ASSERT_EQ(nullptr, Game::playerInSlot(0));
    ASSERT_NE(nullptr, player());
    // The level plays on: every handler of the player finds nobody.
    Game::progress.lives = 2;
    die();
    // The death handler looks for the player before it takes a life, so the count stays at 2.
    EXPECT_EQ(2, Game::progress.lives);
    for (const char* event : {"damaged", "healed", "respawn"})
        quietly([&] { TUL::EventManager::instance().send(player(), event, nullptr); });
    respawn();
    endFrame();
    EXPECT_EQ("Singleplayer.meadow", currentState());
    quietly([] { single()->update(); });
    setHardMode(false);
}

TEST_F(SinglePlayerLevelTest, HeartsSpreadAroundTheMiddleAndHideInHardMode) {
    startGame();
    auto heart = [](int i) { return node(("modeHUD.HUD.lives.heart_00" + std::to_string(i)).c_str()); };
    Game::progress.lives = 4;
    quietly([] { single()->updateLives(); });
    // The hearts stand 37 apart and centred on 0: x = (i - (n - 1) / 2) * 37. With 4 lives, heart
    // 0 is at -1.5 * 37 = -55.5 and heart 1 at -0.5 * 37 = -18.5. A single heart lands on 0, as
    // checked further down.
    const float xs[] = {-55.5f, -18.5f, 18.5f, 55.5f};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i < 4, heart(i)->isActive());
        if (i < 4) {
            EXPECT_FLOAT_EQ(xs[i], heart(i)->position().x);
            EXPECT_FLOAT_EQ(7.0f, heart(i)->position().y);
        }
    }
    // "oneLifeUp" and "playerRevived" redraw them.
    Game::progress.lives = 1;
    quietly([] { TUL::EventManager::instance().sendKey(Symbol("oneLifeUp"), nullptr); });
    EXPECT_TRUE(heart(0)->isActive());
    EXPECT_FLOAT_EQ(0.0f, heart(0)->position().x);
    EXPECT_FALSE(heart(1)->isActive());
    setHardMode(true);
    Game::progress.lives = 4;
    // Four lives would show four hearts in normal mode, so having none active comes from hard mode
    // alone.
    quietly([] { TUL::EventManager::instance().sendKey(Symbol("playerRevived"), nullptr); });
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(heart(i)->isActive()) << i;
    setHardMode(false);
}

TEST_F(SinglePlayerLevelTest, TheHudCountsConsumedSliversCoinsAndShardsAndHidesTheDebugLabel) {
    startGame();
    Game::progress.coins = 42;
    quietly([] { single()->update(); });
    EXPECT_EQ("0", text("modeHUD.HUD.slivers.label"));
    EXPECT_EQ("42", text("modeHUD.HUD.coins.label"));
    EXPECT_FALSE(node("modeHUD.HUDDebugLabel")->isActive());
    // The shards have an update of their own, apart from update(). The 2 comes from the nodes s1
    // and s2 in the level.
    quietly([] { single()->updateShardCount(); });
    EXPECT_EQ("2 shards", text("modeHUD.HUD.shards"));

    TUL::UniqueObjectManager& uniques = TUL::UniqueObjectManager::instance();
    for (const char* path : {"meadow.a", "meadow.b", "meadow.c"})
        uniques.consume(identity("Singleplayer.meadow", path, "sliver"));
    // A consumed object of another type. A count that ignored the type would show 4 slivers
    // instead of 3.
    uniques.consume(identity("Singleplayer.meadow", "meadow.d", "coin"));
    quietly([] { single()->update(); });
    EXPECT_EQ("3", text("modeHUD.HUD.slivers.label"));
}

TEST_F(SinglePlayerLevelTest, ALevelWithoutHudPlaysOnAndSaysSoOncePerEntry) {
    startGame();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Called directly instead of through enter(), because this test wants to read what the entry
    // prints.
    TUL::GameStateManager::instance().requestLevel(Symbol("Singleplayer"), Symbol("bare"));
    // Each of these steps, like the life event and the shard count after them, reaches for the
    // HUD. They give the message several chances to appear a second time.
    for (int frame = 0; frame < 3; ++frame) single()->update();
    Game::progress.lives = 3;
    TUL::EventManager::instance().sendKey(Symbol("oneLifeUp"), nullptr);
    single()->updateShardCount();
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(nullptr, player());
    const std::string line = "has no modeHUD";
    const std::size_t first = said.find(line);
    EXPECT_NE(std::string::npos, first) << said;
    // The search goes on one character after the first hit. Had there been no hit, npos + 1 wraps
    // to 0 and the text is merely searched again from its start.
    EXPECT_EQ(std::string::npos, said.find(line, first + 1)) << said;
}

TEST_F(SinglePlayerLevelTest, RespawnAndHealthEventsOfThePlayer) {
    startGame();
    playerHealth()->health = 33.0f;
    quietly([] { TUL::EventManager::instance().send(player(), "damaged", nullptr); });
    EXPECT_FLOAT_EQ(33.0f, Game::playerSlots[0].health);
    playerHealth()->health = 44.0f;
    quietly([] { TUL::EventManager::instance().send(player(), "healed", nullptr); });
    EXPECT_FLOAT_EQ(44.0f, Game::playerSlots[0].health);

    // Kept only for the comparison before the frame ends. After the reload it points to a node
    // that is gone and must not be used.
    Node* before = player();
    quietly([] { TUL::EventManager::instance().send(player(), "respawn", nullptr); });
    EXPECT_EQ(before, player());
    endFrame();
    // The level was loaded again: a new player.
    EXPECT_EQ("Singleplayer.meadow", currentState());
    ASSERT_NE(nullptr, player());
    EXPECT_TRUE(near(V2f(30.0f, 40.0f), playerBody()->position()));
}

TEST_F(SinglePlayerLevelTest, QuittingTheDestructorDesertsForOneToSixKills) {
    TUL::StoreLayer::ScriptedStore* store = startScriptedClient();
    store->deliverStats(TUL::StoreLayer::resultOk);
    quietly([] { SteamClient::runCallbacks(); });
    startGame();
    struct Row {
        const char* level;
        int charge;
        bool deserts;
    };
    // Both edges of the range are covered: 0 and 7 do not count, 1 and 6 do. "meadow" has no
    // director, so quitting it earns nothing whatever the row's charge is.
    const Row rows[] = {{"sp_forst_destructor", 0, false}, {"sp_forst_destructor", 1, true},
                        {"sp_forst_destructor", 6, true},  {"sp_forst_destructor", 7, false},
                        {"meadow", 3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " " + std::to_string(row.charge));
        // The store keeps counting over all rows, so each row compares against the count it
        // started with.
        const std::size_t before = store->count("SetAchievement ACH_DESERTER");
        enter("bare");
        enter(row.level);
        if (Node* director = node("destructionDirector")) {
            TUL::f32 charge = static_cast<TUL::f32>(row.charge);
            // The property is handed over by address as an f32, so the int of the row is converted
            // first. Naming "killCounter" is needed because the node has two Capacitors.
            director->setNamedComponentProperty("Capacitor", "killCounter", "charge", &charge);
        }
        quietly([] { single()->onQuit(); });
        quietly([] { SteamClient::runCallbacks(); });
        EXPECT_EQ(row.deserts ? 1u : 0u, store->count("SetAchievement ACH_DESERTER") - before);
    }
}

TEST_F(SinglePlayerLevelTest, ThePlayersForceFieldStoreTakesTheSavedIncals) {
    // Set before startGame(), because the store is filled while the level is entered.
    Game::progress.incals = true;
    startGame();
    // Looked up by name as well as by type, since a StoreBool is a general holder and its name is
    // what tells one from another.
    auto* store = static_cast<TUL::StoreBool*>(player()->findComponent(
        static_cast<TUL::u16>(TUL::StoreBool::s_componentType.id), false, Symbol::find("hasForceField"), false, false));
    ASSERT_NE(nullptr, store);
    EXPECT_TRUE(store->value);
}


TEST_F(SinglePlayerLevelTest, TheCharacterAcquiresTheStartPositionTheLevelNamesOnlyWithAPlayer) {
    startGame();
    playerBody()->teleport(V2f(100.0f, 100.0f));
    EXPECT_TRUE(player()->callComponentCallback("PlayableCharacter", "acquireStartPosition"));
    // Player 0 plays on device 0: "player0startPosition".
    EXPECT_TRUE(near(V2f(-5.0f, 6.0f), playerBody()->position()));
    playerBody()->teleport(V2f(100.0f, 100.0f));
    // An index of -1 leaves the slot without a player while the node and its component remain. The
    // callback can still be called, but the bird must stay at 100,100.
    Game::playerSlots[0].playerIndex = -1;
    EXPECT_FALSE(levelComponentOn<Game::PlayableCharacter>(player())->hasPlayer());
    player()->callComponentCallback("PlayableCharacter", "acquireStartPosition");
    EXPECT_TRUE(near(V2f(100.0f, 100.0f), playerBody()->position()));
}

} // namespace
} // namespace KestraneTest
