// The busiest stretch of the bundled levels: the west half of the dusk
// level, from the pond (water with its wave, the floating crate) past the
// candle, the burning torch with its particle flame, the bush and the
// checkpoint to the updraft over the force grid with the leaf it carries.
// The level is loaded from data/ (copied into a temporary working folder,
// with HOME in a temporary folder too) through the game's level states,
// as the program does, the bird is set down in the middle of the stretch
// so its camera looks at all of it, and the engine's frame loop runs
// without a window: the update phases, the physics step, the actions, the
// pending node changes, the game's state machine and the tasks, at 60
// frames a second on a clock the benchmark moves.
//
// DemoStretch reports, per steady frame after a warm-up: the engine's
// processing time (`frame_us`), the physics step's part of it
// (`physics_us`, `physics_share`), the heap allocations (`allocs_per_frame`,
// goal 0) and where they came from (`allocs_<phase>`), and beside it the
// reference: a bare b2World holding copies of the same bodies and
// fixtures, taken at the end of the warm-up, stepped the same number of
// times with the same step length and iterations (`raw_physics_us`), with
// the ratio of the engine's physics step to it (`physics_ratio`).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include "BenchSupport.h"
#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/ConfigurationManager.h"
#include "core/EngineServices.h"
#include "core/EventManager.h"
#include "core/Node.h"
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
#include "platform/OpenGL/RecordingBackend.h"
#include "platform/FMod/SoundManager.h"
#include "platform/System.h"

namespace KestraneBench {

using namespace TUL;

namespace {

constexpr int stretchWarmupFrames = 240;
constexpr int stretchMeasuredFrames = 600;
constexpr f64 stretchFrameLength = 1.0 / 60.0;

// Where a frame's allocations and time go, by the engine's frame steps.
struct StretchTally {
    bool counting = false;
    double physicsSeconds = 0.0;
    // The step lengths of the counted frames, kept without allocating
    // while counting (room for more steps than a frame can take).
    std::vector<f32> physicsSteps;
    // Allocations by step: the update phases by their bit, then the rest.
    enum Where { physics = 32, actions, nodes, states, tasks, cameras, places };
    unsigned long long allocations[places] = {};
    void add(int where, unsigned long long count) {
        if (counting) allocations[where] += count;
    }
    static std::string name(int where) {
        static const char* const others[] = {"physics", "actions", "nodes", "states", "tasks", "cameras"};
        return where < physics ? "phase" + std::to_string(1u << where) : others[where - physics];
    }
};

// The program's frame loop without its window, each step's allocations
// tallied while counting.
class StretchQuietServices : public EngineServices {
public:
#define KESTRANE_STRETCH_NOTHING(name) \
    void name() override {}
    TUL_ENGINE_SERVICE_STEPS(KESTRANE_STRETCH_NOTHING)
#undef KESTRANE_STRETCH_NOTHING
    void bindEngineSettings(Tulvar&) override {}
    void initTasks(Tulvar&) override {}
    void connectWindowClosed(Tulvar&) override {}
    void initActions(Tulvar&) override {}
    void updateInput(f64) override {}
    void updatePhase(u32) override {}
    void stepPhysics(f32) override {}
    void updateActions(f32, f32) override {}
    bool isSavingDisabled() override { return false; }
};

class StretchServices : public StretchQuietServices {
public:
    StretchTally tally;

    template <class F> void counted(int where, F&& work) {
        const unsigned long long before = allocationCount();
        work();
        tally.add(where, allocationCount() - before);
    }
    void updatePhase(u32 phase) override {
        const unsigned long long before = allocationCount();
        ComponentManager::update(static_cast<i32>(phase));
        tally.add(phase ? __builtin_ctz(phase) : 0, allocationCount() - before);
    }
    void stepPhysics(f32 dt) override {
        const unsigned long long before = allocationCount();
        const double start = threadSeconds();
        Box2dManager::step(dt);
        if (tally.counting) {
            tally.physicsSeconds += threadSeconds() - start;
            if (tally.physicsSteps.size() < tally.physicsSteps.capacity()) tally.physicsSteps.push_back(dt);
        }
        tally.add(StretchTally::physics, allocationCount() - before);
    }
    void updateActions(f32 scaled, f32 real) override {
        counted(StretchTally::actions, [&] { ActionManager::instance().update(scaled, real); });
    }
    void processNodes() override {
        counted(StretchTally::nodes, [] { Node::processPendingChanges(); });
    }
    void updateStateMachine() override {
        counted(StretchTally::states, [] { GameStateManager::instance().stateMachine().update(); });
    }
    // The cameras follow what they track before the frame's drawing; the
    // drawing itself (batch uploads, draw calls, the swap) is left out.
    void prepareRender() override {
        counted(StretchTally::cameras, [] { RenderManager::instance().prepareRender(); });
    }
    // Nothing is drawn, yet the frame's draws leave the queues as drawing
    // them would: else every frame's draws pile onto the last frame's.
    void render() override {
        counted(StretchTally::cameras, [] { RenderManager::instance().discardFrame(); });
    }
    void updateTasks() override {
        counted(StretchTally::tasks, [] { TaskManager::instance().update(); });
    }
};

// The engine's bodies copied into a world of their own: types, places,
// speeds, damping and flags, and every fixture's shape and material.
// Joints are not copied (the stretch holds none that move).
struct RawStretchWorld {
    b2World world{b2Vec2(0.0f, 0.0f)};
    explicit RawStretchWorld(b2World& from) {
        world.SetGravity(from.GetGravity());
        world.SetContinuousPhysics(from.GetContinuousPhysics());
        world.SetSubStepping(from.GetSubStepping());
        world.SetAllowSleeping(from.GetAllowSleeping());
        world.SetWarmStarting(from.GetWarmStarting());
        for (b2Body* body = from.GetBodyList(); body; body = body->GetNext()) {
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearVelocity = body->GetLinearVelocity();
            def.angularVelocity = body->GetAngularVelocity();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.allowSleep = body->IsSleepingAllowed();
            def.awake = body->IsAwake();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            def.enabled = body->IsEnabled();
            def.gravityScale = body->GetGravityScale();
            b2Body* copy = world.CreateBody(&def);
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                b2FixtureDef fixtureDef;
                fixtureDef.shape = fixture->GetShape();
                fixtureDef.density = fixture->GetDensity();
                fixtureDef.friction = fixture->GetFriction();
                fixtureDef.restitution = fixture->GetRestitution();
                fixtureDef.isSensor = fixture->IsSensor();
                fixtureDef.filter = fixture->GetFilterData();
                copy->CreateFixture(&fixtureDef);
            }
            // Bodies whose fixtures have no density keep the engine's mass.
            b2MassData mass;
            body->GetMassData(&mass);
            if (def.type == b2_dynamicBody) copy->SetMassData(&mass);
        }
    }
};

Node* stretchNode(const char* name) { return Node::find(Symbol::find(name)); }

// The live particles of a flame or glow below the named node: they emit
// only where a camera looks, so none shows the stretch is off screen.
u32 stretchParticles(const char* holder, const char* effect) {
    Node* node = stretchNode(holder);
    Node* child = node ? node->findChild(Symbol::find(effect), false) : nullptr;
    auto* system = child ? static_cast<ParticleSystem*>(child->findComponent(
                               static_cast<u16>(ParticleSystem::s_componentType.id), true, Symbol(), false, false))
                         : nullptr;
    return system ? system->liveCount() : 0;
}

// The game with the dusk level loaded in a working folder of its own.
class DuskStretch {
public:
    DuskStretch() {
        char pattern[] = "/tmp/kestrane-stretch-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "";
        if (folder.empty()) return;
        std::error_code error;
        std::filesystem::create_directory(folder + "/home", error);
        std::filesystem::copy(std::string(KESTRANE_SOURCE_DIR) + "/data", folder + "/data",
                              std::filesystem::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "DemoStretch: can't copy the data folder: %s\n", error.message().c_str());
            return;
        }
        const char* home = std::getenv("HOME");
        if (home) previousHome = home;
        setenv("HOME", (folder + "/home").c_str(), 1);
        if (::chdir(folder.c_str()) != 0) return;

        registerPredefinedSymbols();
        System::setGameName("Kestrane", "Wings of Kestrane");
        SceneState::setLoadState(SceneState::Loading);
        startEngineCore();
        Node::initPool(1024);
        TulvarGames::registerGameEnums();
        TulvarGames::registerGameSymbols();
        TulvarGames::initGameState();
        Box2dManager::init();
        PropertyReferenceManager::instance().init();
        ConfigurationManager::instance().shutdown();
        ConfigurationManager::instance().load();
        Camera2D::setWindowSizeSource([] { return V2u(1280, 720); });
        Tulvar::running = true;
        ActionManager::instance().clear();
        SoundManager::instance().clear();
        SoundManager::instance().init();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        engine.setClock([this] { return now; });
        engine.init();
        tasks.setTimeSource([this] { return engine.gameTime(); });
        MotionClock::setEngine(&engine);
        PackageManager::loadAll();
        PackageManager::activateMasterPackage(false);
        GameStateManager& states = GameStateManager::instance();
        states.setGame(&game);
        states.init();
        states.resetStates();
        states.stateMachine().changeState(states.defaultState());
        states.requestLevel(Symbol("Singleplayer"), Symbol("dusk"));
        for (int i = 0; i < 30; ++i) frame();
        const LevelState* level = states.currentLevelState();
        loaded = level && std::string(level->levelName.c_str()) == "dusk";
    }
    ~DuskStretch() {
        GameStateManager& states = GameStateManager::instance();
        states.shutdown();
        states.setGame(nullptr);
        MotionClock::setEngine(nullptr);
        TaskManager::instance().clear();
        TaskManager::instance().setTimeSource(nullptr);
        ActionManager::instance().clear();
        Camera2D::setWindowSizeSource(nullptr);
        SoundManager::instance().clear();
        TulvarGames::releaseGameState();
        TulvarGames::resetProgress();
        TulvarGames::resetPlayers();
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        EventManager::instance().clear();
        Box2dManager::shutdown();
        SceneManager::instance().shutdown();
        RenderManager::instance().reset();
        ConfigurationManager::instance().shutdown();
        if (!previousHome.empty()) setenv("HOME", previousHome.c_str(), 1);
        if (!folder.empty()) {
            std::error_code error;
            if (::chdir("/") == 0) std::filesystem::remove_all(folder, error);
        }
    }
    void frame() {
        now += stretchFrameLength;
        engine.update();
    }
    // The bird set down between the torch and the bush, where its camera
    // sees the pond, the fires and the updraft at once.
    bool placeBird() {
        Node* bird = stretchNode("thePlayer");
        Node* torch = stretchNode("torch");
        Node* bush = stretchNode("bush");
        if (!bird || !torch || !bush) return false;
        auto* body = static_cast<Box2dBody*>(
            bird->findComponent(static_cast<u16>(Box2dBody::s_componentType.id), true, Symbol(), false, false));
        if (!body) return false;
        body->teleport(0.5f * (torch->worldPosition() + bush->worldPosition()) + V2f(0.0f, 40.0f));
        body->setVelocity(V2f(0.0f, 0.0f));
        return true;
    }

    bool loaded = false;
    std::string folder, previousHome;
    // The GL calls of the level's load and the cameras' framebuffers go to
    // a recording layer: there is no window.
    GL::RecordingBackend gl;
    TulvarGames::DefaultGame game;
    f64 now = 50.0;
    StretchServices services;
    Tulvar engine{&services};
};

void DemoStretch(benchmark::State& state) {
    DuskStretch stretch;
    if (!stretch.loaded || !stretch.placeBird()) {
        state.SkipWithError("the dusk level did not load from data/");
        return;
    }
    StretchTally& tally = stretch.services.tally;
    double frameSeconds = 0.0;
    unsigned long long frameAllocations = 0;
    int bodies = 0, awake = 0;
    for (auto _ : state) {
        for (int i = 0; i < stretchWarmupFrames; ++i) stretch.frame();
        b2World* world = Box2dManager::world();
        if (!world) {
            state.SkipWithError("no physics world");
            return;
        }
        // The reference starts from the bodies as the warm-up left them.
        RawStretchWorld raw(*world);
        bodies = world->GetBodyCount();
        tally.physicsSteps.reserve(stretchMeasuredFrames * 16);
        tally.counting = true;
        const unsigned long long before = allocationCount();
        const double start = threadSeconds();
        for (int i = 0; i < stretchMeasuredFrames; ++i) stretch.frame();
        frameSeconds = threadSeconds() - start;
        frameAllocations = allocationCount() - before;
        tally.counting = false;
        for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
            awake += body->GetType() == b2_dynamicBody && body->IsAwake() ? 1 : 0;

        const i32 velocity = Box2dManager::velocityIterations(), position = Box2dManager::positionIterations();
        const double rawStart = threadSeconds();
        for (f32 dt : tally.physicsSteps) raw.world.Step(dt, velocity, position);
        const double rawSeconds = threadSeconds() - rawStart;

        const double frames = stretchMeasuredFrames;
        state.counters["frame_us"] = frameSeconds / frames * 1e6;
        state.counters["physics_us"] = tally.physicsSeconds / frames * 1e6;
        state.counters["physics_share"] = frameSeconds > 0.0 ? tally.physicsSeconds / frameSeconds : 0.0;
        state.counters["raw_physics_us"] = rawSeconds / frames * 1e6;
        state.counters["physics_ratio"] = rawSeconds > 0.0 ? tally.physicsSeconds / rawSeconds : 0.0;
        state.counters["steps_per_frame"] = static_cast<double>(tally.physicsSteps.size()) / frames;
        state.counters["allocs_per_frame"] = static_cast<double>(frameAllocations) / frames;
        for (int where = 0; where < StretchTally::places; ++where)
            if (tally.allocations[where])
                state.counters["allocs_" + StretchTally::name(where)] = static_cast<double>(tally.allocations[where]) / frames;
    }
    state.counters["bodies"] = bodies;
    state.counters["awake"] = awake;
    state.counters["nodes"] = Node::nodePool().usedCount();
    state.counters["torch_particles"] = stretchParticles("torch", "fireEffect");
    state.counters["candle_particles"] = stretchParticles("candle", "candleGlow");
}

} // namespace

BENCHMARK(DemoStretch)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench
