// The dusk level's tour, loaded from the game's own data/ (copied into the
// test's working folder) through the game's level states, and stepped by
// the engine's frame loop on a clock the test moves: the wind lifts what
// lies in the updraft, the crate floats in the pond, the bush catches fire
// from the torch, lights the checkpoint and goes out in the pond, the
// thorns hurt and push the bird back, coins and slivers are counted, and
// the gate at the east end leads home into the meadow with the progress
// saved. Positions come from the level's own nodes, never from numbers
// copied here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/CoinOrb.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/LightningArea.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "Kestrane/environment/ShardProgressCircle.h"
#include "Kestrane/environment/Water.h"
#include "Kestrane/environment/Wave.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/fire/Torch.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/SpawnPoint.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "Kestrane/wind/LocalWindGust.h"
#include "components/fluid/ForceGrid.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/DataComplaint.h"
#include "support/EngineFrameClock.h"
#include "support/TestPaths.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

template <class C> C* duskWindComponent(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, Symbol(), false, false));
}

class DuskWindTest : public KestraneTest::DemoLevelFixture {
protected:
    // What the level's start and its first half second print.
    void openFirstLevel() override { startStates("Singleplayer", "dusk", &loadLog); }

    static TUL::Box2dBody* body(const char* name) { return duskWindComponent<TUL::Box2dBody>(node(name)); }

    std::string loadLog;
};


// The dusk's breeze: laid over the program's first view (the camera at the
// middle screen, one design resolution wide), the top three rows of the
// wind grid blow gently east and every other cell is still; the wind
// streams on one node are seeded where it blows.
TEST_F(DuskWindTest, TheBreezeBlowsAlongTheTopOfTheGridAndTheStreamsStartInIt) {
    ASSERT_EQ("Singleplayer.dusk", level());
    EXPECT_EQ("", KestraneTest::dataComplaintIn(loadLog)) << "the level's data drew a complaint";
    Node* gridNode = node("forceGrid");
    auto* grid = duskWindComponent<TUL::ForceGrid>(gridNode);
    ASSERT_NE(nullptr, grid);
    const float cell = grid->cellSize;
    ASSERT_FLOAT_EQ(40.0f, cell);

    Node* streams = node("windStreams");
    ASSERT_NE(nullptr, streams);
    auto* configurator = duskWindComponent<TUL::GpuWindStreamsConfigurator>(streams);
    auto* simulation = duskWindComponent<TUL::GpuWindStreamsSimulation>(streams);
    auto* ribbons = duskWindComponent<TUL::GpuWindStreamsDraw>(streams);
    auto* particles = duskWindComponent<TUL::GpuWindStreamsParticleDraw>(streams);
    ASSERT_TRUE(configurator && simulation && ribbons && particles);
    EXPECT_EQ(simulation->linkedTextures(), ribbons->linkedTextures());
    EXPECT_EQ(simulation->linkedTextures(), particles->linkedTextures());
    // The simulation sits on the grid. Its seeds were placed from the grid
    // as this run laid it (over the camera's frame here, without a window):
    // the breeze is the last 96 of the file's 32 x 18 cells, so every seed
    // lies in the rows those cells fill, within the jitter of half a cell.
    EXPECT_FLOAT_EQ(gridNode->worldPosition().x, streams->position().x);
    EXPECT_FLOAT_EQ(gridNode->worldPosition().y, streams->position().y);
    ASSERT_GT(grid->columns, 0u);
    const float firstRow = float((32u * 15u) / grid->columns), lastRow = float((32u * 18u - 1u) / grid->columns);
    const std::vector<TUL::f32> seeds = simulation->seedPositions();
    ASSERT_EQ(std::size_t(2 * 64), seeds.size());
    for (std::size_t i = 0; i < seeds.size(); i += 2) {
        const float row = (seeds[i + 1] + grid->size().y * 0.5f) / cell;
        EXPECT_GE(row, firstRow - 0.5f) << "seed " << i / 2 << " lies below the breeze";
        EXPECT_LE(row, lastRow + 0.5f) << "seed " << i / 2 << " lies above the breeze";
    }

    // The grid as the program lays it: 32 x 18 cells over the first view.
    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    ASSERT_NE(nullptr, camera);
    camera->setWorldFrame(TUL::V4f(-640.0f, -360.0f, 1280.0f, 720.0f));
    grid->build();
    ASSERT_EQ(32u, grid->columns);
    ASSERT_EQ(18u, grid->rows);
    for (TUL::u32 r = 0; r < grid->rows; ++r)
        for (TUL::u32 c = 0; c < grid->columns; ++c) {
            const V2f f = grid->cells[std::size_t(r) * grid->columns + c].staticForce;
            EXPECT_FLOAT_EQ(r >= 15u ? 40.0f : 0.0f, f.x) << "cell " << c << ", " << r;
            EXPECT_FLOAT_EQ(0.0f, f.y) << "cell " << c << ", " << r;
        }
    // Above the places the updraft's tests use (the leaf's rise, the bird in
    // and beside the updraft, the carried shard's two flights): there the
    // grid holds no static wind.
    const V2f draft = node("updraft")->worldPosition();
    for (const V2f at : {node("leaf")->worldPosition(), draft + V2f(0.0f, 60.0f), draft + V2f(-400.0f, 60.0f),
                         draft + V2f(-100.0f, 160.0f), draft + V2f(100.0f, 160.0f), draft + V2f(300.0f, 160.0f),
                         draft + V2f(500.0f, 160.0f)}) {
        EXPECT_FLOAT_EQ(0.0f, grid->force(at, TUL::ForceType::staticForce).x) << at.x << ", " << at.y;
    }
    EXPECT_FLOAT_EQ(40.0f, grid->force(V2f(0.0f, 300.0f), TUL::ForceType::staticForce).x) << "the breeze";
}

} // namespace
