// Painters that remember cells while the grid lays its cells out anew (a
// Def applied with re-initialisation, as the editor does) or goes away:
// the brushes forget what they held, the gust collects its cells again,
// and nothing writes where a remembered cell used to be.
#include <gtest/gtest.h>

#include <set>

#include "Kestrane/wind/LocalWindGust.h"
#include "Kestrane/wind/WindBooster.h"
#include "Kestrane/wind/WindDrawer.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TulvarGames::LocalWindGust;
using TulvarGames::WindBooster;
using TulvarGames::WindDrawer;

class WindGridRebuildTest : public WindPaintFixture {
protected:
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
        windEverywhere();
        booster = attach<WindBooster>(paintBody("booster", V2f(-30.0f, 0.0f), 1.0f), boosterDef());
        drawer = attach<WindDrawer>(paintBody("drawer", V2f(30.0f, 0.0f), 1.0f), WindDrawer::Def());
        LocalWindGust::Def def;
        def.blowDirection = V2f(1.0f, 0.0f);
        def.blowStrength = 6.0f;
        // A long ramp: the gust writes its cells in every frame of the test.
        def.startUpDuration = 3.0f;
        def.blowPause = V2f(10.0f, 10.0f);
        def.blowOnLevelStart = true;
        gust = attach<LocalWindGust>(paintBody("gust", V2f(0.0f, 0.0f), 4.0f), def);
        stops = &listen(gust->getNode(), "blowStopped");
        // The brushes stamp their cells, leave them and ramp them.
        ticks(3);
        TUL::placeNode(booster->getNode(), V2f(500.0f, 500.0f));
        TUL::placeNode(drawer->getNode(), V2f(500.0f, 500.0f));
        ticks(6);
        ASSERT_EQ(1u, booster->touchedCells().size());
        ASSERT_EQ(1u, drawer->touchedCells().size());
        ASSERT_EQ(9u, gust->gustCells().size());
        ASSERT_GT(cellOf(grid, 10, 5).dynamicForce.x, 0.0f);
    }
    static WindBooster::Def boosterDef() {
        WindBooster::Def def;
        def.orient = false;
        return def;
    }
    void windEverywhere() {
        for (ForceGrid::Cell& cell : grid->cells) setStaticWind(cell, V2f(0.0f, 2.0f));
    }
    // The cells that hold dynamic wind or a pending fade.
    std::set<TUL::u32> touched() const {
        std::set<TUL::u32> cells;
        for (std::size_t i = 0; i < grid->cells.size(); ++i)
            if (grid->cells[i].fadeStart != 0.0f || grid->cells[i].dynamicForce != V2f(0.0f, 0.0f))
                cells.insert(static_cast<TUL::u32>(i));
        return cells;
    }

    ForceGrid* grid = nullptr;
    WindBooster* booster = nullptr;
    WindDrawer* drawer = nullptr;
    LocalWindGust* gust = nullptr;
    std::vector<void*>* stops = nullptr;
};

TEST_F(WindGridRebuildTest, ADefAppliedWithReinitMakesBrushesForgetAndTheGustCollectAgain) {
    // Half the cell size: 40 x 20 cells, and every old index means another
    // place (or none).
    ForceGrid::Def def;
    def.cellSize = 3.0f;
    quietly([&] { grid->readDef(&def, true); });
    ASSERT_EQ(40u, grid->columns);
    ASSERT_EQ(20u, grid->rows);
    // The level's static wind is back, as a resource would give it.
    windEverywhere();
    tick();
    EXPECT_TRUE(booster->touchedCells().empty());
    EXPECT_TRUE(drawer->touchedCells().empty());
    // The gust's square spans the columns 19 to 21 and the rows 9 to 11 now.
    std::set<TUL::u32> expected;
    for (TUL::u32 row = 9; row <= 11; ++row)
        for (TUL::u32 column = 19; column <= 21; ++column) expected.insert(indexOf(grid, column, row));
    EXPECT_EQ(expected, gust->gustCells());
    ticks(30);
    // Only the gust's cells hold wind, all alike.
    EXPECT_EQ(expected, touched());
    const V2f blown = grid->cells[*expected.begin()].dynamicForce;
    EXPECT_GT(blown.x, 0.0f);
    for (TUL::u32 index : expected) EXPECT_EQ(blown, grid->cells[index].dynamicForce) << index;

    // The brushes paint the new layout as they pass over it.
    TUL::placeNode(drawer->getNode(), V2f(0.0f, 20.0f));
    tick();
    ASSERT_EQ(1u, drawer->touchedCells().size());
    ForceGrid::Cell* under = nullptr;
    ASSERT_TRUE(grid->findCell(V2f(-1.0f, 19.0f), &under));
    EXPECT_EQ(static_cast<TUL::u32>(under - grid->cells.data()), drawer->touchedCells().begin()->first);
}

TEST_F(WindGridRebuildTest, AGoneGridIsNeitherPaintedNorBlownIntoAndTheGustKeepsItsCycle) {
    TUL::Node::destroy(grid->getNode(), false);
    grid = nullptr;
    TUL::placeNode(booster->getNode(), V2f(0.0f, 0.0f));
    TUL::placeNode(drawer->getNode(), V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(nullptr, booster->forceGrid());
    EXPECT_TRUE(booster->touchedCells().empty());
    EXPECT_TRUE(drawer->touchedCells().empty());
    // The ramp ends, the stop comes, the cycle goes on without cells.
    ASSERT_TRUE(tickUntil([&] { return stops->size() == 1; }, 600));
    EXPECT_TRUE(gust->gustCells().empty());
    EXPECT_TRUE(TUL::TaskManager::instance().isScheduled(gust->startTask()));
}

} // namespace
} // namespace KestraneTest
