/*
 * Builds wave columns on a "water" node and checks how their number, heights, drawn points and
 * placement follow from the field's definition, its parent's path and the bodies that cross its
 * root's trigger. The column heights link it all: events and wave steps write them, and rebuilding
 * the points turns them into geometry. Tests either run a component phase or call the step and
 * rebuild methods directly, then read the result at once, because nothing advances the field in
 * between. Physics is needed only for the swimmers' bodies, yet the world is created for every
 * test.
 */
#include <algorithm>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "components/motion/HeightField.h"
#include "components/motion/MotionTestSupport.h"

using namespace TUL;
using KestraneTest::addTo;
using KestraneTest::EventLog;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

// The configuration is shut down before the world is created and again after it is gone, so every
// test brackets its world the same way.
class HeightFieldTest : public MotionFixture {
protected:
    // Swimmers carry real bodies; nodes go before the world.
    void SetUp() override {
        MotionFixture::SetUp();
        ConfigurationManager::instance().shutdown();
        Box2dManager::init();
    }
    void TearDown() override {
        Node::destroyAll();
        Box2dManager::shutdown();
        ConfigurationManager::instance().shutdown();
        MotionFixture::TearDown();
    }
    // With a parent the scene is started from that parent, so it and the field beneath it start
    // together; without one the water node is itself the root.
    HeightField* field(const HeightField::Def& def, Node* parent = nullptr) {
        Node* node = make("water", parent);
        HeightField* water = load<HeightField>(node, def);
        startScene(parent ? parent : node);
        return water;
    }
    static HeightField::Def sized(f32 width, f32 columnWidth) {
        HeightField::Def def;
        def.width = width;
        def.columnWidth = columnWidth;
        return def;
    }
    // A node with a body at the position, moving at the vertical speed.
    Node* swimmer(const char* name, f32 x, f32 vy) {
        Node* node = make(name);
        Box2dBody* body = addTo<Box2dBody>(node);
        body->setBodyType(b2_dynamicBody);
        body->setPosition(V2f(x, 3.0f));
        body->setVelocity(V2f(0.0f, vy));
        return node;
    }
};

// Largest magnitude rather than largest value, so a deep trough counts as much as a crest. An
// empty list gives 0.
f32 largest(const std::vector<f32>& values) {
    f32 most = 0.0f;
    for (f32 v : values) most = std::max(most, std::fabs(v));
    return most;
}

} // namespace

TEST_F(HeightFieldTest, TheDefaultFieldIsBuiltAndCentredOnItsParent) {
    HeightField* water = field(HeightField::Def());
    Node* node = water->getNode();
    EventLog changes;
    // Listening starts after the field is built, so the count of 1 at the end covers only the
    // update below.
    listen(node, "pathChanged", changes, Payload::None);
    ASSERT_EQ(water->columnCount(), 6u);
    EXPECT_EQ(water->heights[3], 3.0f);
    // The node still ends up centred with this flag off, so the shift checked at the end does not
    // depend on it.
    EXPECT_FALSE(water->autoCenter);

    ComponentManager::update(UpdatePhase::FrameInterpolation);
    // Six columns leave five gaps, and each gap contributes six points: 5 * 6 = 30. The third gap
    // therefore starts at index 12.
    ASSERT_EQ(water->points.size(), 30u);
    f32 low = 1e9f;
    f32 high = -1e9f;
    for (const V2f& p : water->points) {
        low = std::min(low, p.x);
        high = std::max(high, p.x);
    }
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 25.0f);
    // The third gap rises to the bump: (10, 20) to (15, 23).
    EXPECT_EQ(water->points[13], V2f(10.0f, 20.0f));
    EXPECT_EQ(water->points[14], V2f(15.0f, 23.0f));
    // The drawn span is 5 gaps * 5 = 25 wide, not the full width of 30, so centring moves the node
    // by 25 / 2 = 12.5 and by half the height, 20 / 2 = 10.
    EXPECT_TRUE(near2(node->position(), V2f(-12.5f, -10.0f)));
    EXPECT_EQ(changes.count, 1u);
}

TEST_F(HeightFieldTest, TheColumnCountFollowsTheWholeWidth) {
    struct Case {
        f32 width;
        f32 columnWidth;
        u32 columns;
    };
    // A column width of 0 or below has no columns (no division by zero).
    // The division is in the f32 of the fields: where f64 would round the
    // other way (2.2f is a little above 2.2), the f32 count holds.
    const Case cases[] = {{30.0f, 5.0f, 6}, {33.9f, 5.0f, 6}, {30.0f, 0.0f, 0},   {30.0f, -2.0f, 0},
                          {4.0f, 5.0f, 0},  {30.0f, 7.0f, 4}, {22.0f, 2.2f, 10},  {3.0f, 0.3f, 10},
                          {30.0f, 0.1f, 300}};
    // Worked cases: 33.9 / 5 = 6.78 drops to 6 and 4 / 5 drops to 0. 3.0f / 0.3f is about
    // 9.9999996 in f64, which would drop to 9, but rounds to 10 in f32.
    for (const Case& c : cases) {
        HeightField* water = field(sized(c.width, c.columnWidth));
        EXPECT_EQ(water->columnCount(), c.columns) << c.width << " / " << c.columnWidth;
        EXPECT_EQ(water->heights.size(), c.columns);
        if (c.columns == 0) {
            // Nothing to ripple, step or draw.
            water->ripple();
            water->waveStep();
            water->rebuildPoints();
            EXPECT_TRUE(water->points.empty());
        }
    }
    // A width set by property changes the columns only with the column
    // width.
    HeightField* water = field(HeightField::Def());
    water->width = 60.0f;
    EXPECT_EQ(water->columnCount(), 6u);
    // Setting the column width recounts even though the value is still 5: 60 / 5 = 12.
    water->setColumnWidth(5.0f);
    EXPECT_EQ(water->columnCount(), 12u);
    EXPECT_EQ(water->heights[3], 3.0f) << "existing columns keep their values";
}

TEST_F(HeightFieldTest, TheBumpSpreadsToBothSidesAndDecays) {
    HeightField* water = field(HeightField::Def());
    ComponentManager::update(UpdatePhase::FixedPostPhysics);
    EXPECT_LT(water->heights[3], 3.0f);
    EXPECT_GT(water->heights[2], 0.0f);
    EXPECT_GT(water->heights[4], 0.0f);
    // Exact equality: after a step each end column holds the same height as its inner neighbour.
    EXPECT_EQ(water->heights[0], water->heights[1]);
    EXPECT_EQ(water->heights[5], water->heights[4]);
    for (int i = 0; i < 3000; ++i) water->waveStep();
    EXPECT_LT(largest(water->heights), 0.3f);

    HeightField* still = field(HeightField::Def());
    // Flattening the initial bump leaves no height difference to act on, so the field must stay at
    // exactly zero, with no drift over the steps.
    still->heights[3] = 0.0f;
    for (int i = 0; i < 100; ++i) still->waveStep();
    EXPECT_EQ(largest(still->heights), 0.0f);
    EXPECT_EQ(largest(still->velocities), 0.0f);
}

TEST_F(HeightFieldTest, BodiesEnteringTheRootsTriggerDisturbTheirColumn) {
    Node* pond = make("pond");
    HeightField* water = field(HeightField::Def(), pond);
    struct Case {
        const char* event;
        f32 x;
        f32 vy;
        i32 column;
        f32 height;
    };
    // Columns are 5 apart from the field's origin (0, 0); the index is
    // truncated toward zero.
    const Case cases[] = {{"onEnter", 17.0f, -100.0f, 3, -4.0f}, {"onExit", 2.0f, 15.0f, 0, 1.5f},
                          {"onEnter", -4.9f, 20.0f, 0, 2.0f},    {"onEnter", 29.9f, 100.0f, 5, 4.0f},
                          {"onEnter", -5.0f, 20.0f, -1, 0.0f},   {"onEnter", 30.0f, 20.0f, -1, 0.0f}};
    // The expected heights fit a tenth of the vertical speed, held within 4 either way: 15 gives
    // 1.5, while -100 gives -4 instead of -10. For the column, 17 / 5 = 3.4 gives 3 and -4.9 / 5 =
    // -0.98 gives 0, but -5 / 5 = -1 and 30 / 5 = 6 lie outside and change nothing.
    for (const Case& c : cases) {
        // Cleared for each case, and no wave step runs before the check, so the neighbours must
        // still be exactly 0.
        std::fill(water->heights.begin(), water->heights.end(), 0.0f);
        Node* duck = swimmer("duck", c.x, c.vy);
        // The event goes to the pond, the root, not to the water node that carries the field.
        EventManager::instance().send(pond, c.event, duck);
        for (i32 k = 0; k < 6; ++k)
            EXPECT_EQ(water->heights[static_cast<std::size_t>(k)], k == c.column ? c.height : 0.0f)
                << c.event << " at " << c.x << ", column " << k;
        Node::destroy(duck, false);
    }
    // A node without a body changes nothing.
    std::fill(water->heights.begin(), water->heights.end(), 0.0f);
    Node* stone = make("stone");
    EventManager::instance().send(pond, "onEnter", stone);
    EXPECT_EQ(largest(water->heights), 0.0f);
}

TEST_F(HeightFieldTest, AParentsPathGivesTheExtent) {
    Node* pond = make("pond");
    Path::Def extent;
    extent.points = {V2f(-20.0f, -5.0f), V2f(20.0f, -5.0f), V2f(20.0f, 5.0f), V2f(-20.0f, 5.0f)};
    load<Path>(pond, extent);
    HeightField* water = field(HeightField::Def(), pond);
    EXPECT_EQ(water->width, 40.0f);
    EXPECT_EQ(water->height, 10.0f);
    EXPECT_EQ(water->columnCount(), 8u);
    water->rebuildPoints();
    // Eight columns of 5 leave seven gaps, 35 wide, so the node moves by 35 / 2 = 17.5 and by 10 /
    // 2 = 5.
    EXPECT_TRUE(near2(water->getNode()->position(), V2f(-17.5f, -5.0f)));
}
