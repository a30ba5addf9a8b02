// Node transforms, decomposition, bounds, visibility, spatial searches and
// the switch of physical nodes between simulation and Box2D edit mode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "graphics/RenderManager.h"
#include "core/NodePhysicsLink.h"
#include "core/NodeTestSupport.h"
#include "utils/MathConstants.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using NodeTransformTest = NodeFixture;
using namespace TUL::MathUtils;

// Compares each component on its own, so a failure names x or y. The default tolerance leaves room
// for the rounding of sines, cosines and matrix products; exact results use EXPECT_EQ instead.
void expectNear(const V2f& actual, const V2f& expected, f32 tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// False as soon as either component is NaN or infinite, which is what a division by a zero scale
// or determinant would leave behind.
bool finite(const V2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

TEST_F(NodeTransformTest, LocalTransformAppliesTranslationRotationShearScaleInThatOrder) {
    Node* node = make("node");
    node->setPosition(V2f(10.0f, 0.0f));
    node->setRotation(Math::pi / 2.0f);
    node->setScale(V2f(2.0f, 1.0f));
    // Traced from the right: the scale takes (1, 0) to (2, 0), the quarter turn to (0, 2), the
    // translation to (10, 2). Turning before scaling would give (10, 1), because the x scale would
    // then miss the point.
    expectNear(node->localToWorld(V2f(1.0f, 0.0f)), V2f(10.0f, 2.0f));

    // Scale acts on a point before the shear.
    Node* sheared = make("sheared");
    sheared->setShear(V2f(1.0f, 0.0f));
    sheared->setScale(V2f(2.0f, 3.0f));
    // The scale makes (0, 1) into (0, 3), then the shear adds 1 * y to x, giving (3, 3). With the
    // shear first the result would be (2, 3). The next line runs the same numbers backwards
    // through the inverse.
    expectNear(sheared->localToWorld(V2f(0.0f, 1.0f)), V2f(3.0f, 3.0f));
    expectNear(sheared->worldToLocal(V2f(3.0f, 3.0f)), V2f(0.0f, 1.0f));
}

TEST_F(NodeTransformTest, ChildrenFollowTheirParentOnlyWhenTheyUseItsTransform) {
    Node* parent = make("parent");
    Node* follower = make("follower", parent);
    Node* loose = make("loose", parent);
    loose->setUseParentTransform(false);
    follower->setPosition(V2f(1.0f, 0.0f));
    loose->setPosition(V2f(1.0f, 0.0f));
    loose->setRotation(0.5f);
    parent->setPosition(V2f(5.0f, 5.0f));
    parent->setRotation(Math::pi);
    // Half a turn takes the follower's (1, 0) to (-1, 0), and the parent's (5, 5) brings it to (4,
    // 5). The loose child reads its own fields as world values, so the parent's later move and
    // turn leave it at (1, 0).
    expectNear(follower->worldPosition(), V2f(4.0f, 5.0f));
    expectNear(loose->worldPosition(), V2f(1.0f, 0.0f));
    EXPECT_NEAR(loose->worldRotation(), 0.5f, 1e-6f);
    // At half a turn the sine is a rounding remnant of either sign, so a rotation read back from
    // the matrix can be +pi or -pi. Comparing the magnitude accepts both.
    EXPECT_NEAR(std::fabs(follower->worldRotation()), Math::pi, 1e-5f);
    // A root reports its own rotation, not one wrapped by atan2.
    parent->setRotation(7.0f);
    // 7 is more than a full turn; taken from a matrix it would come back as about 0.717. The exact
    // comparison shows that the stored value is returned.
    EXPECT_EQ(parent->worldRotation(), 7.0f);
    EXPECT_EQ(parent->worldScale(), V2f(1.0f, 1.0f));
}

// The same six floats, bit for bit (the sign of a zero included).
bool sameBits(const M23f& a, const M23f& b) {
    // Comparing floats with == would treat +0 and -0 as equal and hide the very difference the
    // next test looks for. The compare reads six consecutive floats from each matrix.
    return std::memcmp(m23Data(a), m23Data(b), 6 * sizeof(f32)) == 0;
}

// A node whose rotation changes again and again, its world matrix asked for
// each time, has the matrix of a node that was given the last rotation
// straight away. The parent's mirrored y axis makes the sign of a zero sine
// reach the child's matrix, so +0 and -0 must be told apart.
TEST_F(NodeTransformTest, WorldMatrixFollowsEveryRotationChange) {
    Node* parent = make("parent");
    parent->setPosition(V2f(3.0f, -2.0f));
    parent->setScale(V2f(1.0f, -1.0f));
    // The order matters. 0 followed by -0 compares equal with ==, so a cache that decides that way
    // would keep the old matrix. The repeated 0.5 covers setting an unchanged value, and the later
    // 0 and -0 come after real turns, when a stale sine would show.
    const std::vector<f32> rotations = {0.0f, -0.0f, 0.5f, 0.5f, -1.25f, 0.0f, Math::pi, -0.0f, 7.0f};
    Node* moving = make("moving", parent);
    moving->setPosition(V2f(1.0f, 2.0f));
    int step = 0;
    for (f32 rotation : rotations) {
        SCOPED_TRACE(testing::Message() << "step " << step++ << ", rotation " << rotation);
        moving->setRotation(rotation);
        // Kept as a copy, so nothing computed for the fresh node below can change the matrix under
        // comparison.
        const M23f seen = moving->worldTransform();
        // Never used before in this pool: nothing cached in it.
        Node* fresh = make("fresh", parent);
        // Must get the same position and parent as the moving node, leaving the history of
        // rotations as the one difference. The fresh nodes aren't destroyed inside the loop, since
        // a freed record would be handed out again; nine of them, the parent and the moving node
        // fit the pool of 64.
        fresh->setPosition(V2f(1.0f, 2.0f));
        fresh->setRotation(rotation);
        EXPECT_TRUE(sameBits(seen, fresh->worldTransform()));
        // The local composition alone, on a matrix of its own.
        M23f a = m23(0.5f, -0.0f, -0.0f, 2.0f, 1.0f, 1.0f), b = a;
        // The matrix is changed in place, so each node gets its own copy of the same start. Its
        // negative zeros let a wrong sign of zero in the local composition show up too.
        moving->applyLocalTransform(a);
        fresh->applyLocalTransform(b);
        EXPECT_TRUE(sameBits(a, b));
    }
    // A record that held a turned node starts its next node unturned.
    Node* turned = make("turned");
    turned->setRotation(0.75f);
    // Asks for the matrix so that anything the record caches for the 0.75 turn is filled in before
    // the node is destroyed.
    turned->worldTransform();
    Node::destroy(turned, false);
    Node* next = make("next");
    // The check below means something only if the pool gave out the same record again, hence an
    // assertion that ends the test otherwise.
    ASSERT_EQ(next, turned);
    EXPECT_TRUE(sameBits(next->worldTransform(), m23Identity()));
}

TEST_F(NodeTransformTest, DecompositionOfTheWorldMatrix) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    parent->setRotation(0.25f);
    parent->setScale(V2f(2.0f, 3.0f));
    child->setShear(V2f(0.5f, 0.0f));
    // Uniform parent scale keeps the child's shear a pure x shear.
    parent->setScale(V2f(2.0f, 2.0f));
    // The parent contributes a turn of 0.25 and a scale of 2 on both axes. A uniform scale can
    // change places with the shear, so 0.5 comes back unchanged; with a parent scale of (2, 3) the
    // same matrix product would hold a shear of 1/3.
    EXPECT_NEAR(child->worldRotation(), 0.25f, 1e-5f);
    expectNear(child->worldScale(), V2f(2.0f, 2.0f));
    EXPECT_NEAR(child->worldShear(), 0.5f, 1e-5f);
}

TEST_F(NodeTransformTest, SetLocalTransformDecomposesAndRoundTrips) {
    Node* source = make("source");
    source->setPosition(V2f(3.0f, -2.0f));
    source->setRotation(1.0f);
    source->setShear(V2f(0.75f, 0.0f));
    source->setScale(V2f(2.0f, 0.5f));
    M23f m = m23Identity();
    // Starting from the identity leaves the node's local matrix alone in m, which the target then
    // has to take apart into the same position, rotation, shear and scale.
    source->applyLocalTransform(m);
    Node* target = make("target");
    target->setLocalTransform(m);
    expectNear(target->position(), V2f(3.0f, -2.0f));
    EXPECT_NEAR(target->rotation(), 1.0f, 1e-5f);
    expectNear(target->shear(), V2f(0.75f, 0.0f));
    expectNear(target->scale(), V2f(2.0f, 0.5f));

    // A mirroring matrix gives a negative y scale, not a turn by pi.
    target->setLocalTransform(m23(1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f));
    // A half turn with an x scale of -1 describes the same matrix, so the decomposition has to
    // choose. The rule checked here is that the x scale stays positive and the y scale carries the
    // mirror.
    EXPECT_NEAR(target->rotation(), 0.0f, 1e-6f);
    expectNear(target->scale(), V2f(1.0f, -1.0f));

    M33f m33(1.0f);
    // The first index picks the column, so the translation sits in m33[2], not in the last element
    // of each column.
    m33[2][0] = 4.0f;
    m33[2][1] = 5.0f;
    target->setLocalTransformM33f(m33);
    expectNear(target->position(), V2f(4.0f, 5.0f));
    expectNear(target->scale(), V2f(1.0f, 1.0f));
}

TEST_F(NodeTransformTest, ZeroScaleKeepsEverythingFinite) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    NodeBox* box = addTo<NodeBox>(child);
    box->setSize(V2f(2.0f, 2.0f));
    parent->setRotation(0.3f);
    child->setPosition(V2f(1.0f, 1.0f));
    // Both reads happen while the matrix can still be inverted, so that a valid rotation and
    // inverse have been computed before the scale collapses.
    const f32 rotationBefore = child->worldRotation();
    parent->getInverseWorldTransform();

    parent->setScale(V2f(0.0f, 0.0f));
    // With a zero scale the world matrix holds no direction, and atan2(0, 0) would report 0. The
    // child is expected to keep the last rotation it reported, bit for bit, so a parent shrunk to
    // nothing doesn't make it snap round.
    EXPECT_EQ(child->worldRotation(), rotationBefore);
    EXPECT_TRUE(finite(child->worldScale()));
    EXPECT_TRUE(std::isfinite(child->worldShear()));
    EXPECT_TRUE(finite(child->worldToLocal(V2f(3.0f, 4.0f))));
    EXPECT_TRUE(finite(parent->worldToLocal(V2f(3.0f, 4.0f))));
    const Rect2f bounds = parent->getWorldBounds();
    EXPECT_TRUE(std::isfinite(bounds.minX) && std::isfinite(bounds.minY) && std::isfinite(bounds.maxX) &&
                std::isfinite(bounds.maxY));

    parent->setScale(V2f(0.0f, 1.0f));
    // Only the x axis collapses here. Its scale has to be exactly 0, while the y scale, whose
    // derivation may divide by the x length, still has to be finite.
    EXPECT_EQ(child->worldScale().x, 0.0f);
    EXPECT_TRUE(finite(child->worldScale()));

    // Decomposing a degenerate matrix into the local fields stays finite.
    Node* target = make("target");
    // A start value other than 0 tells a kept rotation from one reset by the all-zero matrix
    // below. Position and scale are still taken from that matrix; the rotation, which it can't
    // supply, stays at 0.5.
    target->setRotation(0.5f);
    target->setLocalTransform(m23(0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 3.0f));
    expectNear(target->position(), V2f(2.0f, 3.0f));
    EXPECT_EQ(target->rotation(), 0.5f);
    expectNear(target->scale(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(finite(target->shear()));
}

// A mirrored world matrix decomposes with the mirror in the y scale, the
// rotation carrying the rest; an unmirrored one keeps both scales positive.
TEST_F(NodeTransformTest, DecompositionKeepsTheMirrorSign) {
    const struct {
        V2f parentScale;
        f32 rotation;
        V2f scale;
    } cases[] = {{{2.0f, 3.0f}, 0.0f, {2.0f, 3.0f}},
                 {{1.0f, -2.0f}, 0.0f, {1.0f, -2.0f}},
                 {{-1.0f, 2.0f}, Math::pi, {1.0f, -2.0f}},
                 {{-2.0f, -3.0f}, Math::pi, {2.0f, 3.0f}}};
    // Expected values follow from rewriting the parent scale with a positive x. For example (-1,
    // 2) equals a half turn after (1, -2), so the mirror moves to y, while (-2, -3) equals a half
    // turn after (2, 3) and has no mirror left. The sign of the half turn is left open.
    for (const auto& c : cases) {
        Node* parent = make("parent");
        Node* child = make("child", parent);
        parent->setScale(c.parentScale);
        EXPECT_NEAR(std::fabs(child->worldRotation()), c.rotation, 1e-5f) << c.parentScale.x << " " << c.parentScale.y;
        expectNear(child->worldScale(), c.scale);
        Node::destroy(parent, false);
    }
}

// The box's four corners all reach its world bounds, whichever way round
// it is turned (at 45 degrees each corner alone makes one side).
TEST_F(NodeTransformTest, WorldBoundsHoldEveryCornerOfATurnedBox) {
    // Half the diagonal of a box with sides of 2, about 1.414. Bounds built from the unturned half
    // size would stop at 1.
    const f32 half = std::sqrt(2.0f);
    for (int turn = 0; turn < 4; ++turn) {
        Node* node = make("turned");
        NodeBox* box = addTo<NodeBox>(node);
        box->setSize(V2f(2.0f, 2.0f));
        // Turns of 45, 135, 225 and 315 degrees give each corner a different side each time, so
        // code that ties a fixed corner to a fixed side can't pass all four.
        node->setRotation(Math::pi / 4.0f + static_cast<f32>(turn) * Math::halfPi);
        const Rect2f bounds = node->getWorldBounds();
        EXPECT_NEAR(bounds.minX, -half, 1e-5f) << turn;
        EXPECT_NEAR(bounds.minY, -half, 1e-5f) << turn;
        EXPECT_NEAR(bounds.maxX, half, 1e-5f) << turn;
        EXPECT_NEAR(bounds.maxY, half, 1e-5f) << turn;
        Node::destroy(node, false);
    }
}

TEST_F(NodeTransformTest, BoundsComeFromSpatialComponentsAndActiveChildren) {
    Node* parent = make("parent");
    parent->setPosition(V2f(10.0f, 0.0f));
    NodeBox* box = addTo<NodeBox>(parent);
    box->setSize(V2f(2.0f, 4.0f));
    box->centre = V2f(1.0f, 0.0f);
    // Size (2, 4) around the centre (1, 0) spans x from 0 to 2 and y from -2 to 2; the world
    // bounds add the parent's x of 10. Whole numbers without rotation keep the sums exact, so
    // these checks need no tolerance.
    EXPECT_EQ(parent->getLocalBounds(), Rect2f(0.0f, -2.0f, 2.0f, 2.0f));
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 12.0f, 2.0f));
    EXPECT_EQ(parent->size(), V2f(2.0f, 4.0f));

    Node* child = make("child", parent);
    NodeBox* childBox = addTo<NodeBox>(child);
    childBox->setSize(V2f(2.0f, 2.0f));
    child->setPosition(V2f(5.0f, 0.0f));
    // The child stands at x = 15 in the world and covers 14 to 16, which stretches the right side
    // from 12 to 16. Its y range of -1 to 1 is already inside.
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 16.0f, 2.0f));
    // Moving a child or adding one after the bounds were read reaches them.
    child->setPosition(V2f(6.0f, 0.0f));
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 17.0f, 2.0f));
    child->setPosition(V2f(5.0f, 0.0f));
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 16.0f, 2.0f));
    Node* late = make("late");
    addTo<NodeBox>(late)->setSize(V2f(2.0f, 2.0f));
    late->setPosition(V2f(0.0f, 9.0f));
    parent->addChild(late->handle());
    // The late child lands at (10, 9) in the world and covers x 9 to 11 and y 8 to 10, so it moves
    // the left side to 9 and the top value to 10.
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(9.0f, -2.0f, 16.0f, 10.0f));
    // Moved to another parent, it leaves the old parent's bounds and enters
    // the new one's, both read before the move.
    Node* other = make("other");
    EXPECT_EQ(other->getWorldBounds(), Rect2f(0.0f, 0.0f, 0.0f, 0.0f));
    parent->removeChild(late->handle());
    other->addChild(late->handle());
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 16.0f, 2.0f));
    // The box alone covers y from 8 to 10. The lower edge is 0 because a node without a spatial
    // component still contributes its own position, here the origin.
    EXPECT_EQ(other->getWorldBounds(), Rect2f(-1.0f, 0.0f, 1.0f, 10.0f));
    other->removeChild(late->handle());
    parent->addChild(late->handle());
    EXPECT_EQ(other->getWorldBounds(), Rect2f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(9.0f, -2.0f, 16.0f, 10.0f));
    parent->removeChild(late->handle());
    Node::destroy(late, false);
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 16.0f, 2.0f));

    // A child simulated in world space counts only in the editor (no
    // save-game user). Leaving the parent's transform does not reach the
    // parent, so its bounds are marked by hand here.
    child->setUseParentTransform(false);
    parent->markLocalBoundsChanged();
    // Outside the parent's transform the child's (5, 0) is a world position. Its box covers 4 to
    // 6, which joined with the parent's own 10 to 12 gives 4 to 12.
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(4.0f, -2.0f, 12.0f, 2.0f));
    SavegameManager::instance().user = FixedSymbol("player");
    parent->markLocalBoundsChanged();
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(10.0f, -2.0f, 12.0f, 2.0f));
}

TEST_F(NodeTransformTest, ANodeWithAZeroWidthIsEmptyAndFoundOnlyWhenAskedFor) {
    Node* flat = make("flat");
    NodeBox* box = addTo<NodeBox>(flat);
    box->setSize(V2f(0.0f, 5.0f));
    flat->setPivot(V2f(1.0f, 1.0f));
    flat->setPosition(V2f(3.0f, 0.0f));
    EXPECT_EQ(flat->getLocalBounds(), Rect2f());
    // No width makes the bounds empty despite the height of 5. They shrink to one point at
    // position plus pivot, (3, 0) + (1, 1) = (4, 1), which is the point searched for below.
    EXPECT_EQ(flat->getWorldBounds(), Rect2f(4.0f, 1.0f, 4.0f, 1.0f));
    Node* solid = make("solid");
    addTo<NodeBox>(solid)->setSize(V2f(10.0f, 10.0f));
    std::vector<Node*> found;
    Node::findNodesAtPoint(V2f(4.0f, 1.0f), found, nullptr, nullptr, false);
    // The solid box covers -5 to 5 on both axes and so holds (4, 1). The last argument decides
    // whether empty nodes are reported as well.
    EXPECT_EQ(found, (std::vector<Node*>{solid}));
    found.clear();
    Node::findNodesAtPoint(V2f(4.0f, 1.0f), found, nullptr, nullptr, true);
    EXPECT_EQ(found, (std::vector<Node*>{flat, solid}));
}

TEST_F(NodeTransformTest, LayerBoundsApplyTheLayersParallax) {
    Node* node = make("node");
    NodeBox* box = addTo<NodeBox>(node);
    box->setSize(V2f(10.0f, 10.0f));
    box->centre = V2f(5.0f, 5.0f);
    node->setLayer(20);
    // The factor table is shared by all tests, so the old value is put back at the end. Failed
    // EXPECT checks don't leave the test early; an ASSERT between here and there would skip the
    // restore.
    const f32 savedFactor = Layer::parallaxFactor[20];
    Layer::parallaxFactor[20] = 0.5f;
    Camera2D camera("camera1");
    camera.position = V2f(100.0f, 0.0f);
    // Factor 0.5 halves the box from 0..10 to 0..5, and half the camera's x of 100 then shifts it
    // to 50..55. Without a camera the plain world bounds come back.
    EXPECT_EQ(node->getLayerBounds(&camera), Rect2f(50.0f, 0.0f, 55.0f, 5.0f));
    EXPECT_EQ(node->getLayerBounds(nullptr), Rect2f(0.0f, 0.0f, 10.0f, 10.0f));
    // The parallax position takes no camera argument, so the camera has to be in the render
    // manager's list before it is asked for.
    RenderManager::instance().cameraList().push_back(&camera);
    expectNear(node->parallaxWorldPosition(), V2f(50.0f, 0.0f));
    node->setLayer(21);
    EXPECT_EQ(node->getLayerBounds(&camera), Rect2f(0.0f, 0.0f, 10.0f, 10.0f));
    expectNear(node->parallaxWorldPosition(), V2f(0.0f, 0.0f));
    Layer::parallaxFactor[20] = savedFactor;
}

TEST_F(NodeTransformTest, VisibilityAgainstCameras) {
    Camera2D left("left");
    left.index = 1;
    left.viewBounds = V4f(0.0f, 0.0f, 10.0f, 10.0f);
    left.halfViewportPixelSize = V2f(100.0f, 50.0f);
    Camera2D right("right");
    right.index = 4;
    right.viewBounds = V4f(20.0f, 0.0f, 30.0f, 10.0f);
    right.hiddenLayers = u64(1) << 7;
    RenderManager::instance().cameraList() = {&left, &right};

    Node* node = make("node");
    NodeBox* box = addTo<NodeBox>(node);
    box->setSize(V2f(4.0f, 4.0f));
    node->setPosition(V2f(11.0f, 5.0f)); // bounds 9..13: overlaps left only
    // With false the node's position is tested, with true its bounds. x = 11 lies outside the left
    // view of 0 to 10, but the bounds 9 to 13 reach into it.
    EXPECT_FALSE(node->isVisibleIn(&left, false));
    EXPECT_TRUE(node->isVisibleIn(&left, true));
    EXPECT_FALSE(node->isVisibleIn(&right, true));
    // The bit is the camera's index, not its place in the list: the left camera is first but sets
    // bit 1.
    EXPECT_EQ(node->visibleCameraMask(true), 1u << 1);
    EXPECT_TRUE(node->isVisibleInGrown(&left, V2f(1.0f, 0.0f), false)); // edges count
    // Scaled by 3: the right camera's rectangle grows by 10 on each side.
    EXPECT_TRUE(node->isVisibleInScaled(&right, true, 3.0f));
    EXPECT_EQ(node->visibleCameraMaskScaled(true, 3.0f), (1u << 1) | (1u << 4));
    EXPECT_TRUE(node->isVisibleScaledExcept({Symbol("left")}, true, 3.0f));
    EXPECT_FALSE(node->isVisibleScaledExcept({Symbol("left"), Symbol("right")}, true, 3.0f));
    // The left camera answers here: scaled by 3 its view runs from -10 to 20, and it doesn't hide
    // layer 7. The right one does, and is passed over.
    EXPECT_TRUE(node->isVisibleInCamerasOfLayer(7, true, 3.0f));
    node->setPosition(V2f(25.0f, 5.0f));
    EXPECT_FALSE(node->isVisibleInCamerasOfLayer(7, true, 1.0f)); // only "right" sees it; it skips layer 7
    EXPECT_TRUE(node->isVisibleInCamerasOfLayer(6, true, 1.0f));
    EXPECT_TRUE(node->isVisible(false));

    // Screen-space layers test against the viewport around the origin.
    node->setLayer(49);
    // Far outside the left camera's view bounds of 0 to 10, yet inside plus or minus half its
    // viewport, 100 by 50.
    node->setPosition(V2f(-90.0f, 40.0f));
    EXPECT_TRUE(node->isVisibleIn(&left, false));
    EXPECT_EQ(node->cameraViewRect(&left), Rect2f(-100.0f, -50.0f, 100.0f, 50.0f));
}

TEST_F(NodeTransformTest, RectangleSearches) {
    Camera2D camera("camera1");
    camera.viewBounds = V4f(0.0f, 0.0f, 100.0f, 100.0f);
    Node* inside = make("inside");
    addTo<NodeBox>(inside)->setSize(V2f(2.0f, 2.0f));
    inside->setPosition(V2f(10.0f, 10.0f));
    Node* big = make("big");
    addTo<NodeBox>(big)->setSize(V2f(40.0f, 40.0f));
    big->setPosition(V2f(10.0f, 10.0f));
    Node* offscreen = make("offscreen");
    addTo<NodeBox>(offscreen)->setSize(V2f(2.0f, 2.0f));
    offscreen->setPosition(V2f(-50.0f, 10.0f));
    make("empty")->setPosition(V2f(10.0f, 10.0f));

    const Rect2f area(5.0f, 5.0f, 15.0f, 15.0f);
    std::vector<Node*> found;
    // The small box, 9 to 11, lies within the area. The big one, -10 to 30, only overlaps it, so
    // it is absent here and appears once the second flag is set.
    Node::findNodesInRect(area, found, nullptr, &camera, false, false, false);
    EXPECT_EQ(found, (std::vector<Node*>{inside}));
    found.clear();
    Node::findNodesInRect(area, found, nullptr, &camera, false, true, false);
    EXPECT_EQ(found, (std::vector<Node*>{inside, big}));
    found.clear();
    Node::findNodesInRect(area, found, nullptr, &camera, false, true, true);
    EXPECT_EQ(found, (std::vector<Node*>{inside}));
    found.clear();
    // The big box ends at 30, past the rectangle's 20, and drops out. The offscreen one lies
    // inside the rectangle but outside the camera, and is let in by the last argument.
    Node::findNodesInsideRect(Rect2f(-60.0f, 0.0f, 20.0f, 20.0f), found, nullptr, &camera, false, true);
    EXPECT_EQ(found, (std::vector<Node*>{inside, offscreen}));
    found.clear();
    Node::findNodesInsideRect(Rect2f(-60.0f, 0.0f, 20.0f, 20.0f), found, nullptr, &camera, true, false);
    EXPECT_EQ(found.size(), 2u); // inside and the empty node
    found.clear();
    const std::vector<Node*> candidates{offscreen, inside};
    Node::findNodesInsideRect(Rect2f(-60.0f, 0.0f, 20.0f, 20.0f), found, &candidates, &camera, false, true);
    // Hits come in the order of the candidate list, which is deliberately not the order the nodes
    // were created in.
    EXPECT_EQ(found, candidates);
}

// A physics world of one body per listed node, whose pose the test sets.
struct FakePhysics : NodePhysicsLink {
    std::vector<Node*> bodies;
    std::vector<std::string> calls;
    V2f position{0.0f, 0.0f};
    f32 angle = 0.0f;
    bool mirrored = false;
    bool hasBody(Node* node) override { return std::find(bodies.begin(), bodies.end(), node) != bodies.end(); }
    V2f bodyPosition(Node*) override { return position; }
    f32 bodyAngle(Node*) override { return angle; }
    void syncBodyFromNode(Node* node) override { calls.push_back(std::string("sync ") + node->name().c_str()); }
    // Reports whether anything was mirrored and clears the flag, so a second call answers false
    // until the test sets it again.
    bool unmirrorAnimationControllers() override {
        const bool was = mirrored;
        mirrored = false;
        return was;
    }
    void stepWorld(f32 seconds) override { calls.push_back("step " + std::to_string(seconds)); }
};

TEST_F(NodeTransformTest, LeavingAndEnteringBox2dEditMode) {
    FakePhysics physics;
    // The link points at a local object, so it has to be taken back before the test returns.
    setNodePhysicsLink(&physics);
    Node* parent = make("parent");
    parent->setPosition(V2f(10.0f, 0.0f));
    parent->setRotation(Math::pi / 2.0f);
    Node* child = make("child", parent);
    child->setDef(new Node::Def());
    // The definition repeats the live position and scale, because entering edit mode is checked to
    // bring these values back.
    child->def()->position = V2f(2.0f, 0.0f);
    child->def()->scale = V2f(1.5f, 1.5f);
    child->setPosition(V2f(2.0f, 0.0f));
    child->setScale(V2f(1.5f, 1.5f));
    Node* root = make("rootBody");
    physics.bodies = {parent, child, root};
    physics.mirrored = true;

    // The parent's quarter turn takes (2, 0) to (0, 2), so the child is drawn at (10, 2). Leaving
    // edit mode has to write this into its local fields as it drops the parent's transform, or the
    // child would jump.
    const V2f drawnAt = child->worldPosition();
    bool begins = false;
    EventManager::instance().send(nullptr, "onBox2dEditModeToggled", &begins);
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"step " + std::to_string(1.0f / 180.0f), "sync parent",
                                                       "sync child", "sync rootBody"}));
    EXPECT_FALSE(child->useParentTransform());
    expectNear(child->worldPosition(), drawnAt);
    expectNear(child->position(), drawnAt);
    EXPECT_NEAR(child->rotation(), Math::pi / 2.0f, 1e-5f);
    expectNear(child->scale(), V2f(1.5f, 1.5f));
    parent->setPosition(V2f(0.0f, 0.0f)); // the simulated child stays put
    expectNear(child->worldPosition(), drawnAt);

    physics.calls.clear();
    physics.position = V2f(7.0f, 7.0f);
    begins = true;
    EventManager::instance().send(nullptr, "onBox2dEditModeToggled", &begins);
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"sync parent", "sync child", "sync rootBody"}));
    EXPECT_TRUE(child->useParentTransform());
    // The fake reports (7, 7) for every body. The child ignores it and returns to its definition
    // under the parent, while the root without a definition takes the body's position.
    expectNear(child->position(), V2f(2.0f, 0.0f));
    expectNear(child->scale(), V2f(1.5f, 1.5f));
    EXPECT_EQ(child->rotation(), 0.0f);
    expectNear(root->position(), V2f(7.0f, 7.0f));
    setNodePhysicsLink(nullptr);
}

} // namespace
} // namespace KestraneTest
