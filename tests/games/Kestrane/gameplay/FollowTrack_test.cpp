// A body driven round a closed track in real physics steps: the order of
// the segments, the steps that apply nothing, the size of the pull and the
// push, the debug markers and the search of the first step.
#include <cmath>
#include <string>
#include <vector>
#include "../../../components/motion/MotionTestSupport.h"
#include "../../../support/DebugDrawQueue.h"
#include "Kestrane/gameplay/FollowTrack.h"
#include "Kestrane/gameplay/RaceTrack.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/Node.h"
#include "core/tasks/TaskManager.h"

namespace {

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::FollowTrack;
using TulvarGames::RaceTrack;
using TulvarGames::TrackPosition;

constexpr f32 followStepSeconds = 1.0f / 180.0f;

class FollowTrackTest : public MotionFixture {
protected:
    // The square track (0, 0), (40, 0), (40, 40), (0, 40) on the node "track".
    Node* trackNode(u16 searchDistance = 5, std::vector<V2f> points = {}) {
        if (points.empty()) points = {V2f(0.0f, 0.0f), V2f(40.0f, 0.0f), V2f(40.0f, 40.0f), V2f(0.0f, 40.0f)};
        Node* node = Node::create("track", Symbol());
        Path::Def shape;
        shape.points = points;
        load<Path>(node, shape);
        RaceTrack::Def def;
        def.searchDistance = searchDistance;
        load<RaceTrack>(node, def);
        startScene(node);
        return node;
    }
    // A node "car" at the position with a dynamic unit box (density 1,
    // no gravity) and a FollowTrack of the definition, set up as a level
    // load does it.
    FollowTrack* car(V2f at, FollowTrack::Def def = FollowTrack::Def(), bool withBody = true) {
        Node* node = Node::create("car", Symbol());
        node->setPosition(at);
        if (withBody) {
            addBody(node);
            Path::Def box;
            box.points = {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(-0.5f, 0.5f)};
            load<Path>(node, box);
            Box2dFixture::Def shape;
            shape.density = 1.0f;
            Box2dFixture* fixture = addTo<Box2dFixture>(node);
            fixture->readDef(&shape, false);
            node->refreshFullName(false);
            fixture->setInitStage(2);
        }
        if (def.pathNodeName.empty()) def.pathNodeName = Symbol("track");
        FollowTrack* follower = load<FollowTrack>(node, def);
        node->refreshFullName(false);
        for (u32 stage = 2; stage <= 4; ++stage) follower->setInitStage(stage);
        if (Box2dBody* b = body(follower)) {
            b->b2body()->SetGravityScale(0.0f);
            b->b2body()->SetAwake(true);
        }
        return follower;
    }
    static Box2dBody* body(const FollowTrack* follower) { return follower->getNode()->getComponent<Box2dBody>(); }
    // One fixed step as the engine runs it: phases 1 to 8, the world's
    // step, phase 16.
    static void oneStep() {
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::FixedLogic; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(followStepSeconds);
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
    }
    // Puts the body there with that velocity.
    static void hold(FollowTrack* follower, V2f at, V2f velocity) {
        Box2dBody* b = body(follower);
        b->b2body()->SetTransform(Box2dManager::toPhysics(at), 0.0f);
        b->b2body()->SetLinearVelocity(Box2dManager::toPhysics(velocity));
        b->b2body()->SetAwake(true);
        follower->getNode()->setPosition(at);
    }
};

TEST_F(FollowTrackTest, ABodyGoesRoundTheTrackInPointOrderAndWrapsToTheFirstSegment) {
    trackNode();
    FollowTrack* follower = car(V2f(20.0f, -0.5f));
    std::vector<u32> segments = {follower->lastPosition().segment};
    // 160 units at 10 per second: three laps take 48 s.
    for (int i = 0; i < 180 * 50; ++i) {
        oneStep();
        if (follower->lastPosition().segment != segments.back()) segments.push_back(follower->lastPosition().segment);
    }
    ASSERT_GE(segments.size(), 9u) << "the body came no further than segment " << segments.back();
    for (std::size_t i = 1; i < segments.size(); ++i)
        EXPECT_EQ(segments[i], (segments[i - 1] + 1) % 4) << "change " << i;
    // It keeps to the track and to its speed.
    const V2f at = follower->getNode()->position();
    const bool onAnEdge = std::fabs(at.x) < 2.0f || std::fabs(at.x - 40.0f) < 2.0f || std::fabs(at.y) < 2.0f ||
                          std::fabs(at.y - 40.0f) < 2.0f;
    EXPECT_TRUE(onAnEdge) << at.x << ", " << at.y;
}

TEST_F(FollowTrackTest, StepsThatApplyNothing) {
    trackNode();
    FollowTrack* follower = car(V2f(20.0f, 0.0f));
    // A first step off the track sets lastSpeed.
    hold(follower, V2f(20.0f, -0.5f), V2f(0.0f, 0.0f));
    oneStep();
    const V2f speedBefore = follower->lastSpeed();
    EXPECT_TRUE(near2(speedBefore, V2f(0.0f, 5.0f), 1e-3f));

    struct Case {
        const char* what;
        V2f at;
        bool trackPointMoves;
    } cases[] = {
        // Within 0.001 of its track point: the track point is refreshed.
        {"on the track", V2f(10.0f, 0.0005f), true},
        // Off the corner (0, 40), as near to segment 2's end as to segment
        // 3's start; the window around segment 0 (3, 0, 1, 2, 3, ...) meets
        // segment 3 first, whose nearest point is its start: nothing at all.
        {"before the segment's start", V2f(-3.0f, 43.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const V2f trackPointBefore = follower->trackPoint();
        hold(follower, c.at, V2f(0.0f, 0.0f));
        oneStep();
        EXPECT_TRUE(near2(body(follower)->velocity(), V2f(0.0f, 0.0f), 1e-6f));
        EXPECT_TRUE(near2(follower->lastSpeed(), speedBefore, 0.0f));
        if (c.trackPointMoves)
            EXPECT_TRUE(near2(follower->trackPoint(), V2f(10.0f, 0.0f), 1e-3f));
        else
            EXPECT_TRUE(near2(follower->trackPoint(), trackPointBefore, 0.0f));
    }
}

TEST_F(FollowTrackTest, PullIsCappedAtTheDistanceAndThePushIsAtSpeed) {
    trackNode();
    struct Case {
        f32 strength;
        f32 offTrack;
        // The expected velocity change per second across the track (+y).
        f32 pull;
    } cases[] = {
        {0.1f, 0.05f, 0.05f},
        {0.1f, 0.5f, 0.1f},
        {2.0f, 0.5f, 0.5f},
        // Only the push: no pull and no velocity correction.
        {0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "strength " << c.strength << " at " << c.offTrack);
        FollowTrack::Def def;
        def.directionalStrength = c.strength;
        def.speed = 10.0f;
        FollowTrack* follower = car(V2f(20.0f, -c.offTrack), def);
        // Moving at the track's speed along the direction to the segment's
        // end: the velocity correction has nothing to correct.
        const V2f toEnd = V2f(40.0f - 20.0f, c.offTrack);
        const f32 length = std::sqrt(toEnd.x * toEnd.x + toEnd.y * toEnd.y);
        const V2f u(toEnd.x / length, toEnd.y / length);
        hold(follower, V2f(20.0f, -c.offTrack), V2f(u.x * 10.0f, u.y * 10.0f));
        oneStep();
        const V2f v = body(follower)->velocity();
        // v = u speed + (pull + push) dt; the push is along u.
        EXPECT_NEAR((v.y - u.y * 10.0f) / followStepSeconds, c.pull + u.y * 10.0f, 0.02f);
        EXPECT_NEAR((v.x - u.x * 10.0f) / followStepSeconds, u.x * 10.0f, 0.05f);
        EXPECT_TRUE(near2(follower->lastSpeed(), V2f(0.0f, c.offTrack * 10.0f), 1e-3f));
        Node::destroy(follower->getNode(), false);
    }

    // With strength 0 a body moving the wrong way is not turned round, only
    // pushed.
    FollowTrack::Def pushOnly;
    pushOnly.directionalStrength = 0.0f;
    FollowTrack* follower = car(V2f(20.0f, -0.5f), pushOnly);
    hold(follower, V2f(20.0f, -0.5f), V2f(-3.0f, 0.0f));
    oneStep();
    EXPECT_NEAR(body(follower)->velocity().x, -3.0f + 10.0f * followStepSeconds, 1e-3f);
}

TEST_F(FollowTrackTest, BothMarkersAreQueuedInEveryStep) {
    DebugDrawScene scene;
    trackNode();
    FollowTrack* follower = car(V2f(20.0f, -2.0f));
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        oneStep();
        const std::vector<QueuedDebugDraw> draws = scene.queued();
        // Two boxes, each a half-colour fill and an outline.
        ASSERT_EQ(draws.size(), 4u);
        int yellow = 0;
        int magenta = 0;
        for (const QueuedDebugDraw& draw : draws) {
            EXPECT_EQ(draw.layer, 52u);
            const color4f colour = draw.vertexColour(0);
            V2f centre(0.0f, 0.0f);
            for (u32 i = 0; i < draw.vertexCount(); ++i) centre = centre + draw.point(i);
            centre = V2f(centre.x / static_cast<f32>(draw.vertexCount()), centre.y / static_cast<f32>(draw.vertexCount()));
            if (colour.r > 0.0f && colour.g > 0.0f && colour.b == 0.0f) {
                ++yellow;
                EXPECT_TRUE(near2(centre, follower->trackPoint(), 1e-3f));
            } else if (colour.r > 0.0f && colour.g == 0.0f && colour.b > 0.0f) {
                ++magenta;
                EXPECT_TRUE(near2(centre, V2f(40.0f, 0.0f), 1e-3f));
            }
        }
        EXPECT_EQ(yellow, 2);
        EXPECT_EQ(magenta, 2);
        scene.nextFrame();
    }
}

TEST_F(FollowTrackTest, TheFirstStepFindsTheSegmentOnTheFarSideThenTheWindowMovesWithIt) {
    // Twelve points round a rectangle; window 1 around segment 0 would
    // only see segments 11, 0 and 1.
    std::vector<V2f> points;
    for (int i = 0; i < 6; ++i) points.push_back(V2f(static_cast<f32>(i) * 10.0f, 0.0f));
    for (int i = 5; i >= 0; --i) points.push_back(V2f(static_cast<f32>(i) * 10.0f, 20.0f));
    trackNode(1, points);
    FollowTrack* follower = car(V2f(25.0f, 21.0f));
    EXPECT_EQ(follower->lastPosition().segment, 0u);
    oneStep();
    // From (30, 20) to (20, 20).
    EXPECT_EQ(follower->lastPosition().segment, 8u);
    EXPECT_TRUE(near2(follower->trackPoint(), V2f(25.0f, 20.0f), 0.1f));
    EXPECT_LT(body(follower)->velocity().x, 0.0f);
    // Held still in mid-segment, the window stays and keeps its t.
    hold(follower, V2f(24.0f, 21.0f), V2f(0.0f, 0.0f));
    oneStep();
    EXPECT_EQ(follower->lastPosition().segment, 8u);
    EXPECT_NEAR(follower->lastPosition().t, 0.5f, 0.05f);
}

TEST_F(FollowTrackTest, MissingPartsApplyNothingAndThePlacingTaskWaitsUnscheduled) {
    trackNode();
    struct Case {
        const char* what;
        const char* pathNode;
        bool body;
    } cases[] = {{"no such path node", "nowhere", true}, {"no body", "track", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FollowTrack::Def def;
        def.pathNodeName = Symbol(c.pathNode);
        testing::internal::CaptureStderr();
        FollowTrack* follower = car(V2f(20.0f, -1.0f), def, c.body);
        for (int i = 0; i < 3; ++i) oneStep();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(follower->lastSpeed().x, 0.0f);
        EXPECT_EQ(follower->lastSpeed().y, 0.0f);
        if (c.body) {
            EXPECT_TRUE(near2(body(follower)->velocity(), V2f(0.0f, 0.0f), 0.0f));
        }
        // Said once, not in every step.
        const std::size_t first = log.find("FollowTrack");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(log.find("FollowTrack", first + 1), std::string::npos) << log;
        Node::destroy(follower->getNode(), false);
    }

    // The placing task exists, is not scheduled, and goes with the component.
    FollowTrack* follower = car(V2f(20.0f, -1.0f));
    const PoolHandle task = follower->placeTask();
    ASSERT_FALSE(task.isNull());
    EXPECT_FALSE(TaskManager::instance().isScheduled(task));
    EXPECT_TRUE(near2(body(follower)->position(), V2f(20.0f, -1.0f), 1e-4f));
    follower->placeOnTrack();
    // Stage 3 took the nearest path point, (40, 0) is as near as (0, 0):
    // the first of them.
    EXPECT_TRUE(near2(body(follower)->position(), V2f(0.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(near2(follower->getNode()->position(), V2f(0.0f, 0.0f), 1e-4f));
    Node::destroy(follower->getNode(), false);
    TaskManager::instance().update();
    EXPECT_FALSE(TaskManager::instance().isScheduled(task));
}

} // namespace
