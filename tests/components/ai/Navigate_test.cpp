/*
 * Drives Navigate on real nodes and checks the route, the path, the pilot and the events that come
 * out. A test usually lets creature() build the node, with a path finder over a small grid if
 * asked, gives a target with navigateTo(), and calls step() for one FixedMotion update at a time.
 * The trace gathers routed, startMoving and stopMoving in the order sent and is cleared where only
 * later events matter. Walls and searcher settings must be set before creature() builds the grid
 * from them.
 */
#include <functional>
#include <memory>
#include "NavigationTestSupport.h"
#include "PathGridTestSupport.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class NavigateTest : public NavigationFixture {
protected:
    void TearDown() override {
        NavigationFixture::TearDown();
        grid.reset();
    }
    struct Creature {
        Node* node = nullptr;
        PilotBase* pilot = nullptr;
        Navigate* navigate = nullptr;
        Pathfinder* finder = nullptr;
    };
    // The trace listens before startScene(), so events sent during the start are recorded too.
    // With start false the caller gets a node short of stage 4 and can add components or a target
    // first. pilotOn is applied last, over whatever the start left.
    Creature creature(Navigate::Def def, bool withPathfinder = false, bool pilotOn = false, bool start = true) {
        Creature c;
        c.node = placed("creature", V2f(0.0f, 0.0f));
        c.pilot = load<PilotBase>(c.node, PilotBase::Def());
        c.navigate = load<Navigate>(c.node, def);
        if (withPathfinder) {
            // A grid of unit cells around the creature, with the walls asked
            // for (the last one's camera goes first).
            grid.reset();
            // x runs from -20 to 20 and y from -10 to 10, so cell (20, 10) has its centre at (0.5,
            // 0.5). The half-unit values expected below are such centres.
            grid = std::make_unique<PathGridWorld>(V4f(-20.0f, -10.0f, 40.0f, 20.0f));
            if (walls) walls(*grid);
            grid->build("collisionGrid", searcher);
            c.finder = load<Pathfinder>(c.node, Pathfinder::Def());
        }
        for (const char* name : {"routed", "startMoving", "stopMoving"}) trace.listen(c.node, name);
        if (start) startScene(c.node);
        c.pilot->setEnabled(pilotOn);
        return c;
    }
    static Navigate::Def straight() {
        Navigate::Def def;
        def.usePathFinder = false;
        return def;
    }
    static void step(Navigate* navigate) { navigate->update(UpdatePhase::FixedMotion); }
    static std::vector<V2f> points(const Navigate::PointList& list) {
        std::vector<V2f> out;
        for (const PathPoint& p : list) out.push_back(p.position);
        return out;
    }
    AiEventTrace trace;
    std::unique_ptr<PathGridWorld> grid;
    std::function<void(PathGridWorld&)> walls;
    AStar::Def searcher;
};

TEST_F(NavigateTest, ANavigateNeverTargetedIsDoneAndSwitchesAnEnabledPilotOffOnce) {
    Creature c = creature(Navigate::Def(), false, true);
    // With no target there is nothing left to do, so done() holds although nothing was reached:
    // done() alone does not mean arrival.
    EXPECT_TRUE(c.navigate->done());
    EXPECT_FALSE(c.navigate->targetReached());
    EXPECT_FALSE(c.navigate->targetReachable);
    EXPECT_FALSE(c.navigate->isNearTarget());
    step(c.navigate);
    step(c.navigate);
    EXPECT_FALSE(c.pilot->enabled());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"stopMoving"}));
}

TEST_F(NavigateTest, ATargetGivenAtStagesOneToThreeIsPlannedAtStageFourAndADefsTargetIsOnlyStored) {
    Navigate::Def withTarget = straight();
    withTarget.target = V2f(5.0f, 0.0f);
    Creature stored = creature(withTarget);
    EXPECT_TRUE(stored.navigate->route.empty());
    EXPECT_TRUE(trace.lines.empty());
    Node::destroyAll();
    trace.lines.clear();

    // Not started yet, so navigateTo() only marks the target as pending; startScene() then plans
    // it and sends the one routed.
    Creature pending = creature(straight(), false, false, false);
    pending.navigate->navigateTo(V2f(5.0f, 0.0f));
    EXPECT_TRUE(pending.navigate->pendingTarget);
    EXPECT_TRUE(pending.navigate->route.empty());
    startScene(pending.node);
    EXPECT_EQ(points(pending.navigate->route), (std::vector<V2f>{V2f(0, 0), V2f(5, 0)}));
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"routed"}));
}

TEST_F(NavigateTest, ATargetCloserThanTheMinimumOffsetKeepsTheRoute) {
    Navigate::Def def = straight();
    def.newTargetMinOffset = 2.0f;
    Creature c = creature(def);
    c.navigate->navigateTo(V2f(10.0f, 0.0f));
    ASSERT_EQ(trace.lines.size(), 1u);
    // 11 is 1 away from the target 10, under the offset of 2, so target and route stay. 13 is 3
    // away from that kept target and plans anew.
    c.navigate->navigateTo(V2f(11.0f, 0.0f));
    EXPECT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(c.navigate->target(), V2f(10.0f, 0.0f));
    c.navigate->navigateTo(V2f(13.0f, 0.0f));
    EXPECT_EQ(trace.lines.size(), 2u);
}

TEST_F(NavigateTest, WithoutPathFinderTheRouteIsBuiltBeforeNavigateToReturns) {
    for (bool usePathFinder : {false, true}) {  // true: no Pathfinder on the node
        Node::destroyAll();
        trace.lines.clear();
        Navigate::Def def;
        // With neither Pathfinder nor Router on the node, both passes fall back to the straight
        // line, finished inside the call.
        def.usePathFinder = usePathFinder;
        Creature c = creature(def);
        c.navigate->navigateTo(V2f(4.0f, 3.0f));
        EXPECT_EQ(trace.lines, (std::vector<std::string>{"routed"}));
        EXPECT_TRUE(c.navigate->targetReachable);
        EXPECT_EQ(points(c.navigate->path), (std::vector<V2f>{V2f(0, 0), V2f(4, 3)}));
    }
}

TEST_F(NavigateTest, PathFinderPointsBehindTheStartAreDroppedAndTheLastIsTheRoutePoint) {
    // A cup open to the back around the creature (cell (20, 10) holds the
    // origin): the way out leads behind it first.
    walls = [](PathGridWorld& g) {
        // In world units the front wall covers x 2 to 3 and the side walls x -2 to 2, so a way to
        // (10, 0) must first leave at x below -2.
        g.block(22, 7, 22, 13);
        g.block(18, 7, 21, 7);
        g.block(18, 13, 21, 13);
    };
    for (bool neverGoBack : {true, false}) {
        Node::destroyAll();
        Navigate::Def def;
        def.neverGoBack = neverGoBack;
        Creature c = creature(def, true);
        c.navigate->navigateTo(V2f(10.0f, 0.0f));
        EXPECT_EQ(c.finder->fromPosition, V2f(0, 0));
        EXPECT_EQ(c.finder->toPosition, V2f(10, 0));
        ASSERT_TRUE(c.navigate->targetReachable);
        const std::vector<V2f> path = points(c.navigate->path);
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.front(), V2f(0, 0)) << "the start stands for the start cell";
        EXPECT_EQ(path.back(), V2f(10, 0)) << "the route point, not its cell centre";
        bool behind = false;
        for (const V2f& p : path) behind = behind || p.x < 0.0f;
        EXPECT_EQ(behind, !neverGoBack);
        if (!neverGoBack) {
            // The counts match because the ends are exchanged, not added: the start replaces the
            // first centre and the route point the last one.
            EXPECT_EQ(path.size(), c.finder->path().size()) << "every centre but the start cell's";
        }
    }
}

TEST_F(NavigateTest, APathNotFoundLeavesOnePointAtTheSegmentEndAndMovesOn) {
    Creature c = creature(Navigate::Def(), true, true);
    c.navigate->navigateTo(V2f(60.0f, 0.0f));  // outside the grid
    // The failed search still leaves a path of one point, but done() holds at once, so the next
    // update switches the pilot off instead of steering there. targetReached() stays false, which
    // tells failure from arrival.
    EXPECT_EQ(points(c.navigate->path), (std::vector<V2f>{V2f(60, 0)}));
    EXPECT_FALSE(c.navigate->targetReachable);
    EXPECT_TRUE(c.navigate->done());
    step(c.navigate);
    EXPECT_FALSE(c.pilot->enabled());
    EXPECT_FALSE(c.navigate->targetReached());
}

TEST_F(NavigateTest, WhileARequestIsPendingThePilotIsSteeredNowhere) {
    // One iteration per tick keeps the search from ending inside navigateTo(), which is what
    // leaves the request pending.
    searcher.iterationsPerTick = 1;
    Creature c = creature(Navigate::Def(), true, true);
    c.pilot->setDirection(V2f(1.0f, 0.0f));
    c.navigate->navigateTo(V2f(6.0f, 0.0f));
    EXPECT_TRUE(trace.lines.empty());
    ASSERT_TRUE(c.finder->searching);
    step(c.navigate);
    c.pilot->setEnabled(true);  // direction() reads (0, 0) while off
    EXPECT_EQ(c.pilot->direction(), V2f(0.0f, 0.0f));
    c.pilot->setEnabled(false);
    // Nothing reachable yet: the pilot goes off meanwhile.
    EXPECT_FALSE(c.pilot->enabled());
    // Each call is one tick of the search; the limit of 20 makes a search that never ends fail the
    // checks below instead of hanging the test.
    for (int i = 0; i < 20 && c.finder->searching; ++i) grid->astar->update(UpdatePhase::FixedPostPhysics);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"stopMoving", "routed"}));
    step(c.navigate);  // on again
    step(c.navigate);  // the start reached: on to the next centre
    EXPECT_TRUE(near2(c.pilot->direction(), glm::normalize(V2f(1.5f, 0.5f))));
}

TEST_F(NavigateTest, CheckingMissedPointsSkipsAPassedPoint) {
    for (bool check : {true, false}) {
        Node::destroyAll();
        Navigate::Def def;
        def.checkMissedPathPoints = check;
        def.pointReachedDistance = 0.3f;
        Creature c = creature(def, true, true);
        c.navigate->navigateTo(V2f(10.0f, 0.0f));
        step(c.navigate);  // the start is reached: on to the next cell's centre
        ASSERT_EQ(c.navigate->currentPathPoint->position, V2f(1.5f, 0.5f));
        // 2.2 lies 0.7 past the centre at 1.5, outside the reached distance of 0.3, so by distance
        // alone the creature turns back. With the check on, the point counts as passed and 2.5 is
        // next.
        c.node->setPosition(V2f(2.2f, 0.5f));
        step(c.navigate);
        EXPECT_EQ(c.navigate->currentPathPoint->position, check ? V2f(2.5f, 0.5f) : V2f(1.5f, 0.5f));
        EXPECT_EQ(c.pilot->direction(), check ? V2f(1, 0) : V2f(-1, 0));
    }
}

TEST_F(NavigateTest, APilotThatIsOffIsSwitchedOnFirstAndAPointIsReachedOnlyFromTheNextUpdate) {
    Creature c = creature(straight(), false, false);
    c.navigate->navigateTo(V2f(5.0f, 0.0f));
    trace.lines.clear();
    // This update is spent on switching the pilot on: the node stands on the start point, yet the
    // path does not move on until the next one.
    step(c.navigate);
    EXPECT_TRUE(c.pilot->enabled());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"startMoving"}));
    EXPECT_TRUE(c.navigate->currentPathPoint == c.navigate->path.begin());
    step(c.navigate);
    EXPECT_EQ(c.navigate->currentPathPoint->position, V2f(5, 0));
    EXPECT_EQ(c.pilot->direction(), V2f(1, 0));
    EXPECT_EQ(trace.lines.size(), 1u);
}

TEST_F(NavigateTest, NavigatingToTheNodeEndsTheRouteWithinTwoUpdates) {
    Creature c = creature(straight(), false, true);
    c.navigate->navigateTo(V2f(5.0f, 0.0f));
    step(c.navigate);
    // Moved by hand while under way, so the expected start (1, 0) shows that navigateToNode()
    // plans from the present position.
    c.node->setPosition(V2f(1.0f, 0.0f));
    trace.lines.clear();
    c.navigate->navigateToNode();
    EXPECT_EQ(points(c.navigate->route), (std::vector<V2f>{V2f(1, 0), V2f(1, 0)}));
    for (int i = 0; i < 2 && !c.navigate->targetReached(); ++i) step(c.navigate);
    EXPECT_TRUE(c.navigate->targetReached());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"routed", "stopMoving"}));
    EXPECT_FALSE(c.pilot->enabled());
}

TEST_F(NavigateTest, TheSaveEventsRestoreTheSavedSettingsAndKeepTheRoute) {
    Creature c = creature(Navigate::Def(), false, true);
    c.navigate->navigateTo(V2f(5.0f, 0.0f));
    c.navigate->setUsePathFinder(false);
    c.navigate->setTargetReachedDistance(3.0f);
    c.navigate->setUseRouter(false);
    const std::vector<V2f> before = points(c.navigate->route);
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        sendGlobal(name);
        EXPECT_TRUE(c.navigate->usePathFinder()) << name;
        EXPECT_TRUE(c.navigate->useRouter()) << name;
        EXPECT_EQ(c.navigate->targetReachedDistance(), 0.0f) << name;
        EXPECT_EQ(points(c.navigate->route), before) << name;
        // Changed again so that the second event has something to restore; otherwise its pass
        // would hold even if it did nothing.
        c.navigate->setUsePathFinder(false);
    }
}

TEST_F(NavigateTest, ARouterThatFindsNoRouteMakesTheTargetUnreachable) {
    Creature c = creature(Navigate::Def(), false, false, false);
    // A Router with no way points in the level does not fall back to the straight line, as a node
    // without a Router does: the route stays empty and routed is not sent.
    load<Router>(c.node, Router::Def());
    startScene(c.node);
    c.navigate->navigateTo(V2f(5.0f, 0.0f));
    EXPECT_TRUE(c.navigate->route.empty());
    EXPECT_FALSE(c.navigate->targetReachable);
    EXPECT_TRUE(c.navigate->done());
    EXPECT_FALSE(c.navigate->targetReached());
    EXPECT_TRUE(trace.lines.empty());
}

TEST_F(NavigateTest, ANodeMovedAlongItsPilotReachesTheEndOfAWayPointRoute) {
    std::vector<Node*> points;
    const std::vector<std::pair<const char*, V2f>> spots = {{"W1", V2f(2, 0)}, {"W2", V2f(6, 4)}, {"W3", V2f(12, 4)}};
    for (const auto& [name, at] : spots) {
        points.push_back(placed(name, at));
        wayPoint(points.back());
    }
    for (Node* n : points) startScene(n);
    points[0]->getComponent<WayPoint>()->setNeighbours({Symbol("W2")});
    points[1]->getComponent<WayPoint>()->setNeighbours({Symbol("W3")});
    Creature c = creature(straight(), false, false, false);
    load<Router>(c.node, Router::Def());
    startScene(c.node);
    c.navigate->navigateTo(V2f(13.0f, 4.0f));
    // The start, the three way points and the target.
    ASSERT_EQ(c.navigate->route.size(), 5u);
    int steps = 0;
    // The way is about 14.7 long and a steered step moves 0.25, so some 60 steps suffice; 1000
    // only stops a creature that never arrives.
    for (; steps < 1000 && !c.navigate->done(); ++steps) {
        step(c.navigate);
        c.node->setPosition(c.node->position() + 0.25f * c.pilot->direction());
    }
    EXPECT_TRUE(c.navigate->targetReached());
    EXPECT_LT(glm::length(c.node->position() - V2f(13.0f, 4.0f)), 1.0f);
    step(c.navigate);
    EXPECT_FALSE(c.pilot->enabled());
    EXPECT_EQ(trace.lines.back(), "stopMoving");
}

TEST_F(NavigateTest, ADefAppliedToARunningNavigatePlansWithTheOldSettings) {
    Creature c = creature(Navigate::Def(), true);
    Navigate::Def next = straight();
    next.target = V2f(3.0f, 0.0f);
    // The new target is planned before usePathFinder = false is taken over, so this plan still
    // goes through the finder and ends at the centre of the cell that holds (3, 0).
    c.navigate->readDef(&next, false);
    EXPECT_TRUE(c.finder->hasPath()) << "planned with the path finder still on";
    EXPECT_EQ(c.finder->path().back(), V2f(3.5f, 0.5f));
    EXPECT_FALSE(c.navigate->usePathFinder());
}

TEST_F(NavigateTest, ANavigateWithoutPilotDoesNothingInItsUpdate) {
    Node* node = placed("creature", V2f(0.0f, 0.0f));
    Navigate* navigate = load<Navigate>(node, straight());
    startScene(node);
    navigate->navigateTo(V2f(3.0f, 0.0f));
    navigate->update(UpdatePhase::FixedMotion);
    // With a pilot, the second update would already leave the start point.
    navigate->update(UpdatePhase::FixedMotion);
    EXPECT_TRUE(navigate->currentPathPoint == navigate->path.begin());
}

} // namespace

namespace {

// A point counts as reached only strictly inside the distance: a creature
// standing exactly at it still steers there.
TEST_F(NavigateTest, APointIsReachedOnlyStrictlyInsideTheReachedDistance) {
    Creature c = creature(straight());
    // The lengths 1 and 2.5 are exact in binary, so the cases at the limit test the comparison and
    // not rounding. With distance 0 not even the point itself counts, as 0 is not less than 0.
    const struct {
        f32 distance;
        V2f offset;
        bool reached;
    } cases[] = {
        {1.0f, V2f(0.999f, 0.0f), true}, {1.0f, V2f(1.0f, 0.0f), false}, {1.0f, V2f(0.0f, -1.0f), false},
        {2.5f, V2f(-2.5f, 0.0f), false}, {2.5f, V2f(0.0f, 2.25f), true},  {0.0f, V2f(0.0f, 0.0f), false},
    };
    for (const auto& k : cases) {
        c.navigate->pointReachedDistance = k.distance;
        EXPECT_EQ(k.reached, c.navigate->isPointReached(k.offset))
            << "offset (" << k.offset.x << ", " << k.offset.y << ") at distance " << k.distance;
    }
}

} // namespace
