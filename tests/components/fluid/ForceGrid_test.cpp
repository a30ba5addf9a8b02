// The force grid: sampling, building over the game camera, fading the
// dynamic wind under the cameras on the engine clock, clearing the cells
// inside static geometry and writing the static wind back to its resource.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>

#include "components/box2d/ForceTestSupport.h"
#include "components/fluid/ForceGrid.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "resources/ForceGridResourceManager.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::ForceType;
using TUL::V2f;
using TUL::V4f;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Shared set-up for the grid tests. A test first makes the game camera, then the static forces if
// it needs them, and then the grid, because the grid reads both while it is built. The cameras,
// the resources and the physics scale are process-wide, so what a test changes there must be
// undone in TearDown.
class ForceGridComponentTest : public ForceWorldFixture {
protected:
    void SetUp() override {
        ForceWorldFixture::SetUp();
        ::mkdir(dir.file("forcegrids").c_str(), 0755);
        resources().setCurrentLevel("world.cave", dir.path());
    }
    void TearDown() override {
        // The shared state is put back before the base fixture ends. The scale is reset here
        // because the blocked-cell tests set it to 2, which would otherwise carry over into the
        // next test.
        TUL::RenderManager::instance().clearCameras();
        resources().clear();
        resources().setCurrentLevel("", "");
        TUL::Box2dManager::setPhysicsScale(1.0f);
        ForceWorldFixture::TearDown();
    }

    static TUL::ForceGridResourceManager& resources() { return TUL::ForceGridResourceManager::instance(); }

    // The game camera over that world frame; it also sees the view.
    TUL::Camera2D* gameCamera(V4f frame, V4f view = V4f(-20.0f, -10.0f, 20.0f, 10.0f)) {
        // The grid looks for this name and reports "no camera 'camera1'" without it. The two
        // rectangles are written differently: the world frame is corner, width and height and
        // sizes the grid, while the view is left, bottom, right and top and selects the cells that
        // fade.
        auto* camera = new TUL::Camera2D("camera1");
        camera->setWorldFrame(frame);
        camera->viewBounds = view;
        TUL::RenderManager::instance().registerCamera(camera);
        TUL::RenderManager::instance().cameraList().push_back(camera);
        return camera;
    }
    // The level's resource "staticgrid0" with these forces.
    static void staticGrid(TUL::V2u cells, const TUL::V2fArray& forces, const char* name = "staticgrid0") {
        auto definition = std::make_unique<TUL::ForceGridResource::Def>();
        definition->cells = cells;
        definition->forces = forces;
        definition->scope = TUL::FixedSymbol("level");
        // The manager takes over the definition. This has to happen before the grid is built, or
        // the build finds no resource and leaves the static wind at zero.
        resources().addDefinition(TUL::FixedSymbol(name), std::move(definition));
        resources().refresh();
    }
    // The level's grid on the node "forceGrid", raised to the running scene.
    ForceGrid* grid(const ForceGrid::Def& def = ForceGrid::Def()) {
        TUL::Node* node = TUL::Node::create("forceGrid", TUL::Symbol());
        refreshPaths(node);
        return attach<ForceGrid>(node, def);
    }
    static ForceGrid::Def sized(float cellSize) {
        ForceGrid::Def def;
        def.cellSize = cellSize;
        return def;
    }
    // Index of the cell at the position, -1 when there is none.
    static long indexAt(ForceGrid* grid, V2f at) {
        ForceGrid::Cell* cell = nullptr;
        if (!grid->findCell(at, &cell)) return -1;
        // Cells lie in one block, row after row, so the distance from the first cell is row x
        // columns + column. Tests can compare that one number instead of a column and a row.
        return static_cast<long>(cell - grid->cells.data());
    }
    static ForceGrid::Cell& cellAt(ForceGrid* grid, TUL::u32 column, TUL::u32 row) {
        // The caller keeps column and row inside the grid. The row is widened before the
        // multiplication so that the index is computed in std::size_t.
        return grid->cells[static_cast<std::size_t>(row) * grid->columns + column];
    }
    // Runs the work with the console captured; what it wrote to stderr.
    template <class F> static std::string quietly(F&& work) {
        // Google Test allows one capture per stream at a time, so the work must not call quietly
        // itself. Standard output is fetched only to end its capture, and its text is dropped.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        work();
        std::string errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return errors;
    }

    TempDir dir;
};

// A grid of 10 x 6 cells of edge 6 whose cell (0, 0) is centred on the
// origin; static force i in cell i.
class ForceGridComponentSamplingTest : public ForceGridComponentTest {
protected:
    // A frame of 60 x 36 over edge 6 gives 10 x 6 cells, and a frame corner at (0, 0) gives a zero
    // origin offset. World position / 6 is then directly the column and row, and the x of a force
    // tells which cell it came from.
    void SetUp() override {
        ForceGridComponentTest::SetUp();
        gameCamera(V4f(0.0f, 0.0f, 60.0f, 36.0f));
        TUL::V2fArray forces;
        for (int i = 0; i < 60; ++i) forces.push_back(V2f(static_cast<float>(i), 0.0f));
        staticGrid(TUL::V2u(10, 6), forces);
        sampled = grid();
        ASSERT_EQ(10u, sampled->columns);
        ASSERT_EQ(6u, sampled->rows);
        ASSERT_EQ(V2f(0.0f, 0.0f), sampled->originOffset);
    }
    ForceGrid* sampled = nullptr;
};

// The column is x / 6 rounded to nearest: 2.9 / 6 is about 0.48 and gives 0, 3 / 6 = 0.5 gives 1,
// and -3 / 6 = -0.5 gives -1, which is outside. At the far corner 56.9 and 32.9 give column 9 and
// row 5, index 59, while 57 / 6 = 9.5 rounds to 10, one too many. Huge values, infinities and NaN
// must be refused before the conversion to an integer, which C++ leaves undefined for them.
TEST_F(ForceGridComponentSamplingTest, FindCellRoundsHalfAwayFromZeroAndNeverLeavesTheGrid) {
    const struct {
        V2f at;
        long index;
    } cases[] = {
        {{2.9f, 0.0f}, 0},     {{3.0f, 0.0f}, 1},     {{-2.9f, 0.0f}, 0},   {{-3.0f, 0.0f}, -1},
        {{0.0f, 2.9f}, 0},     {{0.0f, 3.0f}, 10},    {{0.0f, -3.0f}, -1},  {{56.9f, 32.9f}, 59},
        {{57.0f, 0.0f}, -1},   {{0.0f, 33.0f}, -1},   {{1e30f, 0.0f}, -1},  {{-1e30f, 0.0f}, -1},
        {{0.0f, 1e30f}, -1},   {{nan, 0.0f}, -1},     {{0.0f, nan}, -1},    {{inf, 0.0f}, -1},
        {{-inf, -inf}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y));
        EXPECT_EQ(c.index, indexAt(sampled, c.at));
    }
    // A failed search leaves the out-parameter alone.
    ForceGrid::Cell sentinel;
    // The pointer starts at a cell outside the grid, so any write by the failed search would
    // change it.
    ForceGrid::Cell* cell = &sentinel;
    EXPECT_FALSE(sampled->findCell(V2f(-3.0f, 0.0f), &cell));
    EXPECT_EQ(&sentinel, cell);
}

TEST_F(ForceGridComponentSamplingTest, ForceByTypeAndBilinearInterpolation) {
    ForceGrid::Cell& cell = cellAt(sampled, 2, 1);
    cell.staticForce = V2f(3.0f, 0.0f);
    cell.dynamicForce = V2f(0.0f, 1.0f);
    // This is the centre of column 2, row 1. Combined is the sum of the two forces. An unknown
    // type and a position off the grid both give (0, 0) rather than an error.
    const V2f at(12.0f, 6.0f);
    EXPECT_EQ(V2f(3.0f, 1.0f), sampled->force(at, ForceType::combinedForce));
    EXPECT_EQ(V2f(3.0f, 0.0f), sampled->force(at, ForceType::staticForce));
    EXPECT_EQ(V2f(0.0f, 1.0f), sampled->force(at, ForceType::dynamicForce));
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->force(at, static_cast<ForceType>(7)));
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->force(V2f(-100.0f, 0.0f), ForceType::combinedForce));

    // A quarter of the way across and half way up between four cells.
    cellAt(sampled, 1, 2).staticForce = V2f(4.0f, 0.0f);
    cellAt(sampled, 2, 2).staticForce = V2f(8.0f, 0.0f);
    cellAt(sampled, 1, 3).staticForce = V2f(0.0f, 4.0f);
    cellAt(sampled, 2, 3).staticForce = V2f(0.0f, 8.0f);
    // 7.5 / 6 = 1.25 and 15 / 6 = 2.5, so the blend runs over columns 1 and 2 and rows 2 and 3.
    // The weights are 0.375 and 0.125 in each row, so x is 4 x 0.375 + 8 x 0.125 = 2.5. The upper
    // two cells give y the same way.
    const V2f between(7.5f, 15.0f);
    const V2f blended = sampled->interpolatedForce(between, ForceType::combinedForce);
    EXPECT_FLOAT_EQ(2.5f, blended.x);
    EXPECT_FLOAT_EQ(2.5f, blended.y);
    // The four cells have no dynamic wind. The one set on cell (2, 1) above lies a row lower and
    // must not leak into the blend.
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->interpolatedForce(between, ForceType::dynamicForce));
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->interpolatedForce(between, static_cast<ForceType>(7)));
    // On a cell centre: that cell's force.
    EXPECT_EQ(V2f(4.0f, 0.0f), sampled->interpolatedForce(V2f(6.0f, 12.0f), ForceType::staticForce));

    // The second-last column and row take no part, though the cell is there.
    const V2f secondLastColumn(48.0f, 6.0f);
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->interpolatedForce(secondLastColumn, ForceType::combinedForce));
    EXPECT_EQ(V2f(18.0f, 0.0f), sampled->force(secondLastColumn, ForceType::combinedForce));  // cell 1 x 10 + 8
    EXPECT_EQ(V2f(0.0f, 0.0f), sampled->interpolatedForce(V2f(6.0f, 24.0f), ForceType::combinedForce));
    // Blending needs a position at or beyond the first cell's centre. At -0.1 findCell would still
    // round to cell 0, but there is no neighbour on the left to blend with, so the result is zero.
    for (V2f outside : {V2f(-0.1f, 6.0f), V2f(6.0f, -0.1f), V2f(nan, 6.0f), V2f(1e30f, 6.0f)})
        EXPECT_EQ(V2f(0.0f, 0.0f), sampled->interpolatedForce(outside, ForceType::combinedForce));
}

TEST_F(ForceGridComponentSamplingTest, CellRangesAreClampedAndKeepOneColumnLeftOfTheGrid) {
    // The ends are exclusive. For 7 to 13, 7 / 6 is about 1.17 and starts at 1, and 13 / 6 is
    // about 2.17 and ends at 4, so columns 1 to 3 are visited. A rectangle wholly left of and
    // below the grid still yields cell (0, 0). In the last two cases the start is at or past the
    // end, so a loop over the range does nothing.
    const struct {
        V4f rectangle;
        TUL::u32 firstColumn, firstRow, endColumn, endRow;
    } cases[] = {
        {{-100.0f, -100.0f, -50.0f, -60.0f}, 0, 0, 1, 1},  // wholly left of and below the grid
        {{7.0f, 7.0f, 13.0f, 13.0f}, 1, 1, 4, 4},
        {{-1000.0f, -1000.0f, 1000.0f, 1000.0f}, 0, 0, 10, 6},
        {{500.0f, 500.0f, 600.0f, 600.0f}, 10, 6, 10, 6},  // right of and above it: nothing
        {{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}, 10, 6, 1, 1},  // the frame of no camera: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rectangle.x) + " " + std::to_string(c.rectangle.z));
        const ForceGrid::CellRange range = sampled->cellRange(c.rectangle);
        EXPECT_EQ(c.firstColumn, range.firstColumn);
        EXPECT_EQ(c.firstRow, range.firstRow);
        EXPECT_EQ(c.endColumn, range.endColumn);
        EXPECT_EQ(c.endRow, range.endRow);
    }
    // The camera's view grown by one cell: (1, 1, 19, 19).
    TUL::Camera2D view("viewer");
    view.viewBounds = V4f(7.0f, 7.0f, 13.0f, 13.0f);
    const ForceGrid::CellRange range = sampled->cameraCellRange(&view);
    EXPECT_EQ(0u, range.firstColumn);
    EXPECT_EQ(0u, range.firstRow);
    // 19 / 6 is about 3.17 and ends the range at 5, just as 13 / 6 ended it at 4 above.
    EXPECT_EQ(5u, range.endColumn);
    EXPECT_EQ(5u, range.endRow);
}

// The last two columns and rows take no part in blending, so a grid with only two of either has
// nothing to blend. Sizes are cut down to whole cells: 17.9 / 6 is about 2.98 and gives 2 rows,
// and 5 / 6 gives no column. The counts are unsigned, so a limit of columns - 2 would wrap round
// to a huge number at 0 columns.
TEST_F(ForceGridComponentTest, GridsTooSmallToBlendGiveNoInterpolatedWind) {
    struct Case {
        V4f frame;
        TUL::u32 columns, rows;
    };
    for (const Case& c : {Case{V4f(0.0f, 0.0f, 12.0f, 60.0f), 2, 10}, Case{V4f(0.0f, 0.0f, 60.0f, 17.9f), 10, 2},
                          Case{V4f(0.0f, 0.0f, 5.0f, 60.0f), 0, 10}}) {
        SCOPED_TRACE(std::to_string(c.frame.z) + " x " + std::to_string(c.frame.w));
        // The previous case's grid and camera go first, so that the new grid is laid over this
        // case's frame and not the old one.
        TUL::Node::destroyAll();
        TUL::RenderManager::instance().clearCameras();
        gameCamera(c.frame);
        ForceGrid* small = nullptr;
        quietly([&] { small = grid(); });
        EXPECT_EQ(c.columns, small->columns);
        EXPECT_EQ(c.rows, small->rows);
        ASSERT_EQ(static_cast<std::size_t>(c.columns) * c.rows, small->cells.size());
        // With a force in every cell, a zero result can only come from the refusal to blend, not
        // from calm cells.
        for (ForceGrid::Cell& cell : small->cells) cell.staticForce = V2f(1.0f, 1.0f);
        for (V2f at : {V2f(0.0f, 0.0f), V2f(1.5f, 1.5f), V2f(3.0f, 3.0f)})
            EXPECT_EQ(V2f(0.0f, 0.0f), small->interpolatedForce(at, ForceType::combinedForce));
        // A frame narrower than one cell: no cell at all.
        EXPECT_EQ(c.columns > 0, small->findCell(V2f(0.0f, 0.0f), nullptr));
    }
}

TEST_F(ForceGridComponentTest, BuildLaysTheGridOverTheGameCameraAndReadsTheResourceRowMajor) {
    // 120 / 6 and 60 / 6 give 20 x 10 cells. The origin offset is the frame's corner negated, (60,
    // 30): added to a world position, it makes cell (0, 0) start the count.
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    // Fewer forces than cells: the rest stays (0, 0).
    TUL::V2fArray forces;
    for (int i = 0; i < 150; ++i) forces.push_back(V2f(3.0f * static_cast<float>(i), 4.0f * static_cast<float>(i)));
    // The resource is 15 cells wide and the grid 20, yet the forces are taken one after another by
    // index. Force 15 lands in cell 15, still in the grid's row 0, and cells 150 to 199 get none.
    staticGrid(TUL::V2u(15, 10), forces);
    TUL::Node* node = TUL::Node::create("forceGrid", TUL::Symbol());
    refreshPaths(node);
    // The node is moved away on purpose: building puts it back at (0, 0), since the grid's place
    // comes from the camera's frame.
    node->setPosition(V2f(500.0f, 500.0f));
    // The listener is attached before the component, because the event is sent while the component
    // is being added.
    std::vector<void*>& added = listen(node, "onAddToScene");
    ForceGrid* built = attach<ForceGrid>(node, ForceGrid::Def());

    EXPECT_EQ(20u, built->columns);
    EXPECT_EQ(10u, built->rows);
    ASSERT_EQ(200u, built->cells.size());
    EXPECT_EQ(V2f(0.0f, 0.0f), node->position());
    EXPECT_EQ(V2f(60.0f, 30.0f), built->originOffset);
    EXPECT_EQ(V2f(120.0f, 60.0f), built->size());
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(static_cast<void*>(built), added[0]);
    for (std::size_t i = 0; i < built->cells.size(); ++i) {
        SCOPED_TRACE(i);
        const ForceGrid::Cell& cell = built->cells[i];
        const float k = i < 150 ? static_cast<float>(i) : 0.0f;
        ASSERT_EQ(V2f(3.0f * k, 4.0f * k), cell.staticForce);
        // Forces of (3k, 4k) have the length 5k, a whole number, so the magnitude can be compared
        // exactly.
        ASSERT_EQ(5.0f * k, cell.staticMagnitude);
        ASSERT_EQ(FLT_MAX, cell.referenceMagnitude);
        ASSERT_EQ(FLT_MAX, cell.spare);
        ASSERT_EQ(0.0f, cell.fadeStart);
        ASSERT_EQ(0.0f, cell.fadeDuration);
        ASSERT_EQ(V2f(0.0f, 0.0f), cell.dynamicForce);
    }
    // Cell (c, r) is index r x 20 + c, centred on (c x 6 - 60, r x 6 - 30).
    EXPECT_EQ(3 * 20 + 2, indexAt(built, V2f(2.0f * 6.0f - 60.0f, 3.0f * 6.0f - 30.0f)));

    // A Def with re-initialisation builds again: the dynamic wind goes.
    built->cells[5].dynamicForce = V2f(1.0f, 1.0f);
    built->cells[5].fadeStart = 3.0f;
    // The true asks for re-initialisation. Cell 5 gets its static force (3 x 5, 4 x 5) from the
    // resource again, but the node isn't announced a second time, so the event count stays at 1.
    built->readDef(built->defaultDef(), true);
    EXPECT_EQ(V2f(0.0f, 0.0f), built->cells[5].dynamicForce);
    EXPECT_EQ(0.0f, built->cells[5].fadeStart);
    EXPECT_EQ(V2f(15.0f, 20.0f), built->cells[5].staticForce);
    EXPECT_EQ(1u, added.size());

    // The live "cellSize" without re-initialisation: the same cells, found
    // with the new size.
    const ForceGrid::Cell* before = built->cells.data();
    // The property writes the live field only. Anything that uses the cell size afterwards works
    // with the new size on the old cells, until the next build lays the grid out again.
    const TUL::PropertyBase* cellSize = built->findProperty("cellSize");
    ASSERT_NE(nullptr, cellSize);
    ASSERT_TRUE(cellSize->setValue(static_cast<void*>(built), 12.0f));
    EXPECT_EQ(12.0f, built->cellSize);
    EXPECT_EQ(20u, built->columns);
    EXPECT_EQ(10u, built->rows);
    EXPECT_EQ(before, built->cells.data());
    // (-48 + 60) / 12 = 1 in row 0. With the old size of 6 the same position was in column 2.
    EXPECT_EQ(1, indexAt(built, V2f(-48.0f, -30.0f)));
}

TEST_F(ForceGridComponentTest, SurplusForcesAreIgnoredAndAMissingResourceLeavesTheStaticWindZero) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    // 250 forces for 200 cells: the first 200 are used and the last 50 are dropped, with no write
    // past the last cell.
    staticGrid(TUL::V2u(25, 10), TUL::V2fArray(250, V2f(1.0f, 0.0f)));
    ForceGrid* built = grid();
    ASSERT_EQ(200u, built->cells.size());
    for (const ForceGrid::Cell& cell : built->cells) ASSERT_EQ(V2f(1.0f, 0.0f), cell.staticForce);

    ForceGrid::Def other;
    other.resourceName = TUL::FixedSymbol("nowhere");
    // A missing resource is reported but isn't fatal. The cells are built all the same, and none
    // of the old static wind survives in them.
    const std::string report = quietly([&] { built->readDef(&other, true); });
    EXPECT_NE(std::string::npos, report.find("no force-grid resource 'nowhere'")) << report;
    ASSERT_EQ(200u, built->cells.size());
    for (const ForceGrid::Cell& cell : built->cells) {
        ASSERT_EQ(V2f(0.0f, 0.0f), cell.staticForce);
        ASSERT_EQ(0.0f, cell.staticMagnitude);
    }
}

TEST_F(ForceGridComponentTest, WithoutAGameCameraTheGridHasNoCells) {
    ForceGrid* built = nullptr;
    const std::string report = quietly([&] { built = grid(); });
    EXPECT_NE(std::string::npos, report.find("no camera 'camera1'")) << report;
    EXPECT_EQ(0u, built->columns);
    EXPECT_TRUE(built->cells.empty());
    EXPECT_FALSE(built->findCell(V2f(0.0f, 0.0f), nullptr));
    // Frames also run on a grid without cells, so the per-frame fade has to cope with an empty
    // array.
    run(0.1);
}

// Cell sizes that would divide by nothing and frames that would ask for
// more cells than any resource has give a grid without cells, and nothing
// reads outside it.
TEST_F(ForceGridComponentTest, UnusableCellSizesAndHugeFramesBuildNoCells) {
    const struct {
        float cellSize;
        V4f frame;
        TUL::u32 columns;
    } cases[] = {
        {0.0f, V4f(-60.0f, -30.0f, 120.0f, 60.0f), 0},
        {-6.0f, V4f(-60.0f, -30.0f, 120.0f, 60.0f), 0},
        {nan, V4f(-60.0f, -30.0f, 120.0f, 60.0f), 0},
        {inf, V4f(-60.0f, -30.0f, 120.0f, 60.0f), 0},
        {1e-30f, V4f(-60.0f, -30.0f, 120.0f, 60.0f), 0},
        {6.0f, V4f(-5e29f, -5e29f, 1e30f, 1e30f), 0},
        {6.0f, V4f(-5e8f, -5e8f, 1e9f, 1e9f), 0},
        {6.0f, V4f(0.0f, 0.0f, 4097.0f * 6.0f, 6.0f), 0},
        {6.0f, V4f(0.0f, 0.0f, inf, 6.0f), 0},
        {6.0f, V4f(0.0f, 0.0f, 4096.0f * 6.0f, 6.0f), 4096},  // the largest grid builds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellSize) + " over " + std::to_string(c.frame.z));
        TUL::Node::destroyAll();
        TUL::RenderManager::instance().clearCameras();
        // The view is far larger than any frame that builds, so the fade's cell range is clamped
        // on all sides and covers the whole grid.
        gameCamera(c.frame, V4f(-1e30f, -1e30f, 1e30f, 1e30f));
        ForceGrid* built = nullptr;
        const std::string report = quietly([&] { built = grid(sized(c.cellSize)); });
        EXPECT_EQ(c.columns, built->columns);
        EXPECT_EQ(c.columns, built->cells.size());
        if (c.columns == 0) {
            EXPECT_NE(std::string::npos, report.find("no usable grid")) << report;
        }
        for (V2f at : {V2f(0.0f, 0.0f), V2f(3.0f, 0.0f), V2f(-1e30f, 1e30f), V2f(nan, 0.0f)}) {
            ForceGrid::Cell* cell = nullptr;
            if (built->findCell(at, &cell)) {
                // A cell that is found has to lie inside the array. On an empty grid no pointer
                // can meet both limits, so any cell returned there fails.
                ASSERT_GE(cell, built->cells.data());
                ASSERT_LT(cell, built->cells.data() + built->cells.size());
            }
            // The results don't matter here. The calls are made so that a read outside the cells
            // can show up for these positions.
            built->force(at, ForceType::combinedForce);
            built->interpolatedForce(at, ForceType::combinedForce);
        }
        built->fadeDynamicForces();
        quietly([&] { built->clearBlockedCells(); });
    }
    // The live cell size set to 0 after a good build: no cell is found.
    TUL::Node::destroyAll();
    TUL::RenderManager::instance().clearCameras();
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    ForceGrid* built = nullptr;
    quietly([&] { built = grid(); });
    ASSERT_EQ(200u, built->cells.size());
    // With a size of 0 the division gives infinity for most positions, but at (-60, -30), the
    // frame's corner, it is 0 / 0 and gives NaN. The positions below cover both.
    ASSERT_TRUE(built->findProperty("cellSize")->setValue(static_cast<void*>(built), 0.0f));
    for (V2f at : {V2f(0.0f, 0.0f), V2f(60.0f, 30.0f), V2f(-60.0f, -30.0f)})
        EXPECT_FALSE(built->findCell(at, nullptr));
    built->cells[0].staticForce = V2f(1.0f, 0.0f);
    // Clearing refuses to work with a cell size of 0 and says so, and the static wind in the cells
    // stays.
    EXPECT_NE(std::string::npos, quietly([&] { built->clearBlockedCells(); }).find("no cells are cleared"));
    EXPECT_EQ(V2f(1.0f, 0.0f), built->cells[0].staticForce);
    run(0.1);
}

// Four cells stand for the four states of a fade: not yet begun, half way, exactly at its end, and
// overdue but out of view. The first three lie inside the view of (-20, -10) to (20, 10), and the
// fourth is the grid's last cell, at (54, 24).
TEST_F(ForceGridComponentTest, DynamicWindFadesOnTheEngineClockOnlyUnderTheCameras) {
    TUL::Camera2D* camera = gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f), V4f(-20.0f, -10.0f, 20.0f, 10.0f));
    ForceGrid* wind = nullptr;
    quietly([&] { wind = grid(); });
    ForceGrid::Cell* held = nullptr;
    ForceGrid::Cell* fading = nullptr;
    ForceGrid::Cell* ending = nullptr;
    ForceGrid::Cell* unseen = nullptr;
    ASSERT_TRUE(wind->findCell(V2f(-6.0f, 0.0f), &held));
    ASSERT_TRUE(wind->findCell(V2f(0.0f, 0.0f), &fading));
    ASSERT_TRUE(wind->findCell(V2f(6.0f, 0.0f), &ending));
    ASSERT_TRUE(wind->findCell(V2f(54.0f, 24.0f), &unseen));
    // Engine time well past 0, which marks a cell without dynamic wind.
    run(3.0);
    const float t0 = engine.currentTime();
    // The earliest start used below is t0 - 2. It must stay above 0, because a start of 0 means
    // that the cell has no dynamic wind.
    ASSERT_GT(t0, 2.5f);
    auto blow = [](ForceGrid::Cell* cell, float start, float duration) {
        cell->dynamicForce = V2f(4.0f, -2.0f);
        cell->fadeStart = start;
        cell->fadeDuration = duration;
    };
    blow(held, t0 + 10.0f, 1.0f);
    blow(fading, t0 - 0.5f, 1.0f);
    // The duration repeats the subtraction the fade makes for the elapsed time. Both round alike,
    // so their quotient is exactly 1 and the window has just ended.
    blow(ending, t0 - 0.25f, t0 - (t0 - 0.25f));
    blow(unseen, t0 - 2.0f, 1.0f);

    // Half way through the window a pass halves the force; the end of the
    // window clears it.
    wind->fadeDynamicForces();
    EXPECT_EQ(V2f(4.0f, -2.0f), held->dynamicForce);
    EXPECT_EQ(V2f(2.0f, -1.0f), fading->dynamicForce);
    EXPECT_EQ(V2f(0.0f, 0.0f), ending->dynamicForce);
    EXPECT_EQ(0.0f, ending->fadeStart);
    EXPECT_EQ(V2f(4.0f, -2.0f), unseen->dynamicForce);

    // The next frame reduces the halved force again, by the factor of its
    // own moment.
    frame();
    const float t1 = engine.currentTime();
    ASSERT_GT(t1, t0);
    // Each pass multiplies what the last one left, not the original force. Were the next pass at
    // 0.6 of the window, it would leave 2 x 0.4 = 0.8 of the first 4, so the curve depends on how
    // many frames are run.
    const float factor = 1.0f - (t1 - (t0 - 0.5f)) / 1.0f;
    EXPECT_FLOAT_EQ(2.0f * factor, fading->dynamicForce.x);
    EXPECT_FLOAT_EQ(-1.0f * factor, fading->dynamicForce.y);
    EXPECT_LT(fading->dynamicForce.x, 2.0f);
    EXPECT_EQ(V2f(4.0f, -2.0f), held->dynamicForce);

    // Out of every camera's view the force stays for as long as it does.
    run(0.6);
    EXPECT_EQ(V2f(4.0f, -2.0f), unseen->dynamicForce);
    // Its window ended a second before t0, yet both force and start are kept, because the fade
    // visits just the cells in a camera's range.
    EXPECT_EQ(t0 - 2.0f, unseen->fadeStart);
    EXPECT_EQ(0.0f, fading->fadeStart);
    EXPECT_EQ(V2f(0.0f, 0.0f), fading->dynamicForce);
    // The view now takes in (54, 24). The window is long over, so the first pass clears the cell
    // instead of scaling by a factor that would be negative by now.
    camera->viewBounds = V4f(30.0f, 10.0f, 60.0f, 30.0f);
    frame();
    EXPECT_EQ(V2f(0.0f, 0.0f), unseen->dynamicForce);
    EXPECT_EQ(0.0f, unseen->fadeStart);
    // The held wind begins to fade once its moment has come and is gone
    // after its window, wherever a camera looks at it.
    camera->viewBounds = V4f(-20.0f, -10.0f, 20.0f, 10.0f);
    // The start is at t0 + 10 and the window lasts 1, so the end comes at t0 + 11. Some 0.6
    // seconds are already gone, and the limit of 12 leaves room to spare.
    EXPECT_TRUE(runUntil([&] { return held->fadeStart == 0.0f; }, 12.0));
    EXPECT_EQ(V2f(0.0f, 0.0f), held->dynamicForce);
}

TEST_F(ForceGridComponentTest, AnInactiveGridDoesNotFade) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    ForceGrid* wind = nullptr;
    quietly([&] { wind = grid(); });
    ForceGrid::Cell* cell = nullptr;
    ASSERT_TRUE(wind->findCell(V2f(0.0f, 0.0f), &cell));
    run(2.0);
    cell->dynamicForce = V2f(1.0f, 0.0f);
    // The window is already over by half a second, so a single pass would clear the cell. That
    // makes it certain that no pass ran while the grid was inactive, and one frame is enough once
    // it is active again.
    cell->fadeStart = engine.currentTime() - 1.5f;
    ASSERT_GT(cell->fadeStart, 0.0f);
    cell->fadeDuration = 1.0f;
    wind->setActive(false);
    run(0.1);
    EXPECT_EQ(V2f(1.0f, 0.0f), cell->dynamicForce);
    wind->setActive(true);
    frame();
    EXPECT_EQ(V2f(0.0f, 0.0f), cell->dynamicForce);
}

// Cells centred on x = -48, -24, 0, 24, 48 (row 5, y = 0), each covered by
// two static boxes that share the cell's corners between them, with one of
// the pair changed as the case says.
class ForceGridComponentBlockedCellsTest : public ForceGridComponentTest {
protected:
    // The ways in which the right-hand box of a pair may stop counting as static geometry. The
    // left box stays as it is, so a cell that keeps its force does so because of this one change.
    enum class Variant { plain, sensor, dynamicBody, otherCategory, noMask };

    void clearAt(float scale) {
        // The scale is set before the grid and the boxes are made, so that they are all made under
        // it. The positions stay in world units, and the same cells have to be cleared at either
        // scale.
        TUL::Box2dManager::setPhysicsScale(scale);
        gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
        ForceGrid* wind = nullptr;
        quietly([&] { wind = grid(); });
        ASSERT_EQ(200u, wind->cells.size());
        // A static force of (3, 4) with its magnitude 5 in every cell lets the checks below tell a
        // cleared cell from an untouched one by either field.
        for (ForceGrid::Cell& cell : wind->cells) {
            cell.staticForce = V2f(3.0f, 4.0f);
            cell.staticMagnitude = 5.0f;
        }
        const struct {
            float x;
            Variant variant;
            bool cleared;
        } cases[] = {
            {-48.0f, Variant::plain, true},         {-24.0f, Variant::sensor, false},
            {0.0f, Variant::dynamicBody, false},    {24.0f, Variant::otherCategory, false},
            {48.0f, Variant::noMask, false},
        };
        int made = 0;
        for (const auto& c : cases) {
            // The left box holds the two left corners, the right one the
            // two right corners.
            for (float side : {-1.0f, 1.0f}) {
                const std::string name = "rock" + std::to_string(made++);
                TUL::Box2dBody* body =
                    box(name.c_str(), V2f(c.x + side * 1.75f, 0.0f), V2f(2.25f, 4.0f), b2_staticBody);
                TUL::Box2dFixture* fixture = fixtureOf(body);
                fixture->setCollisionCategoryBits(2);  // "environment"
                // The left box remains a full static obstacle in every case. Only the right box
                // goes on to be changed.
                if (side < 0.0f) continue;
                switch (c.variant) {
                case Variant::plain:
                    break;
                case Variant::sensor:
                    fixture->setSensor(true);
                    break;
                case Variant::dynamicBody:
                    body->setBodyType(b2_dynamicBody);
                    break;
                case Variant::otherCategory:
                    fixture->setCollisionCategoryBits(1);
                    break;
                case Variant::noMask:
                    fixture->setCollisionMaskBits(0);
                    break;
                }
            }
        }
        // A cell half covered by one box keeps its force too.
        TUL::Box2dBody* half = box("half", V2f(-1.75f, 18.0f), V2f(2.25f, 4.0f), b2_staticBody);
        // This box has the right category and type but holds just the two left corners of the cell
        // at (0, 18). A cell is cleared only when all four are covered.
        fixtureOf(half)->setCollisionCategoryBits(2);

        wind->clearBlockedCells();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.x);
            ForceGrid::Cell* cell = nullptr;
            ASSERT_TRUE(wind->findCell(V2f(c.x, 0.0f), &cell));
            EXPECT_EQ(c.cleared ? V2f(0.0f, 0.0f) : V2f(3.0f, 4.0f), cell->staticForce);
            EXPECT_EQ(c.cleared ? 0.0f : 5.0f, cell->staticMagnitude);
        }
        ForceGrid::Cell* cell = nullptr;
        ASSERT_TRUE(wind->findCell(V2f(0.0f, 18.0f), &cell));
        EXPECT_EQ(V2f(3.0f, 4.0f), cell->staticForce);
        // Every other cell is free of geometry.
        int cleared = 0;
        for (const ForceGrid::Cell& each : wind->cells) {
            cleared += each.staticMagnitude == 0.0f ? 1 : 0;
        }
        // Just the plain pair's cell, at x = -48, is cleared. The count also catches a neighbour
        // cleared by mistake, which the checks by position would miss.
        EXPECT_EQ(1, cleared);
    }
};

TEST_F(ForceGridComponentBlockedCellsTest, AtPhysicsScaleOne) { clearAt(1.0f); }
TEST_F(ForceGridComponentBlockedCellsTest, AtPhysicsScaleTwo) { clearAt(2.0f); }

TEST_F(ForceGridComponentTest, SavingWritesTheStaticWindIntoTheResourceAndTheLevelsForceFile) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    // A resource of another size is made columns x rows.
    staticGrid(TUL::V2u(3, 2), TUL::V2fArray(6, V2f(1.0f, 1.0f)));
    ForceGrid* wind = nullptr;
    quietly([&] { wind = grid(); });
    wind->setOwnDef(wind->createDef());
    ASSERT_EQ(200u, wind->cells.size());
    ForceGrid::Cell* edited = nullptr;
    // Column (6 + 60) / 6 = 11 and row (12 + 30) / 6 = 7 make index 151. This cell and the last
    // one lie well past the six forces the resource started with.
    ASSERT_TRUE(wind->findCell(V2f(6.0f, 12.0f), &edited));
    edited->staticForce = V2f(-2.5f, 7.0f);
    wind->cells.back().staticForce = V2f(0.5f, 0.25f);

    TiXmlElement parent("node");
    // Saving the component copies the static wind into the resource and gives it the grid's size.
    // The resource file itself is written later, by the manager's level save.
    EXPECT_TRUE(wind->saveXml(&parent, true));
    ASSERT_NE(nullptr, parent.FirstChildElement("ForceGrid"));

    TUL::ForceGridResource* resource = resources().find(TUL::FixedSymbol("staticgrid0"));
    ASSERT_NE(nullptr, resource);
    // The live resource and its definition each hold a size and a list of forces. Both have to
    // change: the wind in use would otherwise differ from what a save writes.
    TUL::ForceGridResource::Def* def = resource->definition();
    EXPECT_EQ(TUL::V2u(20, 10), resource->cells);
    EXPECT_EQ(TUL::V2u(20, 10), def->cells);
    ASSERT_EQ(200u, resource->forces.size());
    ASSERT_EQ(200u, def->forces.size());
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(wind->cells[i].staticForce, resource->forces[i]);
        ASSERT_EQ(wind->cells[i].staticForce, def->forces[i]);
    }
    EXPECT_EQ(V2f(-2.5f, 7.0f), resource->forces[static_cast<std::size_t>(edited - wind->cells.data())]);
    // The six authored forces went into cells 0 to 5 when the grid was built, so cell 0 comes back
    // unchanged.
    EXPECT_EQ(V2f(1.0f, 1.0f), resource->forces[0]);

    // The level's save writes the ".bfg"; the next load reads it back.
    resources().beginLevelSave();
    TiXmlElement root("root");
    quietly([&] { resources().saveDefinitions(root, TUL::FixedSymbol("level")); });
    const TiXmlElement* element = root.FirstChildElement("forcegrid");
    ASSERT_NE(nullptr, element);
    // Parsing the saved element gives a new Def, owned here. Its forces are compared exactly, so
    // the round trip may not round a value.
    std::unique_ptr<TUL::ForceGridResource::Def> loaded(
        TUL::ForceGridResourceManager::parseDefinition(*element, TUL::FixedSymbol()));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(TUL::V2u(20, 10), loaded->cells);
    EXPECT_EQ(resource->forces, loaded->forces);
}

TEST_F(ForceGridComponentTest, AGridThatCouldNotBeBuiltLeavesItsResourceAlone) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    const TUL::V2fArray authored(200, V2f(2.0f, 0.0f));
    staticGrid(TUL::V2u(20, 10), authored);
    ForceGrid* wind = nullptr;
    // A cell size of 0 gives a grid without cells. Saving that as it stands would make the
    // resource 0 x 0 and lose the 200 authored forces.
    quietly([&] { wind = grid(sized(0.0f)); });
    ASSERT_TRUE(wind->cells.empty());
    wind->setOwnDef(wind->createDef());
    TiXmlElement parent("node");
    quietly([&] { wind->saveXml(&parent, true); });
    TUL::ForceGridResource* resource = resources().find(TUL::FixedSymbol("staticgrid0"));
    EXPECT_EQ(TUL::V2u(20, 10), resource->cells);
    EXPECT_EQ(authored, resource->forces);
    EXPECT_EQ(authored, resource->definition()->forces);
}

// A grid of cell size 10 over the 120 x 60 frame has 12 columns and 6 rows. The Def made from it
// reports the size 12 x 10 by 6 x 10, that is (120, 60).
TEST_F(ForceGridComponentTest, DefAndPropertiesReadWriteAndTheForceTypeIsRegistered) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    ForceGrid::Def def;
    def.cellSize = 10.0f;
    def.resourceName = TUL::FixedSymbol("windy");
    def.filterCategory = {TUL::FixedSymbol("environment"), TUL::FixedSymbol("canopy")};
    ForceGrid* wind = nullptr;
    quietly([&] { wind = grid(def); });
    EXPECT_EQ(12u, wind->columns);
    // The category names become one bit each: "environment" is 2 and "canopy" is 256. The Def made
    // below has to turn the mask back into the same names in the same order.
    EXPECT_EQ(2u | 256u, wind->categoryMask);
    // createDef hands over a new object, so the test has to own it.
    std::unique_ptr<TUL::Component::Def> written(wind->createDef());
    const auto* back = static_cast<const ForceGrid::Def*>(written.get());
    EXPECT_EQ(10.0f, back->cellSize);
    EXPECT_EQ(TUL::FixedSymbol("windy"), back->resourceName);
    EXPECT_EQ((TUL::FixedSymbolArray{TUL::FixedSymbol("environment"), TUL::FixedSymbol("canopy")}),
              back->filterCategory);
    EXPECT_EQ(V2f(120.0f, 60.0f), back->size);

    const auto* defaults = static_cast<const ForceGrid::Def*>(wind->defaultDef());
    EXPECT_EQ(6.0f, defaults->cellSize);
    EXPECT_EQ(TUL::FixedSymbol("staticgrid0"), defaults->resourceName);
    EXPECT_EQ(TUL::FixedSymbolArray{TUL::FixedSymbol("environment")}, defaults->filterCategory);

    // "filterCategory" on the live grid goes through the mask.
    const TUL::PropertyBase* category = wind->findProperty("filterCategory");
    ASSERT_NE(nullptr, category);
    const TUL::FixedSymbolArray water{TUL::FixedSymbol("water")};
    // Setting the list replaces the mask instead of adding to it: 1024 alone is left of the former
    // 2 | 256. The text is then read back from the live grid.
    ASSERT_TRUE(category->setValue(static_cast<void*>(wind), water));
    EXPECT_EQ(1024u, wind->categoryMask);
    std::string text;
    ASSERT_TRUE(category->toText(wind, text));
    EXPECT_EQ("water", text);
    const TUL::PropertyBase* name = wind->findProperty("resourceName");
    ASSERT_NE(nullptr, name);
    name->fromText(wind, "staticgrid1");
    EXPECT_EQ(TUL::FixedSymbol("staticgrid1"), wind->resourceName);
    EXPECT_EQ(12u, wind->columns);

    const TUL::EnumDescriptor* types = TUL::EnumDescriptor::find(TUL::ValueType::ForceType);
    ASSERT_NE(nullptr, types);
    EXPECT_STREQ("ForceType", types->name().c_str());
    ASSERT_EQ(3u, types->entries().size());
    // The registered values run from 0 to 2. The 7 that the sampling tests cast to a ForceType is
    // therefore no registered type.
    EXPECT_EQ(0u, types->valueOf(TUL::FixedSymbol("combinedForce")));
    EXPECT_EQ(1u, types->valueOf(TUL::FixedSymbol("staticForce")));
    EXPECT_EQ(2u, types->valueOf(TUL::FixedSymbol("dynamicForce")));
}

// A level's grid keeps the resource it names across a save and a load,
// whether that is the default name or another one.
TEST_F(ForceGridComponentTest, ASavedGridLoadsBackWithTheResourceItNames) {
    gameCamera(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
    // With the default name a load that ignored the attribute would pass as well, so the second
    // name is the one that proves it is read.
    for (const char* name : {"staticgrid0", "windgrid1"}) {
        SCOPED_TRACE(name);
        staticGrid(TUL::V2u(3, 2), TUL::V2fArray(6, V2f(0.0f, 0.0f)), name);
        TiXmlElement authored("ForceGrid");
        // 40 differs from the default of 6, which shows that the cell size also comes from the
        // element and not from the defaults.
        authored.SetAttribute("cellSize", "40.0");
        authored.SetAttribute("resourceName", name);
        ForceGrid* wind = nullptr;
        quietly([&] {
            wind = grid();
            wind->loadDef(&authored);
        });
        ASSERT_EQ(TUL::FixedSymbol(name), wind->resourceName);

        TiXmlElement parent("node");
        quietly([&] { EXPECT_TRUE(wind->saveXml(&parent, true)); });
        const TiXmlElement* saved = parent.FirstChildElement("ForceGrid");
        ASSERT_NE(nullptr, saved);
        ForceGrid* loaded = nullptr;
        quietly([&] {
            // The second grid starts from a default Def, so the name and the cell size checked
            // below can only be right if loading the saved element restores them.
            loaded = grid();
            loaded->loadDef(saved);
        });
        EXPECT_EQ(TUL::FixedSymbol(name), loaded->resourceName) << *saved;
        EXPECT_EQ(40.0f, loaded->cellSize);
    }
}

} // namespace
} // namespace KestraneTest
