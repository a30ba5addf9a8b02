// The game-wide state: the progress file as the save games write and read
// it, the player slots and the player table, the level transfer record,
// and the shared queries about health, grabbing and the sliver direction.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/logic/Store.h"
#include "core/ProgressTestSupport.h"
#include "core/gameManagement/LevelState.h"
#include "support/FileFaults.h"
#include "support/UnusableValues.h"
#include "support/Quietly.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Node;
using TUL::SavegameManager;
using TUL::Symbol;
using TUL::V2f;
using TUL::V4f;
namespace Game = TulvarGames;

// The state under test is global: the progress record, the slot table, the transfer record and the
// singletons of the save games and the state machine. Each test therefore starts with the game
// state connected, and the teardown puts back every part a test may have changed, or one test's
// player or coins would show up in the next.
class GameStateTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        Game::initGameState();
    }
    // The game state is released first, so its listeners are gone before the rest is put back. A
    // test may have pointed the state machine at a LevelState on its own stack, so that pointer
    // has to be cleared here. The base teardown comes last, the reverse of SetUp.
    void TearDown() override {
        Game::releaseGameState();
        TUL::GameStateManager::instance().stateMachine().current = nullptr;
        Game::assignPlayer(0, 0);
        Game::setPlayerDevice(0, 0);
        Game::setActivePlayerCount(0);
        Game::resetPlayers();
        Game::resetProgress();
        ProgressFixture::TearDown();
    }

    static std::string progressPath() { return sync() + "user.progress.xml"; }
    static std::string progressFile() { return syncFile("user.progress.xml"); }
    // The text goes into the root element as it is, so callers supply whole name="value" pairs
    // with their own quotes. Nothing is checked here, which lets a test write values the game
    // itself would not produce.
    static void writeProgress(const std::string& attributes) {
        putAt(progressPath(), "<root " + attributes + " />\n");
    }

    // The component is made without a def, so it starts with its own defaults. A caller that needs
    // other values sets the fields or reads in a def afterwards, as sliverContainer does.
    template <class C> static C* add(Node* node) {
        return static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    }
    static Node* nodeAt(const char* name, V2f position) {
        Node* node = Node::create(name, Symbol("level"));
        node->setPosition(position);
        return node;
    }
    // A sliver container of capacity 3 at the position whose records hold
    // `filed` slivers.
    static Game::SliverContainer* sliverContainer(const char* name, V2f position, TUL::u32 filed) {
        Node* node = nodeAt(name, position);
        auto* unique = add<TUL::UniqueObject>(node);
        TUL::UniqueObject::Def identityDef;
        identityDef.originalPath = TUL::FixedSymbol(name);
        identityDef.originalLevel = TUL::FixedSymbol("K.a");
        // The identity has to be in place before slivers are filed, because the records are keyed
        // by it: the loop below passes unique->identity() as the container that owns them.
        unique->readDef(&identityDef, true);
        auto* container = add<Game::SliverContainer>(node);
        Game::SliverContainer::Def def;
        def.templateName = Symbol("sliver");
        def.capacity = 3;
        container->readDef(&def, true);
        node->raiseComponentStage(unique);
        node->raiseComponentStage(container);
        // Each sliver gets its own name (sliver0, sliver1, ...), so each is filed as a separate
        // record. With the capacity of 3, filed = 3 makes the container full and filed = 2 leaves
        // room for one more.
        for (TUL::u32 i = 0; i < filed; ++i)
            TUL::UniqueObjectManager::instance().storeInContainer(
                unique->identity(), identity("K.a", ("sliver" + std::to_string(i)).c_str(), "sliver"));
        return container;
    }
    // The player's bird in slot 0, filed and assigned to player 0.
    static Node* playerAt(V2f position) {
        // Two steps make a current player: registerPlayer files the character under its
        // characterID, here the default that means slot 0, and assignPlayer ties player 0 to that
        // slot. With only one of them currentPlayerNode finds nothing.
        Node* node = nodeAt("bird", position);
        Game::registerPlayer(add<Game::PlayableCharacter>(node));
        Game::assignPlayer(0, 0);
        return node;
    }
    // Distinct values that no default or reset gives.
    static void setKnownProgress() {
        // expectKnownProgress compares with these same literals, so the two must be changed
        // together. The last level is not set here; a test that cares about it calls setLastLevel
        // itself.
        Game::progress.playerPosition = V2f(1.0f, 2.0f);
        Game::progress.health = 50.0f;
        Game::progress.lives = 4;
        Game::progress.coins = 6;
        Game::progress.incals = true;
        Game::progress.hasFinishedGame = true;
    }
    static void expectKnownProgress() {
        EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition);
        EXPECT_EQ(50.0f, Game::progress.health);
        EXPECT_EQ(4, Game::progress.lives);
        EXPECT_EQ(6, Game::progress.coins);
        EXPECT_TRUE(Game::progress.incals);
        EXPECT_TRUE(Game::progress.hasFinishedGame);
    }
    // The qualified name matters: without it the call would find this member again and recurse
    // without end.
    template <class Work> static void quietly(Work&& work) { KestraneTest::quietly(work); }
};

TEST_F(GameStateTest, AResetProgressWithoutAPlayerSavesTheDefaults) {
    // The record is filled with other values first, so the defaults in the file can only come from
    // the reset and not from a record nobody had touched.
    setKnownProgress();
    Game::resetProgress();
    Game::saveProgress();
    EXPECT_EQ(fixture("progress/game-progress-reset.xml"), progressFile());
    // What an empty last level reads back as: none.
    Game::setLastLevel(FixedSymbol("x"), FixedSymbol("K"));
    // The last level was just set to x and K, so the empty names below prove that the load
    // overwrites them, in the progress record and in the save games' own copy.
    Game::loadProgress();
    EXPECT_TRUE(Game::progress.lastLevelName.empty());
    EXPECT_TRUE(Game::progress.lastLevelKind.empty());
    EXPECT_TRUE(SavegameManager::instance().lastLevelName.empty());
}

TEST_F(GameStateTest, TheSaveTakesThePlayersStateAndALoadGivesEveryValueBack) {
    Node* bird = playerAt(V2f(12.5f, -3.0f));
    add<Game::Health>(bird)->health = 42.5f;
    // The saved flag incals comes from this store on the player's node, found by the name
    // hasForceField. Lives, coins and hasFinishedGame have no source on the node and are taken
    // from the progress record, which is why they are set there directly.
    auto* store = add<TUL::StoreBool>(bird);
    store->setName(Symbol("hasForceField"));
    store->value = true;
    Game::progress.lives = 3;
    Game::progress.coins = 17;
    Game::progress.hasFinishedGame = true;
    TUL::LevelState level(Symbol("a"), Symbol("K"), {});
    TUL::GameStateManager::instance().stateMachine().current = &level;

    Game::saveProgress();
    // The whole text is compared, so the order of the attributes and the six decimals of the
    // floats are part of what is fixed here.
    EXPECT_EQ("<root playerPosition=\"12.500000 -3.000000\" health=\"42.500000\" lives=\"3\" coins=\"17\" "
              "incals=\"true\" lastLevelName=\"a\" lastLevelKind=\"K\" hasFinishedGame=\"true\" />\n",
              progressFile());
    // Saving also copies what it gathered from the player back into the progress record: these
    // three were never assigned in this test, only on the bird and its components.
    EXPECT_EQ(V2f(12.5f, -3.0f), Game::progress.playerPosition);
    EXPECT_EQ(42.5f, Game::progress.health);
    EXPECT_TRUE(Game::progress.incals);

    // As a new run has it, then loaded.
    Game::resetProgress();
    // The last level is held in two places, the progress record and the savegame manager. Both are
    // emptied, so the checks below show that the load fills both.
    SavegameManager::instance().reset();
    Game::loadProgress();
    EXPECT_EQ(V2f(12.5f, -3.0f), Game::progress.playerPosition);
    EXPECT_EQ(42.5f, Game::progress.health);
    EXPECT_EQ(3, Game::progress.lives);
    EXPECT_EQ(17, Game::progress.coins);
    EXPECT_TRUE(Game::progress.incals);
    EXPECT_TRUE(Game::progress.hasFinishedGame);
    EXPECT_EQ(FixedSymbol("a"), Game::progress.lastLevelName);
    EXPECT_EQ(FixedSymbol("K"), Game::progress.lastLevelKind);
    EXPECT_EQ(FixedSymbol("a"), SavegameManager::instance().lastLevelName);
    EXPECT_EQ(FixedSymbol("K"), SavegameManager::instance().lastLevelKind);
    EXPECT_TRUE(Game::hasLivesLeft());
}

// The checkpoints lit and the coins taken in a game are kept by its save:
// a game continued later has them as it left them. A place without its
// name is left out with a line in the log; a place written twice is one.
TEST_F(GameStateTest, TheLitCheckpointsAndTakenCoinsComeBackWithTheSave) {
    Game::progress.litCheckpoints = {"dusk:startCamp", "dusk:checkpoint"};
    Game::progress.takenCoins = {"demo:coin0", "dusk:coinBox#2"};
    Game::saveProgress();
    Game::resetProgress();
    EXPECT_TRUE(Game::progress.litCheckpoints.empty() && Game::progress.takenCoins.empty());
    Game::loadProgress();
    EXPECT_EQ((std::vector<std::string>{"dusk:startCamp", "dusk:checkpoint"}), Game::progress.litCheckpoints);
    EXPECT_EQ((std::vector<std::string>{"demo:coin0", "dusk:coinBox#2"}), Game::progress.takenCoins);

    // Five entries give two log lines: the two without a usable name are reported, while the
    // repeat of demo:coin1 is dropped without a line. The dusk entries loaded before are gone
    // afterwards, so a load replaces the lists and does not add to them.
    putAt(progressPath(), "<root><litCheckpoint at=\"demo:startCamp\" /><litCheckpoint /><takenCoin at=\"\" />"
                          "<takenCoin at=\"demo:coin1\" /><takenCoin at=\"demo:coin1\" /></root>\n");
    const std::vector<std::string> lines = errorLinesOf([] { Game::loadProgress(); });
    EXPECT_EQ(2u, lines.size());
    EXPECT_EQ(std::vector<std::string>{"demo:startCamp"}, Game::progress.litCheckpoints);
    EXPECT_EQ(std::vector<std::string>{"demo:coin1"}, Game::progress.takenCoins);
}

TEST_F(GameStateTest, WithoutHealthOrStoreThePlayersSaveKeepsTheStoredValues) {
    // This bird has neither a Health nor the hasForceField store, so the position is the one value
    // the save can take from it. Health 50 and incals true must survive from the record and not
    // fall back to a default.
    playerAt(V2f(0.0f, 5.0f));
    setKnownProgress();
    Game::saveProgress();
    EXPECT_EQ(V2f(0.0f, 5.0f), Game::progress.playerPosition);
    EXPECT_EQ(50.0f, Game::progress.health);
    EXPECT_TRUE(Game::progress.incals);
    const std::string saved = progressFile();
    EXPECT_NE(std::string::npos, saved.find("health=\"50.000000\" lives=\"4\" coins=\"6\" incals=\"true\"")) << saved;
}

TEST_F(GameStateTest, TheSaveGamesLoadSaveAndResetTheProgressUntilReleased) {
    SavegameManager& saves = SavegameManager::instance();
    auto load = [&] { quietly([&] { saves.load(); }); };
    auto save = [&] { quietly([&] { EXPECT_TRUE(saves.save(nullptr)); }); };
    auto erase = [&] { quietly([&] { saves.resetActiveProgress(); }); };
    // The user is chosen before any load or save, as the progress file belongs to a user; the path
    // used here begins with "user.".
    quietly([&] { saves.setUser(Symbol("player")); });

    writeProgress("lives=\"5\" lastLevelName=\"b\" lastLevelKind=\"K\"");
    load();
    EXPECT_EQ(5, Game::progress.lives);
    EXPECT_EQ(FixedSymbol("b"), saves.lastLevelName);
    // The value is changed only in the record. That it reaches the file through saves.save() shows
    // that the save event runs saveProgress.
    Game::progress.coins = 9;
    save();
    EXPECT_NE(std::string::npos, progressFile().find("coins=\"9\"")) << progressFile();
    erase();
    EXPECT_EQ(0, Game::progress.lives);
    EXPECT_EQ(0, Game::progress.coins);

    // After the release the same three operations must pass the progress by: the load leaves lives
    // at the 0 of the erase, the save does not write the 9 coins, and the erase does not clear
    // them.
    Game::releaseGameState();
    writeProgress("lives=\"5\"");
    load();
    EXPECT_EQ(0, Game::progress.lives);
    Game::progress.coins = 9;
    save();
    EXPECT_EQ(std::string::npos, progressFile().find("coins")) << progressFile();
    erase();
    EXPECT_EQ(9, Game::progress.coins);
    // Connected once however often init runs.
    Game::initGameState();
    Game::initGameState();
    // The counter listens to the event itself, so the expected 2 is the counter plus one
    // connection of the game. A second connection from the repeated init would make it 3.
    SaveEventCounter counted(SavegameManager::loadEvent());
    EXPECT_EQ(2u, SavegameManager::loadEvent().listenerCount());
}

// The progress file lives in the player's folder: whatever it holds, an
// attribute that is missing or holds no number keeps what the game has
// (coins and the flags keep their own rule).
TEST_F(GameStateTest, LoadRulesForEveryAttribute) {
    struct Row {
        const char* attributes;
        std::function<void()> check;
    };
    // Each check runs against the values of setKnownProgress, so a kept value shows as health 50,
    // lives 4 or position (1, 2). A number must fill the whole text and fit its type: lives "2.5"
    // and "99999999999" keep 4, while "-2" is a valid integer and is taken. A position needs
    // exactly two finite numbers.
    const Row rows[] = {
        {"", [] {
             // Position, health and lives keep what the game had, but the other three have a rule
             // of their own: coins drop from 6 to 0 and both flags from true to false.
             EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition);
             EXPECT_EQ(50.0f, Game::progress.health);
             EXPECT_EQ(4, Game::progress.lives);
             EXPECT_EQ(0, Game::progress.coins);
             EXPECT_FALSE(Game::progress.incals);
             EXPECT_FALSE(Game::progress.hasFinishedGame);
         }},
        {"incals=\"yes\" hasFinishedGame=\"TRUE\"", [] {
             // Only the exact lower-case text "true" sets a flag. Anything else reads as false,
             // even though the flag was true before the load.
             EXPECT_FALSE(Game::progress.incals);
             EXPECT_FALSE(Game::progress.hasFinishedGame);
         }},
        {"incals=\"true\" hasFinishedGame=\"true\"", [] {
             EXPECT_TRUE(Game::progress.incals);
             EXPECT_TRUE(Game::progress.hasFinishedGame);
         }},
        {"coins=\"\"", [] { EXPECT_EQ(0, Game::progress.coins); }},
        {"coins=\"12\"", [] { EXPECT_EQ(12, Game::progress.coins); }},
        {"lives=\"abc\"", [] { EXPECT_EQ(4, Game::progress.lives); }},
        {"lives=\"2.5\"", [] { EXPECT_EQ(4, Game::progress.lives); }},
        {"lives=\"99999999999\"", [] { EXPECT_EQ(4, Game::progress.lives); }},
        {"lives=\"\"", [] { EXPECT_EQ(4, Game::progress.lives); }},
        {"lives=\"-2\"", [] { EXPECT_EQ(-2, Game::progress.lives); }},
        {"health=\"abc\"", [] { EXPECT_EQ(50.0f, Game::progress.health); }},
        {"health=\"nan\"", [] { EXPECT_EQ(50.0f, Game::progress.health); }},
        {"health=\"inf\"", [] { EXPECT_EQ(50.0f, Game::progress.health); }},
        {"health=\"1e300\"", [] { EXPECT_EQ(50.0f, Game::progress.health); }},
        {"health=\"75.250000\"", [] { EXPECT_EQ(75.25f, Game::progress.health); }},
        {"playerPosition=\"3\"", [] { EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition); }},
        {"playerPosition=\"3 x\"", [] { EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition); }},
        {"playerPosition=\"3 4 5\"", [] { EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition); }},
        {"playerPosition=\"nan 4\"", [] { EXPECT_EQ(V2f(1.0f, 2.0f), Game::progress.playerPosition); }},
        {"playerPosition=\"-3.5 4.000000\"", [] { EXPECT_EQ(V2f(-3.5f, 4.0f), Game::progress.playerPosition); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        setKnownProgress();
        writeProgress(row.attributes);
        quietly([] { Game::loadProgress(); });
        row.check();
    }
}

// The coins of the file are read whole in 64 bits and written back as they
// were; a count the game can't have made starts at none, with a line, and
// the file as it was is kept aside (it used to be cut to 32 bits silently,
// and "-1" later burst out as 4294967295 orbs).
TEST_F(GameStateTest, CoinsReadWholeAndACountTheGameCantHaveMadeStartsAtNoneAndIsKept) {
    struct Row {
        const char* coins;
        TUL::i64 read;
        bool reported;
    };
    // 5000000000 lies above the 32-bit limit of 4294967295, so a narrowed read would change it.
    // 9223372036854775807 is the largest i64 and the last count accepted; the reported rows are
    // negative, too large or not a plain integer.
    const Row rows[] = {
        {"12", 12, false},
        {"5000000000", 5000000000, false},
        {"9223372036854775807", 9223372036854775807, false},
        {"-1", 0, true},
        {"99999999999999999999", 0, true},
        {"1e30", 0, true},
        {"nan", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.coins);
        // A copy kept by an earlier row would satisfy the check for a kept file and break the one
        // for none, so each row starts without it.
        TUL::System::deleteFile((progressPath() + ".damaged").c_str());
        const std::string file = "<root coins=\"" + std::string(row.coins) + "\" />\n";
        putAt(progressPath(), file);
        const std::vector<std::string> lines = errorLinesOf([] { Game::loadProgress(); });
        EXPECT_EQ(row.read, Game::progress.coins);
        EXPECT_EQ(row.reported ? 1u : 0u, lines.size());
        // A reported row ends here: its count was replaced by 0, so there is no original text that
        // a save could write back.
        if (row.reported) {
            EXPECT_EQ(file, syncFile("user.progress.xml.damaged")) << "the file as it was is kept";
            continue;
        }
        EXPECT_FALSE(syncHas("user.progress.xml.damaged"));
        Game::saveProgress();
        EXPECT_NE(std::string::npos, progressFile().find("coins=\"" + std::string(row.coins) + "\""));
    }
}

TEST_F(GameStateTest, AMissingDamagedOrUnreadableFileChangesNothingAndIsNotLost) {
    // Missing: nothing changes, nothing is made.
    setKnownProgress();
    Game::setLastLevel(FixedSymbol("a"), FixedSymbol("K"));
    Game::loadProgress();
    expectKnownProgress();
    EXPECT_EQ(FixedSymbol("a"), Game::progress.lastLevelName);
    EXPECT_FALSE(syncHas("user.progress.xml"));

    // Damaged: nothing changes and the bytes are kept aside, so a save
    // writes a fresh file without losing them.
    const std::string damaged = "<root lives=\"1\"";
    putAt(progressPath(), damaged);
    quietly([] { Game::loadProgress(); });
    expectKnownProgress();
    EXPECT_EQ(FixedSymbol("a"), Game::progress.lastLevelName);
    EXPECT_EQ(damaged, syncFile("user.progress.xml.damaged"));
    Game::saveProgress();
    EXPECT_NE(std::string::npos, progressFile().find("lives=\"4\""));

    // Unreadable: nothing changes and no save replaces it.
    const std::string intact = "<root lives=\"1\" />\n";
    putAt(progressPath(), intact);
    {
        // The fault lasts as long as this object. Both the load and the save run inside the block,
        // and the reads after it meet the real file again.
        FileFaults faults;
        faults.failOpen(progressPath(), EACCES);
        quietly([] { Game::loadProgress(); });
        expectKnownProgress();
        quietly([] { Game::saveProgress(); });
    }
    EXPECT_EQ(intact, progressFile());
    // Readable again, it is read and saved over.
    Game::loadProgress();
    EXPECT_EQ(1, Game::progress.lives);
    Game::progress.lives = 8;
    Game::saveProgress();
    EXPECT_NE(std::string::npos, progressFile().find("lives=\"8\""));
}

TEST_F(GameStateTest, SlotsHaveTheirColoursAndAnswerForSlotsPastTheLast) {
    // The table holds the colours in steps of 0 to 255, while the slots hold fractions: the green
    // 190 of slot 1 is 190 / 255, about 0.745.
    const float table[5][4] = {
        {255, 186, 0, 255}, {0, 190, 63, 255}, {15, 145, 255, 255}, {203, 0, 48, 255}, {194, 244, 252, 255}};
    for (TUL::u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i, Game::playerSlots[i].id);
        EXPECT_EQ(V4f(table[i][0] / 255.0f, table[i][1] / 255.0f, table[i][2] / 255.0f, table[i][3] / 255.0f),
                  Game::playerSlots[i].colour);
        EXPECT_EQ(100.0f, Game::playerSlots[i].health);
        EXPECT_EQ(-1, Game::slotPlayerIndex(i));
    }
    EXPECT_EQ(V4f(0.0f, 190.0f / 255.0f, 63.0f / 255.0f, 1.0f), Game::playerSlots[1].colour);

    Node* bird = playerAt(V2f(0.0f, 0.0f));
    // The assignment moves player 0 from slot 0 to slot 2, but the bird stays filed in slot 0.
    // Slot 2 holds no character, so there is no current player node until player 0 is given slot 0
    // again.
    Game::assignPlayer(0, 2);
    EXPECT_EQ(0, Game::slotPlayerIndex(2));
    EXPECT_EQ(2, Game::playerSlot(false));
    EXPECT_EQ(-1, Game::playerSlot(true));
    Game::setPlayerDevice(0, 3);
    EXPECT_EQ(3, Game::playerDevice(false));
    EXPECT_EQ(-1, Game::playerDevice(true));
    EXPECT_EQ(nullptr, Game::currentPlayerNode());
    Game::assignPlayer(0, 0);
    EXPECT_EQ(bird, Game::currentPlayerNode());

    // The slots run from 0 to 4, so 5 is the first index past the end. Queries for it answer -1 or
    // null and do not read beyond the table.
    Game::assignPlayer(0, 5);
    EXPECT_EQ(-1, Game::slotPlayerIndex(5));
    EXPECT_EQ(nullptr, Game::playerInSlot(5));
    EXPECT_EQ(nullptr, Game::currentPlayerNode());
}

TEST_F(GameStateTest, PlayersAreCollectedInOrderAndResetWithTheTransferRecord) {
    Node* bird = playerAt(V2f(0.0f, 0.0f));
    auto* character = bird->getComponent<Game::PlayableCharacter>();
    Game::assignPlayer(1, 3);
    // The list starts with three entries so that the empty result shows it is cleared even when no
    // player is active. With two active players it has two entries, and player 1, whose slot 3
    // holds no character, keeps its place as a null.
    std::vector<Game::PlayableCharacter*> out{nullptr, nullptr, nullptr};
    Game::collectPlayersInOrder(out);
    EXPECT_TRUE(out.empty());
    Game::setActivePlayerCount(2);
    Game::collectPlayersInOrder(out);
    EXPECT_EQ((std::vector<Game::PlayableCharacter*>{character, nullptr}), out);

    Game::LevelTransfer transfer;
    EXPECT_EQ(100, transfer.health);
    transfer.spawnNode = FixedSymbol("gate.arrival");
    transfer.health = 37;
    transfer.velocity = V2f(1.0f, 2.0f);
    transfer.grabValues[1] = 4;
    Game::storeLevelTransfer(transfer);
    EXPECT_EQ(FixedSymbol("gate.arrival"), Game::loadLevelTransfer().spawnNode);
    EXPECT_EQ(4, Game::loadLevelTransfer().grabValues[1]);

    // One call clears all three: the transfer record goes back to its defaults with health 100,
    // the slots lose their players, and the filed characters are forgotten.
    Game::resetPlayers();
    const Game::LevelTransfer reset = Game::loadLevelTransfer();
    EXPECT_TRUE(reset.spawnNode.empty());
    EXPECT_EQ(100, reset.health);
    EXPECT_EQ(V2f(0.0f, 0.0f), reset.velocity);
    EXPECT_EQ(0, reset.grabValues[1]);
    EXPECT_EQ(-1, Game::slotPlayerIndex(0));
    EXPECT_EQ(-1, Game::slotPlayerIndex(3));
    EXPECT_EQ(nullptr, Game::playerInSlot(0));
}

TEST_F(GameStateTest, ACharacterOfAnIdPastTheLastSlotIsNotFiled) {
    Node* bird = nodeAt("bird", V2f(0.0f, 0.0f));
    auto* character = add<Game::PlayableCharacter>(bird);
    for (const TUL::u32 id : {5u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        character->characterID = id;
        testing::internal::CaptureStderr();
        Game::registerPlayer(character);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("not filed")) << err;
        // The loop goes to slot 5 on purpose, one past the last, so a refused character is not
        // found there either.
        for (TUL::u32 slot = 0; slot < 6; ++slot) EXPECT_EQ(nullptr, Game::playerInSlot(slot));
        for (const Game::PlayerSlot& slot : Game::playerSlots) EXPECT_EQ(-1, slot.playerIndex);
    }
    character->characterID = 4;
    Game::registerPlayer(character);
    EXPECT_EQ(character, Game::playerInSlot(4));
    // A character that dies with its level leaves its slot empty.
    Node::destroy(bird, false);
    EXPECT_EQ(nullptr, Game::playerInSlot(4));
    Game::clearRegisteredPlayers();
    EXPECT_EQ(nullptr, Game::playerInSlot(4));
}

TEST_F(GameStateTest, HealthAndGrabbingQueries) {
    Node* plain = nodeAt("plain", V2f(0.0f, 0.0f));
    // A node without a Health counts as alive but not as invincible. Given a null Health directly,
    // the queries differ: alive answers true, full answers false.
    EXPECT_TRUE(Game::isNodeAlive(plain));
    EXPECT_FALSE(Game::isNodeInvincible(plain));
    EXPECT_TRUE(Game::isHealthAlive(nullptr));
    EXPECT_FALSE(Game::isHealthFull(nullptr));

    Node* creature = nodeAt("creature", V2f(0.0f, 0.0f));
    auto* health = add<Game::Health>(creature);
    health->health = health->healthMax;
    EXPECT_TRUE(Game::isNodeAlive(creature));
    EXPECT_TRUE(Game::isHealthFull(health));
    health->health = 99.0f;
    EXPECT_FALSE(Game::isHealthFull(health));
    health->health = 0.0f;
    EXPECT_FALSE(Game::isNodeAlive(creature));
    EXPECT_FALSE(Game::isHealthAlive(health));
    // Invincibility does not depend on the health left: the creature is at 0 here, counts as dead
    // and is still reported as invincible.
    health->setInvincible(true);
    EXPECT_TRUE(Game::isNodeInvincible(creature));

    Node* bird = playerAt(V2f(0.0f, 0.0f));
    auto* grabber = add<Game::Grabber>(bird);
    auto* grabable = add<Game::Grabable>(creature);
    EXPECT_FALSE(Game::isCurrentPlayerGrabbing());
    EXPECT_EQ(nullptr, Game::grabbedNodeOf(bird));
    EXPECT_FALSE(Game::isNodeGrabbedBy(health, bird));
    // A grab has two sides: the grabber holds the creature and the creature's Grabable is attached
    // to the bird. Both are set before the queries are asked.
    grabber->hold(creature);
    grabable->attach(bird);
    EXPECT_TRUE(Game::isCurrentPlayerGrabbing());
    EXPECT_EQ(creature, Game::grabbedNodeOf(bird));
    EXPECT_TRUE(Game::isNodeGrabbedBy(health, bird));
    EXPECT_FALSE(Game::isNodeGrabbedBy(health, plain));
    EXPECT_FALSE(Game::isNodeGrabbedBy(nullptr, bird));
    EXPECT_EQ(nullptr, Game::grabbedNodeOf(plain));
    // The held node dies first.
    Node::destroy(creature, false);
    EXPECT_EQ(nullptr, Game::grabbedNodeOf(bird));
}

TEST_F(GameStateTest, TheSliverFliesTowardTheNearestShardOrAContainerThatTakesIt) {
    Node* bird = playerAt(V2f(1.0f, 1.0f));
    auto* grabber = add<Game::Grabber>(bird);
    // While the player holds something the direction is fixed at (-1, 0). It does not point at the
    // rock, which lies down and to the left of the bird at (1, 1). The hold is dropped below, or
    // every later query would give this answer.
    grabber->hold(nodeAt("rock", V2f(0.0f, 0.0f)));
    EXPECT_EQ(V2f(-1.0f, 0.0f), Game::sliverDirection());
    grabber->hold(nullptr);

    auto near = [](V2f a, V2f b) { return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f; };
    // Containers: the nearest is full and has no active "pulse"; the next
    // takes more.
    auto* full = sliverContainer("full", V2f(1.0f, 2.0f), 3);
    Node* pulse = Node::create("pulse", Symbol("level"));
    full->getNode()->addChild(pulse->handle());
    pulse->setActive(false);
    sliverContainer("open", V2f(1.0f, -9.0f), 2);
    EXPECT_TRUE(near(V2f(0.0f, -1.0f), Game::sliverDirection()));
    pulse->setActive(true);
    EXPECT_TRUE(near(V2f(0.0f, 1.0f), Game::sliverDirection()));

    // Shards come first: the nearest active one; of two at the same
    // distance the first in the component manager's order.
    auto* nearest = add<Game::Shard>(nodeAt("nearest", V2f(2.0f, 1.0f)));
    nearest->setActive(false);
    // The offset (3, 4) has length 5, which gives (0.6, 0.8). The second shard, at offset (-3, 4),
    // is just as far and would give (-0.6, 0.8). Both beat the container only 1 away, so any
    // active shard goes before the containers.
    add<Game::Shard>(nodeAt("first", V2f(4.0f, 5.0f)));
    add<Game::Shard>(nodeAt("second", V2f(-2.0f, 5.0f)));
    EXPECT_TRUE(near(V2f(0.6f, 0.8f), Game::sliverDirection()));
    nearest->setActive(true);
    EXPECT_TRUE(near(V2f(1.0f, 0.0f), Game::sliverDirection()));
}

TEST_F(GameStateTest, WithoutATargetTheSliverFliesARandomWay) {
    playerAt(V2f(3.0f, 3.0f));
    // A shard right at the player gives no direction either.
    add<Game::Shard>(nodeAt("here", V2f(3.0f, 3.0f)));
    for (const unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const double angle = static_cast<double>(std::rand()) / 2147483647.0 * 360.0 * 3.14159265358979323846 / 180.0;
        // Seeding again makes the query draw the same number as the line above. This holds only
        // while sliverDirection takes its angle from the first draw and uses the same scaling to
        // degrees and then radians.
        std::srand(seed);
        const V2f direction = Game::sliverDirection();
        EXPECT_NEAR(std::cos(angle), direction.x, 1e-6);
        EXPECT_NEAR(std::sin(angle), direction.y, 1e-6);
    }
}

TEST_F(GameStateTest, ADamageRecordStartsAtZeroWithItsTwoFactorsAtOne) {
    const Game::Damage damage;
    // The record is read as 11 plain floats, so the test needs no field names. A field added or
    // removed changes the size and fails the static_assert; the words at index 7 and 8 are the two
    // factors.
    float words[11];
    static_assert(sizeof words == sizeof damage);
    std::memcpy(words, &damage, sizeof words);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(i == 7 || i == 8 ? 1.0f : 0.0f, words[i]) << i;
}

} // namespace
} // namespace KestraneTest
