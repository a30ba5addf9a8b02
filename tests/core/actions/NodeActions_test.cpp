/*
 * Runs tweens and instant changes on real nodes and sprite renderers and compares the resulting
 * positions, rotations, scales, alphas and colours. A recurring point is when a value is read:
 * tweens take their start at the first step, the By forms fix their target at construction, and
 * the subtree actions collect their renderers at construction. Actions given to the manager are
 * deleted when they end unless kept alive, while those made on the stack are stepped directly.
 * Some tests delete the node first and check that the timing goes on.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "core/actions/ActionNodeSupport.h"
#include "core/actions/Composites.h"
#include "core/actions/NodeActions.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {

using NodeActionTest = ActionNodeFixture;

::testing::AssertionResult sameV2(const V2f& expected, const V2f& actual) {
    // Each component may differ by 1e-5, which absorbs the rounding of a blend; a value that is
    // not a number fails. The failure text carries both vectors.
    if (std::fabs(expected.x - actual.x) <= 1e-5f && std::fabs(expected.y - actual.y) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got ("
                                         << actual.x << ", " << actual.y << ")";
}

} // namespace

TEST_F(NodeActionTest, MoveNodeToTakesItsStartAtItsFirstStep) {
    Node* node = make("crate");
    auto* move = new MoveNodeTo(node, V2f(10.0f, 0.0f), 2.0f);
    node->setPosition(V2f(4.0f, 2.0f));  // moved by other code before the tween starts
    manager().runAction(move);
    // Half way from (4, 2), the position at this first step, to (10, 0) is (7, 1).
    manager().update(1.0f, 1.0f);
    EXPECT_TRUE(sameV2(V2f(7.0f, 1.0f), node->position()));
    manager().update(1.0f, 1.0f);
    EXPECT_TRUE(sameV2(V2f(10.0f, 0.0f), node->position()));
    EXPECT_EQ(0u, manager().runningCount());

    auto* instant = new MoveNodeTo(node, V2f(-1.0f, -1.0f), 0.0f);
    manager().runAction(instant);
    manager().update(0.016f, 0.016f);
    EXPECT_TRUE(sameV2(V2f(-1.0f, -1.0f), node->position())) << "duration 0: the target at the first step";
    EXPECT_EQ(0u, manager().runningCount()) << "and done after it";
}

TEST_F(NodeActionTest, ReversedAndResetRotationTurnsBackAndRevertDoesItAtOnce) {
    Node* node = make("door");
    node->setRotation(0.5f);
    RotateNodeTo rotate(node, 1.0f, 1.5f);
    rotate.step(1.0f);
    EXPECT_FLOAT_EQ(1.5f, node->rotation());
    // The reverse swaps the ends and the reset makes the finished action run again, so the next
    // second leads from 1.5 back to 0.5.
    rotate.reverse();
    rotate.reset();
    rotate.step(0.5f);
    EXPECT_FLOAT_EQ(1.0f, node->rotation()) << "half way back";
    rotate.step(0.5f);
    EXPECT_FLOAT_EQ(0.5f, node->rotation());

    // The rotation is 0.5 again at this point, so the offset of 1 aims at 1.5.
    RotateNodeBy turn(node, 1.0f, 1.0f);
    turn.step(1.0f);
    EXPECT_FLOAT_EQ(1.5f, node->rotation());
    // Unlike reverse, revert applies the other end at once, without a step, and swaps the ends for
    // the next call.
    turn.revert();
    EXPECT_FLOAT_EQ(0.5f, node->rotation()) << "revert goes back to the start value";
    turn.revert();
    EXPECT_FLOAT_EQ(1.5f, node->rotation()) << "a second revert goes forward again";
}

TEST_F(NodeActionTest, ByFormsAimAtTheValueAtConstructionPlusTheOffset) {
    Node* node = make("bush");
    node->setScale(V2f(1.0f, 2.0f));
    ScaleNodeBy grow(node, V2f(0.5f, 0.5f), 2.0f);
    // The target is (1, 2) + (0.5, 0.5) = (1.5, 2.5), and half way there is (1.25, 2.25).
    grow.step(1.0f);
    EXPECT_TRUE(sameV2(V2f(1.25f, 2.25f), node->scale()));
    grow.step(1.0f);
    EXPECT_TRUE(sameV2(V2f(1.5f, 2.5f), node->scale()));

    node->setPosition(V2f(1.0f, 1.0f));
    MoveNodeBy move(node, V2f(2.0f, -1.0f), 1.0f);
    // The start is still open, so the tween leaves from (0, 0), but its target stays (1, 1) + (2,
    // -1) = (3, 0).
    node->setPosition(V2f(0.0f, 0.0f));
    move.step(1.0f);
    EXPECT_TRUE(sameV2(V2f(3.0f, 0.0f), node->position())) << "the target was fixed at construction";

    ShearNodeTo shear(node, V2f(0.2f, 0.0f), 1.0f);
    shear.step(0.5f);
    shear.stop();
    EXPECT_TRUE(sameV2(V2f(0.2f, 0.0f), node->shear())) << "stopping early snaps to the target";
}

TEST_F(NodeActionTest, UpdateDefWritesTheDefinitionAndRevertPutsItBack) {
    Node* node = make("rock");
    node->setDef(new Node::Def());
    MoveNodeTo edit(node, true, V2f(5.0f, 6.0f), 1.0f);
    edit.start();  // recording the edit takes the value before it
    // Full progress is applied directly, without a step, and must reach the node and its
    // definition alike.
    edit.update(1.0f);
    EXPECT_TRUE(sameV2(V2f(5.0f, 6.0f), node->position()));
    EXPECT_TRUE(sameV2(V2f(5.0f, 6.0f), node->def()->position));
    edit.revert();
    EXPECT_TRUE(sameV2(V2f(0.0f, 0.0f), node->position()));
    EXPECT_TRUE(sameV2(V2f(0.0f, 0.0f), node->def()->position));

    MoveNodeTo plain(node, V2f(9.0f, 9.0f), 0.0f);
    // The definition still holds the reverted (0, 0), so a write to it would show.
    plain.step(0.1f);
    EXPECT_TRUE(sameV2(V2f(0.0f, 0.0f), node->def()->position)) << "without updateDef the definition stays";
}

TEST_F(NodeActionTest, ATweenOfADeletedNodeKeepsItsTimingAndAppliesNothing) {
    Node* node = make("ghost");
    auto* move = new MoveNodeTo(node, V2f(10.0f, 0.0f), 1.0f);
    auto* probe = new RecordingAction(0.0f);
    auto* tree = new Sequence(move, probe, nullptr);
    tree->setKeepAlive(true);  // looked at after it ends
    manager().runAction(tree);
    manager().update(0.5f, 0.5f);
    // The node goes half way through the tween. The two steps after it add up to the missing 0.5
    // s, and only the second may start the probe.
    Node::destroy(node, false);
    manager().update(0.25f, 0.25f);
    EXPECT_EQ(0, probe->starts);
    manager().update(0.25f, 0.25f);
    EXPECT_EQ(1, probe->starts) << "the tween still ends after its duration";
    EXPECT_TRUE(tree->isDone());
    // Kept alive, the tree is not deleted by the manager, so the test does it, and the children go
    // with it.
    delete tree;
}

TEST_F(NodeActionTest, SetNodeAlphaWritesTheSubtreeOnceAtStart) {
    Node* root = make("tree");
    Node* leaf = make("leaf", root);
    SpriteRenderer* a = sprite(root);
    SpriteRenderer* b = sprite(leaf);
    auto* set = new SetNodeAlpha(root, 0.3f);
    // This renderer joins the same leaf after the action was made, so it is not in the action's
    // list.
    SpriteRenderer* later = sprite(leaf);
    manager().runAction(set);
    manager().update(0.016f, 0.016f);
    EXPECT_FLOAT_EQ(0.3f, a->alpha());
    EXPECT_FLOAT_EQ(0.3f, b->alpha());
    EXPECT_FLOAT_EQ(1.0f, later->alpha()) << "renderers made after construction are not affected";
    EXPECT_EQ(0u, manager().runningCount());

    SetNodeColor tint(leaf, color4f(1.0f, 0.0f, 0.0f, 0.5f), 1.0f);
    // The colour is written in full at the start, even in a step of 0; it is not blended over the
    // duration.
    tint.step(0.0f);
    EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 0.5f), b->blendColor());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), b->savedBlendColor()) << "the saved colour is never touched";
    EXPECT_FALSE(tint.isDone()) << "then it waits its duration";
}

TEST_F(NodeActionTest, FadesAndBlinksLeaveInactiveAndInvisibleRenderersAlone) {
    Node* root = make("lamp");
    SpriteRenderer* shown = sprite(root);
    SpriteRenderer* off = sprite(make("bulb", root));
    SpriteRenderer* hidden = sprite(make("glow", root));
    off->setActive(false);
    hidden->setVisible(false);

    FadeOutNode fade(root, 1.0f);
    // The fade collects all three renderers, including the inactive and the invisible one, so
    // leaving one alone is decided while it runs.
    EXPECT_EQ(3u, fade.children.size());
    fade.step(0.5f);
    EXPECT_FLOAT_EQ(0.5f, shown->alpha());
    EXPECT_FLOAT_EQ(1.0f, off->alpha()) << "an inactive renderer is not faded";
    fade.step(0.5f);
    EXPECT_FLOAT_EQ(0.0f, shown->alpha());
    EXPECT_TRUE(fade.isDone());

    shown->setAlpha(1.0f);
    hidden->setAlpha(0.7f);
    BlinkNode blink(root, 1, 1.0f);
    // A blink, in contrast, picks its renderers at construction.
    EXPECT_EQ(1u, blink.children.size()) << "only the active, visible renderer blinks";
    // A quarter into the single blink the renderer is hidden through alpha 0; at the end alpha 1
    // is back.
    blink.step(0.25f);
    EXPECT_FLOAT_EQ(0.0f, shown->alpha());
    EXPECT_FLOAT_EQ(0.7f, hidden->alpha());
    blink.step(0.75f);
    EXPECT_FLOAT_EQ(1.0f, shown->alpha());
}

TEST_F(NodeActionTest, InstantNodeActions) {
    Node* node = make("switch");
    SpriteRenderer* renderer = sprite(node);

    SetNodeActive off(node, false);
    off.step(0.0f);
    EXPECT_FALSE(node->isActive());
    // The opposite of the requested state is applied, not a remembered one; here both are the
    // same, as the node was active before.
    off.revert();
    EXPECT_TRUE(node->isActive()) << "reverting applies the opposite state";

    SetComponentActive disable(renderer, false);
    disable.step(0.0f);
    EXPECT_FALSE(renderer->isActive());
    disable.revert();
    EXPECT_TRUE(renderer->isActive());

    SetNodePosition place(node, V2f(3.0f, 4.0f));
    SetNodeScale size(node, V2f(2.0f, 2.0f));
    place.step(0.0f);
    size.step(0.0f);
    EXPECT_TRUE(sameV2(V2f(3.0f, 4.0f), node->position()));
    EXPECT_TRUE(sameV2(V2f(2.0f, 2.0f), node->scale()));

    // The action is made while the node exists and stepped only after it was destroyed.
    SetNodePosition stale(node, V2f(7.0f, 7.0f));
    Node::destroy(node, false);
    stale.step(0.0f);  // the node has gone: nothing happens
    EXPECT_TRUE(stale.isDone());
}
