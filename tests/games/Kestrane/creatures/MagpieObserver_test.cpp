// The magpies' observer on real triggers and bodies: how it sorts what it
// sees, whom it makes its intruder, the contest for the shard, the claim
// after a pass, and what it holds once shards, magpies and players are gone.
#include <vector>
#include "MagpieTestSupport.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class MagpieObserverTest : public MagpieFixture {
protected:
    static std::vector<std::string> team(const TestMagpie& m) {
        std::vector<std::string> names;
        for (MagpieObserver* member : m.observer->magpies) names.push_back(nameOf(member));
        return names;
    }
};

TEST_F(MagpieObserverTest, AloneWithAShardItIsItsOwnClosestAtItsNextUpdate) {
    TestMagpie a = magpie("a", V2f(0.0f, 0.0f));
    EXPECT_FALSE(a.observer->selectClosest) << "off whatever the Def says";
    Grabable* s = shard("shard", V2f(3.0f, 0.0f));
    step();
    ASSERT_EQ(nameOf(a.view->intruder()), "shard");
    EXPECT_TRUE(a.observer->seesShard());
    EXPECT_EQ(team(a), std::vector<std::string>{"a"});
    EXPECT_FALSE(a.observer->isClosestToShard()) << "not before its update";
    EXPECT_TRUE(runUntil([&] { return a.observer->isClosestToShard(); }, 0.15));
    EXPECT_FALSE(a.observer->isOtherClosestToShard());
    (void)s;
}

TEST_F(MagpieObserverTest, ACarrierTakesThePlayerOrNobodyAndTheLastLeaveKeepsTheFlags) {
    TestMagpie a = magpie("a", V2f(0.0f, 0.0f));
    Grabable* held = shard("held", V2f(500.0f, 0.0f));
    shard("seen", V2f(3.0f, 0.0f));
    step();
    ASSERT_EQ(nameOf(a.view->intruder()), "seen");
    a.grabber->grab(held, V2f(0.0f, 0.0f));
    ASSERT_TRUE(a.grabber->isHoldingShard());
    a.observer->selectIntruder();
    EXPECT_EQ(nameOf(a.view->intruder()), "none") << "a carrier without a player takes none, shards in view or not";
    Node* p = player(V2f(-3.0f, 0.0f));
    step();
    EXPECT_EQ(nameOf(a.view->intruder()), "player");
    EXPECT_TRUE(a.observer->seesPlayer());

    // The player leaves: the carrier has no intruder.
    moveTo(p, V2f(-500.0f, 0.0f));
    step();
    step();
    EXPECT_EQ(nameOf(a.view->intruder()), "none");
    EXPECT_FALSE(a.observer->seesPlayer()) << "evaluated with the shard still in view";
    // The last candidate leaves: no intruder, and the lists stay.
    moveTo(Node::find(Symbol("seen")), V2f(500.0f, 300.0f));
    step();
    step();
    EXPECT_EQ(nameOf(a.view->intruder()), "none");
    EXPECT_TRUE(a.observer->seesShard()) << "kept from the last evaluation";

    // Not carrying, a player alone: its own choice, and kept after it left.
    a.grabber->letGo(true);
    moveTo(p, V2f(-3.0f, 0.0f));
    step();
    step();
    EXPECT_EQ(nameOf(a.view->intruder()), "player");
    EXPECT_FALSE(a.observer->seesShard());
    moveTo(p, V2f(-500.0f, 0.0f));
    step();
    step();
    EXPECT_EQ(nameOf(a.view->intruder()), "none");
    EXPECT_TRUE(a.observer->seesPlayer());
}

TEST_F(MagpieObserverTest, WhatEachKindOfCandidateCountsAs) {
    struct Row {
        const char* what;
        std::vector<const char*> tags;
        bool observer;
        bool magpie, shardSeen, playerSeen;
    } rows[] = {
        {"magpie and shard: a magpie", {"magpie", "shard"}, true, true, false, false},
        {"a magpie without an observer: nothing", {"magpie"}, false, false, false, false},
        {"buzzard and player: nothing", {"buzzard", "player"}, false, false, false, false},
        {"lynx and shard: nothing", {"lynx", "shard"}, false, false, false, false},
        {"shard and player: a shard", {"shard", "player"}, false, false, true, false},
        {"a player", {"player"}, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestMagpie a = magpie("a", V2f(0.0f, 0.0f));
        Node* other = nullptr;
        if (row.observer) {
            other = magpie("other", V2f(500.0f, 0.0f)).node;
        } else {
            other = visitor("other", V2f(500.0f, 0.0f));
        }
        for (const char* tag : row.tags) other->addTags(NodeUtils::tagBit(FixedSymbol(tag)), false);
        moveTo(other, V2f(3.0f, 0.0f));
        step();
        step();
        EXPECT_EQ(a.observer->magpies.size(), row.magpie ? 2u : 1u);
        EXPECT_EQ(a.observer->seesShard(), row.shardSeen);
        EXPECT_EQ(a.observer->seesPlayer(), row.playerSeen);
        Node::destroyAll();
        step();
    }
}

TEST_F(MagpieObserverTest, TheContestForTheShard) {
    TestMagpie a = magpie("a", V2f(-5.0f, 0.0f));
    TestMagpie b = magpie("b", V2f(5.0f, 0.0f));
    Grabable* s = shard("shard", V2f(0.0f, 0.0f));
    step();
    ASSERT_EQ(team(a), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(team(b), (std::vector<std::string>{"b", "a"}));

    // Equal distances: the updating observer, first in its own list, wins
    // and writes its result on every magpie it lists.
    updateNow(a);
    EXPECT_EQ(nameOf(a.observer->closest), "a");
    EXPECT_EQ(nameOf(b.observer->closest), "a");
    EXPECT_TRUE(b.observer->isOtherClosestToShard());
    updateNow(b);
    EXPECT_EQ(nameOf(a.observer->closest), "b");
    EXPECT_TRUE(b.observer->isClosestToShard());

    // A held shard makes its holder closest wherever the others are.
    moveTo(b.node, V2f(25.0f, 0.0f));
    step();
    b.grabber->grab(s, V2f(0.0f, 0.0f));
    updateNow(a);
    EXPECT_EQ(nameOf(a.observer->closest), "b");
    EXPECT_EQ(nameOf(b.observer->closest), "b");
}

TEST_F(MagpieObserverTest, AClaimHoldsOneSecondForTheReceiverAndTheMagpiesItSees) {
    TestMagpie a = magpie("a", V2f(-5.0f, 0.0f));
    TestMagpie b = magpie("b", V2f(20.0f, 0.0f));
    shard("shard", V2f(-4.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return a.observer->isClosestToShard() && b.observer->isOtherClosestToShard(); }, 0.3));

    b.observer->claimShard(b.observer);
    const f64 claimed = engine.gameTime();
    EXPECT_TRUE(b.observer->isClosestToShard());
    EXPECT_TRUE(a.observer->isOtherClosestToShard());
    EXPECT_FALSE(a.observer->isClosestToShard());
    // Neither recomputes while the claim holds, however often they update.
    while (engine.gameTime() - claimed < 0.9) {
        tick();
        updateNow(a);
        ASSERT_TRUE(a.observer->isOtherClosestToShard()) << engine.gameTime() - claimed;
        ASSERT_TRUE(b.observer->isClosestToShard());
    }
    for (int i = 0; i < 30 && !(a.observer->recomputeClosest && b.observer->recomputeClosest); ++i) tick();
    ASSERT_TRUE(a.observer->recomputeClosest && b.observer->recomputeClosest);
    EXPECT_GE(engine.gameTime() - claimed, 1.0 - 1e-6);
    updateNow(a);
    EXPECT_TRUE(a.observer->isClosestToShard()) << "recomputed again";
}

TEST_F(MagpieObserverTest, WithoutAShardNeitherClosestTestHolds) {
    TestMagpie a = magpie("a", V2f(0.0f, 0.0f));
    TestMagpie b = magpie("b", V2f(4.0f, 0.0f));
    player(V2f(2.0f, 0.0f));
    run(0.3);
    for (const TestMagpie* m : {&a, &b}) {
        EXPECT_FALSE(m->observer->isClosestToShard());
        EXPECT_FALSE(m->observer->isOtherClosestToShard());
        EXPECT_FALSE(m->observer->seesShard());
    }
}

// The lists name nodes and observers that may be gone by the next update:
// a collected shard, a killed magpie, a player who left. They read as
// gone, never as what their slots hold next.
TEST_F(MagpieObserverTest, GoneShardsMagpiesAndPlayersReadAsGone) {
    TestMagpie a = magpie("a", V2f(-5.0f, 0.0f));
    TestMagpie b = magpie("b", V2f(-4.0f, 0.0f));
    player(V2f(0.0f, 5.0f));
    shard("shard", V2f(-3.0f, 0.0f));
    step();
    updateNow(a);
    ASSERT_EQ(nameOf(a.observer->closest), "b");
    ASSERT_TRUE(a.observer->seesPlayer());

    // All three go between two updates; the slots are taken again at once.
    Node::destroy(b.node, false);
    Node::destroy(Node::find(Symbol("player")), false);
    Node::destroy(Node::find(Symbol("shard")), false);
    TestMagpie c = magpie("c", V2f(200.0f, 0.0f));
    visitor("newcomer", V2f(300.0f, 0.0f));
    visitor("another", V2f(300.0f, 10.0f));
    EXPECT_EQ(a.observer->closest.get(), nullptr) << "a gone closest magpie is no closest magpie";
    EXPECT_FALSE(a.observer->isOtherClosestToShard());
    EXPECT_FALSE(a.observer->seesPlayer());
    EXPECT_FALSE(a.observer->seesShard());
    EXPECT_EQ(team(a), (std::vector<std::string>{"a", "none"}));
    updateNow(a);
    EXPECT_EQ(a.observer->closest.get(), nullptr);
    a.observer->claimShard(a.observer);
    EXPECT_FALSE(c.observer->isOtherClosestToShard()) << "the claim reached no one through the gone entry";
}

} // namespace
} // namespace KestraneTest
