// The fish's animation states on a real world: into and out of the water by
// the node's "underwater" tag (set by a real water volume), strokes and the
// torso's animation, death by Health, and what a fish lacking the torso or
// the Health never does.
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "FishTestSupport.h"
#include "core/stateMachine/State.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class FishStateMachineTest : public FishFixture {};

TEST_F(FishStateMachineTest, AFishInWaterStartsInAirAndSwimsInTheFirstStepThatHasTheTag) {
    pool();
    FishParts f = makeFish(V2f(0.0f, -5.0f));
    EXPECT_STREQ(f.state(), "inAir");
    ASSERT_FALSE(f.node->hasAnyTag(TulvarGames::Water::underwaterTag));
    // The water tags the fish after a physics step (counted when the world
    // steps); the machine reads the tag in the fixed logic of the next one.
    std::string stateWhenTagged;
    u32 taggedAfterStep = 0;
    u32 swimBeforeStep = 0;
    State* left = nullptr;
    onEvent(f.node, "waterEntered", [&](void*) {
        taggedAfterStep = services.steps;
        stateWhenTagged = f.state();
    });
    onEvent(f.node, "enterSwim", [&](void* payload) {
        swimBeforeStep = services.steps + 1;
        left = static_cast<State*>(payload);
    });
    ASSERT_TRUE(runUntil([&] { return swimBeforeStep != 0; }, 1.0));
    EXPECT_TRUE(f.node->hasAnyTag(TulvarGames::Water::underwaterTag));
    EXPECT_EQ(stateWhenTagged, "inAir");
    EXPECT_EQ(swimBeforeStep, taggedAfterStep + 1) << "the first step after the tag";
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->name.c_str(), "inAir") << "the payload is the state left";
    EXPECT_STREQ(f.state(), "swim");
}

TEST_F(FishStateMachineTest, StrokesFinishWithTheTorsoAndTheWaterAndPanicWaitForTheTag) {
    FishOptions o;
    o.movement.finPause = V2f(100.0f, 100.0f);
    FishParts f = makeFish(V2f(0.0f, 0.0f), o);
    std::vector<void*>& swims = listen(f.node, "enterSwim");
    wet(f, true);
    fishStep();
    ASSERT_STREQ(f.state(), "swim");

    // A stroke: "finning" until the torso's animation has finished.
    f.torso->setRemoteControlled(true, false);
    f.movement->fin(1.0f);
    fishStep();
    EXPECT_STREQ(f.state(), "finning");
    fishSteps(3);
    EXPECT_STREQ(f.state(), "finning") << "the torso still plays";
    f.torso->setRemoteControlled(false, false);
    fishStep();
    EXPECT_STREQ(f.state(), "swim");
    EXPECT_EQ(swims.size(), 2u) << "a second enterSwim";

    // Out of the water while finning: at once, whatever the torso does.
    f.torso->setRemoteControlled(true, false);
    f.movement->fin(1.0f);
    fishStep();
    ASSERT_STREQ(f.state(), "finning");
    wet(f, false);
    fishStep();
    EXPECT_STREQ(f.state(), "inAir");

    // Panic is left only for the water.
    f.machine->changeState(Symbol("panic"));
    fishSteps(3);
    EXPECT_STREQ(f.state(), "panic");
    wet(f, true);
    fishStep();
    EXPECT_STREQ(f.state(), "swim");
    f.machine->changeState(Symbol("panic"));
    EXPECT_STREQ(f.state(), "panic");
    fishStep();
    EXPECT_STREQ(f.state(), "swim") << "already wet: back to swimming in the next step";
}

TEST_F(FishStateMachineTest, DeathComesFromEveryLivingStateAndIsNeverLeft) {
    // Each state where its own transitions hold still: death is the
    // parent's, tested after them.
    struct Case {
        const char* from;
        bool wet;
    } cases[] = {{"inAir", false}, {"swim", true}, {"panic", false}, {"finning", true}};
    for (const Case& c : cases) {
        const char* from = c.from;
        SCOPED_TRACE(from);
        Node::destroyAll();
        FishParts f = makeFish(V2f(0.0f, 0.0f));
        f.torso->setRemoteControlled(true, false);
        wet(f, c.wet);
        f.machine->changeState(Symbol(from));
        ASSERT_STREQ(f.state(), from);
        f.health->health = 0.0f;
        fishStep();
        EXPECT_STREQ(f.state(), "dead");
        wet(f, true);
        f.movement->fin(1.0f);
        f.torso->setRemoteControlled(false, false);
        fishSteps(3);
        EXPECT_STREQ(f.state(), "dead");
    }
}

TEST_F(FishStateMachineTest, WithoutHealthOrTorsoTheirTransitionsNeverFire) {
    FishOptions o;
    o.health = false;
    o.torso = false;
    o.movement.finPause = V2f(100.0f, 100.0f);
    FishParts f = makeFish(V2f(0.0f, 0.0f), o);
    fishSteps(2);
    EXPECT_STREQ(f.state(), "inAir") << "a fish without Health is not dead";
    wet(f, true);
    fishStep();
    ASSERT_STREQ(f.state(), "swim");
    f.movement->fin(1.0f);
    fishSteps(5);
    EXPECT_STREQ(f.state(), "finning") << "no torso animation ends the stroke";
    wet(f, false);
    fishStep();
    EXPECT_STREQ(f.state(), "inAir") << "the other transitions still work";
}

} // namespace
