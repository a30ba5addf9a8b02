// Render in camera: the node is held inside the game camera's view from
// phase 512 to phase 4096 and gets its own position back.
#include <gtest/gtest.h>
#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/RenderInCamera.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Steps RenderInCamera by hand through its two frame phases and compares the node's position after
// each one. A test calls gameCamera() first, then held() to place a node with a started component,
// then clampPhase() and restorePhase() in the order a frame would. Both phase helpers go through
// ComponentManager rather than a single component, so nodes held at the same time are stepped
// together. Expected values come from the numbers set in gameCamera(), and changing those means
// changing the tables below.
class RenderInCameraTest : public DrawFixture {
protected:
    // The game camera, looked up by name: view -50..50 by -30..30.
    void gameCamera() {
        quietly([this] {
            game = new Camera2D("camera1");
            RenderManager::instance().registerCamera(game);
        });
        // The two rectangles differ widely, 50 x 30 against 640 x 360, so a clamped position tells
        // which of them was used.
        game->viewBounds = V4f(-50.0f, -30.0f, 50.0f, 30.0f);
        game->halfViewportPixelSize = V2f(640.0f, 360.0f);
    }
    RenderInCamera* held(const char* name, V2f position, Layer::Value layer = 21) {
        Node* node = make(name, nullptr, layer);
        node->setPosition(position);
        RenderInCamera* component = load<RenderInCamera>(node, RenderInCamera::Def());
        start(component);
        return component;
    }
    static void clampPhase() { ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation)); }
    static void restorePhase() { ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate)); }

    Camera2D* game = nullptr;
};

} // namespace

TEST_F(RenderInCameraTest, ClampsToTheViewBetweenTheTwoPhases) {
    gameCamera();
    // The cases in layer 21 clamp to the view bounds: -500 becomes -50, and 80 becomes 50 while y
    // 10 stays. The case in layer 49 clamps to the half viewport size instead: -2000 becomes -640
    // and 900 becomes 360.
    struct Case {
        V2f own, clamped;
        Layer::Value layer;
    } cases[] = {
        {V2f(10.0f, -5.0f), V2f(10.0f, -5.0f), 21},
        {V2f(-500.0f, -400.0f), V2f(-50.0f, -30.0f), 21},
        {V2f(80.0f, 10.0f), V2f(50.0f, 10.0f), 21},
        {V2f(-2000.0f, 900.0f), V2f(-640.0f, 360.0f), 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own.x);
        Node* node = held("held", c.own, c.layer)->getNode();
        clampPhase();
        EXPECT_EQ(c.clamped, node->position());
        Node::processPendingChanges();
        EXPECT_EQ(c.clamped, node->worldPosition()) << "what the node pass and the renderers see";
        restorePhase();
        EXPECT_EQ(c.own, node->position());
        // The next case makes a node of the same name, so this one goes first.
        Node::destroyAll();
    }
}

// Render-only frames run phase 512 without 4096: a second clamp must not
// save the clamped position as the node's own.
TEST_F(RenderInCameraTest, RenderOnlyFramesKeepTheOwnPosition) {
    gameCamera();
    RenderInCamera* component = held("frozen", V2f(-500.0f, 0.0f));
    Node* node = component->getNode();
    clampPhase();
    clampPhase();
    clampPhase();
    EXPECT_EQ(V2f(-50.0f, 0.0f), node->position());
    // Had the second clamp saved again, this would read -50.
    EXPECT_EQ(V2f(-500.0f, 0.0f), component->savedPosition());
    restorePhase();
    EXPECT_EQ(V2f(-500.0f, 0.0f), node->position());
    // The next normal frame saves afresh: a move made meanwhile is kept.
    node->setPosition(V2f(-600.0f, 5.0f));
    clampPhase();
    restorePhase();
    EXPECT_EQ(V2f(-600.0f, 5.0f), node->position());
}

TEST_F(RenderInCameraTest, DeactivationAndReleaseGiveThePositionBack) {
    gameCamera();
    RenderInCamera* first = held("first", V2f(200.0f, 0.0f));
    RenderInCamera* second = held("second", V2f(0.0f, 300.0f));
    clampPhase();
    EXPECT_EQ(V2f(50.0f, 0.0f), first->getNode()->position());
    // Switching the component off restores at once, without waiting for the late phase.
    first->setActive(false);
    EXPECT_EQ(V2f(200.0f, 0.0f), first->getNode()->position());
    // The node is fetched before the removal, as the component must not be used after it.
    Node* node = second->getNode();
    node->removeComponent(second, true);
    EXPECT_EQ(V2f(0.0f, 300.0f), node->position());
    // Nothing more happens to them.
    restorePhase();
    // The inactive component sits this clamp out: 200 stays although the view ends at 50.
    clampPhase();
    EXPECT_EQ(V2f(200.0f, 0.0f), first->getNode()->position());
}

TEST_F(RenderInCameraTest, WithoutTheGameCameraNothingIsClamped) {
    // Both coordinates lie outside the bounds the other tests use, so an unchanged position means
    // no clamp took place.
    RenderInCamera* component = held("alone", V2f(300.0f, 40.0f));
    clampPhase();
    EXPECT_EQ(V2f(300.0f, 40.0f), component->getNode()->position());
    restorePhase();
    EXPECT_EQ(V2f(300.0f, 40.0f), component->getNode()->position());
}
