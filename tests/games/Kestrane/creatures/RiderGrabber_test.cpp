// The rider grabber on a real grabbing bird and its bird state machine:
// the bite cycle with its timings, a lethal bite, and when the release
// check is armed.
#include "../behaviours/GrabbingCreatureSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/creatures/RiderGrabber.h"
#include "Kestrane/gameplay/Health.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class RiderGrabberTest : public GrabbingCreatureFixture {
protected:
    // A bird holding a crate "victim" of that health, its rider grabber
    // made with the Def.
    BodyBird rider(const RiderGrabber::Def& def, f32 health = 3.0f) {
        BodyBird b = grabbingBird(Grabber::Def(), [&](Node* node, std::vector<Component*>& made) {
            riderGrabber = part<RiderGrabber>(node, def, made);
        });
        Grabable* crateOne = crate("victim", V2f(1.5f, 50.0f));
        victim = crateOne->getNode();
        Health::Def life;
        life.healthMax = 3.0f;
        life.health = health;
        attach<Health>(victim, life);
        b.pilot->setGrabbing(true);
        EXPECT_TRUE(reachGrabState(b, Grabber::Holding));
        return b;
    }
    static RiderGrabber::Def biting(f32 interval, f32 stun, f32 damage) {
        RiderGrabber::Def def;
        def.biteInterval = interval;
        def.biteStunDelay = stun;
        def.biteDamage = damage;
        return def;
    }
    f32 victimHealth() const { return victim->getComponent<Health>()->health; }

    RiderGrabber* riderGrabber = nullptr;
    Node* victim = nullptr;
};

TEST_F(RiderGrabberTest, BitesAtTheIntervalHoversWhileBitingAndDamagesAfterTheStunDelay) {
    BodyBird b = rider(biting(1.0f, 0.2f, 0.5f));
    b.body->setSavedGravityScale(1.0f);
    std::vector<void*>& bites = listen(b.node, "bite");
    std::vector<void*>& damages = listen(victim, "damage");
    EXPECT_FALSE(riderGrabber->isActive());
    b.send("enterAccomplished");
    wait(0.95);
    EXPECT_TRUE(bites.empty());
    wait(0.1);
    ASSERT_EQ(1u, bites.size());
    EXPECT_EQ("biting", b.state());
    EXPECT_EQ(0.0f, b.body->gravityScale());
    EXPECT_TRUE(damages.empty());
    wait(0.25);
    ASSERT_EQ(1u, damages.size());
    EXPECT_FLOAT_EQ(2.5f, victimHealth());
    // The end of the bite: gravity back, the next bite an interval later.
    b.send("exitBiting");
    EXPECT_EQ(1.0f, b.body->gravityScale());
    wait(0.9);
    EXPECT_EQ(1u, bites.size());
    wait(0.15);
    EXPECT_EQ(2u, bites.size());
    // Leaving accomplished ends the cycle.
    b.send("exitBiting");
    b.send("exitAccomplished");
    wait(1.5);
    EXPECT_EQ(2u, bites.size());
}

TEST_F(RiderGrabberTest, ALethalBiteDropsTheVictimAndNoFurtherBiteComes) {
    BodyBird b = rider(biting(0.5f, 0.1f, 10.0f), 0.5f);
    std::vector<void*>& bites = listen(b.node, "bite");
    std::vector<void*>& damages = listen(victim, "damage");
    b.send("enterAccomplished");
    wait(0.55);
    ASSERT_EQ(1u, bites.size());
    wait(0.15);
    ASSERT_EQ(1u, damages.size());
    EXPECT_FALSE(isNodeAlive(victim));
    EXPECT_FALSE(b.grabber->isGrabbing());
    b.send("exitBiting");
    wait(1.0);
    EXPECT_EQ(1u, bites.size());
    // A damage task due after the release bites the node held last.
    riderGrabber->biteTarget();
    EXPECT_EQ(2u, damages.size());
}

TEST_F(RiderGrabberTest, TheReleaseCheckIsArmedOnlyWithAPositiveForceAndStaysArmedAfterAnEarlyExit) {
    struct Row {
        f32 releaseForce;
        bool leaveEarly, armed;
    };
    for (const Row& row : {Row{-1.0f, false, false}, Row{5.0f, false, true}, Row{5.0f, true, true}}) {
        SCOPED_TRACE(row.releaseForce);
        RiderGrabber::Def def;
        def.releaseForce = row.releaseForce;
        BodyBird b = rider(def);
        b.send("enterAccomplished");
        if (row.leaveEarly) {
            wait(0.1);
            b.send("exitAccomplished");
        }
        wait(0.4);
        EXPECT_EQ(row.armed, riderGrabber->releaseArmed());
        Node::destroyAll();
    }
}

TEST_F(RiderGrabberTest, AnArmedCheckLetsGoOnceWhenTheJointPullsHarderThanTheForce) {
    RiderGrabber::Def def;
    def.releaseForce = 1e-6f;
    BodyBird b = rider(def);
    std::vector<void*>& released = listen(b.node, "targetReleased");
    b.send("enterAccomplished");
    wait(0.35);
    ASSERT_TRUE(riderGrabber->releaseArmed());
    // Nothing outside activates it: no check.
    EXPECT_TRUE(b.grabber->isGrabbing());
    riderGrabber->applyActive(true);
    victim->getComponent<Box2dBody>()->setVelocity(V2f(30.0f, 0.0f));
    steps(3);
    EXPECT_FALSE(b.grabber->isGrabbing());
    EXPECT_EQ(1u, released.size());
}

} // namespace
} // namespace KestraneTest
