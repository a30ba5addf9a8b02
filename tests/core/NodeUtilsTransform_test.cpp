/*
 * Bakes rotation, scale and shear out of small node trees and checks where they go. The tests set
 * live transforms directly, call NodeUtils::applyTransform and compare the result with worked
 * numbers or with world poses read beforehand. With false as second argument the subtree is reset,
 * and children or path points are recentred under the node; with true, nodes without a body get
 * their world pose back. The fixture supplies the tree helpers, the override records and the pause
 * state, which a call has to leave as it found it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "components/box2d/Box2dBody.h"
#include "components/motion/Path.h"
#include "core/NodeUtils.h"
#include "core/NodeUtilsTestSupport.h"

using namespace TUL;
using KestraneTest::EventLog;
using KestraneTest::NodeUtilsFixture;

namespace {

class ApplyTransformTest : public NodeUtilsFixture {};

// The label goes into the failure text because the reported line is the one in this helper, not
// the caller's.
void expectNear(const V2f& actual, const V2f& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Scale and shear are compared exactly, so the reset has to store 1 and 0 themselves and not the
// result of a division. Position and pivot are left to the caller, since baking may move both.
void expectIdentity(Node* node) {
    EXPECT_NEAR(node->rotation(), 0.0f, 1e-6f) << node->name().c_str();
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f)) << node->name().c_str();
    EXPECT_EQ(node->shear(), V2f(0.0f, 0.0f)) << node->name().c_str();
}

} // namespace

TEST_F(ApplyTransformTest, RootWithTwoChildrenIsResetAndCentredOnThem) {
    // Both pause states are tried: applyTransform must hand back the flag it found, not simply
    // switch the game on or off.
    for (bool pausedBefore : {false, true}) {
        Tulvar::instance().setPaused(pausedBefore);
        Node* root = defNode("root");
        Node* left = defNode("left", root);
        Node* right = defNode("right", root);
        for (Node* node : {root, left, right}) trackOverrides(node);
        root->setPosition(V2f(5.0f, 5.0f));
        root->setRotation(0.5f);
        root->setScale(V2f(2.0f, 2.0f));
        left->setPosition(V2f(-1.0f, 0.0f));
        left->setRotation(0.25f);
        right->setPosition(V2f(3.0f, 0.0f));
        right->setScale(V2f(3.0f, 1.0f));

        NodeUtils::applyTransform(root, false);
        EXPECT_EQ(Tulvar::instance().isPaused(), pausedBefore);
        for (Node* node : {root, left, right}) expectIdentity(node);
        // The children sat at x -1 and 3, so their middle is 1 and they move to -2 and 2. They
        // stay 4 apart: the root's scale of 2 is dropped here, not multiplied into their places.
        expectNear(left->position(), V2f(-2.0f, 0.0f), "left");
        expectNear(right->position(), V2f(2.0f, 0.0f), "right");
        expectNear(root->position(), V2f(6.0f, 5.0f), "root moved by +1");
        // Once the root is at identity its pivot lies at position plus pivot: 6 - 1 = 5, the x it
        // had before the call.
        expectNear(root->pivot(), V2f(-1.0f, 0.0f), "pivot moved by -1");

        // Written to the definitions and marked as overrides.
        expectNear(root->def()->position, V2f(6.0f, 5.0f), "root def");
        expectNear(root->def()->pivot, V2f(-1.0f, 0.0f), "root def pivot");
        expectNear(left->def()->position, V2f(-2.0f, 0.0f), "left def");
        EXPECT_EQ(root->def()->scale, V2f(1.0f, 1.0f));
        EXPECT_EQ(root->def()->rotation, 0.0f);
        for (const char* name : {"position", "pivot", "rotation", "scale", "shear"})
            EXPECT_TRUE(overridden(root, name)) << name;
        EXPECT_TRUE(overridden(left, "position"));
        // The saved pivots are working storage of one call; an entry left here would still be
        // around at the next one.
        EXPECT_TRUE(NodeUtils::savedPivots().empty());
        EXPECT_TRUE(UndoManager::instance().entries().empty());
        Node::destroy(root, false);
    }
}

TEST_F(ApplyTransformTest, BelowANonUniformAncestorTheAncestorIsApplied) {
    Node* top = defNode("top");
    Node* middle = defNode("middle", top);
    Node* leaf = defNode("leaf", middle);
    top->setScale(V2f(2.0f, 1.0f));
    middle->setRotation(0.3f);
    leaf->setRotation(0.2f);
    // The middle node is only turned, which counts as uniform, so the search passes it and goes on
    // up to the top.
    EXPECT_EQ(NodeUtils::findNonUniformAncestor(leaf), top);

    // The call names the leaf, yet all three nodes come out reset, because the work starts at the
    // squashed ancestor.
    NodeUtils::applyTransform(leaf, false);
    for (Node* node : {top, middle, leaf}) expectIdentity(node);
    EXPECT_FALSE(Tulvar::instance().isPaused());

    // A uniform chain applies the node itself: the parent keeps its turn.
    Node* parent = defNode("parent");
    Node* child = defNode("child", parent);
    parent->setRotation(0.4f);
    child->setRotation(0.2f);
    NodeUtils::applyTransform(child, false);
    EXPECT_EQ(parent->rotation(), 0.4f);
    expectIdentity(child);
}

TEST_F(ApplyTransformTest, NonUniformTests) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        V2f scale, shear;
        bool nonUniform;
    };
    // Equal factors are uniform even when negative. NaN has to count as non-uniform, in scale as
    // well as in shear, although it compares false with everything.
    const Case cases[] = {
        {V2f(1.0f, 1.0f), V2f(0.0f, 0.0f), false},
        {V2f(-2.0f, -2.0f), V2f(0.0f, 0.0f), false},
        {V2f(1.0f, 1.0f + 1e-8f), V2f(0.0f, 0.0f), false},
        {V2f(2.0f, 1.0f), V2f(0.0f, 0.0f), true},
        {V2f(1.0f, 1.0f), V2f(0.0f, 0.1f), true},
        {V2f(1.0f, 1.0f), V2f(nan, 0.0f), true},
        {V2f(nan, nan), V2f(0.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        Node* node = make("n");
        node->setScale(c.scale);
        node->setShear(c.shear);
        EXPECT_EQ(NodeUtils::hasNonUniformTransform(node), c.nonUniform)
            << c.scale.x << "," << c.scale.y << " shear " << c.shear.x << "," << c.shear.y;
        Node::destroy(node, false);
    }

    // applyTransformToNonUniform descends until it meets one.
    Node* root = make("root");
    Node* plain = make("plain", root);
    Node* squashed = make("squashed", plain);
    Node* sibling = make("sibling", root);
    squashed->setScale(V2f(1.0f, 0.5f));
    sibling->setRotation(0.7f);
    // The root and the plain node are uniform, so they are passed through on the way to the
    // squashed one. The sibling's turn shows that a branch without a non-uniform node is not
    // touched.
    NodeUtils::applyTransformToNonUniform(root);
    EXPECT_EQ(squashed->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(sibling->rotation(), 0.7f);  // uniform: left alone
}

TEST_F(ApplyTransformTest, PathPointsAbsorbTheTransformAndAreRecentred) {
    Node* ridge = defNode("ridge");
    trackOverrides(ridge);
    Path* path = KestraneTest::addTo<Path>(ridge);
    ASSERT_NE(path, nullptr);
    path->points = {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(2.0f, 1.0f), V2f(0.0f, 1.0f)};
    ridge->setPosition(V2f(10.0f, 0.0f));
    ridge->setScale(V2f(2.0f, 3.0f));
    EventLog changed;
    listen(ridge, "pathChanged", changed, Payload::None);

    NodeUtils::applyTransform(ridge, false);
    expectIdentity(ridge);
    // World points (10,0) (14,0) (14,3) (10,3): centred on (12, 1.5).
    expectNear(ridge->position(), V2f(12.0f, 1.5f), "position");
    ASSERT_EQ(path->points.size(), 4u);
    expectNear(path->points[0], V2f(-2.0f, -1.5f), "p0");
    // Traced for (2, 1): scaled by (2, 3) it is (4, 3), moved by the node (14, 3), and less the
    // centre (12, 1.5) it is (2, 1.5).
    expectNear(path->points[2], V2f(2.0f, 1.5f), "p2");
    // The pivot stays where it was in the world.
    expectNear(ridge->pivotWorldPosition(), V2f(10.0f, 0.0f), "pivot");
    // Scaling and recentring the points are announced together, with a single event.
    EXPECT_EQ(changed.count, 1u);
    EXPECT_TRUE(overridden(ridge, "position"));
    EXPECT_TRUE(overridden(ridge, "pivot"));
    expectNear(ridge->def()->position, V2f(12.0f, 1.5f), "def");
}

TEST_F(ApplyTransformTest, BodiesOnlyKeepsNodesWithoutBodiesInPlace) {
    // Declared first, so it is destroyed last: its destructor removes the nodes and their bodies
    // before the physics world shuts down.
    KestraneTest::ScopedPhysicsWorld world;
    pauseForEditing();
    // A body whose turned and scaled transform is baked; its decoration
    // keeps its place and orientation in the world.
    Node* crate = defNode("crate");
    Box2dBody* body = KestraneTest::addBody(crate);
    ASSERT_NE(body, nullptr);
    Node* label = defNode("label", crate);
    crate->setPosition(V2f(4.0f, 1.0f));
    crate->setRotation(0.5f);
    crate->setScale(V2f(2.0f, 2.0f));
    label->setPosition(V2f(1.0f, 0.5f));
    label->setPivot(V2f(0.5f, 0.0f));
    label->setRotation(0.25f);
    // The world pose is read before the call, as the label's local values will change to make up
    // for the crate's reset.
    const V2f labelPivot = label->pivotWorldPosition();
    const f32 labelRotation = label->worldRotation();
    // The setters above changed the node alone. The body is brought to the same pose first, so
    // that the angle of 0 checked at the end is a real change from 0.5.
    body->syncBodyFromNode(false, false);
    ASSERT_NEAR(body->angle(), 0.5f, 1e-6f);

    NodeUtils::applyTransform(crate, true);
    expectIdentity(crate);
    expectNear(label->pivotWorldPosition(), labelPivot, "label pivot");
    EXPECT_NEAR(label->worldRotation(), labelRotation, 1e-5f);
    // The crate's factor of 2 now has to sit in the label's own scale, since the crate itself is
    // back at 1.
    expectNear(label->worldScale(), V2f(2.0f, 2.0f), "label scale");
    EXPECT_TRUE(Tulvar::instance().isPaused());  // paused before: stays so
    // The body follows its node to the baked pose.
    EXPECT_NEAR(body->position().x, crate->position().x, 1e-5f);
    EXPECT_NEAR(body->position().y, crate->position().y, 1e-5f);
    EXPECT_NEAR(body->angle(), 0.0f, 1e-5f);

    // The applied node without a body: its children are put back as well.
    Node* group = defNode("group");
    Node* lamp = defNode("lamp", group);
    group->setPosition(V2f(-3.0f, 2.0f));
    group->setRotation(-0.4f);
    lamp->setPosition(V2f(2.0f, 0.0f));
    const V2f lampPivot = lamp->pivotWorldPosition();
    const V2f groupPivot = group->pivotWorldPosition();
    NodeUtils::applyTransform(group, true);
    expectIdentity(group);
    expectNear(group->pivotWorldPosition(), groupPivot, "group pivot");
    expectNear(lamp->pivotWorldPosition(), lampPivot, "lamp pivot");
    // The lamp had no turn of its own; it takes over the -0.4 that the group gave up.
    EXPECT_NEAR(lamp->worldRotation(), -0.4f, 1e-5f);
}
