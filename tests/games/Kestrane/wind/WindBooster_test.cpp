// The wind booster: turning its body along the static wind, and ramping
// the cells it leaves along their own static wind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Kestrane/wind/WindBooster.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TulvarGames::WindBooster;

constexpr float boosterPi = 3.14159265358979f;

class WindBoosterTest : public WindPaintFixture {
protected:
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
    }
    // Static wind in every cell.
    void windEverywhere(V2f wind) {
        for (ForceGrid::Cell& cell : grid->cells) setStaticWind(cell, wind);
    }
    // A free dynamic booster of half size 1 at the position.
    WindBooster* booster(const char* name, V2f at, WindBooster::Def def = WindBooster::Def(),
                         b2BodyType type = b2_dynamicBody) {
        TUL::Node* node = paintBody(name, at, 1.0f, type);
        return attach<WindBooster>(node, def);
    }
    static TUL::Box2dBody* bodyOf(WindBooster* booster) { return booster->getNode()->getComponent<TUL::Box2dBody>(); }

    ForceGrid* grid = nullptr;
};

TEST_F(WindBoosterTest, TheTargetTurnsTheUpAxisOntoTheWind) {
    const struct {
        V2f wind;
        float target;
    } cases[] = {
        {V2f(0.0f, 1.0f), 0.0f},
        {V2f(0.0f, -1.0f), boosterPi},
        {V2f(-1.0f, 0.0f), boosterPi / 2.0f},
        {V2f(1.0f, 0.0f), -boosterPi / 2.0f},
        {V2f(0.70710678f, 0.70710678f), -boosterPi / 4.0f},
        {V2f(-0.70710678f, -0.70710678f), 3.0f * boosterPi / 4.0f},
        // A unit vector a hair too long still gives an angle.
        {V2f(0.0f, 1.0000001f), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wind.x) + " " + std::to_string(c.wind.y));
        EXPECT_NEAR(c.target, WindBooster::targetAngle(c.wind), 1e-5f);
    }
}

TEST_F(WindBoosterTest, AFreeBoosterTurnsClockwiseToFaceTheWind) {
    windEverywhere(V2f(1.0f, 0.0f));
    WindBooster* kite = booster("kite", V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = bodyOf(kite);
    tick();
    tick();
    EXPECT_LT(body->angularVelocity(), 0.0f);
    ASSERT_TRUE(tickUntil([&] { return std::fabs(body->angle() + boosterPi / 2.0f) < 0.01f; }, 900)) << body->angle();
    // It stays there: the torque damps the turn.
    ticks(300);
    EXPECT_NEAR(-boosterPi / 2.0f, body->angle(), 0.01f);
    EXPECT_NEAR(0.0f, body->angularVelocity(), 0.05f);
}

// A turning speed whose torque is past what a number holds: the booster
// leaves its body alone and says so once; a huge one that still gives a
// number turns the body as the physics step lets it, without a word.
TEST_F(WindBoosterTest, ATorqueThatIsNoNumberIsSaidOnceAndNotApplied) {
    windEverywhere(V2f(1.0f, 0.0f));
    for (const float speed : {3e38f, 1e30f}) {
        SCOPED_TRACE(speed);
        WindBooster::Def def;
        def.rotationSpeed = speed;
        WindBooster* kite = booster("kite", V2f(0.0f, 0.0f), def);
        TUL::Box2dBody* body = bodyOf(kite);
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] { ticks(120); });
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, speed > 1e37f ? "WindBooster" : "", "kite", "rotationSpeed"));
        EXPECT_TRUE(std::isfinite(body->angle()));
        EXPECT_TRUE(std::isfinite(body->angularVelocity()));
        TUL::Node::destroyAll();
        grid = makeGrid();
        windEverywhere(V2f(1.0f, 0.0f));
    }
}

TEST_F(WindBoosterTest, NoTorqueWithoutOrientOverStillAirOrOutsideTheGrid) {
    windEverywhere(V2f(40.0f, 0.0f));
    setStaticWind(cellOf(grid, 3, 2), V2f(0.0f, 0.0f));
    WindBooster::Def still;
    still.orient = false;
    WindBooster* unoriented = booster("unoriented", V2f(0.0f, 0.0f), still);
    WindBooster* calm = booster("calm", V2f(3.0f * 6.0f - 60.0f, 2.0f * 6.0f - 30.0f));
    WindBooster* outside = booster("outside", V2f(200.0f, 0.0f));
    WindBooster* turned = booster("turned", V2f(30.0f, 12.0f));
    ticks(30);
    for (WindBooster* b : {unoriented, calm, outside}) {
        SCOPED_TRACE(b->getNode()->name().c_str());
        EXPECT_EQ(0.0f, bodyOf(b)->angularVelocity());
        EXPECT_EQ(0.0f, bodyOf(b)->angle());
    }
    EXPECT_LT(bodyOf(turned)->angle(), -0.05f);
}

TEST_F(WindBoosterTest, LeftCellsRampAlongTheirOwnWindAndStillCellsStayTouched) {
    // A booster of half size 4 at (0, 0) samples (-4, -4), (2, -4), (-4, 2)
    // and (2, 2): the cells (9, 4), (10, 4), (9, 5) and (10, 5).
    setStaticWind(cellOf(grid, 9, 4), V2f(0.0f, 3.0f));
    setStaticWind(cellOf(grid, 10, 4), V2f(-2.0f, 0.0f));
    setStaticWind(cellOf(grid, 9, 5), V2f(0.0f, 0.0f));
    setStaticWind(cellOf(grid, 10, 5), V2f(1e-7f, 0.0f));
    TUL::Node* node = paintBody("booster", V2f(0.0f, 0.0f), 4.0f);
    WindBooster* boost = attach<WindBooster>(node, WindBooster::Def());
    tick();
    ASSERT_EQ((std::set<TUL::u32>{indexOf(grid, 9, 4), indexOf(grid, 10, 4), indexOf(grid, 9, 5),
                                  indexOf(grid, 10, 5)}),
              boost->touchedCells());
    moveTo(node, V2f(36.0f, 0.0f));
    ticks(60);
    EXPECT_NEAR(0.0f, cellOf(grid, 9, 4).dynamicForce.x, 1e-6f);
    EXPECT_NEAR(10.0f, cellOf(grid, 9, 4).dynamicForce.y, 1e-5f);
    EXPECT_NEAR(-10.0f, cellOf(grid, 10, 4).dynamicForce.x, 1e-5f);
    // The cells without wind of their own were never ramped: the grid
    // cleared their stamp, and the booster still holds them.
    for (TUL::u32 column : {9u, 10u}) {
        EXPECT_EQ(V2f(0.0f, 0.0f), cellOf(grid, column, 5).dynamicForce);
        EXPECT_EQ(0.0f, cellOf(grid, column, 5).fadeStart);
    }
    EXPECT_EQ(1u, boost->touchedCells().count(indexOf(grid, 9, 5)));
    EXPECT_EQ(1u, boost->touchedCells().count(indexOf(grid, 10, 5)));
    EXPECT_EQ(0u, boost->touchedCells().count(indexOf(grid, 9, 4)));
    EXPECT_EQ(0u, boost->touchedCells().count(indexOf(grid, 10, 4)));
}

TEST_F(WindBoosterTest, TwoBoostersOnOneCellLeaveTheStrongerWind) {
    windEverywhere(V2f(0.0f, 1.0f));
    WindBooster::Def weak;
    weak.targetForce = 4.0f;
    weak.orient = false;
    WindBooster::Def strong = weak;
    strong.targetForce = 9.0f;
    // Both sample only (-1, -1), in the cell (10, 5).
    WindBooster* first = booster("weak", V2f(0.0f, 0.0f), weak, b2_staticBody);
    WindBooster* second = booster("strong", V2f(0.0f, 0.0f), strong, b2_staticBody);
    tick();
    EXPECT_EQ(1u, first->touchedCells().size());
    EXPECT_EQ(1u, second->touchedCells().size());
    moveTo(first->getNode(), V2f(30.0f, 0.0f));
    moveTo(second->getNode(), V2f(30.0f, 0.0f));
    const TUL::u32 shared = indexOf(grid, 10, 5);
    ASSERT_TRUE(tickUntil([&] { return first->touchedCells().count(shared) == 0; }, 60));
    // The weak one's hand-over moved the stamp into the future: the strong
    // one's ramp starts again from there and is not complete yet, and the
    // weaker target never took wind away.
    EXPECT_EQ(1u, second->touchedCells().count(shared));
    EXPECT_GT(cellOf(grid, 10, 5).dynamicForce.y, 4.0f);
    ASSERT_TRUE(tickUntil([&] { return second->touchedCells().count(shared) == 0; }, 120));
    EXPECT_EQ(V2f(0.0f, 9.0f), cellOf(grid, 10, 5).dynamicForce);
}

} // namespace
} // namespace KestraneTest
