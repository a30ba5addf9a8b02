// The path follower on a real world stepped by the engine's frame loop; the
// task pass runs after every frame, as in the program.
#include <cmath>
#include <vector>
#include "components/box2d/CollisionTestSupport.h"
#include "components/box2d/FollowPath.h"
#include "components/logic/Activator.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;

namespace {

// Moves nodes and bodies along named paths and checks which point they head for, how fast they go
// and turn, and how a run ends and restarts. A test makes the track first, because the follower
// finds it by node name, then attaches a follower and either calls its update() once or plays
// frames. Gravity is off, so the follower alone sets things in motion. The reset tests also need
// the task manager, which runs on the engine's game time and gets its pass only through tick(),
// not through run() or step().
class FollowPathTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // After the base SetUp, which sets a gravity of -10 that would pull the bodies off the
        // path.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TaskManager& tasks = TaskManager::instance();
        tasks.init(256);
        tasks.setTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        // The nodes go first, while the task manager is still set up, because removing a follower
        // cancels its pending reset.
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TaskManager::defaultCapacity);
        // The time source captures this fixture, so it must not outlive it.
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }
    // One frame of that real time, then the frame's task pass.
    void tick(f64 seconds = 1.0 / 60.0) {
        frame(seconds);
        // One pass per frame, after all fixed steps of that frame, so a task can run up to a frame
        // later than it is due.
        TaskManager::instance().update();
    }
    // The node "track" at the origin with the path.
    Node* track(const std::vector<V2f>& points) {
        Node* node = Node::create("track", Symbol());
        addPath(node, points);
        refreshPaths(node);
        return node;
    }
    // Six points around the origin at radius 20, point i at angle i * 60°.
    Node* hexagon() {
        std::vector<V2f> points;
        for (int i = 0; i < 6; ++i) {
            // The step is pi / 3. Point 0 lies at (20, 0) and point 3 at (-20, 0); with y up,
            // rising indices run counterclockwise.
            const f32 angle = static_cast<f32>(i) * 1.0471976f;
            points.emplace_back(20.0f * std::cos(angle), 20.0f * std::sin(angle));
        }
        return track(points);
    }
    FollowPath::Def plain() {
        FollowPath::Def def;
        def.pathNodeName = Symbol("track");
        def.orient = false;
        return def;
    }
    Node* walker(V2f at) {
        Node* node = Node::create("walker", Symbol());
        node->setPosition(at);
        return node;
    }
};

TEST_F(FollowPathTest, ItHeadsForTheNearestPointThenGoesRoundInItsDirection) {
    struct Case {
        bool clockwise;
        std::vector<i32> order;
    };
    // With clockwise set the index rises and wraps from 5 to 0; without it the index falls and
    // wraps from 0 to 5. The flag picks the order of the points, whatever way the ring itself was
    // drawn.
    const Case cases[] = {{true, {3, 4, 5, 0, 1}}, {false, {3, 2, 1, 0, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise);
        Node::destroyAll();
        hexagon();
        FollowPath::Def def = plain();
        def.clockwise = c.clockwise;
        def.speed = 60.0f;
        def.reachedDistance = 1.0f;
        // Three units off point 3 at (-20, 0).
        Node* node = walker(V2f(-23.0f, 0.0f));
        auto* follower = attach<FollowPath>(node, def);
        std::vector<i32> seen{follower->index()};
        // At speed 60 a fixed step covers 1/3 unit, less than the reached distance of 1, so no
        // point is jumped over. A side of 20 units takes about 20 frames, so looking once per
        // frame misses no index.
        for (int i = 0; i < 600 && seen.size() < c.order.size(); ++i) {
            tick();
            if (follower->index() != seen.back()) seen.push_back(follower->index());
        }
        EXPECT_EQ(seen, c.order);
    }
}

TEST_F(FollowPathTest, EquallyNearPointsTakeTheLowerIndex) {
    // Points 1 and 3 both lie 5 units from the walker. Point 0 is farther away, so picking index 0
    // by default would fail.
    track({V2f(10.0f, 10.0f), V2f(-5.0f, 0.0f), V2f(0.0f, 20.0f), V2f(5.0f, 0.0f)});
    auto* follower = attach<FollowPath>(walker(V2f(0.0f, 0.0f)), plain());
    EXPECT_EQ(follower->index(), 1);
    EXPECT_EQ(follower->target(), V2f(-5.0f, 0.0f));
}

TEST_F(FollowPathTest, DampingSlowsTheLastFiveReachedDistancesToNothing) {
    track({V2f(0.0f, 0.0f), V2f(100.0f, 0.0f)});
    struct Case {
        bool damped;
        f32 distance;
        f32 speed;
    };
    // Damping begins at 5 * 5 = 25 units and scales the speed by distance / 25: at 12.5 the
    // default 10 becomes 5, at 6 it becomes 2.4. At 40 the factor stays capped at 1.
    const Case cases[] = {{true, 40.0f, 10.0f}, {true, 25.0f, 10.0f}, {true, 12.5f, 5.0f},
                          {true, 6.0f, 2.4f},   {false, 12.5f, 10.0f}, {false, 6.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damped << " at " << c.distance);
        FollowPath::Def def = plain();
        def.damped = c.damped;
        def.reachedDistance = 5.0f;
        Node* node = walker(V2f(100.0f - c.distance, 0.0f));
        // Nearest point is 1 at (100, 0) for these distances.
        auto* follower = attach<FollowPath>(node, def);
        ASSERT_EQ(follower->index(), 1);
        // A single update without a frame: the speed is read at exactly the chosen distance. Even
        // 6 is more than the reached distance of 5, so the target doesn't change.
        follower->update(UpdatePhase::FixedLogic);
        EXPECT_NEAR(follower->currentSpeed().x, c.speed, 1e-5f);
        EXPECT_EQ(follower->currentSpeed().y, 0.0f);
        node->removeComponent(follower, true);
    }
}

TEST_F(FollowPathTest, AStrictFollowerGivesItsBodyTheWantedVelocityAtOnce) {
    track({V2f(0.0f, 0.0f), V2f(0.0f, 100.0f)});
    Box2dBody* body = box("runner", V2f(0.0f, 60.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    FollowPath::Def def = plain();
    def.strict = true;
    def.speed = 4.0f;
    auto* follower = attach<FollowPath>(body->getNode(), def);
    ASSERT_EQ(follower->index(), 1);
    body->setVelocity(V2f(3.0f, -2.0f));
    // No world step follows before the check, so the velocity must have been set by the update
    // itself, including the removal of the sideways 3.
    follower->update(UpdatePhase::FixedLogic);
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().y, 4.0f, 1e-4f);
    // Not strict: a pull toward it, not the velocity itself.
    follower->strict = false;
    body->setVelocity(V2f(3.0f, -2.0f));
    // The pull acts only through a world step. After one step the velocity has left -2 but not yet
    // arrived at 4. The strict flag is read at each update, so clearing it on the live follower is
    // enough.
    step();
    EXPECT_GT(body->velocity().y, -2.0f);
    EXPECT_LT(body->velocity().y, 4.0f);
}

TEST_F(FollowPathTest, AnOffsetOfHalfATurnFacesBackwards) {
    track({V2f(0.0f, 0.0f), V2f(1000.0f, 0.0f)});
    struct Case {
        f32 offset;
        f32 facing;  // the node's rotation once turned (mod a full turn)
    };
    // (0, 1) turned by -pi/2 points along +x.
    const Case cases[] = {{0.0f, -1.5707964f}, {3.1415927f, 1.5707964f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        FollowPath::Def def = plain();
        def.orient = true;
        def.orientationOffset = c.offset;
        def.rotationSpeed = 10.0f;
        def.speed = 1.0f;
        Node* node = walker(V2f(600.0f, 0.0f));
        node->setRotation(2.5f);
        auto* follower = attach<FollowPath>(node, def);
        f32 largest = 0.0f;
        for (int i = 0; i < 180; ++i) {
            tick();
            // From 2.5 to -pi/2 the plain difference is about -4.07, more than half a turn;
            // wrapped it is 2.21. The largest error seen shows that the follower uses the wrapped
            // one.
            largest = std::max(largest, std::fabs(follower->orientationError()));
        }
        EXPECT_LE(largest, 3.1415927f);
        // Compared modulo a full turn, since turning the short way from 2.5 by 2.21 ends at 4.71,
        // which is the same facing as -1.57.
        const f32 turned = std::remainder(node->rotation() - c.facing, 6.2831855f);
        EXPECT_NEAR(turned, 0.0f, 1e-3f);
        Node::destroy(node, false);
    }
}

TEST_F(FollowPathTest, ABodylessFollowerKeepsItsSpeedWhateverTheFrameRate) {
    // One fixed step per frame, then three: the same distance per second of
    // engine time.
    for (const f64 frameTime : {1.0 / 180.0, 1.0 / 60.0}) {
        SCOPED_TRACE(frameTime);
        Node::destroyAll();
        // Heading for (1000, 0) from near the origin, where f32 keeps the
        // small steps exact enough.
        track({V2f(-1000.0f, 0.0f), V2f(1000.0f, 0.0f)});
        FollowPath::Def def = plain();
        def.speed = 10.0f;
        // One unit right of the middle, so that the point at x = 1000 is nearer. At 0 the tie
        // would go to point 0 and the walker would head left.
        Node* node = walker(V2f(1.0f, 0.0f));
        attach<FollowPath>(node, def);
        const u32 before = services.steps;
        const int frames = static_cast<int>(1.0 / frameTime + 0.5);
        for (int i = 0; i < frames; ++i) tick(frameTime);
        const u32 steps = services.steps - before;
        EXPECT_NEAR(static_cast<f64>(steps), 180.0, 1.0);
        // The distance is worked out from the steps really taken. Rounding in the frame times may
        // cost or add one, and a step is 10 / 180 = 0.056 units, far more than the tolerance.
        EXPECT_NEAR(node->position().x - 1.0f, 10.0f * static_cast<f32>(steps) / 180.0f, 1e-3f);
    }
}

TEST_F(FollowPathTest, ABodylessFollowerTurnsAtARateThatDoesNotDependOnTheFrameRate) {
    for (const f64 frameTime : {1.0 / 180.0, 1.0 / 60.0}) {
        SCOPED_TRACE(frameTime);
        Node::destroyAll();
        track({V2f(-1000.0f, 0.0f), V2f(1000.0f, 0.0f)});
        FollowPath::Def def = plain();
        def.orient = true;
        def.rotationSpeed = 1.0f;
        // Heading along +x: the aim is a quarter turn clockwise.
        Node* node = walker(V2f(1.0f, 0.0f));
        attach<FollowPath>(node, def);
        const u32 before = services.steps;
        const int frames = static_cast<int>(1.0 / frameTime + 0.5);
        for (int i = 0; i < frames; ++i) tick(frameTime);
        const u32 steps = services.steps - before;
        // Each fixed step takes 1/180 of the remaining error.
        const f64 left = std::pow(1.0 - 1.0 / 180.0, static_cast<f64>(steps));
        // After 180 steps (179/180)^180 = 0.367 of the quarter turn is left, so the rotation is
        // about -0.995. A turn scaled by frames instead of steps would differ between the two
        // passes.
        EXPECT_NEAR(node->rotation(), -1.5707964 * (1.0 - left), 1e-3);
    }
}

TEST_F(FollowPathTest, AFollowerWithoutPathOrPointsStaysStill) {
    track({});
    Node* empty = Node::lookup(Symbol("track"));
    // Cleared directly on the component, so the path exists but surely holds no points; the second
    // follower names a node that doesn't exist at all.
    empty->getComponent<Path>()->points.clear();
    FollowPath::Def onEmpty = plain();
    Node* first = walker(V2f(5.0f, 5.0f));
    auto* a = attach<FollowPath>(first, onEmpty);
    FollowPath::Def nowhere = plain();
    nowhere.pathNodeName = Symbol("noSuchTrack");
    Node* second = walker(V2f(7.0f, 7.0f));
    auto* b = attach<FollowPath>(second, nowhere);
    run(0.5);
    // Compared exactly: neither follower may move by even a rounding error.
    EXPECT_EQ(first->position(), V2f(5.0f, 5.0f));
    EXPECT_EQ(second->position(), V2f(7.0f, 7.0f));
    EXPECT_EQ(a->currentSpeed(), V2f(0.0f, 0.0f));
    EXPECT_EQ(b->currentSpeed(), V2f(0.0f, 0.0f));
}

// Adds a closed run with a delayed reset: at the end the follower switches its node off, and a
// scheduled task brings it back to the start. As the follower is then inactive too, its own update
// can't do this.
class FollowPathResetTest : public FollowPathTest {
protected:
    // A triangle run once from the start point 0; the end is back at 0.
    FollowPath* runner(bool withActivator) {
        track({V2f(0.0f, 0.0f), V2f(20.0f, 0.0f), V2f(20.0f, 20.0f)});
        FollowPath::Def def = plain();
        def.speed = 60.0f;
        def.reachedDistance = 1.0f;
        def.resetOnEnd = true;
        def.resetDelay = 2.0f;
        // Starts right on point 0, which therefore counts as reached at once, and the follower
        // moves on to point 1.
        Node* node = walker(V2f(0.0f, 0.0f));
        if (withActivator) attach<Activator>(node, Activator::Def());
        auto* follower = attach<FollowPath>(node, def);
        // A started scene: switching a node on reaches its components.
        Node::setStageForAllNodes(3);
        Node::setStageForAllNodes(4);
        return follower;
    }
};

TEST_F(FollowPathResetTest, TheRunEndsAtTheWrapPointAndStartsAgainAfterTheDelay) {
    for (const bool withActivator : {false, true}) {
        SCOPED_TRACE(withActivator);
        Node::destroyAll();
        FollowPath* follower = runner(withActivator);
        Node* node = follower->getNode();
        ASSERT_TRUE(node->active());
        f64 endedAt = 0.0;
        // The way round is about 68 units, a little over a second at speed 60, so 300 frames leave
        // ample room. endedAt keeps the game time of the frame in which the node went off.
        for (int i = 0; i < 300 && node->active(); ++i) {
            tick();
            endedAt = engine.gameTime();
        }
        ASSERT_FALSE(node->active());
        EXPECT_FALSE(follower->active());
        EXPECT_EQ(follower->index(), 0);
        EXPECT_TRUE(TaskManager::instance().isScheduled(follower->resetTask()));
        const V2f stoppedAt = node->position();
        // The node stays where the run ended and is put back at the start only when the delay is
        // over.
        EXPECT_GT(stoppedAt.x, 0.5f);
        while (!node->active() && engine.gameTime() < endedAt + 3.0) tick();
        ASSERT_TRUE(node->active());
        // The task runs in the first pass after it falls due, so it may be up to one frame late.
        EXPECT_NEAR(engine.gameTime() - endedAt, 2.0, 1.0 / 60.0 + 1e-6);
        EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));
        EXPECT_TRUE(follower->active());
        // On again toward point 1.
        tick();
        EXPECT_GT(node->position().x, 0.0f);
        EXPECT_EQ(follower->index(), 1);
    }
}

TEST_F(FollowPathResetTest, AReleaseWithinTheDelayCancelsTheReset) {
    FollowPath* follower = runner(false);
    Node* node = follower->getNode();
    for (int i = 0; i < 300 && node->active(); ++i) tick();
    ASSERT_FALSE(node->active());
    // The handle is copied while the follower still exists, since the task has to be looked up
    // after its removal.
    const PoolHandle task = follower->resetTask();
    ASSERT_TRUE(TaskManager::instance().isScheduled(task));
    // Half of the 2 s delay, so the reset is still pending when the follower is removed.
    run(1.0);
    node->removeComponent(follower, true);
    EXPECT_FALSE(TaskManager::instance().isScheduled(task));
    // Three more seconds with task passes, well beyond the second that was left, in which nothing
    // may switch the node on again.
    for (int i = 0; i < 180; ++i) tick();
    EXPECT_FALSE(node->active());
}

} // namespace
