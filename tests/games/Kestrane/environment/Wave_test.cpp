// The wave surface: columns laid over the path, the damped wave step and
// its slope limit, pushes of bodies that come and go, and the strip it
// queues (its vertices read back from the batch).
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/rendering/PathRenderTestSupport.h"
#include "Kestrane/environment/Wave.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "support/UnusableValues.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Checks the wave surface by building it over a rectangular path, setting its columns by hand and
// then driving it in one of three ways: a direct simulate call, a rendered frame, or an enter or
// leave event. The columns are laid out when the wave starts, so the path has to be on the node
// before that, and the tests then work on the live columns through references. Frames both move
// the wave and queue its strip, which is read back vertex by vertex. Box2D is up only to give the
// intruders bodies with a velocity; no test steps its world.
class WaveTest : public PathRenderFixture {
protected:
    void SetUp() override {
        PathRenderFixture::SetUp();
        Box2dManager::init();
    }
    void TearDown() override {
        // The nodes go first because their body components hold Box2D bodies, which must not
        // outlive the world that shutdown ends.
        Node::destroyAll();
        Box2dManager::shutdown();
        PathRenderFixture::TearDown();
    }
    // A wave over a rectangle from (x0, -2) to (x0 + width, 1).
    Wave* wave(const char* name, f32 width, Wave::Def def = Wave::Def(), f32 x0 = 0.0f) {
        Node* node = make(name);
        addPath(node, {V2f(x0, -2.0f), V2f(x0 + width, -2.0f), V2f(x0 + width, 1.0f), V2f(x0, 1.0f)});
        Wave* surface = load<Wave>(node, def);
        // Starting is what reads the path and lays out the columns, so it comes after the path is
        // in place.
        start(surface);
        return surface;
    }
    static std::vector<f32> heights(const Wave* w) {
        std::vector<f32> out;
        for (const Wave::Column& c : w->columns()) out.push_back(c.height);
        return out;
    }
    // There must be at least as many columns as values, since nothing checks the index.
    static void setHeights(Wave* w, const std::vector<f32>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) w->columns()[i].height = values[i];
    }
    // A node with a dynamic body (no fixtures: mass 1) moving vertically.
    static Node* faller(const char* name, f32 x, f32 vy) {
        Node* node = make(name);
        node->setPosition(V2f(x, 0.0f));
        auto* body = load<Box2dBody>(node, Box2dBody::Def());
        // The velocity stays as set, as no physics step runs between this and the push.
        body->setVelocity(V2f(0.0f, vy));
        return node;
    }
};

TEST_F(WaveTest, ColumnsSpanThePathExactlyAndTheSpeedStaysWithinReach) {
    Wave::Def def;
    // Three does not divide ten: three whole gaps fit, so the columns are stretched to 10 / 3
    // apart and four of them reach both ends.
    def.columnWidth = 3.0f;
    Wave* w = wave("ten", 10.0f, def, 2.0f);
    ASSERT_EQ(w->columns().size(), 4u);
    const f32 spacing = 10.0f / 3.0f;
    EXPECT_FLOAT_EQ(w->columnWidth(), spacing);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(w->columns()[i].x, 2.0f + spacing * static_cast<f32>(i), 1e-5f) << i;
    EXPECT_NEAR(w->columns().back().x, 12.0f, 1e-5f);
    auto* saved = static_cast<Wave::Def*>(w->createDef());
    EXPECT_FLOAT_EQ(saved->columnWidth, spacing) << "the width in force is saved";
    delete saved;

    // The limit is 60 column widths a second, so a width of 1 allows 60 and a width of 0.5 only
    // 30.
    struct Speed {
        f32 columnWidth;
        f32 asked;
        f32 kept;
    } speeds[] = {{1.0f, 100.0f, 60.0f}, {1.0f, 59.0f, 59.0f}, {0.5f, 100.0f, 30.0f}};
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.asked);
        // The width is set before the speed, because the limit applied to the speed depends on it.
        w->setColumnWidth(s.columnWidth);
        w->setSpeed(s.asked);
        EXPECT_FLOAT_EQ(w->speed(), s.kept);
        Wave::Def read;
        read.columnWidth = s.columnWidth;
        read.speed = s.asked;
        // Goes through the def path too, where width and speed arrive together and the limit has
        // to use the new width.
        w->readDef(&read, false);
        EXPECT_FLOAT_EQ(w->speed(), s.kept) << "read from a level too";
    }
    EXPECT_EQ(w->columns().size(), 4u) << "laid out once";

    // Half a unit holds no whole gap of width 1, which leaves a single column at the left end and
    // no spacing to derive.
    Wave* narrow = wave("narrow", 0.5f);
    ASSERT_EQ(narrow->columns().size(), 1u);
    EXPECT_FLOAT_EQ(narrow->columns()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(narrow->columnWidth(), 1.0f) << "kept when the path is narrower";

    Node* bare = make("bare");
    Wave* pathless = load<Wave>(bare, Wave::Def());
    // Starting without a path must leave an empty row and not fail.
    start(pathless);
    EXPECT_TRUE(pathless->columns().empty());
}

// A column width from a level sizes the row of columns: one it can't use
// is reported once and the row stays within its bound (a width of 1e-7
// over ten units asked for a hundred million columns, 1e-8 for a billion).
// A speed past 60 column widths a second is cut there, with its line.
TEST_F(WaveTest, AColumnWidthOrSpeedItCantUseIsReportedAndTheRowStaysBounded) {
    // A width that can't be used falls back to 1, which gives 11 columns over ten units. A huge
    // width is valid and leaves one column, while a tiny one is cut to the bound. A speed of 60
    // lies exactly on the limit and passes without a line.
    struct Row {
        const char* property;
        f32 value;
        bool reported;
        std::size_t columns;
    };
    const f32 nan = std::nanf("");
    const Row rows[] = {
        {"columnWidth", 2.5f, false, 5},        {"columnWidth", 0.0f, true, 11},
        {"columnWidth", -1.0f, true, 11},       {"columnWidth", nan, true, 11},
        {"columnWidth", 1e30f, false, 1},       {"columnWidth", 1e-7f, true, Wave::maxColumns},
        {"columnWidth", 1e-8f, true, Wave::maxColumns}, {"speed", nan, true, 11},
        {"speed", -1.0f, true, 11},             {"speed", 1000.0f, true, 11},
        {"speed", 60.0f, false, 11},            {"damping", nan, true, 11},
        {"damping", 2.0f, true, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.property) + " " + std::to_string(row.value));
        Wave::Def def;
        if (std::string(row.property) == "columnWidth") def.columnWidth = row.value;
        if (std::string(row.property) == "speed") def.speed = row.value;
        if (std::string(row.property) == "damping") def.damping = row.value;
        Wave* w = nullptr;
        // The capture spans loading and starting, so a line from either counts towards the single
        // report.
        const std::vector<std::string> lines = errorLinesOf([&] { w = wave("pool", 10.0f, def); });
        EXPECT_TRUE(reportedOnce(lines, row.reported ? "Wave" : "", w->getNode()->fullName().c_str(), row.property));
        EXPECT_EQ(row.columns, w->columns().size());
        EXPECT_TRUE(std::isfinite(w->speed()) && w->speed() >= 0.0f);
        EXPECT_TRUE(w->damping >= 0.0f && w->damping <= 1.0f);
        // One step shows that the replaced value really is in use: a NaN left in speed or damping
        // would reach the heights.
        w->simulate(0.016f);
        for (const Wave::Column& c : w->columns()) ASSERT_TRUE(std::isfinite(c.height));
        Node::destroyAll();
    }
}

TEST_F(WaveTest, TheStripLiesOnThePathsTopEdgeAndFollowsTheColumns) {
    Wave::Def def;
    def.columnWidth = 2.0f;
    def.lineHeight = 0.25f;
    Wave* w = wave("strip", 6.0f, def);
    frame();
    std::vector<Drawn> draws = drawn();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, Wave::triangleStrip);
    // Six units at width 2 make four columns, and each gives two vertices: the even one on the
    // wave, the odd one on the path's top edge.
    ASSERT_EQ(draws[0].count, 8u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(draws[0].at(2 * i, 0), 2.0f * static_cast<f32>(i));
        EXPECT_FLOAT_EQ(draws[0].at(2 * i, 1), 1.25f) << "at rest the band is lineHeight thick";
        EXPECT_FLOAT_EQ(draws[0].at(2 * i + 1, 0), 2.0f * static_cast<f32>(i));
        EXPECT_FLOAT_EQ(draws[0].at(2 * i + 1, 1), 1.0f);
    }
    endFrame();
    w->columns()[1].height = 0.5f;
    frame();
    draws = drawn();
    ASSERT_EQ(draws.size(), 1u);
    // The frame moves the wave before drawing it, so the height is read again here; 0.5 would be
    // the value from before the step.
    EXPECT_NEAR(draws[0].at(2, 1), 1.0f + w->columns()[1].height + 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(draws[0].at(3, 1), 1.0f);
    endFrame();

    // A wave no camera sees is not drawn, and keeps its state.
    w->columns()[2].velocity = 1.0f;
    const std::vector<f32> before = heights(w);
    // Hidden, the wave must skip its step as well as its drawing, so the velocity set above has to
    // survive five frames.
    w->setVisible(false);
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_TRUE(drawn().empty());
        endFrame();
    }
    EXPECT_FLOAT_EQ(w->columns()[2].velocity, 1.0f);
    EXPECT_EQ(heights(w), before);
    w->setVisible(true);
    frame();
    EXPECT_EQ(drawn().size(), 1u);
    EXPECT_LT(w->columns()[2].velocity, 1.0f) << "seen again, it moves on";
    endFrame();
}

TEST_F(WaveTest, ARaisedColumnSpreadsAndDiesOutWhileTheEndsStayFlat) {
    Wave::Def def;
    def.speed = 8.0f;
    def.damping = 0.95f;
    Wave* w = wave("pond", 8.0f, def);
    ASSERT_EQ(w->columns().size(), 9u);
    // Column 4 is the middle of nine, so both sides are mirror images and must stay equal.
    w->columns()[4].height = 1.0f;
    w->simulate(0.016f);
    std::vector<f32> h = heights(w);
    EXPECT_LT(h[4], 1.0f);
    EXPECT_GT(h[3], 0.0f);
    EXPECT_GT(h[5], 0.0f);
    EXPECT_NEAR(h[3], h[5], 1e-6f) << "evenly to both sides";
    EXPECT_EQ(h[0], 0.0f);
    EXPECT_EQ(h[8], 0.0f);

    // Starts above the limit, so the final check can't pass unless the last frame was really
    // measured.
    f32 largest = 1.0f;
    for (int frameNo = 0; frameNo < 600; ++frameNo) {
        w->simulate(0.016f);
        ASSERT_EQ(w->columns().front().height, 0.0f);
        ASSERT_EQ(w->columns().back().height, 0.0f);
        if (frameNo == 599) {
            largest = 0.0f;
            // The velocity counts too, because a swinging column can be at height zero while still
            // moving fast.
            for (const Wave::Column& c : w->columns())
                largest = std::max(largest, std::max(std::fabs(c.height), std::fabs(c.velocity)));
        }
    }
    EXPECT_LT(largest, 1e-3f) << "damped away";
}

TEST_F(WaveTest, WithoutSlopeEachColumnIsPulledToTheMeanOfItsNeighbours) {
    Wave::Def free;
    free.speed = 5.0f;
    // A limit this large does not take hold, which exposes the bare wave step; a limit of zero
    // forces the mean of the neighbours.
    free.maxSlope = 1e9f;
    Wave::Def flat = free;
    flat.maxSlope = 0.0f;
    Wave* unlimited = wave("unlimited", 6.0f, free);
    Wave* limited = wave("limited", 6.0f, flat);
    const std::vector<f32> start = {0.0f, 0.3f, -0.8f, 1.2f, 0.1f, 0.6f, 0.0f};
    setHeights(unlimited, start);
    setHeights(limited, start);
    unlimited->simulate(0.016f);
    limited->simulate(0.016f);
    // The unlimited wave gives the raw step; each limited column is the
    // mean of its already limited left neighbour and its raw right one.
    const std::vector<f32> raw = heights(unlimited);
    const std::vector<f32> mean = heights(limited);
    for (std::size_t i = 1; i + 1 < start.size(); ++i) {
        // For the last inner column, i = 5 of seven, the right neighbour is the end column, which
        // stays at zero.
        const f32 right = i + 2 < start.size() ? raw[i + 1] : 0.0f;
        EXPECT_NEAR(mean[i], (mean[i - 1] + right) * 0.5f, 1e-6f) << i;
    }
    // If both waves were alike, the slope limit would have done nothing and the comparison above
    // would be weak.
    EXPECT_NE(raw, mean);
}

TEST_F(WaveTest, PushesMoveOnlyInteriorColumnsAndAtMostTheMaxDisplacement) {
    Wave::Def def;
    // A push is velocity times mass times factor: -3 * 1 * 0.5 = -1.5. A dive at -40 would give
    // -20 and is cut to -2.
    def.maxDisplacement = 2.0f;
    def.forceFactor = 0.5f;
    Wave* w = wave("splash", 8.0f, def, 10.0f);
    Node* node = w->getNode();
    // The row runs from 10 to 18 at spacing 1, and the column is the whole part of the distance
    // from its start: 13.5 gives 3, 16.2 gives 6. Both 10.5 and 18 land on an end column, which is
    // not pushed.
    struct Case {
        const char* what;
        f32 x;
        f32 vy;
        std::size_t column;  // 99: no column changes
        f32 change;
    } cases[] = {
        {"falling in over column 3", 13.5f, -3.0f, 3, -1.5f},
        {"rising out over column 6", 16.2f, 2.0f, 6, 1.0f},
        {"a hard dive is limited", 12.0f, -40.0f, 2, -2.0f},
        {"over the first column", 10.5f, -3.0f, 99, 0.0f},
        {"over the last column", 18.0f, -3.0f, 99, 0.0f},
        {"left of the row", 4.0f, -3.0f, 99, 0.0f},
        {"right of the row", 40.0f, -3.0f, 99, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears height and velocity but keeps x, which the layout set once.
        for (Wave::Column& column : w->columns()) column = Wave::Column{0.0f, 0.0f, column.x};
        Node* intruder = faller("intruder", c.x, c.vy);
        EventManager::instance().send(node, "onEnter", intruder);
        for (std::size_t i = 0; i < w->columns().size(); ++i) {
            EXPECT_FLOAT_EQ(w->columns()[i].height, i == c.column ? c.change : 0.0f) << i;
            EXPECT_EQ(w->columns()[i].velocity, 0.0f) << "only the height is pushed";
        }
        EventManager::instance().send(node, "onExit", intruder);
        if (c.column != 99) {
            // The limit applies to the single push and not to the height, so the hard dive ends at
            // -4 after entering and leaving.
            EXPECT_FLOAT_EQ(w->columns()[c.column].height, 2.0f * c.change) << "leaving pushes too";
        }
        Node::destroy(intruder, false);
        Node::processPendingChanges();
    }
    for (Wave::Column& column : w->columns()) column.height = 0.0f;
    EventManager::instance().send(node, "onExit", nullptr);
    Node* bodiless = make("bodiless");
    // This is over an inner column, so only the missing body can be the reason that nothing moves.
    bodiless->setPosition(V2f(14.0f, 0.0f));
    EventManager::instance().send(node, "onEnter", bodiless);
    EXPECT_EQ(heights(w), std::vector<f32>(w->columns().size(), 0.0f));
}

} // namespace
