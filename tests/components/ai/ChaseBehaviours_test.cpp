// Chasing, pausing and fleeing: what the behaviours hand to the creature's
// Navigate pass by pass, with the brain's state switched by the test and
// the task manager on a clock the test moves.
#include <cmath>
#include <vector>
#include "NavigationTestSupport.h"
#include "../../support/MammalRig.h"
#include "PathGridTestSupport.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "components/ai/ApproachIntruderBehaviour.h"
#include "components/ai/Brain.h"
#include "components/ai/FleeIntruderBehaviour.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "core/NodeUtils.h"
#include "core/tasks/TaskManager.h"
#include "utils/MathUtils.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// A test builds its creature, adds behaviours, calls start() and then switches the brain's state.
// The passes of a behaviour and the clock are separate: update() runs one pass without moving
// time, and advance() moves time and runs due tasks without a pass.
class ChaseTest : public NavigationFixture {
protected:
    void SetUp() override {
        NavigationFixture::SetUp();
        m_now = 0.0;
        TaskManager::instance().init(64);
        // The manager outlives the fixture while this lambda points into it, so TearDown has to
        // take the time source away again.
        TaskManager::instance().setTimeSource([this] { return m_now; });
    }
    // The nodes go first, while the task manager still has its clock, so behaviours can cancel
    // their tasks on release. After that the shared manager gets back its default capacity and its
    // own time.
    void TearDown() override {
        fresh();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        NavigationFixture::TearDown();
    }
    // Between the cases of a table: no node, and no listener of the last
    // case's node events (the new nodes have the same names).
    void fresh() {
        Node::destroyAll();
        EventManager::instance().clear();
        // Released after the nodes, since a Pathfinder among them may still be bound to this grid.
        // Its pointer is cleared as well, because openCells would otherwise call into a destroyed
        // component.
        grid.reset();
        pathfinder = nullptr;
    }
    // A grid of unit cells from (-30, -30) to (30, 30), blocked but for the
    // open cells (by the world's whole units), which a terrain of that cost
    // covers when one is given; the path finder then binds it.
    void openCells(const std::vector<std::pair<i32, i32>>& open, u8 terrainCost = 0) {
        // Assigning alone would build the new world before deleting the old one, so the old one is
        // dropped first.
        grid.reset();
        grid = std::make_unique<PathGridWorld>(V4f(-30.0f, -30.0f, 60.0f, 60.0f));
        std::vector<V2i> cells;
        // The grid starts at -30, so the world unit (0, -7) becomes the cell (30, 23).
        for (const auto& [x, y] : open) cells.push_back(V2i(x + 30, y + 30));
        grid->solidExcept(cells);
        if (terrainCost)
            for (const V2i& c : cells) grid->block(c.x, c.y, c.x, c.y, terrainCost);
        grid->build();
        // A Pathfinder loaded earlier still refers to the grid that was just replaced. Without one
        // there is nothing to bind.
        if (pathfinder) pathfinder->setCollisionGrid(Symbol());
    }
    void advance(f64 seconds) {
        m_now += seconds;
        TaskManager::instance().update();
    }

    // A creature at the origin with brain, pilot, WorldView and a Navigate
    // that plans straight lines; the test adds behaviours before start().
    void creature(f32 reachedDistance = 0.5f, bool usePathFinder = false, bool withPathfinder = false) {
        node = placed("creature", V2f(0.0f, 0.0f));
        brain = load<Brain>(node, Brain::Def());
        load<PilotBase>(node, PilotBase::Def());
        view = load<WorldView>(node, WorldView::Def());
        Navigate::Def def;
        def.useRouter = false;
        def.usePathFinder = usePathFinder;
        def.targetReachedDistance = reachedDistance;
        navigate = load<Navigate>(node, def);
        if (withPathfinder) {
            // The cells asked about, not their neighbourhood.
            Pathfinder::Def def;
            def.checkTargetSurrounding = false;
            pathfinder = load<Pathfinder>(node, def);
        }
        routed = EventLog();
    }
    // Expects creature() to have run. The log is attached after both nodes have started, and the
    // intruder is announced last, when the behaviours are already running and can hear of it.
    void start(V2f intruderAt, bool withBody = false) {
        intruder = placed("intruder", intruderAt);
        if (withBody) NodeUtils::addComponent(intruder, Box2dBody::s_componentType.id);
        startScene(node);
        startScene(intruder);
        listen(node, "routed", routed, Payload::None);
        view->setIntruder(intruder, nullptr);
    }
    // Sets the state itself, whatever the given Def holds, so the behaviour always belongs to
    // "alarm".
    ApproachIntruderBehaviour* approach(ApproachIntruderBehaviour::Def def = ApproachIntruderBehaviour::Def()) {
        def.state = Symbol("alarm");
        return load<ApproachIntruderBehaviour>(node, def);
    }
    // The tests do not update the brain, so none of its transitions undoes a state set here.
    void enterAlarm() { brain->setState(Symbol("alarm")); }
    void leaveAlarm() { brain->setState(Symbol("routine")); }

    Node* node = nullptr;
    Node* intruder = nullptr;
    Brain* brain = nullptr;
    WorldView* view = nullptr;
    Navigate* navigate = nullptr;
    // Stays null unless creature() was asked for a path finder.
    Pathfinder* pathfinder = nullptr;
    std::unique_ptr<PathGridWorld> grid;
    EventLog routed;
    f64 m_now = 0.0;
};

// ---- Approach ----------------------------------------------------------------

TEST_F(ChaseTest, TheAimBlendsThePivotWithTheMeetingPoint) {
    struct Case {
        f32 factor;
        bool body;
    };
    const V2f at(20.0f, 10.0f);
    const V2f velocity(5.0f, -3.0f);
    // Factor 0 aims at the intruder itself, 1 at the meeting point and 0.5 halfway between them.
    // The last row has no body and so no velocity, which puts the meeting point on the intruder.
    for (const Case& k : {Case{0.0f, true}, Case{0.5f, true}, Case{1.0f, true}, Case{1.0f, false}}) {
        fresh();
        creature();
        ApproachIntruderBehaviour::Def def;
        def.intersectionFactor = k.factor;
        approach(def);
        start(at, k.body);
        if (k.body) intruder->getComponent<Box2dBody>()->b2body()->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        enterAlarm();
        node->getComponent<ApproachIntruderBehaviour>()->update(UpdatePhase::FixedLogic);
        V2f meet;
        // Uses the same function as the reference, so the test covers the inputs and the blending,
        // not the interception formula.
        MathUtils::interceptPoint(meet, V2f(0.0f, 0.0f), V2f(30.0f, 30.0f), at, k.body ? velocity : V2f(0.0f, 0.0f),
                                  3.0f);
        const V2f expected = at * (1.0f - k.factor) + meet * k.factor;
        EXPECT_TRUE(near2(navigate->target(), expected, 1e-3f)) << "factor " << k.factor << " body " << k.body;
        // Makes sure the rows can be told apart: if the meeting point lay on the intruder, each
        // factor would give the same aim.
        if (k.factor > 0.0f && k.body) {
            EXPECT_FALSE(near2(meet, at, 0.5f)) << "the meeting point lies ahead";
        }
    }
}

TEST_F(ChaseTest, AnIntruderInsideTheReachGateCausesNoReplanEvenRightAfterEnter) {
    struct Case {
        f32 distance;
        u32 plans;
    };
    // For a reached distance of 5 the gate lies between these two distances, a little beyond the
    // reach itself.
    for (const Case& k : {Case{5.4f, 0}, Case{5.6f, 1}}) {
        fresh();
        creature(5.0f);
        ApproachIntruderBehaviour* chase = approach();
        start(V2f(k.distance, 0.0f));
        enterAlarm();
        routed.count = 0;
        chase->update(UpdatePhase::FixedLogic);
        EXPECT_EQ(routed.count, k.plans) << k.distance;
        // A pass stopped by the gate does not use up the first-pass flag, so the planning it
        // stands for is still due when the intruder moves out of reach.
        EXPECT_EQ(chase->firstUpdate, k.plans == 0) << "the gate leaves the first-update flag";
    }
}

TEST_F(ChaseTest, TheFirstPassAlwaysReplansThenTheKeepTestHolds) {
    creature();
    ApproachIntruderBehaviour* chase = approach();
    start(V2f(20.0f, 0.0f));
    // The Navigate already heads for the aim and can reach it, so the keep test alone would plan
    // nothing. The route counted below comes from the first-pass rule.
    navigate->navigateTo(V2f(20.0f, 0.0f));
    ASSERT_TRUE(navigate->targetReachable);
    enterAlarm();
    routed.count = 0;
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 1u) << "first pass, though the target is the aim";
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 1u);
    // Limit: 0.2 of the distance, per axis.
    intruder->setPosition(V2f(20.0f, 3.9f));
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 1u);
    intruder->setPosition(V2f(20.0f, 4.5f));
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 2u);
    // The aim has not moved since the last pass, so the flag alone has to cause the new plan.
    navigate->targetReachable = false;
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 3u) << "an unreachable target is always planned anew";
    EXPECT_TRUE(near2(chase->lastTarget, V2f(20.0f, 4.5f)));
}

TEST_F(ChaseTest, ABlockedAimIsLiftedOutOfImpassableGround) {
    struct Case {
        V2f intruderAt;
        std::vector<std::pair<i32, i32>> passable;
        V2f aim;
        bool pathFinderBefore, pathFinderAfter;
    };
    // Lifted in vain; lifted to passable ground near the creature (path
    // finder off); passable at once (the saved path-finder use returns).
    for (const Case& k : {Case{V2f(20.0f, 0.0f), {}, V2f(20.0f, 500.0f), true, true},
                          Case{V2f(0.0f, -12.0f), {{0, -7}}, V2f(0.0f, -7.0f), true, false},
                          Case{V2f(20.0f, 0.0f), {{20, 0}}, V2f(20.0f, 0.0f), false, true}}) {
        fresh();
        creature(0.5f, true, true);
        openCells(k.passable);
        ApproachIntruderBehaviour* chase = approach();
        start(k.intruderAt);
        enterAlarm();
        // The Navigate reports the last aim (the origin, impassable) unreachable.
        navigate->targetReachable = false;
        chase->onRouted(navigate);
        ASSERT_TRUE(chase->pathBlocked);
        // In the last two rows the starting value is the opposite of the expected one, so the
        // behaviour has to have switched it. The saved value must stay true throughout, since it
        // is what gets restored later.
        navigate->setUsePathFinder(k.pathFinderBefore);
        chase->update(UpdatePhase::FixedLogic);
        EXPECT_TRUE(near2(navigate->target(), k.aim)) << k.aim.y;
        EXPECT_EQ(navigate->usePathFinder(), k.pathFinderAfter);
        EXPECT_TRUE(navigate->savedUsePathFinder());
    }
}

// The behaviour belongs to "alarm" while the brain is in "routine", so losing the intruder has to
// be handled even when the behaviour is inactive. Stopping means that the target becomes the
// creature's own position, here (3, 1).
TEST_F(ChaseTest, StopOnLostIntruderStopsTheNavigateInAnyState) {
    for (bool stop : {true, false}) {
        fresh();
        creature();
        ApproachIntruderBehaviour::Def def;
        def.stopOnLostIntruder = stop;
        approach(def);
        start(V2f(20.0f, 0.0f));
        node->setPosition(V2f(3.0f, 1.0f));
        navigate->navigateTo(V2f(30.0f, 0.0f));
        ASSERT_EQ(std::string(brain->currentStateName().c_str()), "routine");
        view->setIntruder(nullptr, nullptr);
        EXPECT_TRUE(near2(navigate->target(), stop ? V2f(3.0f, 1.0f) : V2f(30.0f, 0.0f))) << stop;
    }
}

TEST_F(ChaseTest, AMammalThatCannotMoveGetsNoRouteButTheLastTargetFollows) {
    creature();
    ApproachIntruderBehaviour* chase = approach();
    start(V2f(20.0f, 0.0f));
    // A whole mammal rig on the creature: it can move while its state
    // machine idles, and not while it is stunned.
    const MammalRig rig = buildMammalRig(MammalRigOptions(), node);
    ASSERT_TRUE(rig.legs->canMove());
    rig.machine->changeState(Symbol("stunned"));
    ASSERT_FALSE(rig.legs->canMove());
    enterAlarm();
    routed.count = 0;
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 0u);
    EXPECT_TRUE(near2(chase->lastTarget, V2f(20.0f, 0.0f)));
    rig.machine->changeState(Symbol("idle"));
    // The last target already equals the aim from the pass before, yet a route is planned now:
    // storing the aim must not count as having planned it.
    chase->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(routed.count, 1u);
}

// The same report is sent outside the state and inside it, and just the second may mark the path
// as blocked. Leaving and entering again has to forget it.
TEST_F(ChaseTest, RoutedIsHeardOnlyWhileTheStateLasts) {
    creature(0.5f, false, true);
    ApproachIntruderBehaviour* chase = approach();
    start(V2f(20.0f, 0.0f));
    navigate->targetReachable = false;
    EventManager::instance().send(node, "routed", navigate);
    EXPECT_FALSE(chase->pathBlocked) << "not in its state";
    enterAlarm();
    navigate->targetReachable = false;
    EventManager::instance().send(node, "routed", navigate);
    EXPECT_TRUE(chase->pathBlocked);
    leaveAlarm();
    enterAlarm();
    EXPECT_FALSE(chase->pathBlocked) << "enter starts afresh";
}

// ---- Pause -------------------------------------------------------------------

class PauseTest : public ChaseTest {
protected:
    // Ends with both behaviours active in "alarm" and the pause having found the approach on its
    // node. A failed assertion here leaves this function but not the calling test.
    void build(f32 seconds) {
        creature();
        chase = approach();
        PauseApproachBehaviour::Def def;
        def.state = Symbol("alarm");
        def.pause = seconds;
        pause = load<PauseApproachBehaviour>(node, def);
        start(V2f(20.0f, 0.0f));
        enterAlarm();
        ASSERT_TRUE(chase->active());
        ASSERT_EQ(pause->approach(), chase);
    }
    void stopMoving() { EventManager::instance().send(node, "stopMoving", navigate); }
    ApproachIntruderBehaviour* chase = nullptr;
    PauseApproachBehaviour* pause = nullptr;
};

TEST_F(PauseTest, EachStopKeepsTheApproachOffForThePauseAndASecondStopRestartsIt) {
    build(2.0f);
    // One pass uses up the first-update flag, so the check at the end can tell a resume from a
    // fresh entry.
    chase->update(UpdatePhase::FixedLogic);
    ASSERT_FALSE(chase->firstUpdate);
    stopMoving();
    EXPECT_FALSE(chase->active());
    // The first stop would resume at 2.0 s. The second, at 1.5 s, moves that to 3.5 s, so the
    // approach is still off at 3.4 s and back on at 3.6 s.
    advance(1.5);
    stopMoving();
    advance(1.9);
    EXPECT_FALSE(chase->active()) << "the second stop restarted the 2 s";
    advance(0.2);
    EXPECT_TRUE(chase->active());
    EXPECT_FALSE(chase->firstUpdate) << "resumed as it was, not entered";
}

// Zero and negative both mean that no resume is planned, so waiting does not help however long it
// lasts. Entering the state again is what brings the approach back.
TEST_F(PauseTest, ANonPositivePauseKeepsTheApproachOffUntilTheStateIsEnteredAgain) {
    for (f32 seconds : {0.0f, -1.0f}) {
        fresh();
        build(seconds);
        stopMoving();
        advance(100.0);
        EXPECT_FALSE(chase->active()) << seconds;
        leaveAlarm();
        enterAlarm();
        EXPECT_TRUE(chase->active()) << seconds;
    }
}

// The same event arrives with a reachable and with an unreachable target, and the flag on the
// Navigate decides whether it pauses.
TEST_F(PauseTest, OnlyAnUnreachableRouteReportPauses) {
    build(2.0f);
    navigate->targetReachable = true;
    EventManager::instance().send(node, "routed", navigate);
    EXPECT_TRUE(chase->active());
    navigate->targetReachable = false;
    EventManager::instance().send(node, "routed", navigate);
    EXPECT_FALSE(chase->active());
}

TEST_F(PauseTest, LeavingTheStateCancelsThePendingResume) {
    build(2.0f);
    stopMoving();
    ASSERT_TRUE(TaskManager::instance().isScheduled(pause->resumeTask()));
    leaveAlarm();
    EXPECT_FALSE(TaskManager::instance().isScheduled(pause->resumeTask()));
    EXPECT_FALSE(pause->active());
    // A stop reported now must plan no resume, which would switch the approach on outside its
    // state three seconds later.
    stopMoving();
    advance(3.0);
    EXPECT_FALSE(chase->active()) << "stops outside the state change nothing";
}

// The setter acts like a stop when the state is active: the approach goes off at once and returns
// after the new 1 s, not the 2 s it was built with.
TEST_F(PauseTest, SettingThePauseWhileActivePausesAtOnceWithTheNewDelay) {
    build(2.0f);
    pause->setPause(1.0f);
    EXPECT_FALSE(chase->active());
    advance(1.1);
    EXPECT_TRUE(chase->active());
}

// A resume is pending when one of the two components goes. If the pause goes, its task must go
// with it and the approach stays off. If the approach goes, the pause must drop its pointer, or
// the task would wake a deleted component.
TEST_F(PauseTest, AReleasedPauseOrApproachRunsNoResume) {
    for (bool releasePause : {true, false}) {
        fresh();
        build(2.0f);
        stopMoving();
        if (releasePause) {
            NodeUtils::removeComponent(node, pause);
        } else {
            NodeUtils::removeComponent(node, chase);
        }
        // Goes past the 2 s, so a task left behind would have run by now.
        advance(3.0);
        if (releasePause) {
            EXPECT_FALSE(chase->active());
        } else {
            EXPECT_EQ(pause->approach(), nullptr);
        }
    }
}

// ---- Flee --------------------------------------------------------------------

class FleeTest : public ChaseTest {
protected:
    // Unlike the builder of the pause tests this does not enter "alarm", so a test can still shape
    // the grid or the Navigate before the first pass.
    FleeIntruderBehaviour* build(V2f intruderAt, f32 distance = 40.0f, bool deviate = false) {
        creature(0.5f, false, true);
        FleeIntruderBehaviour::Def def;
        def.state = Symbol("alarm");
        def.fleeDistance = distance;
        def.deviate = deviate;
        flee = load<FleeIntruderBehaviour>(node, def);
        start(intruderAt);
        return flee;
    }
    void pass() { flee->update(UpdatePhase::FixedLogic); }
    FleeIntruderBehaviour* flee = nullptr;
};

TEST_F(FleeTest, RightAfterEnterTheFleePointGoesToTheNavigate) {
    struct Case {
        V2f intruderAt;
        V2f point;
    };
    // The flee point lies 40 units from the creature, directly away from the intruder: one at
    // (-10, 0) gives (40, 0), and one at (0, -3) gives (0, 40). With both on the same spot there
    // is no direction to take, and +x is used.
    for (const Case& k : {Case{V2f(-10.0f, 0.0f), V2f(40.0f, 0.0f)}, Case{V2f(0.0f, 0.0f), V2f(40.0f, 0.0f)},
                          Case{V2f(0.0f, -3.0f), V2f(0.0f, 40.0f)}}) {
        fresh();
        build(k.intruderAt);
        // An unreachable target normally starts an evacuation. Set before the entry, it still
        // speaks of an older route, so the first pass has to ignore it.
        navigate->targetReachable = false;
        enterAlarm();
        pass();
        EXPECT_TRUE(near2(navigate->target(), k.point)) << k.intruderAt.x << ", " << k.intruderAt.y;
        EXPECT_EQ(flee->evacuateStep, 0u) << "no evacuation on the first pass";
    }
}

// Each pass takes a third of a degree off the deviation, so 90 degrees last 270 passes. After 269
// of them a third of a degree is left, and the next one brings it to about zero, where it must
// stay without swinging to the other side.
TEST_F(FleeTest, ADeviationRelaxesWithinTwoHundredSeventyPasses) {
    build(V2f(-10.0f, 0.0f));
    enterAlarm();
    flee->deviationAngle = 90.0f;
    flee->deviationSide = 1;
    pass();
    const f32 a = (90.0f - 1.0f / 3.0f) * 3.14159265f / 180.0f;
    EXPECT_TRUE(near2(navigate->target(), V2f(40.0f * std::cos(a), 40.0f * std::sin(a)), 1e-3f));
    EXPECT_TRUE(near2(flee->fleeVector, V2f(40.0f, 0.0f))) << "the stored vector is unrotated";
    for (int i = 1; i < 269; ++i) pass();
    EXPECT_GT(flee->deviationAngle, 0.2f);
    pass();
    EXPECT_NEAR(flee->deviationAngle, 0.0f, 1e-3f);
    for (int i = 0; i < 10; ++i) pass();
    EXPECT_NEAR(flee->deviationAngle, 0.0f, 1e-3f) << "it stays where it crossed";
    EXPECT_TRUE(near2(navigate->target(), V2f(40.0f, 0.0f), 1.0f));
}

TEST_F(FleeTest, DeviationsComeOnlyWhenSwitchedOn) {
    for (bool deviate : {false, true}) {
        fresh();
        build(V2f(-10.0f, 0.0f), 40.0f, deviate);
        enterAlarm();
        // Long enough for a deviation to come due. No pass runs in between, so the angle is still
        // at its full 90; its side may be either one, hence the absolute value.
        advance(25.0);
        EXPECT_EQ(std::fabs(flee->deviationAngle), deviate ? 90.0f : 0.0f) << deviate;
        leaveAlarm();
        EXPECT_FALSE(TaskManager::instance().isScheduled(flee->deviationTask()));
    }
}

// Step n looks n times 5 degrees away from the flee direction, with odd steps to the positive side
// and even ones to the negative: 5, -10, 15, -20. With a single open cell, the step that finds it
// shows the order of the search.
TEST_F(FleeTest, AnUnreachableTargetSearchesDirectionsInWideningAngles) {
    struct Case {
        f32 fleeDistance;
        V2f passableAt;  // the only acceptable spot
        u32 step;
    };
    // Base direction (1, 0); radius 20 for a flee distance of 40, 10 below 20.
    const auto at = [](f32 radius, f32 degrees) {
        const f32 a = degrees * 3.14159265f / 180.0f;
        return V2f(radius * std::cos(a), radius * std::sin(a));
    };
    for (const Case& k : {Case{40.0f, at(20.0f, 5.0f), 1u}, Case{40.0f, at(20.0f, -10.0f), 2u},
                          Case{40.0f, at(20.0f, 15.0f), 3u}, Case{40.0f, at(20.0f, -20.0f), 4u},
                          Case{15.0f, at(10.0f, 15.0f), 3u}}) {
        fresh();
        build(V2f(-10.0f, 0.0f), k.fleeDistance);
        // Rounds down and not towards zero: the spot at -10 degrees is about (19.7, -3.5) and lies
        // in the cell (19, -4).
        openCells({{static_cast<i32>(std::floor(k.passableAt.x)), static_cast<i32>(std::floor(k.passableAt.y))}});
        enterAlarm();
        pass();
        // The first pass sent the flee point to the Navigate. Reporting that as unreachable makes
        // the second pass search.
        navigate->targetReachable = false;
        pass();
        EXPECT_EQ(flee->evacuateStep, k.step) << k.fleeDistance << " step " << k.step;
        EXPECT_TRUE(near2(navigate->target(), k.passableAt, 1e-3f));
        EXPECT_TRUE(near2(flee->evacuateTarget, k.passableAt, 1e-3f));
    }
}

TEST_F(FleeTest, AnEvacuationHoldsForItsTimeUnlessReached) {
    for (bool reached : {false, true}) {
        fresh();
        build(V2f(-10.0f, 0.0f));
        const V2f spot(19.9239f, 1.7431f);  // +5 degrees at radius 20
        openCells({{19, 1}});
        enterAlarm();
        pass();
        navigate->targetReachable = false;
        pass();
        ASSERT_EQ(flee->evacuateStep, 1u);
        navigate->targetReachable = true;
        // Puts the route at its end, which together with the reachable flag counts as having
        // arrived.
        if (reached) navigate->currentRoutePoint = navigate->route.end();
        pass();
        if (reached) {
            EXPECT_EQ(flee->evacuateStep, 0u);
            EXPECT_TRUE(near2(navigate->target(), V2f(40.0f, 0.0f)));
            continue;
        }
        EXPECT_TRUE(near2(navigate->target(), spot, 1e-3f)) << "held";
        // Moves the start of the evacuation back instead of the clock forward, so its holding time
        // has run out at the next pass.
        flee->evacuateStartTime -= 1.5f;
        pass();
        EXPECT_EQ(flee->evacuateStep, 0u);
        EXPECT_TRUE(near2(navigate->target(), V2f(40.0f, 0.0f))) << "fleeing again";
    }
}

// Follows the step through its whole life: a search that finds nothing sets it back to 0, so the
// next one begins at 5 degrees again, while a spot that proves unreachable lets the search go on
// from the step it had.
TEST_F(FleeTest, ASearchPastHalfTurnStartsAgainAtFiveDegrees) {
    build(V2f(-10.0f, 0.0f));
    enterAlarm();
    pass();
    navigate->targetReachable = false;
    const V2f before = navigate->target();
    pass();
    // 36 steps of 5 degrees reach 180, after which no direction is left.
    EXPECT_EQ(flee->evacuateStep, 0u) << "nothing acceptable in 36 directions";
    EXPECT_TRUE(near2(navigate->target(), before)) << "the route stays";
    openCells({{19, 1}});
    pass();
    EXPECT_EQ(flee->evacuateStep, 1u);
    // The spot itself proves unreachable: the next direction is tried.
    openCells({{19, 1}, {19, -4}});
    navigate->targetReachable = false;
    pass();
    EXPECT_EQ(flee->evacuateStep, 2u);
}

TEST_F(FleeTest, TheEvacuationAcceptsCellsBelowItsOwnCostLimit) {
    struct Case {
        f32 limit;
        bool accepted;
    };
    // One cell of cost 200 at +5 degrees; a limit is a whole number, and one
    // above the byte range passes every cell.
    for (const Case& k : {Case{110.0f, false}, Case{200.9f, false}, Case{201.0f, true}, Case{300.0f, true}}) {
        fresh();
        build(V2f(-10.0f, 0.0f));
        flee->minimumWeightEvacuate = k.limit;
        openCells({{19, 1}}, 200);
        // Checks the strict comparison of the path finder on its own, at the middle of the cell,
        // so a failure below points to the behaviour.
        ASSERT_FALSE(pathfinder->isBelowCost(V2f(19.5f, 1.5f), false, 200.0f));
        ASSERT_TRUE(pathfinder->isBelowCost(V2f(19.5f, 1.5f), false, 201.0f));
        enterAlarm();
        pass();
        navigate->targetReachable = false;
        pass();
        EXPECT_EQ(flee->evacuateStep, k.accepted ? 1u : 0u) << k.limit;
    }
}

} // namespace
