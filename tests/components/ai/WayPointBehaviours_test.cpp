// Picking random way points and hopping along the way-point graph, with the
// brain's state switched by the test, the task manager on a clock the test
// moves and a seeded rand().
#include <cstdlib>
#include <memory>
#include <vector>
#include "NavigationTestSupport.h"
#include "PathGridTestSupport.h"
#include "components/ai/Brain.h"
#include "components/ai/PickRandomWayPointBehaviour.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Puts a creature among way points and drives it by hand: enter() and leave() switch the brain's
// state, stopMoving() reports a stop, and advance() moves the clock. The trace counts "routed"
// events, so the tests read the number of its lines as the number of moves begun.
class WayPointBehaviourTest : public NavigationFixture {
protected:
    void SetUp() override {
        NavigationFixture::SetUp();
        // A fixed seed makes the random choices repeat from run to run. The sequence still depends
        // on the C library, so the tests check ranges, or set up scenes with a single possible
        // outcome, and not particular draws.
        std::srand(7);
        m_now = 0.0;
        TaskManager::instance().init(64);
        TaskManager::instance().setTimeSource([this] { return m_now; });
    }
    // The creature and its path finder go before the grid they search. The time source is removed
    // last among the task settings because it captures this fixture.
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        grid.reset();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        NavigationFixture::TearDown();
    }
    // Makes one jump of any length followed by a single task pass. A task that falls due midway
    // therefore runs at the end of the jump, and one that schedules itself again gets no second
    // run within it.
    void advance(f64 seconds) {
        m_now += seconds;
        TaskManager::instance().update();
    }
    // A way point at the position, started.
    Node* point(const char* name, V2f at, std::vector<Symbol> groups = {}, std::vector<Symbol> neighbours = {}) {
        Node* node = placed(name, at);
        wayPoint(node, std::move(neighbours), std::move(groups));
        // The point is started at once, so neighbours created later cannot be found by name yet.
        // Tests with such forward links set the neighbours again when all the points exist.
        startScene(node);
        return node;
    }
    // A creature at the origin with brain, pilot and a straight Navigate
    // (or one with a path finder), the behaviour added, started.
    template <class B> B* creature(typename B::Def def, bool withPathfinder = false) {
        node = placed("creature", V2f(0.0f, 0.0f));
        brain = load<Brain>(node, Brain::Def());
        load<PilotBase>(node, PilotBase::Def());
        Navigate::Def navigateDef;
        navigateDef.useRouter = false;
        navigateDef.usePathFinder = withPathfinder;
        navigate = load<Navigate>(node, navigateDef);
        if (withPathfinder) {
            Pathfinder::Def finderDef;
            finderDef.checkTargetSurrounding = false;
            load<Pathfinder>(node, finderDef);
        }
        // The definition is taken by value and its state overwritten, so whatever a test
        // configures reacts to enter().
        def.state = Symbol("alarm");
        B* behaviour = load<B>(node, def);
        startScene(node);
        // Listening begins after the start, so the trace holds just what happens from here on.
        trace.listen(node, "routed");
        return behaviour;
    }
    void enter() { brain->setState(Symbol("alarm")); }
    void leave() { brain->setState(Symbol("routine")); }
    // Sends the event directly with the creature's Navigate as payload. A stop can thus be placed
    // at an exact time without simulating the way there.
    void stopMoving() { EventManager::instance().send(node, "stopMoving", navigate); }

    Node* node = nullptr;
    Brain* brain = nullptr;
    Navigate* navigate = nullptr;
    std::unique_ptr<PathGridWorld> grid;
    AiEventTrace trace;
    f64 m_now = 0.0;
};

TEST_F(WayPointBehaviourTest, AnImpassableWayPointIsTriedAgainEveryFiftiethOfASecondAndNeverReached) {
    // The way point lies in a blocked cell of a real grid.
    grid = std::make_unique<PathGridWorld>(V4f(-10.0f, -10.0f, 20.0f, 20.0f));
    // Counted in cells of one unit from the corner at -10, cell 15 10 spans 5 to 6 in x and 0 to 1
    // in y, which contains the way point at 5.5 0.5.
    grid->block(15, 10, 16, 11);
    grid->build();
    point("W1", V2f(5.5f, 0.5f), {Symbol("meadow")});
    PickRandomWayPointBehaviour::Def def;
    def.group = Symbol("meadow");
    auto* pick = creature<PickRandomWayPointBehaviour>(def, true);
    // The two checks show that the block covers the way point and not the whole grid. Otherwise
    // the retries below could have another cause.
    EXPECT_FALSE(navigate->isPassable(V2f(5.5f, 0.5f), false));
    EXPECT_TRUE(navigate->isPassable(V2f(2.5f, 0.5f), false));
    enter();
    // Each round finds the task scheduled with a full 0.05 left and then steps just past it. The
    // failed pick must schedule the next try itself, counted from the pass in which it failed.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(TaskManager::instance().isScheduled(pick->pickTask())) << i;
        EXPECT_NEAR(TaskManager::instance().timeLeft(pick->pickTask()), 0.05f, 1e-4f);
        advance(0.0501);
    }
    EXPECT_TRUE(trace.lines.empty()) << "the creature never moves";
    EXPECT_TRUE(navigate->route.empty());
    leave();
    // The retries have no end of their own, so leaving the state has to cancel the pending one.
    EXPECT_FALSE(TaskManager::instance().isScheduled(pick->pickTask()));
}

TEST_F(WayPointBehaviourTest, AVarianceSpreadsTheTargetButNotThePointTested) {
    // Zero, a negative value and 0.000001 all count as no spread, and the target is the way point
    // exactly. With 2.0 the target lies within 3 to 7 in x and 1 to 5 in y. A single way point
    // keeps the choice of point out of the result.
    for (f32 variance : {0.0f, 0.000001f, -1.0f, 2.0f}) {
        Node::destroyAll();
        EventManager::instance().clear();
        point("W1", V2f(5.0f, 3.0f));
        PickRandomWayPointBehaviour::Def def;
        def.targetVariance = variance;
        creature<PickRandomWayPointBehaviour>(def);
        enter();
        const V2f target = navigate->target();
        if (variance <= 0.000001f) {
            EXPECT_EQ(target, V2f(5.0f, 3.0f)) << variance;
        } else {
            EXPECT_LE(std::fabs(target.x - 5.0f), variance);
            EXPECT_LE(std::fabs(target.y - 3.0f), variance);
            EXPECT_NE(target, V2f(5.0f, 3.0f));
        }
    }
}

TEST_F(WayPointBehaviourTest, StopsBringANewPickOnlyWhenAskedAndCloseStopsBringOne) {
    for (bool again : {false, true}) {
        Node::destroyAll();
        EventManager::instance().clear();
        trace.lines.clear();
        point("W1", V2f(5.0f, 0.0f));
        point("W2", V2f(-5.0f, 0.0f));
        point("W3", V2f(0.0f, 5.0f));
        PickRandomWayPointBehaviour::Def def;
        def.pickOnStopMoving = again;
        auto* pick = creature<PickRandomWayPointBehaviour>(def);
        enter();
        ASSERT_EQ(trace.lines.size(), 1u);
        // Timeline from this stop: a second stop follows at 0.01 and moves the due time from 0.05
        // to 0.06. At 0.059 nothing may have happened yet, and at 0.061 the pick is made.
        stopMoving();
        advance(0.01);
        stopMoving();
        EXPECT_EQ(TaskManager::instance().isScheduled(pick->pickTask()), again);
        advance(0.049);
        EXPECT_EQ(trace.lines.size(), 1u) << "the second stop moved the pick";
        advance(0.002);
        EXPECT_EQ(trace.lines.size(), again ? 2u : 1u);
        // One pick answers both stops. Without a further stop, a whole second brings no other.
        advance(1.0);
        EXPECT_EQ(trace.lines.size(), again ? 2u : 1u);
    }
}

// Entering the state picks within the call, while a stop merely schedules a pick. The exit must
// therefore both cancel that task and end the listening, or a creature in another state would be
// sent off.
TEST_F(WayPointBehaviourTest, LeavingCancelsAPendingPickAndEnteringPicksAtOnce) {
    point("W1", V2f(5.0f, 0.0f));
    PickRandomWayPointBehaviour::Def def;
    def.pickOnStopMoving = true;
    auto* pick = creature<PickRandomWayPointBehaviour>(def);
    enter();
    stopMoving();
    ASSERT_TRUE(TaskManager::instance().isScheduled(pick->pickTask()));
    leave();
    EXPECT_FALSE(TaskManager::instance().isScheduled(pick->pickTask()));
    stopMoving();
    EXPECT_FALSE(TaskManager::instance().isScheduled(pick->pickTask())) << "no longer listening";
    trace.lines.clear();
    // Moves the target away from the only way point. Without this, finding the target at 5 0 after
    // the next entry would prove nothing. The trace is cleared again because this move writes a
    // line of its own.
    navigate->navigateTo(V2f(-3.0f, 0.0f));
    trace.lines.clear();
    enter();
    EXPECT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(navigate->target(), V2f(5.0f, 0.0f));
}

TEST_F(WayPointBehaviourTest, TheGroupSelectsItsWayPointsAndTheEmptyGroupThoseWithoutGroups) {
    point("plain", V2f(1.0f, 0.0f));
    point("meadow", V2f(2.0f, 0.0f), {Symbol("meadow")});
    point("both", V2f(3.0f, 0.0f), {Symbol("meadow"), Symbol("wood")});
    auto* pick = creature<PickRandomWayPointBehaviour>(PickRandomWayPointBehaviour::Def());
    // Returns names in the order the behaviour lists its points, which here is the order of their
    // creation, so the expected lists depend on that order.
    const auto names = [&] {
        std::vector<std::string> out;
        for (WayPoint* p : pick->liveWayPoints()) out.push_back(p->getNode()->name().c_str());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"plain"}));
    const Symbol wood("wood");
    // Sets the group through the property system, by component name first and by class alone if
    // that fails. The assertion accepts either route, and the list must follow without a restart.
    ASSERT_TRUE(node->setNamedComponentProperty("PickRandomWayPointBehaviour", "", "group", &wood) ||
                node->setComponentProperty("PickRandomWayPointBehaviour", "group", &wood));
    EXPECT_EQ(names(), (std::vector<std::string>{"both"}));
    pick->setGroup(Symbol("meadow"));
    EXPECT_EQ(names(), (std::vector<std::string>{"meadow", "both"}));
}

// The links form the ring A to D, D to B, B to A. Each point on it has one neighbour, so no random
// choice affects the expected steps.
TEST_F(WayPointBehaviourTest, HoppingStartsNearestAndWalksTheNeighboursWhateverTheirGroups) {
    // A at 3, B at 3 (later in the pool: A wins the tie), C far, D outside the group.
    point("A", V2f(3.0f, 0.0f), {Symbol("g")}, {Symbol("D")});
    point("B", V2f(0.0f, 3.0f), {Symbol("g")}, {Symbol("A")});
    point("C", V2f(20.0f, 0.0f), {Symbol("g")});
    point("D", V2f(6.0f, 4.0f), {}, {Symbol("B")});
    // A and D were started before the points they link to existed. With all four in place, setting
    // the neighbours again resolves every name.
    for (const char* name : {"A", "B", "D"})
        Node::find(Symbol(name))->getComponent<WayPoint>()->setNeighbours(
            std::string(name) == "A" ? std::vector<Symbol>{Symbol("D")}
                                     : std::vector<Symbol>{Symbol(std::string(name) == "B" ? "A" : "B")});
    WayPointHoppingBehaviour::Def def;
    def.group = Symbol("g");
    auto* hop = creature<WayPointHoppingBehaviour>(def);
    // The start is chosen when the scene starts: A and B are both 3 away and C is 20. A target
    // exists only after the state is entered.
    EXPECT_EQ(hop->startWayPoint(), Symbol("A"));
    EXPECT_EQ(hop->targetNode(), Symbol());
    enter();
    EXPECT_EQ(hop->targetNode(), Symbol("D")) << "out of the group";
    EXPECT_EQ(navigate->target(), V2f(6.0f, 4.0f));
    EXPECT_EQ(hop->startWayPoint(), Symbol("A")) << "until the arrival";
    // A stop counts as the arrival: D, the target so far, becomes the start, and its neighbour B
    // the next target.
    stopMoving();
    EXPECT_EQ(hop->startWayPoint(), Symbol("D"));
    EXPECT_EQ(hop->targetNode(), Symbol("B"));
    leave();
    // If the behaviour still listened, this stop would make B the start and A the target.
    stopMoving();
    EXPECT_EQ(hop->startWayPoint(), Symbol("D")) << "kept after leaving, no longer listening";
    Symbol shown;
    ASSERT_TRUE(node->getComponentProperty("WayPointHoppingBehaviour", "targetNode", &shown));
    EXPECT_EQ(shown, Symbol("B"));
}

TEST_F(WayPointBehaviourTest, DeletedWayPointsArePassedOverByBothBehaviours) {
    point("W1", V2f(5.0f, 0.0f));
    Node* doomed = point("W2", V2f(-5.0f, 0.0f));
    auto* pick = creature<PickRandomWayPointBehaviour>(PickRandomWayPointBehaviour::Def());
    Node::destroy(doomed, false);
    // The point may take over the place of the deleted one, so its group keeps it out of the
    // selection: the behaviour picks among points without groups.
    point("W3", V2f(0.0f, 9.0f), {Symbol("other")});  // may reuse the freed slot
    // Repeats the pick because a random choice could miss a stale entry once. Leaving first makes
    // each enter() a real change of state.
    for (int i = 0; i < 6; ++i) {
        leave();
        enter();
        EXPECT_EQ(navigate->target(), V2f(5.0f, 0.0f)) << i;
    }
    EXPECT_EQ(pick->liveWayPoints().size(), 1u);
    Node::destroyAll();
    EventManager::instance().clear();

    Node* a = point("A", V2f(1.0f, 0.0f), {}, {Symbol("B")});
    Node* b = point("B", V2f(4.0f, 0.0f), {}, {Symbol("A")});
    // B did not exist when A was started, so the link is set again now.
    a->getComponent<WayPoint>()->setNeighbours({Symbol("B")});
    auto* hop = creature<WayPointHoppingBehaviour>(WayPointHoppingBehaviour::Def());
    // A is at distance 1 and B at 4, so the start is certain.
    ASSERT_EQ(hop->startWayPoint(), Symbol("A"));
    enter();
    ASSERT_EQ(hop->targetNode(), Symbol("B"));
    // The target vanishes while the creature is on its way to it. The stop that follows must not
    // make a next step out of the dead point.
    Node::destroy(b, false);
    stopMoving();
    EXPECT_EQ(hop->targetNode(), Symbol()) << "a dead target counts as none";
    // With the last way point gone, entering finds no start at all, and the empty name stands for
    // none.
    Node::destroy(a, false);
    leave();
    enter();
    EXPECT_EQ(hop->startWayPoint(), Symbol());
}

} // namespace
