// Follow: which node is followed, how the position is blended, and when.
#include <gtest/gtest.h>
#include <memory>
#include "MotionTestSupport.h"
#include "components/motion/Follow.h"
#include "graphics/RenderManager.h"
#include "graphics/Camera2D.h"
#include "core/properties/PropertyManager.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

// The tests share one pattern: follower() loads a Follow onto a new node kept in `own`, startScene
// starts that node, and the update phase is then called by hand so that each step's result can be
// checked. Between them they cover the choice of target (path, parent, root or spawner), the
// blending arithmetic, projection for UI layers, switching by events and the loss of a target.
// Cameras belong to the fixture, while the render manager's list holds plain pointers to them.
class FollowTest : public MotionFixture {
protected:
    // The camera list is cleared before the cameras are freed, since it would otherwise hold
    // dangling pointers. The window size source is static, so it is reset too and does not carry
    // over into later tests.
    void TearDown() override {
        RenderManager::instance().cameraList().clear();
        camera.reset();
        secondCamera.reset();
        Camera2D::setWindowSizeSource(nullptr);
        MotionFixture::TearDown();
    }
    // A follower node at (0, 0) following `target` with the Def's settings.
    Follow* follower(Follow::Def def, Node* parent = nullptr, Layer::Value layer = Layer::none) {
        // Replaces `own` on every call without destroying the previous node. The scene is left
        // unstarted so that a test can still place the node or change its transform before the
        // target is resolved.
        own = make("follower", parent);
        if (layer != Layer::none) own->setLayer(layer);
        return load<Follow>(own, def);
    }
    static Follow::Def following(const char* path) {
        Follow::Def def;
        def.target = Symbol(path);
        return def;
    }
    // Runs a single blend step directly, without a frame loop or any elapsed time.
    static void frameUpdate(Follow* follow) { follow->update(UpdatePhase::FrameAnimation); }
    Node* own = nullptr;
    std::unique_ptr<Camera2D> camera;
    std::unique_ptr<Camera2D> secondCamera;
};

// One step gives target * (1 - inertia) + previous * inertia + offset. From (0, 0) towards (10,
// 4), inertia 0.5 lands on (5, 2), and inertia 2 is not clamped: the target's weight becomes -1
// and the follower goes to (-10, -4).
TEST_F(FollowTest, InertiaBlendsWithThePreviousPosition) {
    struct Case {
        f32 inertia;
        V2f offset;
        V2f afterOne;
    };
    const Case cases[] = {
        {0.0f, V2f(0.0f), V2f(10.0f, 4.0f)},      {0.5f, V2f(0.0f), V2f(5.0f, 2.0f)},
        {1.0f, V2f(0.0f), V2f(0.0f, 0.0f)},       {2.0f, V2f(0.0f), V2f(-10.0f, -4.0f)},
        {1.0f, V2f(1.0f, 0.0f), V2f(1.0f, 0.0f)}, // inertia 1 moves on by the offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inertia);
        // Every case reuses the name "target", so the earlier nodes must go before the path is
        // looked up again.
        Node::destroyAll();
        Node* target = make("target");
        target->setPosition(V2f(10.0f, 4.0f));
        Follow::Def def = following("target");
        def.inertia = c.inertia;
        def.offset = c.offset;
        Follow* follow = follower(def);
        startScene(target);
        startScene(own);
        frameUpdate(follow);
        EXPECT_TRUE(near2(own->position(), c.afterOne));
        if (c.inertia == 1.0f && c.offset.x != 0.0f) {
            frameUpdate(follow);
            EXPECT_TRUE(near2(own->position(), c.offset * 2.0f));
        }
    }
}

// The offset is added on every step, so at rest it counts offset / (1 - inertia) times, here four
// times. For x, p = 0.25 * 10 + 0.75 * p + 1 gives p = 14; for y, p = 0.75 * p - 1 gives -4. After
// 200 steps the remaining error is far below the tolerance.
TEST_F(FollowTest, InertiaWithOffsetSettlesBeyondTheOffset) {
    Node* target = make("target");
    target->setPosition(V2f(10.0f, 0.0f));
    Follow::Def def = following("target");
    def.inertia = 0.75f;
    def.offset = V2f(1.0f, -1.0f);
    Follow* follow = follower(def);
    startScene(target);
    startScene(own);
    for (int i = 0; i < 200; ++i) frameUpdate(follow);
    EXPECT_TRUE(near2(own->position(), V2f(14.0f, -4.0f), 1e-3f));
}

TEST_F(FollowTest, TickedFollowerMovesOnlyInFixedSteps) {
    for (const bool ticked : {false, true}) {
        Node::destroyAll();
        startScene(make("target"));
        Node::find(Symbol("target"))->setPosition(V2f(8.0f, 0.0f));
        Follow::Def def = following("target");
        def.updateTicked = ticked;
        Follow* follow = follower(def);
        startScene(own);
        frameUpdate(follow);
        EXPECT_EQ(own->position().x, ticked ? 0.0f : 8.0f);
        own->setPosition(V2f(0.0f, 0.0f));
        // The fixed phase moves the follower with either setting; only the frame phase depends on
        // updateTicked.
        follow->update(UpdatePhase::FixedLogic);
        EXPECT_EQ(own->position().x, 8.0f);
    }
}

// The offset becomes own position minus target position, replacing the Def's (99, 99): (2, 3) -
// (10, 0) = (-8, 3). With the target at x = 20 the follower therefore stands at 20 - 8 = 12.
TEST_F(FollowTest, FixedDistanceTakesTheSeparationAtResolveAndActivation) {
    Node* target = make("target");
    target->setPosition(V2f(10.0f, 0.0f));
    Follow::Def def = following("target");
    def.fixedDistance = true;
    def.offset = V2f(99.0f, 99.0f);
    startScene(target);
    Follow* follow = follower(def);
    // The node must be placed before startScene, because the separation is measured when the
    // target is resolved there.
    own->setPosition(V2f(2.0f, 3.0f));
    startScene(own);
    EXPECT_EQ(follow->offset, V2f(-8.0f, 3.0f));
    target->setPosition(V2f(20.0f, 0.0f));
    frameUpdate(follow);
    EXPECT_EQ(own->position(), V2f(12.0f, 3.0f));
    follow->offset = V2f(0.0f, 0.0f);
    own->setPosition(V2f(21.0f, 1.0f));
    // Switching off measures the separation again as well: (21, 1) - (20, 0) = (1, 1).
    follow->setActive(false);
    EXPECT_EQ(follow->offset, V2f(1.0f, 1.0f));
}

// The middle node's world position is 1 + 4 = 5, so tracking the parent gives x = 5 and tracking
// the root gives 1. With neither flag there is no target and the follower stays at the origin.
TEST_F(FollowTest, EmptyPathTracksParentOrRootAndRootWins) {
    struct Case {
        bool trackParent, trackRoot;
        V2f expected;
    };
    for (const Case c : {Case{true, false, V2f(5.0f, 0.0f)}, Case{false, true, V2f(1.0f, 0.0f)},
                         Case{true, true, V2f(1.0f, 0.0f)}, Case{false, false, V2f(0.0f, 0.0f)}}) {
        Node::destroyAll();
        Node* root = make("root");
        root->setPosition(V2f(1.0f, 0.0f));
        Node* middle = make("middle", root);
        middle->setPosition(V2f(4.0f, 0.0f));
        Follow::Def def;
        def.trackParent = c.trackParent;
        def.trackRoot = c.trackRoot;
        Follow* follow = follower(def, middle);
        // Without the parent transform the follower's own position can be compared directly with
        // the expected world position.
        own->setUseParentTransform(false);
        startScene(root);
        frameUpdate(follow);
        EXPECT_TRUE(near2(own->position(), c.expected)) << c.trackParent << c.trackRoot;
    }
}

TEST_F(FollowTest, UiLayersProjectTheWorldPositionThroughTheLayersCamera) {
    Node* target = make("target");
    target->setPosition(V2f(30.0f, -12.0f));
    startScene(target);
    // Two cameras draw the UI layers; the secondary one comes first in the
    // list, and the layer's camera is the other one.
    Camera2D::setWindowSizeSource([] { return V2u(1280, 720); });
    secondCamera = std::make_unique<Camera2D>("camera2");
    secondCamera->secondary = true;
    secondCamera->setResolution(V2u(1280, 720));
    secondCamera->setViewport(V4f(0.0f, 0.0f, 0.5f, 0.5f));
    secondCamera->setPosition(V2f(-50.0f, 20.0f));
    camera = std::make_unique<Camera2D>("camera1");
    camera->setResolution(V2u(1280, 720));
    camera->setViewport(V4f(0.0f, 0.0f, 1.0f, 1.0f));
    camera->setPosition(V2f(10.0f, 0.0f));
    RenderManager::instance().cameraList().push_back(secondCamera.get());
    RenderManager::instance().cameraList().push_back(camera.get());
    // Checked first because the expected values below are taken from this camera's projection.
    ASSERT_EQ(RenderManager::instance().cameraForLayer(50), camera.get());
    const V2f ui = camera->worldToUi(V2f(30.0f, -12.0f));
    const V2f uiOfSecond = secondCamera->worldToUi(V2f(30.0f, -12.0f));
    // The cameras have viewports, so the projections tell them apart.
    ASSERT_FALSE(near2(ui, V2f(0.0f, 0.0f), 1.0f));
    // If the projection came out equal to the world position, the cases for layers 50 and 51 would
    // also pass with no projection at all.
    ASSERT_FALSE(near2(ui, V2f(30.0f, -12.0f), 1.0f));
    ASSERT_FALSE(near2(ui, uiOfSecond, 1.0f));

    struct Case {
        Layer::Value layer;
        V2f expected;
    };
    // Layers 50 and 51 are projected, while 49, just below them, takes the world position
    // unchanged.
    for (const Case c : {Case{50, ui}, Case{51, ui}, Case{49, V2f(30.0f, -12.0f)}}) {
        SCOPED_TRACE(c.layer);
        // Null only on the first pass; later passes remove the previous case's follower, so each
        // case starts with a new node at the origin.
        if (own) Node::destroy(own, false);
        Follow* follow = follower(following("target"), nullptr, c.layer);
        startScene(own);
        frameUpdate(follow);
        EXPECT_TRUE(near2(own->position(), c.expected, 1e-3f));
    }

    // Only the secondary camera draws "UI 1": it is the layer's camera then.
    camera->hiddenLayers = u64(1) << 50;
    Node::destroy(own, false);
    Follow* follow = follower(following("target"), nullptr, 50);
    startScene(own);
    frameUpdate(follow);
    EXPECT_TRUE(near2(own->position(), uiOfSecond, 1e-3f));

    // No camera draws "UI 1": the follower stays where it is.
    secondCamera->hiddenLayers = u64(1) << 50;
    Node::destroy(own, false);
    follow = follower(following("target"), nullptr, 50);
    startScene(own);
    frameUpdate(follow);
    EXPECT_EQ(own->position(), V2f(0.0f, 0.0f));
}

TEST_F(FollowTest, TheTargetIsAnObjectNameAndAMissingOneIsReportedToTheEditor) {
    for (const char* owner : {"Follow", "Follow::Def"}) {
        const PropertyBase* target = PropertyManager::instance().findProperty(owner, "target");
        ASSERT_NE(target, nullptr) << owner;
        EXPECT_EQ(target->typeCode, static_cast<u32>(ValueType::ObjectName)) << owner;
    }
    // The count is compared as a difference, so rows reported earlier do not matter.
    const u32 before = KestraneTest::editorRowCount();
    Follow* follow = follower(following("nowhere.to.be.found"));
    startScene(own);
    ASSERT_EQ(KestraneTest::editorRowCount(), before + 1);
    EXPECT_EQ(KestraneTest::lastEditorRowLevel(), 1u);
    EXPECT_EQ(KestraneTest::lastEditorRowText(), "Follow: Follow can't find it's set target: nowhere.to.be.found");
    EXPECT_EQ(follow->targetNode(), nullptr);
}

// A follower with a start event begins inactive. The second "wake" shows that a follower put to
// sleep still hears its start event.
TEST_F(FollowTest, StartAndStopEventsSwitchTheFollower) {
    startScene(make("target"));
    Follow::Def def = following("target");
    def.startEventName = Symbol("wake");
    def.stopEventName = Symbol("sleep");
    Follow* follow = follower(def);
    startScene(own);
    EXPECT_FALSE(follow->active()) << "a follower with a start event must wait for it";
    EventManager::instance().send(own, "wake", nullptr);
    EXPECT_TRUE(follow->active());
    EventManager::instance().send(own, "sleep", nullptr);
    EXPECT_FALSE(follow->active());
    EventManager::instance().send(own, "wake", nullptr);
    EXPECT_TRUE(follow->active());
}

// Until "spawned" arrives there is no target, so the first update leaves the node at the origin.
// The event's sender then becomes the target, and its full name is stored as the path.
TEST_F(FollowTest, TrackSpawnerFollowsTheSenderOfSpawned) {
    Node* spawner = make("spawner");
    spawner->setPosition(V2f(-6.0f, 2.0f));
    startScene(spawner);
    Follow::Def def;
    def.trackSpawner = true;
    Follow* follow = follower(def);
    startScene(own);
    frameUpdate(follow);
    EXPECT_EQ(own->position(), V2f(0.0f, 0.0f));
    EventManager::instance().send(own, "spawned", spawner);
    EXPECT_EQ(follow->target(), spawner->fullName());
    frameUpdate(follow);
    EXPECT_EQ(own->position(), V2f(-6.0f, 2.0f));
}

// The newcomer takes over the destroyed target's pool slot. A follower that remembered only the
// slot index would now jump to (-50, 0); it must stay at (5, 5) and report no target.
TEST_F(FollowTest, DestroyedTargetStopsTheFollowingEvenWhenItsSlotIsReused) {
    Node* target = make("target");
    target->setPosition(V2f(5.0f, 5.0f));
    startScene(target);
    Follow* follow = follower(following("target"));
    startScene(own);
    frameUpdate(follow);
    ASSERT_EQ(own->position(), V2f(5.0f, 5.0f));
    const u16 slot = target->handle().index();
    Node::destroy(target, false);
    Node* newcomer = make("newcomer");
    newcomer->setPosition(V2f(-50.0f, 0.0f));
    EXPECT_EQ(newcomer->handle().index(), slot) << "the pool did not reuse the slot; the test shows less";
    frameUpdate(follow);
    EXPECT_EQ(own->position(), V2f(5.0f, 5.0f));
    EXPECT_EQ(follow->targetNode(), nullptr);
}

} // namespace KestraneTest
