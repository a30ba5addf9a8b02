// Re-marking the collision grids around bodies that move, wake and fall
// asleep, stepped through the engine's fixed step. A "probe" is a static
// rock laid into a grid that was marked already: the map shows it only
// once something re-marks its cell.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "CollisionGridTestSupport.h"
#include "core/Node.h"
#include "support/UnusableValues.h"

using namespace TUL;

namespace {

using KestraneTest::NavGridFixture;

// Tests when a CollisionGridUpdate makes the grids re-mark the cells around its node, and how far
// that marking reaches. Typically a test lays a crate, builds a grid whose first marking already
// includes it, then changes the world and steps the engine. The outcome is read from the printed
// map and from lastBounds(), the area the component marked last and the one its distance check
// starts from. The body's sleep state drives the component's enabled flag, so tests that need the
// check to keep running forbid the crate to sleep.
class CollisionGridUpdateTest : public NavGridFixture {
protected:
    // Seven columns instead of five leave open cells of value 100 on both sides of a moved crate,
    // so a cell that was re-marked can be told from the 150 along the edges.
    void SetUp() override {
        NavGridFixture::SetUp();
        setFrame(V4f(0.0f, 0.0f, 70.0f, 30.0f));
    }
    // A dynamic crate over cell (column, 1) with an update component.
    CollisionGridUpdate* crate(i32 column, bool allowSleep, bool updateOnWakeUp = true) {
        // A dynamic body is marked only while it carries an active update or a terrain, so the
        // component added below is what makes the crate show up as 227.
        Box2dBody* body = block("crate", column, 1, column, 1, b2_dynamicBody);
        // Without gravity a resting crate soon falls asleep, which re-marks its place and switches
        // the check off. Passing false keeps the check alive between moves.
        body->setAllowSleep(allowSleep);
        crateBody = body;
        return addUpdate(body->getNode(), 10.0f, updateOnWakeUp);
    }
    // The crate's centre moved by dx from where its cell put it.
    void moveCrate(i32 column, f32 dx) {
        // The target is counted from the cell's centre, not from where the crate is now, so calls
        // do not add up: column 2 with dx 9.9 and then 10.0 puts the centre at 34.9 and then at
        // 35.0.
        crateBody->teleport(V2f(10.0f * static_cast<f32>(column) + 5.0f + dx, 15.0f));
        step();
    }

    Box2dBody* crateBody = nullptr;
};

TEST_F(CollisionGridUpdateTest, OnlyAMoveBeyondTheDistanceRemarksBothAreas) {
    CollisionGridUpdate* update = crate(2, false);
    CollisionGrid* grid = makeGrid();
    crateBody->setAwake(true);
    step();
    ASSERT_TRUE(update->enabled);
    // The block keeps half a unit inside cell (2, 1), which spans 20 to 30 by 10 to 20, so its
    // bounds run from 20.5 to 29.5 and from 10.5 to 19.5.
    EXPECT_NEAR(update->lastBounds().minX, 20.5f, 1e-4f);
    EXPECT_NEAR(update->lastBounds().maxY, 19.5f, 1e-4f);
    const std::string resting = gridMap(*grid);
    EXPECT_EQ(resting,
              "150 150 150 150 150 150 150\n"
              "150 150 227 150 100 100 150\n"
              "150 150 150 150 150 150 150\n");

    // The distance is measured from the bounds marked last, which both steps leave at 20.5. A move
    // of exactly the distance is not enough.
    for (f32 dx : {9.9f, 10.0f}) {
        moveCrate(2, dx);
        EXPECT_EQ(gridMap(*grid), resting) << dx << " is not beyond 10";
        EXPECT_NEAR(update->lastBounds().minX, 20.5f, 1e-4f);
    }

    // The left bound goes from 20.5 to 30.6 and the crate now covers cell (3, 1). Both areas must
    // be marked: the new one to block column 3, the old one to bring column 1 back to 100.
    moveCrate(2, 10.1f);
    EXPECT_EQ(gridMap(*grid),
              "150 150 150 150 150 150 150\n"
              "150 100 150 227 150 100 150\n"
              "150 150 150 150 150 150 150\n");
    EXPECT_NEAR(update->lastBounds().minX, 30.6f, 1e-4f);
}

TEST_F(CollisionGridUpdateTest, FallingAsleepRemarksOnceAndNoCheckRunsWhileAsleep) {
    CollisionGridUpdate* update = crate(2, true);
    CollisionGrid* grid = makeGrid();
    crateBody->setAwake(true);
    step();
    ASSERT_TRUE(update->enabled);
    // Laid after the grid was marked, so only a later marking around the crate can turn this cell
    // from 150 to 227.
    block("probe", 3, 1, 3, 1);
    ASSERT_TRUE(runUntil([&] { return !crateBody->awake(); }));
    step();
    EXPECT_FALSE(update->enabled);
    // Cell (4, 1) keeps its 100 although the probe beside it now blocks. A full marking would give
    // 150, so the map also shows that only the crate's surroundings were computed again.
    EXPECT_EQ(gridMap(*grid),
              "150 150 150 150 150 150 150\n"
              "150 150 227 227 100 100 150\n"
              "150 150 150 150 150 150 150\n")
        << "falling asleep re-marked the resting place";

    // Asleep, the node may be carried anywhere: nothing is checked.
    block("second probe", 0, 1, 0, 1);
    const Rect2f rested = update->lastBounds();
    // The node goes 30 units away, three times the update distance, so a running check would have
    // moved lastBounds() and shown the second probe.
    crateBody->getNode()->setPosition(V2f(55.0f, 15.0f));
    run(0.5);
    EXPECT_FALSE(crateBody->awake());
    EXPECT_EQ(update->lastBounds().minX, rested.minX);
    EXPECT_EQ(grid->cellValue(0, 1), 150);
}

TEST_F(CollisionGridUpdateTest, WithoutWakeUpUpdatesWakingOnlyEnablesTheCheck) {
    CollisionGridUpdate* update = crate(2, true, false);
    CollisionGrid* grid = makeGrid();
    ASSERT_TRUE(runUntil([&] { return !crateBody->awake(); }));
    step();
    ASSERT_FALSE(update->enabled);
    // The probe stands next to the crate, inside the area a wake-up marking would cover, so an
    // unchanged 150 shows that none took place.
    block("probe", 1, 1, 1, 1);
    crateBody->setAwake(true);
    step();
    EXPECT_TRUE(update->enabled);
    EXPECT_EQ(grid->cellValue(1, 1), 150) << "waking re-marked";
    // Otherwise the crate could fall asleep again, and the marking that follows would be mistaken
    // for the one caused by the move.
    crateBody->setAllowSleep(false);
    moveCrate(2, 10.1f);
    // The corners beside the probe: five cells outside and one blocked.
    EXPECT_EQ(gridMap(*grid),
              " 50 150 150 150 150 150 150\n"
              "150 227 150 227 150 100 150\n"
              " 50 150 150 150 150 150 150\n");
}

TEST_F(CollisionGridUpdateTest, SwitchingTheComponentRemarksAtOnce) {
    CollisionGridUpdate* update = crate(2, false);
    CollisionGrid* grid = makeGrid();
    EXPECT_EQ(grid->cellValue(2, 1), 227);
    // No step runs between the switch and the map: setActive() itself marks the area again. The
    // crate then is a plain dynamic body, which the grid ignores, and its neighbours fall back to
    // 100.
    update->setActive(false);
    EXPECT_EQ(gridMap(*grid),
              "150 150 150 150 150 150 150\n"
              "150 100 100 100 100 100 150\n"
              "150 150 150 150 150 150 150\n")
        << "an inactive update leaves a moving body to nobody";
    update->setActive(true);
    EXPECT_EQ(grid->cellValue(2, 1), 227);
}

TEST_F(CollisionGridUpdateTest, ANodeWithoutABodyRemarksOnlyWhenAsked) {
    Node* marker = Node::create("marker", Symbol());
    marker->setPosition(V2f(25.0f, 15.0f));
    CollisionGridUpdate::Def def;
    def.enabled = true;
    CollisionGridUpdate* update = attach<CollisionGridUpdate>(marker, def);
    EXPECT_FALSE(update->enabled) << "only a body enables the checks";
    CollisionGrid* grid = makeGrid();
    block("probe", 3, 1, 3, 1);
    // Three cells from the old place and three times the default distance. The probe at (3, 1)
    // lies between the old cell (2, 1) and the new cell (5, 1).
    marker->setPosition(V2f(55.0f, 15.0f));
    run(0.5);
    EXPECT_EQ(grid->cellValue(3, 1), 100);
    EXPECT_TRUE(marker->callComponentCallback("CollisionGridUpdate", "apply"));
    EXPECT_EQ(grid->cellValue(3, 1), 227);
    // Without a body the bounds shrink to the node's position, so minX is 55 itself and not half a
    // unit inside a cell.
    EXPECT_NEAR(update->lastBounds().minX, 55.0f, 1e-4f);
}

// Whole maps before and after a move: every cell that changed lies within
// two cells of the old or the new bounds, though the world changed
// everywhere.
TEST_F(CollisionGridUpdateTest, RemarkingStaysWithinTwoCellsOfTheBounds) {
    setFrame(V4f(0.0f, 0.0f, 150.0f, 100.0f));
    block("ground", -1, 0, 15, 0);
    block("pillar", 11, 1, 11, 4);
    Box2dBody* body = block("crate", 4, 4, 5, 5, b2_dynamicBody);
    body->setAllowSleep(false);
    CollisionGridUpdate* update = addUpdate(body->getNode());
    CollisionGrid* grid = makeGrid();
    body->setAwake(true);
    step();
    const Rect2f before = update->lastBounds();
    i32 probes = 0;
    // Rows 2, 5 and 8 are visited and row 5 is skipped because the crate lies there, which leaves
    // ten probes in rows 2 and 8. None is in the map yet.
    for (i32 row = 2; row < 10; row += 3)
        for (i32 column = 0; column < 15; column += 3)
            if (row != 4 && row != 5) block(("probe" + std::to_string(probes++)).c_str(), column, row, column, row);
    // A copy, since the grid rewrites its own cells when the crate moves.
    const std::vector<u8> old = grid->cells();
    // Twelve units exceed the distance of 10. The crate's bounds go from 40.5 to 59.5 over to 52.5
    // to 71.5, that is from columns 4 and 5 to columns 5 to 7.
    body->teleport(body->position() + V2f(12.0f, 0.0f));
    step();
    const Rect2f after = update->lastBounds();
    ASSERT_NEAR(after.minX - before.minX, 12.0f, 1e-4f);
    auto near = [&](const Rect2f& r, i32 column, i32 row) {
        const V2i low = grid->worldToCell(V2f(r.minX, r.minY));
        const V2i high = grid->worldToCell(V2f(r.maxX, r.maxY));
        return column >= low.x - 2 && column <= high.x + 2 && row >= low.y - 2 && row <= high.y + 2;
    };
    u32 changed = 0;
    for (i32 row = 0; row < 10; ++row) {
        for (i32 column = 0; column < 15; ++column) {
            // Cells are stored row by row from the bottom, 15 to a row: cell (3, 2) has index 33.
            const std::size_t index = static_cast<std::size_t>(column + row * 15);
            if (grid->cells()[index] == old[index]) continue;
            ++changed;
            EXPECT_TRUE(near(before, column, row) || near(after, column, row)) << column << ", " << row;
        }
    }
    // Without this the loop would also pass if nothing had been marked at all.
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(grid->cellValue(3, 2), 227) << "a probe beside the old place";
    EXPECT_EQ(grid->cellValue(6, 2), 227) << "a probe beside the new place";
    EXPECT_EQ(grid->cellValue(12, 8), 100) << "a probe far away";
    // The crate has left column 4, but its new place starts in column 5, so the freed cell is 150
    // and not 100.
    EXPECT_EQ(grid->cellValue(4, 4), 150) << "the old place is free";
    EXPECT_GT(grid->cellValue(6, 4), 199) << "the new place is blocked";
}

// A grid that went with its node is never touched again; the others are.
TEST_F(CollisionGridUpdateTest, ApplyingTouchesOnlyTheLiveGrids) {
    CollisionGridUpdate* update = crate(2, false);
    CollisionGrid* gone = makeGrid("gone");
    CollisionGrid* kept = makeGrid("kept");
    Node* goneNode = gone->getNode();
    goneNode->removeComponent(gone, true);
    // The removed grid is still read through its pointer here. State 0 and empty cells are what
    // apply() has to leave as they are.
    EXPECT_EQ(gone->state(), 0u);
    block("probe", 3, 1, 3, 1);
    update->apply();
    EXPECT_TRUE(gone->cells().empty());
    EXPECT_EQ(kept->cellValue(3, 1), 227);
}

TEST_F(CollisionGridUpdateTest, DefinitionsReadBackAsWritten) {
    CollisionGridUpdate::Def def;
    def.updateDistance = 4.5f;
    def.updateWhileMoving = false;
    def.updateOnWakeUp = false;
    // Written as true on purpose: the node has no body, so the component turns it off when it is
    // set up and the definition reads back false.
    def.enabled = true;
    Node* node = Node::create("marker", Symbol());
    auto* update = attach<CollisionGridUpdate>(node, def);
    std::unique_ptr<Component::Def> written(update->createDef());
    const auto& back = static_cast<const CollisionGridUpdate::Def&>(*written);
    EXPECT_EQ(back.updateDistance, 4.5f);
    EXPECT_FALSE(back.updateWhileMoving);
    EXPECT_FALSE(back.updateOnWakeUp);
    EXPECT_FALSE(back.enabled) << "set-up decides, from the body";

    Terrain::Def terrainDef;
    terrainDef.cost = 42;
    terrainDef.collisionGrid = Symbol("level.grid");
    auto* terrain = attach<Terrain>(node, terrainDef);
    std::unique_ptr<Component::Def> terrainBack(terrain->createDef());
    EXPECT_EQ(static_cast<const Terrain::Def&>(*terrainBack).cost, 42);
    EXPECT_EQ(static_cast<const Terrain::Def&>(*terrainBack).collisionGrid, Symbol("level.grid"));
    Symbol named;
    EXPECT_TRUE(node->getComponentProperty("Terrain", "collisionGrid", &named));
    EXPECT_EQ(named, Symbol("level.grid"));
}

// A distance that is not a finite number would never be passed: the crate
// would move through the grid unseen. It is refused with one line, and the
// default distance re-marks the move.
TEST_F(CollisionGridUpdateTest, ADistanceThatIsNoFiniteNumberIsRefusedWithALine) {
    // Every comparison with NaN is false and no distance exceeds infinity, so neither value could
    // ever trigger a marking.
    for (f32 bad : {std::nanf(""), std::numeric_limits<f32>::infinity()}) {
        SCOPED_TRACE(bad);
        Box2dBody* body = block("crate", 2, 1, 2, 1, b2_dynamicBody);
        body->setAllowSleep(false);
        // The crate is built by hand to pass its own definition, so crateBody must be set here for
        // moveCrate() to find it.
        crateBody = body;
        CollisionGridUpdate::Def def;
        def.updateDistance = bad;
        CollisionGridUpdate* update = nullptr;
        EXPECT_TRUE(KestraneTest::reportedOnce(
            KestraneTest::errorLinesOf([&] { update = attach<CollisionGridUpdate>(body->getNode(), def); }),
            "CollisionGridUpdate", "crate", "updateDistance"));
        EXPECT_EQ(update->updateDistance, 10.0f);
        CollisionGrid* grid = makeGrid();
        body->setAwake(true);
        step();
        const std::string resting = gridMap(*grid);
        moveCrate(2, 10.1f);
        EXPECT_NE(gridMap(*grid), resting) << "the move was re-marked";
        // The next value builds a crate and a grid of the same names and needs an empty world for
        // them.
        Node::destroyAll();
    }
}

} // namespace
