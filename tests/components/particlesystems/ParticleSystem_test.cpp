// The CPU particle system: its quota, its controls, the emission in every
// spawn shape and the ageing of its particles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/fluid/ForceGrid.h"
#include "components/motion/Path.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "graphics/Camera2D.h"
#include "resources/ForceGridResource.h"
#include <tinyxml.h>

namespace KestraneTest {
namespace {

using TUL::ParticleSystem;

// Drives a particle system through its public interface and checks quota, emission, placement and
// ageing against numbers worked out by hand. Typically a test fills a Def, lets system() put a
// component on the shared node and take it to stage 4, then advances it with particleSteps: one
// camera test followed by fixed steps of 1/180 s. Live particles are read straight from the array,
// in slots 0 to particleCount() - 1. Tests that loop over several set-ups remove the component at
// the end of a pass, because the node is shared between passes.
class ParticleSystemTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        // A fixed seed makes the random draws repeat from run to run, which the statistical bounds
        // further down (more than 30 hits, 80 to 220 particles) rely on.
        TUL::setRandomSeed(20261219u);
        node = make("emitter");
        node->setLayer(21);
    }
    void TearDown() override {
        // The global grid outlives a single test, so it is cleared here; otherwise a later test
        // that expects no grid could still find one.
        ForceGrid::setGlobal(nullptr);
        NodeFixture::TearDown();
        camera.reset();
    }
    ParticleSystem* system(const ParticleSystem::Def& def) { return addParticleComponent<ParticleSystem>(node, def); }

    // A camera "camera1" over (-50, -50) to (50, 50).
    void addCamera() {
        // The camera list takes a raw pointer while the fixture keeps ownership, so the camera has
        // to stay alive for as long as systems may test their visibility against the list.
        camera = std::make_unique<Camera2D>("camera1");
        camera->viewBounds = V4f(-50.0f, -50.0f, 50.0f, 50.0f);
        camera->halfViewportPixelSize = V2f(640.0f, 360.0f);
        RenderManager::instance().cameraList().push_back(camera.get());
    }

    Node* node = nullptr;
    std::unique_ptr<Camera2D> camera;
};

// The quota is rate in force times span, plus one. The span is lifetime plus range, cut to the
// duration if that is shorter: 10 * (1 + 0.5) + 1 = 16, and 30 * 0.5 + 1 = 16 for a two-second
// life with a duration of 0.5. The product is capped at 300, so a rate of 1000 over one second
// becomes 300 and the quota 301.
TEST_F(ParticleSystemTest, QuotaFollowsRateLifetimeAndDuration) {
    struct Row {
        const char* what;
        f32 rate, lifetime, range, duration;
        i32 quota;
        // The rate after the cap, as opposed to the requested one in rate. The system keeps both:
        // emissionRate() gives this one and savedEmissionRate() the request.
        f32 rateInForce;
    } rows[] = {
        {"the defaults", 30.0f, 1.0f, 0.0f, 0.0f, 31, 30.0f},
        {"a rate past the cap", 1000.0f, 1.0f, 0.0f, 0.0f, 301, 300.0f},
        {"a duration shorter than a life", 30.0f, 2.0f, 0.0f, 0.5f, 16, 30.0f},
        {"endless particles count one second", 30.0f, 0.0f, 0.0f, 0.0f, 31, 30.0f},
        {"lifetime 0 with a range", 30.0f, 0.0f, 2.0f, 0.0f, 61, 30.0f},
        {"the range lengthens the span", 10.0f, 1.0f, 0.5f, 0.0f, 16, 10.0f},
        {"rate 0", 0.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParticleSystem::Def def = particleDef();
        def.emissionRate = row.rate;
        def.lifetime = row.lifetime;
        def.lifetimeRange = row.range;
        def.duration = row.duration;
        ParticleSystem* made = system(def);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(row.quota, made->quota());
        EXPECT_FLOAT_EQ(row.rateInForce, made->emissionRate());
        EXPECT_FLOAT_EQ(row.rate, made->savedEmissionRate());
        // The slots may outnumber the quota, so the array size is only bounded from below.
        EXPECT_GE(made->slotCount(), static_cast<u32>(made->quota()));
        // The Def written back carries the rate in force.
        std::unique_ptr<Component::Def> written(made->createDef());
        EXPECT_FLOAT_EQ(row.rateInForce, static_cast<ParticleSystem::Def*>(written.get())->emissionRate);
        node->removeComponent(made, true);
    }
}

// What a level file says reaches the system through the Def's properties,
// enumerations by name.
TEST_F(ParticleSystemTest, ALevelElementSetsTheSystemUpByItsPropertyNames) {
    TiXmlDocument document;
    document.Parse("<ParticleSystem size='4 2' emissionRate='1000' shape='CircleRim' forceType='dynamicForce' "
                   "color='0.5 0.25 1 1' lifetime='2' startEventName='psFromTheLevel' keepOrder='true' "
                   "forceSpawnThreshold='0.5' scale='3 4'/>");
    ASSERT_NE(nullptr, document.RootElement());
    auto* made = addTo<ParticleSystem>(node);
    // Takes the place of readDef in addParticleComponent; the stages after it are then run by
    // hand, because the quota and the rate in force are worked out from the loaded values.
    made->loadDef(document.RootElement());
    made->setInitStage(2);
    made->setInitStage(3);
    EXPECT_EQ(V2f(4.0f, 2.0f), made->size());
    EXPECT_EQ(TUL::Geometry::CircleRim, made->shape);
    EXPECT_EQ(TUL::ForceType::dynamicForce, made->forceType);
    EXPECT_EQ(color4f(0.5f, 0.25f, 1.0f, 1.0f), made->color);
    EXPECT_EQ(V2f(3.0f, 4.0f), made->scale);
    EXPECT_TRUE(made->keepOrder);
    EXPECT_FLOAT_EQ(0.5f, made->forceSpawnThreshold);
    EXPECT_FLOAT_EQ(1000.0f, made->savedEmissionRate());
    // The cap of 300 particles is spread over the two-second life: 300 / 2 = 150 per second, which
    // gives the quota 150 * 2 + 1 = 301.
    EXPECT_FLOAT_EQ(150.0f, made->emissionRate());
    EXPECT_EQ(301, made->quota());
    // Naming a start event is enough to hold emission back; the element itself says nothing about
    // enabled.
    EXPECT_FALSE(made->enabled());
    EXPECT_EQ(Symbol("psFromTheLevel"), made->startEventName());
    // The live properties read the same values.
    i32 quota = 0;
    ASSERT_TRUE(node->getComponentProperty("ParticleSystem", "quota", &quota));
    EXPECT_EQ(301, quota);
    f32 rate = 0.0f;
    ASSERT_TRUE(node->getComponentProperty("ParticleSystem", "emissionRate", &rate));
    EXPECT_FLOAT_EQ(150.0f, rate);
}

TEST_F(ParticleSystemTest, AnEndedDurationSpawnsNothingUntilAReset) {
    ParticleSystem::Def def = particleDef();
    def.lifetime = 2.0f;
    def.duration = 0.5f;
    ParticleSystem* made = system(def);
    ASSERT_EQ(16, made->quota());
    // 95 steps are about 0.53 s, just past the duration of 0.5 s. With the 80 that follow the
    // total is about 0.97 s, still short of the two-second lifetime, so a changed count could only
    // come from a new spawn.
    particleSteps(made, 95);
    const i32 spawned = made->particleCount();
    EXPECT_GT(spawned, 10);
    EXPECT_FALSE(made->isEmitting());
    particleSteps(made, 80);
    EXPECT_EQ(spawned, made->particleCount());
    made->resetEmission();
    EXPECT_EQ(0, made->particleCount());
    EXPECT_TRUE(made->isEmitting());
    // A reset restarts the duration as well as dropping the particles, and the first step after it
    // spawns one particle just as in a fresh system.
    particleSteps(made, 1);
    EXPECT_EQ(1, made->particleCount());
}

// The quota formula still yields 1 at rate 0, so a burst that merely filled the quota would leave
// one particle here. Rate 0 has to suppress the burst separately.
TEST_F(ParticleSystemTest, RateZeroEmitsNothingNotEvenItsBurst) {
    ParticleSystem::Def def = particleDef();
    def.emissionRate = 0.0f;
    def.burst = true;
    ParticleSystem* made = system(def);
    EXPECT_EQ(0, made->particleCount());
    particleSteps(made, 200);
    EXPECT_EQ(0, made->particleCount());
}

TEST_F(ParticleSystemTest, BurstFillsTheQuotaAtOnceThenTheRateTakesOver) {
    ParticleSystem::Def def = particleDef();
    def.burst = true;
    ParticleSystem* made = system(def);
    // Emitted at stage 2, before any step, enabled or in view or not.
    EXPECT_EQ(31, made->particleCount());
    EXPECT_FALSE(made->burstPending());
    // 100 steps are about 0.56 s, within the one-second lifetime: the quota stays full, and
    // nothing can be added although the rate keeps running.
    particleSteps(made, 100);
    EXPECT_EQ(31, made->particleCount());
    // All die together after a second; the budget the rate saved up while
    // the quota was full is spent at once.
    particleSteps(made, 81);
    EXPECT_GT(made->particleCount(), 25);
    for (i32 i = 0; i < made->particleCount(); ++i)
        EXPECT_LT(made->particles()[i].age, 0.02f);
}

// Quotas in this test follow rate * span + 1: 20 * 1 + 1 = 21, then 20 * 5 + 1 = 101, then 20 *
// 0.5 + 1 = 11. Only the step to 101 needs more slots than there are, and that is the one that
// costs the live particles.
TEST_F(ParticleSystemTest, ASetterThatGrowsTheArrayEmptiesTheSystem) {
    ParticleSystem* made = system(particleDef());
    particleSteps(made, 60);
    const i32 live = made->particleCount();
    ASSERT_GT(live, 5);
    // Smaller quotas reuse the slots there are: the particles stay.
    made->setEmissionRate(20.0f);
    EXPECT_EQ(21, made->quota());
    EXPECT_EQ(live, made->particleCount());
    made->setLifetime(5.0f);
    EXPECT_EQ(101, made->quota());
    EXPECT_EQ(0, made->particleCount());
    particleSteps(made, 30);
    ASSERT_GT(made->particleCount(), 0);
    // Shrinks the quota from 101 to 11. Thirty steps at 20 per second have spawned only a handful,
    // so the live particles fit under the new quota.
    made->setDuration(0.5f);
    EXPECT_EQ(11, made->quota());
    EXPECT_GT(made->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SwitchingEmissionOnEmptiesTheSystemAndOffLetsParticlesAgeOut) {
    struct Way {
        const char* what;
        // A plain function pointer is enough since the lambdas capture nothing. They return void,
        // which the ASSERT macros inside them require; a failed assertion leaves the lambda, not
        // the test.
        void (*on)(ParticleSystem*);
    } ways[] = {
        {"setEnabled", [](ParticleSystem* s) { s->setEnabled(true); }},
        {"the enable callback",
         [](ParticleSystem* s) {
             PropertyBase* enable = s->findProperty("enable");
             ASSERT_NE(nullptr, enable);
             enable->invoke(s);
         }},
        {"the enabled property",
         [](ParticleSystem* s) {
             const bool on = true;
             ASSERT_TRUE(s->getNode()->setComponentProperty("ParticleSystem", "enabled", &on));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ParticleSystem* made = system(particleDef());
        particleSteps(made, 60);
        const i32 live = made->particleCount();
        ASSERT_GT(live, 0);
        // Switching off stops spawning but leaves the living alone. The 200 steps after it are
        // about 1.1 s, longer than the one-second lifetime, so the system empties by age.
        made->applyEnabled(false);
        EXPECT_EQ(live, made->particleCount());
        EXPECT_FALSE(made->isEmitting());
        particleSteps(made, 200);
        EXPECT_EQ(0, made->particleCount());
        particleSteps(made, 30);
        way.on(made);
        EXPECT_TRUE(made->enabled());
        EXPECT_EQ(0, made->particleCount());
        particleSteps(made, 60);
        EXPECT_GT(made->particleCount(), 0);
        // Switching on a system that is already on still restarts it. The first call found an
        // empty system, so this second one, made with particles alive, is what shows that they are
        // dropped.
        way.on(made);
        EXPECT_EQ(0, made->particleCount());
        // The property way finds its component by class name on the node, so a system left over
        // from the previous pass could be the one that gets switched.
        node->removeComponent(made, true);
    }
}

TEST_F(ParticleSystemTest, AStartEventNameHoldsEmissionUntilItsGlobalEventComes) {
    ParticleSystem::Def def = particleDef();
    // The name alone keeps the system disabled after set-up, even though the Def otherwise leaves
    // emission on.
    def.startEventName = Symbol("psStartNow");
    ParticleSystem* made = system(def);
    EXPECT_FALSE(made->enabled());
    particleSteps(made, 60);
    EXPECT_EQ(0, made->particleCount());
    EventManager::instance().getEvent(Symbol("psStartNow"))->send(nullptr);
    EXPECT_TRUE(made->enabled());
    particleSteps(made, 60);
    EXPECT_GT(made->particleCount(), 0);

    // A second name: off again; either event starts it now, and a repeated
    // name subscribes once.
    made->setStartEventName(Symbol("psStartLater"));
    made->setStartEventName(Symbol("psStartLater"));
    EXPECT_FALSE(made->enabled());
    EXPECT_EQ(1u, EventManager::instance().getEvent(Symbol("psStartLater"))->listenerCount());
    EventManager::instance().getEvent(Symbol("psStartNow"))->send(nullptr);
    EXPECT_TRUE(made->enabled());
    // The event starts the system the same way as switching it on does: the particles from the
    // first start are gone.
    EXPECT_EQ(0, made->particleCount());
    made->applyEnabled(false);
    EventManager::instance().getEvent(Symbol("psStartLater"))->send(nullptr);
    EXPECT_TRUE(made->enabled());

    // Released, it hears neither.
    node->removeComponent(made, true);
    // Release has to undo both subscriptions, not just that of the current name, or a later event
    // would call into a component that has been removed.
    EXPECT_EQ(0u, EventManager::instance().getEvent(Symbol("psStartNow"))->listenerCount());
    EXPECT_EQ(0u, EventManager::instance().getEvent(Symbol("psStartLater"))->listenerCount());
}

TEST_F(ParticleSystemTest, ActiveIsEnableSwitchesEmissionInsteadOfTheComponent) {
    ParticleSystem::Def def = particleDef();
    // With this flag setActive is redirected to the emission switch: the component stays active,
    // so it keeps being stepped and its particles can age out, and activating it empties the
    // system like any other switching on.
    def.activeIsEnable = true;
    ParticleSystem* made = system(def);
    particleSteps(made, 30);
    ASSERT_GT(made->particleCount(), 0);
    made->setActive(false);
    EXPECT_TRUE(made->isActive());
    EXPECT_FALSE(made->enabled());
    made->setActive(true);
    EXPECT_TRUE(made->enabled());
    EXPECT_EQ(0, made->particleCount());

    // With the flag off, setActive acts on the component itself and leaves enabled untouched.
    // isEmitting() therefore depends on both: here enabled is still true, yet nothing is emitted.
    made->activeIsEnable = false;
    made->setActive(false);
    EXPECT_FALSE(made->isActive());
    EXPECT_TRUE(made->enabled());
    EXPECT_FALSE(made->isEmitting());
}

TEST_F(ParticleSystemTest, AFreshSystemSpawnsOneParticleInItsFirstStep) {
    ParticleSystem* made = system(particleDef());
    particleSteps(made, 1);
    EXPECT_EQ(1, made->particleCount());
    // Repeats the system's own float operations in order, so that the comparison can be exact. The
    // first spawn is on credit: one step adds 1/180 s and the particle costs 1/30 s, leaving about
    // -0.028, which takes five more steps to pay back.
    f32 expected = 0.0f;
    expected += particleStep;
    expected -= 1.0f / 30.0f;
    EXPECT_EQ(expected, made->emissionAccumulator());
    EXPECT_EQ(particleStep, made->elapsed());
    const Particle& p = made->particles()[0];
    // A particle is not aged in the step that spawns it, so its age starts at exactly 0 although a
    // whole step has elapsed.
    EXPECT_EQ(0.0f, p.age);
    EXPECT_EQ(1.0f, p.damping);
    EXPECT_EQ(0.0f, p.frame);
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 0.7f), p.color);
    EXPECT_EQ(V2f(1.0f, 1.0f), p.scale);
    EXPECT_EQ(1.0f, p.lifetime);
}

// Offsets from the node's world position, which is all of the node's
// transform that reaches a new particle: the node is turned and scaled, and
// the shapes stay in the axes of the system's size (4 x 2).
TEST_F(ParticleSystemTest, EveryShapeSpawnsInsideItsRegion) {
    node->setPosition(V2f(10.0f, 5.0f));
    node->setRotation(1.5707964f);
    node->setScale(V2f(2.0f, 3.0f));
    // The pivot (1, 0.5) lies inside the path's triangle, since 1/4 + 0.5/3 is about 0.42. The
    // triangle is convex, so a point between its outline and the pivot is inside too, which the
    // PathShape row depends on.
    node->setPivot(V2f(1.0f, 0.5f));
    auto* path = addTo<Path>(node);
    ASSERT_NE(nullptr, path);
    path->points = {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(0.0f, 3.0f)};
    path->closed = true;

    // On the segment means no sideways distance (cross product near 0) and a projection between 0
    // and 1. For (2, 1.5) on (4, 0) to (0, 3): d is (-4, 3), the cross product -6 + 6 = 0 and
    // along 12.5 / 25 = 0.5.
    auto onSegment = [](V2f p, V2f a, V2f b) {
        const V2f d = b - a;
        const f32 cross = (p.x - a.x) * d.y - (p.y - a.y) * d.x;
        const f32 along = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y);
        return std::fabs(cross) < 1e-3f && along >= -1e-4f && along <= 1.0f + 1e-4f;
    };
    // Inside the right triangle with legs 4 and 3 on the axes: (2, 1) gives 0.5 + 0.33 and passes,
    // (3, 2) gives 0.75 + 0.67 and fails. The small slack absorbs rounding on the edges.
    auto inTriangle = [](V2f p) { return p.x >= -1e-4f && p.y >= -1e-4f && p.x / 4.0f + p.y / 3.0f <= 1.0f + 1e-4f; };
    struct Row {
        TUL::Geometry::Shape shape;
        const char* what;
        std::function<bool(V2f)> inside;
    } rows[] = {
        {TUL::Geometry::Line, "Line", [](V2f o) { return std::fabs(o.x) <= 2.0f && o.y == 0.0f; }},
        {TUL::Geometry::Point, "Point", [](V2f o) { return o == V2f(0.0f, 0.0f); }},
        {TUL::Geometry::Triangle, "Triangle", [](V2f o) { return o == V2f(0.0f, 0.0f); }},
        {TUL::Geometry::Circle, "Circle",
         [](V2f o) { return (o.x / 2.0f) * (o.x / 2.0f) + o.y * o.y <= 1.0f + 1e-4f; }},
        {TUL::Geometry::CircleSquare, "CircleSquare",
         [](V2f o) { return (o.x / 2.0f) * (o.x / 2.0f) + o.y * o.y <= 1.0f + 1e-4f; }},
        {TUL::Geometry::Square, "Square", [](V2f o) { return std::fabs(o.x) <= 2.0f && std::fabs(o.y) <= 1.0f; }},
        {TUL::Geometry::CircleRim, "CircleRim",
         [](V2f o) { return std::fabs(std::sqrt(o.x * o.x + o.y * o.y) - 2.0f) < 1e-4f; }},
        {TUL::Geometry::Path, "Path",
         [&](V2f o) {
             return onSegment(o, V2f(0, 0), V2f(4, 0)) || onSegment(o, V2f(4, 0), V2f(0, 3)) ||
                    onSegment(o, V2f(0, 3), V2f(0, 0));
         }},
        // Between a point of the outline and the pivot (inside the triangle).
        {TUL::Geometry::PathShape, "PathShape", inTriangle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParticleSystem::Def def = particleDef();
        def.size = V2f(4.0f, 2.0f);
        def.shape = row.shape;
        // 299 * 1 + 1 makes a quota of 300, just within the cap, and the burst fills it without
        // any step, so the positions are read as they were spawned.
        def.emissionRate = 299.0f;
        def.burst = true;
        ParticleSystem* made = system(def);
        ASSERT_EQ(300, made->particleCount());
        int wrong = 0;
        int closing = 0;
        for (i32 i = 0; i < made->particleCount(); ++i) {
            const V2f offset = made->particles()[i].position - V2f(10.0f, 5.0f);
            if (!row.inside(offset)) {
                // Reports the first three bad offsets only; the total is checked once after the
                // loop.
                if (++wrong < 4)
                    ADD_FAILURE() << "offset " << offset.x << " " << offset.y;
            }
            // Counts points on the segment from (0, 3) back to (0, 0). The margins in y leave out
            // its two ends, which belong to the other segments as well.
            closing += offset.x == 0.0f && offset.y > 0.01f && offset.y < 2.99f;
        }
        EXPECT_EQ(0, wrong);
        if (row.shape == TUL::Geometry::Path) {
            // The closing segment of a closed path takes its share.
            EXPECT_GT(closing, 30);
        }
        node->removeComponent(made, true);
    }
}

TEST_F(ParticleSystemTest, PathShapesWithoutPointsPlaceAtTheOrigin) {
    node->setPosition(V2f(3.0f, 4.0f));
    for (bool withPath : {false, true}) {
        SCOPED_TRACE(withPath ? "a path without points" : "no path");
        Path* path = withPath ? addTo<Path>(node) : nullptr;
        for (auto shape : {TUL::Geometry::Path, TUL::Geometry::PathShape}) {
            ParticleSystem::Def def = particleDef();
            def.shape = shape;
            ParticleSystem* made = system(def);
            // Slots that held particles elsewhere: none of that shows.
            for (u32 i = 0; i < made->slotCount(); ++i)
                made->particles()[i].position = V2f(99.0f, 99.0f);
            // 20 steps at 30 per second spawn a few particles. Failing to find a path does not
            // fail the placement: particles still appear, at the node's world position.
            particleSteps(made, 20);
            ASSERT_GT(made->particleCount(), 0);
            for (i32 i = 0; i < made->particleCount(); ++i)
                EXPECT_EQ(V2f(3.0f, 4.0f), made->particles()[i].position);
            node->removeComponent(made, true);
        }
        if (path)
            node->removeComponent(path, true);
    }
}

TEST_F(ParticleSystemTest, ForcegridShapeLaunchesWithTheGridsForceAndSkipsWeakCells) {
    ParticleSystem::Def def = particleDef();
    def.shape = TUL::Geometry::Forcegrid;
    def.size = V2f(4.0f, 2.0f);
    def.mass = 2.0f;
    def.emissionRate = 299.0f;
    // Without a grid every placement fails.
    ParticleSystem* alone = system(def);
    particleSteps(alone, 60);
    EXPECT_EQ(0, alone->particleCount());
    node->removeComponent(alone, true);

    Node* gridNode = make("forceGrid");
    auto* grid = addTo<ForceGrid>(gridNode);
    ASSERT_NE(nullptr, grid);
    // 2 x 2 cells of edge 4 centred on the origin: column 0 holds x < 0.
    grid->cellSize = 4.0f;
    grid->columns = grid->rows = 2;
    grid->originOffset = V2f(2.0f, 2.0f);
    grid->cells.assign(4, ForceGrid::Cell());
    // Strong wind on the left half, a breeze under the threshold on the right.
    grid->cells[0].staticForce = grid->cells[2].staticForce = V2f(3.0f, 4.0f);
    grid->cells[1].staticForce = grid->cells[3].staticForce = V2f(0.5f, 0.0f);
    ParticleSystem* made = system(def);
    ASSERT_NE(nullptr, made->forceGrid());
    // About 300 attempts in 180 steps; those in the right half fail.
    particleSteps(made, 180);
    // About half of the 300 attempts land on the left, so some 150 particles are expected, and the
    // bounds leave room for chance. The 180 steps last one lifetime, so hardly any has had time to
    // die.
    ASSERT_GT(made->particleCount(), 80);
    EXPECT_LT(made->particleCount(), 220);
    for (i32 i = 0; i < made->particleCount(); ++i) {
        const Particle& p = made->particles()[i];
        EXPECT_LT(p.position.x, 0.0f);
        EXPECT_EQ(2.0f, p.mass);
        // The launch velocity is the cell's force times the particle's mass: (3, 4) * 2 = (6, 8).
        // The rotation stays 0 and does not follow that direction.
        EXPECT_EQ(V2f(6.0f, 8.0f), p.velocity);
        EXPECT_EQ(0.0f, p.rotation);
    }
    // A grid that went is never read.
    gridNode->removeComponent(grid, true);
    EXPECT_EQ(nullptr, made->forceGrid());
    // Drops the particles launched while the grid existed, so that the count of 0 speaks for the
    // new attempts alone.
    made->resetEmission();
    particleSteps(made, 30);
    EXPECT_EQ(0, made->particleCount());
}

TEST_F(ParticleSystemTest, CentrifugalRotationIsTheNegatedPolarAngle) {
    ParticleSystem::Def def = particleDef();
    def.shape = TUL::Geometry::CircleRim;
    def.size = V2f(4.0f, 4.0f);
    def.centrifugal = true;
    def.speed = 3.0f;
    def.emissionRate = 299.0f;
    def.burst = true;
    // Leaves out the node's position, so a particle's position is itself the offset from the
    // centre and can be used directly for the polar angle and the direction.
    def.useNodeWorldPosition = false;
    ParticleSystem* made = system(def);
    ASSERT_EQ(300, made->particleCount());
    for (i32 i = 0; i < made->particleCount(); ++i) {
        const Particle& p = made->particles()[i];
        // As angles: -180 and 180 are one direction. Within a quarter degree
        // of the x axis the turn test takes either sign of the angle.
        const f32 polar = std::atan2(p.position.y, p.position.x) * 57.295776f;
        // Wraps the sum of the two angles into -180 to 180. Rotation 180 with polar 180 gives 900,
        // then 180 after fmod, then 0. If the sign flips at a quarter degree, the sum is 0.5,
        // which the tolerance of 0.6 still admits.
        const f32 difference = std::fmod(p.rotation + polar + 540.0f, 360.0f) - 180.0f;
        EXPECT_NEAR(0.0f, difference, 0.6f) << "polar " << polar << " rotation " << p.rotation;
        // On a rim of radius 2, position / 2 is the unit vector pointing outwards, so the particle
        // flies outwards at speed 3. Only the rotation is negated, not the velocity.
        EXPECT_NEAR(p.position.x / 2.0f * 3.0f, p.velocity.x, 1e-4f);
        EXPECT_NEAR(p.position.y / 2.0f * 3.0f, p.velocity.y, 1e-4f);
    }
    node->removeComponent(made, true);

    // Offsets of length 0: the angle and its range decide.
    def.shape = TUL::Geometry::Point;
    def.angle = 30.0f;
    def.angleRange = 10.0f;
    made = system(def);
    for (i32 i = 0; i < made->particleCount(); ++i) {
        const Particle& p = made->particles()[i];
        EXPECT_GE(p.rotation, 20.0f);
        EXPECT_LE(p.rotation, 40.0f);
        EXPECT_NEAR(3.0f * std::cos(p.rotation * 0.017453292f), p.velocity.x, 1e-4f);
        EXPECT_NEAR(3.0f * std::sin(p.rotation * 0.017453292f), p.velocity.y, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, ParticlesOfLifetimeZeroNeverDie) {
    struct Row {
        f32 range;
        i32 quota;
    } rows[] = {{0.0f, 31}, {2.0f, 61}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.range);
        ParticleSystem::Def def = particleDef();
        def.lifetime = 0.0f;
        def.lifetimeRange = row.range;
        ParticleSystem* made = system(def);
        ASSERT_EQ(row.quota, made->quota());
        // 1200 steps are about 6.7 s, enough to fill even the quota of 61 at 30 per second and to
        // outlast the longest lifetime that can be drawn, 2 s.
        particleSteps(made, 1200);
        // Full, and it stays full: nobody dies, nobody is spawned.
        ASSERT_EQ(row.quota, made->particleCount());
        EXPECT_FALSE(made->isEmitting());
        for (i32 i = 0; i < made->particleCount(); ++i) {
            const Particle& p = made->particles()[i];
            // Without a range the particle's lifetime is FLT_MAX. With one it holds a drawn value
            // up to 2 s which most particles have long outlived, so it is the system's lifetime of
            // 0 that spares them, not the value in the particle.
            if (row.range == 0.0f) {
                EXPECT_EQ(FLT_MAX, p.lifetime);
            } else {
                EXPECT_GE(p.lifetime, 0.0f);
                EXPECT_LE(p.lifetime, 2.0f);
            }
        }
        node->removeComponent(made, true);
    }
}

// Every particle is tagged through its frame when it appears; each step
// every survivor is exactly one step older, the missing ones had reached
// their lifetime, and with keepOrder the chain holds exactly the live
// particles from the oldest to the newest.
TEST_F(ParticleSystemTest, EveryParticleAgesOneStepPerStepAndTheChainHoldsTheLiving) {
    for (bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "keepOrder" : "slot order");
        ParticleSystem::Def def = particleDef();
        def.emissionRate = 120.0f;
        def.lifetime = 0.2f;
        def.lifetimeRange = 0.15f;
        def.keepOrder = ordered;
        ParticleSystem* made = system(def);
        std::map<int, f32> ages, lifetimes;
        // Tags start at 1 because a frame of 0 marks a particle not seen before. Tags are needed
        // since a removal can move particles to other slots, so an index does not identify one.
        int nextTag = 1;
        for (int step = 0; step < 400; ++step) {
            particleSteps(made, 1);
            std::map<int, f32> seen;
            for (i32 i = 0; i < made->particleCount(); ++i) {
                Particle& p = made->particles()[i];
                if (p.frame == 0.0f) {
                    EXPECT_EQ(0.0f, p.age);
                    p.frame = static_cast<f32>(nextTag);
                    lifetimes[nextTag] = p.lifetime;
                    seen[nextTag++] = p.age;
                    continue;
                }
                const int tag = static_cast<int>(p.frame);
                ASSERT_EQ(1u, ages.count(tag));
                // An exact comparison: a survivor must have had the step added once, by the same
                // float addition as here.
                EXPECT_EQ(ages[tag] + particleStep, p.age);
                seen[tag] = p.age;
            }
            for (const auto& [tag, age] : ages)
                if (!seen.count(tag)) {
                    // A particle is gone in the very step in which its age reaches its lifetime,
                    // so the last age seen plus one step must cover it.
                    EXPECT_GE(age + particleStep, lifetimes[tag]);
                }
            ages = seen;
            if (!ordered)
                continue;
            // The chain: every live particle once, oldest first.
            std::vector<bool> visited(static_cast<std::size_t>(made->particleCount()), false);
            i32 at = made->head();
            i32 previous = -1;
            i32 count = 0;
            // The bound on count ends the walk even if the links form a loop; -1 marks the end of
            // the chain in both directions.
            while (at != -1 && count <= made->particleCount()) {
                ASSERT_LT(at, made->particleCount());
                ASSERT_FALSE(visited[static_cast<std::size_t>(at)]);
                visited[static_cast<std::size_t>(at)] = true;
                const Particle& p = made->particles()[at];
                EXPECT_EQ(previous, p.prev);
                if (previous != -1) {
                    EXPECT_LE(p.age, made->particles()[previous].age);
                }
                previous = at;
                at = p.next;
                ++count;
            }
            EXPECT_EQ(made->particleCount(), count);
            EXPECT_EQ(previous, made->tail());
        }
        // 400 steps at 120 per second come to about 266 spawns; the check makes sure that slots
        // were vacated and refilled many times over.
        EXPECT_GT(nextTag, 200);
        node->removeComponent(made, true);
    }
}

TEST_F(ParticleSystemTest, RemovingTheHeadTheTailAndAMiddleParticleKeepsTheChain) {
    ParticleSystem::Def def = particleDef();
    def.emissionRate = 4.0f;
    def.burst = true;
    def.keepOrder = true;
    // The burst comes at set-up even when disabled, giving 4 * 1 + 1 = 5 particles, while the step
    // below can add none that would blur the chain.
    def.enabled = false;
    ParticleSystem* made = system(def);
    ASSERT_EQ(5, made->particleCount());
    Particle* p = made->particles();
    for (i32 i = 0; i < 5; ++i) {
        EXPECT_EQ(i - 1, p[i].prev);
        EXPECT_EQ(i == 4 ? -1 : i + 1, p[i].next);
        p[i].frame = static_cast<f32>(i + 10);
    }
    // The system's lifetime is 1, so a particle's own lifetime counts, and 0 makes it die in the
    // next step. First, middle and last go in the same step, which unlinks at both ends and in
    // between.
    p[0].lifetime = p[2].lifetime = p[4].lifetime = 0.0f;
    particleSteps(made, 1);
    ASSERT_EQ(2, made->particleCount());
    // What was spawned second and fourth, renumbered into the slots they
    // now hold.
    const i32 head = made->head();
    const i32 tail = made->tail();
    ASSERT_NE(-1, head);
    ASSERT_NE(-1, tail);
    EXPECT_EQ(11.0f, p[head].frame);
    EXPECT_EQ(13.0f, p[tail].frame);
    EXPECT_EQ(-1, p[head].prev);
    EXPECT_EQ(tail, p[head].next);
    EXPECT_EQ(head, p[tail].prev);
    EXPECT_EQ(-1, p[tail].next);
}

TEST_F(ParticleSystemTest, OutOfViewEmissionStandsStillWhileParticlesStillDie) {
    addCamera();
    ParticleSystem::Def def = particleDef();
    def.needsCamera = true;
    def.size = V2f(2.0f, 2.0f);
    ParticleSystem* made = system(def);
    particleSteps(made, 60);
    ASSERT_TRUE(made->visibleToCamera);
    const i32 live = made->particleCount();
    ASSERT_GT(live, 5);

    // Far outside the view grown by 1.3 (-65 to 65).
    node->setPosition(V2f(300.0f, 0.0f));
    // The camera test at the start of particleSteps notices the new position; before it,
    // visibleToCamera still holds the old answer.
    particleSteps(made, 1);
    EXPECT_FALSE(made->visibleToCamera);
    const f32 elapsed = made->elapsed();
    const f32 accumulator = made->emissionAccumulator();
    particleSteps(made, 200);
    EXPECT_EQ(0, made->particleCount());
    // Neither the elapsed time nor the accumulator moves while out of view, so a duration is not
    // used up and no budget builds up that would burst out on return. Ageing goes on regardless:
    // 200 steps outlast the one-second lifetime.
    EXPECT_EQ(elapsed, made->elapsed());
    EXPECT_EQ(accumulator, made->emissionAccumulator());

    // Inside the grown view but outside the camera's own.
    node->setPosition(V2f(60.0f, 0.0f));
    particleSteps(made, 30);
    EXPECT_TRUE(made->visibleToCamera);
    EXPECT_GT(made->particleCount(), 0);

    // Without needsCamera it emits anywhere.
    node->setPosition(V2f(300.0f, 0.0f));
    made->needsCamera = false;
    // Empties the system first, so the particles counted below must have been spawned at x = 300,
    // far out of view.
    made->resetEmission();
    particleSteps(made, 30);
    EXPECT_TRUE(made->visibleToCamera);
    EXPECT_GT(made->particleCount(), 0);
}

TEST_F(ParticleSystemTest, ReleaseDropsTheParticlesAndAReusedSlotStartsClean) {
    ParticleSystem::Def def = particleDef();
    def.burst = true;
    ParticleSystem* made = system(def);
    ASSERT_EQ(31, made->particleCount());
    node->removeComponent(made, true);
    // Read after the removal: the count is what release left behind in the component's slot.
    EXPECT_EQ(0, made->particleCount());
    // Neither a Def nor an init stage has been applied to this one, so quota and rate still show
    // their bare starting values, with nothing carried over from the 31 particles before.
    auto* again = addTo<ParticleSystem>(node);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, again->particleCount());
    EXPECT_EQ(0, again->quota());
    EXPECT_EQ(0.0f, again->emissionRate());
    EXPECT_FALSE(again->visibleToCamera);
}

} // namespace
} // namespace KestraneTest
