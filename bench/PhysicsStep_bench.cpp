// A pyramid of 820 boxes (40 rows) on a static ground, stepped at 1/180 s
// with 6 velocity and 6 position iterations, without continuous collision
// or sub-stepping: once through the engine's physics world (its step,
// contact filter and listener, nodes whose body components follow their
// bodies in update phase 16 after every step, and fixtures owned by
// components built from paths) and once in a bare b2World with the same
// bodies: the same polygons (made from the same four points), positions,
// density, friction and restitution, created in the same order.
//
// PyramidStep/engine and PyramidStep/raw time single steps of a pyramid
// that settles as it goes; PyramidRatio runs both over the same number of
// steps from a fresh pyramid and reports the time per step of each and
// their ratio (engine / raw), in processor time, and, after those steps,
// each side's touching contacts and awake bodies and whether every body
// of the two ended at the same place (`same_positions`): a mismatch shows
// the two no longer simulate the same pyramid.
#include <ctime>
#include <memory>
#include <type_traits>
#include <vector>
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
#include "Kestrane/GameEnums.h"

namespace {

using namespace TUL;

constexpr int rows = 40;
constexpr f32 half = 0.5f;
constexpr f32 stepLength = 1.0f / 180.0f;
constexpr int measuredSteps = 720;
// What the boxes and the ground are made of, on both sides.
constexpr f32 boxDensity = 1.0f;
constexpr f32 friction = 0.2f;
constexpr f32 restitution = 0.0f;
constexpr f32 groundHalfWidth = 100.0f;
const V2f groundPosition(0.0f, -0.5f);

// The four corners of a box of the half sizes, in the order of the
// engine's rectangular path.
void boxPoints(V2f halfSize, b2Vec2 points[4]) {
    points[0].Set(-halfSize.x, -halfSize.y);
    points[1].Set(halfSize.x, -halfSize.y);
    points[2].Set(halfSize.x, halfSize.y);
    points[3].Set(-halfSize.x, halfSize.y);
}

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
        world.SetAllowSleeping(true);
        addBody(b2_staticBody, groundPosition, V2f(groundHalfWidth, half), 0.0f);
        forEachBox([this](f32 x, f32 y) { addBody(b2_dynamicBody, V2f(x, y), V2f(half, half), boxDensity); });
    }
    void addBody(b2BodyType type, V2f position, V2f halfSize, f32 density) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(position.x, position.y);
        b2Body* body = world.CreateBody(&def);
        b2Vec2 points[4];
        boxPoints(halfSize, points);
        b2PolygonShape box;
        box.Set(points, 4);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = density;
        fixture.friction = friction;
        fixture.restitution = restitution;
        body->CreateFixture(&fixture);
    }
    void step() { world.Step(stepLength, 6, 6); }
};

// A fixture component built from a rectangular path on the node, in the
// first category and meeting all, as a level's boxes are; the contact filter
// reads its fourth word on every pair.
void addSquareFixture(Node* node, V2f halfSize, f32 density) {
    auto* path = static_cast<Path*>(node->addComponent(Path::s_componentType.id, nullptr));
    Path::Def points;
    b2Vec2 corners[4];
    boxPoints(halfSize, corners);
    for (const b2Vec2& corner : corners)
        points.points.push_back(V2f(corner.x, corner.y));
    path->readDef(&points, true);
    auto* fixture = static_cast<Box2dFixture*>(node->addComponent(Box2dFixture::s_componentType.id, nullptr));
    Box2dFixture::Def def;
    def.density = density;
    def.friction = friction;
    def.restitution = restitution;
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
        TulvarGames::registerGameEnums();
        Box2dManager::init();
        Box2dManager::setContinuousPhysics(false);
        Box2dManager::setSubStepping(false);
        Node* ground = Node::create("ground", Symbol());
        ground->setPosition(groundPosition);
        Box2dBody::Def groundDef;
        groundDef.bodyType = b2_staticBody;
        auto* body = static_cast<Box2dBody*>(ground->addComponent(Box2dBody::s_componentType.id, nullptr));
        body->readDef(&groundDef, true);
        ground->raiseComponentStage(body);
        addSquareFixture(ground, V2f(groundHalfWidth, half), 0.0f);
        forEachBox([](f32 x, f32 y) {
            Node* node = Node::create(nullptr, Symbol());
            node->setPosition(V2f(x, y));
            // A dynamic body from the default definition, at its node.
            NodeUtils::addComponent(node, Box2dBody::s_componentType.id);
            addSquareFixture(node, V2f(half, half), boxDensity);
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

// What a world looks like after the steps.
struct Outcome {
    int touchingContacts = 0;
    int awakeBodies = 0;
    std::vector<b2Vec2> positions;
    std::vector<float> angles;
};

Outcome outcomeOf(b2World& world) {
    Outcome outcome;
    for (b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext())
        outcome.touchingContacts += contact->IsTouching() ? 1 : 0;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody && body->IsAwake())
            ++outcome.awakeBodies;
        outcome.positions.push_back(body->GetPosition());
        outcome.angles.push_back(body->GetAngle());
    }
    return outcome;
}

bool samePlaces(const Outcome& a, const Outcome& b) {
    if (a.positions.size() != b.positions.size())
        return false;
    for (std::size_t i = 0; i < a.positions.size(); ++i)
        if (a.positions[i].x != b.positions[i].x || a.positions[i].y != b.positions[i].y ||
            a.angles[i] != b.angles[i])
            return false;
    return true;
}

template <class P> double secondsPerStep(Outcome& outcome) {
    P pyramid;
    const double start = processSeconds();
    for (int i = 0; i < measuredSteps; ++i) pyramid.step();
    const double seconds = (processSeconds() - start) / measuredSteps;
    if constexpr (std::is_same_v<P, RawPyramid>)
        outcome = outcomeOf(pyramid.world);
    else
        outcome = outcomeOf(*Box2dManager::world());
    return seconds;
}

void PyramidRatio(benchmark::State& state) {
    double engine = 0.0;
    double raw = 0.0;
    Outcome engineOutcome, rawOutcome;
    for (auto _ : state) {
        raw += secondsPerStep<RawPyramid>(rawOutcome);
        engine += secondsPerStep<EnginePyramid>(engineOutcome);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_us_per_step"] = engine / runs * 1e6;
    state.counters["raw_us_per_step"] = raw / runs * 1e6;
    state.counters["ratio"] = raw > 0.0 ? engine / raw : 0.0;
    state.counters["engine_touching"] = engineOutcome.touchingContacts;
    state.counters["raw_touching"] = rawOutcome.touchingContacts;
    state.counters["engine_awake"] = engineOutcome.awakeBodies;
    state.counters["raw_awake"] = rawOutcome.awakeBodies;
    state.counters["same_positions"] = samePlaces(engineOutcome, rawOutcome) ? 1.0 : 0.0;
}

} // namespace

BENCHMARK(PyramidStepEngine)->Name("PyramidStep/engine")->Iterations(measuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PyramidStepRaw)->Name("PyramidStep/raw")->Iterations(measuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PyramidRatio)->Iterations(3)->Unit(benchmark::kMillisecond);
