// A path search across a 256 × 256 grid of unit cells with walls: eight
// walls across the field, each with a gap at the other end, so the way
// winds back and forth. The grid is marked by the engine's CollisionGrid
// from static Box2D boxes; the search runs through the engine's AStar (a
// Pathfinder's request, its slices continued one a fixed step by an engine
// object on a clock the benchmark moves, until the answer) and through a
// plain A* over a copy of the same cell values in
// References.cpp. PathSearchRatio reports the time per search of each,
// their ratio (engine / reference), whether both found the same path
// (`same_path`) and its length, and the heap allocations of one engine
// search after the first (`allocations_per_search`).
#include <memory>
#include <vector>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "support/EngineFrameClock.h"
#include "References.h"
#include "Kestrane/GameEnums.h"
#include "components/ai/AStar.h"
#include "components/ai/CollisionGrid.h"
#include "components/ai/Pathfinder.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "components/motion/Path.h"
#include "componentsystem/UpdatePhase.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "core/EngineServices.h"
#include "core/Tulvar.h"
#include "platform/OpenGL/RecordingBackend.h"

namespace {

using namespace TUL;

constexpr u32 side = 256;

template <class C> C* pathBenchAdd(Node* node) {
    return static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
}

// Engine services whose fixed steps run only the search's slice: the frames
// of the benchmark's engine object keep its clock and step count, as the
// program's frames do, and run nothing else.
class PathBenchServices : public KestraneTest::ClockOnlyEngineServices {
public:
    void updatePhase(u32 phase) override {
        if (phase == UpdatePhase::FixedPostPhysics && searcher) searcher->update(phase);
    }
    AStar* searcher = nullptr;
};

// The level: a camera over the field, the walls, the grid node and a
// creature with its Pathfinder, made for the benchmark's run and taken down after it.
struct PathBenchLevel {
    GL::RecordingBackend gl;
    Pathfinder* finder = nullptr;
    CollisionGrid* grid = nullptr;
    std::vector<u8> values;

    f64 now = 50.0;
    PathBenchServices services;
    Tulvar engine{&services};

    PathBenchLevel() {
        KestraneBench::startEngineCore();
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
        Node::initPool(256);
        TulvarGames::registerGameEnums();
        Box2dManager::init();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue("AStarMaxIterations", nullptr, Symbol(), false, false), "1000000");
        Layer::registerModule();
        Renderer2D::resetSlots();
        RenderManager& rm = RenderManager::instance();
        rm.reset();
        auto* camera = new Camera2D("camera1");
        camera->used = true;
        camera->index = 0;
        camera->worldFrame = V4f(0.0f, 0.0f, static_cast<f32>(side), static_cast<f32>(side));
        rm.registerCamera(camera);
        rm.cameraList().push_back(camera);
        SceneState::setLoadState(SceneState::Running);
        // Walls at every 28 columns from column 20, two cells thick, open
        // at the top and the bottom in turn.
        for (u32 wall = 0; wall < 8; ++wall) {
            const f32 x = 20.0f + 28.0f * static_cast<f32>(wall);
            const bool openAtTop = wall % 2 == 0;
            const f32 low = openAtTop ? 0.0f : 12.0f;
            const f32 high = openAtTop ? 244.0f : 256.0f;
            addWall(V2f(x + 0.05f, low + 0.05f), V2f(x + 1.95f, high - 0.05f));
        }
        Node* holder = Node::create("collisionGrid", Symbol());
        pathBenchAdd<AStar>(holder)->readDef(new AStar::Def(), true);
        grid = pathBenchAdd<CollisionGrid>(holder);
        CollisionGrid::Def gridDef;
        gridDef.cellSize = 1.0f;
        gridDef.collisionCategory = {FixedSymbol("environment")};
        grid->readDef(&gridDef, true);
        holder->initialize(nullptr);
        Node* creature = Node::create("creature", Symbol());
        finder = pathBenchAdd<Pathfinder>(creature);
        finder->readDef(new Pathfinder::Def(), true);
        creature->initialize(nullptr);
        finder->fromPosition = V2f(2.5f, 128.5f);
        finder->toPosition = V2f(253.5f, 20.5f);
        values = grid->cells();
        services.searcher = finder->astar();
    }
    // The level goes as a level does when the next one loads: its nodes
    // with their bodies, then the world, its cameras and its events. A
    // benchmark after this one in the process starts from a clean engine.
    ~PathBenchLevel() {
        MotionClock::setEngine(nullptr);
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        Box2dManager::shutdown();
        RenderManager::instance().reset();
        EventManager::instance().clear();
    }
    void addWall(V2f low, V2f high) {
        Node* node = Node::create("wall", Symbol());
        node->setPosition((low + high) * 0.5f);
        auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
        body->setBodyType(b2_staticBody);
        const V2f half = (high - low) * 0.5f;
        Node* shape = Node::create("shape", Symbol());
        node->addChild(shape->handle());
        auto* path = pathBenchAdd<Path>(shape);
        Path::Def pathDef;
        pathDef.points = {V2f(-half.x, -half.y), V2f(half.x, -half.y), V2f(half.x, half.y), V2f(-half.x, half.y)};
        path->readDef(&pathDef, true);
        auto* fixture = pathBenchAdd<Box2dFixture>(node);
        Box2dFixture::Def fixtureDef;
        fixtureDef.pathNode = Symbol("shape");
        fixture->readDef(&fixtureDef, false);
        node->refreshFullName(false);
        fixture->setCollisionCategoryBits(2);
        fixture->setInitStage(2);
    }
    // The request runs the first slice; each engine frame of one fixed step
    // runs the next, until the search has answered.
    void search() {
        finder->requestPath();
        const f64 step = 1.0 / 180.0; // the engine's fixed step
        for (u32 frames = 0; finder->searching && frames < 10000; ++frames) {
            now += step;
            engine.update();
        }
    }
    std::vector<u32> cellsOf() const {
        std::vector<u32> out;
        for (const V2f& p : finder->path()) {
            const V2i c = grid->worldToCell(p);
            out.push_back(static_cast<u32>(c.x) + static_cast<u32>(c.y) * side);
        }
        return out;
    }
};

void PathSearchRatio(benchmark::State& state) {
    PathBenchLevel level;
    KestraneBench::Reference::GridSearchScratch scratch;
    std::vector<u32> referencePath;
    const V2i from = level.grid->worldToCell(level.finder->fromPosition);
    const V2i to = level.grid->worldToCell(level.finder->toPosition);
    const u32 start = static_cast<u32>(from.x) + static_cast<u32>(from.y) * side;
    const u32 goal = static_cast<u32>(to.x) + static_cast<u32>(to.y) * side;
    auto reference = [&] {
        KestraneBench::Reference::gridSearch(level.values.data(), side, side, start, goal, 200, scratch, referencePath);
    };
    level.search();
    reference();
    const unsigned long long before = KestraneBench::allocationCount();
    level.search();
    const unsigned long long allocations = KestraneBench::allocationCount() - before;
    KestraneBench::PairedTimes times;
    for (auto _ : state) times = KestraneBench::pairedMedians([&] { level.search(); }, reference, 5, 4);
    state.counters["engine_ms_per_search"] = times.engine * 1e3;
    state.counters["reference_ms_per_search"] = times.reference * 1e3;
    state.counters["ratio"] = times.ratio();
    state.counters["allocations_per_search"] = static_cast<double>(allocations);
    state.counters["path_cells"] = static_cast<double>(level.finder->path().size());
    state.counters["same_path"] = level.finder->hasPath() && level.cellsOf() == referencePath ? 1.0 : 0.0;
}

} // namespace

BENCHMARK(PathSearchRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
