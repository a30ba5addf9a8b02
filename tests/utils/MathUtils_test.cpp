// Interception point, closest node and the 2x3 matrix helpers.
#include <gtest/gtest.h>
#include <cmath>
#include "core/Node.h"
#include "utils/MathUtils.h"

namespace {

using namespace TUL;
using namespace TUL::MathUtils;

void expectNear(const V2f& actual, const V2f& expected, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(InterceptPoint, Cases) {
    struct Case {
        const char* what;
        V2f chaser, chaserVelocity, target, targetVelocity;
        f32 maxDistanceFactor;
        V2f expected;
    } cases[] = {
        {"target standing still", {0, 0}, {5, 0}, {10, 0}, {0, 0}, 2.0f, {10, 0}},
        {"target fleeing faster", {0, 0}, {1, 0}, {10, 0}, {2, 0}, 10.0f, {10, 0}},
        // Crossing target: meets at t solving |D + vt t| = |vc| t.
        {"crossing target", {0, 0}, {5, 0}, {10, 0}, {0, 3}, 10.0f, {10, 7.5f}},
        // The same pulled back onto the circle of 1.2 x distance (12).
        {"pulled back", {0, 0}, {5, 0}, {10, 0}, {0, 3}, 1.2f, {10 * 12 / 12.5f, 7.5f * 12 / 12.5f}},
        // Equal speeds, target coming closer: linear solution t = c / -b.
        {"equal speeds approaching", {0, 0}, {2, 0}, {10, 0}, {-2, 0}, 10.0f, {5, 0}},
        {"equal speeds receding", {0, 0}, {2, 0}, {10, 0}, {2, 0}, 10.0f, {10, 0}},
        {"same place", {3, 3}, {1, 0}, {3, 3}, {1, 0}, 1.0f, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V2f out(-1.0f, -1.0f);
        interceptPoint(out, c.chaser, c.chaserVelocity, c.target, c.targetVelocity, c.maxDistanceFactor);
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y)) << c.what;
        expectNear(out, c.expected);
    }
}

TEST(ClosestNode, NearestCandidateAndTheFirstOfEquals) {
    Node::initPool(8);
    Node* from = Node::create("from", Symbol());
    Node* a = Node::create("a", Symbol());
    Node* b = Node::create("b", Symbol());
    Node* c = Node::create("c", Symbol());
    a->setPosition(V2f(3.0f, 0.0f));
    b->setPosition(V2f(0.0f, -3.0f));
    c->setPosition(V2f(1.0f, 1.0f));
    EXPECT_EQ(closestNode(from, {a, b}), a);
    EXPECT_EQ(closestNode(from, {b, a}), b);
    EXPECT_EQ(closestNode(from, {a, b, c}), c);
    EXPECT_EQ(closestNode(from, {}), nullptr);
    from->setPosition(V2f(1.0f, 1.0f));
    EXPECT_EQ(closestNode(from, {a, c}), c);
    Node::destroyAll();
}

TEST(M23Helpers, LayoutAndConversions) {
    const M23f m = m23(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(m23Column0(m), V2f(1.0f, 2.0f));
    EXPECT_EQ(m23Column1(m), V2f(3.0f, 4.0f));
    EXPECT_EQ(m23Translation(m), V2f(5.0f, 6.0f));
    EXPECT_EQ(m23Apply(m, V2f(1.0f, 1.0f)), V2f(9.0f, 12.0f));
    const M33f m33 = m33FromM23(m);
    const V3f p = m33 * V3f(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(V2f(p.x, p.y), V2f(9.0f, 12.0f));
    EXPECT_EQ(p.z, 1.0f);
    const M23f back = m23FromM33(m33);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m23Data(back)[i], m23Data(m)[i]);
    EXPECT_EQ(m23Apply(m23Identity(), V2f(7.0f, -2.0f)), V2f(7.0f, -2.0f));
}

} // namespace
