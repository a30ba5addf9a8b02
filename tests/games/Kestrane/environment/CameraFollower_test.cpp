// The camera follower through the engine's frames: where its node sits
// against the game camera, what its read-only properties tell, and what it
// does without the camera.
#include <memory>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/environment/CameraFollower.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

using namespace TUL;
using TulvarGames::CameraFollower;

namespace {

// The render manager outlives each test, so its cameras are cleared before the world is torn down;
// otherwise the next test's follower could find a camera left from this one.
class CameraFollowerTest : public KestraneTest::CollisionWorldFixture {
protected:
    void TearDown() override {
        RenderManager::instance().clearCameras();
        CollisionWorldFixture::TearDown();
    }
    // A game camera owned by the render manager, as a level makes it.
    void addCamera(V2f at) {
        camera = new Camera2D("camera1");
        camera->setPosition(at);
        RenderManager::instance().registerCamera(camera);
        // Registering and listing are separate steps, and the helper does both. The fixture's
        // pointer only borrows the camera and must not be used once the cameras are cleared.
        RenderManager::instance().cameraList().push_back(camera);
    }
    CameraFollower* follower(Node* parent = nullptr, CameraFollower::Def def = CameraFollower::Def()) {
        Node* node = Node::create("follower", Symbol());
        if (parent) parent->addChild(node->handle());
        return attach<CameraFollower>(node, def);
    }
    static V2f property(CameraFollower* follower, const char* name) {
        // Starts from a value no test expects, so a property that writes nothing cannot pass for a
        // right answer.
        V2f value(-1.0f, -1.0f);
        EXPECT_TRUE(follower->getNode()->getComponentProperty("CameraFollower", name, &value)) << name;
        return value;
    }
    static void expectAt(const V2f& actual, const V2f& expected) {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
    }
    Camera2D* camera = nullptr;
};

TEST_F(CameraFollowerTest, TheNodeSitsTenAboveTheCameraEveryFrame) {
    addCamera(V2f(30.0f, -5.0f));
    CameraFollower* follow = follower();
    EXPECT_TRUE(follow->isActive());
    // Before the first update: the camera's position without the offset.
    expectAt(property(follow, "getCameraPosition"), V2f(30.0f, -5.0f));
    // Attaching does not move the node; that waits for the first frame.
    expectAt(follow->getNode()->position(), V2f(0.0f, 0.0f));

    // The first place equals the camera's starting one, so the first frame must add the offset
    // even though the camera has not moved. From (-7, 2.5) the node goes to (-7, 12.5), at once
    // and without easing.
    const V2f path[] = {V2f(30.0f, -5.0f), V2f(-7.0f, 2.5f), V2f(1000.0f, 40.0f)};
    for (const V2f& at : path) {
        camera->setPosition(at);
        frame();
        expectAt(follow->getNode()->position(), at + V2f(0.0f, 10.0f));
        expectAt(follow->getNode()->worldPosition(), at + V2f(0.0f, 10.0f));
        expectAt(property(follow, "getCameraPosition"), at + V2f(0.0f, 10.0f));
    }
}

TEST_F(CameraFollowerTest, TheCurrentPositionIsTheNodesEvenWhenMovedByOthers) {
    addCamera(V2f(4.0f, 4.0f));
    CameraFollower::Def def;
    def.offset = V2f(-1.0f, 2.0f);
    CameraFollower* follow = follower(nullptr, def);
    frame();
    // The camera at (4, 4) plus the offset (-1, 2) gives (3, 6).
    expectAt(property(follow, "getCurrentPosition"), V2f(3.0f, 6.0f));
    follow->getNode()->setPosition(V2f(-20.0f, 8.0f));
    expectAt(property(follow, "getCurrentPosition"), V2f(-20.0f, 8.0f));
    // The followed place stays.
    expectAt(property(follow, "getCameraPosition"), V2f(3.0f, 6.0f));
    // The next frame writes the followed place again, so a position set by other code lasts only
    // until then.
    frame();
    expectAt(property(follow, "getCurrentPosition"), V2f(3.0f, 6.0f));
}

TEST_F(CameraFollowerTest, UnderAParentTheNodeEndsAtThePlaceInTheParentsSpace) {
    addCamera(V2f(5.0f, 0.0f));
    Node* parent = Node::create("holder", Symbol());
    parent->setPosition(V2f(100.0f, -50.0f));
    CameraFollower* follow = follower(parent);
    frame();
    // The place is written as the node's local position with no conversion, so the parent's
    // position comes on top: (5, 10) + (100, -50) = (105, -40) in the world.
    expectAt(follow->getNode()->position(), V2f(5.0f, 10.0f));
    expectAt(follow->getNode()->worldPosition(), V2f(105.0f, -40.0f));
}

TEST_F(CameraFollowerTest, WithoutTheCameraItSaysSoAndStaysPut) {
    ::testing::internal::CaptureStderr();
    // The camera is looked up when the component starts, so the capture has to begin before the
    // follower is made.
    CameraFollower* follow = follower();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("CameraFollower on 'follower'"), std::string::npos) << said;
    EXPECT_FALSE(follow->isActive());
    follow->getNode()->setPosition(V2f(3.0f, 3.0f));
    // A camera that comes later is not taken up.
    addCamera(V2f(50.0f, 50.0f));
    ::testing::internal::CaptureStderr();
    // Two frames, so that a complaint repeated on every update would show up in the captured text.
    frame();
    frame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("CameraFollower"), std::string::npos) << "said once";
    expectAt(follow->getNode()->position(), V2f(3.0f, 3.0f));
}

TEST_F(CameraFollowerTest, ACameraReplacedOrClearedIsNoLongerRead) {
    // Both ways end the camera the follower took at its start. It must neither read that one again
    // nor take up the new camera of the same name: the node stays at (1, 11) and does not go to
    // (40, 50).
    struct Case {
        const char* what;
        bool replace;
    } cases[] = {{"replaced under its name", true}, {"cleared with the level", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Node and camera names repeat from case to case, so both are removed first.
        Node::destroyAll();
        RenderManager::instance().clearCameras();
        addCamera(V2f(1.0f, 1.0f));
        CameraFollower* follow = follower();
        frame();
        expectAt(follow->getNode()->position(), V2f(1.0f, 11.0f));
        if (c.replace)
            addCamera(V2f(40.0f, 40.0f));
        else
            RenderManager::instance().clearCameras();
        frame();
        expectAt(follow->getNode()->position(), V2f(1.0f, 11.0f));
    }
}

TEST_F(CameraFollowerTest, TheOffsetIsSavedAndLoaded) {
    addCamera(V2f(0.0f, 0.0f));
    CameraFollower::Def def;
    def.offset = V2f(7.0f, -3.0f);
    CameraFollower* follow = follower(nullptr, def);
    // The def from createDef belongs to the caller and is held by the unique pointer, while the
    // one from defaultDef is only looked at and must not be deleted here.
    std::unique_ptr<Component::Def> saved(follow->createDef());
    expectAt(static_cast<const CameraFollower::Def*>(saved.get())->offset, V2f(7.0f, -3.0f));
    expectAt(static_cast<const CameraFollower::Def*>(follow->defaultDef())->offset, V2f(0.0f, 10.0f));
}

} // namespace
