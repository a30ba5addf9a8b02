/*
 * Checks how Path edits, measures, samples, splits and saves its list of points. Most tests load a
 * path onto a fresh node through pathOf and then either call an editing method or write into
 * points directly. A direct write leaves size and center as they were until something updates the
 * bounds, and the tests use this to tell which calls do so. Indices are treated differently from
 * method to method: insertion clamps them, pointAt wraps them, and removing or setting a point
 * ignores bad ones. The later tests follow the points into convex parts, definitions, saved XML
 * and the global save events.
 */
#include <tinyxml.h>
#include <cfloat>
#include "components/motion/MotionTestSupport.h"
#include "components/motion/Path.h"
#include "core/properties/PropertyManager.h"
#include "support/UnusableValues.h"

using namespace TUL;
using KestraneTest::MotionFixture;
using KestraneTest::addTo;
using KestraneTest::near2;

namespace {

// Counter-clockwise, so its signed area is +100. Tests of reversal, insertion and the closing edge
// depend on this order.
const V2fArray squarePath = {V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)};

class PathTest : public MotionFixture {
protected:
    // Each call makes a node of its own, so paths from earlier calls in the same test stay alive
    // next to the new one.
    Path* pathOf(const V2fArray& points, bool closed = true) {
        Path::Def def;
        def.points = points;
        def.closed = closed;
        return load<Path>(make("shape"), def);
    }
};

// Every edge has every other vertex strictly on its left.
bool strictlyConvexCcw(const ConvexDecomposition::Polygon& polygon) {
    for (i32 j = 0; j < polygon.count; ++j) {
        const i32 next = (j + 1) % polygon.count;
        for (i32 k = 0; k < polygon.count; ++k) {
            if (k == j || k == next) continue;
            // The cross product is positive when vertex k lies left of the edge from j to next.
            // Zero means that the three are on one line, which is refused as well.
            const f32 cross = (polygon.x[next] - polygon.x[j]) * (polygon.y[k] - polygon.y[j]) -
                              (polygon.y[next] - polygon.y[j]) * (polygon.x[k] - polygon.x[j]);
            if (cross <= 0.0f) return false;
        }
    }
    // Needed because polygons of fewer than three vertices pass the loops without a single
    // comparison.
    return polygon.count >= 3;
}

} // namespace

TEST_F(PathTest, APathWithoutPointsGetsTheDefaultTriangle) {
    Path* path = pathOf({});
    const V2fArray triangle = {V2f(-2.0f, -2.0f), V2f(2.0f, -2.0f), V2f(0.0f, 2.8f)};
    EXPECT_EQ(path->points, triangle);
    // The x range -2 to 2 and the y range -2 to 2.8 give 4 by 4.8, with the centre at y = 0.4.
    EXPECT_TRUE(near2(path->size(), V2f(4.0f, 4.8f)));
    EXPECT_TRUE(near2(path->center(), V2f(0.0f, 0.4f)));
    // The node's bounds are the triangle's box.
    const Rect2f& bounds = path->getNode()->getLocalBounds();
    EXPECT_TRUE(near2(V2f(bounds.minX, bounds.minY), V2f(-2.0f, -2.0f)));
    EXPECT_TRUE(near2(V2f(bounds.maxX, bounds.maxY), V2f(2.0f, 2.8f)));
}

TEST_F(PathTest, InsertPointClampsItsIndex) {
    struct Case {
        i32 index;
        i32 used;
    };
    // The valid range is 0 to the number of points, here 4, which appends: -5 becomes 0 and 11
    // becomes 4. The index actually used is returned.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{11, 4}}) {
        Path* path = pathOf(squarePath);
        EXPECT_EQ(path->insertPoint(V2f(5.0f, 20.0f), c.index), c.used) << c.index;
        ASSERT_EQ(path->points.size(), 5u);
        EXPECT_EQ(path->points[static_cast<std::size_t>(c.used)], V2f(5.0f, 20.0f)) << c.index;
        // The new point at y = 20 doubles the height, which shows that insertion also updates the
        // bounds.
        EXPECT_EQ(path->size(), V2f(10.0f, 20.0f)) << c.index;
    }
}

TEST_F(PathTest, InsertPointNearestGoesToTheNearerNeighboursSide) {
    struct Case {
        V2f point;
        i32 index;
    };
    // Next to the first point (0, 0) of the squarePath: toward (10, 0) it goes
    // after it, toward (0, 10) before it (between the last and the first).
    // Next to the last point it goes after it, at the end.
    const Case cases[] = {{V2f(1.0f, -0.5f), 1}, {V2f(-0.5f, 1.0f), 0}, {V2f(1.0f, 9.0f), 4}, {V2f(9.0f, 10.5f), 3}};
    // The nearest point is found first, then the nearer of its two neighbours decides the side.
    // (9, 10.5) is closest to point 2 and nearer to point 3 than to point 1, so it goes in at 3.
    // (1, 9) is sqrt(82) from both neighbours of the last point, and such a tie goes after it.
    for (const Case& c : cases) {
        Path* path = pathOf(squarePath);
        EXPECT_EQ(path->insertPointNearest(c.point), c.index) << c.point.x << " " << c.point.y;
        EXPECT_EQ(path->points[static_cast<std::size_t>(c.index)], c.point);
    }
    Path* empty = pathOf(squarePath);
    // Emptied after loading, because a path loaded without points would get the default triangle.
    empty->points.clear();
    EXPECT_EQ(empty->insertPointNearest(V2f(3.0f, 4.0f)), 0);
    EXPECT_EQ(empty->points, V2fArray{V2f(3.0f, 4.0f)});
}

TEST_F(PathTest, SubdivideEdge) {
    struct Case {
        const char* what;
        V2fArray points;
        bool closed;
        i32 index;
        i32 result;
        V2fArray after;
    };
    // Index i stands for the edge from point i - 1 to point i, and the midpoint goes in at i. On a
    // closed path 0 is the edge from the last point back to the first. On an open path there is no
    // edge at either end, so the end point is doubled instead, and 9 is cut to 2.
    const Case cases[] = {
        {"closing edge", squarePath, true, 0, 0,
         {V2f(0.0f, 5.0f), V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)}},
        {"inner edge", squarePath, true, 2, 2,
         {V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 5.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)}},
        {"midpoint on a point", {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(1.0f, 0.0f)}, true, 1, 0,
         {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(1.0f, 0.0f)}},
        {"closed, index past the end", squarePath, true, 4, 0, squarePath},
        {"closed, negative index", squarePath, true, -1, 0, squarePath},
        {"open, past the end", {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f)}, false, 9, 2,
         {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 0.0f)}},
        {"open, at the start", {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f)}, false, 0, 0,
         {V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), V2f(4.0f, 0.0f)}},
        {"open, inner edge", {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f)}, false, 1, 1,
         {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(4.0f, 0.0f)}},
    };
    for (const Case& c : cases) {
        Path* path = pathOf(c.points, c.closed);
        EXPECT_EQ(path->subdivideEdge(c.index), c.result) << c.what;
        // The result 0 can mean either an insertion at the front or no change, so only the list
        // itself tells the two apart.
        EXPECT_EQ(path->points, c.after) << c.what;
    }
    for (bool closed : {true, false}) {
        Path* empty = pathOf(squarePath, closed);
        empty->points.clear();
        // With no points there is nothing to halve: the origin becomes the first point, whether
        // the path is closed or open.
        EXPECT_EQ(empty->subdivideEdge(3), 0);
        EXPECT_EQ(empty->points, V2fArray{V2f(0.0f, 0.0f)});
    }
}

TEST_F(PathTest, RemoveAndMoveWithBadIndicesChangeNoPoint) {
    Path* path = pathOf(squarePath);
    // Points changed behind the path's back: only a bounds update shows it.
    path->points[2] = V2f(20.0f, 10.0f);
    // 4 is the first index past the end. The size stays 10 by 10 although a point already lies at
    // x = 20, because a refused removal returns without updating the bounds.
    for (i32 bad : {-1, 4, 100}) {
        path->removePoint(bad);
        EXPECT_EQ(path->points.size(), 4u);
        EXPECT_EQ(path->size(), V2f(10.0f, 10.0f)) << "removePoint leaves the bounds alone";
    }
    // setPoint must neither write nor wrap with these two indices; -1 taken as the last point
    // would alter point 3.
    path->setPoint(V2f(99.0f, 99.0f), 4);
    path->setPoint(V2f(99.0f, 99.0f), -1);
    EXPECT_EQ(path->points[3], V2f(0.0f, 10.0f));
    // movePoint with a bad index still refreshes the bounds.
    path->movePoint(V2f(1.0f, 1.0f), 4);
    EXPECT_EQ(path->points[0], V2f(0.0f, 0.0f));
    EXPECT_EQ(path->size(), V2f(20.0f, 10.0f));
    path->movePoint(V2f(0.0f, -5.0f), 0);
    // y now runs from -5 to 10. Removing that same point below brings the height back to 10.
    EXPECT_EQ(path->size(), V2f(20.0f, 15.0f));
    path->removePoint(0);
    EXPECT_EQ(path->points.size(), 3u);
    EXPECT_EQ(path->size(), V2f(20.0f, 10.0f));
}

TEST_F(PathTest, PointAtWrapsAroundTheList) {
    Path* path = pathOf({V2f(1.0f, 0.0f), V2f(2.0f, 0.0f), V2f(3.0f, 0.0f)});
    struct Case {
        i32 index;
        f32 x;
    };
    // The remainder has to be brought up to a positive index: -4 leaves -1 and thus point 2, where
    // x is 3. The smallest i32 leaves -2 and thus point 1; it is in the list because it cannot be
    // negated without overflow.
    for (const Case c : {Case{-1, 3.0f}, Case{3, 1.0f}, Case{7, 2.0f}, Case{-4, 3.0f}, Case{1, 2.0f},
                         Case{static_cast<i32>(0x80000000u), 2.0f}})
        EXPECT_EQ(path->pointAt(c.index).x, c.x) << c.index;
    path->points.clear();
    // An empty list has to be caught before the wrap, as a remainder by zero is undefined.
    EXPECT_EQ(path->pointAt(5), V2f(0.0f, 0.0f));
}

TEST_F(PathTest, ClosestPointIndex) {
    Path* path = pathOf({V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 0.0f), V2f(-4.0f, 0.0f)});
    EXPECT_EQ(path->closestPointIndex(V2f(3.0f, 1.0f)), 1u) << "the first of equal points";
    EXPECT_EQ(path->closestPointIndex(V2f(-1.0f, 0.0f)), 0u);
    EXPECT_EQ(path->closestPointIndex(V2f(-3.0f, 0.0f)), 3u);
    path->points.clear();
    // The largest u32 means that no point was found, so a caller has to test for it before using
    // the result as an index.
    EXPECT_EQ(path->closestPointIndex(V2f(0.0f, 0.0f)), 0xFFFFFFFFu);
}

TEST_F(PathTest, SampleSplineRunsThroughThePoints) {
    // t counts points, not edges: point j lies at t = j / n. With two points the open path reaches
    // its last one at t = 0.5 and rests there for any larger t.
    Path* line = pathOf({V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, false);
    struct Case {
        f32 t;
        V2f expected;
    };
    // -1e30 is far outside the range of i32, so t has to be limited before any index is made from
    // it.
    for (const Case& c : {Case{0.0f, V2f(0.0f, 0.0f)}, Case{0.25f, V2f(0.5f, 0.0f)}, Case{0.5f, V2f(1.0f, 0.0f)},
                          Case{0.75f, V2f(1.0f, 0.0f)}, Case{3.0f, V2f(1.0f, 0.0f)}, Case{-1e30f, V2f(0.0f, 0.0f)}})
        EXPECT_TRUE(near2(line->sampleSpline(c.t), c.expected)) << c.t;

    // Through every point of a squarePath, on the point at t = j / n.
    Path* path = pathOf(squarePath);
    for (i32 j = 0; j < 4; ++j)
        EXPECT_TRUE(near2(path->sampleSpline(static_cast<f32>(j) / 4.0f), squarePath[static_cast<std::size_t>(j)])) << j;
    path->points.clear();
    EXPECT_EQ(path->sampleSpline(0.3f), V2f(0.0f, 0.0f));
}

TEST_F(PathTest, AutoreverseTurnsOnlyOpenCounterClockwisePaths) {
    struct Case {
        bool closed;
        V2fArray points;
        bool reversed;
    };
    const V2fArray clockwise(squarePath.rbegin(), squarePath.rend());
    // The second and third cases each change one condition of the first, so both an open path and
    // a positive area are needed for the reversal.
    const Case cases[] = {{false, squarePath, true}, {true, squarePath, false}, {false, clockwise, false}};
    for (const Case& c : cases) {
        Path::Def def;
        def.points = c.points;
        def.closed = c.closed;
        def.autoreverse = true;
        Path* path = load<Path>(make("shape"), def);
        EXPECT_EQ(path->points, c.reversed ? V2fArray(c.points.rbegin(), c.points.rend()) : c.points)
            << c.closed << " " << c.reversed;
    }
    // The sign gives the direction: counter-clockwise outlines have a positive area.
    EXPECT_EQ(pathOf(squarePath)->signedArea(), 100.0f);
}

TEST_F(PathTest, RecenterKeepsThePointsInPlaceAndMovesNothingTheSecondTime) {
    Node* node = make("shape");
    node->setPosition(V2f(5.0f, 1.0f));
    node->setRotation(0.5f);
    node->setScale(V2f(2.0f, 3.0f));
    Path::Def def;
    def.points = {V2f(2.0f, 2.0f), V2f(6.0f, 2.0f), V2f(6.0f, 4.0f)};
    Path* path = load<Path>(node, def);
    std::vector<V2f> world;
    // World positions are noted before the call. Recentering shifts the points by the box's
    // centre, (4, 3), and has to move the node by the same offset after rotation and scale, or the
    // shape would jump.
    for (const V2f& p : path->points) world.push_back(node->localToWorld(p));

    path->recenter();
    EXPECT_EQ(path->center(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(near2(path->points[0], V2f(-2.0f, -1.0f)));
    for (std::size_t i = 0; i < world.size(); ++i) EXPECT_TRUE(near2(node->localToWorld(path->points[i]), world[i]));
    const V2f placed = node->position();
    const V2fArray points = path->points;
    // The centre is now exactly zero, so neither the node nor the points may change, not even by
    // rounding.
    path->recenter();
    EXPECT_EQ(node->position(), placed);
    EXPECT_EQ(path->points, points);

    // autoCenter does the same at every bounds update.
    Node* other = make("other");
    def.autoCenter = true;
    Path* centred = load<Path>(other, def);
    // This node has no rotation or scale, so the centre of the box goes into its position as it
    // is.
    EXPECT_EQ(other->position(), V2f(4.0f, 3.0f));
    EXPECT_EQ(centred->points[0], V2f(-2.0f, -1.0f));
    EXPECT_EQ(centred->size(), V2f(4.0f, 2.0f));
}

TEST_F(PathTest, DecomposeConvexGivesStrictlyConvexCounterClockwiseParts) {
    // A U shape, clockwise, so the decomposition has to cope with both.
    const V2fArray u = {V2f(0.0f, 0.0f), V2f(0.0f, 3.0f), V2f(1.0f, 3.0f), V2f(1.0f, 1.0f),
                        V2f(2.0f, 1.0f), V2f(2.0f, 3.0f), V2f(3.0f, 3.0f), V2f(3.0f, 0.0f)};
    Path* path = pathOf(u);
    // Five empty polygons are put in first to show that decomposeConvex replaces the contents of
    // the list: its size afterwards is the number found.
    std::vector<ConvexDecomposition::Polygon> parts(5);
    const u32 found = path->decomposeConvex(parts, 64);
    EXPECT_GE(found, 2u);
    ASSERT_EQ(parts.size(), found);
    f32 area = 0.0f;
    for (auto& part : parts) {
        EXPECT_TRUE(strictlyConvexCcw(part));
        area += part.area();
    }
    // The 3 by 3 square less the 1 by 2 notch is 7, so the parts neither overlap nor leave a gap.
    EXPECT_NEAR(area, 7.0f, 1e-4f);

    // Unfiltered parts are appended behind what the list holds.
    std::vector<ConvexDecomposition::Polygon> all(1);
    // The counts agree here because no part of this outline is dropped by the filter.
    EXPECT_EQ(path->decomposeConvexPoints(all, 64), static_cast<i32>(found));
    EXPECT_EQ(all.size(), found + 1);
    EXPECT_EQ(all[0].count, 0);

    // Two points are no polygon: nothing, and the list stays as it was.
    Path* line = pathOf({V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)});
    // A refused outline leaves the list from the earlier call alone.
    EXPECT_EQ(line->decomposeConvex(parts, 64), 0u);
    EXPECT_EQ(parts.size(), found);
    EXPECT_EQ(line->decomposeConvexPoints(all, 64), 0);
    EXPECT_EQ(all.size(), found + 1);
}

// An outline that folds back along its own edge: the decomposition gives a
// part of three points on one line next to the good one, and only the
// strictly convex part is kept. With room for no part at all, the list is
// emptied.
TEST_F(PathTest, DecomposeConvexDropsAPartOnOneLineAndEmptiesTheListWithoutRoom) {
    const V2fArray folded = {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(1.0f, 0.0f),
                             V2f(2.0f, 0.5f), V2f(2.0f, 2.0f), V2f(0.0f, 2.0f)};
    Path* path = pathOf(folded);
    std::vector<ConvexDecomposition::Polygon> all;
    ASSERT_EQ(path->decomposeConvexPoints(all, 64), 2);
    std::vector<ConvexDecomposition::Polygon> parts;
    ASSERT_EQ(path->decomposeConvex(parts, 64), 1u);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(strictlyConvexCcw(parts[0]));
    // The fold cuts the triangle (1, 0), (2, 0), (2, 0.5), with area 0.25, out of the 2 by 2
    // square: 4 - 0.25 = 3.75.
    EXPECT_NEAR(parts[0].area(), 3.75f, 1e-4f);
    // The dropped part is the one on a line.
    bool lineDropped = false;
    // A part on one line is known by having three vertices and practically no area.
    for (auto& part : all) lineDropped = lineDropped || (part.count == 3 && std::fabs(part.area()) < 1e-6f);
    EXPECT_TRUE(lineDropped);

    // A limit of 0 is not treated like an outline of two points: the path is valid, so the list is
    // replaced, in this case by nothing.
    EXPECT_EQ(path->decomposeConvex(parts, 0), 0u);
    EXPECT_TRUE(parts.empty());
}

TEST_F(PathTest, BakeTransformCentresThePointsAndMarksThemOverridden) {
    Node* node = defNode("ridge");
    trackOverrides(node);
    node->setPosition(V2f(10.0f, 0.0f));
    node->setScale(V2f(2.0f, 3.0f));
    Path::Def def;
    def.points = {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(2.0f, 1.0f), V2f(0.0f, 1.0f)};
    Path* path = load<Path>(node, def);
    path->setOwnDef(path->createDef());
    // The path needs a definition of its own and an instance record before the bake, since the
    // checks below ask for the override on this instance.
    TemplateManager::instance().addInstance(path, new TemplateManager::InstanceRecord());

    // In the world the box spans 10 to 14 and 0 to 3, so its centre is (12, 1.5), which is
    // returned. The points keep only their offsets from it, with the scale already applied.
    EXPECT_TRUE(near2(path->bakeTransform(nullptr), V2f(12.0f, 1.5f)));
    EXPECT_TRUE(near2(path->points[0], V2f(-2.0f, -1.5f)));
    EXPECT_TRUE(near2(path->points[2], V2f(2.0f, 1.5f)));
    EXPECT_EQ(path->center(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(near2(path->size(), V2f(4.0f, 3.0f)));
    // The definition has to receive the baked points as well as the live path, otherwise reading
    // it again would bring the old ones back.
    EXPECT_EQ(static_cast<Path::Def*>(path->ownDef())->points, path->points);
    const PropertyBase* points = PropertyManager::instance().findProperty("Path::Def", "points");
    EXPECT_TRUE(TemplateManager::instance().isOverridden(path, points));

    // Relative to a reference node: in its space. (The node placed where
    // the editor puts it after a bake.)
    node->setPosition(V2f(12.0f, 1.5f));
    // The scale is now part of the points, so leaving it on the node would apply it twice.
    node->setScale(V2f(1.0f, 1.0f));
    Node* reference = make("reference");
    reference->setPosition(V2f(12.0f, 0.0f));
    // The centre (12, 1.5) seen from a reference at (12, 0) is (0, 1.5).
    EXPECT_TRUE(near2(path->bakeTransform(reference), V2f(0.0f, 1.5f)));
}

TEST_F(PathTest, SavingLeavesTheSizeOutOfTheDefinitionsButNotOutOfTheBounds) {
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        Path* path = pathOf(squarePath);
        Node* node = path->getNode();
        // A copy, not a reference, so that it keeps the old values when the bounds are worked out
        // again below.
        const Rect2f before = node->getLocalBounds();
        sendGlobal(event);

        // The live path and its node's bounds are untouched ...
        EXPECT_EQ(path->size(), V2f(10.0f, 10.0f)) << event;
        // Forces the node to ask for its bounds again; otherwise a cached box could hide a size
        // lost by the live path.
        node->markLocalBoundsChanged();
        EXPECT_EQ(node->getLocalBounds().maxX, before.maxX) << event;
        EXPECT_EQ(node->getLocalBounds().maxY, before.maxY) << event;
        // ... while a definition written now carries no size, so the saved
        // element is what it always was.
        Component::Def* saved = path->createDef();
        // A zero size is what keeps the attribute out of the XML written below.
        EXPECT_EQ(static_cast<Path::Def*>(saved)->size, V2f(0.0f, 0.0f)) << event;
        saved->typeName = Symbol("Path");
        TiXmlElement parent("node");
        ASSERT_TRUE(saved->writeXml(&parent, nullptr, false));
        EXPECT_EQ(parent.FirstChildElement("Path")->Attribute("size"), nullptr) << event;
        delete saved;

        // The next edit ends it.
        path->addPoint(V2f(20.0f, 0.0f));
        Component::Def* edited = path->createDef();
        // The added point at x = 20 widens the box, and the definition carries the size again.
        EXPECT_EQ(static_cast<Path::Def*>(edited)->size, V2f(20.0f, 10.0f)) << event;
        delete edited;
    }
}

TEST_F(PathTest, StageOneListensToTheSaveEventsOnce) {
    Path* path = pathOf(squarePath);
    Path::Def def;
    def.points = squarePath;
    // The path was already loaded once by pathOf, so these are the second and third readings, and
    // none may add another listener.
    path->readDef(&def, true);
    path->readDef(&def, true);
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = EventManager::instance().findEvent(FixedSymbol(name));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->listenerCount(), 1u) << name;
    }
    // One record per save event. The counts of 1 also rely on this being the only path alive in
    // the test.
    EXPECT_EQ(EventManager::instance().recordedEventCount(path), 2u);
    // Freed paths leave the events.
    path->getNode()->removeComponent(path, true);
    // A listener left behind would have the next save event call into a freed path.
    EXPECT_EQ(EventManager::instance().findEvent(FixedSymbol("userDataSaved"))->listenerCount(), 0u);
}

TEST_F(PathTest, ReverseAndRecenterAreCallbackProperties) {
    Path* path = pathOf({V2f(2.0f, 2.0f), V2f(4.0f, 2.0f), V2f(4.0f, 4.0f)});
    const PropertyBase* reverse = PropertyManager::instance().findProperty("Path", "reverse");
    const PropertyBase* recenter = PropertyManager::instance().findProperty("Path", "recenter");
    ASSERT_NE(reverse, nullptr);
    ASSERT_NE(recenter, nullptr);
    reverse->invoke(path);
    // Reversed first, so the former last point leads. The box from 2 to 4 has its centre at (3,
    // 3), which the recentering below takes from (4, 4), leaving (1, 1).
    EXPECT_EQ(path->points.front(), V2f(4.0f, 4.0f));
    recenter->invoke(path);
    EXPECT_EQ(path->getNode()->position(), V2f(3.0f, 3.0f));
    EXPECT_EQ(path->points.front(), V2f(1.0f, 1.0f));
}

// An outline from a level too long to decompose at load is reported once
// per request and gives no parts; one at the bound is decomposed.
TEST_F(PathTest, AnOutlineTooLongToDecomposeIsReportedAndGivesNoParts) {
    // The longest outline still accepted, the first one refused, and one far beyond it.
    for (const i32 n : {ConvexDecomposition::maxTriangulatedVertices, ConvexDecomposition::maxTriangulatedVertices + 1,
                        100000}) {
        SCOPED_TRACE(n);
        V2fArray circle;
        for (i32 i = 0; i < n; ++i) {
            const f32 angle = 6.28318530718f * static_cast<f32>(i) / static_cast<f32>(n);
            circle.emplace_back(100.0f * std::cos(angle), 100.0f * std::sin(angle));
        }
        Path* path = pathOf(circle);
        const bool refused = n > ConvexDecomposition::maxTriangulatedVertices;
        std::vector<ConvexDecomposition::Polygon> parts, all;
        u32 found = 0;
        i32 appended = 0;
        // The counter keeps running across calls, so the test looks at the difference from here
        // on.
        const u64 before = ConvexDecomposition::earTests();
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            found = path->decomposeConvex(parts, 64);
            appended = path->decomposeConvexPoints(all, 64);
        });
        std::size_t reports = 0;
        for (const std::string& line : lines)
            reports += line.find("Path on node '" + std::string(path->getNode()->fullName().c_str()) + "': points ") !=
                       std::string::npos;
        // Two requests are made, one filtered and one raw, and each reports the refusal for
        // itself.
        EXPECT_EQ(refused ? 2u : 0u, reports) << "one line per request";
        EXPECT_EQ(refused, found == 0);
        EXPECT_EQ(refused, appended == 0);
        if (refused) {
            // The refusal comes before any triangulation work, so a very long outline costs no ear
            // test.
            EXPECT_EQ(0u, ConvexDecomposition::earTests() - before);
        }
        Node::destroy(path->getNode(), false);
    }
}
