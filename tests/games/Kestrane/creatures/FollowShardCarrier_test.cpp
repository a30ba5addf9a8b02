// The follow state of the simple creature brain: made at set-up, wired at
// each "playersLoaded", on screen or off, back to "routine" only, and
// sound when the player goes or was never there.
#include <string>
#include <vector>
#include "Kestrane/bird/RandomFlight.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/FollowShardCarrier.h"
#include "ShardFollowTestSupport.h"
#include "components/logic/CameraTriggered.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {

using namespace TUL;
namespace {

using TulvarGames::CreatureBrain;
using TulvarGames::FollowShardCarrier;

// Puts a creature with a CreatureBrain and the follow component in a world with a player, then
// drives it by taking or dropping a shard and ticking frames. The tests read the brain's state
// name and count the enterFollow and exitFollow events. "playersLoaded" has to be sent after the
// player and the creature exist, because that is when the transitions are added; until then a held
// shard changes nothing.
class FollowShardCarrierTest : public ShardFollowFixture {
protected:
    struct Creature {
        Node* node = nullptr;
        CreatureBrain* brain = nullptr;
        TUL::CameraTriggered* camera = nullptr;
        TulvarGames::RandomFlight* wander = nullptr;
        std::string state() const { return brain->currentStateName().c_str(); }
    };
    // A creature on the simple brain with the follow state; with a camera
    // trigger whose view the test sets by hand (its own update is off).
    Creature creature(bool withCamera, bool withWander = false) {
        Creature c;
        c.node = Node::create("sparrow", Symbol());
        c.brain = part<CreatureBrain>(c.node, CreatureBrain::Def());
        part<FollowShardCarrier>(c.node, FollowShardCarrier::Def());
        if (withCamera) c.camera = part<TUL::CameraTriggered>(c.node, TUL::CameraTriggered::Def());
        if (withWander) c.wander = part<TulvarGames::RandomFlight>(c.node, TulvarGames::RandomFlight::Def());
        c.node->initialize(nullptr);
        // Switched off after initialize, so that the trigger's own update cannot overwrite the
        // value a test passes to setInsideCamera.
        if (c.camera) c.camera->setActive(false);
        // Listening starts after set-up, so the two lists hold what happens in the test itself.
        entered = &listen(c.node, "enterFollow");
        left = &listen(c.node, "exitFollow");
        return c;
    }
    // Both pointers are null until creature() has run, and then refer to the creature made last.
    std::vector<void*>* entered = nullptr;
    std::vector<void*>* left = nullptr;
};

TEST_F(FollowShardCarrierTest, TheStateIsMadeAtSetUpAndItsTransitionsAtEachPlayersLoaded) {
    Player p = player(V2f(20.0f, 0.0f));
    Creature c = creature(false);
    TUL::State* follow = c.brain->getState("follow");
    ASSERT_NE(follow, nullptr);
    // The state exists already but leads nowhere, and no state leads to it.
    EXPECT_TRUE(follow->transitions.empty());
    p.take();
    ticks(3);
    EXPECT_EQ(c.state(), "routine") << "no follow before the players are loaded";

    sendGlobalEvent("playersLoaded");
    // New transitions are appended, so back() is the one just added. Routine, alarm and
    // accomplished hold the same object, which is why its reference count is 3.
    TUL::Transition* shared = c.brain->getState("routine")->transitions.back();
    for (const char* name : {"alarm", "accomplished"}) EXPECT_EQ(c.brain->getState(name)->transitions.back(), shared);
    EXPECT_EQ(shared->refCount, 3);
    ASSERT_EQ(follow->transitions.size(), 1u);
    EXPECT_EQ(follow->transitions[0]->target, c.brain->getState("routine"));
    tick();
    EXPECT_EQ(c.state(), "follow");
    EXPECT_EQ(entered->size(), 1u);

    sendGlobalEvent("playersLoaded");
    // A second event does not replace the first wiring or look for it: each list grows from 1 to
    // 2.
    EXPECT_EQ(c.brain->getState("routine")->transitions.size(), 2u);
    EXPECT_EQ(follow->transitions.size(), 2u);
}

TEST_F(FollowShardCarrierTest, OnOrOffScreenAndBackToRoutineOnly) {
    struct Step {
        const char* what;
        bool shard;
        bool inView;
        const char* from;  // a state set before the frame, or null
        const char* state;
    };
    struct Scenario {
        bool camera;
        std::vector<Step> steps;
    };
    // The steps of a scenario run in order on one creature, so each starts in the state the former
    // one left. With a camera trigger the view matters for entering follow, not for staying: a
    // shard held off screen leaves it in routine, coming into view starts the follow, and going
    // out of view again does not end it.
    const Scenario scenarios[] = {
        {false,
         {{"off screen with a shard", true, false, nullptr, "follow"},
          {"dropped", false, false, nullptr, "routine"},
          {"from alarm", true, false, "alarm", "follow"},
          {"dropped: routine, not alarm", false, false, nullptr, "routine"},
          {"from accomplished", true, false, "accomplished", "follow"},
          {"dropped", false, false, nullptr, "routine"}}},
        {true,
         {{"off screen with a shard", true, false, nullptr, "routine"},
          {"still off screen", true, false, nullptr, "routine"},
          {"in view", true, true, nullptr, "follow"},
          {"out of view again: still following", true, false, nullptr, "follow"},
          {"dropped", false, false, nullptr, "routine"},
          {"in view, no shard", false, true, nullptr, "routine"}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.camera ? "with a camera trigger" : "without a camera trigger");
        // The second scenario needs a fresh world: nodes and registered players of the first would
        // otherwise still be there when "playersLoaded" looks for a player.
        Node::destroyAll();
        TulvarGames::clearRegisteredPlayers();
        Player p = player(V2f(20.0f, 0.0f));
        Creature c = creature(scenario.camera);
        sendGlobalEvent("playersLoaded");
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.what);
            if (step.shard)
                p.take();
            else
                p.drop();
            if (c.camera) c.camera->setInsideCamera(step.inView);
            // Set before the tick, so the same frame has to lead from alarm or accomplished to
            // follow.
            if (step.from) c.brain->setCurrentStateName(Symbol(step.from));
            tick();
            EXPECT_EQ(c.state(), step.state);
        }
    }
}

TEST_F(FollowShardCarrierTest, RandomFlightStopsPickingOnTheRealEnterFollow) {
    Player p = player(V2f(20.0f, 0.0f));
    Creature c = creature(false, true);
    sendGlobalEvent("playersLoaded");
    ASSERT_TRUE(c.wander->isFree);
    p.take();
    tick();
    ASSERT_EQ(c.state(), "follow");
    EXPECT_FALSE(c.wander->isFree);
    p.drop();
    tick();
    EXPECT_EQ(c.state(), "routine");
    EXPECT_TRUE(c.wander->isFree) << "exitFollow frees it again";
}

TEST_F(FollowShardCarrierTest, APlayerWhoLeavesSendsTheFollowerBackToRoutine) {
    Player p = player(V2f(20.0f, 0.0f));
    Creature c = creature(false);
    sendGlobalEvent("playersLoaded");
    p.take();
    tick();
    ASSERT_EQ(c.state(), "follow");
    Node::destroy(p.node, false);
    ticks(3);
    EXPECT_EQ(c.state(), "routine");
    // One entry after three more frames shows that the creature does not slip back into follow
    // once the player is gone.
    EXPECT_EQ(entered->size(), 1u) << "and stays there";
}

TEST_F(FollowShardCarrierTest, WithoutAPlayerOrWithoutABrainNothingIsAddedAndNothingFlips) {
    Creature c = creature(false);
    sendGlobalEvent("playersLoaded");
    // Several frames are run because a wiring without a player could switch back and forth; the
    // empty lists rule that out, where the final state alone would not.
    ticks(6);
    EXPECT_EQ(c.state(), "routine");
    EXPECT_TRUE(entered->empty());
    EXPECT_TRUE(left->empty());
    EXPECT_TRUE(c.brain->getState("routine")->transitions.empty());
    EXPECT_TRUE(c.brain->getState("follow")->transitions.empty());

    // A brain of another class is no CreatureBrain: the component stays out.
    Node* other = Node::create("lynx", Symbol());
    // This node has no CreatureBrain, so brain() stays null, and the later "playersLoaded" must
    // pass it by without harm.
    auto* follow = part<FollowShardCarrier>(other, FollowShardCarrier::Def());
    other->initialize(nullptr);
    EXPECT_EQ(follow->brain(), nullptr);
    player(V2f(20.0f, 0.0f));
    sendGlobalEvent("playersLoaded");
    // The count is 1 and not 2 because the first event, sent without a player, added nothing.
    EXPECT_EQ(c.brain->getState("follow")->transitions.size(), 1u) << "the sparrow is wired now";
}

} // namespace
} // namespace KestraneTest
