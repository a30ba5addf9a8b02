// The closed track's answers: nearest segment and parameter in a window
// around the last answer, points on segments, all through the node's
// transform, and the small or odd tracks that must not read past the points.
#include <algorithm>
#include <cmath>
#include <vector>
#include "../../../components/motion/MotionTestSupport.h"
#include "Kestrane/gameplay/RaceTrack.h"
#include "components/motion/Path.h"
#include "core/Node.h"

namespace {

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::RaceTrack;
using TulvarGames::TrackPosition;

const std::vector<V2f> trackSquare = {V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)};

// Ten points on a circle of radius 10 round the origin, counter-clockwise
// from (10, 0).
std::vector<V2f> decagon() {
    std::vector<V2f> points;
    for (int i = 0; i < 10; ++i) {
        const f32 a = static_cast<f32>(i) * 2.0f * 3.14159265f / 10.0f;
        points.push_back(V2f(10.0f * std::cos(a), 10.0f * std::sin(a)));
    }
    return points;
}

class RaceTrackTest : public MotionFixture {
protected:
    RaceTrack* track(const std::vector<V2f>& points, u16 searchDistance, V2f at = V2f(0.0f, 0.0f),
                     f32 rotation = 0.0f) {
        Node* node = Node::create("track", Symbol());
        node->setPosition(at);
        node->setRotation(rotation);
        Path::Def shape;
        shape.points = points;
        load<Path>(node, shape);
        RaceTrack::Def def;
        def.searchDistance = searchDistance;
        RaceTrack* raceTrack = load<RaceTrack>(node, def);
        startScene(node);
        return raceTrack;
    }
};

TEST_F(RaceTrackTest, TheSquareAnswersSegmentAndParameterWithTiesToTheFirstVisited) {
    RaceTrack* t = track(trackSquare, 2);
    ASSERT_EQ(t->pointCount(), 4u);
    struct Case {
        V2f point;
        u32 segment;
        f32 t;
    } cases[] = {
        {V2f(5.0f, -1.0f), 0, 0.5f},
        {V2f(11.0f, 5.0f), 1, 0.5f},
        // Off the corner (10, 0): as near to segment 0 as to segment 1;
        // segment 0 comes first in the window 2, 3, 0, 1, 2.
        {V2f(12.0f, -2.0f), 0, 1.2f},
        {V2f(-1.0f, 5.0f), 3, 0.5f},
        {V2f(2.0f, 9.0f), 2, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
        const TrackPosition r = t->findNearestSegment(c.point, TrackPosition{0, 0.0f}, false);
        EXPECT_EQ(r.segment, c.segment);
        EXPECT_NEAR(r.t, c.t, 1e-5f);
    }
    EXPECT_TRUE(near2(t->pointOnSegment(TrackPosition{3, 1.5f}), V2f(0.0f, -5.0f)));
    EXPECT_TRUE(near2(t->pointOnSegment(TrackPosition{1, 0.25f}), V2f(10.0f, 2.5f)));
}

TEST_F(RaceTrackTest, TheWindowRunsFromBelowTheLastSegmentUpAndWrapsBothWays) {
    const std::vector<V2f> points = decagon();
    // A point straight out from a vertex is equally near to both segments
    // that meet there; the first visited one keeps it.
    auto outside = [&](int vertex) { return V2f(points[vertex].x * 1.3f, points[vertex].y * 1.3f); };
    RaceTrack* t = track(points, 5);
    struct Case {
        int vertex;
        TrackPosition last;
        u32 segment;
        bool pastTheEnd;
    } cases[] = {
        // Window 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5: segment 5 comes before 4.
        {5, {0, 0.0f}, 5, false},
        // 9 is visited before 0.
        {0, {0, 0.0f}, 9, true},
        {3, {0, 0.0f}, 2, true},
        // Window 3 .. 9, 0, 1, 2, 3 around segment 8: 3 before 2.
        {3, {8, 0.0f}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertex " << c.vertex << " around " << c.last.segment);
        const TrackPosition r = t->findNearestSegment(outside(c.vertex), c.last, false);
        EXPECT_EQ(r.segment, c.segment);
        if (c.pastTheEnd)
            EXPECT_GT(r.t, 1.0f);
        else
            EXPECT_LT(r.t, 0.0f);
    }

    // A narrow window answers only from the segments around the last one.
    t->searchDistance = 2;
    const V2f nearFive = V2f((points[5].x + points[6].x) * 0.55f, (points[5].y + points[6].y) * 0.55f);
    const TrackPosition windowed = t->findNearestSegment(nearFive, TrackPosition{0, 0.0f}, false);
    const std::vector<u32> allowed = {8, 9, 0, 1, 2};
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), windowed.segment), allowed.end()) << windowed.segment;
    const TrackPosition whole = t->findNearestSegment(nearFive, TrackPosition{0, 0.0f}, true);
    EXPECT_EQ(whole.segment, 5u);
    EXPECT_NEAR(whole.t, 0.5f, 1e-4f);
}

TEST_F(RaceTrackTest, AnswersFollowTheNodeMovedAndRotated) {
    // Rotated a quarter turn: local (x, y) lies at world (100 - y, 50 + x).
    RaceTrack* t = track(trackSquare, 2, V2f(100.0f, 50.0f), 3.14159265f / 2.0f);
    auto world = [](V2f local) { return V2f(100.0f - local.y, 50.0f + local.x); };
    const TrackPosition r = t->findNearestSegment(world(V2f(11.0f, 5.0f)), TrackPosition{0, 0.0f}, false);
    EXPECT_EQ(r.segment, 1u);
    EXPECT_NEAR(r.t, 0.5f, 1e-4f);
    EXPECT_TRUE(near2(t->pointOnSegment(r), world(V2f(10.0f, 5.0f)), 1e-3f));
    t->startIndex = 2;
    EXPECT_TRUE(near2(t->startPosition(), world(V2f(10.0f, 10.0f)), 1e-3f));
    // Past the last point the index wraps.
    t->startIndex = 7;
    EXPECT_TRUE(near2(t->startPosition(), world(V2f(0.0f, 10.0f)), 1e-3f));
}

TEST_F(RaceTrackTest, WideWindowsAndSmallTracksStayInsideThePoints) {
    // Wider than the track, around a last answer past the end: every index
    // wraps into the points (the sanitizer sees any read outside).
    RaceTrack* wide = track(trackSquare, 40);
    const TrackPosition r = wide->findNearestSegment(V2f(5.0f, 11.0f), TrackPosition{9, 0.0f}, false);
    EXPECT_EQ(r.segment, 2u);
    EXPECT_NEAR(r.t, 0.5f, 1e-5f);
    // Segment 6 of four is segment 2, (10, 10) to (0, 10).
    EXPECT_TRUE(near2(wide->pointOnSegment(TrackPosition{6, 0.5f}), V2f(5.0f, 10.0f)));
    Node::destroyAll();

    // Two points: there and back on one line, so every point is as near to
    // segment 0 as to segment 1 (running backwards) and the first visited
    // wins: around 1 with window 5 that is index -4, segment 0; around 0
    // with the whole track (window 1) index -1, segment 1.
    RaceTrack* line = track({V2f(0.0f, 0.0f), V2f(10.0f, 0.0f)}, 5);
    const TrackPosition windowed = line->findNearestSegment(V2f(2.0f, 3.0f), TrackPosition{1, 0.0f}, false);
    EXPECT_EQ(windowed.segment, 0u);
    EXPECT_NEAR(windowed.t, 0.2f, 1e-5f);
    const TrackPosition full = line->findNearestSegment(V2f(2.0f, 3.0f), TrackPosition{0, 0.0f}, true);
    EXPECT_EQ(full.segment, 1u);
    EXPECT_NEAR(full.t, 0.8f, 1e-5f);
    EXPECT_TRUE(near2(line->pointOnSegment(full), V2f(2.0f, 0.0f)));
}

TEST_F(RaceTrackTest, ATrackWithoutSegmentsAnswersTheLastPosition) {
    RaceTrack* t = track(trackSquare, 2);
    Path* path = t->getNode()->getComponent<Path>();
    path->points = {V2f(3.0f, 4.0f)};
    const TrackPosition r = t->findNearestSegment(V2f(50.0f, 50.0f), TrackPosition{2, 0.25f}, true);
    EXPECT_EQ(r.segment, 2u);
    EXPECT_EQ(r.t, 0.25f);
    EXPECT_TRUE(near2(t->pointOnSegment(TrackPosition{2, 0.25f}), V2f(3.0f, 4.0f)));

    // A track whose path has gone answers the same, and reads no points.
    t->getNode()->removeComponent(path, true);
    EXPECT_EQ(t->pointCount(), 0u);
    const TrackPosition kept = t->findNearestSegment(V2f(1.0f, 1.0f), TrackPosition{1, 0.5f}, false);
    EXPECT_EQ(kept.segment, 1u);
    EXPECT_EQ(kept.t, 0.5f);
}

TEST(RaceTrackSegmentDistance, ParameterIsUnclampedAndTheDistanceIsToTheSegment) {
    struct Case {
        V2f p, a, b;
        f32 t, distance;
    } cases[] = {
        {V2f(5.0f, 3.0f), V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), 0.5f, 3.0f},
        {V2f(-3.0f, 4.0f), V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), -0.3f, 5.0f},
        {V2f(13.0f, -4.0f), V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), 1.3f, 5.0f},
        {V2f(10.0f, 4.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), 0.4f, 0.0f},
        // A segment of no length is its first point.
        {V2f(3.0f, 4.0f), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        const RaceTrack::SegmentDistance s = RaceTrack::segmentDistance(c.p, c.a, c.b);
        EXPECT_NEAR(s.t, c.t, 1e-6f);
        EXPECT_NEAR(s.distance, c.distance, 1e-5f);
        EXPECT_TRUE(std::isfinite(s.t));
    }
}

} // namespace
