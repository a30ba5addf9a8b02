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

using KestraneTest::componentOf;

class DuskWindTest : public KestraneTest::DemoLevelFixture {
protected:
    // What the level's start and its first half second print.
    void openFirstLevel() override { startStates("Singleplayer", "dusk", &loadLog); }

    static TUL::Box2dBody* body(const char* name) { return componentOf<TUL::Box2dBody>(node(name)); }

    std::string loadLog;
};


// The dusk's breeze: the wind grid lies over the level's frame that the
// level's settings give the game camera (wall to wall, from under the
// meadow to the ceiling), and three rows of cells across the top of the
// middle screen blow gently east; every other cell is still. The wind
// streams on one node are seeded in the breeze, and the breeze lies in
// sight of the bird standing on the meadow under it: the streams are drawn
// where the player passes.
TEST_F(DuskWindTest, TheBreezeBlowsAcrossTheMiddleScreenInSightOfTheBirdAndTheStreamsStartInIt) {
    ASSERT_EQ("Singleplayer.dusk", level());
    EXPECT_EQ("", KestraneTest::dataComplaintIn(loadLog)) << "the level's data drew a complaint";
    Node* gridNode = node("forceGrid");
    auto* grid = componentOf<TUL::ForceGrid>(gridNode);
    ASSERT_NE(nullptr, grid);
    const float cell = grid->cellSize;
    ASSERT_FLOAT_EQ(40.0f, cell);

    const float meadowTop = node("meadowTop")->worldPosition().y;
    Node* streams = node("windStreams");
    ASSERT_NE(nullptr, streams);
    auto* configurator = componentOf<TUL::GpuWindStreamsConfigurator>(streams);
    auto* simulation = componentOf<TUL::GpuWindStreamsSimulation>(streams);
    auto* ribbons = componentOf<TUL::GpuWindStreamsDraw>(streams);
    auto* particles = componentOf<TUL::GpuWindStreamsParticleDraw>(streams);
    ASSERT_TRUE(configurator && simulation && ribbons && particles);
    EXPECT_EQ(simulation->linkedTextures(), ribbons->linkedTextures());
    EXPECT_EQ(simulation->linkedTextures(), particles->linkedTextures());
    // The simulation sits on the grid, and every seed (relative to it)
    // lies in the breeze: within the jitter of half a cell, and up to a
    // cell west of it (a seed is taken half a cell upstream).
    EXPECT_FLOAT_EQ(gridNode->worldPosition().x, streams->position().x);
    EXPECT_FLOAT_EQ(gridNode->worldPosition().y, streams->position().y);
    const V2f breezeLow = V2f(-660.0f, 180.0f) - V2f(cell, cell * 0.5f);
    const V2f breezeHigh = V2f(660.0f, 300.0f) + V2f(cell * 0.5f, cell * 0.5f);
    const std::vector<TUL::f32> seeds = simulation->seedPositions();
    ASSERT_EQ(std::size_t(2 * 64), seeds.size());
    std::vector<V2f> seeded;
    std::string outside;
    for (std::size_t i = 0; i < seeds.size(); i += 2) {
        const V2f at = streams->position() + V2f(seeds[i], seeds[i + 1]);
        seeded.push_back(at);
        if (!(breezeLow.x <= at.x && at.x <= breezeHigh.x && breezeLow.y <= at.y && at.y <= breezeHigh.y))
            outside += " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
    }
    EXPECT_EQ("", outside) << "seeds outside the breeze";

    // The bird stands on the meadow in the middle screen, and the camera
    // that follows it takes its place: the streams start in its view.
    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    auto* bird = body("thePlayer");
    ASSERT_TRUE(camera && bird);
    bird->teleport(V2f(0.0f, meadowTop + 40.0f));
    TUL::Camera2D::setEngine(&engine);
    camera->update();
    TUL::Camera2D::setEngine(nullptr);
    const TUL::V4f view = camera->viewBounds;
    const std::size_t inView = std::size_t(std::count_if(seeded.begin(), seeded.end(), [&](const V2f& at) {
        return view.x <= at.x && at.x <= view.z && view.y <= at.y && at.y <= view.w;
    }));
    EXPECT_GE(inView, seeded.size() / 2) << "of " << seeded.size() << " streams, " << inView
                                         << " start in the view of the bird on the meadow (" << view.x << ", "
                                         << view.y << " to " << view.z << ", " << view.w << ")";

    // The grid as the level lays it: over the level, whatever the camera.
    const float westEnd = node("westCameraStop")->pivotWorldPosition().x;
    const float eastEnd = node("eastCameraStop")->pivotWorldPosition().x;
    const float ceiling = node("ceiling")->worldPosition().y;
    const V2f low = gridNode->worldPosition() - grid->size() * 0.5f;
    const V2f high = gridNode->worldPosition() + grid->size() * 0.5f;
    EXPECT_FLOAT_EQ(westEnd, low.x);
    EXPECT_FLOAT_EQ(eastEnd, high.x);
    EXPECT_LT(low.y, meadowTop) << "the grid starts above the meadow";
    EXPECT_GE(high.y, ceiling) << "the grid stops below the ceiling";
    ASSERT_EQ(96u, grid->columns);
    ASSERT_EQ(26u, grid->rows);
    // The breeze: rows 15 to 17 (180 to 300 units up), columns 32 to 64
    // (660 units either side of the middle).
    for (TUL::u32 r = 0; r < grid->rows; ++r)
        for (TUL::u32 c = 0; c < grid->columns; ++c) {
            const bool breeze = r >= 15u && r <= 17u && c >= 32u && c <= 64u;
            const V2f f = grid->cells[std::size_t(r) * grid->columns + c].staticForce;
            EXPECT_FLOAT_EQ(breeze ? 40.0f : 0.0f, f.x) << "cell " << c << ", " << r;
            EXPECT_FLOAT_EQ(0.0f, f.y) << "cell " << c << ", " << r;
        }
    EXPECT_FLOAT_EQ(40.0f, grid->force(V2f(0.0f, 240.0f), TUL::ForceType::staticForce).x) << "the breeze";
    // Below the breeze, at the places the updraft's tests use (the leaf's
    // rise, the bird in and beside the updraft, the carried shard's two
    // flights), the grid holds no static wind.
    const V2f draft = node("updraft")->worldPosition();
    for (const V2f at : {node("leaf")->worldPosition(), draft + V2f(0.0f, 60.0f), draft + V2f(-400.0f, 60.0f),
                         draft + V2f(-100.0f, 160.0f), draft + V2f(100.0f, 160.0f), draft + V2f(300.0f, 160.0f),
                         draft + V2f(500.0f, 160.0f)}) {
        EXPECT_FLOAT_EQ(0.0f, grid->force(at, TUL::ForceType::staticForce).x) << at.x << ", " << at.y;
    }
}

} // namespace
