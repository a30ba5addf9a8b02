// The demo's end, loaded from the game's own data/ (copied into the test's
// working folder) through the game's level states and stepped by the
// engine's frame loop on a clock the test moves: the bird that has gathered
// coins and carried the shards to the pedestal at dusk flies into the east
// gate; the end board (the credits level) shows the shards the pedestal
// holds and the coins counted, records the finished game in "progress.xml",
// and a few seconds later the game is back at its start, paused on the main
// menu. A new start then opens the meadow with what the player gathered.
// Positions and counts come from the levels' own nodes, never from numbers
// copied here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "Kestrane/levels/CreditsLevel.h"
#include "Kestrane/levels/GameLevel.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/SoundManager.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "stats/StatisticsManager.h"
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

using KestraneTest::componentOf;

class DemoEndTest : public KestraneTest::DemoLevelFixture {
protected:
    DemoEndTest() { clearsUniqueObjects = true; }
    // The tests choose where the game starts.
    void openFirstLevel() override {}

    static std::string labelText(const char* path) {
        Node* found = Node::findNode(Symbol(path));
        auto* label = componentOf<TUL::BitmapFontLabel>(found);
        return label ? std::string(label->text()) : std::string("(no label at ") + path + ")";
    }
    // The record of the dusk's pedestal, as the level files it.
    static TUL::UniqueObjectIdentity duskPedestal() {
        return {TUL::FixedSymbol("Singleplayer.dusk"), TUL::FixedSymbol("pedestal"), TUL::FixedSymbol()};
    }
    // The main menu's state of the running level's menus; "" when none.
    static std::string openMenu() {
        auto* running = dynamic_cast<Game::GameLevel*>(TUL::GameStateManager::instance().currentLevelState());
        return running ? running->menus.getCurrentStateName().c_str() : "";
    }

    // The program ends: closing the window saves, as quitting does.
    void closeTheProgram() {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        quietly([&] {
            states.onQuit();
            states.shutdown();
        });
    }
    // The program starts again with nothing of the game in memory: the
    // user's files are read and the start-up state chooses the level.
    void startAgainFromTheSave() {
        Game::resetProgress();
        TUL::UniqueObjectManager::instance().clear();
        quietly([] { TUL::SavegameManager::instance().load(); });
        startStates(nullptr, nullptr);
    }

    // At dusk: the bird takes the three coins the level lays out and every
    // shard is brought under the pedestal's ring, which draws it in and
    // files it. Returns the number of shards the level has.
    unsigned gatherAtDusk() {
        auto* bird = componentOf<TUL::Box2dBody>(player());
        auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
        EXPECT_TRUE(bird && zone);
        if (!bird || !zone) return 0;
        const TUL::i64 coinsBefore = Game::progress.coins;
        // Taken down first: a coin near the bird flies to it on its own.
        std::vector<V2f> places;
        for (int i = 0; i < 3; ++i) {
            Node* coin = node(("coin" + std::to_string(i)).c_str());
            EXPECT_NE(nullptr, coin) << i;
            if (coin) places.push_back(coin->worldPosition());
        }
        for (int i = 0; i < static_cast<int>(places.size()); ++i) {
            const V2f at = places[static_cast<std::size_t>(i)];
            EXPECT_TRUE(runUntil([&] {
                bird->teleport(at);
                bird->setVelocity(V2f(0.0f, 0.0f));
                return Game::progress.coins >= coinsBefore + i + 1;
            }, 3.0)) << "coin " << i;
        }
        unsigned shards = 0;
        const V2f ring = node("pedestal")->worldPosition() + V2f(0.0f, 40.0f);
        for (;; ++shards) {
            Node* shard = node(("shard" + std::to_string(shards)).c_str());
            auto* body = componentOf<TUL::Box2dBody>(shard);
            if (!body) break;
            EXPECT_TRUE(runUntil([&] {
                if (zone->numShardsStored() > shards) return true;
                // Held under the ring until the pull has it.
                if (zone->attracted().empty()) {
                    body->teleport(ring);
                    body->setVelocity(V2f(0.0f, 0.0f));
                }
                return false;
            }, 15.0)) << "shard " << shards << " was never stored";
        }
        bird->teleport(ring + V2f(0.0f, 200.0f));
        return shards;
    }
};

// The end: through the east gate the bird reaches the end board, which
// shows the shards the pedestal holds and the coins, records the finished
// game, and returns to the meadow's start, paused on the main menu, with
// the progress saved there.
TEST_F(DemoEndTest, TheEastGateShowsTheShardsAndCoinsAndReturnsToTheMainMenuWithTheProgressSaved) {
    startStates("Singleplayer", "dusk");
    ASSERT_EQ("Singleplayer.dusk", level());
    const unsigned shards = gatherAtDusk();
    ASSERT_GE(shards, 1u);
    const TUL::i64 coins = Game::progress.coins;
    ASSERT_GE(coins, 3);

    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    // Flown east into the gate.
    const V2f gate = node("exitHome")->worldPosition();
    bird->teleport(gate + V2f(-300.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] {
        if (level() == "Singleplayer.dusk") bird->setVelocity(V2f(300.0f, 0.0f));
        return level() == "Credits.sp_credits";
    }, 5.0)) << level();
    ASSERT_NE(nullptr, dynamic_cast<Game::CreditsLevel*>(TUL::GameStateManager::instance().currentLevelState()));
    run(0.1);

    // The board: what the pedestal holds of what it can, and the coins.
    auto* container = componentOf<Game::SliverContainer>(node("pedestal"));
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(shards, container->capacity) << "the board counts as many shards as the dusk has";
    EXPECT_EQ(std::to_string(shards) + "/" + std::to_string(shards), labelText("pedestal.count"));
    EXPECT_EQ(std::to_string(coins), labelText("purse.count"));
    EXPECT_FALSE(TUL::Tulvar::instance().isPaused()) << "the board plays";
    // Its entry recorded the finished game.
    EXPECT_TRUE(Game::progress.hasFinishedGame);
    EXPECT_NE(std::string::npos, userFile("user.progress.xml").find("hasFinishedGame=\"true\"")) << userFile("user.progress.xml");

    // The credits end by themselves: the game is back at its start, on the
    // main menu over the paused meadow.
    ASSERT_TRUE(runUntil([] { return level() == "Singleplayer.demo"; }, 10.0)) << level();
    run(0.1);
    EXPECT_TRUE(TUL::Tulvar::instance().isPaused());
    EXPECT_EQ("mainMenu", openMenu());
    ASSERT_NE(nullptr, player());
    const V2f start = node("player1startPosition")->pivotWorldPosition();
    const std::string saved = userFile("user.progress.xml");
    EXPECT_NE(std::string::npos, saved.find("lastLevelName=\"demo\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("lastLevelKind=\"Singleplayer\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("hasFinishedGame=\"true\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("coins=\"" + std::to_string(coins) + "\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("playerPosition=\"" + std::to_string(start.x)));
    EXPECT_EQ(shards, TUL::UniqueObjectManager::instance().getStoredCount("shard", duskPedestal()));
}

// A new start after the end opens the meadow, where the progress names, on
// the main menu, with the coins, the finished game and the filed shards
// read back from the player's files.
TEST_F(DemoEndTest, ANewStartAfterTheEndContinuesInTheMeadowWithWhatWasGathered) {
    startStates("Singleplayer", "dusk");
    const unsigned shards = gatherAtDusk();
    ASSERT_GE(shards, 1u);
    const TUL::i64 coins = Game::progress.coins;
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    bird->teleport(node("exitHome")->worldPosition() + V2f(-60.0f, 0.0f));
    ASSERT_TRUE(runUntil([] { return level() == "Singleplayer.demo"; }, 15.0)) << level();
    run(0.1);

    // The program ends (closing the window saves, as quitting does) ...
    closeTheProgram();
    TUL::Tulvar::instance().setPaused(false);
    Game::resetProgress();
    TUL::UniqueObjectManager::instance().clear();
    ASSERT_EQ(0, Game::progress.coins);
    // ... and starts again: the user's files are read, the start-up state
    // chooses the level.
    quietly([] { TUL::SavegameManager::instance().load(); });
    EXPECT_EQ(coins, Game::progress.coins);
    EXPECT_TRUE(Game::progress.hasFinishedGame);
    bool finishedSent = false;
    TUL::Event* finished = TUL::EventManager::instance().getEvent(Symbol("hasFinishedGame"));
    finished->connect(&finishedSent, [](void* self, void*) { *static_cast<bool*>(self) = true; });
    startStates(nullptr, nullptr);
    finished->disconnect(&finishedSent);
    EXPECT_EQ("Singleplayer.demo", level());
    EXPECT_TRUE(finishedSent) << "the level's entry announces the finished game";
    EXPECT_TRUE(TUL::Tulvar::instance().isPaused());
    EXPECT_EQ("mainMenu", openMenu());
    run(0.2);
    EXPECT_EQ(std::to_string(coins), labelText("modeHUD.HUD.coins.label"));
    EXPECT_EQ(shards, TUL::UniqueObjectManager::instance().getStoredCount("shard", duskPedestal()));
    ASSERT_NE(nullptr, player());
    const V2f start = node("player1startPosition")->pivotWorldPosition();
    const V2f at = player()->worldPosition();
    EXPECT_LT(std::fabs(at.x - start.x), 1.0f) << "the bird goes on where the end's save put it";
}

// A game closed while the board shows starts next time on the board (the
// level the save names), which shows the same counts once and returns to
// the start on the main menu.
TEST_F(DemoEndTest, AGameClosedOnTheBoardStartsThereAgainAndReturnsToTheStart) {
    startStates("Singleplayer", "dusk");
    const unsigned shards = gatherAtDusk();
    ASSERT_GE(shards, 1u);
    const TUL::i64 coins = Game::progress.coins;
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    bird->teleport(node("exitHome")->worldPosition() + V2f(-60.0f, 0.0f));
    ASSERT_TRUE(runUntil([] { return level() == "Credits.sp_credits"; }, 5.0)) << level();
    run(0.2);
    closeTheProgram();
    EXPECT_NE(std::string::npos, userFile("user.progress.xml").find("lastLevelKind=\"Credits\"")) << userFile("user.progress.xml");
    startAgainFromTheSave();
    ASSERT_EQ("Credits.sp_credits", level());
    const std::vector<TUL::Component*> containers =
        TUL::ComponentManager::getAllComponents(Game::SliverContainer::s_componentType.id);
    EXPECT_EQ(1u, containers.size()) << "one board, not one more from the save";
    EXPECT_EQ(std::to_string(shards) + "/" + std::to_string(shards), labelText("pedestal.count"));
    EXPECT_EQ(std::to_string(coins), labelText("purse.count"));
    ASSERT_TRUE(runUntil([] { return level() == "Singleplayer.demo"; }, 10.0)) << level();
    run(0.1);
    EXPECT_TRUE(TUL::Tulvar::instance().isPaused());
    EXPECT_EQ("mainMenu", openMenu());
}

// A game closed at dusk starts there again from the player's own copy of
// the level's unique objects: each of them once (the slivers, the shards,
// the pedestal), with what the player did to them kept.
TEST_F(DemoEndTest, AGameClosedAtDuskStartsThereWithEachUniqueObjectOnce) {
    startStates("Singleplayer", "dusk");
    ASSERT_EQ("Singleplayer.dusk", level());
    const std::size_t zones = TUL::ComponentManager::getAllComponents(Game::ShardDropZone::s_componentType.id).size();
    ASSERT_EQ(1u, zones);
    // One shard filed in the pedestal before the game is closed.
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    auto* shard = componentOf<TUL::Box2dBody>(node("shard0"));
    ASSERT_TRUE(zone && shard);
    const V2f ring = node("pedestal")->worldPosition() + V2f(0.0f, 40.0f);
    ASSERT_TRUE(runUntil([&] {
        if (zone->numShardsStored() > 0) return true;
        if (zone->attracted().empty()) {
            shard->teleport(ring);
            shard->setVelocity(V2f(0.0f, 0.0f));
        }
        return false;
    }, 15.0)) << "the shard was never stored";
    run(0.2);
    closeTheProgram();
    EXPECT_NE(std::string::npos, userFile("user.progress.xml").find("lastLevelName=\"dusk\"")) << userFile("user.progress.xml");
    startAgainFromTheSave();
    ASSERT_EQ("Singleplayer.dusk", level());
    EXPECT_EQ(1u, TUL::ComponentManager::getAllComponents(Game::ShardDropZone::s_componentType.id).size())
        << "one pedestal, not one more from the save";
    for (const char* name : {"shard1", "sliver0", "sliver1"}) {
        int found = 0;
        for (Node* root : Node::rootNodes())
            if (root && !root->deleted() && std::string(root->name().c_str()) == name) ++found;
        EXPECT_EQ(1, found) << name;
    }
    auto* again = componentOf<Game::ShardDropZone>(node("pedestal"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1u, again->numShardsStored()) << "the filed shard is kept";
}

// The statistics page lists the meadow as visited once the bird has been
// through its gate, saved with the user's scores, and once only however
// often the bird comes back through it.
TEST_F(DemoEndTest, TheMeadowsGateCountsTheMeadowAsVisitedOnceOnTheStatisticsPage) {
    TUL::StatisticsManager& stats = TUL::StatisticsManager::instance();
    quietly([&] { stats.init(); });
    const TUL::StatisticsManager::AchievementEntry* visited = stats.findAchievement(TUL::FixedSymbol("demoVisited"));
    ASSERT_NE(nullptr, visited) << "the game's achievements were not read";
    EXPECT_NE(std::string::npos, stats.progressText().find(" 0/1\n")) << stats.progressText();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        startStates("Singleplayer", "demo");
        ASSERT_EQ("Singleplayer.demo", level());
        TUL::Tulvar::instance().setPaused(false);
        auto* bird = componentOf<TUL::Box2dBody>(player());
        ASSERT_NE(nullptr, bird);
        const V2f gate = node("exitToDusk")->worldPosition();
        ASSERT_TRUE(runUntil([&] {
            if (level() == "Singleplayer.demo" && player()) {
                componentOf<TUL::Box2dBody>(player())->teleport(gate + V2f(-60.0f, 0.0f));
            }
            return level() == "Singleplayer.dusk";
        }, 10.0)) << level();
        run(0.2);
        EXPECT_EQ(1, visited->currentValue);
        EXPECT_NE(std::string::npos, stats.progressText().find(" 1/1\n")) << stats.progressText();
    }
    // Saved: the scores file holds it.
    closeTheProgram();
    const std::string scores = userFile("user.scores.xml");
    EXPECT_NE(std::string::npos, scores.find("name=\"demoVisited\" currentValue=\"1\"")) << scores;
}

} // namespace
