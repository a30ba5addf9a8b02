// The wind drawer: wind left behind a moving body, pointing the way it
// moved when it first touched each cell.
#include <gtest/gtest.h>

#include "Kestrane/wind/WindDrawer.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TulvarGames::WindDrawer;

class WindDrawerTest : public WindPaintFixture {
protected:
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
    }
    // A kinematic square of half size 1 at the position: its only sample
    // point is its lower-left corner.
    WindDrawer* drawer(V2f at, V2f velocity) {
        TUL::Node* node = paintBody("drawer", at, 1.0f, b2_kinematicBody);
        WindDrawer* made = attach<WindDrawer>(node, WindDrawer::Def());
        bodyOf(made)->setVelocity(velocity);
        return made;
    }
    static TUL::Box2dBody* bodyOf(WindDrawer* drawer) { return drawer->getNode()->getComponent<TUL::Box2dBody>(); }
    const V2f* remembered(WindDrawer* drawer, TUL::u32 column, TUL::u32 row) {
        const auto found = drawer->touchedCells().find(indexOf(grid, column, row));
        return found == drawer->touchedCells().end() ? nullptr : &found->second;
    }

    ForceGrid* grid = nullptr;
};

TEST_F(WindDrawerTest, AtRestOrWithoutABodyTheWindBlowsToPlusX) {
    WindDrawer* resting = drawer(V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
    TUL::Node* ghost = TUL::Node::create("ghost", TUL::Symbol());
    addBox(ghost, V2f(1.0f, 1.0f), 1.0f);
    ghost->setPosition(V2f(24.0f, 12.0f));
    WindDrawer* bodiless = attach<WindDrawer>(ghost, WindDrawer::Def());
    EXPECT_EQ(nullptr, bodiless->body());
    EXPECT_EQ(V2f(1.0f, 0.0f), resting->direction());
    EXPECT_EQ(V2f(1.0f, 0.0f), bodiless->direction());
    tick();
    ASSERT_NE(nullptr, remembered(resting, 10, 5));
    EXPECT_EQ(V2f(1.0f, 0.0f), *remembered(resting, 10, 5));
    moveTo(resting->getNode(), V2f(-30.0f, 0.0f));
    ASSERT_TRUE(tickUntil([&] { return resting->touchedCells().count(indexOf(grid, 10, 5)) == 0; }, 60));
    EXPECT_EQ(V2f(10.0f, 0.0f), cellOf(grid, 10, 5).dynamicForce);
}

TEST_F(WindDrawerTest, ACellKeepsItsFirstDirectionUntilItsRampCompletes) {
    // Up through the cell (10, 5), whose square spans -3 to 3 both ways.
    WindDrawer* pen = drawer(V2f(0.0f, 0.0f), V2f(0.0f, 6.0f));
    tick();
    ASSERT_NE(nullptr, remembered(pen, 10, 5));
    EXPECT_EQ(V2f(0.0f, 1.0f), *remembered(pen, 10, 5));
    ticks(10);
    // A turn to the right while the cell is still under the corner: the
    // cell keeps the upward direction.
    bodyOf(pen)->setVelocity(V2f(6.0f, 0.0f));
    tick();
    EXPECT_EQ(V2f(1.0f, 0.0f), pen->direction());
    EXPECT_EQ(cellOf(grid, 10, 5).fadeStart, now());
    EXPECT_EQ(V2f(0.0f, 1.0f), *remembered(pen, 10, 5));
    // Once it is left behind, it ramps upwards and leaves the map.
    ASSERT_TRUE(tickUntil([&] { return remembered(pen, 10, 5) == nullptr; }, 120));
    EXPECT_EQ(V2f(0.0f, 10.0f), cellOf(grid, 10, 5).dynamicForce);
    // The cell the corner moved into meanwhile took the new direction.
    ASSERT_NE(nullptr, remembered(pen, 11, 5));
    EXPECT_EQ(V2f(1.0f, 0.0f), *remembered(pen, 11, 5));

    // A later pass over the cell, moving left, takes the new direction.
    moveTo(pen->getNode(), V2f(0.0f, 0.0f));
    bodyOf(pen)->setVelocity(V2f(-6.0f, 0.0f));
    tick();
    ASSERT_NE(nullptr, remembered(pen, 10, 5));
    EXPECT_EQ(V2f(-1.0f, 0.0f), *remembered(pen, 10, 5));
    ASSERT_TRUE(tickUntil([&] { return remembered(pen, 10, 5) == nullptr; }, 120));
    EXPECT_EQ(V2f(-10.0f, 0.0f), cellOf(grid, 10, 5).dynamicForce);
}

TEST_F(WindDrawerTest, TheWindBuildsUpBehindTheDrawerNotUnderIt) {
    WindDrawer* pen = drawer(V2f(-40.0f, 0.0f), V2f(12.0f, 0.0f));
    ticks(240);
    // Four seconds at 12 units a second: the corner is at about x = 7,
    // in the column 11.
    const float corner = pen->getNode()->getWorldBounds().minX;
    ASSERT_NEAR(7.0f, corner, 0.5f);
    ForceGrid::Cell* under = nullptr;
    ASSERT_TRUE(grid->findCell(V2f(corner, -1.0f), &under));
    EXPECT_EQ(V2f(0.0f, 0.0f), under->dynamicForce);
    // A cell half a second behind has full strength along the way it went.
    ForceGrid::Cell* behind = nullptr;
    ASSERT_TRUE(grid->findCell(V2f(corner - 12.0f, -1.0f), &behind));
    EXPECT_NEAR(10.0f, behind->dynamicForce.x, 1e-4f);
    EXPECT_EQ(0.0f, behind->dynamicForce.y);
    // Nothing ahead.
    ForceGrid::Cell* ahead = nullptr;
    ASSERT_TRUE(grid->findCell(V2f(corner + 6.0f, -1.0f), &ahead));
    EXPECT_EQ(0.0f, ahead->fadeStart);
}

} // namespace
} // namespace KestraneTest
