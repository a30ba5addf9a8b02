#pragma once
// What the collision grid tests share: a real world stepped by the
// engine's fixed step (without gravity, so bodies stay where a test puts
// them), one camera whose world frame the grid covers, blocks laid over
// whole cells, and a grid printed as a map of its values, top row first.
//
// With the frame's corner at (0, 0) and cells of 10 the cell (c, r) is the
// square from (10c, 10r) to (10c + 10, 10r + 10). Blocks keep half a unit
// inside their cells: Box2D's polygons carry a skin of 0.01 units, so a
// box flush with a cell's edge would touch the neighbouring square too.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "components/ai/CollisionGrid.h"
#include "components/ai/CollisionGridUpdate.h"
#include "components/ai/Terrain.h"
#include "components/box2d/CollisionTestSupport.h"
#include "core/Tulvar.h"
#include "support/DebugDrawQueue.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace KestraneTest {

class NavGridFixture : public CollisionWorldFixture {
protected:
    static constexpr TUL::u16 environmentBits = 2;

    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        drawScene = std::make_unique<DebugDrawScene>();
        setFrame(TUL::V4f(0.0f, 0.0f, 50.0f, 30.0f));
        TUL::GUIManager::instance().init();
    }
    void TearDown() override {
        TUL::GUIManager::instance().shutdown();
        TUL::Tulvar::instance().setDebugStageActive(false);
        engine.setDebugStageActive(false);
        CollisionWorldFixture::TearDown();
        drawScene.reset();
    }

    // Where the editor's current tool last saw the pointer in the world.
    static void pointAt(const TUL::V2f& world) { TUL::GUIManager::instance().currentTool->currentWorld = world; }

    // The camera's world frame (x, y, width, height), which its view
    // covers too.
    void setFrame(const TUL::V4f& frame) {
        drawScene->camera->worldFrame = frame;
        drawScene->camera->viewBounds = TUL::V4f(frame.x, frame.y, frame.x + frame.z, frame.y + frame.w);
    }

    // A grid on a root node of that name, marking the categories, built at
    // once (the scene runs).
    static TUL::CollisionGrid* makeGrid(const char* name, const TUL::FixedSymbolArray& categories,
                                        TUL::f32 cellSize = 10.0f) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        refreshPaths(node);
        TUL::CollisionGrid::Def def;
        def.cellSize = cellSize;
        def.collisionCategory = categories;
        return attach<TUL::CollisionGrid>(node, def);
    }
    static TUL::CollisionGrid* makeGrid(const char* name = "grid") {
        return makeGrid(name, {TUL::FixedSymbol("environment")});
    }

    // A body of the kind whose one box covers the cells from (first column,
    // first row) to (last column, last row), both included, in category
    // "environment".
    static TUL::Box2dBody* block(const char* name, TUL::i32 firstColumn, TUL::i32 firstRow, TUL::i32 lastColumn,
                                 TUL::i32 lastRow, b2BodyType type = b2_staticBody) {
        const TUL::V2f low(10.0f * static_cast<TUL::f32>(firstColumn) + 0.5f,
                           10.0f * static_cast<TUL::f32>(firstRow) + 0.5f);
        const TUL::V2f high(10.0f * static_cast<TUL::f32>(lastColumn + 1) - 0.5f,
                            10.0f * static_cast<TUL::f32>(lastRow + 1) - 0.5f);
        TUL::Box2dBody* body = makeBody(name, (low + high) * 0.5f, TUL::V2f(0.0f, 0.0f));
        body->setBodyType(type);
        TUL::Box2dFixture* fixture = addBox(body->getNode(), (high - low) * 0.5f, 1.0f);
        fixture->setCollisionCategoryBits(environmentBits);
        return body;
    }
    static TUL::Terrain* addTerrain(TUL::Box2dBody* body, TUL::u8 cost, const char* gridName = "") {
        TUL::Terrain::Def def;
        def.cost = cost;
        def.collisionGrid = gridName[0] ? TUL::Symbol(gridName) : TUL::Symbol();
        return attach<TUL::Terrain>(body->getNode(), def);
    }
    static TUL::CollisionGridUpdate* addUpdate(TUL::Node* node, TUL::f32 updateDistance = 10.0f,
                                               bool updateOnWakeUp = true) {
        TUL::CollisionGridUpdate::Def def;
        def.updateDistance = updateDistance;
        def.updateOnWakeUp = updateOnWakeUp;
        return attach<TUL::CollisionGridUpdate>(node, def);
    }

    // The values, top row first, each right-aligned in three places.
    static std::string gridMap(const TUL::CollisionGrid& grid) {
        std::string out;
        for (TUL::i32 row = static_cast<TUL::i32>(grid.rows()) - 1; row >= 0; --row) {
            for (TUL::u32 column = 0; column < grid.columns(); ++column) {
                char value[8];
                std::snprintf(value, sizeof value, column ? " %3u" : "%3u",
                              static_cast<unsigned>(grid.cellValue(static_cast<TUL::i32>(column), row)));
                out += value;
            }
            out += "\n";
        }
        return out;
    }

    std::unique_ptr<DebugDrawScene> drawScene;
};

} // namespace KestraneTest
