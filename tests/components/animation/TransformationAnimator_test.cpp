// The transformation animator: blended transforms, the shorter way round,
// nodes placed by their pivots, and the way from the captured pose.
#include <gtest/gtest.h>
#include <cmath>
#include "AnimationTestSupport.h"
#include "components/animation/TransformationAnimator.h"
#include "components/motion/MotionTestSupport.h"
#include "utils/MathConstants.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class TransformationAnimatorTest : public AnimationFixture {
protected:
    // The animator comes back loaded with the default definition and already started, so a test
    // can call play on it at once.
    TransformationAnimator* animator(Node* on) {
        auto* a = load<TransformationAnimator>(on, TransformationAnimator::Def());
        start(a);
        return a;
    }
    // Parts left out take the neutral pose: no rotation, scale (1, 1) and no shear. In these tests
    // ten index steps last one second, so advance(0.5) lands halfway between index 0 and index 10.
    static Animation::Keyframe pose(i32 index, V2f position, f32 rotation = 0.0f, V2f scale = V2f(1.0f, 1.0f),
                                    V2f shear = V2f(0.0f, 0.0f)) {
        Animation::Keyframe k = at(index);
        k.setPosition(position);
        k.setRotation(rotation);
        k.setScale(scale);
        k.setShear(shear);
        return k;
    }
};

} // namespace

TEST_F(TransformationAnimatorTest, BlendsEveryPartAndTurnsTheShorterWay) {
    Node* node = make("wing");
    TransformationAnimator* a = animator(node);
    EXPECT_EQ(static_cast<i32>(AnimationType::Transformation), a->kind);
    a->play(trackOf("beat", AnimationType::Transformation,
                  {pose(0, V2f(0.0f, 0.0f), 3.0f, V2f(1.0f, 1.0f), V2f(0.0f, 0.0f)),
                   pose(10, V2f(4.0f, -2.0f), -3.0f, V2f(3.0f, 2.0f), V2f(0.5f, 0.0f))}));
    advance(0.5);
    // Going straight from 3 to -3 is a turn of -6, while adding a full turn makes it 2 * pi - 6,
    // about 0.283. Half of that on top of 3 gives about 3.1416, so the midpoint lies at pi.
    // Blending the raw numbers would give 0 instead.
    EXPECT_NEAR(3.0f + 0.5f * (2.0f * Math::pi - 6.0f), node->rotation(), 1e-3f) << "through pi, not through 0";
    EXPECT_NEAR(Math::pi, node->rotation(), 2e-3f);
    EXPECT_TRUE(near2(node->position(), V2f(2.0f, -1.0f), 1e-3f));
    EXPECT_TRUE(near2(node->scale(), V2f(2.0f, 1.5f), 1e-3f));
    EXPECT_TRUE(near2(node->shear(), V2f(0.25f, 0.0f), 1e-3f));
    // With the half second before, 1.5 seconds have now passed, which is beyond the last keyframe
    // at one second.
    advance(1.0);
    EXPECT_TRUE(a->animationFinished());
    // The blend arrives at about 3.283, the same direction as -3 but a full turn away. The end has
    // to show the number written in the keyframe, hence the tight tolerance.
    EXPECT_NEAR(-3.0f, node->rotation(), 1e-5f) << "the last keyframe exactly";
    EXPECT_TRUE(near2(node->position(), V2f(4.0f, -2.0f), 1e-5f));
}

TEST_F(TransformationAnimatorTest, NodesArePlacedByTheirPivots) {
    struct Case {
        const char* label;
        bool child;
        V2f pivot;
    } cases[] = {
        {"root, pivot (0, 0): the position itself", false, V2f(0.0f, 0.0f)},
        {"root, pivot (10, 0): the origin follows", false, V2f(10.0f, 0.0f)},
        {"child of a moved, turned parent", true, V2f(10.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parent = nullptr;
        if (c.child) {
            parent = make("body");
            parent->setPosition(V2f(100.0f, 50.0f));
            parent->setRotation(0.5f);
        }
        Node* node = make("limb", parent);
        node->setPivot(c.pivot);
        animator(node)->play(trackOf("reach", AnimationType::Transformation,
                                   {pose(0, V2f(0.0f, 0.0f)), pose(10, V2f(20.0f, 6.0f))}));
        advance(0.5);
        // Halfway between (0, 0) and (20, 6), this is where the pivot has to be, in the space of
        // the parent or in the world for a root.
        const V2f p(10.0f, 3.0f);
        if (c.pivot == V2f(0.0f, 0.0f)) {
            EXPECT_TRUE(near2(node->position(), p, 1e-3f));
        }
        const V2f pivotWorld = node->pivotWorldPosition();
        EXPECT_TRUE(near2(c.child ? parent->worldToLocal(pivotWorld) : pivotWorld, p, 1e-3f));
        // Subtracting the pivot unchanged is right only because the poses carry no rotation and a
        // scale of one: (10, 3) less (10, 0) puts the origin at (0, 3).
        if (!c.child && c.pivot != V2f(0.0f, 0.0f)) {
            EXPECT_TRUE(near2(node->position(), p - c.pivot, 1e-3f));
        }
        // Each case uses the node name "limb" and the track name "reach" again, so both the nodes
        // and the animation manager are emptied before the next one.
        Node::destroyAll();
        AnimationManager::instance().clear();
    }
}

TEST_F(TransformationAnimatorTest, BeforeTheFirstKeyframeItBlendsFromThePoseCapturedAtPlay) {
    Node* node = make("tail");
    node->setPosition(V2f(2.0f, 0.0f));
    node->setRotation(1.0f);
    node->setScale(V2f(2.0f, 2.0f));
    TransformationAnimator* a = animator(node);
    // The only keyframe is at index 10, so the first second has no keyframe behind it and the pose
    // taken at play stands in as the starting point.
    a->play(trackOf("swish", AnimationType::Transformation, {pose(10, V2f(10.0f, 4.0f), 0.0f)}));
    EXPECT_TRUE(near2(a->startPose.position(), V2f(2.0f, 0.0f)));
    EXPECT_NEAR(1.0f, a->startPose.rotation(), 1e-6f);
    advance(0.5);
    // An index of -1 means that no keyframe has been reached yet. Halfway, position runs from (2,
    // 0) to (10, 4) and gives (6, 2), rotation from 1 to 0 gives 0.5, and scale from 2 to 1 gives
    // 1.5.
    EXPECT_EQ(-1, a->currentIndex);
    EXPECT_TRUE(near2(node->position(), V2f(6.0f, 2.0f), 1e-3f));
    EXPECT_NEAR(0.5f, node->rotation(), 1e-3f);
    EXPECT_TRUE(near2(node->scale(), V2f(1.5f, 1.5f), 1e-3f));
}

TEST_F(TransformationAnimatorTest, RemoteControlHoldsTheWrittenPose) {
    Node* node = make("head");
    TransformationAnimator* a = animator(node);
    a->play(trackOf("nod", AnimationType::Transformation, {pose(0, V2f(0.0f, 0.0f)), pose(10, V2f(8.0f, 0.0f))}));
    // The keyframe handed back is the one the animator applies from now on, so writing to it moves
    // the node. Without remote control the track would have put the node at (4, 0) after half a
    // second.
    Animation::Keyframe* held = a->setRemoteControlled(true, false);
    ASSERT_NE(nullptr, held);
    held->setPosition(V2f(-3.0f, 1.0f));
    held->setRotation(0.25f);
    advance(0.5);
    EXPECT_TRUE(near2(node->position(), V2f(-3.0f, 1.0f), 1e-5f));
    EXPECT_NEAR(0.25f, node->rotation(), 1e-6f);
}
