// The kingfisher with its home (a housing with a box fixture), a brain, a
// pilot and a target grabber: the fish it picks (seeded draws), the retry
// without one, the water check, and the drop near home.
#include <cstdlib>
#include "FlightTestSupport.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/Dweller.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/creatures/Kingfisher.h"
#include "Kestrane/creatures/TargetGrabber.h"
#include "Kestrane/environment/Grabable.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Sets up the home first and lets each test add its fish and then the bird, whose Dweller refers
// to the home by the name "home". The tests then drive the parts by direct calls, node events and
// ticks, and read the result from the target name, the brain's state or the pilot's grip.
class KingfisherTest : public CreatureFlightFixture {
protected:
    // The home: a static box of half size 10 around (0, 0).
    void SetUp() override {
        CreatureFlightFixture::SetUp();
        home = box("home", V2f(0.0f, 0.0f), V2f(10.0f, 10.0f), b2_staticBody)->getNode();
        attach<Housing>(home, Housing::Def());
    }
    // Attaches all components first and collects them in made, because initialisation is done for
    // the whole group afterwards. A second call in the same test would overwrite the member
    // pointers.
    void makeBird(V2f at = V2f(0.0f, 40.0f)) {
        Box2dBody* body = makeBody("kingfisher", at);
        body->setSavedGravityScale(0.0f);
        bird = body->getNode();
        std::vector<Component*> made;
        brain = part<CreatureBrain>(bird, CreatureBrain::Def(), made);
        pilot = part<Pilot>(bird, Pilot::Def(), made);
        Dweller::Def dweller;
        dweller.housingName = Symbol("home");
        dweller.goHomeOnAccomplished = false;
        part<Dweller>(bird, dweller, made);
        hunter = part<TargetGrabber>(bird, TargetGrabber::Def(), made);
        fisher = part<Kingfisher>(bird, Kingfisher::Def(), made);
        // The stage is the outer loop, so every component finishes stage 2 before any enters stage
        // 3, and likewise for stage 4. Swapping the loops would initialise one component fully
        // while its siblings are still behind.
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
    }
    static Node* fish(const char* name, V2f at) {
        // Kinematic: the static home does not push it out.
        Box2dBody* body = box(name, at, V2f(0.2f, 0.2f), b2_kinematicBody);
        body->setSavedGravityScale(0.0f);
        Node* node = body->getNode();
        attach<FishMovement>(node, FishMovement::Def());
        attach<Grabable>(node, Grabable::Def());
        return node;
    }

    Node* home = nullptr;
    Node* bird = nullptr;
    CreatureBrain* brain = nullptr;
    Pilot* pilot = nullptr;
    TargetGrabber* hunter = nullptr;
    Kingfisher* fisher = nullptr;
};

TEST_F(KingfisherTest, TheOnlyFishIsAlwaysTakenAndOfTwoTheFirstAlmostAlways) {
    fish("only", V2f(2.0f, -3.0f));
    makeBird();
    for (int i = 0; i < 5; ++i) {
        // Cleared before each round, so the name read below comes from this pick and not from the
        // previous one.
        hunter->setTargetNodeName(Symbol());
        fisher->pickFish();
        EXPECT_EQ(Symbol("only"), hunter->targetNodeName());
    }
    // Also inside the home's box, which reaches 10 units each way, so from here on both fish are
    // candidates.
    fish("second", V2f(-2.0f, 3.0f));
    int first = 0;
    for (int i = 0; i < 50; ++i) {
        fisher->pickFish();
        first += hunter->targetNodeName() == Symbol("only") ? 1 : 0;
    }
    EXPECT_EQ(50, first);
}

TEST_F(KingfisherTest, WithoutAFishInsideTheTargetIsEmptyAndThePickIsRetriedEverySecond) {
    // At x = 30 the fish is well outside the home, whose right edge is at x = 10.
    Node* away = fish("away", V2f(30.0f, 0.0f));
    makeBird();
    // A name left in place on purpose: the empty target expected below shows that a failed pick
    // clears the old one.
    hunter->setTargetNodeName(Symbol("away"));
    fisher->pickFish();
    EXPECT_EQ(Symbol(), hunter->targetNodeName());
    // The fish swims home: the next retry finds it.
    away->getComponent<Box2dBody>()->setPosition(V2f(1.0f, 1.0f));
    // Body and node are both moved, so they agree on the new position without waiting for a
    // physics step.
    away->setPosition(V2f(1.0f, 1.0f));
    tick();
    EXPECT_EQ(Symbol(), hunter->targetNodeName());
    // The single tick above was too early for the retry; 1.1 seconds more covers its one-second
    // interval with a little to spare.
    const f64 until = engine.gameTime() + 1.1;
    while (engine.gameTime() < until) tick();
    EXPECT_EQ(Symbol("away"), hunter->targetNodeName());
}

TEST_F(KingfisherTest, TheWaterCheckSendsABirdWithoutAFishHome) {
    makeBird();
    brain->setCurrentStateName(Symbol("alarm"));
    EventManager::instance().send(bird, "onWaterEntered", nullptr);
    // The condition is never true, so this is a plain wait. 2.9 seconds here and 0.2 below bracket
    // a check that falls about three seconds after entering the water.
    runUntil([&] { return false; }, 2.9);
    TaskManager::instance().update();
    EXPECT_FALSE(fisher->forceGoHome());
    runUntil([&] { return false; }, 0.2);
    TaskManager::instance().update();
    EXPECT_TRUE(fisher->forceGoHome());
    // The brain takes it up: alarm -> routine.
    runUntil([&] { return brain->currentStateName() == Symbol("routine"); }, 0.2);
    EXPECT_EQ(Symbol("routine"), brain->currentStateName());
    // Leaving the water without a fish does the same; alarm clears it.
    brain->setCurrentStateName(Symbol("alarm"));
    // Entering alarm has reset the flag from the first half, so the true value expected below can
    // only come from onWaterLeft.
    EXPECT_FALSE(fisher->forceGoHome());
    EventManager::instance().send(bird, "onWaterLeft", nullptr);
    EXPECT_TRUE(fisher->forceGoHome());
}

TEST_F(KingfisherTest, AccomplishedTakesTheHomePositionAndTheFishIsDroppedNearHome) {
    makeBird(V2f(0.0f, 40.0f));
    EXPECT_FALSE(fisher->isActive());
    pilot->setGrabbing(true);
    EventManager::instance().send(bird, "enterAccomplished", nullptr);
    EXPECT_TRUE(fisher->isActive());
    EXPECT_EQ(V2f(0.0f, 0.0f), fisher->homePosition());
    // At 40 units from the home's centre the bird is too far away, and the update keeps the fish.
    fisher->update(UpdatePhase::FixedLogic);
    EXPECT_TRUE(pilot->isGrabbing());
    // The drop needs nearness, not arrival: y = 14 is still above the box's top edge at y = 10,
    // yet it is close enough.
    bird->setPosition(V2f(0.0f, 14.0f));
    fisher->update(UpdatePhase::FixedLogic);
    EXPECT_FALSE(pilot->isGrabbing());
    EventManager::instance().send(bird, "exitAccomplished", nullptr);
    EXPECT_FALSE(fisher->isActive());
}

} // namespace
} // namespace KestraneTest
