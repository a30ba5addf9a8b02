// The snap camera: a trigger's "onEnter" holds the cameras on one side of
// the node, "onExit" lets go only of the limit this component handed out,
// and the editor's camera is left alone.
#include <gtest/gtest.h>
#include <cfloat>
#include <string>
#include <vector>
#include "ViewLogicTestSupport.h"
#include "components/logic/SnapCamera.h"

namespace KestraneTest {
namespace {

// Sends "onEnter" and "onExit" to nodes carrying a snap camera and checks what happens to the
// bounds of the cameras. Entering writes a limit rectangle into them, and exiting puts the
// unlimited rectangle back where that limit still stands. Most tests read the bounds directly; one
// moves a followed node and checks where the view comes to rest. In a bounds rectangle x is the
// left limit and z the right one.
class SnapCameraTest : public ViewLogicFixture {
protected:
    void SetUp() override {
        ViewLogicFixture::SetUp();
        camera = cameraAt("camera1", V2f(0.0f, 0.0f));
        halfWidth = (camera->viewBounds.z - camera->viewBounds.x) * 0.5f;
    }
    // A snap camera on a root node at x, in the running scene.
    static SnapCamera* snapAt(const char* name, f32 x, const char* alignment = "left") {
        Node* node = nodeAt(name, V2f(x, 0.0f));
        auto* made = load<SnapCamera>(node, SnapCamera::Def());
        PropertyBase* property = made->findProperty("alignment");
        EXPECT_NE(nullptr, property);
        // The helper returns a value, so a fatal ASSERT cannot be used in it; the check is
        // repeated as a condition to avoid a null call. The alignment is set before the scene
        // starts.
        if (property) property->fromText(made, alignment);
        startScene(node);
        return made;
    }
    static void enter(SnapCamera* snap) { sendNodeEvent(snap->getNode(), "onEnter", nullptr); }
    static void exit(SnapCamera* snap) { sendNodeEvent(snap->getNode(), "onExit", nullptr); }
    // The camera follows a node to the point, as a game camera follows the
    // player; one frame and its step later it is where its bounds let it be.
    void headFor(f32 x) {
        // Looked up by name on every call instead of being kept in a member, since a test may
        // destroy all nodes between cases. The camera is then set to track a newly made node.
        Node* followed = Node::find(Symbol("followed"));
        if (!followed) {
            followed = nodeAt("followed", V2f(0.0f, 0.0f));
            camera->trackNode(followed, V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), 0.0f, 1.0f, 0.0f, 0.0f);
        }
        followed->setPosition(V2f(x, 0.0f));
        step(frameLength);
    }
    static V4f unlimited() { return V4f(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX); }

    Camera2D* camera = nullptr;
    f32 halfWidth = 0.0f;
};

// With "left" the view stays left of the node: heading for 200 + halfWidth, its centre stops at
// 200 - halfWidth and its right edge at 200. "right" is the mirror image.
TEST_F(SnapCameraTest, TheViewStopsAtTheNodeOnItsSideWhileSomethingIsInside) {
    struct Case {
        const char* alignment;
        f32 heading;  // where the camera heads, in half view widths past the node
        f32 stopsAt;  // the x of the view's centre while held
    } cases[] = {{"left", 1.0f, -1.0f}, {"right", -1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Node::destroyAll();
        camera->bounds = unlimited();
        // The camera outlives the destroyed nodes, so its bounds and position are reset to keep
        // the previous case from affecting this one.
        camera->setTargetPosition(V2f(0.0f, 0.0f), true);
        const f32 nodeX = 200.0f;
        SnapCamera* snap = snapAt("wall", nodeX, c.alignment);
        enter(snap);
        headFor(nodeX + c.heading * halfWidth);
        EXPECT_NEAR(nodeX + c.stopsAt * halfWidth, camera->position.x, 1e-3f);
        const f32 edge = c.stopsAt < 0.0f ? camera->viewBounds.z : camera->viewBounds.x;
        EXPECT_NEAR(nodeX, edge, 1e-3f) << "the view's edge is at the node";
        exit(snap);
        headFor(nodeX + c.heading * halfWidth);
        EXPECT_NEAR(nodeX + c.heading * halfWidth, camera->position.x, 1e-3f) << "free again";
    }
}

// The later entry replaces the right limit of 100 with 150, although 150 is the looser one. When
// the first node is left, the cameras no longer hold its 100, so they keep 150 until the second
// exit.
TEST_F(SnapCameraTest, AnExitLiftsOnlyTheLimitItsOwnEntryHandedOut) {
    Camera2D* second = cameraAt("camera2", V2f(0.0f, 0.0f));
    SnapCamera* a = snapAt("wallA", 100.0f);
    SnapCamera* b = snapAt("wallB", 150.0f);
    enter(a);
    EXPECT_EQ(100.0f, camera->bounds.z);
    enter(b);
    exit(a);
    for (Camera2D* each : {camera, second}) {
        EXPECT_EQ(V4f(-FLT_MAX, -FLT_MAX, 150.0f, FLT_MAX), each->bounds) << each->name.c_str();
    }
    exit(b);
    for (Camera2D* each : {camera, second}) EXPECT_EQ(unlimited(), each->bounds) << each->name.c_str();
}

// Before its first entry the component has handed out nothing, and its exit matches bounds that
// are all zero. A camera with any other rectangle keeps it.
TEST_F(SnapCameraTest, AnExitBeforeAnyEntryFreesOnlyCamerasLimitedToZero) {
    Camera2D* zero = cameraAt("camera2", V2f(0.0f, 0.0f));
    Camera2D* other = cameraAt("camera3", V2f(0.0f, 0.0f));
    zero->bounds = V4f(0.0f, 0.0f, 0.0f, 0.0f);
    other->bounds = V4f(-10.0f, -20.0f, 30.0f, 40.0f);
    SnapCamera* snap = snapAt("wall", 50.0f);
    exit(snap);
    EXPECT_EQ(unlimited(), zero->bounds);
    EXPECT_EQ(V4f(-10.0f, -20.0f, 30.0f, 40.0f), other->bounds);
    EXPECT_EQ(unlimited(), camera->bounds);
}

// Combined names such as "top left" do not count as "left". Entering overwrites whatever limit the
// camera had, so the earlier rectangle is lost and the exit does not restore it.
TEST_F(SnapCameraTest, AlignmentsOtherThanLeftAndRightHandOutTheUnlimitedRectangle) {
    for (const char* alignment : {"center", "top", "bottom", "top left", "top right", "bottom left", "bottom right"}) {
        SCOPED_TRACE(alignment);
        Node::destroyAll();
        camera->bounds = V4f(-10.0f, -20.0f, 30.0f, 40.0f);
        SnapCamera* snap = snapAt("wall", 50.0f, alignment);
        enter(snap);
        EXPECT_EQ(unlimited(), camera->bounds) << "another's limit is lifted";
        exit(snap);
        EXPECT_EQ(unlimited(), camera->bounds);
        EXPECT_EQ(unlimited(), snap->limits);
    }
}

TEST_F(SnapCameraTest, TheDirectorsCameraIsNeverLimited) {
    Camera2D* directors = cameraAt(Camera2D::editorCameraName, V2f(0.0f, 0.0f));
    // All-zero bounds are what an exit without an entry would free on another camera, so this
    // shows that the exit skips the editor's camera as well.
    directors->bounds = V4f(0.0f, 0.0f, 0.0f, 0.0f);
    SnapCamera* snap = snapAt("wall", 50.0f);
    exit(snap);
    EXPECT_EQ(V4f(0.0f, 0.0f, 0.0f, 0.0f), directors->bounds) << "not freed either";
    // Starting from unlimited bounds, a right limit of 50 written by the entry would show up here
    // as it does on the ordinary camera.
    directors->bounds = unlimited();
    enter(snap);
    EXPECT_EQ(50.0f, camera->bounds.z);
    EXPECT_EQ(unlimited(), directors->bounds);
}

TEST_F(SnapCameraTest, TheHandlersRunWhileInactiveAndStopWithTheComponent) {
    SnapCamera* snap = snapAt("wall", 50.0f);
    snap->setActive(false);
    enter(snap);
    EXPECT_EQ(50.0f, camera->bounds.z);
    // The node is fetched first because the component is gone after the removal, while the node
    // still has to receive the event.
    Node* node = snap->getNode();
    node->removeComponent(snap, true);
    // Clears the 50 left by the earlier entry, so a handler that was still connected would be
    // noticed.
    camera->bounds = unlimited();
    sendNodeEvent(node, "onEnter", nullptr);
    EXPECT_EQ(unlimited(), camera->bounds);
}

} // namespace
} // namespace KestraneTest
