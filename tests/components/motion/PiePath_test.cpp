/*
 * Checks the outline a pie sector writes into its points: the centre first, then arc points at
 * equal angles from angle 0, at the distance of the radius. One test builds sectors through pie(),
 * which starts the scene so that the outline exists, and compares point counts and end points. The
 * other follows one component through setters, a property write and a new definition, to pin down
 * which of these rebuild the outline and with which radius.
 */
#include <cmath>
#include "components/motion/MotionTestSupport.h"
#include "components/motion/PiePath.h"

using namespace TUL;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

class PiePathTest : public MotionFixture {
protected:
    PiePath* pie(const PiePath::Def& def) {
        Node* node = make("pie");
        PiePath* path = load<PiePath>(node, def);
        startScene(node);
        return path;
    }
    static PiePath::Def wedges(u16 active, u16 of, u16 vertices = 50) {
        PiePath::Def def;
        def.activeWedges = active;
        def.wedges = of;
        def.vertices = vertices;
        return def;
    }
};

} // namespace

TEST_F(PiePathTest, TheSectorCoversTheActiveWedges) {
    struct Case {
        const char* what;
        PiePath::Def def;
        std::size_t points;
        f32 lastAngle;
    };
    const f32 step = 6.2831855f / 50.0f;
    // A sector has the centre plus one more arc point than it has steps, since both ends are
    // included. Five of 20 wedges over 50 vertices give 12.5 steps, cut to 12, so 13 arc points
    // and the centre make 14. The full disc takes 50 steps and has 52 points.
    const Case cases[] = {
        {"defaults: one spoke", PiePath::Def(), 2, 0.0f},
        {"full disc", wedges(20, 20), 52, 50.0f * step},
        {"a quarter, truncated", wedges(5, 20), 14, 12.0f * step},
        {"no wedges: the centre alone", wedges(5, 0), 1, 0.0f},
        {"no vertices: one arc point", wedges(5, 20, 0), 2, 0.0f},
        {"more active wedges than wedges: the full disc", wedges(400, 20), 52, 50.0f * step},
    };
    for (const Case& c : cases) {
        PiePath* path = pie(c.def);
        ASSERT_EQ(path->points.size(), c.points) << c.what;
        EXPECT_EQ(path->points[0], V2f(0.0f, 0.0f)) << c.what;
        if (c.points > 1) {
            EXPECT_EQ(path->points[1], V2f(20.0f, 0.0f)) << c.what;
            EXPECT_TRUE(near2(path->points.back(), V2f(20.0f * std::cos(c.lastAngle), 20.0f * std::sin(c.lastAngle)),
                              1e-3f))
                << c.what;
        }
        EXPECT_EQ(path->size(), V2f(40.0f, 40.0f)) << c.what;
        EXPECT_EQ(path->center(), V2f(0.0f, 0.0f)) << c.what;
    }
}

TEST_F(PiePathTest, SettersRebuildOnlyOnceStageThreeHasStarted) {
    Node* node = make("pie");
    PiePath* path = load<PiePath>(node, PiePath::Def());
    path->setActiveWedges(20);
    // Before stage 3 only the path's default triangle is there.
    EXPECT_EQ(path->points.size(), 3u);
    startScene(node);
    EXPECT_EQ(path->points.size(), 52u);
    // Ten of 20 wedges are 25 steps: 26 arc points and the centre.
    path->setActiveWedges(10);
    EXPECT_EQ(path->points.size(), 27u);

    // The radius by property changes nothing until the next rebuild.
    const PropertyBase* radius = PropertyManager::instance().findProperty("PiePath", "radius");
    ASSERT_NE(radius, nullptr);
    radius->fromText(path, "5");
    EXPECT_EQ(path->points[1], V2f(20.0f, 0.0f));
    // This setter's rebuild picks up the radius of 5 written above, and the size becomes twice
    // that radius.
    path->setWedges(20);
    EXPECT_EQ(path->points[1], V2f(5.0f, 0.0f));
    EXPECT_EQ(path->size(), V2f(10.0f, 10.0f));

    // A new definition rebuilds with the old radius first, then stores the
    // new one.
    PiePath::Def def = wedges(20, 20);
    def.radius = 8.0f;
    path->readDef(&def, false);
    EXPECT_EQ(path->points[1], V2f(5.0f, 0.0f));
    EXPECT_EQ(path->radius, 8.0f);
}
