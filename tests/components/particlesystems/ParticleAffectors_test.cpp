// The particle affector base and the movement affectors, run by an engine
// object on a fake clock whose frames run every update phase and the task
// pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/motion/MotionSupport.h"
#include "components/particlesystems/MovementAffectors.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "core/EngineServices.h"
#include "core/NodeTestSupport.h"
#include "core/Tulvar.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

// A system class of the tests' own, to show that derived systems are bound.
class AffectorTestDerivedSystem : public TUL::ParticleSystem {
    TUL_COMPONENT(AffectorTestDerivedSystem, ParticleSystem)
public:
    // Handing its own s_componentType to the base gives the component a type of its own. The
    // binding test needs that, because an affector has to accept a system whose type is derived
    // from ParticleSystem and not equal to it.
    AffectorTestDerivedSystem() : ParticleSystem(&s_componentType) {}
};

TUL_REGISTER_COMPONENT(AffectorTestDerivedSystem, UpdatePhase::None)
void AffectorTestDerivedSystem::registerProperties() {}

namespace {

// Stands in for the engine's services so that a frame does only what affectors depend on: the
// component update of each phase and the task pass. Input, physics, actions and the window do
// nothing.
class AffectorFrameServices : public EngineServices {
public:
// The step lists call this macro once per step name, so each init and shutdown step gets an empty
// override without being written out here.
#define TUL_NO_ENGINE_STEP(name) \
    void name() override {}
    TUL_ENGINE_INIT_STEPS(TUL_NO_ENGINE_STEP)
    TUL_ENGINE_SHUTDOWN_STEPS(TUL_NO_ENGINE_STEP)
#undef TUL_NO_ENGINE_STEP
#define TUL_FRAME_STEP(name) \
    void name() override { frameStep(#name); }
    TUL_ENGINE_FRAME_STEPS(TUL_FRAME_STEP)
#undef TUL_FRAME_STEP
    void frameStep(const char* name) {
        // All frame steps arrive here with their names as text, and only the task step does work.
        // The std::string makes this a comparison of characters; two const char pointers would
        // compare addresses.
        if (std::string(name) == "updateTasks")
            TaskManager::instance().update();
    }
    void bindEngineSettings(Tulvar&) override {}
    void initTasks(Tulvar& engine) override {
        TaskManager& tasks = TaskManager::instance();
        tasks.init(256);
        // The time source stays in the shared TaskManager after this call returns, so it holds a
        // pointer to the engine. TearDown has to drop it before the engine member is destroyed.
        Tulvar* owner = &engine;
        tasks.setTimeSource([owner] { return owner->gameTime(); });
    }
    void connectWindowClosed(Tulvar&) override {}
    void initActions(Tulvar&) override {}
    void updateInput(f64) override {}
    // Runs the real component update for the phase, so an affector is called exactly where its
    // registration puts it.
    void updatePhase(u32 phase) override { ComponentManager::update(static_cast<i32>(phase)); }
    void stepPhysics(f32) override {}
    void updateActions(f32, f32) override {}
    bool isSavingDisabled() override { return false; }
};

class ParticleAffectorTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        // Time moves only when frame() changes now. The clock is set before init(), so start-up
        // already runs on the fake time.
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
        TUL::setRandomSeed(7u);
        node = make("sparks");
    }
    void TearDown() override {
        NodeFixture::TearDown();
        // The TaskManager is shared by all tests in the process. What was scheduled here is
        // cleared, the last update still has its time source, and then the capacity and the source
        // are reset, since that source points at this fixture's engine.
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        MotionClock::setEngine(nullptr);
    }
    void frame(f64 seconds = 1.0 / 60.0) {
        // The clock moves before the update, so this update is the one that sees the elapsed
        // seconds.
        now += seconds;
        engine.update();
    }
    // A full system of 31 particles that spawns no more, each at rest at
    // the node with mass 1 unless the test changes them.
    ParticleSystem* burstSystem(Node* on, V2f force = V2f(0.0f, 0.0f)) {
        ParticleSystem::Def def = particleDef();
        def.burst = true;
        def.enabled = false;
        // Lifetime and rate fix the count: 10 s at 3 a second is 30, and the burst gives one more,
        // 31. Ten seconds also outlasts the frames a test runs, at most about one second.
        def.lifetime = 10.0f;
        def.emissionRate = 3.0f;
        def.speed = 0.0f;
        def.force = force;
        return addParticleComponent<ParticleSystem>(on, def);
    }
    template <class C> C* affector(Node* on, const typename C::Def& def = typename C::Def()) {
        return addParticleComponent<C>(on, def);
    }

    f64 now = 100.0;
    // Members are built in the order of declaration and destroyed in reverse, so the services must
    // stand before the engine that keeps their address.
    AffectorFrameServices services;
    Tulvar engine{&services};
    Node* node = nullptr;
};

TEST_F(ParticleAffectorTest, BindsTheFirstSystemOfItsOwnNodeOnly) {
    // Two systems on one node: the one added first has to win, so the order of these two calls
    // matters.
    ParticleSystem* first = burstSystem(node);
    burstSystem(node);
    auto* mover = affector<MovementAffector>(node);
    EXPECT_EQ(first, mover->particleSystem());
    // Applying a Def again keeps the binding.
    mover->readDef(mover->defaultDef(), true);
    EXPECT_EQ(first, mover->particleSystem());

    // A system of a derived class is bound too.
    Node* other = make("derived");
    auto* derived = addParticleComponent<AffectorTestDerivedSystem>(other, particleDef());
    // Without this check a failed creation would give null, and null would equal the result of an
    // affector that had bound nothing.
    ASSERT_NE(nullptr, derived);
    EXPECT_EQ(derived, affector<VelocityStretchAffector>(other)->particleSystem());

    // A child's system is not found.
    Node* parent = make("parent");
    Node* child = make("child", parent);
    burstSystem(child);
    auto* unbound = affector<MovementAffector>(parent);
    EXPECT_EQ(nullptr, unbound->particleSystem());
    // No assertion follows: the frame itself is the check that an affector without a system gets
    // through its update.
    frame();

    // A system that goes leaves its affector unbound, not dangling.
    node->removeComponent(first, true);
    EXPECT_EQ(nullptr, mover->particleSystem());
    frame();
}

TEST_F(ParticleAffectorTest, TypesRegisterInTheFamilysOrder) {
    const u32 base = TUL::ParticleAffector::s_componentType.id;
    const u32 skip = TUL::SkipAheadMovementAffector::s_componentType.id;
    const u32 move = TUL::MovementAffector::s_componentType.id;
    const u32 stretch = TUL::VelocityStretchAffector::s_componentType.id;
    EXPECT_LT(base, skip);
    EXPECT_LT(skip, move);
    EXPECT_LT(move, stretch);
    auto affectorsIn = [base](u32 phase) {
        std::vector<u32> types;
        // The range keeps the table's order within the phase, which is the order compared below.
        // The subtype test drops systems, renderers and other components that share the phase.
        auto range = ComponentManager::phaseTable().equal_range(static_cast<i32>(phase));
        for (auto it = range.first; it != range.second; ++it)
            if (ComponentManager::isSubtypeOf(it->second.typeId, base, false))
                types.push_back(it->second.typeId);
        return types;
    };
    // Movement stands before stretch, so the stretch reads the velocity that movement has just
    // written in the same frame.
    EXPECT_EQ((std::vector<u32>{move, stretch}), affectorsIn(TUL::UpdatePhase::FrameInterpolation));
    // Once a frame, the wind's and the bodies' affectors first, then the
    // appearance family: a later type's write to a particle field wins.
    std::vector<std::string> perFrame;
    for (u32 type : affectorsIn(TUL::UpdatePhase::FrameAffectors))
        perFrame.push_back(ComponentManager::getTypeName(type).c_str());
    EXPECT_EQ((std::vector<std::string>{"ForceGridMover", "ForceGridScaler", "ForceGridPusher",
                                        "EmissionRateAffector", "LifetimeAffector", "LinearVelocityAffector",
                                        "AlphaFaderAffector", "SizeAffector", "FadeInOutAffector",
                                        "ColorFaderAffector", "ColorEnvelopeAffector", "ColorEnvelopeAffector2",
                                        "DistanceFrameAffector", "AnimationAffector", "DistanceAlphaAffector"}),
              perFrame);
    // The skip runs from a task, in no phase.
    for (const auto& [phase, entry] : ComponentManager::phaseTable())
        EXPECT_NE(skip, entry.typeId) << "phase " << phase;
}

TEST_F(ParticleAffectorTest, MovementIntegratesForceDampingAndSpin) {
    ParticleSystem* system = burstSystem(node, V2f(0.0f, -9.81f));
    ASSERT_EQ(31, system->particleCount());
    affector<MovementAffector>(node);
    Particle* p = system->particles();
    for (i32 i = 0; i < 31; ++i) {
        p[i].velocity = V2f(1.0f, 2.0f);
        // Mass alternates by two and damping by three, so the four pairs of mass 1 or 2 with
        // damping 1 or 0.5 all occur within the first four particles.
        p[i].mass = i % 2 ? 1.0f : 2.0f;
        p[i].damping = i % 3 ? 1.0f : 0.5f;
        p[i].angularVelocity = 90.0f;
        p[i].rotation = 10.0f;
    }
    // The affector writes the particles in place, so the starting values have to be copied before
    // the frame.
    const std::vector<Particle> before(p, p + 31);
    frame();
    // Read from the engine after the frame, so the expected values use the very step the affector
    // was given.
    const f32 dt = static_cast<f32>(engine.scaledDelta());
    ASSERT_GT(dt, 0.0f);
    for (i32 i = 0; i < 31; ++i) {
        SCOPED_TRACE(i);
        const Particle& b = before[static_cast<std::size_t>(i)];
        // Damping is a factor per frame, not per second, and the position then moves by the new
        // velocity. With mass 2, damping 0.5 and a step of 1/60: -0.1635 / 2 + 2 * 0.5 = 0.91825.
        // The rotation is damped as well: 10 * 0.5 + 1.5 = 6.5.
        const f32 vy = (-9.81f * dt) / b.mass + b.velocity.y * b.damping;
        const f32 vx = 0.0f / b.mass + b.velocity.x * b.damping;
        EXPECT_FLOAT_EQ(vx, p[i].velocity.x);
        EXPECT_FLOAT_EQ(vy, p[i].velocity.y);
        EXPECT_FLOAT_EQ(b.position.x + vx * dt, p[i].position.x);
        EXPECT_FLOAT_EQ(b.position.y + vy * dt, p[i].position.y);
        EXPECT_FLOAT_EQ(b.rotation * b.damping + 90.0f * dt, p[i].rotation);
        if (b.mass == 1.0f && b.damping == 1.0f) {
            // The same result from plain arithmetic, about 1.8365 for a step of 1/60, so the check
            // does not rest on the formula above alone.
            EXPECT_NEAR(2.0f - 9.81f * dt, p[i].velocity.y, 1e-5f);
        }
    }

    // Paused: no time passes, so nothing moves.
    const std::vector<Particle> held(p, p + 31);
    engine.setPaused(true);
    frame();
    EXPECT_EQ(0.0, engine.scaledDelta());
    for (i32 i = 0; i < 31; ++i) {
        EXPECT_EQ(held[static_cast<std::size_t>(i)].position, p[i].position);
        // Damping still applies in a paused frame, as it does not depend on the step. Particle 0
        // starts with x velocity 1, has 0.5 after the first frame and 0.25 after this one.
        EXPECT_EQ(held[static_cast<std::size_t>(i)].velocity * held[static_cast<std::size_t>(i)].damping, p[i].velocity);
    }

    // Switched off, it changes nothing.
    engine.setPaused(false);
    // The clock runs again by now, so only the inactive affector can explain that the positions
    // stay.
    node->getComponent<MovementAffector>()->setActive(false);
    const std::vector<Particle> off(p, p + 31);
    frame();
    for (i32 i = 0; i < 31; ++i)
        EXPECT_EQ(off[static_cast<std::size_t>(i)].position, p[i].position);
}

TEST_F(ParticleAffectorTest, SkipAheadMovesOnlyTheParticlesAliveWhenItRuns) {
    ParticleSystem* system = burstSystem(node);
    Particle* p = system->particles();
    for (i32 i = 0; i < 31; ++i)
        p[i].velocity = V2f(2.0f, -1.0f);
    SkipAheadMovementAffector::Def def;
    // Even with no delay the skip is a scheduled task: adding the component moves nothing, and the
    // particles jump in the task pass of the next frame.
    def.delay = 0.0f;
    def.duration = 0.5f;
    auto* skip = affector<SkipAheadMovementAffector>(node, def);
    EXPECT_TRUE(TaskManager::instance().isScheduled(skip->skipTask()));
    frame();
    // One step of 0.5 s: (2, -1) * 0.5 = (1, -0.5). No MovementAffector is on the node, so nothing
    // else moves the particles and the comparison can be exact.
    for (i32 i = 0; i < 31; ++i)
        EXPECT_EQ(V2f(1.0f, -0.5f), p[i].position);
    // Once: later particles are not skipped, and the older ones not again.
    system->applyEnabled(true);
    // New particles need a velocity here, since a second skip would not show on particles at rest.
    system->speed = 1.0f;
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_GT(system->particleCount(), 0);
    // Each particle now in the list is expected at the node itself, so none of those moved to (1,
    // -0.5) may still be among them.
    for (i32 i = 0; i < system->particleCount(); ++i)
        EXPECT_EQ(V2f(0.0f, 0.0f), p[i].position);
    EXPECT_EQ(0u, TaskManager::instance().liveCount());
}

TEST_F(ParticleAffectorTest, SkipAheadOfDurationZeroOnlyDamps) {
    ParticleSystem* system = burstSystem(node);
    Particle* p = system->particles();
    for (i32 i = 0; i < 31; ++i) {
        p[i].velocity = V2f(2.0f, -1.0f);
        p[i].damping = 0.5f;
    }
    SkipAheadMovementAffector::Def def;
    def.delay = 0.0f;
    def.duration = 0.0f;
    affector<SkipAheadMovementAffector>(node, def);
    frame();
    // The skip takes the same kind of step as the movement: a time of 0 adds nothing to the
    // position, but the velocity is still multiplied once by the damping, (2, -1) * 0.5.
    for (i32 i = 0; i < 31; ++i) {
        EXPECT_EQ(V2f(0.0f, 0.0f), p[i].position);
        EXPECT_EQ(V2f(1.0f, -0.5f), p[i].velocity);
    }
}

TEST_F(ParticleAffectorTest, ASkipAheadReleasedBeforeItsTimeNeverRuns) {
    ParticleSystem* system = burstSystem(node);
    Particle* p = system->particles();
    for (i32 i = 0; i < 31; ++i)
        p[i].velocity = V2f(2.0f, -1.0f);
    SkipAheadMovementAffector::Def def;
    def.delay = 0.5f;
    auto* skip = affector<SkipAheadMovementAffector>(node, def);
    // The handle is copied now because the component that gives it is removed before the handle is
    // checked.
    const PoolHandle task = skip->skipTask();
    frame();
    EXPECT_EQ(V2f(0.0f, 0.0f), p[0].position);
    node->removeComponent(skip, true);
    // Sixty frames make one second, well past the delay of 0.5 s, so a task that had outlived its
    // component would have run by now.
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_FALSE(TaskManager::instance().isValid(task));
    for (i32 i = 0; i < 31; ++i)
        EXPECT_EQ(V2f(0.0f, 0.0f), p[i].position);
}

TEST_F(ParticleAffectorTest, VelocityStretchFollowsTheVelocity) {
    ParticleSystem* system = burstSystem(node);
    system->scale = V2f(1.0f, 3.0f);
    // Expected length is the system's scale.y plus the squared speed times factor: (3, 0) with
    // 0.25 gives 3 + 9 * 0.25 = 5.25. The rotation is the velocity's angle less 90 degrees, so up
    // is 0, left is 90, and a particle at rest, with angle 0, gets -90.
    struct Row {
        const char* what;
        V2f velocity;
        f32 factor;
        bool paused;
        f32 scaleY;
        f32 rotation;
    } rows[] = {
        {"at rest", V2f(0.0f, 0.0f), 1.0f, false, 3.0f, -90.0f},
        {"up", V2f(0.0f, 2.0f), 0.5f, false, 3.0f + 4.0f * 0.5f, 0.0f},
        {"right", V2f(3.0f, 0.0f), 0.25f, false, 3.0f + 9.0f * 0.25f, -90.0f},
        {"factor 0", V2f(-2.0f, 0.0f), 0.0f, false, 3.0f, 90.0f},
        // A stopped clock keeps the length; the turn still follows.
        {"paused", V2f(0.0f, -2.0f), 1.0f, true, 7.5f, -180.0f},
    };
    auto* stretch = affector<VelocityStretchAffector>(node);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        stretch->factor = row.factor;
        engine.setPaused(row.paused);
        Particle& p = system->particles()[0];
        p.velocity = row.velocity;
        // Both values differ from the system's scale of (1, 3). An unchanged 2 shows that x is
        // left alone, and 7.5 can remain only where the length is not written.
        p.scale = V2f(2.0f, 7.5f);
        frame();
        EXPECT_FLOAT_EQ(row.scaleY, p.scale.y);
        EXPECT_EQ(2.0f, p.scale.x);
        EXPECT_NEAR(row.rotation, p.rotation, 1e-4f);
    }
}

} // namespace
} // namespace KestraneTest
