// A pyramid of 820 boxes (40 rows) on a static ground, stepped at 1/180 s
// with 6 velocity and 6 position iterations: once through the engine's
// physics world (its step, contact filter and listener, nodes whose body
// components follow their bodies in update phase 16 after every step, and
// fixtures owned by components) and once in a bare b2World with the same
// bodies.
//
// PyramidStep/engine and PyramidStep/raw time single steps of a pyramid
// that settles as it goes; PyramidRatio runs both over the same number of
// steps from a fresh pyramid and reports the time per step of each and
// their ratio (engine / raw), in processor time.
#include <ctime>
#include <memory>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/motion/Path.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/properties/SubsystemEnums.h"

namespace {

using namespace TUL;

constexpr int rows = 40;
constexpr f32 half = 0.5f;
constexpr f32 stepLength = 1.0f / 180.0f;
constexpr int measuredSteps = 720;

// Box centres of the pyramid, bottom row first.
template <class F> void forEachBox(F place) {
    for (int row = 0; row < rows; ++row) {
        const int count = rows - row;
        const f32 y = half + row * 2.0f * half;
        const f32 x0 = -count * half + half;
        for (int i = 0; i < count; ++i)
            place(x0 + i * 2.0f * half, y);
    }
}

struct RawPyramid {
    b2World world{b2Vec2(0.0f, -9.81f)};
    RawPyramid() {
        world.SetContinuousPhysics(false);
        world.SetSubStepping(false);
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(100.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
        ground->CreateFixture(&groundShape, 0.0f);
        forEachBox([this](f32 x, f32 y) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(x, y);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(half, half);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            body->CreateFixture(&fixture);
        });
    }
    void step() { world.Step(stepLength, 6, 6); }
};

// A fixture component built from a rectangular path on the node, in the
// first category and meeting all, as a level's boxes are; the contact filter
// reads its fourth word on every pair.
void addSquareFixture(Node* node, V2f half, f32 density) {
    auto* path = static_cast<Path*>(node->addComponent(Path::s_componentType.id, nullptr));
    Path::Def points;
    points.points = {V2f(-half.x, -half.y), V2f(half.x, -half.y), V2f(half.x, half.y), V2f(-half.x, half.y)};
    path->readDef(&points, true);
    auto* fixture = static_cast<Box2dFixture*>(node->addComponent(Box2dFixture::s_componentType.id, nullptr));
    Box2dFixture::Def def;
    def.density = density;
    fixture->readDef(&def, false);
    fixture->setCollisionCategoryBits(1);
    fixture->setCollisionMaskBits(0xFFFF);
    fixture->setInitStage(2);
}

struct EnginePyramid {
    EnginePyramid() {
        registerPredefinedSymbols();
        SceneState::setLoadState(SceneState::Loading);
        runInitCallbacks();
        ComponentManager::init();
        ComponentManager::setExpectedCount(Box2dBody::s_componentType.id, 1000);
        ComponentManager::setExpectedCount(Box2dFixture::s_componentType.id, 1000);
        ComponentManager::setExpectedCount(Path::s_componentType.id, 1000);
        ComponentManager::initPools();
        Node::initPool(2000);
        SubsystemEnums::registerGameEnums();
        Box2dManager::init();
        Node* ground = Node::create("ground", Symbol());
        ground->setPosition(V2f(0.0f, -0.5f));
        Box2dBody::Def groundDef;
        groundDef.bodyType = b2_staticBody;
        auto* body = static_cast<Box2dBody*>(ground->addComponent(Box2dBody::s_componentType.id, nullptr));
        body->readDef(&groundDef, true);
        ground->raiseComponentStage(body);
        addSquareFixture(ground, V2f(100.0f, 0.5f), 0.0f);
        forEachBox([](f32 x, f32 y) {
            Node* node = Node::create(nullptr, Symbol());
            node->setPosition(V2f(x, y));
            // A dynamic body from the default definition, at its node.
            NodeUtils::addComponent(node, Box2dBody::s_componentType.id);
            addSquareFixture(node, V2f(half, half), 1.0f);
        });
    }
    ~EnginePyramid() {
        Node::destroyAll();
        Box2dManager::shutdown();
        EventManager::instance().clear();
    }
    void step() {
        Box2dManager::step(stepLength);
        ComponentManager::update(UpdatePhase::FixedPostPhysics);
    }
};

void PyramidStepEngine(benchmark::State& state) {
    EnginePyramid pyramid;
    for (auto _ : state) pyramid.step();
    state.counters["bodies"] = Box2dManager::world()->GetBodyCount();
}

void PyramidStepRaw(benchmark::State& state) {
    RawPyramid pyramid;
    for (auto _ : state) pyramid.step();
    state.counters["bodies"] = pyramid.world.GetBodyCount();
}

// Processor time of this process: on a shared machine wall time says more
// about the neighbours than about the step.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class P> double secondsPerStep() {
    P pyramid;
    const double start = processSeconds();
    for (int i = 0; i < measuredSteps; ++i) pyramid.step();
    return (processSeconds() - start) / measuredSteps;
}

void PyramidRatio(benchmark::State& state) {
    double engine = 0.0;
    double raw = 0.0;
    for (auto _ : state) {
        raw += secondsPerStep<RawPyramid>();
        engine += secondsPerStep<EnginePyramid>();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_us_per_step"] = engine / runs * 1e6;
    state.counters["raw_us_per_step"] = raw / runs * 1e6;
    state.counters["ratio"] = raw > 0.0 ? engine / raw : 0.0;
}

} // namespace

BENCHMARK(PyramidStepEngine)->Name("PyramidStep/engine")->Iterations(measuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PyramidStepRaw)->Name("PyramidStep/raw")->Iterations(measuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PyramidRatio)->Iterations(3)->Unit(benchmark::kMillisecond);
