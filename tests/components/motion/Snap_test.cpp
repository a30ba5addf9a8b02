// Snap: the reference area, the stretch pass and the placing pass.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "MotionTestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/Snap.h"
#include "graphics/RenderManager.h"
#include "graphics/Camera2D.h"

namespace KestraneTest {

// Nodes with boxes, and on request one camera that the fixture owns. The render manager's list
// holds plain pointers to cameras, so a test that adds one of its own must take it out before it
// dies.
class SnapTest : public MotionFixture {
protected:
    void TearDown() override {
        // The list is emptied before the camera is freed, so that it does not keep a pointer to a
        // dead camera.
        RenderManager::instance().cameraList().clear();
        camera.reset();
        MotionFixture::TearDown();
    }
    static NodeBox* box(Node* node, V2f size) {
        NodeBox* spatial = addTo<NodeBox>(node);
        spatial->setSize(size);
        return spatial;
    }
    // Adds a camera with a 1920 x 1080 viewport at the end of the list. Call it once per test: a
    // second call would free the first camera while the list still points to it.
    Camera2D* addCamera() {
        camera = std::make_unique<Camera2D>("camera1");
        camera->viewportRect = glm::ivec4(0, 0, 1920, 1080);
        RenderManager::instance().cameraList().push_back(camera.get());
        return camera.get();
    }
    std::unique_ptr<Camera2D> camera;
};

TEST_F(SnapTest, DefaultsPlaceAtTheOriginAndKeepSizes) {
    Node* node = make("node");
    // A start away from the origin shows that the placing replaces the position and does not add
    // to it.
    node->setPosition(V2f(5.0f, 7.0f));
    node->setScale(V2f(1.5f, 0.5f));
    NodeBox* spatial = box(node, V2f(100.0f, 50.0f));
    load<Snap>(node, Snap::Def());
    startScene(node);
    EXPECT_EQ(node->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(node->scale(), V2f(1.5f, 0.5f));
    EXPECT_EQ(spatial->size(), V2f(100.0f, 50.0f));
}

TEST_F(SnapTest, ScreenSpaceLayerPlacesAgainstTheViewport) {
    addCamera();
    Node* node = make("node");
    node->setLayer(49);
    box(node, V2f(100.0f, 50.0f));
    Snap::Def def;
    def.direction = V2f(-0.5f, 0.5f);
    def.alignment = Geometry::TopLeft;
    def.offset = V2f(10.0f, -10.0f);
    load<Snap>(node, def);
    startScene(node);
    // Three terms add up on each axis. The direction picks a point of the viewport, -0.5 * 1920 =
    // -960 and 0.5 * 1080 = 540; the alignment shifts by half the box, -50 and 25; the offset adds
    // 10 and -10. The node ends at (-1000, 555).
    EXPECT_TRUE(near2(node->position(), V2f(-960.0f - 50.0f + 10.0f, 540.0f + 25.0f - 10.0f)));
}

// Each of the nine alignments shifts a 100 x 50 box by half its width and
// height its own way from the placed point (0, 0).
TEST_F(SnapTest, EveryAlignmentShiftsByHalfTheBoxItsOwnWay) {
    struct Case {
        Geometry::Alignment alignment;
        V2f expected;
    };
    const Case cases[] = {
        {Geometry::Center, V2f(0.0f, 0.0f)},        {Geometry::Left, V2f(-50.0f, 0.0f)},
        {Geometry::Top, V2f(0.0f, 25.0f)},          {Geometry::Right, V2f(50.0f, 0.0f)},
        {Geometry::Bottom, V2f(0.0f, -25.0f)},      {Geometry::TopLeft, V2f(-50.0f, 25.0f)},
        {Geometry::TopRight, V2f(50.0f, 25.0f)},    {Geometry::BottomLeft, V2f(-50.0f, -25.0f)},
        {Geometry::BottomRight, V2f(50.0f, -25.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Node::destroyAll();
        Node* node = make("node");
        // The node does not start at the origin, so that the centred case, which expects (0, 0),
        // cannot pass without a placing.
        node->setPosition(V2f(5.0f, 7.0f));
        box(node, V2f(100.0f, 50.0f));
        Snap::Def def;
        def.alignment = c.alignment;
        load<Snap>(node, def);
        startScene(node);
        EXPECT_TRUE(near2(node->position(), c.expected));
    }
}

// Two cameras draw the screen-space layer; the secondary one comes first in
// the list. The reference area is the viewport of the layer's camera.
TEST_F(SnapTest, TheReferenceIsTheLayersCameraNotASecondaryOne) {
    auto secondary = std::make_unique<Camera2D>("camera2");
    secondary->secondary = true;
    secondary->viewportRect = glm::ivec4(0, 0, 800, 600);
    RenderManager::instance().cameraList().push_back(secondary.get());
    addCamera();
    Node* node = make("node");
    node->setLayer(49);
    box(node, V2f(100.0f, 50.0f));
    Snap::Def def;
    def.direction = V2f(0.5f, 0.5f);
    load<Snap>(node, def);
    startScene(node);
    // Half of 1920 x 1080. The secondary camera's 800 x 600 would have given (400, 300).
    EXPECT_TRUE(near2(node->position(), V2f(960.0f, 540.0f)));
    // The secondary camera is a local and dies at the end of this body, before TearDown() runs, so
    // the list has to be emptied here.
    RenderManager::instance().cameraList().clear();
}

TEST_F(SnapTest, StretchToTheParentKeepsTheAspect) {
    Node* parent = make("parent");
    box(parent, V2f(400.0f, 300.0f));
    Node* child = make("child", parent);
    NodeBox* sprite = box(child, V2f(100.0f, 50.0f));
    Snap::Def def;
    def.stretchX = Stretch::Max;
    def.stretchY = Stretch::Relative;
    load<Snap>(child, def);
    startScene(parent);
    // The width takes the parent's 400. The height then follows from the box's own 100 : 50, which
    // gives 200 and not the parent's 300.
    EXPECT_TRUE(near2(sprite->size(), V2f(400.0f, 200.0f)));
}

TEST_F(SnapTest, SizesWithoutAnAspectStayFinite) {
    struct Case {
        V2f size;
        i32 stretchX, stretchY;
        V2f expected;
    };
    // A relative length follows the other one through the box's aspect, and a zero side leaves no
    // ratio to use. In the first two cases the relative side then keeps its old length, 50 or 100.
    // In the last the height becomes half of 300 and the width stays 0.
    const Case cases[] = {
        {V2f(0.0f, 50.0f), Stretch::Max, Stretch::Relative, V2f(400.0f, 50.0f)},
        {V2f(100.0f, 0.0f), Stretch::Relative, Stretch::Max, V2f(100.0f, 300.0f)},
        {V2f(0.0f, 0.0f), Stretch::Relative, Stretch::Half, V2f(0.0f, 150.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.x);
        Node::destroyAll();
        Node* parent = make("parent");
        box(parent, V2f(400.0f, 300.0f));
        Node* child = make("child", parent);
        NodeBox* sprite = box(child, c.size);
        Snap::Def def;
        def.stretchX = c.stretchX;
        def.stretchY = c.stretchY;
        load<Snap>(child, def);
        startScene(parent);
        EXPECT_TRUE(near2(sprite->size(), c.expected));
        // A division by the zero side would give an infinite or undefined number, which could
        // spread from the size into the bounds and the position, so these are checked too.
        const Rect2f& bounds = child->getWorldBounds();
        EXPECT_TRUE(std::isfinite(bounds.minX) && std::isfinite(bounds.maxX) && std::isfinite(bounds.minY) &&
                    std::isfinite(bounds.maxY));
        EXPECT_TRUE(std::isfinite(child->position().x) && std::isfinite(child->position().y));
    }
}

TEST_F(SnapTest, EverySnapOfATreeRunsBothPasses) {
    // "fixed" keeps the lengths, so only the padding acts: 2 per pass.
    for (const u32 snaps : {1u, 2u, 3u}) {
        SCOPED_TRACE(snaps);
        Node::destroyAll();
        Node* root = make("root");
        box(root, V2f(400.0f, 300.0f));
        Node* child = make("child", root);
        NodeBox* sprite = box(child, V2f(100.0f, 50.0f));
        Snap::Def fixed;
        fixed.stretchX = Stretch::Fixed;
        fixed.stretchY = Stretch::Fixed;
        fixed.padding = V2f(2.0f, 2.0f);
        load<Snap>(child, fixed);
        // The further snaps sit on the root with default settings. They do not resize anything
        // themselves, but each one's run passes over the child again.
        for (u32 i = 1; i < snaps; ++i) load<Snap>(root, Snap::Def());
        startScene(root);
        // With three snaps the child is padded three times: 100 x 50 becomes 94 x 44.
        const f32 shrink = 2.0f * static_cast<f32>(snaps);
        EXPECT_TRUE(near2(sprite->size(), V2f(100.0f - shrink, 50.0f - shrink)));
    }
}

TEST_F(SnapTest, FixedStretchScalesDesignToCameraResolution) {
    Camera2D* cam = addCamera();
    cam->resolution = V2u(960, 540);
    Node* node = make("node");
    node->setLayer(49);
    Snap* snap = load<Snap>(node, Snap::Def());
    startScene(node);
    // Set after the start, so that the direct call below is the first pass to use these values.
    // The scale is the design resolution over the camera's: 1920 / 960 = 2 and 1080 / 540 = 2.
    snap->stretch = Stretch::Fixed;
    snap->designResolution = V2f(1920.0f, 1080.0f);
    Snap::stretchTree(node);
    EXPECT_EQ(node->scale(), V2f(2.0f, 2.0f));

    // Without a camera for the layer the scale is left alone.
    node->setScale(V2f(1.0f, 1.0f));
    // Hiding layer 49 leaves the node without a camera. The 1 has to be 64 bits wide before the
    // shift, since bit 49 does not fit in 32 bits.
    cam->hiddenLayers = u64(1) << 49;
    Snap::stretchTree(node);
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
}

TEST_F(SnapTest, PhysicalNodeEndsWithItsBodyOnThePlace) {
    Node* node = make("node");
    Box2dBody* body = addTo<Box2dBody>(node);
    box(node, V2f(10.0f, 10.0f));
    Snap* snap = load<Snap>(node, Snap::Def());
    startScene(node);
    snap->referenceSize = V2f(200.0f, 100.0f);
    snap->direction = V2f(0.25f, -0.5f);
    // The start has already placed the node with the defaults, so the action is invoked again for
    // the new values: 200 * 0.25 = 50 and 100 * -0.5 = -50.
    snap->findProperty("snap")->invoke(snap);
    EXPECT_EQ(node->position(), V2f(50.0f, -50.0f));
    // No physics step runs in between, so the placing itself must have moved the body.
    EXPECT_EQ(body->position(), V2f(50.0f, -50.0f));
}

} // namespace KestraneTest
