#include "utils/ConvexDecomposition.h"
#include "components/box2d/PhysicsTestSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace TUL;
using namespace TUL::ConvexDecomposition;

namespace {

Polygon makePolygon(const std::vector<V2f>& points) { return Polygon(points.data(), static_cast<i32>(points.size())); }

Polygon regularPolygon(i32 n, f32 radius) {
    std::vector<V2f> points;
    for (i32 i = 0; i < n; ++i) {
        const f32 angle = 6.28318530718f * static_cast<f32>(i) / static_cast<f32>(n);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return makePolygon(points);
}

f32 totalArea(Polygon* pieces, i32 count) {
    f32 sum = 0.0f;
    for (i32 i = 0; i < count; ++i) sum += pieces[i].area();
    return sum;
}

// A "U": needs three convex pieces.
const std::vector<V2f> kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

} // namespace

TEST(ConvexDecomposition, SquareInEitherWindingGivesOneCounterClockwiseQuad) {
    std::vector<V2f> ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<V2f> cw(ccw.rbegin(), ccw.rend());
    for (const auto& points : {ccw, cw}) {
        Polygon square = makePolygon(points);
        Polygon pieces[4];
        ASSERT_EQ(decomposeConvex(&square, pieces, 4), 1);
        EXPECT_EQ(pieces[0].count, 4);
        EXPECT_FLOAT_EQ(pieces[0].area(), 1.0f);
        EXPECT_TRUE(pieces[0].isConvex());
        EXPECT_TRUE(pieces[0].isUsable());
    }
}

TEST(ConvexDecomposition, TriangleGivesItselfAndTwoVerticesGiveNothing) {
    Polygon triangle = makePolygon({{0, 0}, {0, 1}, {1, 0}});  // clockwise
    Polygon pieces[2];
    ASSERT_EQ(decomposeConvex(&triangle, pieces, 2), 1);
    EXPECT_EQ(pieces[0].count, 3);
    EXPECT_FLOAT_EQ(pieces[0].area(), 0.5f);

    Polygon segment = makePolygon({{0, 0}, {1, 0}});
    EXPECT_EQ(decomposeConvex(&segment, pieces, 2), 0);
    EXPECT_EQ(decomposeConvex(nullptr, pieces, 2), 0);
}

TEST(ConvexDecomposition, PinchedOutlineIsSplitIntoTwoLoops) {
    // Two triangles touching at (1, 1), given as one outline.
    Polygon hourglass = makePolygon({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1.0005f}});
    Polygon a;
    Polygon b;
    ASSERT_TRUE(resolvePinchPoint(hourglass, a, b));
    ASSERT_EQ(a.count, 3);
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(a.vertices()[0], V2f(1, 1));
    EXPECT_EQ(b.vertices()[0], V2f(1, 1.0005f));

    Polygon pieces[4];
    ASSERT_EQ(decomposeConvex(&hourglass, pieces, 4), 2);
    EXPECT_NEAR(totalArea(pieces, 2), 2.0f, 1e-3f);

    // Coinciding neighbours are no pinch point.
    Polygon doubled = makePolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}});
    EXPECT_FALSE(resolvePinchPoint(doubled, a, b));
}

TEST(ConvexDecomposition, TwelveGonGivesConvexPiecesOfAtMostEightVertices) {
    Polygon gon = regularPolygon(12, 2.0f);
    Polygon pieces[8];
    const i32 found = decomposeConvex(&gon, pieces, 8);
    ASSERT_GE(found, 2);
    ASSERT_LE(found, 8);
    for (i32 i = 0; i < found; ++i) {
        EXPECT_LE(pieces[i].count, maxPolygonVertices);
        EXPECT_GE(pieces[i].count, 3);
        EXPECT_TRUE(pieces[i].isConvex());
        EXPECT_GT(pieces[i].area(), 0.0f);
    }
    EXPECT_NEAR(totalArea(pieces, found), gon.area(), 1e-4f);
}

// Convex outlines up to the physics limit of eight vertices stay one piece
// whole (the triangles merge back up to eight), and that piece is usable.
TEST(ConvexDecomposition, ConvexOutlinesUpToEightVerticesStayOnePiece) {
    for (i32 n = 3; n <= maxPolygonVertices; ++n) {
        Polygon gon = regularPolygon(n, 2.0f);
        Polygon pieces[4];
        ASSERT_EQ(decomposeConvex(&gon, pieces, 4), 1) << n;
        EXPECT_EQ(pieces[0].count, n);
        EXPECT_TRUE(pieces[0].isUsable()) << n;
        EXPECT_NEAR(pieces[0].area(), gon.area(), 1e-4f) << n;
    }
    Polygon nine = regularPolygon(9, 2.0f);
    EXPECT_FALSE(nine.isUsable());
}

TEST(ConvexDecomposition, ResultsBeyondMaxPolygonsAreCountedButNotStored) {
    Polygon u = makePolygon(kU);
    Polygon all[8];
    ASSERT_EQ(decomposeConvex(&u, all, 8), 3);
    EXPECT_NEAR(totalArea(all, 3), 7.0f, 1e-5f);

    Polygon pieces[2];
    EXPECT_EQ(decomposeConvex(&u, pieces, 1), 3);
    EXPECT_EQ(pieces[0].count, all[0].count);
    EXPECT_EQ(pieces[1].count, 0);  // untouched
}

TEST(ConvexDecomposition, TriangulationCutsCountMinusTwoEars) {
    // Clockwise "U".
    std::vector<f32> xs;
    std::vector<f32> ys;
    for (auto it = kU.rbegin(); it != kU.rend(); ++it) {
        xs.push_back(it->x);
        ys.push_back(it->y);
    }
    std::vector<Triangle> triangles(xs.size() - 2);
    ASSERT_EQ(triangulate(xs.data(), ys.data(), static_cast<i32>(xs.size()), triangles.data()), 6);
    f32 area = 0.0f;
    for (const Triangle& t : triangles) {
        Polygon p(t);
        EXPECT_GT(p.area(), 0.0f);  // stored counter-clockwise
        area += p.area();
    }
    EXPECT_NEAR(area, 7.0f, 1e-5f);
    EXPECT_EQ(triangulate(xs.data(), ys.data(), 2, triangles.data()), 0);
}

TEST(ConvexDecomposition, TriangleStoresCounterClockwiseAndCountsItsBoundaryAsInside) {
    Triangle t(0, 0, 0, 2, 2, 0);  // given clockwise
    EXPECT_EQ(t.x[0], 0.0f);
    EXPECT_EQ(t.x[1], 2.0f);  // (2, 0) moved before (0, 2)
    EXPECT_EQ(t.y[2], 2.0f);
    EXPECT_TRUE(t.isInside(0.5f, 0.5f));
    EXPECT_TRUE(t.isInside(1.0f, 0.0f));  // on an edge
    EXPECT_TRUE(t.isInside(1.0f, 1.0f));  // on the long edge
    EXPECT_TRUE(t.isInside(2.0f, 0.0f));  // a corner
    EXPECT_FALSE(t.isInside(1.5f, 1.5f));
    EXPECT_FALSE(t.isInside(-0.1f, 0.5f));
    // A degenerate triangle has no inside.
    EXPECT_FALSE(Triangle(0, 0, 1, 1, 2, 2).isInside(1, 1));
}

TEST(ConvexDecomposition, EarTestRefusesReflexVerticesAndEarsHoldingAVertex) {
    // Clockwise arrow head: vertex 2 (1, 1) is reflex.
    std::vector<f32> xs = {0, 1, 1, 2, 1};
    std::vector<f32> ys = {0, 3, 1, 0, -1};
    // list: (0,0) (1,3) (1,1) (2,0) (1,-1)
    EXPECT_FALSE(isEar(-1, xs.data(), ys.data(), 5));
    EXPECT_FALSE(isEar(5, xs.data(), ys.data(), 5));
    EXPECT_FALSE(isEar(0, xs.data(), ys.data(), 2));
    std::vector<f32> squareX = {0, 0, 1, 1};
    std::vector<f32> squareY = {0, 1, 1, 0};  // clockwise
    for (i32 i = 0; i < 4; ++i) EXPECT_TRUE(isEar(i, squareX.data(), squareY.data(), 4)) << i;
    std::reverse(squareX.begin(), squareX.end());
    std::reverse(squareY.begin(), squareY.end());  // counter-clockwise: all reflex for the test
    for (i32 i = 0; i < 4; ++i) EXPECT_FALSE(isEar(i, squareX.data(), squareY.data(), 4)) << i;
}

TEST(ConvexDecomposition, SegmentsCrossOnlyStrictlyInside) {
    V2f point;
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, &point));
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    EXPECT_FLOAT_EQ(point.y, 1.0f);

    struct Case {
        const char* what;
        V2f a0, a1, b0, b1;
    };
    const Case cases[] = {
        {"shared end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}},
        {"end of one on the other (T)", {0, 0}, {2, 0}, {1, 0}, {1, 1}},
        {"end touches the other's end region", {0, 0}, {1, 0}, {1, -1}, {1, 1}},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}},
        {"boxes apart", {0, 0}, {1, 1}, {2, 2}, {3, 0}},
    };
    for (const Case& c : cases) EXPECT_FALSE(segmentsIntersect(c.a0, c.a1, c.b0, c.b1)) << c.what;
}

TEST(ConvexDecomposition, MergeParallelEdgesDropsStraightVerticesOnly) {
    Polygon pentagon = makePolygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    pentagon.mergeParallelEdges(angularSlop);
    ASSERT_EQ(pentagon.count, 4);
    EXPECT_EQ(pentagon.vertices()[1], V2f(2, 0));

    Polygon flatTriangle = makePolygon({{0, 0}, {1, 0}, {2, 0}});
    flatTriangle.mergeParallelEdges(angularSlop);
    EXPECT_EQ(flatTriangle.count, 3);

    // A reversal (dot < 0) is no straight line.
    Polygon spike = makePolygon({{0, 0}, {2, 0}, {1, 0}, {1, 1}});
    spike.mergeParallelEdges(angularSlop);
    EXPECT_EQ(spike.count, 4);
}

TEST(ConvexDecomposition, MergeParallelEdgesDropsADuplicateVertexAndKeepsTheRealOnes) {
    // A square with its second corner given twice: the duplicate goes and
    // all four corners stay (never a genuine corner lost at the end).
    Polygon square = makePolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
    square.mergeParallelEdges(angularSlop);
    ASSERT_EQ(square.count, 4);
    const std::vector<V2f> expected = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(square.vertices(), expected);
    EXPECT_FLOAT_EQ(square.area(), 1.0f);

    // Everything on one spot: at least three vertices stay.
    Polygon dot = makePolygon({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
    dot.mergeParallelEdges(angularSlop);
    EXPECT_EQ(dot.count, 3);
}

TEST(ConvexDecomposition, UsabilityReasons) {
    Polygon square = makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(square.isUsable());
    EXPECT_EQ(square.usabilityReason(), -1);

    Polygon nonagon = regularPolygon(9, 1.0f);
    EXPECT_FALSE(nonagon.isUsable());
    EXPECT_EQ(nonagon.usabilityReason(), 0);

    Polygon empty;
    EXPECT_EQ(empty.usabilityReason(), 0);

    Polygon bowTie = makePolygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_FALSE(bowTie.isUsable());

    // An interior angle of 179 degrees at (1, y).
    const f32 rise = std::tan(0.5f * 3.14159265f / 180.0f);
    Polygon nearlyFlat = makePolygon({{0, 0}, {1, -rise}, {2, 0}, {2, 1}, {0, 1}});
    ASSERT_TRUE(nearlyFlat.isConvex());
    EXPECT_EQ(nearlyFlat.usabilityReason(), 4);

    // Sharp corners count as parallel sides too.
    Polygon needle = makePolygon({{0, 0}, {1, 0}, {1, 0.003f}});
    EXPECT_EQ(needle.usabilityReason(), 4);

    Polygon strip = makePolygon({{0, 0}, {1, 0}, {1, 0.004f}, {0, 0.004f}});
    EXPECT_EQ(strip.usabilityReason(), 5);
}

TEST(ConvexDecomposition, UsabilityPrintsItsReasonOnlyWhenAsked) {
    Polygon nonagon = regularPolygon(9, 1.0f);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(nonagon.isUsable());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(nonagon.isUsable(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Found invalid polygon, must have between 3 and 8 vertices.\n");

    Polygon strip = makePolygon({{0, 0}, {1, 0}, {1, 0.004f}, {0, 0.004f}});
    testing::internal::CaptureStdout();
    strip.isUsable(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Found invalid polygon, polygon is too thin.\n");
}

TEST(ConvexDecomposition, AddTriangleInsertsTheTipAfterTheSharedEdge) {
    Polygon triangle(Triangle(0, 0, 1, 0, 1, 1));
    auto quad = triangle.addTriangle(Triangle(0, 0, 1, 1, 0, 1));
    ASSERT_TRUE(quad);
    const std::vector<V2f> expected = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(quad->vertices(), expected);
    EXPECT_FALSE(triangle.addTriangle(Triangle(5, 5, 6, 5, 6, 6)));
    EXPECT_FALSE(triangle.addTriangle(Triangle(0, 0, -1, 0, -1, -1)));  // one shared point
}

TEST(ConvexDecomposition, ConvexHullOfSquareAndCentre) {
    const std::vector<V2f> cloud = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    Polygon hull = convexHull(cloud.data(), 5);
    // The walk leaves the lowest point to the left (clockwise) and closes
    // back on it.
    const std::vector<V2f> expected = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(hull.vertices(), expected);
    EXPECT_EQ(convexHull(cloud.data(), 2).count, 0);
}

TEST(ConvexDecomposition, ConvexHullEndsWithDuplicatePoints) {
    // Duplicates could make the walk circle between them forever.
    const std::vector<V2f> cloud = {{1, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    Polygon hull = convexHull(cloud.data(), static_cast<i32>(cloud.size()));
    EXPECT_LE(hull.count, static_cast<i32>(cloud.size()));
    EXPECT_GE(hull.count, 3);
}

TEST(ConvexDecomposition, TraceEdgeFollowsTheOutsideOfABowTie) {
    Polygon bowTie = makePolygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    Polygon outline = traceEdge(&bowTie);
    const std::vector<V2f> expected = {{2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 0}, {1, 1}};
    EXPECT_EQ(outline.vertices(), expected);

    // A simple outline traces to itself, from its lowest right corner.
    Polygon square = makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Polygon traced = traceEdge(&square);
    const std::vector<V2f> fromLowestRight = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    EXPECT_EQ(traced.vertices(), fromLowestRight);
    EXPECT_EQ(traceEdge(nullptr).count, 0);
}

TEST(ConvexDecomposition, RighterDirections) {
    // Straight on (sin 0, cos 1) versus a right turn (sin -1, cos 0).
    EXPECT_TRUE(isRighter(-1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(isRighter(0.0f, 1.0f, -1.0f, 0.0f));
    // Two left turns: the wider one (smaller cosine) is less right.
    EXPECT_TRUE(isRighter(0.5f, 0.8f, 0.9f, 0.1f));
}

TEST(ConvexDecomposition, PolyNodeConnectionsAreUniqueAndBounded) {
    std::vector<PolyNode> nodes(40);
    PolyNode& hub = nodes[0];
    hub.addConnection(hub);
    EXPECT_EQ(hub.connectedCount, 0);
    for (std::size_t i = 1; i < nodes.size(); ++i) hub.addConnection(nodes[i]);
    EXPECT_EQ(hub.connectedCount, PolyNode::maxConnections);
    hub.addConnection(nodes[1]);
    EXPECT_EQ(hub.connectedCount, PolyNode::maxConnections);
    hub.removeConnection(nodes[1]);
    EXPECT_FALSE(hub.isConnectedTo(nodes[1]));
    EXPECT_EQ(hub.connectedCount, PolyNode::maxConnections - 1);
}

TEST(ConvexDecomposition, AddToRefusesShapesBox2dWouldAbortOn) {
    b2FixtureDef definition;
    Polygon collinear = makePolygon({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_FALSE(collinear.addTo(definition));
    Polygon tiny = makePolygon({{0, 0}, {0.001f, 0}, {0, 0.001f}});
    EXPECT_FALSE(tiny.addTo(definition));
    Polygon nonagon = regularPolygon(9, 1.0f);
    EXPECT_FALSE(nonagon.addTo(definition));
    EXPECT_EQ(definition.shape, nullptr);

    // A repeated vertex is left out.
    Polygon square = makePolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_TRUE(square.addTo(definition));
    const auto* shape = static_cast<const b2PolygonShape*>(definition.shape);
    EXPECT_EQ(shape->m_count, 4);
    EXPECT_FLOAT_EQ(shape->m_radius, shapeRadius);
    delete shape;
}

// The pieces become fixtures of a fixture component, made through the
// physics adapter: the component is their user data, so the game's contact
// filter lets them collide, and inside a step they are made right after it.
class DecomposeIntoFixtures : public KestraneTest::PhysicsFixture {};

TEST_F(DecomposeIntoFixtures, ThePiecesAreTheComponentsFixturesAndCollide) {
    Box2dBody* ground = makeBody("ground", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
    ground->setBodyType(b2_staticBody);
    auto* owner = add<Box2dFixture>(ground->getNode());
    // Its definition excludes nothing, as a level's fixture does.
    const Box2dFixture::Def def;
    owner->readDef(&def, false);
    ASSERT_EQ(owner->notExcludedBits(), 0xFFFF);
    b2FixtureDef prototype;
    prototype.friction = 0.7f;

    std::vector<V2f> bigU;
    for (const V2f& p : kU) bigU.push_back(p * 2.0f);
    Polygon u = makePolygon(bigU);
    EXPECT_EQ(decomposeConvexAndAddTo(&u, owner, ground, &prototype), 3);
    ASSERT_EQ(owner->fixtures().size(), 3u);
    f32 area = 0.0f;
    for (b2Fixture* f = ground->b2body()->GetFixtureList(); f; f = f->GetNext()) {
        EXPECT_EQ(reinterpret_cast<Box2dFixture*>(f->GetUserData().pointer), owner);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.7f);
        EXPECT_FLOAT_EQ(f->GetShape()->m_radius, shapeRadius);
        b2MassData mass;
        f->GetShape()->ComputeMass(&mass, 1.0f);
        area += mass.mass;
    }
    EXPECT_NEAR(area, 28.0f, 0.5f);  // the skin radius adds a little

    // A box dropped on the left pillar (top at y = 6) rests on it.
    Box2dBody* box = makeBody("box", V2f(1.0f, 9.0f));
    for (int i = 0; i < 360; ++i) Box2dManager::step(1.0f / 180.0f);
    EXPECT_NEAR(box->position().y, 6.5f, 0.1f);

    // A sliver triangle is split in two, but both halves keep a corner
    // sharper than Box2D takes: nothing is added, and nothing aborts.
    Polygon sliver = makePolygon({{0, 0}, {4, 0}, {8, 0.05f}});
    EXPECT_EQ(decomposeConvexAndAddTo(&sliver, owner, ground, &prototype), 0);
    EXPECT_EQ(owner->fixtures().size(), 3u);
    EXPECT_EQ(decomposeConvexAndAddTo(&sliver, nullptr, ground, &prototype), 0);
    EXPECT_EQ(decomposeConvexAndAddTo(&u, owner, nullptr, &prototype), 0);
}

TEST_F(DecomposeIntoFixtures, AskedForInsideAStepThePiecesComeRightAfterIt) {
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    makeBody("b", V2f(0.9f, 0.0f));
    Box2dBody* target = makeBody("target", V2f(20.0f, 0.0f), V2f(0.0f, 0.0f));
    auto* owner = add<Box2dFixture>(target->getNode());
    const b2FixtureDef prototype;
    Polygon u = makePolygon(kU);
    i32 made = -1;
    bool noneYet = false;
    auto handler = [&](void*) {
        if (made >= 0) return;
        made = decomposeConvexAndAddTo(&u, owner, target, &prototype);
        noneYet = target->b2body()->GetFixtureList() == nullptr;
    };
    fixtureOf(a)->setUseBeginContactEvent(true);
    EventManager::instance().getEvent(fixtureOf(a)->beginContactEventKey())->connect(&handler, [](void* l, void* p) {
        (*static_cast<decltype(handler)*>(l))(p);
    });
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(noneYet);
    EXPECT_EQ(owner->fixtures().size(), 3u);
    EXPECT_EQ(Box2dAdapter::pendingCount(), 0u);
}

// The ear clipping's work grows with the cube of the vertices: an outline
// past the bound is refused before any ear is tested (3000 vertices took
// half a minute, 10000 more than two), and one at the bound stays within
// the cube of its count.
TEST(ConvexDecomposition, OutlinesPastTheBoundAreRefusedBeforeAnyWork) {
    struct Row {
        i32 vertices;
        bool decomposed;
    };
    for (const Row& row : {Row{maxTriangulatedVertices, true}, Row{maxTriangulatedVertices + 1, false},
                           Row{3000, false}, Row{100000, false}}) {
        SCOPED_TRACE(row.vertices);
        const Polygon outline = regularPolygon(row.vertices, 1000.0f);
        std::vector<Polygon> pieces(static_cast<std::size_t>(row.vertices));
        const u64 before = earTests();
        const i32 found = decomposeConvex(&outline, pieces.data(), row.vertices);
        const u64 work = earTests() - before;
        if (!row.decomposed) {
            EXPECT_EQ(-1, found);
            EXPECT_EQ(0u, work);
            continue;
        }
        EXPECT_GT(found, 0);
        const u64 n = static_cast<u64>(row.vertices);
        EXPECT_GT(work, 0u);
        EXPECT_LE(work, n * n);
    }
}
