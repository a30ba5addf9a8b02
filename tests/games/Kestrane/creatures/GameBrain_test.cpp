// The game brain: the stuck detector and the lost state, the follow mode
// bound to the player at "playersLoaded" (and what happens when that player
// goes or was never there), a animal brain built on it, and its once-per-
// frame update.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Kestrane/behaviours/FollowShardCarrierBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "ShardFollowTestSupport.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {

using namespace TUL;

// A animal brain as the game's animal make theirs: a state of its own
// under "conscious", its own transitions (one of them routine -> alert),
// and a Def field of its own besides the game brain's.
class GameBrainTestAnimal : public TulvarGames::GameBrain {
    TUL_COMPONENT(GameBrainTestAnimal, TulvarGames::GameBrain)
public:
    // Derives from the game brain's Def so that one object carries both sets of fields: the base
    // readDef and writeDef take it as it is, and this class casts it back down to reach its own
    // field.
    struct Def : TulvarGames::GameBrain::Def {
        bool huntWhenCritical = true;
    };
    GameBrainTestAnimal() : TulvarGames::GameBrain(&s_componentType) {}

    // The base stage goes first because hunting is hung under its conscious state and registered
    // in its machine. The state is made at stage 0 alone, so the stage 1 that readDef runs again
    // cannot register a second one.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override {
        TulvarGames::GameBrain::onInitStage(def, stage);
        if (stage == 0 && machine) {
            hunting = makeState("hunting", conscious, m_node);
            machine->registerState(hunting);
        }
    }
    // Reads the base fields with reinit off and runs stage 1 itself at the end. With reinit passed
    // on, the stage could run before huntWhenCritical had its new value. A null def changes
    // nothing.
    void readDef(const TUL::Component::Def* def, bool reinit) override {
        if (!def) return;
        TulvarGames::GameBrain::readDef(def, false);
        huntWhenCritical = static_cast<const Def*>(def)->huntWhenCritical;
        if (reinit) onInitStage(nullptr, 1);
    }
    // Writes the base fields, then its own. The downcast holds only for a Def of this class, as
    // createDef makes it, so a plain GameBrain::Def must not be passed in.
    void writeDef(TUL::Component::Def* def) const override {
        if (!def) return;
        TulvarGames::GameBrain::writeDef(def);
        static_cast<Def*>(def)->huntWhenCritical = huntWhenCritical;
    }
    // The caller owns the result; the Def test below keeps it in a unique_ptr.
    TUL::Component::Def* createDef() const override {
        auto* def = new Def();
        writeDef(def);
        return def;
    }
    // Made at the first call and kept for the whole run, so the pointer stays valid and a caller
    // must not delete it.
    const TUL::Component::Def* defaultDef() const override {
        static const Def* defaults = new Def();
        return defaults;
    }
    // Adds to what the base wires rather than replacing it: leaving out the base call would lose
    // the game brain's own transitions.
    void addDefaultTransitions() override {
        TulvarGames::GameBrain::addDefaultTransitions();
        if (!machine) return;
        // Taken once the named component's property on this node has the given value: here
        // WorldView's intruderAlwaysVisible being true leads from routine to alert.
        auto* seen = new TUL::PropertyTransition(alert);
        seen->addPropertyCondition("WorldView", "intruderAlwaysVisible", true, m_node);
        routine->addTransition(seen);
        // Read while the transitions are built, so a later change of the flag neither adds nor
        // removes the way to hunting.
        if (huntWhenCritical) {
            auto* hunt = new TUL::PropertyTransition(hunting);
            hunt->addPropertyCondition("Health", "critical", true, m_node);
            routine->addTransition(hunt);
        }
    }

    // Null until stage 0 has run with a machine. As a child of conscious it is also subject to the
    // transitions that conscious carries.
    TUL::State* hunting = nullptr;
    bool huntWhenCritical = true;
};

TUL_REGISTER_COMPONENT(GameBrainTestAnimal, TUL::UpdatePhase::FrameAnimation)

void GameBrainTestAnimal::registerProperties() {}

namespace {

using TulvarGames::FollowShardCarrierBehaviour;
using TulvarGames::GameBrain;

const TUL::V2f kGameBrainFar(40.0f, 0.0f);

class GameBrainTest : public ShardFollowFixture {
protected:
    // Adds the brain and the optional follow behaviour to the shared parts. The brain is held as a
    // GameBrain even when it is an animal, so tests cast it down for the animal's own members.
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        FollowShardCarrierBehaviour* follow = nullptr;
        std::string state() const { return brain->currentStateName().c_str(); }
    };
    // Builds a creature whose brain is of type B, made from B's own Def. The parts are all added
    // before the node is initialized, and follow stays null unless the behaviour is asked for.
    template <class B = GameBrain> Creature creature(const typename B::Def& def, bool withBehaviour = false) {
        Creature c;
        // Assigns the base part only. The lambda has already stored the brain in c while the right
        // side was evaluated, and this assignment leaves that pointer alone.
        static_cast<CreatureParts&>(c) = creatureParts(V2f(0.0f, 0.0f), [&](Node* node) { c.brain = part<B>(node, def); });
        if (withBehaviour) {
            FollowShardCarrierBehaviour::Def behaviour;
            behaviour.state = Symbol("follow");
            c.follow = part<FollowShardCarrierBehaviour>(c.node, behaviour);
        }
        c.node->initialize(nullptr);
        // An enabled pilot would make the idle Navigate report a stop with
        // no target at its first update.
        c.pilot->setEnabled(false);
        // Listening starts after initialize, so events sent during set-up are not in these lists.
        // Both pointers belong to the creature made last; a second call replaces them.
        stops = &listen(c.node, "stopMoving");
        follows = &listen(c.node, "enterFollow");
        return c;
    }
    static GameBrain::Def lostDef(TUL::u32 threshold, bool exitOnDone = false) {
        GameBrain::Def def;
        def.wireLost = true;
        def.stuckThreshold = threshold;
        def.exitLostOnDone = exitOnDone;
        return def;
    }
    // Steps of the table: what happens to the creature before one frame.
    static void unreachable(Creature& c) { routeTo(c, kGameBrainFar, false); }
    // A reachable route walked to its end: "stopMoving" with the target
    // reachable.
    void arrive(Creature& c) {
        // Earlier steps may have left stops in the list, so the wait is for it to grow past this
        // size, not merely to hold something.
        const std::size_t before = stops->size();
        routeTo(c, V2f(6.0f, 0.0f), true);
        tick();
        walkPath(c);
        c.node->setPosition(V2f(6.0f, 0.0f));
        // Ends at the first new stop, or after ten ticks so that a Navigate that never stops fails
        // the assertion below instead of hanging the test.
        for (int i = 0; i < 10 && stops->size() == before; ++i) tick();
        ASSERT_GT(stops->size(), before) << "the Navigate stops at its target";
    }

    std::vector<void*>* stops = nullptr;
    std::vector<void*>* follows = nullptr;
};

// Being stuck means a count above the threshold, not equal to it. With threshold 10, ten reports
// give a count of 10 and no change; the eleventh makes it 11, the brain goes to lost, and the
// count is 0 after that frame.
TEST_F(GameBrainTest, TheStuckDetectorCountsConsecutiveUnreachableReportsAndLostLeadsBack) {
    struct Step {
        const char* what;
        std::function<void(Creature&)> act;
        int stuckBeforeFrame;  // -1: not checked
        TUL::u32 countAfterFrame;
        const char* state;
    };
    // Returns a step that sends n unreachable reports before a single frame. The number is
    // captured by value because the returned lambda outlives this call.
    auto times = [](int n) {
        return [n](Creature& c) {
            for (int i = 0; i < n; ++i) unreachable(c);
        };
    };
    auto arrive = [this](Creature& c) { this->arrive(c); };
    auto nothing = [](Creature&) {};
    auto unreachableStop = [this](Creature& c) {
        // Under way to a reachable target, then the target is out of reach:
        // "routed" and then "stopMoving", both unreachable.
        routeTo(c, V2f(6.0f, 0.0f), true);
        tick();
        unreachable(c);
    };
    struct Scenario {
        const char* name;
        GameBrain::Def def;
        std::vector<Step> steps;
    };
    // In each step the numbers are stuck before the frame and the count after it. The last
    // scenario's threshold is the largest 32-bit unsigned value, which no count of that type can
    // exceed, so even 200 reports leave the creature in routine.
    const Scenario scenarios[] = {
        {"threshold 0: one report", lostDef(0), {{"unreachable", times(1), 1, 0, "lost"}, {"stay", nothing, 0, 0, "lost"}}},
        {"a reachable stop resets the count",
         lostDef(10),
         {{"nine reports", times(9), 0, 9, "routine"},
          {"arrive", arrive, -1, 0, "resting"},
          {"ten reports", times(10), 0, 10, "resting"},
          {"the eleventh", times(1), 1, 0, "lost"}}},
        {"an unreachable stop counts",
         lostDef(1),
         {{"routed and stopMoving: two reports pass 1", unreachableStop, -1, 0, "lost"}}},
        {"lost is left when the target is reached, not when merely done",
         lostDef(1),
         {{"two reports", times(2), 1, 0, "lost"},
          {"done but not reached", times(1), 0, 1, "lost"},
          {"arrive", arrive, -1, 0, "resting"}}},
        {"exitLostOnDone leaves on done",
         lostDef(1, true),
         {{"two reports", times(2), 1, 0, "lost"},
          {"under way", [](Creature& c) { routeTo(c, V2f(6.0f, 0.0f), true); }, -1, 0, "lost"},
          // The pilot was on: "routed" and "stopMoving" both count, yet
          // lost's own way out comes first.
          {"done, unreachable", times(1), 0, 2, "routine"}}},
        {"a threshold that is never passed", lostDef(4294967295u), {{"many reports", times(200), 0, 200, "routine"}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new creature for every scenario, since counts and states carry over from step to step
        // within one.
        Node::destroyAll();
        Creature c = creature(scenario.def);
        tick();
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.what);
            step.act(c);
            // Stuck has to be read between the step and the tick: the frame that takes the brain
            // to lost also sets the count back to 0, and the flag would no longer show.
            if (step.stuckBeforeFrame >= 0) {
                EXPECT_EQ(c.brain->stuck(), step.stuckBeforeFrame == 1);
            }
            tick();
            EXPECT_EQ(c.state(), step.state);
            EXPECT_EQ(c.brain->stuckCount, step.countAfterFrame);
        }
    }
}

TEST_F(GameBrainTest, WithoutWireLostNothingCountsAndOnlyTheStateNameEntersLost) {
    Creature c = creature(GameBrain::Def());
    ASSERT_NE(c.brain->lost, nullptr);
    EXPECT_EQ(c.brain->lost->parent, c.brain->conscious);
    // Twenty reports are twice the default threshold of 10, so a detector wired by mistake would
    // have sent the creature to lost.
    for (int i = 0; i < 20; ++i) unreachable(c);
    tick();
    EXPECT_EQ(c.brain->stuckCount, 0u);
    EXPECT_EQ(c.state(), "routine");
    EXPECT_TRUE(c.brain->lost->transitions.empty()) << "no way out of lost is built";
    // Setting the state by name needs no transition, which is why lost can be entered here
    // although nothing leads to it.
    c.brain->setCurrentStateName(Symbol("lost"));
    tick();
    EXPECT_EQ(c.state(), "lost");
}

TEST_F(GameBrainTest, WithoutANavigateTheDetectorReadsNothingAndLostIsNeverLeftByIt) {
    // With threshold 0 a single counted report would already make the brain stuck, so the zero
    // count below is a strict check.
    GameBrain::Def def = lostDef(0);
    Node* node = Node::create("creature", Symbol());
    GameBrain* brain = part<GameBrain>(node, def);
    part<TUL::WorldView>(node, TUL::WorldView::Def());
    part<TulvarGames::Health>(node, TulvarGames::Health::Def());
    node->initialize(nullptr);
    // Sent by hand because there is no Navigate to send them. The detector must cope with the
    // events arriving when it has no component to ask whether the target is reachable.
    for (const char* name : {"routed", "stopMoving"}) TUL::EventManager::instance().send(node, name, nullptr);
    EXPECT_EQ(brain->stuckCount, 0u);
    brain->setCurrentStateName(Symbol("lost"));
    ticks(3);
    EXPECT_STREQ(brain->currentStateName().c_str(), "lost");
}

TEST_F(GameBrainTest, TheFollowModeFollowsTheShardAndKeepsTheCreatureFromAlert) {
    struct Step {
        const char* what;
        std::function<void(Creature&, const Player&)> act;
        const char* state;
    };
    auto take = [](Creature&, const Player& p) { p.take(); };
    auto drop = [](Creature&, const Player& p) { p.drop(); };
    // The flag stays set for the steps that follow. That is why, after the drop, one frame goes
    // from follow to routine and the next, with nothing new done, goes on to alert.
    auto suspicious = [](Creature& c, const Player&) { c.view->suspicious = true; };
    auto seen = [](Creature& c, const Player&) { c.view->intruderAlwaysVisible = true; };
    // The transitions in and out of follow are made at this event, so a shard taken earlier has no
    // effect until it is sent.
    auto loaded = [](Creature&, const Player&) { sendGlobalEvent("playersLoaded"); };
    auto outOfReach = [](Creature& c, const Player&) { setReachable(c, false); };
    struct Scenario {
        const char* name;
        bool animal;
        bool behaviour;
        std::vector<Step> steps;
    };
    const Scenario scenarios[] = {
        {"plain",
         false,
         false,
         {{"a shard before the players are loaded", take, "routine"},
          {"players loaded", loaded, "follow"},
          {"drop", drop, "routine"},
          {"suspicious with a shard", [&](Creature& c, const Player& p) { suspicious(c, p), take(c, p); }, "follow"},
          {"the shard dropped while suspicious", drop, "routine"},
          {"no shard: alert", [](Creature&, const Player&) {}, "alert"}}},
        {"animal",
         true,
         false,
         {{"players loaded", loaded, "routine"},
          {"a shard and the animal' alert", [&](Creature& c, const Player& p) { seen(c, p), take(c, p); }, "follow"},
          {"drop", drop, "routine"},
          {"the animal' own routine -> alert", [](Creature&, const Player&) {}, "alert"}}},
        {"the behaviour's target out of reach",
         false,
         true,
         {{"players loaded, out of reach", [&](Creature& c, const Player& p) { loaded(c, p), outOfReach(c, p); }, "routine"},
          {"a shard", take, "follow"},
          {"the behaviour finds the player out of reach: out at once", [](Creature&, const Player&) {}, "routine"},
          {"no way back while it lasts, and no alert with the shard", suspicious, "routine"},
          {"still", [](Creature&, const Player&) {}, "routine"}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Node::destroyAll();
        TulvarGames::clearRegisteredPlayers();
        Player p = player(V2f(20.0f, 0.0f));
        // Two Defs, because the animal's readDef casts what it gets to its own type: a plain
        // GameBrain::Def would lack the field it reads.
        GameBrain::Def def;
        def.wireFollow = true;
        GameBrainTestAnimal::Def animalDef;
        animalDef.wireFollow = true;
        Creature c = scenario.animal ? creature<GameBrainTestAnimal>(animalDef, scenario.behaviour)
                                      : creature(def, scenario.behaviour);
        tick();
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.what);
            step.act(c, p);
            tick();
            EXPECT_EQ(c.state(), step.state);
        }
    }
}

TEST_F(GameBrainTest, TheUnreachableFlagKeepsTheCreatureOutOfFollowUntilItClears) {
    Player p = player(V2f(20.0f, 0.0f));
    GameBrain::Def def;
    def.wireFollow = true;
    Creature c = creature(def, true);
    sendGlobalEvent("playersLoaded");
    setReachable(c, false);
    p.take();
    // Enough frames to enter follow, let the behaviour find the player out of reach and fall back
    // to routine. The shard is held throughout, so the flag alone keeps the creature out.
    ticks(3);
    ASSERT_EQ(c.state(), "routine");
    ASSERT_TRUE(c.follow->targetUnreachable());
    setReachable(c, true);
    // Being reachable again does not clear the flag at once. It still holds 4.5 seconds later and
    // has cleared by 5.5, when the creature follows without any new event.
    tickFor(4.5);
    EXPECT_EQ(c.state(), "routine");
    tickFor(1.0);
    EXPECT_EQ(c.state(), "follow") << "the flag has cleared";
}

TEST_F(GameBrainTest, EachPlayersLoadedAddsThePairAgainBoundToThePlayerOfThatMoment) {
    player(V2f(20.0f, 0.0f), "firstBird");
    GameBrain::Def def;
    def.wireFollow = true;
    Creature c = creature(def);
    // Conscious has transitions of its own, so the test counts from here. One event adds one
    // transition on conscious, into follow, and one on follow, out of it.
    const std::size_t conscious = c.brain->conscious->transitions.size();
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(c.brain->conscious->transitions.size(), conscious + 1);
    EXPECT_EQ(c.brain->follow->transitions.size(), 1u);

    // The second player, in slot 1, becomes player 0.
    Player second = player(V2f(-20.0f, 0.0f), "secondBird", 1);
    ASSERT_EQ(TulvarGames::currentPlayerNode(), second.node);
    second.take();
    tick();
    EXPECT_EQ(c.state(), "routine") << "the first pair is bound to the first player";
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(c.brain->conscious->transitions.size(), conscious + 2);
    // The first pair stays in place: a repeated event adds to the lists and replaces nothing, so
    // both players' pairs are now checked.
    EXPECT_EQ(c.brain->follow->transitions.size(), 2u);
    tick();
    EXPECT_EQ(c.state(), "follow") << "the second pair follows the second player";
}

TEST_F(GameBrainTest, APlayerWhoLeavesWhileFollowedSendsTheCreatureBackToItsRoutine) {
    Player p = player(V2f(20.0f, 0.0f));
    GameBrain::Def def;
    def.wireFollow = true;
    Creature c = creature(def, true);
    sendGlobalEvent("playersLoaded");
    p.take();
    ticks(2);
    ASSERT_EQ(c.state(), "follow");
    // Destroyed while the creature follows it and while it still holds the shard, so the
    // transitions outlive the player they were bound to.
    Node::destroy(p.node, false);
    ticks(3);
    EXPECT_EQ(c.state(), "routine");
    c.view->suspicious = true;
    ticks(2);
    EXPECT_EQ(c.state(), "alert") << "a player who has gone holds no shard";
}

TEST_F(GameBrainTest, ALevelWithoutAPlayerMakesNoFollowTransitionAndTheCreatureStaysPut) {
    GameBrain::Def def;
    def.wireFollow = true;
    Creature c = creature(def, true);
    const std::size_t conscious = c.brain->conscious->transitions.size();
    const std::size_t routine = c.brain->routine->transitions.size();
    sendGlobalEvent("playersLoaded");
    ticks(6);
    EXPECT_EQ(c.state(), "routine");
    EXPECT_TRUE(follows->empty()) << "never entered, never flipping";
    EXPECT_EQ(c.brain->conscious->transitions.size(), conscious);
    EXPECT_EQ(c.brain->routine->transitions.size(), routine);
    c.view->suspicious = true;
    // One frame is enough for alert, which shows that the missing player left no shard condition
    // standing in the way.
    tick();
    EXPECT_EQ(c.state(), "alert") << "routine -> alert as it was";

    // A player without a Grabber counts as none.
    Node::destroyAll();
    TulvarGames::clearRegisteredPlayers();
    Node* bare = Node::create("bareBird", Symbol());
    auto* character = part<TulvarGames::PlayableCharacter>(bare, TulvarGames::PlayableCharacter::Def());
    bare->initialize(nullptr);
    // Registered and put in slot 0 like a real player, so what is missing is the Grabber and not
    // the player itself.
    TulvarGames::registerPlayer(character);
    TulvarGames::assignPlayer(0, 0);
    Creature again = creature(def);
    const std::size_t before = again.brain->conscious->transitions.size();
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(again.brain->conscious->transitions.size(), before);
}

TEST_F(GameBrainTest, AAnimalBrainWorksThroughTheVirtualAndTheForwardedStagesAndDef) {
    GameBrainTestAnimal::Def def;
    def.wireLost = true;
    def.stuckThreshold = 0;
    Creature c = creature<GameBrainTestAnimal>(def);
    auto* animal = static_cast<GameBrainTestAnimal*>(c.brain);
    ASSERT_NE(animal->hunting, nullptr);
    EXPECT_EQ(animal->hunting->parent, c.brain->conscious);
    EXPECT_NE(c.brain->lost, nullptr);
    tick();
    c.health->health = 0.1f;
    tick();
    EXPECT_EQ(c.state(), "hunting") << "its own transition";
    // Hunting has no transitions of its own, so the way to lost must come from its parent
    // conscious. With threshold 0 one report is enough.
    unreachable(c);
    tick();
    EXPECT_EQ(c.state(), "lost") << "the inherited detector, wired by the forwarded Def and stage 3";

    std::unique_ptr<TUL::Component::Def> written(c.brain->createDef());
    const auto* back = static_cast<const GameBrainTestAnimal::Def*>(written.get());
    EXPECT_TRUE(back->wireLost);
    EXPECT_EQ(back->stuckThreshold, 0u);
    EXPECT_TRUE(back->huntWhenCritical);
    EXPECT_STREQ(back->currentState.c_str(), "lost");
}

TEST_F(GameBrainTest, TheBrainChangesStateAtMostOncePerFrame) {
    Creature c = creature(GameBrain::Def());
    tick();
    // The conditions for alert and for alarm are both met before the frame. A brain that updated
    // in each fixed step would pass through alert and end the first frame in alarm.
    c.view->setIntruder(Node::create("intruder", Symbol()), nullptr);
    c.view->suspicious = true;
    c.view->setIntruderVisible(true);
    frame(1.0 / 20.0);  // nine fixed steps
    EXPECT_EQ(c.state(), "alert");
    frame(1.0 / 60.0);
    EXPECT_EQ(c.state(), "alarm");
}

TEST_F(GameBrainTest, TheDefAndThePropertiesReadAndWriteTheFourFields) {
    const char* names[] = {"wireFollow", "wireLost", "exitLostOnDone", "stuckThreshold"};
    for (const char* owner : {"GameBrain::Def", "GameBrain"})
        for (const char* name : names)
            EXPECT_NE(TUL::PropertyManager::instance().findProperty(owner, name), nullptr) << owner << "." << name;
    const TUL::PropertyBase* stuck = TUL::PropertyManager::instance().findProperty("GameBrain", "stuck");
    ASSERT_NE(stuck, nullptr);
    GameBrain::Def def;
    // The values differ from the defaults and wireLost stays false, so a field that was dropped or
    // mixed up with its neighbour would show when read back.
    def.wireFollow = def.exitLostOnDone = true;
    def.stuckThreshold = 7;
    Creature c = creature(def);
    std::unique_ptr<TUL::Component::Def> written(c.brain->createDef());
    const auto* back = static_cast<const GameBrain::Def*>(written.get());
    EXPECT_TRUE(back->wireFollow);
    EXPECT_FALSE(back->wireLost);
    EXPECT_TRUE(back->exitLostOnDone);
    EXPECT_EQ(back->stuckThreshold, 7u);
    EXPECT_STREQ(back->currentState.c_str(), "routine");
    const auto* defaults = static_cast<const GameBrain::Def*>(c.brain->defaultDef());
    EXPECT_EQ(defaults->stuckThreshold, 10u);
}

} // namespace
} // namespace KestraneTest
