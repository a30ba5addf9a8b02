// PointOfInterest: the weight of its node by the visitor's distance, the
// weights it takes from the other tracked nodes, and its scale.
#include <gtest/gtest.h>
#include <cmath>
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"
#include "components/motion/Path.h"
#include "components/rendering/PointOfInterest.h"
#include "graphics/CameraTrackingSupport.h"
#include "support/EditorRows.h"

namespace KestraneTest {
namespace {

// Stages one point of interest with its trigger, visitors and a camera, and checks how visits and
// scaling change the weights of the camera's tracked nodes. No physics contact is needed, because
// visit() places the visitor and sends onEnter itself. point() has to run before visit() and
// ownWeight(), since it fills the poi member they use. After a visit the tests step a frame before
// they read weights by distance, while after onExit the weights are read at once.
class PointOfInterestTest : public CameraTrackingFixture {
protected:
    void SetUp() override {
        CameraTrackingFixture::SetUp();
        camera = addCamera("camera1");
    }
    // A point of interest at the position whose trigger's fixture is a
    // square of side 20 (radius 10) from the path of its child "area".
    PointOfInterest* point(const PointOfInterest::Def& def, const V2f& at = V2f(0.0f, 0.0f)) {
        // The build order follows the references: the path exists before the fixture that names
        // its node, and the body and fixture before the trigger and the point. Each call
        // overwrites poi, so the helpers act on the latest point.
        poi = make("poi");
        poi->setPosition(at);
        Node* area = make("area", poi);
        Path::Def square;
        square.points = {V2f(-10.0f, -10.0f), V2f(10.0f, -10.0f), V2f(10.0f, 10.0f), V2f(-10.0f, 10.0f)};
        load<Path>(area, square);
        addTo<Box2dBody>(poi);
        Box2dFixture::Def shape;
        shape.sensor = true;
        shape.pathNode = Symbol("area");
        load<Box2dFixture>(poi, shape);
        addTo<Trigger>(poi);
        PointOfInterest* made = load<PointOfInterest>(poi, def);
        startScene(poi);
        return made;
    }
    static PointOfInterest::Def defaults() { return PointOfInterest::Def(); }
    // The visitor comes in and stands at the distance from the point.
    void visit(Node* visitor, f32 distance) {
        // The position is set first, so the visitor already stands in place when the event
        // arrives. The offset is along x alone, which makes the given number the distance itself.
        visitor->setPosition(poi->position() + V2f(distance, 0.0f));
        sendNodeEvent(poi, "onEnter", visitor);
    }
    f32 ownWeight() const {
        Camera2D::TrackedNode* entry = camera->findTrackedNode(poi);
        // -1 means the camera has no entry for the node, which keeps that case apart from a
        // tracked node at weight 0.
        return entry ? entry->weight : -1.0f;
    }
    f32 weightOf(Node* node) const {
        Camera2D::TrackedNode* entry = camera->findTrackedNode(node);
        return entry ? entry->weight : -1.0f;
    }
    // The player's bird, tracked at weight 1.
    Node* player() {
        Node* bird = make("bird");
        bird->setPosition(V2f(-50.0f, 0.0f));
        camera->trackNode(bird, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 1.0f, 0.0f, -1.0f);
        return bird;
    }

    Camera2D* camera = nullptr;
    Node* poi = nullptr;
};

// 1/32 has an exact binary form, so 16 of these frames add up to 0.5 s and 32 to 1 s without
// rounding.
constexpr f64 interestFrameTime = 1.0 / 32.0;

TEST_F(PointOfInterestTest, TheWeightGrowsFromTheRimToTheInnerCircle) {
    struct Case {
        f32 distance;
        f32 fallOff;
        f32 weight;
    };
    // With radius 10 the expected weights fit (10 - distance) / 8.5, held between 0 and 1 and
    // raised to fallOff: 5.75 gives 4.25 / 8.5 = 0.5, and fallOff 2 squares that to 0.25. From 1.5
    // inwards the weight is full.
    const Case cases[] = {
        {12.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f},  {5.75f, 1.0f, 0.5f},
        {1.5f, 1.0f, 1.0f},  {0.5f, 1.0f, 1.0f},   {5.75f, 2.0f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " fallOff " << c.fallOff);
        Node::destroyAll();
        // The camera outlives the nodes, so its list is emptied by hand and no case finds an entry
        // of the point before it.
        camera->trackedNodes.clear();
        PointOfInterest::Def def;
        def.fallOff = c.fallOff;
        PointOfInterest* made = point(def, V2f(30.0f, 20.0f));
        ASSERT_FLOAT_EQ(10.0f, made->radius());
        Node* bird = make("bird");
        visit(bird, c.distance);
        // The event decides this, not the distance: at 12 the visitor is beyond the rim and still
        // counts, with weight 0.
        EXPECT_TRUE(made->isInteresting());
        step(interestFrameTime);
        EXPECT_NEAR(c.weight, ownWeight(), 1e-5f);
    }
}

TEST_F(PointOfInterestTest, FullControlSharesTheCameraWithThePlayerAndGivesItBackOnExit) {
    Node* bird = player();
    PointOfInterest::Def def;
    def.fullControl = true;
    point(def, V2f(50.0f, 0.0f));
    visit(bird, 5.75f);
    step(interestFrameTime);
    EXPECT_NEAR(0.5f, weightOf(bird), 1e-5f);
    EXPECT_NEAR(0.5f, ownWeight(), 1e-5f);
    // Equal weights put the target at the mean: the bird at x 55.75 and the point at 50 give
    // 52.875.
    EXPECT_TRUE(near2(camera->targetPosition, (bird->position() + poi->position()) * 0.5f, 1e-3f))
        << "halfway between the two";

    bird->setPosition(poi->position());
    step(interestFrameTime);
    EXPECT_NEAR(0.0f, weightOf(bird), 1e-5f) << "the centre belongs to the point";
    EXPECT_NEAR(1.0f, ownWeight(), 1e-5f);

    sendNodeEvent(poi, "onExit", bird);
    EXPECT_EQ(1.0f, weightOf(bird));
    // 0 and not -1: the point keeps its entry in the camera's list after the exit, only without
    // weight.
    EXPECT_EQ(0.0f, ownWeight());
    step(interestFrameTime);
    EXPECT_EQ(1.0f, weightOf(bird)) << "no visitor: nothing changes any more";
}

TEST_F(PointOfInterestTest, MinimizeAndMaximizeScaleOverTheDurationAndDeathSlowsThem) {
    PointOfInterest* made = point(defaults());
    EXPECT_EQ(1.0f, made->scale());
    sendNodeEvent(poi, "minimize", nullptr);
    // 16 steps are 0.5 s, half of the default duration of 1 s.
    steps(16, interestFrameTime);
    EXPECT_FLOAT_EQ(0.5f, made->scale());
    steps(16, interestFrameTime);
    EXPECT_EQ(0.0f, made->scale());
    sendNodeEvent(poi, "maximize", nullptr);
    steps(32, interestFrameTime);
    EXPECT_EQ(1.0f, made->scale());

    sendGlobalEvent("playerDied", nullptr);
    // 32 steps are 1 s of the 1.5 s, which leaves a third. The 17 steps after them run one past
    // the end, so rounding cannot leave a remainder above 0.
    steps(32, interestFrameTime);
    EXPECT_NEAR(1.0f / 3.0f, made->scale(), 1e-5f) << "death minimizes over 1.5 s";
    steps(17, interestFrameTime);
    EXPECT_EQ(0.0f, made->scale());
    sendNodeEvent(poi, "maximize", nullptr);
    steps(24, interestFrameTime);
    EXPECT_FLOAT_EQ(0.5f, made->scale()) << "1.5 s from then on";

    // The scale multiplies the point's own weight.
    Node* bird = make("bird");
    // At distance 0 the unscaled weight is 1, so the point's weight has to equal the scale, which
    // the next step moves on to 25/48.
    visit(bird, 0.0f);
    step(interestFrameTime);
    EXPECT_NEAR(made->scale(), ownWeight(), 1e-5f);
}

TEST_F(PointOfInterestTest, KeepInViewPinsThePointToTheCentre) {
    PointOfInterest::Def def;
    def.keepInView = true;
    // With no weight of its own the point cannot win by the balance of weights against the bird's
    // 1; the camera has to be held there by forceSafeFrame.
    def.weight = 0.0f;
    point(def, V2f(300.0f, 40.0f));
    Node* bird = make("bird");
    camera->trackNode(bird, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 1.0f, 0.0f, -1.0f);
    visit(bird, 8.0f);
    EXPECT_EQ(1.0f, camera->findTrackedNode(poi)->forceSafeFrame);
    step(interestFrameTime);
    EXPECT_TRUE(near2(camera->position, V2f(300.0f, 40.0f)));
}

TEST_F(PointOfInterestTest, WithoutAGameCameraItOnlyScales) {
    ::testing::internal::CaptureStdout();
    RenderManager::instance().clearCameras();
    ::testing::internal::GetCapturedStdout();
    // The new camera has another name, so a camera exists but the point does not use it: one
    // editor row appears, nothing is tracked, and the scale still runs.
    camera = addCamera("camera2");
    PointOfInterest* made = point(defaults());
    EXPECT_EQ(1u, KestraneTest::editorRowCount());
    Node* bird = make("bird");
    visit(bird, 2.0f);
    sendNodeEvent(poi, "minimize", nullptr);
    step(interestFrameTime);
    sendNodeEvent(poi, "onExit", bird);
    EXPECT_TRUE(camera->trackedNodes.empty());
    EXPECT_LT(made->scale(), 1.0f);
}

// The visitor is held by handle: one destroyed inside the area (a spawned
// creature, a collected object) counts as having left.
TEST_F(PointOfInterestTest, AVisitorDestroyedInsideCountsAsGone) {
    Node* bird = player();
    PointOfInterest::Def def;
    def.fullControl = true;
    PointOfInterest* made = point(def);
    Node* visitor = make("creature");
    visit(visitor, 1.0f);
    step(interestFrameTime);
    // At distance 1 the creature is within the inner circle, so the point takes the full weight
    // and the player's drops to 0.
    ASSERT_EQ(0.0f, weightOf(bird));
    Node::destroy(visitor, false);
    Node* newcomer = make("pebble");
    ASSERT_EQ(visitor, newcomer) << "the pool hands out the freed slot again";
    // The newcomer has the visitor's old address and stands at the centre, so a plain pointer
    // would still pass for a visitor there.
    newcomer->setPosition(poi->position());
    step(interestFrameTime);
    EXPECT_FALSE(made->isInteresting());
    EXPECT_EQ(0.0f, ownWeight());
    EXPECT_EQ(1.0f, weightOf(bird)) << "the others get their weights back";
}

// Saved entries are held by handle: a node gone since the visitor came is
// skipped, and the node that takes its pool slot gets nothing of it.
TEST_F(PointOfInterestTest, ASavedEntryWhoseNodeIsGoneIsSkipped) {
    Node* bird = player();
    Node* shard = make("shard");
    // 0.8 differs from the weights of the other nodes, so it would be recognised if it turned up
    // on the newcomer.
    camera->trackNode(shard, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 0.8f, 0.0f, -1.0f);
    PointOfInterest::Def def;
    def.fullControl = true;
    point(def);
    visit(bird, 1.0f);
    step(interestFrameTime);
    Node::destroy(shard, false);
    Node* newcomer = make("spark");
    ASSERT_EQ(shard, newcomer) << "the pool hands out the freed slot again";
    camera->trackNode(newcomer, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 0.0f, 0.0f, -1.0f);
    step(interestFrameTime);
    EXPECT_EQ(0.0f, weightOf(newcomer)) << "not steered as the shard was";
    // The exit gives saved weights back: the bird returns to 1, while the shard's 0.8 has no
    // living node to go to.
    sendNodeEvent(poi, "onExit", bird);
    EXPECT_EQ(0.0f, weightOf(newcomer)) << "and not given the shard's weight";
    EXPECT_EQ(1.0f, weightOf(bird));
}

} // namespace
} // namespace KestraneTest
