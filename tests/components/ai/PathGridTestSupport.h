#pragma once
// A real collision grid with its AStar for the path-search tests: one
// camera whose world frame the grid covers, static boxes (and terrains)
// laid over whole cells in the world, and the grid's node raised through
// its stages so that the grid marks itself from the world and announces
// itself to the AStar, as in a level.
//
// With the frame's corner at (x, y) and cells of size s, the cell (c, r) is
// the square from (x + cs, y + rs) to (x + (c + 1)s, y + (r + 1)s). Boxes
// keep a twentieth of a cell inside their cells: Box2D's polygons carry a
// skin of 0.01 units.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Kestrane/GameEnums.h"
#include "components/ai/AStar.h"
#include "components/ai/CollisionGrid.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/Terrain.h"
#include "components/box2d/PhysicsTestSupport.h"
#include "core/SceneState.h"
#include "support/DebugDrawQueue.h"

namespace KestraneTest {

class PathGridWorld {
public:
    static constexpr TUL::u16 environmentBits = 2;

    // The frame is (x, y, width, height).
    explicit PathGridWorld(const TUL::V4f& frame, TUL::f32 cellSize = 1.0f)
        : scene(std::make_unique<DebugDrawScene>(false)), m_frame(frame), m_cellSize(cellSize) {
        if (TUL::Box2dManager::collisionCategoryMask({TUL::FixedSymbol("environment")}) == 0)
            TulvarGames::registerGameEnums();
        scene->camera->worldFrame = frame;
        scene->camera->viewBounds = TUL::V4f(frame.x, frame.y, frame.x + frame.z, frame.y + frame.w);
    }
    // Takes its boxes and its grid node along, when they still live.
    ~PathGridWorld() {
        for (TUL::PoolHandle handle : m_made)
            if (TUL::Node* made = TUL::Node::get(handle)) TUL::Node::destroy(made, false);
    }
    PathGridWorld(const PathGridWorld&) = delete;
    PathGridWorld& operator=(const PathGridWorld&) = delete;

    // A static box over the cells from (c0, r0) to (c1, r1), both included;
    // with a cost, a Terrain of that cost on it.
    TUL::Box2dBody* block(TUL::i32 c0, TUL::i32 r0, TUL::i32 c1, TUL::i32 r1, TUL::u8 terrainCost = 0) {
        const TUL::f32 inset = m_cellSize / 20.0f;
        const TUL::V2f low(m_frame.x + m_cellSize * static_cast<TUL::f32>(c0) + inset,
                           m_frame.y + m_cellSize * static_cast<TUL::f32>(r0) + inset);
        const TUL::V2f high(m_frame.x + m_cellSize * static_cast<TUL::f32>(c1 + 1) - inset,
                            m_frame.y + m_cellSize * static_cast<TUL::f32>(r1 + 1) - inset);
        const std::string name = "pathBlock" + std::to_string(m_blocks++);
        TUL::Box2dBody* body = PhysicsFixture::makeBody(name.c_str(), (low + high) * 0.5f, TUL::V2f(0.0f, 0.0f));
        body->setBodyType(b2_staticBody);
        TUL::Box2dFixture* fixture = PhysicsFixture::addBox(body->getNode(), (high - low) * 0.5f, 1.0f);
        fixture->setCollisionCategoryBits(environmentBits);
        m_made.push_back(body->getNode()->handle());
        if (terrainCost) {
            TUL::Terrain::Def def;
            def.cost = terrainCost;
            auto* terrain = PhysicsFixture::add<TUL::Terrain>(body->getNode());
            terrain->readDef(&def, true);
            body->getNode()->raiseComponentStage(terrain);
        }
        return body;
    }
    // Blocks every cell of the frame but the holes (cells), one box per run.
    void solidExcept(std::vector<TUL::V2i> holes) {
        const TUL::i32 columns = static_cast<TUL::i32>(m_frame.z / m_cellSize);
        const TUL::i32 rows = static_cast<TUL::i32>(m_frame.w / m_cellSize);
        TUL::i32 solidFrom = 0;
        for (TUL::i32 row = 0; row < rows; ++row) {
            std::vector<TUL::i32> gaps;
            for (const TUL::V2i& hole : holes)
                if (hole.y == row) gaps.push_back(hole.x);
            if (gaps.empty()) continue;
            if (solidFrom < row) block(0, solidFrom, columns - 1, row - 1);
            std::sort(gaps.begin(), gaps.end());
            TUL::i32 from = 0;
            for (TUL::i32 gap : gaps) {
                if (from < gap) block(from, row, gap - 1, row);
                from = gap + 1;
            }
            if (from < columns) block(from, row, columns - 1, row);
            solidFrom = row + 1;
        }
        if (solidFrom < rows) block(0, solidFrom, columns - 1, rows - 1);
    }
    // Takes the boxes laid so far out of the world once the grid is built:
    // the grid keeps the cells they marked, and rays cross where they were.
    void removeBlocks() {
        for (TUL::PoolHandle handle : m_made)
            if (TUL::Node* made = TUL::Node::get(handle); made && made != node) TUL::Node::destroy(made, false);
    }
    // The cell that holds the world point, by the frame (whole cells).
    TUL::V2i cellOf(const TUL::V2f& point) const {
        return TUL::V2i(static_cast<TUL::i32>(std::floor((point.x - m_frame.x) / m_cellSize)),
                        static_cast<TUL::i32>(std::floor((point.y - m_frame.y) / m_cellSize)));
    }
    TUL::V2f centre(TUL::i32 column, TUL::i32 row) const {
        return TUL::V2f(m_frame.x + m_cellSize * (static_cast<TUL::f32>(column) + 0.5f),
                        m_frame.y + m_cellSize * (static_cast<TUL::f32>(row) + 0.5f));
    }

    // The grid's node (AStar first, as levels list it), raised through the
    // stages of a running scene: the grid is marked from the boxes laid so far.
    void build(const char* name = "collisionGrid", const TUL::AStar::Def& searcher = TUL::AStar::Def()) {
        node = TUL::Node::create(name, TUL::Symbol());
        m_made.push_back(node->handle());
        astar = PhysicsFixture::add<TUL::AStar>(node);
        astar->readDef(&searcher, true);
        grid = PhysicsFixture::add<TUL::CollisionGrid>(node);
        TUL::CollisionGrid::Def def;
        def.cellSize = m_cellSize;
        def.collisionCategory = {TUL::FixedSymbol("environment")};
        grid->readDef(&def, true);
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        node->initialize(nullptr);
    }

    // A Pathfinder on the node, started with the node's scene.
    static TUL::Pathfinder* finderOn(TUL::Node* holder, const TUL::Pathfinder::Def& def = TUL::Pathfinder::Def()) {
        auto* finder = PhysicsFixture::add<TUL::Pathfinder>(holder);
        finder->readDef(&def, true);
        return finder;
    }

    std::unique_ptr<DebugDrawScene> scene;
    TUL::Node* node = nullptr;
    TUL::CollisionGrid* grid = nullptr;
    TUL::AStar* astar = nullptr;

private:
    TUL::V4f m_frame;
    TUL::f32 m_cellSize;
    int m_blocks = 0;
    std::vector<TUL::PoolHandle> m_made;
};

} // namespace KestraneTest
