#include <gtest/gtest.h>

#include <vector>

#include "components/box2d/Box2dDebugRenderer.h"
#include "graphics/DebugDraw.h"

using TUL::Box2dDebugRenderer;
using TUL::DebugPrimitive;
using TUL::V2f;
using TUL::color4f;
using Kind = TUL::DebugPrimitive::Kind;

namespace {

class Box2dDebugRendererTest : public ::testing::Test {
protected:
    void SetUp() override { TUL::DebugDraw::queued().clear(); }
    void TearDown() override { TUL::DebugDraw::queued().clear(); }
    static std::vector<DebugPrimitive>& queued() { return TUL::DebugDraw::queued(); }
};

// Polygons: the corners go unscaled with the scale in the transform; a
// solid one is an outline and then a fill at alpha 0.1, both at depth 0; a
// plain one an outline at depth 7.
TEST_F(Box2dDebugRendererTest, PolygonsQueueOutlinesAndFills) {
    Box2dDebugRenderer renderer(0.5f);
    const b2Vec2 box[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    renderer.DrawSolidPolygon(box, 4, b2Color(0.5f, 0.9f, 0.5f));
    renderer.DrawPolygon(box, 4, b2Color(0.2f, 0.3f, 0.4f));
    ASSERT_EQ(3u, queued().size());
    const std::vector<V2f> corners = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const TUL::M32f scale(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f);
    struct Row {
        bool filled;
        color4f colour;
        float depth;
    } rows[] = {{false, {0.5f, 0.9f, 0.5f, 1.0f}, 0.0f},
                {true, {0.5f, 0.9f, 0.5f, 0.1f}, 0.0f},
                {false, {0.2f, 0.3f, 0.4f, 1.0f}, 7.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DebugPrimitive& p = queued()[i];
        EXPECT_EQ(Kind::Lines, p.kind);
        EXPECT_EQ(corners, p.points);
        EXPECT_EQ(scale, p.transform);
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(rows[i].filled, p.filled);
        EXPECT_EQ(rows[i].colour, p.colour);
        EXPECT_EQ(rows[i].depth, p.depth);
        EXPECT_EQ(52u, p.layer);
        EXPECT_EQ(V2f(0, 0), p.offset);
    }
}

// Circles and points are scaled before the call: scale 2 makes a circle of
// radius 1 at (3, 4) one of radius 0.5 at (1.5, 2).
TEST_F(Box2dDebugRendererTest, CirclesAreScaledByTheInversePhysicsScale) {
    Box2dDebugRenderer renderer(0.5f);
    renderer.DrawCircle(b2Vec2(3, 4), 1.0f, b2Color(1, 1, 0));
    renderer.DrawSolidCircle(b2Vec2(3, 4), 1.0f, b2Vec2(0, 1), b2Color(0, 1, 1));
    renderer.DrawPoint(b2Vec2(2, 2), 0.5f, b2Color(1, 0, 0));
    ASSERT_EQ(5u, queued().size());
    struct Row {
        Kind kind;
        std::vector<V2f> points;
        float radius;
        bool filled;
        color4f colour;
        float depth;
    } rows[] = {
        {Kind::Circle, {{1.5f, 2.0f}}, 0.5f, false, {1, 1, 0, 1}, 7.0f},
        {Kind::Circle, {{1.5f, 2.0f}}, 0.5f, true, {0, 1, 1, 0.1f}, 0.0f},
        {Kind::Circle, {{1.5f, 2.0f}}, 0.5f, false, {0, 1, 1, 1}, 0.0f},
        {Kind::Line, {{1.5f, 2.0f}, {1.5f, 2.5f}}, 0.0f, false, {0, 1, 1, 1}, 7.0f},
        {Kind::Circle, {{1.0f, 1.0f}}, 0.125f, true, {1, 0, 0, 1}, 0.0f},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const DebugPrimitive& p = queued()[i];
        EXPECT_EQ(rows[i].kind, p.kind);
        EXPECT_EQ(rows[i].points, p.points);
        EXPECT_EQ(rows[i].radius, p.radius);
        EXPECT_EQ(rows[i].filled, p.filled);
        EXPECT_EQ(rows[i].colour, p.colour);
        EXPECT_EQ(rows[i].depth, p.depth);
        EXPECT_EQ(52u, p.layer);
    }
}

// Segments keep Box2D's colour with alpha 1; a transform rotated by 90
// degrees draws its red axis up and its green axis to the left.
TEST_F(Box2dDebugRendererTest, SegmentsAndTransformAxes) {
    Box2dDebugRenderer renderer;
    renderer.DrawSegment(b2Vec2(0, 0), b2Vec2(2, 1), b2Color(0.9f, 0.3f, 0.9f));
    b2Transform xf;
    xf.Set(b2Vec2(1, 1), b2_pi / 2);
    renderer.DrawTransform(xf);
    ASSERT_EQ(3u, queued().size());
    EXPECT_EQ(color4f(0.9f, 0.3f, 0.9f, 1.0f), queued()[0].colour);
    EXPECT_EQ((std::vector<V2f>{{0, 0}, {2, 1}}), queued()[0].points);

    const DebugPrimitive& red = queued()[1];
    const DebugPrimitive& green = queued()[2];
    EXPECT_EQ(color4f(1, 0, 0, 1), red.colour);
    EXPECT_EQ(color4f(0, 1, 0, 1), green.colour);
    EXPECT_EQ(V2f(1, 1), red.points[0]);
    EXPECT_NEAR(1.0f, red.points[1].x, 1e-6f);
    EXPECT_NEAR(2.0f, red.points[1].y, 1e-6f);
    EXPECT_NEAR(0.0f, green.points[1].x, 1e-6f);
    EXPECT_NEAR(1.0f, green.points[1].y, 1e-6f);
}

} // namespace
