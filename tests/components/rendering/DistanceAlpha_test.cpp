// DistanceAlpha: the alpha curve over the distance to the target, and the
// target's resolution and disappearance.
#include <gtest/gtest.h>
#include <cmath>
#include "components/rendering/DistanceAlpha.h"
#include "components/rendering/ShowTestSupport.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class DistanceAlphaTest : public ShowFixture {
protected:
    // The component on a node at the origin with one sprite, looking at a
    // root node "daTarget" placed at (distance, 0).
    DistanceAlpha* place(const DistanceAlpha::Def& def, f32 distance, const char* name = "daHolder") {
        if (!target) target = root("daTarget");
        target->setPosition(V2f(distance, 0.0f));
        Node* node = make(name);
        renderer = sprite(node, {1.0f, 1.0f, 1.0f, 0.42f});
        DistanceAlpha::Def d = def;
        d.target = Symbol("daTarget");
        return started<DistanceAlpha>(node, d);
    }
    // A root node that can be found by its path.
    static Node* root(const char* name) {
        Node* node = make(name);
        node->refreshFullName(false);
        return node;
    }
    Node* target = nullptr;
    SpriteRenderer* renderer = nullptr;
};

constexpr f32 unchanged = -1.0f;

} // namespace

TEST_F(DistanceAlphaTest, AlphaFollowsTheDistanceCurve) {
    struct Case {
        f32 radius, deadZoneFactor, fallOffFactor, distance, alpha;
    } cases[] = {
        // The defaults: 0 beyond 20, 1 within 6, linear between.
        {20.0f, 0.3f, 1.0f, 25.0f, 0.0f},
        {20.0f, 0.3f, 1.0f, 20.0f, 0.0f},
        {20.0f, 0.3f, 1.0f, 13.0f, 0.5f},
        {20.0f, 0.3f, 1.0f, 6.0f, 1.0f},
        {20.0f, 0.3f, 1.0f, 3.0f, 1.0f},
        // No band between dead zone and radius: always `to`.
        {0.0f, 0.3f, 1.0f, 5.0f, 1.0f},
        {20.0f, 1.0f, 1.0f, 50.0f, 1.0f},
        // Exponent 0: `to` everywhere, even far out.
        {20.0f, 0.3f, 0.0f, 40.0f, 1.0f},
        {20.0f, 0.3f, 0.0f, 13.0f, 1.0f},
        // A negative exponent leaves the alpha outside the dead zone.
        {20.0f, 0.3f, -1.0f, 13.0f, unchanged},
        {20.0f, 0.3f, -1.0f, 30.0f, unchanged},
        {20.0f, 0.3f, -1.0f, 3.0f, 1.0f},
        // A squared fall-off.
        {20.0f, 0.3f, 2.0f, 13.0f, 0.25f},
        // A dead zone beyond the radius turns the curve round.
        {20.0f, 1.5f, 1.0f, 0.0f, 0.0f},
        {20.0f, 1.5f, 1.0f, 25.0f, 0.5f},
        {20.0f, 1.5f, 1.0f, 40.0f, 1.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        DistanceAlpha::Def def;
        def.radius = c.radius;
        def.deadZoneFactor = c.deadZoneFactor;
        def.fallOffFactor = c.fallOffFactor;
        place(def, c.distance, ("daCase" + std::to_string(n++)).c_str());
        frame(0.05);
        EXPECT_NEAR(c.alpha == unchanged ? 0.42f : c.alpha, renderer->alpha(), 1e-5f);
        EXPECT_FLOAT_EQ(0.42f, renderer->savedBlendColor().a);
    }
}

TEST_F(DistanceAlphaTest, TargetIsResolvedAtTheStartAndBySetTargetAfterwards) {
    target = root("daTarget");
    target->setPosition(V2f(13.0f, 0.0f));
    Node* node = make("daLate");
    renderer = sprite(node);
    DistanceAlpha::Def def;
    def.target = Symbol("daTarget");
    DistanceAlpha* da = load<DistanceAlpha>(node, def);
    EXPECT_EQ(nullptr, da->targetNode()) << "not before the scene starts";
    start(da);
    EXPECT_EQ(target, da->targetNode());
    frame(0.05);
    EXPECT_NEAR(0.5f, renderer->alpha(), 1e-5f);

    Node* other = root("daOther");
    other->setPosition(V2f(30.0f, 0.0f));
    da->setTarget(Symbol("daOther"));
    frame(0.05);
    EXPECT_NEAR(0.0f, renderer->alpha(), 1e-5f);
    da->setTarget(Symbol("daNobody"));
    EXPECT_EQ(nullptr, da->targetNode());
    EXPECT_EQ(Symbol("daNobody"), da->target());
    renderer->setAlpha(0.7f);
    frame(0.05);
    EXPECT_FLOAT_EQ(0.7f, renderer->alpha()) << "idle without a target";
}

// The target used to be a plain pointer kept across frames: once the node
// was destroyed its pool record, reused by another node, was read.
TEST_F(DistanceAlphaTest, DestroyedTargetLeavesItIdleUntilSetTargetFindsANode) {
    DistanceAlpha* da = place(DistanceAlpha::Def(), 13.0f);
    frame(0.05);
    ASSERT_NEAR(0.5f, renderer->alpha(), 1e-5f);
    const u16 slot = target->handle().index();

    Node::destroy(target, false);
    Node* stranger = root("daStranger");
    ASSERT_EQ(slot, stranger->handle().index()) << "the record is reused";
    stranger->setPosition(V2f(1.0f, 0.0f));
    renderer->setAlpha(0.3f);
    frame(0.05);
    EXPECT_FLOAT_EQ(0.3f, renderer->alpha()) << "the stranger is not the target";
    EXPECT_EQ(nullptr, da->targetNode());

    da->setTarget(Symbol("daStranger"));
    frame(0.05);
    EXPECT_FLOAT_EQ(1.0f, renderer->alpha());
}

TEST_F(DistanceAlphaTest, FrozenFramesLeaveTheAlpha) {
    place(DistanceAlpha::Def(), 13.0f);
    engine.setFrozen(true);
    frame(0.05);
    EXPECT_FLOAT_EQ(0.42f, renderer->alpha());
    engine.setFrozen(false);
    frame(0.05);
    EXPECT_NEAR(0.5f, renderer->alpha(), 1e-5f);
}

TEST_F(DistanceAlphaTest, GovernsTheWholeSubtreeFromThePivots) {
    target = root("daTarget");
    target->setPosition(V2f(10.0f, 0.0f));
    target->setPivot(V2f(3.0f, 4.0f));
    Node* node = make("daTree");
    SpriteRenderer* top = sprite(node);
    SpriteRenderer* below = sprite(make("below", make("middle", node)));
    DistanceAlpha::Def def;
    def.target = Symbol("daTarget");
    started<DistanceAlpha>(node, def);
    frame(0.05);
    const V2f a = target->pivotWorldPosition();
    const f32 d = std::sqrt(a.x * a.x + a.y * a.y);
    const f32 expected = (20.0f - d) / 14.0f;
    EXPECT_NEAR(expected, top->alpha(), 1e-5f);
    EXPECT_NEAR(expected, below->alpha(), 1e-5f);
}
