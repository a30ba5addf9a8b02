/*
 * Checks how a shaper turns a shape, a size and a detail into the points of the path on the same
 * node. Most tests go through shaped(), which loads path and shaper, starts the scene and counts
 * the "pathChanged" events, so that each outline can be matched with its announcement. The others
 * start the scene themselves or leave it unstarted, to show what setShape() does before stage 2,
 * with no path, or after the path has been removed.
 */
#include "components/motion/MotionTestSupport.h"
#include "components/motion/Path.h"
#include "components/motion/Shaper.h"
#include "core/properties/EnumDescriptor.h"

using namespace TUL;
using KestraneTest::addTo;
using KestraneTest::EventLog;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

class ShaperTest : public MotionFixture {
protected:
    // A node with a path and a shaper of the definition, started; the
    // node's "pathChanged" events counted from the start.
    Shaper* shaped(const Shaper::Def& def, EventLog& changes) {
        Node* node = make("shape");
        // The listener has to be there before the scene starts, because the outline generated
        // during the start is itself announced and the tests count it.
        listen(node, "pathChanged", changes, Payload::None);
        load<Path>(node, Path::Def());
        Shaper* shaper = load<Shaper>(node, def);
        startScene(node);
        return shaper;
    }
};

} // namespace

TEST_F(ShaperTest, TheDefaultIsASquareAnnouncedOnce) {
    EventLog changes;
    Shaper* shaper = shaped(Shaper::Def(), changes);
    const V2fArray square = {V2f(-5.0f, -5.0f), V2f(5.0f, -5.0f), V2f(5.0f, 5.0f), V2f(-5.0f, 5.0f)};
    EXPECT_EQ(shaper->path()->points, square);
    EXPECT_EQ(shaper->path()->size(), V2f(10.0f, 10.0f));
    EXPECT_EQ(changes.count, 1u);
}

TEST_F(ShaperTest, EachShapeGivesItsOutline) {
    struct Case {
        const char* what;
        Geometry::Shape shape;
        u32 detail;
        V2fArray points;
    };
    // The size is 10 x 4, so an ellipse has half axes 5 and 2. With three points the second lies
    // at 120 degrees: (5 * -0.5, 2 * 0.866) = (-2.5, 1.732). The square takes 10 for both sides
    // and ignores the 4; a kind with no outline of its own gives that same square. The line runs
    // from corner to corner and ignores the detail.
    const Case cases[] = {
        {"ellipse", Geometry::Circle, 4, {V2f(5.0f, 0.0f), V2f(0.0f, 2.0f), V2f(-5.0f, 0.0f), V2f(0.0f, -2.0f)}},
        {"ellipse of three", Geometry::Circle, 3,
         {V2f(5.0f, 0.0f), V2f(-2.5f, 1.7320508f), V2f(-2.5f, -1.7320508f)}},
        {"line", Geometry::Line, 32, {V2f(-5.0f, -2.0f), V2f(5.0f, 2.0f)}},
        {"square of the first side", Geometry::Square, 32,
         {V2f(-5.0f, -5.0f), V2f(5.0f, -5.0f), V2f(5.0f, 5.0f), V2f(-5.0f, 5.0f)}},
        {"any other kind", Geometry::CircleRim, 32,
         {V2f(-5.0f, -5.0f), V2f(5.0f, -5.0f), V2f(5.0f, 5.0f), V2f(-5.0f, 5.0f)}},
    };
    for (const Case& c : cases) {
        Shaper::Def def;
        def.shape = c.shape;
        def.size = V2f(10.0f, 4.0f);
        def.detail = c.detail;
        EventLog changes;
        Shaper* shaper = shaped(def, changes);
        const V2fArray& points = shaper->path()->points;
        ASSERT_EQ(points.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(near2(points[i], c.points[i])) << c.what << " " << i;
        EXPECT_EQ(changes.count, 1u) << c.what;
    }
}

TEST_F(ShaperTest, AnEllipseHasAtMost64PointsForGood) {
    Shaper::Def def;
    def.shape = Geometry::Circle;
    def.detail = 100;
    EventLog changes;
    Shaper* shaper = shaped(def, changes);
    EXPECT_EQ(shaper->path()->points.size(), 64u);
    // The cap is written back into the component, so the 100 is lost: a definition made from it
    // carries 64, and a later rebuild starts from 64 as well.
    EXPECT_EQ(shaper->detail, 64u);
    Component::Def* written = shaper->createDef();
    EXPECT_EQ(static_cast<Shaper::Def*>(written)->detail, 64u);
    // createDef() hands the definition over to the caller, who has to delete it.
    delete written;
    shaper->setShape(Geometry::Circle);
    EXPECT_EQ(shaper->path()->points.size(), 64u);
}

TEST_F(ShaperTest, TriangleEmptiesThePathAndStillAnnouncesIt) {
    EventLog changes;
    Shaper* shaper = shaped(Shaper::Def(), changes);
    shaper->setShape(Geometry::Triangle);
    EXPECT_TRUE(shaper->path()->points.empty());
    // One event came from the square made at the start and one from this change.
    EXPECT_EQ(changes.count, 2u);
    // The bounds keep the last outline's (an empty path has none).
    EXPECT_EQ(shaper->path()->size(), V2f(10.0f, 10.0f));
}

TEST_F(ShaperTest, BeforeStageTwoOrWithoutAPathOnlyTheShapeIsStored) {
    Node* node = make("shape");
    EventLog changes;
    listen(node, "pathChanged", changes, Payload::None);
    Path* path = load<Path>(node, Path::Def());
    Shaper* shaper = load<Shaper>(node, Shaper::Def());
    // A copy of the points, not a reference, so that it still holds the old outline if the path
    // were rewritten.
    const V2fArray triangle = path->points;
    shaper->setShape(Geometry::Line);
    EXPECT_EQ(shaper->shape(), Geometry::Line);
    EXPECT_EQ(path->points, triangle);
    EXPECT_EQ(changes.count, 0u);
    // Stage 2 generates the stored shape.
    startScene(node);
    // Two points are a line: the start used the shape set above, not the default square.
    EXPECT_EQ(path->points.size(), 2u);

    Node* bare = make("bare");
    EventLog none;
    listen(bare, "pathChanged", none, Payload::None);
    Shaper* idle = load<Shaper>(bare, Shaper::Def());
    startScene(bare);
    // With no path on the node the scene start and the setter both pass without an event.
    idle->setShape(Geometry::Circle);
    EXPECT_EQ(idle->path(), nullptr);
    EXPECT_EQ(none.count, 0u);

    // A path removed later is not written through a stale pointer.
    node->removeComponent(path, true);
    // The shaper has already written to this path, so it must notice the removal by itself: path()
    // turns null and the setter has nothing to write to.
    shaper->setShape(Geometry::Square);
    EXPECT_EQ(shaper->path(), nullptr);
}

TEST_F(ShaperTest, TheShapeIsWrittenByName) {
    // Other tests may have dropped the enumerations; the engine's start-up
    // registers them.
    EnumDescriptor::registerEngineEnums();
    // The scene is never started and the node has no path, so the property is tested on the stored
    // shape alone.
    Node* node = make("shape");
    Shaper* shaper = load<Shaper>(node, Shaper::Def());
    const PropertyBase* shape = PropertyManager::instance().findProperty("Shaper", "shape");
    ASSERT_NE(shape, nullptr);
    std::string text;
    shaper->setShape(Geometry::Circle);
    EXPECT_TRUE(shape->toText(shaper, text));
    EXPECT_EQ(text, "Circle");
    shape->fromText(shaper, "Triangle");
    EXPECT_EQ(shaper->shape(), Geometry::Triangle);
}
