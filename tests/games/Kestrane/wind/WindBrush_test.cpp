// The wind brush's envelope: stamping the cells under the fixture, the
// ramp from a cell's last stamp, the hand-over to the grid's hold and fade,
// and what a brush without grid or fixture does. The brush here is a
// drawer at rest, which paints towards +x.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Kestrane/wind/WindBooster.h"
#include "Kestrane/wind/WindDrawer.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TulvarGames::WindBrush;
using TulvarGames::WindDrawer;

class WindBrushTest : public WindPaintFixture {
protected:
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
        ASSERT_EQ(20u, grid->columns);
        ASSERT_EQ(10u, grid->rows);
    }
    // A drawer on a static square of half size 1 at the position: its only
    // sample point is the square's lower-left corner.
    WindDrawer* drawer(V2f at, WindDrawer::Def def = WindDrawer::Def(), const char* name = "brush") {
        TUL::Node* node = paintBody(name, at, 1.0f);
        return attach<WindDrawer>(node, def);
    }
    static WindDrawer::Def envelope(float startUp, float sustain = 1.0f, float decay = 1.0f) {
        WindDrawer::Def def;
        def.startUpDuration = startUp;
        def.sustainDuration = sustain;
        def.decayDuration = decay;
        return def;
    }
    // The cell around the origin, which a drawer at (0, 0) stamps.
    ForceGrid::Cell& home() { return cellOf(grid, 10, 5); }
    bool remembers(WindDrawer* brush) { return brush->touchedCells().count(indexOf(grid, 10, 5)) != 0; }
    // Covers the home cell for a few frames, then leaves it for a place far
    // away; the engine time of the last stamp.
    float stampAndLeave(WindDrawer* brush) {
        ticks(3);
        EXPECT_EQ(now(), home().fadeStart);
        const float lastStamp = now();
        moveTo(brush->getNode(), V2f(30.0f, 0.0f));
        return lastStamp;
    }

    ForceGrid* grid = nullptr;
};

TEST_F(WindBrushTest, RampCellFollowsTheProgressSinceTheLastStamp) {
    WindDrawer* brush = drawer(V2f(30.0f, 0.0f));
    brush->decayDuration = 2.0f;
    ForceGrid::Cell& cell = home();
    const float t = now();
    const struct {
        const char* name;
        float startUp;
        float fadeStart;
        V2f before;
        V2f direction;
        V2f after;
        bool complete;
    } cases[] = {
        {"stamped this frame", 0.5f, t, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), false},
        {"halfway into an empty cell", 0.5f, t - 0.25f, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(5.0f, 0.0f), false},
        {"halfway into a stronger cell", 0.5f, t - 0.25f, V2f(0.0f, 8.0f), V2f(1.0f, 0.0f), V2f(0.0f, 8.0f), false},
        {"halfway along (0, -1)", 0.5f, t - 0.25f, V2f(1.0f, 1.0f), V2f(0.0f, -1.0f), V2f(0.0f, -5.0f), false},
        {"past the end", 0.5f, t - 0.6f, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(10.0f, 0.0f), true},
        {"no start-up", 0.0f, t, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(10.0f, 0.0f), true},
        {"a stamp in the future", 0.5f, t + 0.1f, V2f(2.0f, 0.0f), V2f(1.0f, 0.0f), V2f(2.0f, 0.0f), false},
        {"a direction too short", 0.5f, t - 0.6f, V2f(0.0f, 0.0f), V2f(5e-7f, 0.0f), V2f(0.0f, 0.0f), false},
        {"no direction, no start-up", 0.0f, t, V2f(3.0f, 0.0f), V2f(0.0f, 0.0f), V2f(3.0f, 0.0f), false},
        // The start-up is lost in the precision of a large time.
        {"equal ends", 0.5f, 1e8f, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(10.0f, 0.0f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brush->startUpDuration = c.startUp;
        cell.fadeStart = c.fadeStart;
        cell.fadeDuration = 1.0f;
        cell.dynamicForce = c.before;
        EXPECT_EQ(c.complete, brush->rampCell(&cell, c.direction));
        EXPECT_NEAR(c.after.x, cell.dynamicForce.x, 1e-4f);
        EXPECT_NEAR(c.after.y, cell.dynamicForce.y, 1e-4f);
        // Completion hands the cell to the grid: held for sustain, faded
        // over decay; otherwise the fading fields stay.
        EXPECT_EQ(c.complete ? now() + 1.0f : c.fadeStart, cell.fadeStart);
        EXPECT_EQ(c.complete ? 2.0f : 1.0f, cell.fadeDuration);
    }
}

TEST_F(WindBrushTest, StampCellMarksOnlyCellsInsideTheFixtureAndTheGrid) {
    // A fixture that reaches past the grid's right edge (x = 57).
    TUL::Node* node = paintBody("edge", V2f(56.0f, 0.0f), 4.0f);
    WindDrawer* brush = attach<WindDrawer>(node, WindDrawer::Def());
    brush->setActive(false);
    tick();
    const std::vector<ForceGrid::Cell> before = grid->cells;
    ForceGrid::Cell* sentinel = &home();
    ForceGrid::Cell* out = sentinel;
    EXPECT_FALSE(brush->stampCell(V2f(58.0f, 0.0f), &out)) << "inside the fixture, outside the grid";
    EXPECT_FALSE(brush->stampCell(V2f(40.0f, 0.0f), &out)) << "inside the grid, outside the fixture";
    EXPECT_EQ(sentinel, out);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(0.0f, grid->cells[i].fadeStart) << i;

    ASSERT_TRUE(brush->stampCell(V2f(55.0f, 0.0f), &out));
    EXPECT_EQ(&cellOf(grid, 19, 5), out);
    EXPECT_EQ(now(), out->fadeStart);
    EXPECT_EQ(1.0f, out->fadeDuration);
    EXPECT_EQ(V2f(0.0f, 0.0f), out->dynamicForce);
}

TEST_F(WindBrushTest, ACellCoveredEveryFrameGainsNothing) {
    WindDrawer* brush = drawer(V2f(0.0f, 0.0f));
    for (int i = 0; i < 60; ++i) {
        tick();
        ASSERT_EQ(V2f(0.0f, 0.0f), home().dynamicForce) << i;
        ASSERT_EQ(now(), home().fadeStart) << i;
        ASSERT_TRUE(remembers(brush)) << i;
    }
    // Nothing else was touched.
    int stamped = 0;
    for (const ForceGrid::Cell& cell : grid->cells) stamped += cell.fadeStart > 0.0f ? 1 : 0;
    EXPECT_EQ(1, stamped);
}

TEST_F(WindBrushTest, BehindTheBrushTheWindRampsIsHandedOverHeldAndFaded) {
    WindDrawer* brush = drawer(V2f(0.0f, 0.0f), envelope(0.5f, 1.0f, 2.0f));
    const float lastStamp = stampAndLeave(brush);
    // A quarter of a second later the cell holds half the strength along
    // +x (the drawer is at rest), despite the grid's fading in between.
    ticks(15);
    EXPECT_NEAR(0.25f, now() - lastStamp, 1e-4f);
    EXPECT_NEAR(5.0f, home().dynamicForce.x, 1e-3f);
    EXPECT_EQ(0.0f, home().dynamicForce.y);
    EXPECT_TRUE(remembers(brush));

    // At completion: full strength, held for sustain, faded over decay,
    // and the brush lets go of the cell.
    ASSERT_TRUE(tickUntil([&] { return !remembers(brush); }, 40));
    const float handedOver = now();
    EXPECT_NEAR(0.5f, handedOver - lastStamp, 1.5f / 60.0f);
    EXPECT_EQ(V2f(10.0f, 0.0f), home().dynamicForce);
    EXPECT_EQ(handedOver + 1.0f, home().fadeStart);
    EXPECT_EQ(2.0f, home().fadeDuration);

    // Held for the sustain time...
    while (now() < handedOver + 1.0f - 0.5f / 60.0f) {
        tick();
        ASSERT_EQ(V2f(10.0f, 0.0f), home().dynamicForce) << now() - handedOver;
    }
    // ...then fading, and gone once the decay is over.
    ticks(30);
    EXPECT_GT(home().dynamicForce.x, 0.0f);
    EXPECT_LT(home().dynamicForce.x, 10.0f);
    ASSERT_TRUE(tickUntil([&] { return home().fadeStart == 0.0f; }, 150));
    EXPECT_GE(now() - handedOver, 3.0f - 1e-3f);
    EXPECT_EQ(V2f(0.0f, 0.0f), home().dynamicForce);
    EXPECT_FALSE(remembers(brush));
}

TEST_F(WindBrushTest, WithoutStartUpTheStampedFrameGetsTheFullStrength) {
    WindDrawer* brush = drawer(V2f(0.0f, 0.0f), envelope(0.0f, 1.5f));
    tick();
    EXPECT_EQ(V2f(10.0f, 0.0f), home().dynamicForce);
    EXPECT_EQ(now() + 1.5f, home().fadeStart);
    EXPECT_FALSE(remembers(brush));
    // Stamped again in every frame, and so held for as long as it covers it.
    ticks(120);
    EXPECT_EQ(V2f(10.0f, 0.0f), home().dynamicForce);
    EXPECT_EQ(now() + 1.5f, home().fadeStart);
}

TEST_F(WindBrushTest, AStartUpOfOneSecondOrMoreEndsWhenTheGridClearsTheStamp) {
    ticks(60);
    WindDrawer* brush = drawer(V2f(0.0f, 0.0f), envelope(1.5f));
    const float lastStamp = stampAndLeave(brush);
    ASSERT_GT(lastStamp, 1.5f);
    // The ramp runs towards 1.5 s, but the stamp's one second of fading
    // ends first; the grid clears the cell, and the ramp then measures from
    // time 0 and is complete at once.
    ASSERT_TRUE(tickUntil([&] { return !remembers(brush); }, 120));
    EXPECT_GE(now() - lastStamp, 1.0f - 1e-4f);
    EXPECT_LE(now() - lastStamp, 1.0f + 1.5f / 60.0f);
    EXPECT_EQ(V2f(10.0f, 0.0f), home().dynamicForce);
    EXPECT_EQ(now() + 1.0f, home().fadeStart);
}

TEST_F(WindBrushTest, WithoutGridOrFixtureABrushSaysSoOnceAndPaintsNothing) {
    // A grid on a node of another name is not the level's.
    grid->getNode()->setName(TUL::Symbol("someOtherGrid"));
    refreshPaths(grid->getNode());
    WindDrawer* lost = nullptr;
    std::string told = quietly([&] { lost = drawer(V2f(0.0f, 0.0f)); });
    EXPECT_EQ(1, count(told, "no node 'forceGrid'")) << told;
    EXPECT_EQ(nullptr, lost->forceGrid());
    told = quietly([&] { ticks(30); });
    EXPECT_EQ("", told);
    for (const ForceGrid::Cell& cell : grid->cells) ASSERT_EQ(0.0f, cell.fadeStart);
    TUL::Node::destroy(lost->getNode(), false);

    grid->getNode()->setName(TUL::Symbol("forceGrid"));
    refreshPaths(grid->getNode());
    TUL::Node* bare = TUL::Node::create("bare", TUL::Symbol());
    TulvarGames::WindBooster* booster = nullptr;
    told = quietly([&] {
        booster = attach<TulvarGames::WindBooster>(bare, TulvarGames::WindBooster::Def());
        ticks(30);
    });
    EXPECT_EQ(grid, booster->forceGrid());
    EXPECT_EQ(1, count(told, "has no Box2dFixture")) << told;
    EXPECT_EQ(1, count(told, "has no Box2dBody")) << told;
    for (const ForceGrid::Cell& cell : grid->cells) ASSERT_EQ(0.0f, cell.fadeStart);
}

TEST_F(WindBrushTest, PropertiesDefsAndAReusedSlot) {
    const struct {
        const char* type;
        const char* name;
        const char* hint;
    } properties[] = {
        {"WindBrush", "targetForce", "step=0.5 min=0"},
        {"WindBrush", "startUpDuration", "step=0.1 min=0"},
        {"WindBrush", "sustainDuration", "step=0.1 min=0"},
        {"WindBrush", "decayDuration", "step=0.1 min=0"},
        {"WindBooster", "rotationSpeed", "step=1 min=0"},
        {"WindBooster", "rotationInertia", "step=0.05 min=0 max=1"},
        {"WindBooster", "orient", ""},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        for (const char* owner : {"", "::Def"}) {
            const std::string type = std::string(p.type) + owner;
            const TUL::PropertyBase* property = TUL::PropertyManager::instance().findProperty(type.c_str(), p.name);
            ASSERT_NE(nullptr, property) << type;
            EXPECT_EQ(p.hint, property->hint);
            EXPECT_TRUE(property->serialisable);
        }
    }
    EXPECT_TRUE(TUL::ComponentManager::isSubtypeOf(TulvarGames::WindDrawer::s_componentType.id,
                                                   WindBrush::s_componentType.id, false));
    EXPECT_EQ(nullptr, TUL::ComponentManager::getPool(WindBrush::s_componentType.id));

    // A drawer loads the brush's values from its element.
    TUL::Node* node = paintBody("loaded", V2f(0.0f, 0.0f), 1.0f);
    auto* brush = add<WindDrawer>(node);
    TiXmlElement element("WindDrawer");
    element.SetAttribute("targetForce", "12");
    element.SetAttribute("decayDuration", "0.25");
    brush->loadDef(&element);
    EXPECT_EQ(12.0f, brush->targetForce);
    EXPECT_EQ(0.25f, brush->decayDuration);
    EXPECT_EQ(0.5f, brush->startUpDuration);
    std::unique_ptr<TUL::Component::Def> written(brush->createDef());
    EXPECT_EQ(12.0f, static_cast<WindDrawer::Def*>(written.get())->targetForce);
    EXPECT_EQ(10.0f, static_cast<const WindDrawer::Def*>(brush->defaultDef())->targetForce);
    node->raiseComponentStage(brush);
    tick();
    ASSERT_TRUE(remembers(brush));

    // Released, the slot starts its next life with no grid and no cells.
    const TUL::PoolHandle old = brush->handle();
    TUL::Node::destroy(node, false);
    TUL::Node* next = TUL::Node::create("next", TUL::Symbol());
    auto* again = add<WindDrawer>(next);
    ASSERT_EQ(old.index(), again->handle().index());
    EXPECT_TRUE(again->touchedCells().empty());
    EXPECT_EQ(nullptr, again->forceGrid());
    EXPECT_EQ(nullptr, again->body());
}

} // namespace
} // namespace KestraneTest
