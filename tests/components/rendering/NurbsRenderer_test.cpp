// B-spline curves through link points: evaluation, sampling, the band,
// where the vertices end up, and the control nodes.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/LinkPointRenderer.h"
#include "components/rendering/NurbsRenderer.h"
#include "utils/MathUtils.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class NurbsRendererTest : public DrawFixture {
protected:
    // A curve on a node at `origin` whose control points are link-point
    // children placed at the given world positions.
    NurbsRenderer* curve(const std::vector<V2f>& world, u8 degree, u16 lod, bool band = false,
                         V2f origin = V2f(0.0f, 0.0f), V2f scale = V2f(1.0f, 1.0f)) {
        Node* node = make("curve");
        node->setPosition(origin);
        node->setScale(scale);
        for (std::size_t i = 0; i < world.size(); ++i) {
            Node* point = make(("p" + std::to_string(i)).c_str(), node);
            point->setPosition(node->worldToLocal(world[i]));
            load<LinkPointRenderer>(point, LinkPointRenderer::Def());
        }
        NurbsRenderer::Def def;
        def.degree = degree;
        def.lod = lod;
        def.drawFilledRect = band;
        NurbsRenderer* renderer = load<NurbsRenderer>(node, def);
        start(renderer);
        return renderer;
    }

    // The curve point at t from the recursion, with the same 0.001 cut.
    static V2f byRecursion(const NurbsRenderer& r, f32 t) {
        V2f point(0.0f, 0.0f);
        const std::vector<V2f>& points = r.controlPoints();
        for (std::size_t j = 0; j < points.size(); ++j) {
            const f32 w = r.basis(static_cast<i32>(j), static_cast<i32>(r.order()), t);
            if (w > 0.001f)
                point += w * points[j];
        }
        return point;
    }

    // World positions of the queued draw's vertices (x, y of each).
    std::vector<V2f> worldVertices(const QueuedDraw& draw) const {
        const VertexBatch* batch = RenderManager::instance().findBatch(draw.sortKey);
        const std::vector<f32> floats = vertices(draw);
        std::vector<V2f> out;
        for (std::size_t i = 0; i + batch->floatsPerVertex <= floats.size(); i += batch->floatsPerVertex)
            out.push_back(MathUtils::m23Apply(draw.transform, V2f(floats[i], floats[i + 1])));
        return out;
    }
};

const std::vector<V2f> wave = {{0, 0}, {4, 8}, {8, -4}, {12, 6}, {16, 0}, {20, 9}, {24, 2}};

} // namespace

TEST_F(NurbsRendererTest, CubicOfFourPointsRunsFromTheFirstToNextToTheLast) {
    NurbsRenderer* r = curve({{0, 0}, {5, 10}, {10, 10}, {15, 0}}, 3, 3);
    EXPECT_EQ(3u, Renderer2D::keyField(r->drawEntry.sortKey, Renderer2D::PrimitiveField)) << "a line strip";
    frame();
    ASSERT_EQ(12u, r->samples().size());
    EXPECT_EQ(V2f(0.0f, 0.0f), r->samples().front());
    EXPECT_NEAR(15.0f, r->samples().back().x, 0.05f);
    EXPECT_NEAR(0.0f, r->samples().back().y, 0.05f);
    EXPECT_NE(V2f(15.0f, 0.0f), r->samples().back()) << "0.001 before the end";
    ASSERT_EQ(1u, queued(*camera));
}

TEST_F(NurbsRendererTest, FivePointsAndLodThreeGiveFifteenSamplesThroughTheInteriorKnot) {
    NurbsRenderer* r = curve({{0, 0}, {4, 8}, {8, 0}, {12, 8}, {16, 0}}, 3, 3);
    frame();
    ASSERT_EQ(15u, r->samples().size());
    // Sample 7 sits at t = 7 x 2 / 14 = 1, the interior knot.
    f32 sum = 0.0f;
    for (i32 j = 0; j < 5; ++j)
        sum += r->basis(j, 4, 1.0f);
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    EXPECT_EQ(byRecursion(*r, 1.0f), r->samples()[7]);
    EXPECT_GT(r->samples()[7].x, r->samples()[6].x);
    EXPECT_LT(r->samples()[7].x, r->samples()[8].x);
}

// The evaluation uses a table per sample in place of the recursion's 2^k
// calls per point: the values must be the recursion's.
TEST_F(NurbsRendererTest, TableGivesTheRecursionsSamplesForDegreesOneToFive) {
    for (u8 degree = 1; degree <= 5; ++degree) {
        SCOPED_TRACE(static_cast<int>(degree));
        NurbsRenderer* r = curve(wave, degree, 4);
        frame();
        const std::vector<V2f>& samples = r->samples();
        ASSERT_EQ(28u, samples.size());
        const f32 span = static_cast<f32>(7 - degree);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            f32 t = static_cast<f32>(i) * span / 27.0f;
            if (i + 1 == samples.size())
                t -= 0.001f;
            EXPECT_EQ(byRecursion(*r, t), samples[i]) << i;
        }
        Node::destroyAll();
    }
}

TEST_F(NurbsRendererTest, BandLiesAlongTheChordNormal) {
    NurbsRenderer* r = curve({{0, 0}, {5, 10}, {10, 10}, {15, 0}}, 3, 2, true);
    EXPECT_EQ(5u, Renderer2D::keyField(r->drawEntry.sortKey, Renderer2D::PrimitiveField)) << "a triangle strip";
    for (bool centred : {true, false}) {
        SCOPED_TRACE(centred);
        r->fillCentered = centred;
        r->fillDistance = 10.0f;
        frame();
        const std::vector<f32> v = vertices(draws().at(0));
        const std::vector<V2f>& samples = r->samples();
        ASSERT_EQ(3u * 2u * samples.size(), v.size());
        // The chord runs along +x (up to the 0.001 before the end): the
        // normal is +y.
        const V2f chord = samples.back() - samples.front();
        const V2f normal = V2f(-chord.y, chord.x) / std::sqrt(chord.x * chord.x + chord.y * chord.y);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const V2f a(v[6 * i], v[6 * i + 1]), b(v[6 * i + 3], v[6 * i + 4]);
            const V2f across = b - a;
            EXPECT_NEAR(10.0f, std::sqrt(across.x * across.x + across.y * across.y), 1e-4f) << i;
            EXPECT_NEAR(10.0f, across.x * normal.x + across.y * normal.y, 1e-4f) << i;
            const V2f anchor = centred ? 0.5f * (a + b) : a;
            EXPECT_NEAR(samples[i].x, anchor.x, 1e-4f) << i;
            EXPECT_NEAR(samples[i].y, anchor.y, 1e-4f) << i;
        }
    }
}

// First and last sample in one place: the chord has no direction, the band
// still a finite normal.
TEST_F(NurbsRendererTest, ChordOfLengthZeroGetsAFiniteBand) {
    curve({{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 3, 2, true);
    frame();
    const std::vector<f32> v = vertices(draws().at(0));
    ASSERT_EQ(16u * 3u, v.size());
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(v[3 * i]) && std::isfinite(v[3 * i + 1])) << i;
        EXPECT_NEAR(5.0f, std::fabs(v[3 * i]) + std::fabs(v[3 * i + 1]), 1e-6f) << "half the width off the curve";
    }
}

// The control points are world positions and the draw record carries the
// node's world transform: a curve on a node away from the origin must still
// pass through its link points, once.
TEST_F(NurbsRendererTest, CurveLiesOnItsLinkPointsWhereverItsNodeIs) {
    const std::vector<V2f> points = {{20, 10}, {25, 20}, {30, 20}, {35, 10}};
    for (bool useNodeTransform : {true, false}) {
        SCOPED_TRACE(useNodeTransform);
        NurbsRenderer* r = curve(points, 3, 2, false, V2f(20.0f, 10.0f), V2f(2.0f, 1.0f));
        EXPECT_NEAR(25.0f, r->getNode()->findChild(Symbol("p1"), false)->worldPosition().x, 1e-4f);
        r->setUseNodeTransform(useNodeTransform);
        frame();
        const std::vector<V2f> world = worldVertices(draws().at(0));
        ASSERT_EQ(8u, world.size());
        EXPECT_NEAR(20.0f, world.front().x, 1e-4f);
        EXPECT_NEAR(10.0f, world.front().y, 1e-4f);
        EXPECT_NEAR(35.0f, world.back().x, 0.05f);
        EXPECT_NEAR(10.0f, world.back().y, 0.05f);
        Node::destroyAll();
    }
}

TEST_F(NurbsRendererTest, ControlNodesAreGatheredOnceAndDeadOnesLeftOut) {
    NurbsRenderer* r = curve({{0, 0}, {5, 10}, {10, 10}, {15, 0}}, 1, 1);
    EXPECT_EQ(4u, r->controlNodeCount());
    // A link point made after the start does not join.
    Node* late = make("late", r->getNode());
    load<LinkPointRenderer>(late, LinkPointRenderer::Def());
    // A destroyed one is left out, also once its slot serves another node.
    Node::destroy(r->getNode()->findChild(Symbol("p1"), false), false);
    Node* reused = make("reused");
    reused->setPosition(V2f(999.0f, 999.0f));
    frame();
    EXPECT_EQ(4u, r->controlNodeCount());
    ASSERT_EQ(3u, r->controlPoints().size());
    EXPECT_EQ(V2f(10.0f, 10.0f), r->controlPoints()[1]);
    for (const V2f& s : r->samples())
        EXPECT_LT(s.x, 100.0f);
}

TEST_F(NurbsRendererTest, NoMorePointsThanTheDegreePutsEverySampleAtTheOrigin) {
    NurbsRenderer* r = curve({{3, 3}, {5, 10}, {10, 10}}, 3, 2);
    frame();
    ASSERT_EQ(6u, r->samples().size());
    for (const V2f& s : r->samples())
        EXPECT_EQ(V2f(0.0f, 0.0f), s);
}

TEST_F(NurbsRendererTest, OutsideEveryCameraNothingIsEvaluated) {
    NurbsRenderer* r = curve({{500, 0}, {505, 10}, {510, 10}, {515, 0}}, 3, 3, false, V2f(500.0f, 0.0f));
    frame();
    EXPECT_TRUE(r->samples().empty());
    EXPECT_EQ(0u, queued(*camera));
}

// A material whose format adds texture coordinates and colour gets every
// float written: u, v 0 and white.
TEST_F(NurbsRendererTest, WiderFormatsGetEveryFloatWritten) {
    NurbsRenderer* r = curve({{0, 0}, {5, 10}, {10, 10}, {15, 0}}, 3, 1);
    r->setMaterial(Symbol("rtColoured"));
    frame();
    const std::vector<f32> v = vertices(draws().at(0));
    ASSERT_EQ(4u * 9u, v.size());
    for (std::size_t i = 0; i < 4; ++i) {
        const f32* p = v.data() + 9 * i;
        EXPECT_EQ(0.0f, p[3]);
        EXPECT_EQ(0.0f, p[4]);
        for (int c = 5; c < 9; ++c)
            EXPECT_EQ(1.0f, p[c]) << i;
    }
}
