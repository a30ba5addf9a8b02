/*
 * Checks the samples NurbsPath computes against worked points, against its own basis function and
 * against its limit on work. The curve helper puts a plain Path with the control points and a
 * NurbsPath on one node and starts the scene, after which the samples stand in points. For n
 * control points and a lod above 1 there are n * lod samples, spread evenly over t from 0 to n -
 * degree, with the last one drawn back by 0.001. Edited control points reach the samples only
 * after pathChanged and an update, while link points are followed without an event.
 */
#include <algorithm>
#include "components/motion/MotionTestSupport.h"
#include "components/motion/NurbsPath.h"
#include "components/rendering/LinkPointRenderer.h"

using namespace TUL;
using KestraneTest::addTo;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

// With degree 3 these four points make a single Bezier arc with t from 0 to 1; it starts at the
// origin and heads for (0, 10).
const V2fArray nurbsSquare = {V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)};

class NurbsPathTest : public MotionFixture {
protected:
    // A NURBS path over the node's plain path with the control points.
    NurbsPath* curve(const V2fArray& control, u8 degree, u16 lod) {
        Node* node = make("curve");
        Path::Def plain;
        plain.points = control;
        load<Path>(node, plain);
        NurbsPath::Def def;
        def.degree = degree;
        def.lod = lod;
        // With link points off, the control points come from the plain Path on the same node.
        def.useLinkpoints = false;
        NurbsPath* nurbs = load<NurbsPath>(node, def);
        startScene(node);
        return nurbs;
    }
};

} // namespace

TEST_F(NurbsPathTest, ACubicOverFourPointsRunsFromTheFirstToJustBeforeTheLast) {
    NurbsPath* nurbs = curve(nurbsSquare, 3, 3);
    ASSERT_EQ(nurbs->points.size(), 12u);
    EXPECT_EQ(nurbs->points.front(), V2f(0.0f, 0.0f));
    const V2f last = nurbs->points.back();
    EXPECT_TRUE(near2(last, V2f(0.0f, 10.0f), 0.05f));
    // The last sample is at t = 0.999, where x is still about 0.03: inside the tolerance above,
    // yet not the control point itself.
    EXPECT_NE(last, V2f(0.0f, 10.0f));
    // The middle of the Bezier arc: t = 5/11 gives a point off the polygon.
    EXPECT_GT(nurbs->points[5].x, 6.0f);
    // On this arc x = 30 * t * (1 - t), so t = 5/11 gives 900/121, about 7.44, close to the peak
    // of 7.5.
    EXPECT_LT(nurbs->points[5].x, 7.6f);
}

TEST_F(NurbsPathTest, OnTheInteriorKnotTheBasesSumToOne) {
    const V2fArray five = {V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f), V2f(0.0f, 20.0f)};
    NurbsPath* nurbs = curve(five, 3, 3);
    // Five points of degree 3 give t from 0 to 2 with one interior knot at 1. Of the 15 samples
    // number 7 falls right on it: 7 * 2 / 14 = 1.
    ASSERT_EQ(nurbs->points.size(), 15u);
    f32 sum = 0.0f;
    V2f expected(0.0f, 0.0f);
    for (i32 j = 0; j < 5; ++j) {
        // The second argument is the order, degree + 1. A t on a knot borders two spans, and the
        // sum is 1 only if exactly one of them claims it.
        const f32 b = nurbs->basis(j, 4, 1.0f);
        sum += b;
        expected += b * five[static_cast<std::size_t>(j)];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_TRUE(near2(nurbs->points[7], expected, 1e-5f));
    // Rules out the origin, which a sample without any weights would give.
    EXPECT_GT(nurbs->points[7].x, 0.0f);
}

TEST_F(NurbsPathTest, TheDegreeShapesTheCurve) {
    // Degree 1 runs along the control polygon.
    NurbsPath* linear = curve({V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f)}, 1, 4);
    ASSERT_EQ(linear->points.size(), 12u);
    for (const V2f& p : linear->points)
        EXPECT_TRUE(std::fabs(p.y) < 1e-4f || std::fabs(p.x - 10.0f) < 1e-4f) << p.x << " " << p.y;
    // t = 6 * 2 / 11 = 1.0909, so the sample lies 0.0909 of the way up the second edge, which is
    // 10 long.
    EXPECT_TRUE(near2(linear->points[6], V2f(10.0f, 0.9090909f)));

    // A degree of the number of points or more has no parameter range.
    for (u8 degree : {u8(4), u8(7), u8(255)}) {
        // For degree 4 the range n - degree is already 0, and for the larger degrees it is
        // negative. Degree 255 also needs order 256, which no longer fits in a u8.
        NurbsPath* flat = curve(nurbsSquare, degree, 3);
        ASSERT_EQ(flat->points.size(), 12u) << int(degree);
        for (const V2f& p : flat->points) EXPECT_EQ(p, V2f(0.0f, 0.0f)) << int(degree);
    }
    // A high degree over many points stays quick (no exponential recursion).
    V2fArray many;
    for (int i = 0; i < 40; ++i) many.push_back(V2f(static_cast<f32>(i), static_cast<f32>(i % 3)));
    // Plain recursion calls itself twice per degree, so one basis value of degree 30 could take
    // about 2^30 calls.
    NurbsPath* smooth = curve(many, 30, 2);
    EXPECT_EQ(smooth->points.size(), 80u);
    EXPECT_EQ(smooth->points.front(), V2f(0.0f, 0.0f));
}

TEST_F(NurbsPathTest, AControlPathRegeneratesOnlyAfterPathChanged) {
    NurbsPath* nurbs = curve(nurbsSquare, 3, 3);
    Node* node = nurbs->getNode();
    Path* control = node->getComponent<Path>();
    // NurbsPath is a Path too, so the lookup by type must be shown to return the plain control
    // path.
    ASSERT_NE(control, nurbs);
    // Written straight into the list, so no pathChanged is sent and the update below must leave
    // the old samples.
    control->points[0] = V2f(-10.0f, 0.0f);
    ComponentManager::update(UpdatePhase::FrameAnimation);
    EXPECT_EQ(nurbs->points.front(), V2f(0.0f, 0.0f));

    EventManager::instance().send(node, "pathChanged", control);
    EXPECT_TRUE(nurbs->dirty());
    // An inactive NURBS path is left alone by its pool.
    nurbs->setActive(false);
    ComponentManager::update(UpdatePhase::FrameAnimation);
    EXPECT_EQ(nurbs->points.front(), V2f(0.0f, 0.0f));
    nurbs->setActive(true);
    ComponentManager::update(UpdatePhase::FrameAnimation);
    // The dirty mark outlasts the inactive time: no second event is needed once the path is active
    // again.
    EXPECT_EQ(nurbs->points.front(), V2f(-10.0f, 0.0f));
    EXPECT_FALSE(nurbs->dirty());
}

// At these levels the control points are copied as they are. Multiplying as usual would give no
// sample at all for lod 0.
TEST_F(NurbsPathTest, LowDetailHoldsTheControlPoints) {
    for (u16 lod : {u16(0), u16(1)}) {
        NurbsPath* nurbs = curve(nurbsSquare, 3, lod);
        EXPECT_EQ(nurbs->points, nurbsSquare) << lod;
        EXPECT_EQ(nurbs->size(), V2f(10.0f, 10.0f)) << lod;
    }
}

TEST_F(NurbsPathTest, LinkPointsAreFollowedEveryFrame) {
    Node* root = make("rope");
    Node* a = make("a", root);
    Node* b = make("b", a);
    a->setPosition(V2f(1.0f, 0.0f));
    b->setPosition(V2f(0.0f, 2.0f));
    addTo<LinkPointRenderer>(a);
    addTo<LinkPointRenderer>(b);
    NurbsPath::Def def;
    def.lod = 1;
    NurbsPath* nurbs = load<NurbsPath>(root, def);
    startScene(root);
    EXPECT_EQ(nurbs->linkCount(), 2u);
    // Link points are taken in the space of the path's node: b sits at (0, 2) under a, which is at
    // (1, 0), hence (1, 2).
    EXPECT_EQ(nurbs->points, (V2fArray{V2f(1.0f, 0.0f), V2f(1.0f, 2.0f)}));
    // Only a is moved, but its child b goes along, so both points change, and no event is sent.
    a->setPosition(V2f(5.0f, 0.0f));
    ComponentManager::update(UpdatePhase::FrameAnimation);
    EXPECT_EQ(nurbs->points, (V2fArray{V2f(5.0f, 0.0f), V2f(5.0f, 2.0f)}));
    // A link node that died is skipped.
    Node::destroy(b, false);
    ComponentManager::update(UpdatePhase::FrameAnimation);
    EXPECT_EQ(nurbs->points, (V2fArray{V2f(5.0f, 0.0f)}));
}

TEST_F(NurbsPathTest, TheDefaultTrianglesBoundsStayThroughGeneration) {
    Node* node = make("curve");
    NurbsPath* nurbs = load<NurbsPath>(node, NurbsPath::Def());
    EXPECT_TRUE(nurbs->points.empty());
    // This is the box of the default triangle (-2, -2), (2, -2), (0, 2.8): 4.8 high with its
    // middle at y = 0.4. The bounds stay although the list of points is empty.
    EXPECT_TRUE(near2(nurbs->size(), V2f(4.0f, 4.8f)));
    EXPECT_TRUE(near2(nurbs->center(), V2f(0.0f, 0.4f)));
    startScene(node);
    EXPECT_TRUE(nurbs->points.empty()) << "no link points";
    EXPECT_TRUE(near2(nurbs->size(), V2f(4.0f, 4.8f)));
}

// Only the control points whose basis reaches t are weighed, from one
// shared table: the samples are the recursion's to the last bit.
TEST_F(NurbsPathTest, SamplesAreTheRecursionsExactly) {
    V2fArray control;
    for (int i = 0; i < 17; ++i)
        control.push_back(V2f(static_cast<f32>(i) * 1.37f, static_cast<f32>((i * 7) % 5) - 2.3f));
    for (u8 degree : {u8(1), u8(2), u8(3), u8(5), u8(9), u8(16)}) {
        SCOPED_TRACE(int(degree));
        Node::destroyAll();
        NurbsPath* nurbs = curve(control, degree, 5);
        const i32 n = static_cast<i32>(control.size());
        const u32 count = static_cast<u32>(nurbs->points.size());
        ASSERT_EQ(count, 5u * control.size());
        const f32 tMax = static_cast<f32>(n - degree);
        for (u32 i = 0; i < count; ++i) {
            // The order of operations matters: multiplying before dividing repeats the sampler's
            // rounding, and the comparison below allows no difference.
            f32 t = static_cast<f32>(i) * tMax / static_cast<f32>(count - 1);
            if (i == count - 1) t -= 0.001f;
            V2f expected(0.0f, 0.0f);
            for (i32 j = 0; j < n; ++j) {
                const f32 b = nurbs->basis(j, nurbs->order(), t);
                // Weights of 0.001 or less are left out of the sum, here as in the sampler; adding
                // them would break the exact match.
                if (b >= 0.0f && b > 0.001f) expected += b * control[static_cast<std::size_t>(j)];
            }
            EXPECT_EQ(nurbs->points[i], expected) << "sample " << i;
        }
    }
}

// Levels come from other players: a curve that asks for too much work gets
// fewer samples, with one log line; the work is counted, not timed.
TEST_F(NurbsPathTest, TheWorkOfAGenerationIsBounded) {
    struct Case {
        const char* what;
        i32 points;
        u8 degree;
        u16 lod;
    };
    // Unbounded, the second case alone would ask for 256 * 65535 = 16776960 samples. The first has
    // just 384, but each is costly because of its degree.
    const Case cases[] = {
        {"128 points of degree 127", 128, 127, 3},
        {"lod 65535 over 256 points", 256, 3, 65535},
        {"everything at its largest", 256, 254, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        V2fArray control;
        for (i32 i = 0; i < c.points; ++i) control.push_back(V2f(static_cast<f32>(i), static_cast<f32>(i % 4)));
        // Capturing starts before the curve is built, since the first generation, which writes the
        // line, runs inside the helper.
        testing::internal::CaptureStderr();
        NurbsPath* nurbs = curve(control, c.degree, c.lod);
        // A second generation says nothing more.
        EventManager::instance().send(nurbs->getNode(), "pathChanged", nullptr);
        nurbs->update(512);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LE(nurbs->lastWork(), NurbsPath::maxWork);
        EXPECT_GT(nurbs->lastWork(), 0u);
        EXPECT_LE(nurbs->points.size(), static_cast<std::size_t>(NurbsPath::maxSamples));
        // Samples are spaced by dividing by count - 1, so fewer than two would leave no spacing.
        EXPECT_GE(nurbs->points.size(), 2u);
        EXPECT_EQ(nurbs->points.front(), control.front());
        EXPECT_NE(err.find("too much work"), std::string::npos) << err;
        // One line for two generations: the report is made once per path, not each time the
        // samples are cut down.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // An ordinary curve is left whole.
    Node::destroyAll();
    testing::internal::CaptureStderr();
    NurbsPath* ordinary = curve(nurbsSquare, 3, 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // 4 points * lod 20, with no sample taken away.
    EXPECT_EQ(ordinary->points.size(), 80u);
}
