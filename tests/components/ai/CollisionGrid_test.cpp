// The collision grid over a real world: golden maps of small worlds (cells
// of 10 over a few cells), coordinates, building over the camera's frame,
// drawing on the recording debug sink, and cell sizes from broken levels.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "CollisionGridTestSupport.h"
#include "components/motion/MotionTestSupport.h"
#include "core/Node.h"
#include "support/UnusableValues.h"

using namespace TUL;

namespace {

using KestraneTest::NavGridFixture;
using KestraneTest::near2;

// Tests what a CollisionGrid makes of a world: the value of each cell, the mapping between points
// and cells, the layout over the camera's frame, the debug drawing and the refusal of unusable
// cell sizes. A test sets the frame and lays its bodies first, because attaching the grid lays it
// out and marks it at once. Later changes in the world show only after another marking, such as
// refresh() or a new cell size. Refused sizes are checked twice over, by the single log line and
// by the layout and cells that must stay as they were.
class CollisionGridTest : public NavGridFixture {};

// ---- Marking ------------------------------------------------------------------------------

struct GridWorldCase {
    const char* name;
    // Position and size, not two corners: the width and height divided by the cell size of 10 give
    // the map's columns and rows.
    V4f frame;
    // An empty list matches no fixture, so even a wall leaves the cells free.
    FixedSymbolArray categories;
    // Run after the frame is set and before the grid is attached, so that the grid's first marking
    // sees the bodies.
    std::function<void()> build;
    // Compared as text with gridMap(), so each value takes three places and each row ends with a
    // line break.
    const char* map;
};

TEST_F(CollisionGridTest, SmallWorldsMarkTheirGoldenMaps) {
    const FixedSymbolArray environment{FixedSymbol("environment")};
    const V4f wide(0.0f, 0.0f, 50.0f, 30.0f);
    const V4f square(0.0f, 0.0f, 70.0f, 70.0f);
    // How to read the maps: free air is 100 in the open, 150 with one to five blocked neighbours
    // among its eight, and 50 with six or seven. Everything outside the grid counts as blocked,
    // hence the rim of 150. A blocked cell is 227 when the cell above it is free, 255 when all
    // eight neighbours are blocked, and 236 otherwise. Terrain cells show their cost, and a low
    // cost does not count as blocked for the neighbours.
    const std::vector<GridWorldCase> cases = {
        {"no category marks nothing", wide, {}, [] { block("wall", 1, 0, 3, 2); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a sensor is free", wide, environment,
         [] { fixtureOf(block("sensor", 2, 1, 2, 1))->setSensor(true); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a plain static fixture blocks", wide, environment, [] { block("rock", 2, 1, 2, 1); },
         "150 150 150 150 150\n"
         "150 150 227 150 150\n"
         "150 150 150 150 150\n"},
        {"an excluded category is free", wide, environment,
         [] { fixtureOf(block("glass", 2, 1, 2, 1))->setCollisionCategoryBits(environmentBits | 32); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a dynamic body alone is free", wide, environment, [] { block("crate", 2, 1, 2, 1, b2_dynamicBody); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a dynamic body with an update blocks", wide, environment,
         [] { addUpdate(block("crate", 2, 1, 2, 1, b2_dynamicBody)->getNode()); },
         "150 150 150 150 150\n"
         "150 150 227 150 150\n"
         "150 150 150 150 150\n"},
        {"a dynamic body with an inactive update is free", wide, environment,
         [] { addUpdate(block("crate", 2, 1, 2, 1, b2_dynamicBody)->getNode())->setActive(false); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a dynamic body with a terrain counts", wide, environment,
         [] { addTerrain(block("raft", 2, 1, 2, 1, b2_dynamicBody), 180); },
         "150 150 150 150 150\n"
         "150 100 180 100 150\n"
         "150 150 150 150 150\n"},
        {"an inactive terrain is ignored", wide, environment,
         [] { addTerrain(block("mud", 2, 1, 2, 1), 180)->setActive(false); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"terrain 0 is free air", wide, environment, [] { addTerrain(block("mud", 2, 1, 2, 1), 0); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"the dearer of two terrains", wide, environment,
         [] {
             // Mud and swamp share cell (2, 1) and the higher cost, 150, wins. The sand beside
             // them keeps its plain 120, and cell (3, 1) its 100, since neither cost blocks.
             addTerrain(block("mud", 2, 1, 2, 1), 120);
             addTerrain(block("swamp", 2, 1, 2, 1), 150);
             addTerrain(block("sand", 1, 1, 1, 1), 120);
         },
         "150 150 150 150 150\n"
         "150 120 150 100 150\n"
         "150 150 150 150 150\n"},
        {"a terrain and a plain fixture block", wide, environment,
         [] {
             // The rock has no terrain, so it blocks outright and the mud's cost in the same cell
             // no longer matters.
             addTerrain(block("mud", 2, 1, 2, 1), 150);
             block("rock", 2, 1, 2, 1);
         },
         "150 150 150 150 150\n"
         "150 150 227 150 150\n"
         "150 150 150 150 150\n"},
        {"a terrain of another grid is ignored", wide, environment,
         [] { addTerrain(block("mud", 2, 1, 2, 1), 180, "otherGrid"); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"},
        {"a terrain of this grid counts", wide, environment,
         [] { addTerrain(block("mud", 2, 1, 2, 1), 180, "grid"); },
         "150 150 150 150 150\n"
         "150 100 180 100 150\n"
         "150 150 150 150 150\n"},
        {"a block three cells thick", square, environment, [] { block("cliff", 2, 2, 4, 4); },
         "150 150 150 150 150 150 150\n"
         "150 150 150 150 150 150 150\n"
         "150 150 227 227 227 150 150\n"
         "150 150 236 255 236 150 150\n"
         "150 150 236 236 236 150 150\n"
         "150 150 150 150 150 150 150\n"
         "150 150 150 150 150 150 150\n"},
        {"free cells on a flat floor", V4f(0.0f, 0.0f, 50.0f, 50.0f), environment,
         [] { block("floor", -1, 0, 5, 0); },
         "150 150 150 150 150\n"
         "150 100 100 100 150\n"
         "150 100 100 100 150\n"
         "150 150 150 150 150\n"
         "227 227 227 227 227\n"},
        {"a tunnel one cell high", wide, environment,
         [] {
             // Both slabs run one cell past the frame on each side. A cell in the tunnel has three
             // blocked cells above and three below, which makes six and gives 50. The ceiling is
             // 236 because the cell above it lies outside the grid, while the floor has free air
             // above and is 227.
             block("floor", -1, 0, 5, 0);
             block("ceiling", -1, 2, 5, 2);
         },
         "236 236 236 236 236\n"
         " 50  50  50  50  50\n"
         "227 227 227 227 227\n"},
        {"a blocking terrain by its surroundings", square, environment,
         [] { addTerrain(block("thorns", 2, 2, 4, 4), 220); },
         "150 150 150 150 150 150 150\n"
         "150 150 150 150 150 150 150\n"
         "150 150 210 210 210 150 150\n"
         "150 150 213 220 213 150 150\n"
         "150 150 213 213 213 150 150\n"
         "150 150 150 150 150 150 150\n"
         "150 150 150 150 150 150 150\n"},
        {"terrains below the block stay in open air", V4f(0.0f, 0.0f, 70.0f, 50.0f), environment,
         [] {
             // One cost above free air's 100 and one below it. Both appear unchanged and the cells
             // around them stay at 100, whereas the thorns with cost 220 in the case before act as
             // a block.
             addTerrain(block("heath", 2, 2, 2, 2), 180);
             addTerrain(block("meadow", 4, 2, 4, 2), 80);
         },
         "150 150 150 150 150 150 150\n"
         "150 100 100 100 100 100 150\n"
         "150 100 180 100  80 100 150\n"
         "150 100 100 100 100 100 150\n"
         "150 150 150 150 150 150 150\n"},
    };
    for (const GridWorldCase& c : cases) {
        SCOPED_TRACE(c.name);
        setFrame(c.frame);
        c.build();
        CollisionGrid::Def def;
        def.collisionCategory = c.categories;
        // This names a collision category, not the body type b2_dynamicBody. Only the glass
        // carries its bit, 32, next to the environment bit, and the exclusion wins over the match.
        def.excludeMask = {FixedSymbol("dynamic")};
        // The name matters: the terrain cases address the grid as "grid", and the one that names
        // "otherGrid" must miss it.
        Node* node = Node::create("grid", Symbol());
        refreshPaths(node);
        CollisionGrid* grid = attach<CollisionGrid>(node, def);
        ASSERT_NE(grid, nullptr);
        // The blocked values fit a mean with 200, fractions dropped. With free air above, 255
        // gives (255 + 200) / 2 = 227 and 220 gives 210. The other partly enclosed cells give (2 *
        // 255 + 200) / 3 = 236 and (2 * 220 + 200) / 3 = 213. Fully enclosed cells keep 255 or
        // 220.
        EXPECT_EQ(gridMap(*grid), c.map);
        // The bodies go with their nodes, so the next case starts in an empty world and may use
        // the same names.
        Node::destroyAll();
    }
}

// Two grids see one world through their own categories and terrains.
TEST_F(CollisionGridTest, EachGridMarksByItsOwnCategoriesAndTerrains) {
    // The mud names the grid "rocks" and counts there alone. The heath names no grid and counts
    // for each one whose categories include its body's.
    addTerrain(block("mud", 1, 1, 1, 1), 180, "rocks");
    addTerrain(block("heath", 3, 1, 3, 1), 170);
    // Bit 8 is the category "creature". It replaces the environment bit that block() sets, so the
    // grid "rocks" sees free air in cell (2, 1).
    fixtureOf(block("hedge", 2, 1, 2, 1))->setCollisionCategoryBits(8);
    CollisionGrid* rocks = makeGrid("rocks", {FixedSymbol("environment")});
    CollisionGrid* hedges = makeGrid("hedges", {FixedSymbol("creature")});
    CollisionGrid* both = makeGrid("both", {FixedSymbol("environment"), FixedSymbol("creature")});
    EXPECT_EQ(gridMap(*rocks),
              "150 150 150 150 150\n"
              "150 180 100 170 150\n"
              "150 150 150 150 150\n");
    // The heath's body is not a creature, so cell (3, 1) is plain air here, raised to 150 by the
    // hedge next to it.
    EXPECT_EQ(gridMap(*hedges),
              "150 150 150 150 150\n"
              "150 150 227 150 150\n"
              "150 150 150 150 150\n");
    // Next to the blocked hedge the heath's 170 rises to 185, halfway to 200, just as free air
    // rises from 100 to 150. The mud is missing because it belongs to "rocks".
    EXPECT_EQ(gridMap(*both),
              "150 150 150 150 150\n"
              "150 150 227 185 150\n"
              "150 150 150 150 150\n");
    // The lists are kept as masks and read back as names.
    EXPECT_EQ(both->categoryBits(), 2 | 8);
    EXPECT_EQ(both->category(), (FixedSymbolArray{FixedSymbol("environment"), FixedSymbol("creature")}));
}

// ---- Coordinates ------------------------------------------------------------------------------

TEST_F(CollisionGridTest, PointsMapToCellsByTruncationAndOutsideIsBlocked) {
    // A corner away from the origin shows that it is subtracted first: x runs from -20 to 30 and y
    // from 10 to 40.
    setFrame(V4f(-20.0f, 10.0f, 50.0f, 30.0f));
    block("rock", -1, 2, -1, 2);  // the grid's cell (1, 1)
    CollisionGrid* grid = makeGrid();
    ASSERT_EQ(grid->columns(), 5u);
    ASSERT_EQ(grid->rows(), 3u);
    // The fraction is dropped toward zero. For x = -25 the quotient is (-25 + 20) / 10 = -0.5 and
    // the cell is 0, so a strip one cell wide outside the left and lower edges still maps to the
    // first cells; x = -35 gives -1.5 and cell -1. Values beyond the integer range go to its ends
    // and NaN goes to the lowest integer, since a plain conversion of such floats is undefined in
    // C++.
    struct Case {
        V2f point;
        V2i cell;
        u8 value;
    } cases[] = {
        // The corner beside the rock: five cells outside and one blocked.
        {V2f(-15.0f, 15.0f), V2i(0, 0), 50},
        {V2f(-25.0f, 15.0f), V2i(0, 0), 50},    // half a cell left of the edge
        {V2f(-35.0f, 15.0f), V2i(-1, 0), 255},  // one and a half cells left
        {V2f(-15.0f, 5.0f), V2i(0, 0), 50},     // half a cell below
        {V2f(-15.0f, -5.0f), V2i(0, -1), 255},
        {V2f(-5.0f, 25.0f), V2i(1, 1), 227},
        {V2f(29.9f, 39.9f), V2i(4, 2), 150},
        {V2f(30.0f, 15.0f), V2i(5, 0), 255},    // the right edge belongs to no cell
        {V2f(1e30f, 15.0f), V2i(INT32_MAX, 0), 255},
        {V2f(-1e30f, 15.0f), V2i(INT32_MIN, 0), 255},
        {V2f(std::nanf(""), 15.0f), V2i(INT32_MIN, 0), 255},
        {V2f(-15.0f, std::numeric_limits<f32>::infinity()), V2i(0, INT32_MAX), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        const V2i cell = grid->worldToCell(c.point);
        EXPECT_EQ(cell.x, c.cell.x);
        EXPECT_EQ(cell.y, c.cell.y);
        EXPECT_EQ(grid->cellValue(cell.x, cell.y), c.value);
        pointAt(c.point);
        // Zero is none of the expected values, so a property that wrote nothing would be noticed.
        u8 atCursor = 0;
        EXPECT_TRUE(grid->getNode()->getComponentProperty("CollisionGrid", "debugCellAtCursor", &atCursor));
        EXPECT_EQ(atCursor, c.value);
    }
    // The centre lies half a cell in from the cell's own corner: -20 + 5 = -15 and 10 + 5 = 15.
    // For cell (4, 2) it is -20 + 45 = 25 and 10 + 25 = 35.
    EXPECT_TRUE(near2(grid->cellCenter(0, 0), V2f(-15.0f, 15.0f)));
    EXPECT_TRUE(near2(grid->cellCenter(4, 2), V2f(25.0f, 35.0f)));
}

// ---- Building ---------------------------------------------------------------------------------

TEST_F(CollisionGridTest, TheGridCoversTheFirstCamerasFrameAndAnnouncesItselfOnce) {
    setFrame(V4f(-30.0f, 40.0f, 45.0f, 30.0f));
    Node* node = Node::create("grid", Symbol());
    refreshPaths(node);
    // Must listen before the grid is attached, because attaching builds it and sends the message
    // right away. The reference stays bound to the recorded list, so the size checked after
    // setCellSize() is the current one.
    std::vector<void*>& added = listen(node, "onAddToScene");
    CollisionGrid::Def def;
    def.collisionCategory = {FixedSymbol("environment")};
    CollisionGrid* grid = attach<CollisionGrid>(node, def);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], grid);
    // A partly covered column counts as a whole one: 45 / 10 = 4.5 becomes 5. The size checked
    // below remains the frame's 45 and is not rounded up to 50.
    EXPECT_EQ(grid->columns(), 5u);  // 4.5 cells across
    EXPECT_EQ(grid->rows(), 3u);
    EXPECT_EQ(grid->cells().size(), 15u);
    EXPECT_TRUE(near2(grid->size(), V2f(45.0f, 30.0f)));
    // The grid moves its node to the middle of the frame, -30 + 22.5 = -7.5 and 40 + 15 = 55.
    // Cells are still counted from the frame's lower left corner.
    EXPECT_TRUE(near2(node->position(), V2f(-7.5f, 55.0f)));
    EXPECT_TRUE(near2(grid->cellCenter(0, 0), V2f(-25.0f, 45.0f)));

    // A new cell size lays the grid out and marks it again, unannounced.
    grid->setCellSize(5.0f);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(grid->columns(), 9u);
    EXPECT_EQ(grid->rows(), 6u);
    // With nine by six cells, (4, 3) has no neighbour outside and is 100, while the corner has
    // five and is 150.
    EXPECT_EQ(grid->cellValue(4, 3), 100);
    EXPECT_EQ(grid->cellValue(0, 0), 150);
}

TEST_F(CollisionGridTest, RefreshMarksWhatMovedAndKeepsTheSize) {
    Box2dBody* rock = block("rock", 1, 1, 1, 1);
    CollisionGrid* grid = makeGrid();
    const std::string before = gridMap(*grid);
    EXPECT_EQ(before,
              " 50 150 150 150 150\n"
              "150 227 150 100 150\n"
              " 50 150 150 150 150\n");
    // From cell (1, 1) to cell (3, 1). The rock has no update component, so nothing tells the grid
    // about the move.
    rock->teleport(V2f(35.0f, 15.0f));
    step();
    EXPECT_EQ(gridMap(*grid), before) << "nothing marks by itself";
    grid->getNode()->callComponentCallback("CollisionGrid", "refresh");
    // The map is the mirror image of the first one: the corners beside the rock, with five cells
    // outside and one blocked, are now on the right.
    EXPECT_EQ(gridMap(*grid),
              "150 150 150 150  50\n"
              "150 100 150 227 150\n"
              "150 150 150 150  50\n");
    EXPECT_EQ(grid->columns(), 5u);
    EXPECT_EQ(grid->rows(), 3u);
}

// Without a camera the grid stays empty, says so once and announces
// nothing; without a world every cell is free.
TEST_F(CollisionGridTest, NoCameraLeavesTheGridEmptyAndNoWorldLeavesItFree) {
    // Kept so that the camera can be put back into the list after the part without one.
    Camera2D* camera = drawScene->camera;
    RenderManager::instance().cameraList().clear();
    Node* node = Node::create("grid", Symbol());
    refreshPaths(node);
    std::vector<void*>& added = listen(node, "onAddToScene");
    // The report about the missing camera goes to the error stream while the grid is being
    // attached, so capturing has to start before that.
    testing::internal::CaptureStderr();
    CollisionGrid* grid = attach<CollisionGrid>(node, CollisionGrid::Def());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(grid->cells().empty());
    EXPECT_EQ(grid->columns(), 0u);
    EXPECT_EQ(grid->cellValue(0, 0), 255);
    EXPECT_TRUE(added.empty());
    std::size_t lines = 0;
    for (std::size_t at = log.find("no camera"); at != std::string::npos; at = log.find("no camera", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    // A grid that was never laid out has no cells to mark, and refresh() does not lay it out.
    grid->refresh();
    EXPECT_TRUE(grid->cells().empty());

    RenderManager::instance().cameraList().push_back(camera);
    block("rock", 1, 1, 1, 1);
    // The rock's node is still there when the world goes. resize() needs only the camera for its
    // layout, and markAll() has to manage without a world to query.
    Box2dManager::shutdown();
    grid->resize();
    grid->markAll();
    EXPECT_EQ(gridMap(*grid),
              "150 150 150 150 150\n"
              "150 100 100 100 150\n"
              "150 150 150 150 150\n");
    // The nodes of the old world go before a new one is started, and the manager is left running
    // as the test found it.
    Node::destroyAll();
    Box2dManager::init();
}

TEST_F(CollisionGridTest, DefinitionsReadBackAsWritten) {
    CollisionGrid* grid = makeGrid("grid", {FixedSymbol("environment"), FixedSymbol("water")}, 8.0f);
    grid->visible = true;
    grid->setExcludeMask({FixedSymbol("dynamic")});
    // The test owns the written definition. The reference below points into it, so it has to
    // outlive the copy made further down.
    std::unique_ptr<Component::Def> written(grid->createDef());
    const auto& def = static_cast<const CollisionGrid::Def&>(*written);
    EXPECT_EQ(def.cellSize, 8.0f);
    EXPECT_TRUE(def.visible);
    EXPECT_EQ(def.collisionCategory, (FixedSymbolArray{FixedSymbol("environment"), FixedSymbol("water")}));
    EXPECT_EQ(def.excludeMask, FixedSymbolArray{FixedSymbol("dynamic")});
    EXPECT_EQ(def.size, V2f(0.0f, 0.0f)) << "the size is the camera's";
    // 50 / 8 = 6.25, rounded up to seven columns.
    EXPECT_EQ(grid->columns(), 7u);

    // Read into a fresh grid, and into the built one: the cell size first,
    // so the rebuild still marks with the categories in force before.
    Box2dBody* rock = block("rock", 1, 1, 1, 1);
    // The rock now matches only "creature", which the built grid does not mark yet, so cell (1, 1)
    // tells which categories were in force.
    fixtureOf(rock)->setCollisionCategoryBits(8);
    CollisionGrid::Def next = def;
    next.cellSize = 10.0f;
    next.collisionCategory = {FixedSymbol("creature")};
    grid->readDef(&next, false);
    EXPECT_EQ(grid->columns(), 5u);
    EXPECT_EQ(grid->cellValue(1, 1), 100) << "rebuilt before the new categories";
    grid->refresh();
    EXPECT_EQ(grid->cellValue(1, 1), 227);
    // Re-initialising empties the cells.
    grid->readDef(&next, true);
    EXPECT_TRUE(grid->cells().empty());
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST_F(CollisionGridTest, DrawsTheCellsUnderTheWidenedViewInGreyByValue) {
    setFrame(V4f(0.0f, 0.0f, 70.0f, 50.0f));
    block("rock", 3, 2, 3, 2);
    CollisionGrid* grid = makeGrid();
    // These are two corners, not a position and a size as in setFrame().
    drawScene->camera->viewBounds = V4f(25.0f, 15.0f, 42.0f, 24.0f);  // cells 2..4 by 1..2
    struct Case {
        bool visible;
        bool debugStage;
        std::size_t quads;
    } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 5 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "visible " << c.visible << ", debug " << c.debugStage);
        grid->visible = c.visible;
        engine.setDebugStageActive(c.debugStage);
        Tulvar::instance().setDebugStageActive(c.debugStage);
        drawScene->nextFrame();
        frame();
        const std::vector<KestraneTest::QueuedDebugDraw> draws = drawScene->queued();
        ASSERT_EQ(draws.size(), c.quads);
        // With 20 quads, each on a cell in a range of 20 and none on a cell seen before, every
        // cell of the widened view is drawn exactly once.
        std::vector<bool> seen(grid->cells().size(), false);
        for (const KestraneTest::QueuedDebugDraw& draw : draws) {
            EXPECT_EQ(draw.layer, 52u);
            ASSERT_EQ(draw.vertexCount(), 4u);
            // Taking the lowest and highest corner keeps the check independent of the order in
            // which the quad's vertices come.
            V2f low = draw.point(0), high = draw.point(0);
            for (u32 i = 1; i < 4; ++i) {
                low = V2f(std::min(low.x, draw.point(i).x), std::min(low.y, draw.point(i).y));
                high = V2f(std::max(high.x, draw.point(i).x), std::max(high.y, draw.point(i).y));
            }
            EXPECT_NEAR(high.x - low.x, 10.0f, 1e-4f);
            EXPECT_NEAR(high.y - low.y, 10.0f, 1e-4f);
            // The quad's middle identifies the cell. A corner lies on the border of neighbouring
            // cells, where rounding could pick the wrong one.
            const V2i cell = grid->worldToCell((low + high) * 0.5f);
            EXPECT_GE(cell.x, 1);
            EXPECT_LE(cell.x, 5);
            EXPECT_GE(cell.y, 0);
            EXPECT_LE(cell.y, 3);
            EXPECT_TRUE(near2(low, grid->cellCenter(cell.x, cell.y) - V2f(5.0f, 5.0f)));
            const std::size_t index = static_cast<std::size_t>(cell.x) + static_cast<std::size_t>(cell.y) * 7;
            EXPECT_FALSE(seen.at(index)) << "drawn twice";
            seen.at(index) = true;
            // Higher values are darker: 100 gives 0.61, 150 gives 0.41 and 227 gives 0.11.
            const f32 grey = 1.0f - static_cast<f32>(grid->cellValue(cell.x, cell.y)) / 255.0f;
            const color4f colour = draw.vertexColour(0);
            EXPECT_NEAR(colour.r, grey, 1e-5f);
            EXPECT_NEAR(colour.g, grey, 1e-5f);
            EXPECT_NEAR(colour.b, grey, 1e-5f);
            EXPECT_NEAR(colour.a, 0.5f, 1e-5f);
        }
    }
    // The rock's floor surface is near black, free air mid grey.
    EXPECT_EQ(grid->cellValue(3, 2), 227);
    EXPECT_EQ(grid->cellValue(2, 2), 150);
}

TEST_F(CollisionGridTest, DrawingKeepsWithinTheGrid) {
    CollisionGrid* grid = makeGrid();
    grid->visible = true;
    engine.setDebugStageActive(true);
    Tulvar::instance().setDebugStageActive(true);
    // One view around the whole grid, one so large that its cell numbers would overflow an
    // integer, and one entirely outside. The first two are cut to the 15 cells that exist and the
    // last leaves none.
    const V4f views[] = {V4f(-100.0f, -100.0f, 200.0f, 200.0f), V4f(-1e30f, -1e30f, 1e30f, 1e30f),
                         V4f(500.0f, 500.0f, 600.0f, 600.0f)};
    const std::size_t expected[] = {15, 15, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        drawScene->camera->viewBounds = views[i];
        drawScene->nextFrame();
        frame();
        EXPECT_EQ(drawScene->queued().size(), expected[i]) << i;
    }
    // No camera: the union of no views is empty.
    RenderManager::instance().cameraList().clear();
    // Called directly, so that the camera list is empty for this call alone and not for a whole
    // frame.
    grid->drawCells();
    RenderManager::instance().cameraList().push_back(drawScene->camera);
    drawScene->nextFrame();
}

// ---- Cell sizes from level data ---------------------------------------------------------------

// A level with a cell size of 0, not a number, or one so small that the
// cells outnumber what a grid may allocate, loads: the value is refused with a log
// line and the grid keeps the cell size it had (a fresh grid the default).
TEST_F(CollisionGridTest, ALevelsBrokenCellSizeIsRefusedAndTheGridKeepsItsSize) {
    // With 1e-6 the frame of 50 by 30 would need 50 million columns and 30 million rows.
    const char* values[] = {"0", "1e-6", "-10", "nan", "inf"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const std::string xml = std::string("<node name=\"collisionGrid\"><CollisionGrid cellSize=\"") + value +
                                "\" collisionCategory=\"environment\" /></node>";
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        ASSERT_NE(doc.RootElement(), nullptr);
        Node* node = nullptr;
        const std::vector<std::string> lines =
            KestraneTest::errorLinesOf([&] { node = Node::createFromXml(doc.RootElement(), Symbol("level")); });
        ASSERT_NE(node, nullptr);
        auto* grid = node->getComponent<CollisionGrid>();
        ASSERT_NE(grid, nullptr);
        // One line in all, although reading the value and building the grid both happen while the
        // node is created. It names the component, the node and the property.
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, "CollisionGrid", "collisionGrid", "cellSize"));
        // The default of 10 takes over, and the grid is built with it: 50 / 10 = 5 columns and 30
        // / 10 = 3 rows.
        EXPECT_EQ(grid->cellSize(), 10.0f);
        EXPECT_EQ(grid->columns(), 5u);
        EXPECT_EQ(grid->rows(), 3u);
        EXPECT_EQ(grid->cells().size(), 15u);
        Node::destroyAll();
    }
}

TEST_F(CollisionGridTest, ABuiltGridRefusesABrokenCellSizeAndKeepsItsCells) {
    block("rock", 1, 1, 1, 1);
    CollisionGrid* grid = makeGrid();
    const std::string map = gridMap(*grid);
    // 0.002 gives 375 million cells, within a 32-bit index but far past the
    // grid's own limit.
    const f32 values[] = {0.0f,  1e-6f, 1e-4f, 0.002f, -1.0f, std::nanf(""),
                          std::numeric_limits<f32>::infinity()};
    for (f32 value : values) {
        SCOPED_TRACE(value);
        bool set = false;
        EXPECT_TRUE(KestraneTest::reportedOnce(KestraneTest::errorLinesOf([&] {
            // The first of two ways a value reaches a built grid; readDef() below is the other.
            // Each must refuse it on its own and write its own line.
            set = grid->getNode()->setComponentProperty("CollisionGrid", "cellSize", &value);
        }), "CollisionGrid", "grid", "cellSize"));
        // The property counts as set even though its value was refused. The refusal shows only in
        // the log and in the unchanged cell size.
        EXPECT_TRUE(set);
        CollisionGrid::Def def;
        def.cellSize = value;
        def.collisionCategory = {FixedSymbol("environment")};
        // Read with false because true would empty the cells, and the point is that a refused size
        // leaves them alone.
        EXPECT_TRUE(KestraneTest::reportedOnce(KestraneTest::errorLinesOf([&] { grid->readDef(&def, false); }),
                                               "CollisionGrid", "grid", "cellSize"));
        EXPECT_EQ(grid->cellSize(), 10.0f);
        EXPECT_EQ(grid->columns(), 5u);
        EXPECT_EQ(grid->rows(), 3u);
        EXPECT_EQ(gridMap(*grid), map);
        EXPECT_EQ(grid->cellValue(1, 1), 227);
    }
    // A small cell size over a frame it fits is taken.
    setFrame(V4f(0.0f, 0.0f, 5.0f, 3.0f));
    grid->setCellSize(0.5f);
    EXPECT_EQ(grid->columns(), 10u);
    EXPECT_EQ(grid->rows(), 6u);
}

// The cells a level may ask for are bounded by the memory the grid and its
// search take, which the 32-bit program must be able to give too: cells of
// one unit over a frame of 3000 x 3000 are refused, though they are far
// fewer than a 32-bit cell index allows, and the grid keeps its size.
TEST_F(CollisionGridTest, ACellSizeThatAsksForMoreMemoryThanTheGameGivesIsRefused) {
    setFrame(V4f(0.0f, 0.0f, 3000.0f, 3000.0f));
    // 3000 / 20 gives 150 cells each way, 22,500 in all, which is accepted. The sizes tried below
    // would need 9 million and 36 million.
    CollisionGrid* grid = makeGrid("grid", {FixedSymbol("environment")}, 20.0f);
    ASSERT_EQ(grid->columns(), 150u);
    for (f32 value : {1.0f, 0.5f}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(KestraneTest::reportedOnce(KestraneTest::errorLinesOf([&] { grid->setCellSize(value); }),
                                               "CollisionGrid", "grid", "cellSize"));
        EXPECT_EQ(grid->cellSize(), 20.0f);
        EXPECT_EQ(grid->columns(), 150u);
        EXPECT_EQ(grid->rows(), 150u);
        // The cells themselves must still be there, so the check for the limit has to come before
        // the old layout is given up.
        EXPECT_EQ(grid->cells().size(), 150u * 150u);
    }
}

} // namespace
