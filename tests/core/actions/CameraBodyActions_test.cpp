/*
 * Steps the camera and body actions directly or through the action manager and compares camera,
 * tracker and body values with blends worked out by hand. The camera tests fix the window size
 * before a camera exists. The body tests put a box into a world without gravity, step an action so
 * that it applies its force or damping, and then step the world once to read a force back as a
 * change of velocity. That order matters: a world step uses up the forces applied before it, so
 * each measurement needs a fresh action step.
 */
#include <gtest/gtest.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/PhysicsTestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/NodeUtils.h"
#include "components/rendering/CameraTracker.h"
#include "graphics/RenderManager.h"
#include "core/actions/ActionNodeSupport.h"
#include "core/actions/BodyActions.h"
#include "core/actions/CameraActions.h"
#include "core/actions/Composites.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {
// Cameras size their view by the window: a fixed one stands in for it.
class CameraActionTest : public ActionNodeFixture {
protected:
    void SetUp() override {
        ActionNodeFixture::SetUp();
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
    }
    void TearDown() override {
        // The cameras go while the fixed window size still applies; the source is cleared after
        // them and the base fixture is torn down last.
        RenderManager::instance().clearCameras();
        Camera2D::setWindowSizeSource(nullptr);
        ActionNodeFixture::TearDown();
    }
};
// Body actions on real bodies in a world without gravity.
class BodyActionTest : public ActionNodeFixture {
protected:
    void SetUp() override {
        ActionNodeFixture::SetUp();
        // Settings left in the shared configuration are dropped before the physics world is
        // created.
        ConfigurationManager::instance().shutdown();
        Box2dManager::init();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    void TearDown() override {
        // Unlike in the camera fixture, the base tear-down comes first, so it runs while the
        // physics world still exists.
        ActionNodeFixture::TearDown();
        Box2dManager::shutdown();
        ConfigurationManager::instance().shutdown();
    }
    struct Body {
        Box2dBody* body = nullptr;
    };
    // A dynamic body with a unit box of the density (its mass).
    static Body makeBody(const char* name, f32 density) {
        Node* node = make(name);
        Body made;
        made.body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
        PhysicsFixture::addBox(node, V2f(0.5f, 0.5f), density);
        // The mass has to be computed after the box is attached, because it comes from the
        // fixture: half extents of 0.5 give an area of 1, so density 2 makes mass 2.
        made.body->computeModelMass();
        return made;
    }
    // The acceleration that one world step makes of the forces applied
    // since the last one (the step is short: Box2D caps the distance a body
    // travels in one).
    static f32 pushed(const Body& body) {
        // Only the difference counts, so the body may already be moving from an earlier
        // measurement: a gain of 0.099 in 0.01 s reads as 9.9.
        const f32 before = body.body->velocity().y;
        Box2dManager::step(0.01f);
        return (body.body->velocity().y - before) / 0.01f;
    }
    // The same measurement along x. It advances the shared world too, so one applied force can be
    // measured only once.
    static f32 pushedX(const Body& body) {
        const f32 before = body.body->velocity().x;
        Box2dManager::step(0.01f);
        return (body.body->velocity().x - before) / 0.01f;
    }
};
} // namespace

TEST_F(CameraActionTest, MoveCameraToStartsWhereTheCameraIsAndAimsWhereTheNodeWas) {
    Camera2D camera("camera1");
    camera.position = V2f(2.0f, 2.0f);
    MoveCameraTo move(&camera, V2f(12.0f, 2.0f), 1.0f, true);
    camera.position = V2f(4.0f, 2.0f);  // moved before the first step
    // The start is read in this step as (4, 2), so half of the duration gives 4 + (12 - 4) / 2 =
    // 8. A start taken at construction would give 7.
    move.step(0.5f);
    EXPECT_EQ(V2f(8.0f, 2.0f), camera.position);
    EXPECT_EQ(V2f(8.0f, 2.0f), camera.targetPosition);

    MoveCameraTo explicitNegative(&camera, V2f(-5.0f, 3.0f), V2f(0.0f, 0.0f), 1.0f, false);
    camera.position = V2f(10.0f, 10.0f);
    // The given start (-5, 3) is dropped as a whole, not just its x: y also runs from the camera's
    // 10 to 0, which makes 5 half way, where a start of 3 would make 1.5.
    explicitNegative.step(0.5f);
    EXPECT_EQ(V2f(5.0f, 5.0f), camera.targetPosition) << "a negative x is replaced by the camera's position";
    EXPECT_EQ(V2f(10.0f, 10.0f), camera.position) << "without immediately only the target moves";

    Node* target = make("hero");
    target->setPosition(V2f(20.0f, 0.0f));
    camera.position = V2f(0.0f, 0.0f);
    MoveCameraTo follow(&camera, target, 2.0f, true);
    // The two steps fill the 2 s and the node moves between them, so a target read again at each
    // step would end at (100, 100).
    follow.step(1.0f);
    target->setPosition(V2f(100.0f, 100.0f));
    follow.step(1.0f);
    EXPECT_EQ(V2f(20.0f, 0.0f), camera.position) << "the node's position at start, not followed";
}

TEST_F(CameraActionTest, ImmediateCameraActionsPinTheCameraInPausedFrames) {
    Camera2D camera("camera1");
    // Two equal tweens that differ only in the immediately flag: the first writes the zoom in use,
    // the second only the target zoom.
    auto* zoom = new ZoomCameraTo(&camera, true, 1.0f, 3.0f);
    auto* loose = new ZoomCameraTo(&camera, false, 1.0f, 3.0f);
    manager().runAction(zoom);
    // Half way from the camera's initial zoom of 1 to 3 is 2.
    manager().update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(2.0f, camera.zoom);
    camera.zoom = 7.0f;  // something else moves the camera while paused
    manager().update(0.0f, 0.016f);
    EXPECT_FLOAT_EQ(2.0f, camera.zoom) << "re-applied although no scaled time passed";

    manager().removeAction(zoom);
    manager().update(0.0f, 0.016f);
    manager().runAction(loose);
    manager().update(0.5f, 0.5f);  // from the zoom in use (2) to 3: target 2.5
    EXPECT_FLOAT_EQ(2.5f, camera.targetZoom);
    camera.targetZoom = 7.0f;
    manager().update(0.0f, 0.016f);
    EXPECT_FLOAT_EQ(7.0f, camera.targetZoom) << "without immediately nothing is re-applied";
}

TEST_F(CameraActionTest, AZoomInsideARepeatReplaysFromItsStartZoom) {
    Camera2D camera("camera1");
    Repeat repeat(new ZoomCameraTo(&camera, true, 1.0f, 2.0f), 2);
    repeat.step(0.5f);
    EXPECT_FLOAT_EQ(1.5f, camera.zoom);
    // The repeat's clock reaches 1.25, but the 0.25 s past the boundary is dropped, so the second
    // cycle stands at its very start. The next step of 0.25 s then gives 1 + 0.25 = 1.25.
    repeat.step(0.75f);  // crosses the end of the first cycle
    EXPECT_FLOAT_EQ(1.0f, camera.zoom) << "back at the start zoom";
    EXPECT_FLOAT_EQ(1.0f, camera.targetZoom);
    repeat.step(0.25f);
    EXPECT_FLOAT_EQ(1.25f, camera.zoom);
}

TEST_F(CameraActionTest, FrameZoomAndShakeTweenBetweenTheirValues) {
    Camera2D camera("camera1");
    camera.size = V2f(16.0f, 9.0f);
    FrameZoomCameraTo frame(&camera, V2f(32.0f, 18.0f), 2.0f);
    frame.step(1.0f);
    EXPECT_EQ(V2f(24.0f, 13.5f), camera.size);

    camera.shakeStrength = 2.0f;
    ShakeCamera shake(&camera, 1.0f, 0.0f);
    shake.step(0.5f);
    EXPECT_FLOAT_EQ(1.0f, camera.shakeStrength);
    shake.step(0.5f);
    EXPECT_FLOAT_EQ(0.0f, camera.shakeStrength);
    // Reversing swaps the ends and the reset lets the finished action run again; a quarter of the
    // way from 0 to 2 is 0.5.
    shake.reverse();
    shake.reset();
    shake.step(0.25f);
    EXPECT_FLOAT_EQ(0.5f, camera.shakeStrength) << "reversed: from 0 back to 2";
}

TEST_F(CameraActionTest, SetForceSafeFrameFadesTheWeightAndReverseRestoresTheSafeFrame) {
    // The render manager owns the camera; the tracker registers its node
    // there at stage 3.
    auto* camera = new Camera2D("camera1");
    RenderManager::instance().registerCamera(camera);
    Node* node = make("bird");
    auto* tracker = add<CameraTracker>(node);
    tracker->setInitStage(3);
    Camera2D::TrackedNode* entry = tracker->trackedEntry();
    ASSERT_NE(nullptr, entry);
    // This is the value that a later reverse has to bring back, so it is set before the action
    // first starts.
    tracker->setForceSafeFrame(0.2f);

    SetForceSafeFrame safe(camera, node, 2.0f, 0.8f);
    safe.reverse();  // before its first start: nothing to restore
    EXPECT_FLOAT_EQ(0.2f, tracker->forceSafeFrame());
    // The second reverse undoes the first, so that the next step runs the action forward.
    safe.reverse();
    // The first step already writes the new safe frame to both the tracker and its entry. The
    // weight is left to the camera: the action sets only the goal 0 and the speed, 1 / 2 = 0.5 per
    // second.
    safe.step(0.5f);
    EXPECT_FLOAT_EQ(0.8f, tracker->forceSafeFrame());
    EXPECT_FLOAT_EQ(0.8f, entry->forceSafeFrame);
    EXPECT_FLOAT_EQ(0.0f, entry->targetWeight);
    EXPECT_FLOAT_EQ(0.5f, entry->changeWeightSpeed) << "weight 1 over 2 s";
    entry->weight = 0.0f;  // the camera has faded it out meanwhile
    safe.reverse();
    EXPECT_FLOAT_EQ(0.2f, tracker->forceSafeFrame());
    EXPECT_FLOAT_EQ(0.0f, entry->weight) << "the weight is not faded back in";

    Node* bare = make("stone");
    // The duration is 0, so a single step is enough to finish the action.
    SetForceSafeFrame nothing(camera, bare, 0.0f, 0.8f);
    nothing.step(0.1f);
    nothing.reverse();
    EXPECT_TRUE(nothing.isDone()) << "no tracker: it only lasts its duration";
}

TEST_F(BodyActionTest, ApplyAccelerationPushesWithTheBodysMass) {
    // A box of mass 2: the force of each step is the acceleration times 2,
    // which a world step of 1 s turns back into that change of velocity.
    Body body = makeBody("crate", 2.0f);
    ASSERT_NE(body.body, nullptr);
    ASSERT_FLOAT_EQ(2.0f, body.body->modelMass());
    ApplyAcceleration push(body.body, V2f(0.0f, 10.0f), V2f(0.0f, 0.0f), 2.0f);
    // Progress is 0.02 / 2 = 0.01, so the acceleration is 9.9 and the force on mass 2 is 19.8.
    // Dividing by the mass again, the world step gives back 9.9.
    push.step(0.02f);
    EXPECT_NEAR(9.9f, pushed(body), 1e-3f) << "close to (0, 10) at first";
    push.step(0.98f);
    EXPECT_NEAR(5.0f, pushed(body), 1e-3f) << "(0, 5) at 1 s";
    push.step(1.0f);
    EXPECT_NEAR(0.0f, pushed(body), 1e-6f) << "nothing at the end";

    push.reverse();
    push.reset();
    // Reversing swaps the ends and also negates them, so the full 2 s in one step land on the
    // negated first value.
    push.step(2.0f);
    EXPECT_NEAR(-10.0f, pushed(body), 1e-3f) << "reversed: from (0, 0) to (0, -10)";
}

TEST_F(BodyActionTest, DampingTweensStartFromTheBodysValue) {
    Body made = makeBody("barrel", 1.0f);
    Box2dBody* body = made.body;
    body->setLinearDamping(1.0f);
    body->setAngularDamping(4.0f);
    ChangeLinearDamping linear(body, 1.0f, 5.0f);
    ChangeAngularDamping angular(body, 1.0f, 0.0f);
    // Half way from 1 to 5 is 3, and from 4 to 0 is 2; both starts are read from the body here,
    // not passed in.
    linear.step(0.5f);
    angular.step(0.5f);
    EXPECT_FLOAT_EQ(3.0f, body->linearDamping());
    EXPECT_FLOAT_EQ(2.0f, body->angularDamping());
    EXPECT_FLOAT_EQ(0.0f, body->savedLinearDamping()) << "the tween overrides the value in force only";
    // After the reset the start is read anew while the target is the first run's start, so the way
    // back begins at 3 and passes 2 half way to 1.
    linear.reverse();
    linear.reset();
    linear.step(0.5f);
    EXPECT_FLOAT_EQ(2.0f, body->linearDamping()) << "from the damping then current (3) back to 1";

    destroy(body);
    // This tween is made after its body was destroyed and still counts out its duration.
    ChangeLinearDamping stale(body, 1.0f, 9.0f);
    stale.step(1.0f);
    EXPECT_TRUE(stale.isDone());
    EXPECT_EQ(nullptr, body->body()) << "a body that has gone is not written";
}

TEST_F(BodyActionTest, AnInstableForceIsRefused) {
    Body body = makeBody("rocket", 1.0f);
    // The capture has to begin before the force is applied, as the refusal is reported on stderr
    // during that call.
    testing::internal::CaptureStderr();
    body.body->applyForceAtCenter(V2f(60000.0f, 0.0f), false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("instable force (60000.000000 | 0.000000)"));
    // An exact zero can be expected because there is no gravity and the refused force never
    // reaches the body.
    EXPECT_EQ(0.0f, pushedX(body));
}
