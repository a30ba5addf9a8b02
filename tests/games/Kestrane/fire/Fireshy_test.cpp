// The fire-shy creature on a real world: the level's beacon torch that
// frightens it while it burns, collisions (reported by a collision event
// named "onCollision") with burning torches and cressets, the flee times
// that switch either fear off, and a beacon that burns away.
#include "FireTestSupport.h"

#include "Kestrane/fire/DestroyedByFire.h"
#include "Kestrane/fire/Fireshy.h"
#include "Kestrane/fire/Torch.h"
#include "components/box2d/CollisionEvent.h"
#include "support/CreatureDoubles.h"

namespace KestraneTest {
namespace {

using TulvarGames::Burnable;
using TulvarGames::Cresset;
using TulvarGames::Fireshy;
using TulvarGames::Torch;
using TUL::Node;
using TUL::V2f;

class FireshyTest : public FireFixture {
protected:
    // A creature far from everything, with its navigation and its fear.
    Fireshy* creature(const Fireshy::Def& def = Fireshy::Def()) {
        crow = object("crow", V2f(-4.0f, 0.0f));
        flyTo = attach<FlyToPosition>(crow, FlyToPosition::Def());
        TUL::CollisionEvent::Def hits;
        hits.event = TUL::Symbol("onCollision");
        hits.threshold = 0.0f;
        hits.minInterval = 0.0f;
        attach<TUL::CollisionEvent>(crow, hits);
        return attach<Fireshy>(crow, def);
    }
    // A root node of that name with an endless Burnable and a torch.
    static Torch* beaconTorch(const char* name = "beacon") {
        Node* node = bare(name);
        burnable(node, 0.0f);
        return attach<Torch>(node, Torch::Def());
    }
    // A solid static block at the origin with a Burnable and a fire source
    // of the class.
    template <class T> static T* block(const char* name) {
        Node* node = box(name, V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody)->getNode();
        burnable(node, 0.0f);
        return attach<T>(node, typename T::Def());
    }
    // Throws the creature at the block.
    void crash() {
        moveTo(crow, V2f(-2.0f, 0.0f));
        crow->getComponent<TUL::Box2dBody>()->setVelocity(V2f(20.0f, 0.0f));
    }
    static Burnable* fireOf(Torch* torch) { return torch->getNode()->getComponent<Burnable>(); }
    float distance() const { return flyTo->waitingDistance; }

    Node* crow = nullptr;
    FlyToPosition* flyTo = nullptr;
};

TEST_F(FireshyTest, ALitBeaconKeepsTheCreatureAwayUntilTheLastShortFearHasRunOut) {
    Torch* beacon = beaconTorch();
    Fireshy* shy = creature();
    ASSERT_EQ(beacon, shy->beacon());
    pass(0.5);
    EXPECT_EQ(0.0f, distance());
    fireOf(beacon)->ignite(nullptr);
    step();
    EXPECT_EQ(30.0f, distance());
    // Renewed for as long as the beacon burns.
    for (int frame = 0; frame < 60; ++frame) {
        tick();
        step();
        ASSERT_EQ(30.0f, distance()) << frame;
    }
    fireOf(beacon)->extinguish();
    const double out = clock();
    ASSERT_TRUE(waitFor([&] { return distance() == 0.0f; }, 1.0));
    EXPECT_LE(clock() - out, 0.1 + 1.0 / 60.0 + 1e-6);
    pass(0.5);
    EXPECT_EQ(0.0f, distance());
    EXPECT_EQ(0.0f, flyTo->savedWaitingDistance);
}

TEST_F(FireshyTest, HittingABurningCressetDuringTheBeaconFearGivesTheLongFear) {
    Torch* beacon = beaconTorch();
    Cresset* cresset = block<Cresset>("cresset");
    Fireshy* shy = creature();
    fireOf(beacon)->ignite(nullptr);
    fireOf(cresset)->ignite(nullptr);
    ASSERT_TRUE(cresset->isBurning());
    step();
    ASSERT_EQ(30.0f, distance());
    hear(crow, {"onCollision"});
    crash();
    // The collision replaces the short fear by one of 3 s.
    ASSERT_TRUE(waitFor([&] { return TUL::TaskManager::instance().timeLeft(shy->calmDownTask()) > 1.0f; }, 1.0));
    fireOf(beacon)->extinguish();
    pass(2.0);
    EXPECT_EQ(30.0f, distance());
    ASSERT_TRUE(waitFor([&] { return distance() == 0.0f; }, 2.0));
    ASSERT_NE(nullptr, last("onCollision"));
    EXPECT_NEAR(3.0, clock() - last("onCollision")->time, 2.0 / 60.0);
}

TEST_F(FireshyTest, NothingFrightensItThatDoesNotBurnOrWhoseFearIsSwitchedOff) {
    struct Row {
        const char* name;
        bool torch, lit;
        TUL::f32 fireFleeTime;
    } rows[] = {
        {"unlit torch", true, false, 3.0f},
        {"no torch", false, false, 3.0f},
        {"flee time 0", true, true, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node* obstacle = nullptr;
        if (row.torch) {
            Torch* torch = block<Torch>("obstacle");
            if (row.lit) fireOf(torch)->ignite(nullptr);
            obstacle = torch->getNode();
        } else {
            obstacle = box("obstacle", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody)->getNode();
        }
        Fireshy::Def def;
        def.fireFleeTime = row.fireFleeTime;
        creature(def);
        std::vector<void*>& hits = listen(crow, "onCollision");
        crash();
        ASSERT_TRUE(waitFor([&] { return !hits.empty(); }, 1.0));
        pass(0.2);
        EXPECT_EQ(0.0f, distance());
        Node::destroy(obstacle, true);
        Node::destroy(crow, true);
        pass(0.1);
    }
}

TEST_F(FireshyTest, ABeaconFearTimeOfZeroLeavesALitBeaconHarmless) {
    Torch* beacon = beaconTorch();
    fireOf(beacon)->ignite(nullptr);
    Fireshy::Def def;
    def.fearFleeTime = 0.0f;
    creature(def);
    pass(0.5);
    EXPECT_EQ(0.0f, distance());
}

TEST_F(FireshyTest, ABeaconThatBurntAwayFrightensNoMore) {
    Torch* beacon = beaconTorch();
    attach<TulvarGames::DestroyedByFire>(beacon->getNode(), TulvarGames::DestroyedByFire::Def());
    Fireshy* shy = creature();
    fireOf(beacon)->ignite(nullptr);
    step();
    ASSERT_EQ(30.0f, distance());
    fireOf(beacon)->extinguish();
    EXPECT_EQ(nullptr, shy->beacon());
    // A burning torch elsewhere takes the freed place in the pool.
    Torch* other = beaconTorch("lantern");
    fireOf(other)->ignite(nullptr);
    ASSERT_TRUE(waitFor([&] { return distance() == 0.0f; }, 1.0));
    pass(0.5);
    EXPECT_EQ(0.0f, distance());
    EXPECT_EQ(nullptr, shy->beacon());
}

TEST_F(FireshyTest, AReleasedCreatureLeavesNoFearBehind) {
    Torch* beacon = beaconTorch();
    Fireshy* shy = creature();
    fireOf(beacon)->ignite(nullptr);
    step();
    const TUL::PoolHandle task = shy->calmDownTask();
    ASSERT_TRUE(TUL::TaskManager::instance().isScheduled(task));
    crow->removeComponent(shy, true);
    pass(0.3);
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(task));
    EXPECT_EQ(30.0f, distance());
}

} // namespace
} // namespace KestraneTest
