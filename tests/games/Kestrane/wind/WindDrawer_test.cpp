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
    // A kinematic body whose square fixture spans (2, 2) to (10, 10) from
    // the body's origin, which lies in the node's bounds: of the sample
    // points only the key, origin + (6, 6), is inside the fixture, four
    // units from every edge, wherever the motion rounds the body to.
    WindDrawer* drawer(V2f key, V2f velocity) {
        TUL::Box2dBody* body = makeBody("drawer", key - keyOffset, V2f(0.0f, 0.0f));
        addPolygon(body->getNode(), {V2f(2.0f, 2.0f), V2f(10.0f, 2.0f), V2f(10.0f, 10.0f), V2f(2.0f, 10.0f)}, 1.0f);
        body->setBodyType(b2_kinematicBody);
        WindDrawer* made = attach<WindDrawer>(body->getNode(), WindDrawer::Def());
        bodyOf(made)->setVelocity(velocity);
        return made;
    }
    static V2f keyOf(WindDrawer* drawer) { return drawer->getNode()->position() + keyOffset; }
    static void moveKeyTo(WindDrawer* drawer, V2f key) { moveTo(drawer->getNode(), key - keyOffset); }
    static TUL::Box2dBody* bodyOf(WindDrawer* drawer) { return drawer->getNode()->getComponent<TUL::Box2dBody>(); }
    const V2f* remembered(WindDrawer* drawer, TUL::u32 column, TUL::u32 row) {
        const auto found = drawer->touchedCells().find(indexOf(grid, column, row));
        return found == drawer->touchedCells().end() ? nullptr : &found->second;
    }

    static constexpr V2f keyOffset{6.0f, 6.0f};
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
    moveKeyTo(resting, V2f(-30.0f, 0.0f));
    ASSERT_TRUE(tickUntil([&] { return resting->touchedCells().count(indexOf(grid, 10, 5)) == 0; }, 60));
    EXPECT_EQ(V2f(10.0f, 0.0f), cellOf(grid, 10, 5).dynamicForce);
}

TEST_F(WindDrawerTest, ACellKeepsItsFirstDirectionUntilItsRampCompletes) {
    // Up through the cell (10, 5), whose square spans -3 to 3 both ways.
    // Only the key samples the fixture.
    WindDrawer* pen = drawer(V2f(0.0f, 0.0f), V2f(0.0f, 6.0f));
    tick();
    EXPECT_EQ(1u, pen->touchedCells().size());
    ASSERT_NE(nullptr, remembered(pen, 10, 5));
    EXPECT_EQ(V2f(0.0f, 1.0f), *remembered(pen, 10, 5));
    ticks(10);
    // A turn to the right while the key is still over the cell: the
    // cell keeps the upward direction.
    bodyOf(pen)->setVelocity(V2f(6.0f, 0.0f));
    tick();
    EXPECT_EQ(V2f(1.0f, 0.0f), pen->direction());
    EXPECT_EQ(cellOf(grid, 10, 5).fadeStart, now());
    EXPECT_EQ(V2f(0.0f, 1.0f), *remembered(pen, 10, 5));
    // Once it is left behind, it ramps upwards and leaves the map.
    ASSERT_TRUE(tickUntil([&] { return remembered(pen, 10, 5) == nullptr; }, 120));
    EXPECT_EQ(V2f(0.0f, 10.0f), cellOf(grid, 10, 5).dynamicForce);
    // The cell the key moved into meanwhile took the new direction.
    ASSERT_NE(nullptr, remembered(pen, 11, 5));
    EXPECT_EQ(V2f(1.0f, 0.0f), *remembered(pen, 11, 5));

    // A later pass over the cell, moving left, takes the new direction.
    moveKeyTo(pen, V2f(0.0f, 0.0f));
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
    // Four seconds at 12 units a second: the key is at about x = 8, in the
    // column 11.
    const V2f key = keyOf(pen);
    ASSERT_NEAR(8.0f, key.x, 0.5f);
    ForceGrid::Cell* under = nullptr;
    ASSERT_TRUE(grid->findCell(key, &under));
    EXPECT_EQ(&cellOf(grid, 11, 5), under);
    EXPECT_EQ(V2f(0.0f, 0.0f), under->dynamicForce);
    // A cell half a second behind has full strength along the way it went.
    ForceGrid::Cell* behind = nullptr;
    ASSERT_TRUE(grid->findCell(key - V2f(12.0f, 0.0f), &behind));
    EXPECT_NEAR(10.0f, behind->dynamicForce.x, 1e-4f);
    EXPECT_EQ(0.0f, behind->dynamicForce.y);
    // Nothing ahead.
    ForceGrid::Cell* ahead = nullptr;
    ASSERT_TRUE(grid->findCell(key + V2f(6.0f, 0.0f), &ahead));
    EXPECT_EQ(0.0f, ahead->fadeStart);
}

} // namespace
} // namespace KestraneTest
