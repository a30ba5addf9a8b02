#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/box2d/Box2dDebugRenderer.h"
#include "core/Layer.h"
#include "graphics/DebugDraw.h"
#include "support/DebugDrawQueue.h"

using TUL::Box2dDebugRenderer;
using TUL::V2f;
using TUL::color4f;
using KestraneTest::QueuedDebugDraw;

namespace {

class Box2dDebugRendererTest : public ::testing::Test {
protected:
    std::vector<QueuedDebugDraw> queued() const { return scene.queued(); }
    static float z(float depth) { return TUL::Layer::depth(52, depth); }
    static std::vector<V2f> points(const QueuedDebugDraw& draw) {
        std::vector<V2f> out;
        for (TUL::u32 i = 0; i < draw.vertexCount(); ++i)
            out.push_back(draw.point(i));
        return out;
    }
    // The centre of a 32-point circle and its radius, from opposite rim points.
    static V2f centreOf(const QueuedDebugDraw& draw) { return (draw.point(0) + draw.point(16)) * 0.5f; }
    static float radiusOf(const QueuedDebugDraw& draw) {
        const V2f d = draw.point(0) - centreOf(draw);
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    KestraneTest::DebugDrawScene scene;
};

// Polygons: the corners go unscaled with the scale in the transform; a
// solid one is an outline and then a fill at alpha 0.1, both at depth 0; a
// plain one an outline at depth 7.
TEST_F(Box2dDebugRendererTest, PolygonsQueueOutlinesAndFills) {
    Box2dDebugRenderer renderer(0.5f);
    const b2Vec2 box[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    renderer.DrawSolidPolygon(box, 4, b2Color(0.5f, 0.9f, 0.5f));
    renderer.DrawPolygon(box, 4, b2Color(0.2f, 0.3f, 0.4f));
    const std::vector<QueuedDebugDraw> draws = queued();
    ASSERT_EQ(3u, draws.size());
    const std::vector<V2f> corners = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const TUL::M23f scale = TUL::MathUtils::m23(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f);
    struct Row {
        TUL::u32 mode;
        color4f colour;
        float depth;
    } rows[] = {{GL_LINE_LOOP, {0.5f, 0.9f, 0.5f, 1.0f}, 0.0f},
                {GL_TRIANGLE_FAN, {0.5f, 0.9f, 0.5f, 0.1f}, 0.0f},
                {GL_LINE_LOOP, {0.2f, 0.3f, 0.4f, 1.0f}, 7.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QueuedDebugDraw& p = draws[i];
        EXPECT_EQ(rows[i].mode, p.mode);
        EXPECT_EQ(corners, points(p));
        EXPECT_EQ(scale, p.transform);
        EXPECT_EQ(rows[i].colour, p.vertexColour(0));
        EXPECT_EQ(z(rows[i].depth), p.position(0).z);
        EXPECT_EQ(52u, p.layer);
    }
}

// Circles and points are scaled before the call: scale 2 makes a circle of
// radius 1 at (3, 4) one of radius 0.5 at (1.5, 2).
TEST_F(Box2dDebugRendererTest, CirclesAreScaledByTheInversePhysicsScale) {
    Box2dDebugRenderer renderer(0.5f);
    renderer.DrawCircle(b2Vec2(3, 4), 1.0f, b2Color(1, 1, 0));
    renderer.DrawSolidCircle(b2Vec2(3, 4), 1.0f, b2Vec2(0, 1), b2Color(0, 1, 1));
    renderer.DrawPoint(b2Vec2(2, 2), 0.5f, b2Color(1, 0, 0));
    const std::vector<QueuedDebugDraw> draws = queued();
    ASSERT_EQ(5u, draws.size());
    struct Row {
        TUL::u32 mode;
        V2f centre;
        float radius;
        color4f colour;
        float depth;
    } rows[] = {
        {GL_LINE_LOOP, {1.5f, 2.0f}, 0.5f, {1, 1, 0, 1}, 7.0f},
        {GL_TRIANGLE_FAN, {1.5f, 2.0f}, 0.5f, {0, 1, 1, 0.1f}, 0.0f},
        {GL_LINE_LOOP, {1.5f, 2.0f}, 0.5f, {0, 1, 1, 1}, 0.0f},
        {GL_LINE_STRIP, {}, 0.0f, {0, 1, 1, 1}, 7.0f},
        {GL_TRIANGLE_FAN, {1.0f, 1.0f}, 0.125f, {1, 0, 0, 1}, 0.0f},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QueuedDebugDraw& p = draws[i];
        EXPECT_EQ(rows[i].mode, p.mode);
        EXPECT_EQ(rows[i].colour, p.vertexColour(0));
        EXPECT_EQ(z(rows[i].depth), p.position(0).z);
        EXPECT_EQ(52u, p.layer);
        if (rows[i].mode == GL_LINE_STRIP)
            continue;
        ASSERT_EQ(32u, p.vertexCount());
        EXPECT_NEAR(rows[i].centre.x, centreOf(p).x, 1e-5f);
        EXPECT_NEAR(rows[i].centre.y, centreOf(p).y, 1e-5f);
        EXPECT_NEAR(rows[i].radius, radiusOf(p), 1e-5f);
    }
    // The solid circle's axis line runs from the centre to the rim.
    EXPECT_EQ((std::vector<V2f>{{1.5f, 2.0f}, {1.5f, 2.5f}}), points(draws[3]));
}

// Segments keep Box2D's colour with alpha 1; a transform rotated by 90
// degrees draws its red axis up and its green axis to the left.
TEST_F(Box2dDebugRendererTest, SegmentsAndTransformAxes) {
    Box2dDebugRenderer renderer;
    renderer.DrawSegment(b2Vec2(0, 0), b2Vec2(2, 1), b2Color(0.9f, 0.3f, 0.9f));
    b2Transform xf;
    xf.Set(b2Vec2(1, 1), b2_pi / 2);
    renderer.DrawTransform(xf);
    const std::vector<QueuedDebugDraw> draws = queued();
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(color4f(0.9f, 0.3f, 0.9f, 1.0f), draws[0].vertexColour(1));
    EXPECT_EQ((std::vector<V2f>{{0, 0}, {2, 1}}), points(draws[0]));

    const QueuedDebugDraw& red = draws[1];
    const QueuedDebugDraw& green = draws[2];
    EXPECT_EQ(color4f(1, 0, 0, 1), red.vertexColour(0));
    EXPECT_EQ(color4f(0, 1, 0, 1), green.vertexColour(0));
    EXPECT_EQ(V2f(1, 1), red.point(0));
    EXPECT_NEAR(1.0f, red.point(1).x, 1e-6f);
    EXPECT_NEAR(2.0f, red.point(1).y, 1e-6f);
    EXPECT_NEAR(0.0f, green.point(1).x, 1e-6f);
    EXPECT_NEAR(1.0f, green.point(1).y, 1e-6f);
}

} // namespace
