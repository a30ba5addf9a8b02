// The rewards that ride on a collected item: healing the collector and
// consuming knowledge, driven by the item's "dispensibleCollected".
#include "../gameplay/DispensedItemTestSupport.h"

#include "Kestrane/collectibles/RewardOrbs.h"
#include "components/logic/UniqueObject.h"
#include "core/EventManager.h"
#include "core/Node.h"

using namespace TUL;
namespace Game = TulvarGames;

namespace {

// Attaches reward components to an ordinary coin item and checks what the collector gains. Most
// tests send the item's dispensibleCollected directly, once with the collector and once with null;
// one lets real contacts cause it. The effects are read from the collector's health and events and
// from the count of consumed unique objects. That count lives in a manager outside the node tree,
// so it is cleared separately between rows.
class RewardOrbsTest : public KestraneTest::DispensedItemFixture {
protected:
    Node* itemWithHealthOrbs(std::initializer_list<f32> amounts) {
        Node* node = Node::createFromTemplate("Coin", "item", Symbol());
        for (f32 amount : amounts) {
            Game::HealthOrb::Def def;
            def.amount = amount;
            attach<Game::HealthOrb>(node, def);
        }
        return node;
    }
};

TEST_F(RewardOrbsTest, HealthOrbsHealALivingCollectorUpToItsMaximum) {
    struct Row {
        const char* what;
        f32 health;
        std::vector<f32> amounts;
        bool dead;
        f32 after;
        int healed;
    };
    // The player's maximum is 3, so 1 + 10 stops there, while 1 + 0.5 + 0.25 = 1.75 shows each orb
    // healing by itself. At full health the orb is still received, but no healing is announced.
    const Row rows[] = {{"full: healthReceived only", 3.0f, {10.0f}, false, 3.0f, 0},
                        {"more than missing stops at the maximum", 1.0f, {10.0f}, false, 3.0f, 1},
                        {"two orbs on one item both heal", 1.0f, {0.5f, 0.25f}, false, 1.75f, 2},
                        {"a dead collector gains nothing", 1.0f, {10.0f}, true, 0.0f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* bird = player(V2f(0.0f, 0.0f), row.health);
        auto* health = bird->getComponent<Game::Health>();
        if (row.dead) health->kill();
        // Read after kill(), because a dead collector is compared with this value and not with the
        // row's own.
        const f32 before = health->health;
        Node* item = itemWithHealthOrbs({});
        for (f32 amount : row.amounts) {
            Game::HealthOrb::Def def;
            def.amount = amount;
            attach<Game::HealthOrb>(item, def);
        }
        std::vector<void*>& received = listen(bird, "healthReceived");
        std::vector<void*>& healed = listen(bird, "healed");
        EventManager::instance().send(item, "dispensibleCollected", bird);
        // A collection without a collector must neither fail nor add to the counts checked below.
        EventManager::instance().send(item, "dispensibleCollected", nullptr);
        EXPECT_FLOAT_EQ(row.dead ? before : row.after, health->health);
        EXPECT_EQ(static_cast<std::size_t>(row.healed), healed.size());
        EXPECT_EQ(row.dead ? 0u : row.amounts.size(), received.size());
        taps.clear();
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }
}

// 1 + 1.5 = 2.5 stays below the maximum of 3, so a second healing by the same item would show.
TEST_F(RewardOrbsTest, AHealthOrbHealsOnARealCollection) {
    Node* bird = player(V2f(0.0f, 0.0f), 1.0f);
    Node* item = itemWithHealthOrbs({1.5f});
    item->getComponent<Box2dBody>()->teleport(V2f(-6.0f, 0.0f));
    item->getComponent<Box2dBody>()->setVelocity(V2f(3.0f, 0.0f));
    const PoolHandle handle = item->handle();
    ASSERT_TRUE(tickUntil([&] { return Node::get(handle) == nullptr; }, 3.0));
    EXPECT_FLOAT_EQ(2.5f, bird->getComponent<Game::Health>()->health);
}

TEST_F(RewardOrbsTest, AKnowledgeOrbIsConsumedOncePerCollectionAndTellsTheCollector) {
    struct Row {
        const char* what;
        bool unique;
    };
    for (const Row& row : {Row{"with a unique object", true}, Row{"without one", false}}) {
        SCOPED_TRACE(row.what);
        Node* bird = player(V2f(0.0f, 0.0f));
        Node* item = Node::createFromTemplate("Coin", "scroll", Symbol());
        if (row.unique) {
            UniqueObject::Def def;
            def.originalLevel = FixedSymbol("K.a");
            def.originalPath = FixedSymbol("meadow.scroll");
            attach<UniqueObject>(item, def);
        }
        attach<Game::KnowledgeOrb>(item, Game::KnowledgeOrb::Def());
        std::vector<void*>& onCollector = listen(bird, "knowledgeCollected");
        std::vector<void*>& onItem = listen(item, "knowledgeCollected");
        EventManager::instance().send(item, "dispensibleCollected", bird);
        // The second collection has no collector and must leave both the event count and the
        // consumed count as they are.
        EventManager::instance().send(item, "dispensibleCollected", nullptr);
        ASSERT_EQ(1u, onCollector.size());
        EXPECT_EQ(static_cast<void*>(item), onCollector[0]);
        // The news goes to the collector's node alone, though the orb sits on the item.
        EXPECT_TRUE(onItem.empty());
        // Consumed objects are counted under the template's name, Coin, and not under the node's
        // name, scroll.
        EXPECT_EQ(row.unique ? 1u : 0u, UniqueObjectManager::instance().getConsumedCount("Coin"));
        taps.clear();
        Node::destroyAll();
        Game::clearRegisteredPlayers();
        // Without this the object consumed in the first row would still be counted in the second,
        // which expects none.
        UniqueObjectManager::instance().clear();
    }
}

} // namespace
