// The force grid stand-in: cells over a rectangle centred on the node, the
// static forces of a force-grid resource, and the global grid held by
// handle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/fluid/ForceGrid.h"
#include "core/NodeTestSupport.h"
#include "resources/ForceGridResource.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;

class ForceGridStandInTest : public NodeFixture {
protected:
    void TearDown() override {
        ForceGrid::setGlobal(nullptr);
        NodeFixture::TearDown();
    }
};

TEST_F(ForceGridStandInTest, FindsTheCellUnderAWorldPositionInsideTheGridOnly) {
    TUL::Node* node = make("forceGrid");
    node->setPosition(V2f(100.0f, 0.0f));
    auto* grid = addTo<ForceGrid>(node);
    ASSERT_NE(nullptr, grid);
    grid->size = V2f(40.0f, 20.0f);
    ForceGrid::Cell* cell = nullptr;
    // No cells yet.
    EXPECT_FALSE(grid->findCell(V2f(100.0f, 0.0f), &cell));

    TUL::ForceGridResource::Def def;
    def.cells = TUL::V2u(4, 2);
    for (int i = 0; i < 8; ++i) def.forces.push_back(V2f(static_cast<float>(i), 0.0f));
    grid->load(TUL::ForceGridResource(def));
    ASSERT_EQ(8u, grid->cells.size());
    struct Row {
        V2f at;
        bool inside;
        float force;
    } rows[] = {
        {{80.0f, -10.0f}, true, 0.0f},   // the lower left corner: row 0, column 0
        {{119.9f, -10.0f}, true, 3.0f},  // row 0, column 3
        {{81.0f, 5.0f}, true, 4.0f},     // row 1, column 0
        {{119.9f, 9.9f}, true, 7.0f},    // the upper right cell
        {{120.0f, 0.0f}, false, 0.0f},   // the right edge is outside
        {{79.9f, 0.0f}, false, 0.0f},
        {{100.0f, 10.0f}, false, 0.0f},
        {{std::numeric_limits<float>::quiet_NaN(), 0.0f}, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.at.x) + " " + std::to_string(row.at.y));
        cell = reinterpret_cast<ForceGrid::Cell*>(&grid);
        EXPECT_EQ(row.inside, grid->findCell(row.at, &cell));
        if (row.inside) {
            ASSERT_NE(nullptr, cell);
            EXPECT_EQ(V2f(row.force, 0.0f), cell->force);
            EXPECT_EQ(V2f(0.0f, 0.0f), cell->flow);
        } else {
            EXPECT_EQ(nullptr, cell);
        }
    }
}

TEST_F(ForceGridStandInTest, TheGlobalGridIsForgottenWithItsComponent) {
    TUL::Node* node = make("forceGrid");
    auto* grid = addTo<ForceGrid>(node);
    ForceGrid::setGlobal(grid);
    EXPECT_EQ(grid, ForceGrid::global());
    TUL::Node::destroyAll();
    EXPECT_EQ(nullptr, ForceGrid::global());
    ForceGrid::setGlobal(nullptr);
    EXPECT_EQ(nullptr, ForceGrid::global());
}

} // namespace
} // namespace KestraneTest
