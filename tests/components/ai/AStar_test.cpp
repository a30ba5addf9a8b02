// The grid search and the path finder on real grids marked from Box2D
// boxes, in a world stepped by the engine's fixed step: mazes, costs, the
// time slices, the request queue, and what a Pathfinder reports.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "PathGridTestSupport.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "core/ConfigurationManager.h"
#include "support/UnusableValues.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Builds one grid world per case from a text map and counts what the finders report. A test lays
// out the world first (maze, or frame and build), then makes finders with seeker, then calls ask.
// The reports arrive inside ask when the search is short, and during later fixed steps when its
// budget runs out first.
class AStarTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a body moves by the velocity a test gives it and does not sink away from
        // its cell.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    void TearDown() override {
        CollisionWorldFixture::TearDown();
        // The world is released after the base fixture has cleaned up, and fresh() likewise drops
        // it last, once the nodes are gone.
        world.reset();
    }
    // Between the cases of a table: no node, no listener of the last case.
    void fresh() {
        // The reports are cleared after the nodes and listeners have gone, so a report made while
        // they are taken down does not leak into the next case. Finder pointers from before this
        // call must not be used again.
        taps.clear();
        Node::destroyAll();
        EventManager::instance().clear();
        reports.clear();
        world.reset();
    }
    static void sendSaved(const char* name) {
        // An event that nobody has registered is passed over silently, so a test has to check the
        // effect and not just the sending.
        if (Event* event = EventManager::instance().findEvent(FixedSymbol(name))) event->send(nullptr);
    }

    // A grid over a frame of width × height unit cells, corner at (0, 0).
    PathGridWorld& frame(f32 width, f32 height, f32 cellSize = 1.0f) {
        // The new world is constructed before the assignment releases the old one, so a test that
        // builds a second world calls fresh() first to keep the two from overlapping.
        world = std::make_unique<PathGridWorld>(V4f(0.0f, 0.0f, width, height), cellSize);
        return *world;
    }
    // A map, top row first: '#' blocked, anything else free; 'S' and 'G'
    // are remembered. The grid is built after the boxes.
    void maze(const std::vector<std::string>& rows, const AStar::Def& def = AStar::Def()) {
        // The first row sets the width, so the map needs at least one row, and the rows are meant
        // to be of equal length.
        frame(static_cast<f32>(rows[0].size()), static_cast<f32>(rows.size()));
        // The marker for a map without a 'G'. startCell has no such marker: without an 'S' it
        // keeps its former value.
        goalCell = V2i(-1, -1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Text runs from the top down and grid rows from the bottom up: in a map of three
            // rows, text row 0 is grid row 2 and text row 2 is grid row 0.
            const i32 row = static_cast<i32>(rows.size() - 1 - i);
            for (std::size_t c = 0; c < rows[i].size(); ++c) {
                const char ch = rows[i][c];
                const i32 column = static_cast<i32>(c);
                if (ch == '#') world->block(column, row, column, row);
                if (ch == 'S') startCell = V2i(column, row);
                if (ch == 'G') goalCell = V2i(column, row);
            }
        }
        world->build("collisionGrid", def);
        // A map without a goal searches from the start to itself, which the one cell case relies
        // on.
        if (goalCell.x < 0) goalCell = startCell;
    }
    // The expansion limit the configuration gives the searches of grids
    // built after it.
    static void maxIterations(const char* limit) {
        // Call this before maze or build: a grid that already stands keeps the limit it was built
        // with.
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue("AStarMaxIterations", nullptr, Symbol(), false, false), limit);
    }
    // An open square field of `side` cells with the goal sealed in a pocket
    // of 3 × 3 cells: no path, and a search that opens the whole field.
    // Rows and columns as in a map, top row first; `pocket` is the pocket's
    // top left cell.
    void sealedGoalField(std::size_t side, std::size_t pocketRow, std::size_t pocketColumn, std::size_t startRow,
                         std::size_t startColumn) {
        // The pocket has to fit into the field, since the three rows below are written without a
        // check. With side 30 and the pocket at text row 26, column 24, the goal stands in text
        // row 27, column 25, which is grid cell (25, 2).
        std::vector<std::string> rows(side, std::string(side, '.'));
        rows[pocketRow].replace(pocketColumn, 3, "###");
        rows[pocketRow + 1].replace(pocketColumn, 3, "#G#");
        rows[pocketRow + 2].replace(pocketColumn, 3, "###");
        rows[startRow][startColumn] = 'S';
        maze(rows);
    }
    // A creature node with a Pathfinder, its reports counted.
    Pathfinder* seeker(const char* name = "seeker", Pathfinder::Def def = Pathfinder::Def()) {
        // The Pathfinder is on the node before initialize runs, because it binds its grid there.
        // The listeners keep the pointer `name`, not a copy of the text, so it has to outlive the
        // node; the tests pass literals.
        Node* node = Node::create(name, Symbol());
        Pathfinder* finder = PathGridWorld::finderOn(node, def);
        node->initialize(nullptr);
        onEvent(node, "pathFound", [this, name](void*) { reports.push_back(std::string(name) + " found"); });
        onEvent(node, "pathNotFound", [this, name](void*) { reports.push_back(std::string(name) + " not found"); });
        return finder;
    }
    static void ask(Pathfinder* finder, V2f from, V2f to) {
        // Both points are set before the request is made. Asking again replaces them even while an
        // earlier search of the same finder still runs.
        finder->fromPosition = from;
        finder->toPosition = to;
        finder->requestPath();
    }
    V2f at(V2i cell) const { return world->centre(cell.x, cell.y); }
    std::vector<V2i> cells(const Pathfinder* finder) const {
        std::vector<V2i> out;
        // Turns the path's points back into cells, so that expectations can be written in map
        // coordinates.
        for (const V2f& p : finder->path()) out.push_back(world->cellOf(p));
        return out;
    }

    // Owned by the fixture; the node, grid and astar pointers read through it are valid until
    // reset() or the next frame().
    std::unique_ptr<PathGridWorld> world;
    V2i startCell{0, 0};
    V2i goalCell{0, 0};
    // One entry for each report, in order of arrival, as the finder's name followed by "found" or
    // "not found".
    std::vector<std::string> reports;
};

// ---- Mazes -----------------------------------------------------------------------

TEST_F(AStarTest, MazesGiveTheCellCentresFromStartToGoal) {
    // The expected path also says what is to be reported: an empty one stands for "not found" and
    // hasPath() false.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<V2i> path;  // empty: not found
    };
    // In the corner case the start is cell (3, 2), the goal (4, 3) and the block (4, 2). The
    // straight diagonal would brush the block, so the expected path has three cells instead of
    // two.
    const std::vector<Case> cases = {
        {"one cell", {"......", "..S...", "......"}, {V2i(2, 1)}},
        {"straight", {"........", ".S....G.", "........"}, {V2i(1, 1), V2i(2, 1), V2i(3, 1), V2i(4, 1), V2i(5, 1), V2i(6, 1)}},
        // The diagonal (3, 3) to (4, 4) passes a blocked corner: round it.
        {"no corner cut", {"........", "........", "....G...", "...S#...", "........", "........"},
         {V2i(3, 2), V2i(3, 3), V2i(4, 3)}},
        {"closed pocket", {".........", "....###..", ".S..#G#..", "....###..", "........."}, {}},
    };
    for (const Case& k : cases) {
        fresh();
        maze(k.rows);
        Pathfinder* finder = seeker();
        // The offsets stay below half a cell, so both points still fall into the intended cells.
        // They are off centre so that the check of the first path point can tell a cell centre
        // from the point that was asked for.
        ask(finder, at(startCell) + V2f(0.2f, -0.3f), at(goalCell) + V2f(-0.4f, 0.1f));
        ASSERT_EQ(reports.size(), 1u) << k.what << ": a short search reports within the request";
        EXPECT_EQ(reports[0], k.path.empty() ? "seeker not found" : "seeker found") << k.what;
        EXPECT_EQ(cells(finder), k.path) << k.what;
        EXPECT_EQ(finder->hasPath(), !k.path.empty()) << k.what;
        if (!k.path.empty()) {
            EXPECT_EQ(finder->path().front(), at(k.path.front())) << k.what << ": centres, not the asked points";
        }
        if (std::string(k.what) == "one cell") {
            EXPECT_EQ(world->astar->iterations(), 0u) << "found at the first pop";
        }
    }
}

TEST_F(AStarTest, APathAroundAWallStepsFromCellToNeighbourCellAndNeverThroughBlocks) {
    // The wall fills column 5 from row 2 to row 6, with start (2, 3) and goal (8, 3) on either
    // side. Below it rows 0 and 1 are open, two rows away from the start's row; above it the
    // nearest open row is 7, four rows away.
    maze({"............", "............", ".....#......", ".....#......", ".....#......", "..S..#..G...",
          ".....#......", "............", "............"});
    Pathfinder* finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    const std::vector<V2i> path = cells(finder);
    // Columns 2 to 8 are seven cells and a step changes the column by at most one, so no valid
    // path can be shorter.
    ASSERT_GE(path.size(), 7u);
    EXPECT_EQ(path.front(), startCell);
    EXPECT_EQ(path.back(), goalCell);
    bool below = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // 200 is the default unpassable cost: a cell counts as blocked from that value on.
        EXPECT_LT(world->grid->cellValue(path[i].x, path[i].y), 200u) << i;
        // Rewritten for each cell in column 5, so the last crossing decides. A path that never
        // entered the column would leave it false and fail the check at the end.
        if (path[i].x == 5) below = path[i].y < 2;
        if (i == 0) continue;
        const V2i d = path[i] - path[i - 1];
        EXPECT_TRUE(std::abs(d.x) <= 1 && std::abs(d.y) <= 1 && (d.x || d.y)) << i;
        // A diagonal step is checked against both cells it passes between. From (3, 2) to (4, 3)
        // these would be (4, 2) and (3, 3), and neither may be blocked.
        if (d.x && d.y) {
            EXPECT_LT(world->grid->cellValue(path[i - 1].x + d.x, path[i - 1].y), 200u) << "corner at " << i;
            EXPECT_LT(world->grid->cellValue(path[i - 1].x, path[i - 1].y + d.y), 200u) << "corner at " << i;
        }
    }
    EXPECT_TRUE(below) << "the wall is shorter below";
}

TEST_F(AStarTest, ABlockedGoalMovesToItsFirstPassableNeighbourOnlyWithTheFlag) {
    struct Case {
        std::vector<std::string> rows;
        bool surrounding;
        std::vector<V2i> ends;  // the last cell, or none
    };
    // Neighbours are tried lower left, left, upper left, below, above, ...
    const std::vector<Case> cases = {
        {{"..........", "..........", ".S....G...", ".........."}, true, {V2i(6, 1)}},
        {{"..........", "..........", ".S....#...", ".........."}, true, {V2i(5, 0)}},
        {{"..........", "..........", ".S....#...", ".....#...."}, true, {V2i(5, 1)}},
        {{"..........", ".....##...", ".S...##...", ".....##..."}, true, {V2i(7, 0)}},
        {{"..........", "..........", ".S....#...", ".........."}, false, {}},
    };
    for (const Case& k : cases) {
        fresh();
        maze(k.rows);
        Pathfinder::Def def;
        def.checkTargetSurrounding = k.surrounding;
        Pathfinder* finder = seeker("seeker", def);
        // The goal is the fixed cell (6, 1) and not goalCell, since a blocked goal is drawn as '#'
        // and leaves no 'G' in the map. In the fourth case columns 5 and 6 are solid from row 0 to
        // row 2, so the first five neighbours fail and the lower right one, (7, 0), is taken.
        ask(finder, at(startCell), world->centre(6, 1));
        if (k.ends.empty()) {
            EXPECT_FALSE(finder->hasPath());
            EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
            continue;
        }
        ASSERT_TRUE(finder->hasPath()) << k.rows[2];
        EXPECT_EQ(cells(finder).back(), k.ends[0]) << k.rows[3];
    }
}

TEST_F(AStarTest, PointsOutsideTheGridEndTheSearchAtOnceAndTheConfiguredLimitStopsIt) {
    maze({"..........", ".S........", ".........."});
    Pathfinder* finder = seeker();
    // The grid covers 10 by 3 units, so the points lie left of it, right of it and above it. Each
    // is tried as the start and as the target, which makes two reports a round and no expansion.
    for (V2f outside : {V2f(-3.0f, 1.0f), V2f(12.0f, 1.5f), V2f(2.0f, 40.0f)}) {
        reports.clear();
        ask(finder, outside, at(startCell));
        ask(finder, at(startCell), outside);
        EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found", "seeker not found"})) << outside.x;
        EXPECT_EQ(world->astar->iterations(), 0u);
    }
    // The limit is taken up when a grid is built, so the old world goes, the limit is set, and
    // then the field is built.
    fresh();
    maxIterations("200");
    // A goal in a closed pocket of a large field: the search gives up.
    sealedGoalField(30, 26, 24, 15, 2);
    EXPECT_EQ(world->astar->maxIterations, 200u);
    // fresh() destroyed the node of the former finder, so a new one is needed before asking again.
    finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
    // The field has 900 - 9 = 891 cells outside the pocket, so the limit of 200 is met before the
    // cells run out.
    EXPECT_EQ(world->astar->iterations(), 200u);
}

TEST_F(AStarTest, AnEnclosedCellCostsAWrappedSurchargeAndGroundCostsFollowTheFlags) {
    // Row 0 is a floor; (5, 3) is a hole in a block (enclosed), (2, 2) lies
    // beside a wall post at (1, 2).
    maze({"..........", "....###...", "....#.#...", ".#..###...", "..........", "##########"});
    Pathfinder* finder = seeker();
    // The search comes first because stepCost and heuristic answer for the finder and the goal of
    // the last request. For the same reason each change of a cost further down is followed by
    // another ask.
    ask(finder, world->centre(3, 4), world->centre(8, 4));
    ASSERT_TRUE(finder->hasPath());
    AStar& a = *world->astar;
    ASSERT_EQ(world->grid->cellValue(5, 3), 50u);
    ASSERT_EQ(world->grid->cellValue(8, 4), 100u);
    ASSERT_EQ(world->grid->cellValue(8, 1), 150u);
    ASSERT_EQ(world->grid->cellValue(2, 2), 150u);
    // A cell value of 100 adds nothing to a step and 150 adds 10. The enclosed cell's 50 would
    // take 10 off, but as an unsigned byte that is 256 - 10 = 246, so entering the hole costs 10 +
    // 246 = 256.
    EXPECT_EQ(a.stepCost(1, 0, 5, 3) - a.stepCost(1, 0, 8, 4), 246) << "-10 read as a byte";
    EXPECT_EQ(a.stepCost(1, 0, 8, 4), 10);
    EXPECT_EQ(a.stepCost(1, 1, 8, 4), 14);
    EXPECT_EQ(a.stepCost(0, -1, 8, 1), 20);
    // Ten for each column and row still to go: from (5, 2) to the goal (8, 4) that is three
    // columns and two rows, so 50.
    EXPECT_EQ(a.heuristic(5, 2), 10 * (3 + 2));
    // On the ground 7 per unit of move, elsewhere 3.
    finder->setGroundCost(V2i(7, 3));
    ask(finder, world->centre(3, 4), world->centre(8, 4));
    EXPECT_EQ(a.stepCost(1, 0, 8, 4), 13);
    // A diagonal step moves one unit on each axis, so the cost per unit is added twice: 14 + 6 =
    // 20.
    EXPECT_EQ(a.stepCost(1, 1, 8, 4), 14 + 2 * 3);
    // The base step of 10, the surcharge of 10 for a cell value of 150, and 7 because the cell
    // lies on the floor.
    EXPECT_EQ(a.stepCost(0, -1, 8, 1), 10 + 10 + 7);
    // The cell beside the post has the same value of 150 as one on the floor, yet takes the cost
    // for off the ground, 3.
    EXPECT_EQ(a.stepCost(1, 0, 2, 2), 10 + 10 + 3);
    // Beside the post counts as ground only with treatWallsAsGround.
    finder->treatWallsAsGround = true;
    ask(finder, world->centre(3, 4), world->centre(8, 4));
    EXPECT_EQ(a.stepCost(1, 0, 2, 2), 10 + 10 + 7);
    // The unpassable cost 100 gives a quotient without a value: no surcharge.
    finder->setUnpassableCost(100);
    // Start and goal are the same cell, so the request hands the new cost to the search without
    // needing a way through the grid.
    ask(finder, world->centre(3, 4), world->centre(3, 4));
    // The cell's value is still 150, but its surcharge of 10 is gone: the base step and the ground
    // cost remain.
    EXPECT_EQ(a.stepCost(1, 0, 8, 1), 10 + 7);
}

TEST_F(AStarTest, AGroundCostKeepsAWalkOnTheFloor) {
    // With cell values as in the test before (150 beside the floor, 100 higher up), nine steps
    // along row 1 cost 9 * 20 = 180. Rising to row 2 costs 14 + 7 * 10 + 24 = 108, so the walk
    // leaves the floor. At 60 per unit off the ground the same detour comes to 648 and the floor
    // wins.
    for (i32 offGround : {0, 60}) {
        fresh();
        maze({"............", "............", "............", "............", ".S........G.", "############"});
        Pathfinder::Def def;
        def.groundCost = V2i(0, offGround);
        Pathfinder* finder = seeker("seeker", def);
        ask(finder, at(startCell), at(goalCell));
        ASSERT_TRUE(finder->hasPath());
        i32 highest = 0;
        for (const V2i& c : cells(finder)) highest = std::max(highest, c.y);
        if (offGround)
            EXPECT_EQ(highest, 1) << "along the floor";
        else
            EXPECT_GE(highest, 2) << "off the cells beside the floor";
    }
}

// Costs from a level are bounded where they are read (one line naming the
// property) and the sums of a long path stay within 32 bits: each of these
// overflowed a search's sums at level start.
TEST_F(AStarTest, CostsFromALevelAreBoundedAndLongPathsStillArrive) {
    constexpr i32 big = 2147483647;
    // Each case is one corridor with one set of costs. An empty `reported` means that the costs
    // are within bounds and no line may appear.
    struct Case {
        const char* what;
        f32 length;  // cells of a corridor one cell high
        i32Array wayCost;
        V2i groundCost;
        const char* reported;  // the property with a line, or ""
    };
    // The way costs are tables of nine entries with 0 in the middle. Unbounded, the 299 steps of
    // the corridor of 300 cells at 10000000 each would come to 2990000000, past the 2147483647 a
    // signed 32-bit sum can hold.
    const std::vector<Case> cases = {
        {"way costs at the top of 32 bits", 40.0f, {big, big, big, big, 0, big, big, big, big}, V2i(0, 0), "wayCost"},
        {"the lowest way cost", 40.0f, {14, 10, 14, 10, 0, INT32_MIN, 14, 10, 14}, V2i(0, 0), "wayCost"},
        {"ground costs at the top", 40.0f, {}, V2i(2000000000, 2000000000), "groundCost"},
        {"a large way cost along a corridor", 300.0f, {14, 10, 14, 10, 0, 10000000, 14, 10, 14}, V2i(0, 0),
         "wayCost"},
        // Within the bounds, yet the path's cost passes 32 bits.
        {"the largest costs along a long corridor", 3000.0f,
         {14, 10, 14, 10, 0, Pathfinder::maxMoveCost, 14, 10, 14},
         V2i(Pathfinder::maxMoveCost, Pathfinder::maxMoveCost), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fresh();
        frame(k.length, 1.0f);
        world->build();
        Pathfinder::Def def;
        def.wayCost = k.wayCost;
        def.groundCost = k.groundCost;
        // Declared outside the lambda because it is asked again after the capture. Creating it
        // belongs inside, so that a line written while the definition is read is captured together
        // with those of the first search.
        Pathfinder* finder = nullptr;
        const std::vector<std::string> lines = errorLinesOf([&] {
            finder = seeker("seeker", def);
            ask(finder, world->centre(0, 0), world->centre(static_cast<i32>(k.length) - 1, 0));
        });
        // With the component and the property left empty the helper is used to expect no line at
        // all, as in the repeated request below.
        EXPECT_TRUE(reportedOnce(lines, *k.reported ? "Pathfinder" : "", "seeker", k.reported));
        ASSERT_EQ(reports, (std::vector<std::string>{"seeker found"}));
        // A corridor one cell high leaves a single way, so the path holds each of its cells once.
        // A sum that had overflowed could lose the path or bend it.
        EXPECT_EQ(finder->path().size(), static_cast<std::size_t>(k.length));
        // Asked again, the bounded costs give no second line.
        EXPECT_TRUE(reportedOnce(errorLinesOf([&] {
            ask(finder, world->centre(0, 0), world->centre(3, 0));
        }), "", "seeker", ""));
    }
    // Costs set from events are bounded as they are set (before any search
    // runs), each property said once however often it is set.
    fresh();
    frame(20.0f, 1.0f);
    world->build();
    Pathfinder* finder = seeker();
    // One entry lies far below the allowed range and one far above it, and the ground cost does
    // the same in its two halves, so both bounds are exercised for both properties.
    const i32Array costs = {14, 10, 14, -big, 0, big, 14, 10, 14};
    const V2i ground(-1, big);
    const std::vector<std::string> lines = errorLinesOf([&] {
        for (int i = 0; i < 2; ++i) {
            // An ASSERT inside the lambda leaves the lambda and not the test; the checks after it
            // still run and show what is missing.
            ASSERT_TRUE(finder->getNode()->setComponentProperty("Pathfinder", "wayCost", &costs));
            ASSERT_TRUE(finder->getNode()->setComponentProperty("Pathfinder", "groundCost", &ground));
        }
    });
    EXPECT_TRUE(reportedOnce(lines, "Pathfinder", "seeker", "wayCost"));
    EXPECT_TRUE(reportedOnce(lines, "Pathfinder", "seeker", "groundCost"));
    // Four assignments, each out of range, give two lines: one for each property.
    EXPECT_EQ(lines.size(), 2u);
    // A value below the range becomes 0 and one above it becomes maxMoveCost, while the entries
    // between keep their value.
    EXPECT_EQ(finder->wayCost()[3], 0);
    EXPECT_EQ(finder->wayCost()[5], Pathfinder::maxMoveCost);
    EXPECT_EQ(finder->groundCost(), V2i(0, Pathfinder::maxMoveCost));
    i32Array read;
    // Reading the property gives the bounded table, not the one that was passed in.
    ASSERT_TRUE(finder->getNode()->getComponentProperty("Pathfinder", "wayCost", &read));
    EXPECT_EQ(read, finder->wayCost());
    EXPECT_TRUE(reportedOnce(errorLinesOf([&] { ask(finder, world->centre(19, 0), world->centre(0, 0)); }), "",
                             "seeker", ""));
    EXPECT_EQ(finder->path().size(), 20u);
}

// A request for a point that is no number (a creature or a target at such
// a place) finds no path, and says so once.
TEST_F(AStarTest, APointThatIsNoNumberFindsNoPathWithOneLine) {
    maze({"..........", ".S........", ".........."});
    Pathfinder* finder = seeker();
    const f32 nan = std::nanf("");
    // Each round asks twice, once with a bad target and once with a bad start, so three rounds
    // make six reports.
    const std::vector<std::string> lines = errorLinesOf([&] {
        for (int i = 0; i < 3; ++i) {
            ask(finder, at(startCell), V2f(nan, 1.0f));
            ask(finder, V2f(2.0f, INFINITY), at(startCell));
        }
    });
    EXPECT_EQ(reports, std::vector<std::string>(6, "seeker not found"));
    EXPECT_TRUE(reportedOnce(lines, "Pathfinder", "seeker", "toPosition"));
    // The first bad request names toPosition. The later ones, among them those with the bad start,
    // add no line of their own.
    EXPECT_EQ(lines.size(), 1u);
}

// ---- Slices ----------------------------------------------------------------------

TEST_F(AStarTest, OneExpansionPerFixedStepWithABudgetOfOne) {
    AStar::Def def;
    // With a budget of one, each fixed step advances the search by a single expansion, which makes
    // its progress countable from outside.
    def.iterationsPerTick = 1;
    maze({"..........", ".S......G.", ".........."}, def);
    Pathfinder* finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    EXPECT_EQ(world->astar->iterations(), 1u) << "one inside the request";
    EXPECT_TRUE(finder->searching);
    EXPECT_TRUE(reports.empty());
    const u32 before = services.steps;
    // The bound of 50 steps turns a search that never reports into a failed check instead of an
    // endless loop.
    while (reports.empty() && services.steps - before < 50) {
        step();
        if (reports.empty()) {
            EXPECT_EQ(world->astar->iterations(), 1u + (services.steps - before)) << "one per fixed step";
        }
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker found"}));
    // The start is in column 1 and the goal in column 8, seven moves apart on an open row, so the
    // search spends no step on a cell off the straight way.
    EXPECT_EQ(services.steps - before, 7u) << "seven more expansions reach the goal";
    EXPECT_FALSE(finder->searching);
    EXPECT_EQ(cells(finder).size(), 8u);

    AStar::Def none;
    // Zero stands for no budget and is stored as the largest u32. A saved definition and the
    // property therefore both give 4294967295 and not the 0 that was read.
    none.iterationsPerTick = 0;
    world->astar->readDef(&none, false);
    EXPECT_EQ(world->astar->iterationsPerTick(), 4294967295u);
    AStar::Def written;
    world->astar->writeDef(&written);
    EXPECT_EQ(written.iterationsPerTick, 4294967295u);
    u32 read = 0;
    ASSERT_TRUE(world->node->getComponentProperty("AStar", "iterationsPerTick", &read));
    EXPECT_EQ(read, 4294967295u);
}

// A level that lifts the expansion limit and the per-step budget still
// gets frames that end: a sealed goal on a large field is searched a
// bounded slice per fixed step, across steps, to the same answer.
TEST_F(AStarTest, NoLimitsStillSpreadALongSearchOverTheFixedSteps) {
    maxIterations("4294967295");
    // A field of 160 * 160 = 25600 cells, of which nine belong to the pocket. The goal is cell
    // (151, 8) and the start (10, 149), and everything outside the pocket can be searched before
    // the answer is known.
    sealedGoalField(160, 150, 150, 10, 10);
    ASSERT_EQ(world->astar->maxIterations, 4294967295u);
    // The map was built with a default definition, so neither the limit nor the budget binds here,
    // and maxStepExpansions is what ends a slice.
    ASSERT_EQ(world->astar->iterationsPerTick(), 4294967295u);
    Pathfinder* finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    EXPECT_EQ(world->astar->iterations(), AStar::maxStepExpansions) << "the request's slice is bounded";
    EXPECT_TRUE(reports.empty());
    const u32 stepsBefore = services.steps;
    while (reports.empty() && services.steps - stepsBefore < 20) {
        step();
        // One slice was spent in the request, hence the 1 added to the number of steps since then.
        EXPECT_LE(world->astar->iterations(), AStar::maxStepExpansions * (1u + (services.steps - stepsBefore)))
            << "at most one slice a fixed step";
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
    EXPECT_GE(services.steps - stepsBefore, 2u);
    EXPECT_GT(world->astar->iterations(), 2u * AStar::maxStepExpansions) << "the whole open field was searched";
}

// ---- Queue -----------------------------------------------------------------------

TEST_F(AStarTest, TheQueueServesEachWaitingFinderOnceAndTheFrontAgain) {
    AStar::Def def;
    // A budget of one keeps the first search of a unfinished, so the requests that follow really
    // have to wait.
    def.iterationsPerTick = 1;
    maze({"..........", ".S......G.", ".........."}, def);
    Pathfinder* a = seeker("a");
    Pathfinder* b = seeker("b");
    std::vector<std::vector<V2i>> aPaths;
    // The path is copied at the moment of the report, because the second search of a replaces it.
    onEvent(a->getNode(), "pathFound", [&](void*) { aPaths.push_back(cells(a)); });
    ask(a, at(startCell), at(goalCell));
    ask(b, at(startCell), world->centre(4, 1));
    ask(b, at(startCell), world->centre(4, 1));
    EXPECT_EQ(world->astar->queued(), 2u) << "a waiting finder is not queued twice";
    // The target of a changes while its first search still runs. That search keeps the goal it
    // began with, as the check of aPaths[0] shows, and the new target is used when the second
    // entry has its turn.
    ask(a, at(startCell), world->centre(3, 1));
    EXPECT_EQ(world->astar->queued(), 3u) << "the front queues again";
    EXPECT_TRUE(runUntil([&] { return reports.size() == 3; }));
    // The queue was a, b, a, and the reports come in that order: asking again puts a behind b and
    // does not restart its running search.
    EXPECT_EQ(reports, (std::vector<std::string>{"a found", "b found", "a found"}));
    ASSERT_EQ(aPaths.size(), 2u);
    EXPECT_EQ(aPaths[0].back(), goalCell);
    EXPECT_EQ(aPaths[1].back(), V2i(3, 1));
}

TEST_F(AStarTest, ReleasedRequestersArePassedOverWithoutAReport) {
    AStar::Def def;
    def.iterationsPerTick = 1;
    maze({"..........", ".S......G.", ".........."}, def);
    Pathfinder* a = seeker("a");
    Pathfinder* b = seeker("b");
    Pathfinder* c = seeker("c");
    Pathfinder* d = seeker("d");
    // The first request starts to run and the other three wait behind it, so the two releases
    // below meet both situations: an entry in the middle of the queue and the search in progress.
    ask(a, at(startCell), at(goalCell));
    ask(b, at(startCell), at(goalCell));
    ask(c, at(startCell), at(goalCell));
    ask(d, at(startCell), at(goalCell));
    Node::destroy(b->getNode(), false);  // waiting
    Node::destroy(a->getNode(), false);  // its search runs
    EXPECT_TRUE(runUntil([&] { return reports.size() == 2; }));
    // Neither a nor b may report, and the entries behind them still get their answers in order.
    EXPECT_EQ(reports, (std::vector<std::string>{"c found", "d found"}));
    EXPECT_FALSE(world->astar->running());
    EXPECT_EQ(world->astar->queued(), 0u);
}

TEST_F(AStarTest, StampsNearTheirEndAreResetAndTheNextPathIsStillFound) {
    maze({"..........", ".S......G.", ".........."});
    Pathfinder* finder = seeker();
    // This search leaves its stamps in the table before the counters are pushed towards their end.
    ask(finder, at(startCell), at(goalCell));
    // The two stamps go up together by two for each search. From 4294967284 the next one uses
    // 4294967286; the one after it starts again at 2 instead of going on to 4294967288, and the
    // last uses 4.
    world->astar->openStamp = 4294967284u;
    world->astar->closedStamp = 4294967285u;
    for (u32 expected : {4294967286u, 2u, 4u}) {
        ask(finder, at(startCell), at(goalCell));
        EXPECT_EQ(world->astar->openStamp, expected);
        // The path from column 1 to column 8 has eight cells each time, so marks left by earlier
        // searches are not taken for current ones after the reset.
        EXPECT_EQ(cells(finder).size(), 8u) << expected;
    }
}

// ---- Pathfinder --------------------------------------------------------------------

TEST_F(AStarTest, TheCursorReadsTheStartCellFirstAndZeroPastTheEnd) {
    maze({"......", ".S..G.", "......"});
    Pathfinder* finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    ASSERT_EQ(reports, (std::vector<std::string>{"seeker found"}));
    EXPECT_EQ(finder->currentPoint(), at(startCell));
    std::vector<V2f> read;
    // nextPoint moves on by one, so reading current and then advancing gives the whole path once,
    // from the start cell (1, 1) to the goal (4, 1).
    while (finder->hasNextPoint()) {
        read.push_back(finder->currentPoint());
        finder->nextPoint();
    }
    EXPECT_EQ(read, finder->path());
    EXPECT_EQ(finder->currentPoint(), V2f(0.0f, 0.0f));
    // Advancing past the end is allowed and changes nothing: the point read stays (0, 0). As that
    // can be a real place too, hasNextPoint is what tells the end.
    finder->nextPoint();
    EXPECT_EQ(finder->currentPoint(), V2f(0.0f, 0.0f));
}

TEST_F(AStarTest, AnOverriddenUnpassableCostHoldsUntilResetAndIsWhatADefSaves) {
    maze({"......", ".S....", "......"});
    Pathfinder* finder = seeker();
    const V2f nearEdge = world->centre(2, 2);  // 150 under the top edge
    ASSERT_EQ(world->grid->cellValue(2, 2), 150u);
    EXPECT_TRUE(finder->isPassable(nearEdge, false));
    // The same override is undone in three ways: by a direct call, by the event "userDataSaved"
    // and by "transcendingNodeSaved".
    for (int reset = 0; reset < 3; ++reset) {
        // The property takes a pointer to a u8, so the value has to be of that type. Lowered to
        // 150 the cost equals the cell's value, which is enough to block it; at 200 the cell is
        // free.
        const u8 lowered = 150;
        ASSERT_TRUE(finder->getNode()->setComponentProperty("Pathfinder", "overrideUnpassableCost", &lowered));
        EXPECT_FALSE(finder->isPassable(nearEdge, false));
        Pathfinder::Def saved;
        finder->writeDef(&saved);
        // While the override holds, a saved definition carries 150, and the 200 to go back to is
        // kept apart in savedUnpassableCost.
        EXPECT_EQ(saved.unpassableCost, 150u);
        EXPECT_EQ(finder->savedUnpassableCost(), 200u);
        if (reset == 0)
            finder->resetUnpassableCost();
        else
            sendSaved(reset == 1 ? "userDataSaved" : "transcendingNodeSaved");
        EXPECT_EQ(finder->unpassableCost(), 200u) << reset;
        EXPECT_TRUE(finder->isPassable(nearEdge, false));
    }
}

TEST_F(AStarTest, TheGridNodeIsFoundByNameAndAnUnknownNameKeepsTheBinding) {
    frame(6.0f, 3.0f);
    world->build("level");
    Node* holder = Node::create("seeker", Symbol());
    Pathfinder::Def def;
    // The name is given before the node is initialized and is looked up during initialize, not
    // when the definition is read.
    def.collisionGrid = Symbol("level");
    Pathfinder* finder = PathGridWorld::finderOn(holder, def);
    EXPECT_EQ(finder->astar(), nullptr) << "nothing before stage 3";
    holder->initialize(nullptr);
    EXPECT_EQ(finder->astar(), world->astar);
    finder->setCollisionGrid(Symbol("nowhere"));
    // The finder keeps the new name even though no node has it, and stays usable with the grid it
    // had.
    EXPECT_EQ(finder->astar(), world->astar);
    EXPECT_EQ(finder->collisionGrid(), Symbol("nowhere"));
    // Another grid on a node called "collisionGrid": the empty name.
    PathGridWorld second(V4f(0.0f, 0.0f, 6.0f, 3.0f));
    second.build("collisionGrid");
    finder->setCollisionGrid(Symbol());
    EXPECT_EQ(finder->astar(), second.astar);
    EXPECT_TRUE(finder->isPassable(V2f(2.5f, 1.5f)));
    // A point left of the grid's corner at x = 0 has no cell and so is not passable.
    EXPECT_FALSE(finder->isPassable(V2f(-2.5f, 1.5f)));
}

TEST_F(AStarTest, CancellingReportsAtOnceAndTheQueuedSearchReportsAgain) {
    AStar::Def def;
    def.iterationsPerTick = 1;
    maze({"..........", ".S......G.", ".........."}, def);
    Pathfinder* finder = seeker();
    ask(finder, at(startCell), at(goalCell));
    const bool off = false;
    // Setting "findPath" to false is the cancellation. It reports at once and clears `searching`,
    // but the entry in the queue stays, so the one request gives two reports: "not found" now and
    // "found" when the search ends.
    ASSERT_TRUE(finder->getNode()->setComponentProperty("Pathfinder", "findPath", &off));
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
    EXPECT_FALSE(finder->searching);
    EXPECT_TRUE(runUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), "seeker found");
    // "findPathTo" searches from the node's own position.
    reports.clear();
    // The node is placed on the start cell because "findPathTo" is given a target alone.
    finder->getNode()->setPosition(at(startCell));
    const V2f target = world->centre(3, 1);
    ASSERT_TRUE(finder->getNode()->setComponentProperty("Pathfinder", "findPathTo", &target));
    EXPECT_TRUE(runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(cells(finder), (std::vector<V2i>{startCell, V2i(2, 1), V2i(3, 1)}));
}

// ---- A creature on the way --------------------------------------------------------------

TEST_F(AStarTest, ABodyFollowingItsNavigateGetsAroundAWallToItsTarget) {
    AStar::Def def;
    def.iterationsPerTick = 20;  // the answer comes over several steps
    maze({"............", "............", ".....#......", ".....#......", ".....#......", "..S..#..G...",
          ".....#......", ".....#......", "............"},
         def);
    // The wall now reaches from row 1 to row 6, so row 0 is the one open row below it, while rows
    // 7 and 8 are open above. From the start's row 3 the lower end is three rows away and the
    // upper one four.
    Box2dBody* body = makeBody("creature", at(startCell), V2f(0.3f, 0.3f));
    Node* node = body->getNode();
    const PilotBase::Def pilotDef;
    PhysicsFixture::add<PilotBase>(node)->readDef(&pilotDef, true);
    Navigate::Def navigateDef;
    navigateDef.useRouter = false;
    navigateDef.pointReachedDistance = 0.4f;
    auto* navigate = PhysicsFixture::add<Navigate>(node);
    navigate->readDef(&navigateDef, true);
    // The pilot, the Navigate and the Pathfinder are all on the node before initialize runs.
    PathGridWorld::finderOn(node);
    node->initialize(nullptr);
    const PilotBase* pilot = node->getComponent<PilotBase>();
    // The listener is in place before navigateTo, so a route found within the request would show
    // up in the check below it.
    std::vector<void*>& routed = listen(node, "routed");
    navigate->navigateTo(at(goalCell));
    EXPECT_TRUE(routed.empty()) << "the search takes more than the request's slice";
    // The test's mover: the body goes where the pilot points.
    f32 lowest = at(startCell).y;
    const bool arrived = runUntil(
        [&] {
            // The condition also drives the body: each time runUntil evaluates it, the velocity
            // follows the pilot's current direction, so the body turns at each new point of the
            // path.
            body->setVelocity(pilot->direction() * 4.0f);
            lowest = std::min(lowest, node->position().y);
            return navigate->targetReached();
        },
        10.0);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(routed.size(), 1u);
    // The way points count as reached within 0.4 of a point, so the body may stop that far from
    // the goal's centre; 0.5 leaves a little room.
    EXPECT_LT(glm::length(node->position() - at(goalCell)), 0.5f);
    // The wall's lowest cell begins at y = 1 and the start's centre is at y = 3.5, so going over
    // the top would never bring the body below 2.
    EXPECT_LT(lowest, 2.0f) << "round the wall's lower end";
}

// ---- Faults ----------------------------------------------------------------------------

TEST_F(AStarTest, ASmallerCellSizeIsSearchedOverATableLaidOutAgain) {
    frame(12.0f, 6.0f, 2.0f);
    // In cells of two units this blocks x from 4 to 6 and y from 0 to 4. The box keeps its place
    // when the cells shrink, and then covers columns 4 and 5 in rows 0 to 3.
    world->block(2, 0, 2, 1);
    world->build();
    Pathfinder* finder = seeker();
    ask(finder, V2f(1.0f, 1.0f), V2f(11.0f, 1.0f));
    ASSERT_TRUE(finder->hasPath());
    // The frame of 12 by 6 units has 6 * 3 = 18 cells of size 2. At size 1 it has 12 * 6 = 72, so
    // a table of the old size would be too short for the new cell indices.
    EXPECT_EQ(world->astar->tableSize(), 18u);
    world->grid->setCellSize(1.0f);
    ASSERT_EQ(world->grid->columns(), 12u);
    ask(finder, V2f(0.5f, 0.5f), V2f(11.5f, 0.5f));
    ASSERT_EQ(reports.back(), "seeker found");
    EXPECT_EQ(world->astar->tableSize(), 72u);
    // The path is checked against the finer grid's own values, so indices still laid out for six
    // columns would show up as points inside the box.
    for (const V2f& p : finder->path()) {
        const V2i c = world->grid->worldToCell(p);
        EXPECT_LT(world->grid->cellValue(c.x, c.y), 200u) << p.x << ", " << p.y;
    }
    EXPECT_EQ(finder->path().back(), V2f(11.5f, 0.5f));
}

TEST_F(AStarTest, ASearcherWithoutAGridAnswersAtOnceAsNotFound) {
    // A node with an AStar whose grid never announced itself.
    Node* holder = Node::create("collisionGrid", Symbol());
    PhysicsFixture::add<AStar>(holder);
    holder->initialize(nullptr);
    Pathfinder* finder = seeker();
    // The seeker names no grid, and the empty name stands for the node called "collisionGrid". The
    // finder is therefore bound to a searcher, and what is absent is the grid behind it.
    ASSERT_NE(finder->astar(), nullptr);
    ask(finder, V2f(1.0f, 1.0f), V2f(3.0f, 1.0f));
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
    EXPECT_FALSE(finder->searching);
    EXPECT_FALSE(finder->isPassable(V2f(1.0f, 1.0f)));
}

TEST_F(AStarTest, AGridReleasedDuringASearchEndsItAsNotFound) {
    AStar::Def def;
    def.iterationsPerTick = 1;
    maze({"..........", ".S......G.", ".........."}, def);
    Pathfinder* finder = seeker();
    // With a budget of one the search is still under way when the grid is taken from beneath it.
    ask(finder, at(startCell), at(goalCell));
    world->node->removeComponent(world->grid, true);
    // The component is gone, so the world's pointer to it is cleared and nothing later reads it.
    world->grid = nullptr;
    EXPECT_TRUE(runUntil([&] { return !reports.empty(); }, 1.0));
    EXPECT_EQ(reports, (std::vector<std::string>{"seeker not found"}));
    EXPECT_FALSE(world->astar->running());
}

TEST_F(AStarTest, OnlyTheNodesOwnCollisionGridIsBound) {
    frame(6.0f, 3.0f);
    world->build();
    CollisionGrid* own = world->grid;
    int foreign = 0;
    // bindGrid accepts any pointer, as an event hands it over. The address of an int shows that it
    // has to be compared with the node's own grid before it is used as one.
    world->astar->bindGrid(&foreign);
    EXPECT_EQ(world->astar->grid(), own);
    Node* other = Node::create("other", Symbol());
    // A real CollisionGrid this time, but on another node: being of the right type is not enough
    // to be bound.
    auto* stranger = PhysicsFixture::add<CollisionGrid>(other);
    world->astar->bindGrid(stranger);
    EXPECT_EQ(world->astar->grid(), own);
}

// A solid box's rows on a grid whose corner lies below the origin, as a
// level's does: the box's top row is blocked (a floor cell), the row above
// it free, and a point's row is the floor of its height over the cell size
// from the corner. Only the 3 by 3 test counts the top row as passable,
// through the free row above it; one row deeper nothing around is free.
TEST_F(AStarTest, ASolidBoxsTopRowIsBlockedAndCountsAsPassableOnlyThroughTheRowAboveIt) {
    // Eight columns and ten rows of unit cells from the corner (-4, -10). Row 5 covers y from -5
    // to -4, and row 6 begins at -4.
    world = std::make_unique<PathGridWorld>(V4f(-4.0f, -10.0f, 8.0f, 10.0f));
    world->block(0, 0, 7, 5);  // solid from y = -10 up to y = -4
    world->build();
    Pathfinder* finder = seeker();
    const CollisionGrid& grid = *world->grid;
    // The height above the corner is -4 + 10 = 6, which is row 6; at -4.001 it is 5.999, which is
    // row 5.
    EXPECT_EQ(grid.worldToCell(V2f(0.0f, -4.0f)).y, 6) << "a row's lower edge belongs to it";
    EXPECT_EQ(grid.worldToCell(V2f(0.0f, -4.001f)).y, 5);
    EXPECT_EQ(grid.cellCenter(3, 5), V2f(-0.5f, -4.5f));
    // A floor value is still 200 or more, so the top row of the box blocks like the rows under it.
    EXPECT_EQ(grid.cellValue(3, 5), 227u) << "the box's top row: a floor";
    EXPECT_GE(grid.cellValue(3, 4), 200u) << "under it: blocked";
    EXPECT_LT(grid.cellValue(3, 6), 200u) << "above the box: free";
    // The box spans all eight columns, so no free cell lies to the side and the rows alone decide.
    // At -4.999 the point is in row 5 and finds row 6 free above it. At -5.001 it is in row 4,
    // where the neighbours in rows 3 to 5 are all blocked.
    struct Case {
        f32 y;
        bool ownCell, around;
    } cases[] = {{-3.5f, true, true}, {-4.0f, true, true}, {-4.001f, false, true}, {-4.5f, false, true},
                 {-4.999f, false, true}, {-5.001f, false, false}, {-5.5f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // With false the answer is about the point's own cell; with true one free cell among the
        // nine around the point is enough.
        EXPECT_EQ(finder->isPassable(V2f(0.5f, c.y), false), c.ownCell);
        EXPECT_EQ(finder->isPassable(V2f(0.5f, c.y), true), c.around);
    }
}

} // namespace
