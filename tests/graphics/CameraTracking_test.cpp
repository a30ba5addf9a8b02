// Camera tracking: the tracked-node set and the camera's per-frame step.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "graphics/CameraTrackingSupport.h"
#include "platform/OpenGL/RecordingBackend.h"

namespace KestraneTest {
namespace {

// Gives each test one listed camera, "camera1", with no tracked nodes, its target at the origin
// and a view 240 x 135 units wide at zoom 1. The expected numbers below follow from that: half the
// view is 120 x 67.5 at zoom 1 and 60 wide at zoom 2. Tests set targets, weights or settings first
// and then call step(), because the camera moves in the render manager's per-frame hook.
class CameraTrackingTest : public CameraTrackingFixture {
protected:
    void SetUp() override {
        // The base set-up must run first: it installs the window size source and the engine for
        // the cameras, and addCamera() registers with the render manager.
        CameraTrackingFixture::SetUp();
        camera = addCamera("camera1");
    }
    // A node at the position, tracked with the weight and no fade.
    Camera2D::TrackedNode* tracked(const char* name, const V2f& at, f32 weight, V2f zoomRange = V2f(0.0f, 0.0f),
                                   f32 lookAhead = 0.0f, f32 safeFrame = 0.0f) {
        // The returned entry belongs to the camera's set. The zero passed for the fade makes the
        // weight apply at once, and the default zoom range of (0, 0) keeps the entry out of the
        // zoom calculation.
        Node* node = make(name);
        node->setPosition(at);
        return camera->trackNode(node, zoomRange, V2f(10.0f, 50.0f), lookAhead, weight, 0.0f, safeFrame);
    }
    // Half the view at the target zoom.
    V2f halfView() const { return camera->size / camera->targetZoom * 0.5f; }

    // Not owned here: the render manager holds the camera and drops it in the fixture's teardown,
    // so the test must not delete it.
    Camera2D* camera = nullptr;
};

// One frame of 1/32 s: exact in binary, so fades land on exact values.
constexpr f64 trackingFrameTime = 1.0 / 32.0;

// With an empty set nothing rewrites the target, so the position after a step is the requested
// target plus the shake offset.
TEST_F(CameraTrackingTest, WithoutEntriesOnlyTheShakeActsAndAZoomSetForLaterComesAtTheNextStep) {
    camera->setTargetPosition(V2f(5.0f, 7.0f), false);
    // The flag that asks for an immediate change comes first in setZoom() but last in
    // setTargetPosition(). False leaves the value waiting for the next step in both.
    camera->setZoom(false, 2.0f);
    EXPECT_FLOAT_EQ(1.0f, camera->zoom) << "not before the step";
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(5.0f, 7.0f)));
    EXPECT_FLOAT_EQ(2.0f, camera->zoom);
    EXPECT_FLOAT_EQ(60.0f, camera->halfExtents.x) << "half the width at zoom 2";

    camera->shakeStrength = 3.0f;
    // The offset is a random vector no longer than shakeStrength. It is added to the shown
    // position and not to targetPosition, otherwise successive frames would add up and the camera
    // would drift away.
    step(trackingFrameTime);
    const f32 offset = glm::length(camera->position - V2f(5.0f, 7.0f));
    EXPECT_GT(offset, 0.0f);
    EXPECT_LE(offset, 3.0f);
    EXPECT_TRUE(near2(camera->targetPosition, V2f(5.0f, 7.0f))) << "the shake never moves the target";
}

// Three stages of one step are checked in their order of precedence: the weighted mean, then the
// safe frame, then the bounds, which have the last word.
TEST_F(CameraTrackingTest, ZeroWeightsKeepTheTargetWhileTheSafeFrameAndTheBoundsStillAct) {
    Camera2D::TrackedNode* entry = tracked("far", V2f(200.0f, 0.0f), 0.0f);
    camera->setTargetPosition(V2f(0.0f, 0.0f), true);
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(0.0f, 0.0f))) << "no weight: the target stays";

    // Safe frame 0.5: the point 200 may be at most (1 - 0.5) x 120 from the
    // centre, so the target moves to 140.
    entry->forceSafeFrame = 0.5f;
    // The allowed distance is 0.5 x 120 = 60, so the centre comes to 200 - 60 = 140, the nearest
    // place that satisfies it.
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(140.0f, 0.0f)));

    // Bounds ending at x = 100 win: the view's right edge is 100.
    camera->bounds = V4f(-1000.0f, -1000.0f, 100.0f, 1000.0f);
    // The safe frame still asks for 140, but the right edge may not pass 100, so the centre ends
    // at 100 - 120 = -20 and the node is left outside the view.
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(100.0f - halfView().x, 0.0f)));
}

// The zoom is the sum of weight x zoom divided by the summed weight of the entries that have a
// zoom range. The second case is (0 + 2) / 2 = 1, the fourth (2 + 4) / 2 = 3. When the sum is
// zero, as in the third, the camera's own zoomRange.x is used instead.
TEST_F(CameraTrackingTest, ZoomComesOnlyFromEntriesWithAZoomRange) {
    struct Case {
        const char* what;
        V2f rangeA, rangeB;
        f32 expected;
    };
    // The camera shows zoom 1 and asks for 3 for later; its own range is
    // (1.5, 3).
    const Case cases[] = {
        {"no entry with a zoom range keeps the zoom in use", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 1.0f},
        {"a negative range counts in the weight but adds nothing", V2f(-1.0f, -1.0f), V2f(2.0f, 2.0f), 1.0f},
        {"only negative ranges give the camera's own zoomRange.x", V2f(-1.0f, -1.0f), V2f(-2.0f, -2.0f), 1.5f},
        {"two fixed ranges give their weighted mean", V2f(2.0f, 2.0f), V2f(4.0f, 4.0f), 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries of the previous case would otherwise still count in the mean.
        camera->trackedNodes.clear();
        camera->zoomRange = V2f(1.5f, 3.0f);
        // The immediate call resets the shown zoom left by the previous case. The deferred one
        // after it plants a different request, so the first case can tell the zoom in use (1) from
        // the zoom asked for (3).
        camera->setZoom(true, 1.0f);
        camera->setZoom(false, 3.0f);
        tracked("a", V2f(0.0f, 0.0f), 1.0f, c.rangeA);
        tracked("b", V2f(0.0f, 0.0f), 1.0f, c.rangeB);
        // The ranges used have equal ends, so neither the node's speed nor the zoom interpolation
        // affects the result and a single step is enough.
        step(trackingFrameTime);
        EXPECT_FLOAT_EQ(c.expected, camera->zoom);
    }
}

TEST_F(CameraTrackingTest, WeightFadesRunOnGameTimeAndStopExactlyOnTheTarget) {
    Camera2D::TrackedNode* entry = tracked("bird", V2f(0.0f, 0.0f), 0.0f);
    // The duration is turned into a rate: a change of 1 over 2 seconds is 0.5 per second, hence
    // 0.5 after 32 frames of 1/32 s.
    camera->fadeTrackedWeight(entry, 1.0f, 2.0f);
    steps(32, trackingFrameTime);
    EXPECT_FLOAT_EQ(0.5f, entry->weight) << "after one second";
    steps(32, trackingFrameTime);
    EXPECT_EQ(1.0f, entry->weight) << "exactly the target after two";
    EXPECT_EQ(1.0f, entry->targetWeight);

    // Frames of 0.03 s: the 67th would pass 1 and stops on it.
    camera->fadeTrackedWeight(entry, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, entry->weight) << "a fade of no duration is immediate";
    camera->fadeTrackedWeight(entry, 1.0f, 2.0f);
    // 66 frames make 1.98 s and a weight of about 0.99. The 67th makes 2.01 s and would give
    // 1.005, so an exact 1 shows that the fade is clamped to its target.
    steps(66, 0.03);
    EXPECT_LT(entry->weight, 1.0f);
    step(0.03);
    EXPECT_EQ(1.0f, entry->weight);
    // From 1 to 0.25 over 2 seconds is 0.375 per second. After 67 frames the unclamped weight
    // would be about 0.246, below the target.
    camera->fadeTrackedWeight(entry, 0.25f, 2.0f);
    steps(67, 0.03);
    EXPECT_EQ(0.25f, entry->weight) << "downwards too";

    // Unlike fadeTrackedWeight(), this takes the node and a rate per second, not the entry and a
    // duration. 16 frames are half a second: 0.25 + 0.5 x 0.5 = 0.5, still short of the target
    // 0.75.
    camera->setTrackedWeightSpeed(entry->trackedNode(), 0.75f, 0.5f);
    steps(16, trackingFrameTime);
    EXPECT_FLOAT_EQ(0.5f, entry->weight) << "0.5 per second from 0.25";
    camera->setTrackedWeightSpeed(entry->trackedNode(), 0.1f, 0.0f);
    EXPECT_EQ(0.1f, entry->weight) << "no speed: at once";
}

// zoomRange.x belongs to the slow end of the speed range and zoomRange.y to the fast end, with
// speeds outside clamped. A speed of 30 in (10, 50) lies halfway, so the zoom is 4 + 0.5 x (2 - 4)
// = 3. A speed range of no width gives the fast end, even for a speed below it.
TEST_F(CameraTrackingTest, SpeedPullsTheZoomAcrossTheZoomRange) {
    struct Case {
        f32 speed;
        V2f speedRange;
        f32 zoom;
    };
    const Case cases[] = {
        {0.0f, V2f(10.0f, 50.0f), 4.0f},  {10.0f, V2f(10.0f, 50.0f), 4.0f}, {30.0f, V2f(10.0f, 50.0f), 3.0f},
        {50.0f, V2f(10.0f, 50.0f), 2.0f}, {80.0f, V2f(10.0f, 50.0f), 2.0f}, {5.0f, V2f(20.0f, 20.0f), 2.0f},
    };
    // Jumping zoom (interpolator 1) and one velocity sample: one step shows it.
    setting("camTracking", "zoomInterpolation", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Each case needs its own bird alone in the set: the earlier ones keep their bodies and
        // would still pull on the mean zoom.
        camera->trackedNodes.clear();
        Node* node = make("bird");
        movingBody(node, V2f(0.0f, c.speed));
        camera->trackNode(node, V2f(4.0f, 2.0f), c.speedRange, 0.0f, 1.0f, 0.0f, 0.0f);
        step(trackingFrameTime);
        EXPECT_NEAR(c.zoom, camera->zoom, 1e-4f);
    }
}

// Weights are zero throughout, so the target moves only through the safe frame. The negative value
// of "off" is passed over, and "half" comes before "pin" in the set.
TEST_F(CameraTrackingTest, OnlyTheFirstPositiveSafeFrameCountsAndOneHoldsThePointInTheCentre) {
    camera->setTargetPosition(V2f(0.0f, 0.0f), true);
    tracked("off", V2f(500.0f, 0.0f), 0.0f, V2f(0.0f, 0.0f), 0.0f, -1.0f);
    Camera2D::TrackedNode* half = tracked("half", V2f(200.0f, 100.0f), 0.0f, V2f(0.0f, 0.0f), 0.0f, 0.5f);
    Camera2D::TrackedNode* pin = tracked("pin", V2f(-300.0f, 0.0f), 0.0f, V2f(0.0f, 0.0f), 0.0f, 1.0f);
    // The test depends on this order: if "pin" came first, its safe frame would be the one that
    // counts.
    ASSERT_LT(half->node.index(), pin->node.index()) << "the set is in node-pool order";
    // For the point (200, 100) the allowed distances are 0.5 x 120 = 60 and 0.5 x 67.5 = 33.75,
    // which puts the camera at (140, 66.25).
    step(trackingFrameTime);
    const V2f point = half->trackedPoint();
    const V2f fromCentre = point - camera->position;
    EXPECT_NEAR(60.0f, std::fabs(fromCentre.x), 1e-3f) << "on the edge of the middle half";
    EXPECT_NEAR(33.75f, std::fabs(fromCentre.y), 1e-3f);

    // Zero switches this entry's safe frame off, so the search goes on to "pin". A safe frame of 1
    // allows a distance of (1 - 1) x 120 = 0.
    half->forceSafeFrame = 0.0f;
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(-300.0f, 0.0f))) << "the next positive one, 1, pins its point";
}

// When both edges cannot be satisfied, the left and bottom ones win, so the centre is the low
// corner plus half the view: (0 + 120, 0 + 67.5). Both clamps work on targetPosition directly, so
// no step is needed.
TEST_F(CameraTrackingTest, ClampsAlignOnTheLeftAndBottomWhenTheyCannotFit) {
    camera->setTargetPosition(V2f(500.0f, 500.0f), false);
    camera->keepRectInView(V4f(0.0f, 0.0f, 1000.0f, 1000.0f));
    EXPECT_TRUE(near2(camera->targetPosition, V2f(120.0f, 67.5f))) << "a rectangle larger than the view";
    camera->setTargetPosition(V2f(50.0f, 50.0f), false);
    camera->keepViewInBounds(V4f(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_TRUE(near2(camera->targetPosition, V2f(120.0f, 67.5f))) << "bounds smaller than the view";
}

TEST_F(CameraTrackingTest, APausedOrHaltedFrameDoesNothing) {
    Camera2D::TrackedNode* entry = tracked("bird", V2f(50.0f, 0.0f), 0.0f);
    // A single frame that got through would show twice: the weight would rise above 0, and as the
    // mean is divided by the total weight, even a tiny weight would take the camera all the way to
    // x = 50.
    camera->fadeTrackedWeight(entry, 1.0f, 1.0f);
    engine.setPaused(true);
    steps(4, trackingFrameTime);
    EXPECT_EQ(0.0f, entry->weight);
    EXPECT_TRUE(near2(camera->position, V2f(0.0f, 0.0f)));
    engine.setPaused(false);

    engine.limitFrameTimeScale(0.0f);
    // Called directly and without an engine frame, so that this checks the camera's own response
    // to the time scale.
    camera->update();
    EXPECT_EQ(0.0f, entry->weight) << "a one-frame time scale of 0 halts the camera too";
    EXPECT_TRUE(near2(camera->position, V2f(0.0f, 0.0f)));
    step(trackingFrameTime);  // the halted frame itself: no game time passes
    step(trackingFrameTime);
    EXPECT_GT(entry->weight, 0.0f) << "the next frame runs again";
}

// Tracking a node that is already in the set updates the parameters of its entry and returns that
// same entry. The velocity ring and the current zoom survive, so the view does not jump.
TEST_F(CameraTrackingTest, TrackingANodeAgainKeepsItsSamplesAndZoom) {
    // The settings must be in place before trackNode(), which sizes the ring when it makes the
    // entry.
    setting("camTracking", "bufferSize", "4");
    setting("camTracking", "zoomInterpolation", "0.5");
    Node* node = make("bird");
    movingBody(node, V2f(40.0f, 0.0f));
    Camera2D::TrackedNode* entry = camera->trackNode(node, V2f(4.0f, 2.0f), V2f(10.0f, 50.0f), 0.1f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(4u, entry->velocitySamples.size());
    // Unfilled slots count as zero, so the mean is 40 / 4 = 10 after one step and 80 / 4 = 20
    // after two. 10 is still the slow end of the speed range, so it takes the second step to move
    // the zoom off 4.
    steps(2, trackingFrameTime);
    // Copies are needed here: the second trackNode() returns the same entry, and comparing it with
    // itself would prove nothing.
    const std::vector<V2f> samples = entry->velocitySamples;
    const f32 zoom = entry->zoom;
    EXPECT_TRUE(near2(entry->meanVelocity(), V2f(20.0f, 0.0f))) << "two of four samples so far";
    EXPECT_NE(4.0f, zoom) << "the zoom has moved towards the fast end";

    Camera2D::TrackedNode* again =
        camera->trackNode(node, V2f(3.0f, 1.0f), V2f(10.0f, 50.0f), 0.5f, 0.25f, 0.0f, 0.3f);
    EXPECT_EQ(entry, again);
    EXPECT_EQ(0.25f, again->weight) << "no fade: the new weight at once";
    EXPECT_EQ(0.0f, again->changeWeightSpeed);
    EXPECT_EQ(samples, again->velocitySamples);
    EXPECT_EQ(zoom, again->zoom);
    EXPECT_EQ(0.5f, again->lookAheadFactor);
    EXPECT_EQ(V2f(3.0f, 1.0f), again->zoomRange);
    EXPECT_EQ(0.3f, again->forceSafeFrame);
    EXPECT_EQ(1u, camera->trackedNodes.size());
}

TEST_F(CameraTrackingTest, ShakeReachesThirtyPercentAtTheSlowZoomAndAllOfItAtTheFastOne) {
    struct Case {
        V2f range;
        f32 zoom;
        f32 share;
    };
    const Case cases[] = {
        {V2f(2.0f, 4.0f), 2.0f, 0.3f},
        {V2f(2.0f, 4.0f), 4.0f, 1.0f},
        {V2f(0.0f, 0.0f), 1.0f, 1.0f},
        {V2f(2.0f, 4.0f), 3.0f, 0.65f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Reseeding gives each case the same random sequence, whatever ran before it.
        std::srand(11);
        camera->zoomRange = c.range;
        camera->setZoom(true, c.zoom);
        // With the target at the origin, the length of the position is the shake offset itself.
        camera->setTargetPosition(V2f(0.0f, 0.0f), true);
        camera->shakeStrength = 2.0f;
        f32 largest = 0.0f;
        for (int i = 0; i < 2000; ++i) {
            step(trackingFrameTime);
            largest = std::max(largest, glm::length(camera->position));
        }
        EXPECT_LE(largest, 2.0f * c.share + 1e-4f);
        // The lower limit catches a share that is too small. With 2000 samples the largest offset
        // is expected within 3% of the limit, for example between 1.26 and 1.3 at a share of 0.65.
        EXPECT_GT(largest, 2.0f * c.share * 0.97f);
    }
}

TEST_F(CameraTrackingTest, ANodeMovingSteadilyStaysInTheView) {
    setting("camTracking", "bufferSize", "8");
    setting("camTracking", "zoomInterpolation", "0.1");
    Node* bird = make("bird");
    const V2f velocity(45.0f, 12.0f);
    movingBody(bird, velocity);
    // The safe frame of -1 is inactive, so only the weighted mean, the look-ahead and the zoom
    // keep the bird in view.
    camera->trackNode(bird, V2f(4.2f, 2.2f), V2f(10.0f, 50.0f), 0.1f, 1.0f, 0.0f, -1.0f);
    const f64 dt = 1.0 / 60.0;
    for (int i = 0; i < 240; ++i) {
        // No world steps run, so the node is moved by hand at the body's velocity. This comes
        // before step() so that the camera sees the position of the same frame.
        bird->setPosition(bird->position() + velocity * static_cast<f32>(dt));
        step(dt);
        const V4f& view = camera->viewBounds;
        const V2f p = bird->position();
        ASSERT_TRUE(view.x <= p.x && p.x <= view.z && view.y <= p.y && p.y <= view.w)
            << "frame " << i << ": (" << p.x << ", " << p.y << ") outside " << view.x << " " << view.y << " "
            << view.z << " " << view.w;
    }
    // The speed is about 46.6, near the fast end of (10, 50), so the zoom heads for about 2.37 and
    // must stay strictly inside its range.
    EXPECT_GT(camera->zoom, 2.2f);
    EXPECT_LT(camera->zoom, 4.2f);
}

TEST_F(CameraTrackingTest, InactiveNodesKeepTheirWeightAndSamplesAndStillCount) {
    setting("camTracking", "bufferSize", "2");
    Node* bird = make("bird");
    bird->setPosition(V2f(30.0f, 0.0f));
    movingBody(bird, V2f(10.0f, 0.0f));
    Camera2D::TrackedNode* entry = camera->trackNode(bird, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 0.5f, 0.0f, 0.0f);
    camera->fadeTrackedWeight(entry, 1.0f, 1.0f);
    bird->setActive(false);
    // For an active node these 8 frames, a quarter of a second at 0.5 per second, would raise the
    // weight to 0.625 and write to the velocity ring.
    steps(8, trackingFrameTime);
    EXPECT_EQ(0.5f, entry->weight);
    EXPECT_EQ(0u, entry->ringIndex);
    EXPECT_TRUE(near2(entry->meanVelocity(), V2f(0.0f, 0.0f)));
    // The only entry has the full say whatever its weight, because the mean is divided by the
    // total weight.
    EXPECT_TRUE(near2(camera->position, V2f(30.0f, 0.0f))) << "its point still counts";
}

TEST_F(CameraTrackingTest, AChildNamedTrackedNodePivotIsTheTrackedPoint) {
    Node* bird = make("bird");
    bird->setPosition(V2f(10.0f, 0.0f));
    Node* pivot = make("trackedNodePivot", bird);
    // The pivot's position is relative to its parent, so the tracked point is (10 + 5, 0 + 5).
    pivot->setPosition(V2f(5.0f, 5.0f));
    Camera2D::TrackedNode* entry = camera->trackNode(bird, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 1.0f, 0.0f, 0.0f);
    step(trackingFrameTime);
    EXPECT_TRUE(near2(entry->trackedPoint(), V2f(15.0f, 5.0f)));
    EXPECT_TRUE(near2(camera->position, V2f(15.0f, 5.0f)));
}

TEST_F(CameraTrackingTest, TrackedNodesAreDrawnAsCirclesOfTheirWeightWhenAsked) {
    // The material has to exist before the first draw, so that the empty queue below is due to the
    // absent setting and not to circles that could not be drawn.
    debugMaterials();
    tracked("a", V2f(1.0f, 2.0f), 1.0f);
    tracked("b", V2f(3.0f, 4.0f), 0.5f);
    camera->drawTrackedNodes();
    EXPECT_TRUE(queuedCircles(*camera).empty()) << "nothing without the setting";
    // The setting is also the scale: the radius is weight x setting, here 1 x 3 and 0.5 x 3 = 1.5.
    setting("debugDraw", "drawTrackedNodes", "3");
    camera->drawTrackedNodes();
    const std::vector<QueuedCircle> circles = queuedCircles(*camera);
    ASSERT_EQ(2u, circles.size());
    EXPECT_TRUE(near2(circles[0].centre, V2f(1.0f, 2.0f)));
    EXPECT_NEAR(3.0f, circles[0].radius, 1e-4f);
    EXPECT_EQ(52u, circles[0].layer);
    EXPECT_NEAR((7.0f / 15.0f + 52.0f) / 55.0f, circles[0].z, 1e-6f);
    EXPECT_EQ(color4f(0.4f, 0.4f, 0.4f, 1.0f), circles[0].colour);
    EXPECT_NEAR(1.5f, circles[1].radius, 1e-4f);
}

TEST_F(CameraTrackingTest, DrawingTheFrameDrawsTheTrackedNodesOfTheListedCameras) {
    debugMaterials();
    Camera2D* unlisted = addCamera("camera2", false);
    tracked("a", V2f(1.0f, 2.0f), 1.0f);
    Node* other = make("b");
    // This entry has full weight, so its absence from the result is down to its camera not being
    // in the list.
    unlisted->trackNode(other, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 1.0f, 0.0f, 0.0f);
    setting("debugDraw", "drawTrackedNodes", "2");
    RenderManager::instance().render();
    const std::vector<QueuedCircle> circles = queuedCircles(*camera);
    ASSERT_EQ(1u, circles.size()) << "the listed camera's entry only";
    EXPECT_NEAR(2.0f, circles[0].radius, 1e-4f);
}

TEST_F(CameraTrackingTest, LevelLoadedGivesEveryGameCameraItsOwnTrackNode) {
    Camera2D* editor = addCamera(Camera2D::editorCameraName, false);
    // sendGlobalEvent() does nothing when the event does not exist, so the pointer checks that
    // follow also guard against nobody having subscribed.
    sendGlobalEvent("levelLoaded", nullptr);
    Camera2D::TrackedNode* own = camera->ownTrackedEntry();
    ASSERT_NE(nullptr, own);
    ASSERT_NE(nullptr, own->trackedNode());
    EXPECT_STREQ("camera1TrackNode", own->trackedNode()->name().c_str());
    // A weight of 0, no zoom range and no safe frame mean that the new entry has no effect on the
    // camera until somebody raises its weight.
    EXPECT_EQ(0.0f, own->weight);
    EXPECT_EQ(V2f(0.0f, 0.0f), own->zoomRange);
    EXPECT_EQ(0.0f, own->forceSafeFrame);
    EXPECT_TRUE(editor->trackedNodes.empty());
    EXPECT_EQ(nullptr, editor->ownTrackedEntry());

    // Moving the node and raising its weight steers the camera.
    own->trackedNode()->setPosition(V2f(-40.0f, 8.0f));
    camera->fadeTrackedWeight(own, 1.0f, 0.0f);
    step(trackingFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(-40.0f, 8.0f)));
}

TEST_F(CameraTrackingTest, TheRenderManagerStepsEveryCameraOncePerFrame) {
    Camera2D* unused = addCamera("camera2", false);
    // The deferred form leaves the position untouched, so reaching it proves that this camera was
    // stepped.
    unused->setTargetPosition(V2f(9.0f, 9.0f), false);
    camera->setTargetPosition(V2f(-9.0f, 1.0f), false);
    step(trackingFrameTime);
    EXPECT_TRUE(near2(unused->position, V2f(9.0f, 9.0f))) << "unlisted cameras too";
    EXPECT_TRUE(near2(camera->position, V2f(-9.0f, 1.0f)));
}

// The velocity ring is indexed modulo its size: a missing, zero or negative
// "bufferSize" still gives one slot holding the current velocity.
TEST_F(CameraTrackingTest, AVelocityRingWithoutASizeSettingKeepsOneSlot) {
    for (const char* size : {"", "0", "-3"}) {
        SCOPED_TRACE(size);
        Node::destroyAll();
        camera->trackedNodes.clear();
        // Drops the size set in the previous round, which would otherwise carry over. Nodes and
        // entries are cleared as well, so that trackNode() makes a new entry with a newly sized
        // ring.
        ConfigurationManager::instance().shutdown();
        if (*size) setting("camTracking", "bufferSize", size);
        Node* bird = make("bird");
        movingBody(bird, V2f(10.0f, 0.0f));
        Camera2D::TrackedNode* entry =
            camera->trackNode(bird, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 1.0f, 1.0f, 0.0f, 0.0f);
        ASSERT_EQ(1u, entry->velocitySamples.size());
        // Several steps make the index wrap in a ring of one slot. The node itself stays at the
        // origin, so the camera's x is purely the look-ahead: 0 + 10 x 1.
        steps(3, trackingFrameTime);
        EXPECT_TRUE(near2(camera->position, V2f(10.0f, 0.0f))) << "one second of look-ahead at 10 per second";
    }
}

// A node destroyed while the camera lives leaves the set; a node that takes
// its pool slot afterwards is not mistaken for it.
TEST_F(CameraTrackingTest, ADestroyedNodeLeavesTheSetAndItsSlotsNextNodeIsNotTracked) {
    tracked("stay", V2f(0.0f, 0.0f), 1.0f);
    Camera2D::TrackedNode* gone = tracked("collected", V2f(100.0f, 0.0f), 1.0f);
    // Fetched before the node is destroyed, as the address is needed to recognise the reused slot.
    Node* collected = gone->trackedNode();
    Node::destroy(collected, false);
    Node* newcomer = make("newcomer");
    // A precondition of the test: only when both nodes share an address could a comparison of bare
    // pointers confuse them.
    ASSERT_EQ(collected, newcomer) << "the pool hands out the freed slot again";
    newcomer->setPosition(V2f(500.0f, 0.0f));
    EXPECT_EQ(nullptr, camera->findTrackedNode(newcomer));
    debugMaterials();
    setting("debugDraw", "drawTrackedNodes", "1");
    // Drawing comes before any step, so it must skip the dead entry on its own.
    camera->drawTrackedNodes();
    EXPECT_EQ(1u, queuedCircles(*camera).size()) << "only the living node is drawn";
    step(trackingFrameTime);
    EXPECT_EQ(1u, camera->trackedNodes.size());
    // The mean would be x = 50 if the destroyed node still counted at 100, and 250 if the newcomer
    // at 500 were taken for it.
    EXPECT_TRUE(near2(camera->position, V2f(0.0f, 0.0f)));
}

} // namespace
} // namespace KestraneTest
