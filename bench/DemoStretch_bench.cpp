// The busiest stretch of the bundled levels: the west half of the dusk
// level, from the pond (water with its wave, the floating crate) past the
// candle, the burning torch with its particle flame, the bush and the
// checkpoint to the updraft over the force grid with the leaf it carries.
// The level is loaded from data/ (copied into a temporary working folder,
// with HOME in a temporary folder too) through the game's level states,
// as the program does, the bird is set down in the middle of the stretch
// so its camera looks at all of it, and the engine's frame loop runs
// without a window: the update phases, the physics step, the actions, the
// pending node changes, the game's state machine, the tasks and the sound
// manager's update, at 60 frames a second on a clock the benchmark moves.
//
// DemoStretch reports, per steady frame after a warm-up: the engine's
// processing time (`frame_us`), the physics step's part of it
// (`physics_us`, `physics_share`), the heap allocations (`allocs_per_frame`,
// goal 0) and where they came from (`allocs_<phase>`), and beside it the
// reference: a bare b2World holding copies of the same bodies and
// fixtures, taken at the end of the warm-up, that follows the engine's
// bodies. Right before each engine step the speeds, damping, awake state
// and the forces the game put on every body for the step are noted; the
// copies take the same step from the noted states (set untimed), in the
// same frame, one step before the engine's and the next after it (so
// neither side always finds the other's warm caches), each side timed per
// step alike (`raw_physics_us`), with the ratio of the engine's physics
// step to it (`physics_ratio`). `frame_us` leaves the reference's part out
// (but for the clock reads around it). Left to themselves the copies drift
// apart (no water or wind pushes them, no bird flies), fall asleep, and
// the reference times a quieter scene than the engine's. A place is set
// only where a copy is more than a hundredth of a unit or a thousandth of
// a radian off its body's noted place, as where the game moved a body
// itself (a set transform moves a body's proxies, as the game's move did
// in the engine's world): `raw_moves` counts these per frame, and
// `raw_drift` says how far apart the two ended (physics units). Contacts
// with the water are switched off before the solver, as the water does in
// the game. Each side's awake bodies and touching contacts after the last
// step are printed (`awake`, `raw_awake`, `touching`, `raw_touching`).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include "BenchSupport.h"
#include "support/EngineFrameClock.h"
#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/environment/Water.h"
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

// The engine's bodies copied into a world of their own: types, places,
// speeds, damping and flags, and every fixture's shape and material.
// Joints are not copied (the stretch holds none that move).
// Lets bodies through the water, as the water component does in the game.
class StretchWaterListener : public b2ContactListener {
public:
    static constexpr uintptr_t waterMark = 1;
    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        if (contact->GetFixtureA()->GetUserData().pointer == waterMark ||
            contact->GetFixtureB()->GetUserData().pointer == waterMark)
            contact->SetEnabled(false);
    }
};

// The force and torque a body holds for its next step, which b2Body keeps
// to itself: read through the one door the language leaves open to a
// private member, an explicit instantiation naming it.
template <class Tag> struct StretchPrivate {
    static typename Tag::type member;
};
template <class Tag> typename Tag::type StretchPrivate<Tag>::member;
template <class Tag, typename Tag::type M> struct StretchOpen {
    StretchOpen() { StretchPrivate<Tag>::member = M; }
    static StretchOpen instance;
};
template <class Tag, typename Tag::type M> StretchOpen<Tag, M> StretchOpen<Tag, M>::instance;
struct StretchForceTag {
    using type = b2Vec2 b2Body::*;
};
struct StretchTorqueTag {
    using type = float b2Body::*;
};
template struct StretchOpen<StretchForceTag, &b2Body::m_force>;
template struct StretchOpen<StretchTorqueTag, &b2Body::m_torque>;

// What the engine's step starts from for one body, beyond its place.
struct StretchBodyState {
    b2Vec2 position;
    f32 angle;
    b2Vec2 force;
    f32 torque;
    b2Vec2 velocity;
    f32 angularVelocity;
    f32 linearDamping;
    f32 angularDamping;
    f32 gravityScale;
    bool awake;
};

struct RawStretchWorld {
    b2World world{b2Vec2(0.0f, 0.0f)};
    StretchWaterListener water;
    // Each engine body beside its copy.
    std::vector<std::pair<b2Body*, b2Body*>> twins;
    b2World* engineWorld = nullptr;
    explicit RawStretchWorld(b2World& from) : engineWorld(&from) {
        world.SetContactListener(&water);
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
                if (isWater(body)) fixtureDef.userData.pointer = StretchWaterListener::waterMark;
                copy->CreateFixture(&fixtureDef);
            }
            // Bodies whose fixtures have no density keep the engine's mass.
            b2MassData mass;
            body->GetMassData(&mass);
            if (def.type == b2_dynamicBody) copy->SetMassData(&mass);
            twins.emplace_back(body, copy);
        }
    }
    static bool isWater(b2Body* body) {
        const auto* owner = reinterpret_cast<Box2dBody*>(body->GetUserData().pointer);
        return owner && owner->getNode() && owner->getNode()->getComponent<TulvarGames::Water>();
    }
    // Places set by follow().
    u32 moves = 0;
    // Whether the engine still holds the bodies the copies were made of.
    bool following() const { return engineWorld->GetBodyCount() == static_cast<int>(twins.size()); }
    // Notes every engine body's state (no allocation while room is left).
    bool note(std::vector<StretchBodyState>& out) const {
        if (out.size() + twins.size() > out.capacity()) return false;
        for (const auto& [from, to] : twins)
            out.push_back(StretchBodyState{from->GetPosition(), from->GetAngle(),
                                           from->*StretchPrivate<StretchForceTag>::member,
                                           from->*StretchPrivate<StretchTorqueTag>::member,
                                           from->GetLinearVelocity(), from->GetAngularVelocity(),
                                           from->GetLinearDamping(), from->GetAngularDamping(),
                                           from->GetGravityScale(), from->IsAwake()});
        return true;
    }
    // Gives every copy the noted state of its engine body.
    void follow(const StretchBodyState* states) {
        for (std::size_t i = 0; i < twins.size(); ++i) {
            b2Body* to = twins[i].second;
            const StretchBodyState& noted = states[i];
            if (b2Distance(noted.position, to->GetPosition()) > 0.01f || std::fabs(noted.angle - to->GetAngle()) > 0.001f) {
                to->SetTransform(noted.position, noted.angle);
                ++moves;
            }
            if (to->GetType() == b2_staticBody) continue;
            to->SetLinearDamping(noted.linearDamping);
            to->SetAngularDamping(noted.angularDamping);
            to->SetGravityScale(noted.gravityScale);
            to->SetLinearVelocity(noted.velocity);
            to->SetAngularVelocity(noted.angularVelocity);
            to->SetAwake(noted.awake);
            to->ApplyForceToCenter(noted.force, false);
            to->ApplyTorque(noted.torque, false);
        }
    }
    // The largest distance between an engine body and its copy.
    f32 drift() const {
        f32 largest = 0.0f;
        for (const auto& [from, to] : twins) largest = std::max(largest, b2Distance(from->GetPosition(), to->GetPosition()));
        return largest;
    }
};

// Touching contacts and awake dynamic bodies of a world.
struct StretchCensus {
    int touching = 0;
    int awake = 0;
    explicit StretchCensus(b2World& world) {
        for (b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext())
            touching += contact->IsTouching() ? 1 : 0;
        for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
            awake += body->GetType() == b2_dynamicBody && body->IsAwake() ? 1 : 0;
    }
};

// Where a frame's allocations and time go, by the engine's frame steps.
struct StretchTally {
    bool counting = false;
    double physicsSeconds = 0.0;
    // The reference whose bodies' states are noted while counting, step
    // by step.
    RawStretchWorld* raw = nullptr;
    std::vector<StretchBodyState> noted;
    bool rawLost = false;
    double rawSeconds = 0.0;
    // The reference's whole part of the frames, left out of frame_us.
    double rawPartSeconds = 0.0;
    u32 stepCount = 0;
    // The step lengths of the counted frames, kept without allocating
    // while counting (room for more steps than a frame can take).
    std::vector<f32> physicsSteps;
    // Allocations by step: the update phases by their bit, then the rest.
    enum Where { physics = 32, actions, nodes, states, tasks, cameras, sound, places };
    unsigned long long allocations[places] = {};
    void add(int where, unsigned long long count) {
        if (counting) allocations[where] += count;
    }
    static std::string name(int where) {
        static const char* const others[] = {"physics", "actions", "nodes", "states", "tasks", "cameras", "sound"};
        return where < physics ? "phase" + std::to_string(1u << where) : others[where - physics];
    }
};

// The program's frame loop without its window, each step's allocations
// tallied while counting.
class StretchServices : public KestraneTest::ClockOnlyEngineServices {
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
        const bool reference = tally.counting && tally.raw && !tally.rawLost;
        const bool referenceFirst = tally.stepCount++ % 2 == 0;
        if (reference) {
            const double partStart = threadSeconds();
            tally.noted.clear();
            tally.rawLost = !tally.raw->following() || !tally.raw->note(tally.noted);
            if (referenceFirst && !tally.rawLost) referenceStep(dt);
            tally.rawPartSeconds += threadSeconds() - partStart;
        }
        engineStep(dt);
        if (reference && !referenceFirst && !tally.rawLost) {
            const double partStart = threadSeconds();
            referenceStep(dt);
            tally.rawPartSeconds += threadSeconds() - partStart;
        }
    }
    void referenceStep(f32 dt) {
        tally.raw->follow(tally.noted.data());
        const double start = threadSeconds();
        tally.raw->world.Step(dt, Box2dManager::velocityIterations(), Box2dManager::positionIterations());
        tally.rawSeconds += threadSeconds() - start;
    }
    void engineStep(f32 dt) {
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
    // The sound manager's frame, as the program's: it takes back the
    // channels that finished, so a sound that plays again finds its handle
    // free instead of adding one for every play.
    void updateSound() override {
        counted(StretchTally::sound, [] { SoundManager::instance().update(); });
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
        tally.raw = &raw;
        bodies = world->GetBodyCount();
        tally.physicsSteps.reserve(stretchMeasuredFrames * 16);
        tally.noted.reserve(raw.twins.size());
        tally.counting = true;
        const unsigned long long before = allocationCount();
        const double start = threadSeconds();
        for (int i = 0; i < stretchMeasuredFrames; ++i) stretch.frame();
        frameSeconds = threadSeconds() - start - tally.rawPartSeconds;
        frameAllocations = allocationCount() - before;
        tally.counting = false;
        tally.raw = nullptr;
        if (tally.rawLost) {
            state.SkipWithError("the engine's bodies changed: the reference lost them");
            return;
        }
        const double rawSeconds = tally.rawSeconds;
        const StretchCensus engineCensus(*world), rawCensus(raw.world);
        awake = engineCensus.awake;
        state.counters["raw_drift"] = raw.drift();
        state.counters["raw_moves"] = static_cast<double>(raw.moves) / stretchMeasuredFrames;
        state.counters["raw_awake"] = rawCensus.awake;
        state.counters["touching"] = engineCensus.touching;
        state.counters["raw_touching"] = rawCensus.touching;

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
