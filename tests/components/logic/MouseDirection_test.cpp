// The mouse direction: the virtual stick of relative mode and the pointer
// offset of absolute mode, both capped by maxDistance, standing still while
// paused; the world and UI targets through the game camera, the debug line,
// and a scene without a game camera.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "ViewLogicTestSupport.h"
#include "components/logic/MouseDirection.h"
#include "core/SceneState.h"
#include "platform/GamePadTestSupport.h"

namespace KestraneTest {
namespace {

// Feeds mouse events through a fake window into the real input manager and checks the direction
// the component derives from them. An event is queued by pointAt, taken in by the input update and
// used by the component in the tick that follows, so a test sees its effect after one whole frame.
// Expected values are window pixels in a 1920 by 1080 window, whose centre is (960, 540). The
// input manager and the engine are shared between tests, so the fixture puts their state back
// afterwards.
class MouseDirectionTest : public ViewLogicFixture {
protected:
    void SetUp() override {
        ViewLogicFixture::SetUp();
        GUIManager::instance().editorEnabled = false;
        window.windowSize = V2u(1920, 1080);
        // The window is handed over before init, so the manager has its fake window from the
        // start.
        input.setWindow(&window);
        input.init();
    }
    void TearDown() override {
        // Nodes go first, while the input manager still has its window. The pause and the mouse
        // capture are reset because they would carry over into the next test, and the window
        // pointer is cleared because the fake window ends with this fixture.
        Node::destroyAll();
        engine.setPaused(false);
        input.setMouseCaptured(false);
        input.shutdown();
        input.setWindow(nullptr);
        ViewLogicFixture::TearDown();
    }
    // The component on a root node at the world point, in the running scene.
    MouseDirection* pointer(bool relative, f32 maxDistance, const V2f& at = V2f(0.0f, 0.0f)) {
        Node* node = nodeAt("mouseHolder", at);
        MouseDirection::Def def;
        def.relative = relative;
        def.maxDistance = maxDistance;
        auto* made = load<MouseDirection>(node, def);
        startScene(node);
        return made;
    }
    // The window reports the pointer at the pixel (y counted up from the
    // bottom, as the input manager keeps it).
    void pointAt(i32 x, i32 y) {
        sf::Event moved{};
        moved.type = sf::Event::MouseMoved;
        moved.mouseMove.x = x;
        // Window events count y down from the top, so the height flips it: pixel y 940 is sent as
        // 1080 - 940 = 140. The cast comes before the subtraction to keep it signed.
        moved.mouseMove.y = static_cast<i32>(window.windowSize.y) - y;
        window.events.push_back(moved);
    }
    // A frame as the program runs it: the input update (the frame's motion
    // starts at 0, the window's events come in), then the update phases.
    void inputFrame() {
        // The input update has to come first; with the order reversed, the component would work
        // with the motion of the frame before.
        input.update(frameLength);
        tick();
    }
    // The pointer at the pixel, then one frame.
    void moveTo(i32 x, i32 y) {
        pointAt(x, y);
        inputFrame();
    }
    static V2f property(MouseDirection* component, const char* name) {
        V2f value(-1.0f, -1.0f);
        PropertyBase* found = component->findProperty(name);
        EXPECT_NE(nullptr, found) << name;
        // The expectation above doesn't end the function, so a missing property is reported and
        // (-1, -1) is returned without using the null pointer.
        if (found) found->get(component, &value);
        return value;
    }

    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
};

TEST_F(MouseDirectionTest, RelativeModeAddsTheMotionAndKeepsItsLengthWithinTheMaximum) {
    // With a maximum of 100, moving 500 right gives 100, and moving 30 back gives 70. The capped
    // value is what is kept: a hidden total would have been 470 and still read 100. Zero and
    // negative maximums mean no cap, hence 500 and 470.
    struct Case {
        f32 maxDistance;
        V2f afterFarRight, afterBackLeft;
    } cases[] = {
        {100.0f, {100.0f, 0.0f}, {70.0f, 0.0f}},
        {0.0f, {500.0f, 0.0f}, {470.0f, 0.0f}},
        {-5.0f, {500.0f, 0.0f}, {470.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        Node::destroyAll();
        cameraAt("camera1", V2f(0.0f, 0.0f));
        MouseDirection* m = pointer(true, c.maxDistance);
        moveTo(400, 300);
        // The first move starts from wherever the pointer was before, so its motion is thrown away
        // and counting starts at pixel (400, 300).
        m->direction = V2f(0.0f, 0.0f);
        inputFrame();
        EXPECT_EQ(V2f(0.0f, 0.0f), m->direction) << "a frame without motion adds nothing";
        moveTo(900, 300);
        EXPECT_EQ(c.afterFarRight, m->direction);
        moveTo(870, 300);
        EXPECT_EQ(c.afterBackLeft, m->direction);
    }
}

TEST_F(MouseDirectionTest, TheLimitKeepsTheHeading) {
    cameraAt("camera1", V2f(0.0f, 0.0f));
    MouseDirection* m = pointer(true, 100.0f);
    moveTo(100, 100);
    m->direction = V2f(0.0f, 0.0f);
    // The motion is (300, 400), 500 long, so it is scaled by 100 / 500 to (60, 80). Capping x and
    // y separately would give (100, 100) and turn the heading.
    moveTo(400, 500);
    EXPECT_TRUE(near2(m->direction, V2f(60.0f, 80.0f)));
    EXPECT_NEAR(100.0f, std::sqrt(m->direction.x * m->direction.x + m->direction.y * m->direction.y), 1e-4f);
}

TEST_F(MouseDirectionTest, AbsoluteModeGivesThePointersOffsetFromTheNodesPointOnScreen) {
    Camera2D* camera = cameraAt("camera1", V2f(0.0f, 0.0f));
    // Node positions in the table are multiples of this, which ties them to pixels whatever the
    // camera's scale: 0.5 lies 480 pixels right of the centre, at x 1440, and -1 lies at x 0.
    const f32 halfWidth = (camera->viewBounds.z - camera->viewBounds.x) * 0.5f;
    struct Case {
        V2f node;  // in half view widths from the view's centre
        f32 maxDistance;
        i32 mouseX, mouseY;
        V2f direction;
    } cases[] = {
        {{0.0f, 0.0f}, 0.0f, 1260, 940, {300.0f, 400.0f}},  // from the window's centre
        {{0.0f, 0.0f}, -1.0f, 660, 140, {-300.0f, -400.0f}},
        {{0.0f, 0.0f}, 100.0f, 1260, 940, {60.0f, 80.0f}},
        {{0.5f, 0.0f}, 0.0f, 1440, 640, {0.0f, 100.0f}},  // a quarter of the width right of the centre
        {{-1.0f, 0.0f}, 0.0f, 0, 540, {0.0f, 0.0f}},      // on the left edge
    };
    int n = 0;
    // The first case is (1260, 940) minus the centre (960, 540), which gives (300, 400). With a
    // maximum of 100 the same offset shrinks to (60, 80).
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        Node::destroyAll();
        MouseDirection* m = pointer(false, c.maxDistance, V2f(c.node.x * halfWidth, c.node.y * halfWidth));
        moveTo(c.mouseX, c.mouseY);
        EXPECT_TRUE(near2(m->direction, c.direction, 1e-3f));
    }
}

TEST_F(MouseDirectionTest, WhilePausedTheDirectionKeepsItsValueInBothModes) {
    cameraAt("camera1", V2f(0.0f, 0.0f));
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        Node::destroyAll();
        MouseDirection* m = pointer(relative, 0.0f);
        moveTo(1000, 600);
        const V2f before = m->direction;
        engine.setPaused(true);
        moveTo(1500, 100);
        moveTo(200, 800);
        EXPECT_EQ(before, m->direction);
        engine.setPaused(false);
        // In absolute mode the offset is now (140, 60) instead of (40, 60). In relative mode this
        // frame adds (900, -200), the way from the last paused position, so the value changes from
        // any start.
        moveTo(1100, 600);
        EXPECT_NE(before, m->direction) << "it follows again once the pause ends";
    }
}

TEST_F(MouseDirectionTest, TheTargetsAreThePointTheDirectionPointsAtInWorldAndUiSpace) {
    Camera2D* camera = cameraAt("camera1", V2f(0.0f, 0.0f));
    const V2f pixel = camera->pixelSize();
    const V2f at(-20.0f, 10.0f);
    MouseDirection* m = pointer(true, 0.0f, at);
    m->direction = V2f(0.0f, 0.0f);
    const V2f still = property(m, "targetPosition");
    EXPECT_NEAR(at.x, still.x, pixel.x);
    EXPECT_NEAR(at.y, still.y, pixel.y);

    // No frame runs between this assignment and the reads below, so the targets are worked out
    // from the direction when they are asked for.
    m->direction = V2f(100.0f, -50.0f);
    const V2f world = property(m, "targetPosition");
    // The direction is in pixels and the world target in world units, so each axis is multiplied
    // by the size of a pixel. The UI target below is already in pixels and adds the direction
    // unscaled.
    EXPECT_NEAR(at.x + 100.0f * pixel.x, world.x, pixel.x);
    EXPECT_NEAR(at.y - 50.0f * pixel.y, world.y, pixel.y);
    const V2f ui = property(m, "targetPositionUI");
    const V2f nodeUi = camera->worldToUi(at);
    EXPECT_TRUE(near2(ui, nodeUi + V2f(100.0f, -50.0f), 1e-3f));
    EXPECT_NEAR(at.x / pixel.x, nodeUi.x, 0.5f) << "UI pixels count from the view's centre";
}

TEST_F(MouseDirectionTest, VisibleDrawsOneRedLineAFrameFromTheNodeToTheTarget) {
    debugMaterials();
    Camera2D* camera = cameraAt("camera1", V2f(0.0f, 0.0f));
    MouseDirection* m = pointer(true, 0.0f, V2f(5.0f, 5.0f));
    m->visible = true;
    m->direction = V2f(40.0f, 0.0f);
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        SCOPED_TRACE(frameNumber);
        inputFrame();
        const std::vector<QueuedDebugDraw> draws = queuedDraws(*camera);
        ASSERT_EQ(1u, draws.size());
        const QueuedDebugDraw& line = draws[0];
        ASSERT_EQ(2u, line.vertexCount());
        EXPECT_TRUE(near2(line.point(0), V2f(5.0f, 5.0f)));
        EXPECT_TRUE(near2(line.point(1), m->targetPosition()));
        EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 1.0f), line.vertexColour(0));
        // Empties the queue, so the count of one in the second round belongs to that frame alone.
        RenderManager::instance().resetBatches();
    }
    m->visible = false;
    inputFrame();
    EXPECT_TRUE(queuedDraws(*camera).empty());
}

TEST_F(MouseDirectionTest, WithoutAGameCameraAbsoluteModeKeepsItsValueAndTheTargetsAreTheNode) {
    // A camera under another name than "camera1" doesn't count as the game camera, although one
    // exists in the scene.
    cameraAt("sideCamera", V2f(0.0f, 0.0f));
    const V2f at(3.0f, 4.0f);
    MouseDirection* absolute = pointer(false, 0.0f, at);
    absolute->direction = V2f(7.0f, 8.0f);
    // Drawing is switched on as well, so the frame also goes through the debug line without a game
    // camera.
    absolute->visible = true;
    moveTo(1500, 900);
    EXPECT_EQ(V2f(7.0f, 8.0f), absolute->direction);
    EXPECT_EQ(at, property(absolute, "targetPosition"));
    EXPECT_EQ(at, property(absolute, "targetPositionUI"));

    Node::destroyAll();
    MouseDirection* relative = pointer(true, 0.0f, at);
    relative->direction = V2f(0.0f, 0.0f);
    // The input manager still holds (1500, 900) from the move above, so the motion is (30, -20).
    // Relative mode needs no camera for it.
    moveTo(1530, 880);
    EXPECT_EQ(V2f(30.0f, -20.0f), relative->direction);
}

} // namespace
} // namespace KestraneTest
