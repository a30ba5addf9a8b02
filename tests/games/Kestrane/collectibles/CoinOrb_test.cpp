// Coins: what a collection does to the coins and lives, and the bursts of
// a dispenser on the player's node, with and without a life left.
#include "../gameplay/DispensedItemTestSupport.h"

#include <algorithm>
#include "Kestrane/gameplay/RevivalDirector.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "support/UnusableValues.h"

using namespace TUL;
namespace Game = TulvarGames;

namespace {

// Checks how coins are counted and how they are thrown out again. collect() adds to the global
// progress, trades 80 coins for a life and sends its events, while a dispenser that hears its
// event throws a ring of 80 orbs when a life is left and otherwise one orb per coin. Each test
// sets the coins or lives it depends on, acts, then reads back the progress and the live orbs.
// Progress and registered players are not part of the node tree, so tests that loop over rows
// clear the players as well as the nodes.
class CoinOrbTest : public KestraneTest::DispensedItemFixture {
protected:
    // The player with a dispenser of "LifeOrb" on "dispenseCoinOrbs" and,
    // when asked, a RevivalDirector on the same node.
    Game::CoinOrbDispenser* dispenserOnPlayer(bool withDirector) {
        Node* bird = player(V2f(0.0f, 0.0f));
        if (withDirector) attach<Game::RevivalDirector>(bird, Game::RevivalDirector::Def());
        Game::CoinOrbDispenser::Def def;
        def.templateName = Symbol("LifeOrb");
        def.event = Symbol("dispenseCoinOrbs");
        def.spawnSpeed = 10.0f;
        return attach<Game::CoinOrbDispenser>(bird, def);
    }
    // Gathers the coins of all nodes, including those left from an earlier burst, in no order of
    // angle.
    static std::vector<Game::CoinOrb*> liveOrbs() {
        std::vector<Game::CoinOrb*> orbs;
        for (Component* c : ComponentManager::getAllComponents(Game::CoinOrb::s_componentType.id))
            orbs.push_back(static_cast<Game::CoinOrb*>(c));
        return orbs;
    }
    // Gives an angle above 0 and up to 360 degrees, so (0, -1) is 270. The last orb of a ring
    // points along +x and must read as 360; the small margin also catches a rounding error just
    // above zero.
    static f32 degreesOf(V2f v) {
        f32 a = std::atan2(v.y, v.x) * 57.2957795f;
        return a <= 1e-3f ? a + 360.0f : a;
    }
};

TEST_F(CoinOrbTest, ACollectionCountsCoinsIntoOneLifeAtMostAndTellsTheGameThenTheCollector) {
    struct Row {
        const char* what;
        i32 coins;
        u32 amount;
        i32 coinsAfter;
        i32 livesAfter;
        bool withCollector;
    };
    // Global listeners outlive the rows; the collector's go with its node.
    std::vector<std::string> order;
    std::vector<void*> payloads;
    // The label is copied because the listener outlives this call. The two lists are captured by
    // reference, so a row has to clear them and not replace them.
    auto hear = [&](Node* on, const char* name, const std::string& label) {
        onEvent(on, name, [&, label](void* payload) {
            order.push_back(label);
            payloads.push_back(payload);
        });
    };
    hear(nullptr, "oneLifeUp", "oneLifeUp");
    hear(nullptr, "coinCollected", "global coinCollected");
    // 79 + 1 reaches 80 and leaves 0 coins and a life. 0 + 200 holds 80 twice but still gives one
    // life, leaving 200 - 80 = 120.
    for (const Row& row : {Row{"79 + 1", 79, 1, 0, 1, true}, Row{"0 + 200: one life only", 0, 200, 120, 1, true},
                           Row{"10 + 5", 10, 5, 15, 0, true}, Row{"collector gone: still counted", 79, 1, 0, 1, false}}) {
        SCOPED_TRACE(row.what);
        Game::progress.coins = row.coins;
        Game::progress.lives = 0;
        Node* bird = player(V2f(100.0f, 0.0f));
        Node* node = Node::createFromTemplate("Coin", "coin", Symbol());
        auto* coin = node->getComponent<Game::CoinOrb>();
        coin->amount = row.amount;
        order.clear();
        payloads.clear();
        hear(bird, "coinCollected", "collector coinCollected");
        coin->collect(row.withCollector ? bird : nullptr);
        EXPECT_EQ(row.coinsAfter, Game::progress.coins);
        EXPECT_EQ(row.livesAfter, Game::progress.lives);
        std::vector<std::string> expected;
        // The new life is told before the coin, and the game hears of the coin before the
        // collector does.
        if (row.livesAfter > 0) expected.push_back("oneLifeUp");
        expected.push_back("global coinCollected");
        if (row.withCollector) expected.push_back("collector coinCollected");
        EXPECT_EQ(expected, order);
        // The same event name carries different payloads: the collector receives the coin's node,
        // the global listeners the CoinOrb component.
        if (row.withCollector) {
            EXPECT_EQ(static_cast<void*>(node), payloads.back());
        }
        // The global coinCollected is second in the list when a life came first, otherwise it is
        // first.
        EXPECT_EQ(static_cast<void*>(coin), payloads[row.livesAfter > 0 ? 1 : 0]);
        tick();
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }
}

TEST_F(CoinOrbTest, ABurstWithALifeLeftRingsEightyOrbsAtTheSpawnSpeedForTheDirector) {
    Game::progress.lives = 1;
    Game::progress.coins = 37;
    Game::CoinOrbDispenser* dispenser = dispenserOnPlayer(true);
    Node* bird = dispenser->getNode();
    auto* director = bird->getComponent<Game::RevivalDirector>();
    EventManager::instance().send(bird, "dispenseCoinOrbs", nullptr);
    ASSERT_EQ(80u, director->orbs().size());
    // A burst with a life left costs nothing here: neither the coins nor the lives change.
    EXPECT_EQ(37, Game::progress.coins);
    EXPECT_EQ(1, Game::progress.lives);
    for (std::size_t k = 0; k < 80; ++k) {
        SCOPED_TRACE(k);
        Node* orb = Node::get(director->orbs()[k].node);
        ASSERT_NE(nullptr, orb);
        auto* coin = orb->getComponent<Game::CoinOrb>();
        const V2f v = coin->body()->velocity();
        EXPECT_NEAR(10.0f, length(v), 1e-3f);
        // 360 / 80 gives steps of 4.5 degrees, starting at 4.5 for the first orb and ending at 360
        // for the last. The director's list keeps this order, so no sorting is needed.
        EXPECT_NEAR(4.5f * static_cast<f32>(k + 1), degreesOf(v), 1e-2f);
        // With a life left the orbs do not meet the level.
        EXPECT_EQ(0, coin->fixture()->collisionMaskBits() & 0x22);
    }
}

// The speeds vary between 0.7 and 1.3 times the spawn speed of 10. These orbs keep both level bits
// in their mask and are not handed to the director, even though one is present.
TEST_F(CoinOrbTest, ABurstWithoutLivesThrowsOneOrbPerCoinAtVariedSpeedsAndEmptiesTheCount) {
    struct Row {
        i32 coins;
    };
    for (const Row& row : {Row{0}, Row{1}, Row{3}}) {
        SCOPED_TRACE(row.coins);
        Game::progress.lives = 0;
        Game::progress.coins = row.coins;
        Game::CoinOrbDispenser* dispenser = dispenserOnPlayer(true);
        EventManager::instance().send(dispenser->getNode(), "dispenseCoinOrbs", nullptr);
        EXPECT_EQ(0, Game::progress.coins);
        std::vector<Game::CoinOrb*> orbs = liveOrbs();
        ASSERT_EQ(static_cast<std::size_t>(row.coins), orbs.size());
        EXPECT_TRUE(dispenser->getNode()->getComponent<Game::RevivalDirector>()->orbs().empty());
        std::vector<f32> angles;
        for (Game::CoinOrb* orb : orbs) {
            const V2f v = orb->body()->velocity();
            EXPECT_GE(length(v), 7.0f - 1e-3f);
            EXPECT_LE(length(v), 13.0f + 1e-3f);
            angles.push_back(degreesOf(v));
            EXPECT_EQ(0x22, orb->fixture()->collisionMaskBits() & 0x22);
        }
        // The live orbs come in no promised order, so the angles are sorted before they are
        // compared: three coins give 120, 240 and 360 degrees. With no coins the loop doesn't run
        // and nothing is divided by zero.
        std::sort(angles.begin(), angles.end());
        for (std::size_t k = 0; k < angles.size(); ++k)
            EXPECT_NEAR(360.0f / static_cast<f32>(row.coins) * static_cast<f32>(k + 1), angles[k], 1e-2f);
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }
}

// Counts no player collects: a negative count bursts nothing, and a count
// past the bound bursts the bound's orbs with one line (a count of -1 was
// converted to 4294967295 orbs, which filled every pool the orb uses). A
// collection adds in 64 bits.
TEST_F(CoinOrbTest, ABurstIsBoundedAndACollectionNeverWraps) {
    struct Row {
        TUL::i64 coins;
        std::size_t orbs;
        bool reported;
    };
    const std::size_t most = Game::CoinOrb::maxBurstOrbs;
    // 79 lies within the bound and bursts in full without a report. The last two rows exceed it,
    // one at the top of the unsigned 32-bit range and one far beyond.
    for (const Row& row : {Row{-1, 0, false}, Row{79, 79, false}, Row{4294967295, most, true},
                           Row{5000000000000, most, true}}) {
        SCOPED_TRACE(row.coins);
        Game::progress.lives = 0;
        Game::progress.coins = row.coins;
        Game::CoinOrbDispenser* dispenser = dispenserOnPlayer(false);
        const std::vector<std::string> lines = KestraneTest::errorLinesOf(
            [&] { EventManager::instance().send(dispenser->getNode(), "dispenseCoinOrbs", nullptr); });
        EXPECT_EQ(row.orbs, liveOrbs().size());
        // The count is emptied in every row, so coins past the bound are gone and a negative count
        // returns to zero.
        EXPECT_EQ(0, Game::progress.coins);
        std::size_t reports = 0;
        for (const std::string& line : lines) reports += line.find("CoinOrbDispenser on node") != std::string::npos;
        EXPECT_EQ(row.reported ? 1u : 0u, reports);
        // Together with the count above, this shows that the dispenser's own line is the only
        // error.
        EXPECT_EQ(row.reported ? 1u : 0u, lines.size()) << "nothing else: no pool ran full";
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }

    Game::progress.lives = 0;
    Game::progress.coins = 2147483647;
    player(V2f(100.0f, 0.0f));
    auto* coin = Node::createFromTemplate("Coin", "coin", Symbol())->getComponent<Game::CoinOrb>();
    coin->amount = 4294967295u;
    coin->collect(nullptr);
    // The 64-bit first operand makes the whole sum 64 bits wide: 2147483647 + 4294967295 - 80 =
    // 6442450862. However large the amount, one life is the most it brings.
    EXPECT_EQ(TUL::i64{2147483647} + 4294967295 - 80, Game::progress.coins);
    EXPECT_EQ(1, Game::progress.lives);
}

// The ring's size and speed depend on the life and not on the director, which only takes charge of
// the orbs when it is there.
TEST_F(CoinOrbTest, WithoutADirectorTheLifeRingStaysPlainCoins) {
    Game::progress.lives = 1;
    Game::CoinOrbDispenser* dispenser = dispenserOnPlayer(false);
    EventManager::instance().send(dispenser->getNode(), "dispenseCoinOrbs", nullptr);
    EXPECT_EQ(80u, liveOrbs().size());
    for (Game::CoinOrb* orb : liveOrbs()) EXPECT_NEAR(10.0f, orb->body()->velocityLength(), 1e-3f);
    EXPECT_EQ(1, Game::progress.lives);
}

TEST_F(CoinOrbTest, TheEventIsStoredBeforeStageThreeAndMovedAtRunTime) {
    Game::progress.coins = 1;
    Node* bird = player(V2f(0.0f, 0.0f));
    // Added by hand and not through attach(), so that the test can send the event between reading
    // the definition and raising the stage.
    auto* dispenser =
        static_cast<Game::CoinOrbDispenser*>(bird->addComponent(static_cast<u16>(Game::CoinOrbDispenser::s_componentType.id), nullptr));
    Game::CoinOrbDispenser::Def def;
    def.templateName = Symbol("Coin");
    def.event = Symbol("burst");
    dispenser->readDef(&def, true);
    EXPECT_EQ(Symbol("burst"), dispenser->event());
    EventManager::instance().send(bird, "burst", nullptr);
    // The event name is known by now but not yet listened to, so the coin is still there.
    EXPECT_EQ(1, Game::progress.coins);
    bird->raiseComponentStage(dispenser);
    EventManager::instance().send(bird, "burst", nullptr);
    EXPECT_EQ(0, Game::progress.coins);
    EXPECT_EQ(1u, liveOrbs().size());

    // At run time the listener moves with the name: the old event has no effect from here on.
    dispenser->setEvent(Symbol("other"));
    Game::progress.coins = 2;
    EventManager::instance().send(bird, "burst", nullptr);
    EXPECT_EQ(2, Game::progress.coins);
    EventManager::instance().send(bird, "other", nullptr);
    EXPECT_EQ(0, Game::progress.coins);
    // The orb of the first burst is still alive, so two more make three.
    EXPECT_EQ(3u, liveOrbs().size());
}

// A life is left, which would strip the level bits from an orb of the player's own burst. This
// coin comes from a separate spawner, so it keeps them and takes a launch speed between 10 and 30.
TEST_F(CoinOrbTest, ACoinSpawnedOutsideThePlayersTreeLaunchesAsAPlainItem) {
    player(V2f(100.0f, 0.0f));
    Game::progress.lives = 1;
    Node* node = spawnOne(spawnerAt(V2f(0.0f, 0.0f), "Coin"));
    ASSERT_NE(nullptr, node);
    auto* coin = node->getComponent<Game::CoinOrb>();
    EXPECT_GE(coin->body()->velocityLength(), 10.0f - 1e-3f);
    EXPECT_LE(coin->body()->velocityLength(), 30.0f + 1e-3f);
    EXPECT_EQ(0x22, coin->fixture()->collisionMaskBits() & 0x22);
}

TEST_F(CoinOrbTest, ACoinCollectedOnRealContactsCountsAndTheNodeGoes) {
    Game::progress.coins = 79;
    Node* bird = player(V2f(0.0f, 0.0f));
    Node* node = Node::createFromTemplate("Coin", "coin", Symbol());
    node->getComponent<Box2dBody>()->teleport(V2f(-6.0f, 0.0f));
    // A handle can still be asked about after the node is gone, when it yields null.
    const PoolHandle handle = node->handle();
    std::vector<void*>& heard = listen(bird, "coinCollected");
    node->getComponent<Box2dBody>()->setVelocity(V2f(3.0f, 0.0f));
    // Six units at 3 units per second take at most 2 s, so 3 s leaves room to spare.
    ASSERT_TRUE(tickUntil([&] { return Node::get(handle) == nullptr; }, 3.0));
    EXPECT_EQ(0, Game::progress.coins);
    EXPECT_EQ(1, Game::progress.lives);
    ASSERT_EQ(1u, heard.size());
    // The node no longer exists here, so its address is compared but not followed.
    EXPECT_EQ(static_cast<void*>(node), heard[0]);
}

} // namespace
