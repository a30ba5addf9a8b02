// A creature at rest and on a stroll: the idle animation draws, their
// interval and the animation machine that follows them; the walk around
// home with its pauses, its candidates and its gait; and timers that stay
// one per component across Defs applied again.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "support/DebugDrawQueue.h"
#include "Kestrane/behaviours/PickIdleAnimationBehaviour.h"
#include "Kestrane/behaviours/WalkAroundBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/ai/PilotGround.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/Tulvar.h"
#include "core/stateMachine/Transition.h"
#include "graphics/DebugDraw.h"

namespace KestraneTest {

using namespace TUL;

namespace {

using TulvarGames::GameBrain;
using TulvarGames::PickIdleAnimationBehaviour;
using TulvarGames::WalkAroundBehaviour;

// Drives two behaviours bound to the state "lost" on a creature built on a node, and reads back
// what they pick, where they walk and when their timers are due. creature() assembles the parts
// and initializes the node; a test then enters or leaves the state through the brain and lets time
// pass with tick(), or calls walk() and update() itself. Both behaviours keep their timer in the
// shared TaskManager, so the tests follow it by handle. Draws come from std::rand, which SetUp
// seeds, so a run can be repeated. Tests that loop over cases empty the node world before they
// build the next creature.
class RestAndStrollTest : public ShardFollowFixture {
protected:
    void SetUp() override {
        ShardFollowFixture::SetUp();
        std::srand(11);
    }
    // A game brain whose state "lost" (entered by name only) carries the
    // behaviour; with a ground pilot for the gait.
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        PilotGround* ground = nullptr;
        void enter() const { brain->setCurrentStateName(Symbol("lost")); }
        void leave() const { brain->setCurrentStateName(Symbol("routine")); }
    };
    // The behaviour comes back through `made`, because the return value is the creature itself.
    // The brain is added while creatureParts() builds the node, the ground pilot and the behaviour
    // after it, and all of them before initialize(). The Def is taken by value, so binding it to
    // "lost" here leaves the caller's copy as it was.
    template <class B> Creature creature(typename B::Def def, B*& made, V2f at = V2f(0.0f, 0.0f)) {
        Creature c;
        static_cast<CreatureParts&>(c) =
            creatureParts(at, [&](Node* node) { c.brain = part<GameBrain>(node, GameBrain::Def()); });
        c.ground = part<PilotGround>(c.node, PilotGround::Def());
        def.state = Symbol("lost");
        made = part<B>(c.node, def);
        c.node->initialize(nullptr);
        c.pilot->setEnabled(false);
        return c;
    }
    static bool walking(const Creature& c) {
        bool on = false;
        c.node->getComponentProperty("PilotGround", "isWalking", &on);
        return on;
    }
    // The cells from (-80, -10) to (80, 20), all open or open only where
    // the points lie.
    static V4f strollFrame() { return V4f(-80.0f, -10.0f, 161.0f, 31.0f); }
    void passableAll(const Creature& c) { openGrid(c, strollFrame()); }
    static f32 left(PoolHandle task) { return TaskManager::instance().timeLeft(task); }
};

// ---- Idle animations -----------------------------------------------------------

TEST_F(RestAndStrollTest, ThePickNeverPassesTheCountEvenForTheLargestDraw) {
    struct Case {
        i32 draw;
        u32 count;
        u32 picked;
    };
    // The draw is scaled to the count and rounded to a pick from 1 up. With a count of 3, INT_MAX
    // / 3 is 715827882, a hair under one third, and still gives 1; INT_MAX / 2 gives 2. INT_MAX
    // itself is the edge: scaled it is exactly 3, where floor plus one would make 4, so it has to
    // stay at 3. A count of 0 gives 0, meaning no pick.
    for (const Case& k : {Case{0, 3, 1}, Case{INT_MAX / 3, 3, 1}, Case{INT_MAX / 2, 3, 2}, Case{INT_MAX - 1, 3, 3},
                          Case{INT_MAX, 3, 3}, Case{INT_MAX, 1, 1}, Case{INT_MAX, 5, 5}, Case{INT_MAX, 0, 0}}) {
        EXPECT_EQ(PickIdleAnimationBehaviour::pickFromDraw(k.draw, k.count), k.picked) << k.draw << " of " << k.count;
    }
}

TEST_F(RestAndStrollTest, IdleDrawsFollowTheCountAndTheInterval) {
    struct Case {
        u32 count;
        V2f interval;
    };
    // A fixed interval with a single animation, a true range with three, and no animation at all.
    for (const Case& k : {Case{1, V2f(5.0f, 5.0f)}, Case{3, V2f(2.0f, 8.0f)}, Case{0, V2f(5.0f, 5.0f)}}) {
        SCOPED_TRACE(testing::Message() << "count " << k.count);
        Node::destroyAll();
        PickIdleAnimationBehaviour* idle = nullptr;
        PickIdleAnimationBehaviour::Def def;
        def.animationCount = k.count;
        def.intervalRange = k.interval;
        Creature c = creature(def, idle);
        // Listening starts before the state is entered, so the pick made on entering is counted
        // too.
        std::vector<void*>& changes = listen(c.node, "idleChanged");
        c.enter();
        std::vector<u32> picks;
        TaskManager& tasks = TaskManager::instance();
        for (int i = 0; i < 40; ++i) {
            picks.push_back(idle->picked);
            // Right after a draw the next one lies a whole interval ahead.
            const f32 due = left(idle->pickTask());
            EXPECT_GE(due, k.interval.x - 1e-3f);
            EXPECT_LE(due, k.interval.y + 1e-3f);
            const f32 drawnAt = tasks.scheduledAt(idle->pickTask());
            // A new draw shows as a change of the moment the task was scheduled. The limit of nine
            // seconds' worth of frames lies above the longest interval of 8 seconds; if the timer
            // stood still, the loop would end and the next check would fail on a difference of 0.
            for (int frames = 0; frames < 9 * 60 && tasks.scheduledAt(idle->pickTask()) == drawnAt; ++frames) tick();
            // A task runs on the first frame at or after its due time, so a draw may come up to
            // one frame late, hence the 1/60.
            EXPECT_NEAR(tasks.scheduledAt(idle->pickTask()) - drawnAt, due, 1.0f / 60.0f + 1e-3f);
        }
        for (u32 p : picks) {
            EXPECT_LE(p, k.count);
            if (k.count > 0) {
                EXPECT_GE(p, 1u);
            }
        }
        // Flags above the count stay down: the highest count here is 3.
        EXPECT_FALSE(idle->picked4());
        EXPECT_FALSE(idle->picked5());
        if (k.count == 0) {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(idle->picked, 0u);
            EXPECT_TRUE(TaskManager::instance().isScheduled(idle->pickTask())) << "the timer goes on";
        } else {
            // Each of the forty passes ends on a new draw, so with the pick on entering that makes
            // 41, while `picks` holds the first forty. With a count of 1 the pick stays 1
            // throughout, so the event is sent for a repeated pick as well.
            EXPECT_EQ(changes.size(), 41u) << "one at enter and one per interval";
        }
        if (k.count == 1) {
            EXPECT_EQ(picks, std::vector<u32>(40, 1u));
        }
    }
}

TEST_F(RestAndStrollTest, TheAnimationMachineFollowsThePicksAndLeavingClearsThem) {
    PickIdleAnimationBehaviour* idle = nullptr;
    PickIdleAnimationBehaviour::Def def;
    def.intervalRange = V2f(1.0f, 1.0f);
    Creature c = creature(def, idle);
    // The machine an animation would have: one state per idle, each left for
    // the others on their "picked" flags.
    StateMachine machine;
    const char* names[] = {"idle1", "idle2", "idle3"};
    std::vector<State*> states;
    for (const char* name : names) {
        states.push_back(new State(name, false, nullptr));
        machine.registerState(states.back());
    }
    for (std::size_t from = 0; from < 3; ++from)
        for (std::size_t to = 0; to < 3; ++to) {
            // A state gets no transition to itself, which leaves six: a repeated pick raises the
            // flag of the state the machine is already in and moves nothing.
            if (from == to) continue;
            auto* transition = new PropertyTransition(states[to]);
            // The flags count from 1 and the array from 0, so index 0 is reached on "picked1".
            const std::string flag = "picked" + std::to_string(to + 1);
            transition->addPropertyCondition("PickIdleAnimationBehaviour", flag.c_str(), true, c.node);
            states[from]->addTransition(transition);
        }
    machine.setDefaultState("idle1");
    c.enter();
    std::vector<u32> seen;
    for (int i = 0; i < 30; ++i) {
        // One update has to be enough. The machine starts in "idle1" whatever was picked on
        // entering, and since each state leads straight to both others, a pick of 3 is reached in
        // a single step.
        machine.update();
        EXPECT_EQ(std::string(machine.getCurrentStateName().c_str()), "idle" + std::to_string(idle->picked));
        seen.push_back(idle->picked);
        tickFor(1.0);
    }
    // Thirty one-second intervals give each of the three picks room to turn up. The result hangs
    // on the seed, so a change in how many draws are taken can alter the sequence.
    for (u32 n : {1u, 2u, 3u}) EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n;

    c.leave();
    EXPECT_EQ(idle->picked, 0u);
    EXPECT_FALSE(idle->picked1() || idle->picked2() || idle->picked3());
    EXPECT_FALSE(TaskManager::instance().isScheduled(idle->pickTask()));
    // Registered after leaving, so the count below covers the re-entry alone.
    std::vector<void*>& changes = listen(c.node, "idleChanged");
    c.enter();
    EXPECT_EQ(changes.size(), 1u) << "a pick at the moment of re-entry";
    EXPECT_GE(idle->picked, 1u);
}

// ---- Timers across Defs --------------------------------------------------------

TEST_F(RestAndStrollTest, ADefAppliedAgainKeepsTheOneTimerAndReleaseDestroysIt) {
    PickIdleAnimationBehaviour* idle = nullptr;
    Creature c = creature(PickIdleAnimationBehaviour::Def(), idle);
    WalkAroundBehaviour::Def walkDef;
    walkDef.state = Symbol("lost");
    WalkAroundBehaviour* walk = part<WalkAroundBehaviour>(c.node, walkDef);
    // The node was initialized inside creature(), so a component added afterwards has to be raised
    // to the node's stage by hand before it can take part.
    c.node->raiseComponentStage(walk);
    c.enter();
    // The handles are kept from before the Defs are read again. Equal handles afterwards show that
    // the running task was kept; a second task would leave the first one firing beside it.
    const PoolHandle pickTask = idle->pickTask();
    const PoolHandle walkTask = walk->walkTask();
    ASSERT_TRUE(TaskManager::instance().isScheduled(pickTask));
    ASSERT_TRUE(TaskManager::instance().isScheduled(walkTask));
    PickIdleAnimationBehaviour::Def idleAgain;
    idleAgain.state = Symbol("lost");
    idle->readDef(&idleAgain, true);
    walk->readDef(&walkDef, true);
    EXPECT_EQ(idle->pickTask(), pickTask);
    EXPECT_EQ(walk->walkTask(), walkTask);

    c.node->removeComponent(idle, true);
    c.node->removeComponent(walk, true);
    // One pass of the task manager lies between the removal and the check, so the handles are
    // asked about after it has had its turn.
    TaskManager::instance().update();
    EXPECT_FALSE(TaskManager::instance().isValid(pickTask));
    EXPECT_FALSE(TaskManager::instance().isValid(walkTask));
    // Components made without a Def hold a timer all the same.
    auto* bare = static_cast<WalkAroundBehaviour*>(
        c.node->addComponent(static_cast<u16>(WalkAroundBehaviour::s_componentType.id), nullptr));
    EXPECT_TRUE(TaskManager::instance().isValid(bare->walkTask()));
    // Ten seconds go by after the removals with no check at the end: a task still calling into a
    // removed component would have time to run.
    tickFor(10.0);
}

// ---- Walking around --------------------------------------------------------------

TEST_F(RestAndStrollTest, TooFarFromHomeGoesHomeElseARandomPointLeftOrRight) {
    WalkAroundBehaviour* walk = nullptr;
    Creature c = creature(WalkAroundBehaviour::Def(), walk);
    passableAll(c);
    c.enter();
    EXPECT_EQ(walk->home(), V2f(0.0f, 0.0f));
    // At 30 from home the creature still strolls, and at 30.5 it turns back, so the limit itself
    // counts as near enough. The target is measured from where the creature stands, not from home:
    // 4 to 20 to either side, here an x from 10 to 26 or from 34 to 50, all inside the grid.
    c.node->setPosition(V2f(30.0f, 0.0f));
    walk->walk();
    const f32 offset = c.navigate->target().x - 30.0f;
    EXPECT_GE(std::fabs(offset), 4.0f - 1e-3f);
    EXPECT_LE(std::fabs(offset), 20.0f + 1e-3f);
    EXPECT_EQ(c.navigate->target().y, 0.0f);
    c.node->setPosition(V2f(30.5f, 0.0f));
    walk->walk();
    EXPECT_EQ(c.navigate->target(), V2f(0.0f, 0.0f));
}

TEST_F(RestAndStrollTest, ThreeCandidatesAreLiftedByTwoAndAHalfThenHome) {
    // A seed whose first draw turns left (s = -1).
    u32 seed = 1;
    // The side is drawn at random, and the cases below need it to be the left one. The search
    // takes the first seed whose draw falls in the lower half.
    for (; seed < 1000; ++seed) {
        std::srand(seed);
        if (static_cast<f32>(std::rand() / 2147483647.0) <= 0.5f) break;
    }
    struct Case {
        std::vector<std::pair<i32, i32>> cells;
        V2f target;
    };
    // Home is (10, 5) and the distance 6, so going left puts each candidate at x = 4, with y at 5,
    // then 7.5, then 10. Cells are one unit wide: the cell (4, 7) covers y from 7 to 8 and so
    // opens the second candidate. With no open cell all three fail and the target is home.
    const Case cases[] = {
        {{{4, 5}}, V2f(4.0f, 5.0f)},
        {{{4, 7}}, V2f(4.0f, 7.5f)},
        {{{4, 10}}, V2f(4.0f, 10.0f)},
        {{}, V2f(10.0f, 5.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "to (" << k.target.x << ", " << k.target.y << ")");
        Node::destroyAll();
        WalkAroundBehaviour* walk = nullptr;
        WalkAroundBehaviour::Def def;
        // Equal ends take the chance out of the distance.
        def.distanceRange = V2f(6.0f, 6.0f);
        Creature c = creature(def, walk, V2f(10.0f, 5.0f));
        std::vector<V2f> open;
        // Half a unit moves the point from the cell's corner to its middle, clear of the borders
        // with its neighbours.
        for (const auto& [x, y] : k.cells) open.push_back(V2f(static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f));
        openOnly(c, strollFrame(), open);
        c.enter();
        // Seeded again right before the step, so that the first draw walk() takes is the one found
        // above, whatever entering has drawn before.
        std::srand(seed);
        walk->walk();
        EXPECT_TRUE(near2(c.navigate->target(), k.target, 1e-4f));
    }
}

TEST_F(RestAndStrollTest, TheFirstStepComesOnePauseAfterEnteringInTheWalkingGait) {
    // A range given the wrong way round has to yield the same pauses, so both orders are held to 3
    // and 8.
    for (V2f range : {V2f(3.0f, 8.0f), V2f(8.0f, 3.0f)}) {
        SCOPED_TRACE(testing::Message() << "pauses " << range.x << " to " << range.y);
        Node::destroyAll();
        WalkAroundBehaviour* walk = nullptr;
        WalkAroundBehaviour::Def def;
        def.pauseRange = range;
        Creature c = creature(def, walk, V2f(2.0f, 0.0f));
        passableAll(c);
        std::vector<void*>& routes = listen(c.node, "routed");
        c.enter();
        EXPECT_TRUE(walking(c));
        const f32 pause = left(walk->walkTask());
        EXPECT_GE(pause, 3.0f - 1e-3f);
        EXPECT_LE(pause, 8.0f + 1e-3f);
        // The two stretches end 0.1 seconds before and 0.1 seconds after the pause. Since the
        // shortest pause is 3 seconds, a second step cannot fall into the same window.
        tickFor(pause - 0.1);
        EXPECT_TRUE(routes.empty()) << "no step before the pause is over";
        tickFor(0.2);
        EXPECT_EQ(routes.size(), 1u);
        const V2f target = c.navigate->target();
        EXPECT_NE(target, V2f(2.0f, 0.0f));

        // Entering again without moving keeps home; elsewhere takes it there.
        c.leave();
        EXPECT_FALSE(walking(c));
        EXPECT_EQ(c.navigate->target(), target) << "leaving keeps the target";
        EXPECT_FALSE(TaskManager::instance().isScheduled(walk->walkTask()));
        c.enter();
        // Home is the place where the state was entered, not where the last step was heading.
        EXPECT_EQ(walk->home(), V2f(2.0f, 0.0f));
        c.leave();
        c.node->setPosition(V2f(7.0f, 1.0f));
        c.enter();
        EXPECT_EQ(walk->home(), V2f(7.0f, 1.0f));
    }
}

TEST_F(RestAndStrollTest, AnUnreachableRouteOrAStopBringsTheNextStepAfterAPause) {
    WalkAroundBehaviour* walk = nullptr;
    WalkAroundBehaviour::Def def;
    def.pauseRange = V2f(4.0f, 4.0f);
    Creature c = creature(def, walk);
    passableAll(c);
    c.enter();
    tickFor(2.0);
    routeTo(c, V2f(9.0f, 0.0f), true);
    // Two of the four seconds have passed, and the looser tolerance allows for whole frames. An
    // unreachable route then starts a full pause anew instead of letting the remaining two seconds
    // run out.
    EXPECT_NEAR(left(walk->walkTask()), 2.0f, 0.05f) << "a reachable route changes nothing";
    routeTo(c, V2f(9.0f, 0.0f), false);
    EXPECT_NEAR(left(walk->walkTask()), 4.0f, 1e-3f);
    c.leave();
    routeTo(c, V2f(9.0f, 0.0f), false);
    EXPECT_FALSE(TaskManager::instance().isScheduled(walk->walkTask())) << "not heard once left";
}

TEST_F(RestAndStrollTest, TheWalkDrawsHomeAndItsRangeOnlyWhenVisibleOnTheDebugStage) {
    WalkAroundBehaviour* walk = nullptr;
    WalkAroundBehaviour::Def def;
    def.maxDistance = 12.0f;
    Creature c = creature(def, walk, V2f(3.0f, 1.0f));
    // After the creature: the level's grid has marked itself with a camera
    // of its own, which this scene's takes the place of.
    DebugDrawScene scene;
    c.enter();
    // Each condition is tried alone before both hold, so a draw that heeds just one of them is
    // caught.
    Tulvar::instance().setDebugStageActive(true);
    walk->update(UpdatePhase::DebugDraw);
    EXPECT_TRUE(scene.queued().empty()) << "not visible";
    walk->visible = true;
    Tulvar::instance().setDebugStageActive(false);
    walk->update(UpdatePhase::DebugDraw);
    EXPECT_TRUE(scene.queued().empty()) << "not on the debug stage";
    Tulvar::instance().setDebugStageActive(true);
    walk->update(UpdatePhase::DebugDraw);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    // Switched off before the assertion, because a failed ASSERT returns at once and would leave
    // the debug stage on in the shared Tulvar instance for the tests that follow.
    Tulvar::instance().setDebugStageActive(false);
    ASSERT_EQ(draws.size(), 2u);
    f32 farthest = 0.0f;
    for (const QueuedDebugDraw& draw : draws) {
        EXPECT_EQ(draw.layer, 52u);
        // The distance is taken from home at (3, 1) over the points of both draws, so neither of
        // them may reach beyond maxDistance.
        for (u32 i = 0; i < draw.vertexCount(); ++i)
            farthest = std::max(farthest, glm::length(draw.point(i) - V2f(3.0f, 1.0f)));
    }
    EXPECT_NEAR(farthest, 12.0f, 1e-3f) << "the line spans the walking range";
    scene.nextFrame();
}

} // namespace
} // namespace KestraneTest
