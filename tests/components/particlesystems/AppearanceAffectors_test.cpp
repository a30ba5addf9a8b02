// The affectors that colour, size and animate particles: faders, colour
// envelopes, size, frame animation and the two stored-only distance types,
// on a real system whose particles the tests set up by hand, run by an
// engine object on a fake clock in frames of 1/60 s.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ColorAffectors.h"
#include "components/particlesystems/MovementAffectors.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "components/particlesystems/SizeAffectors.h"
#include "core/EngineServices.h"
#include "core/NodeTestSupport.h"
#include "core/Tulvar.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

// The engine calls these services once per step; all of them are empty here except updatePhase,
// which hands the phase to ComponentManager. A call to engine.update() therefore runs the
// component phases and nothing else: no input, physics or actions can touch a particle between the
// moment a test writes it and the moment an affector reads it.
class AppearanceFrameServices : public EngineServices {
public:
// Each step list expands this macro once per step name, so every listed step gets an empty
// override. The override keyword makes the build fail if a list names a step that the base class
// does not declare with this signature.
#define TUL_NO_ENGINE_STEP(name) \
    void name() override {}
    TUL_ENGINE_INIT_STEPS(TUL_NO_ENGINE_STEP)
    TUL_ENGINE_SHUTDOWN_STEPS(TUL_NO_ENGINE_STEP)
    TUL_ENGINE_FRAME_STEPS(TUL_NO_ENGINE_STEP)
#undef TUL_NO_ENGINE_STEP
    void bindEngineSettings(Tulvar&) override {}
    void initTasks(Tulvar&) override {}
    void connectWindowClosed(Tulvar&) override {}
    void initActions(Tulvar&) override {}
    void updateInput(f64) override {}
    // The only step with a body. Without it engine.update() would advance time while the affectors
    // never ran.
    void updatePhase(u32 phase) override { ComponentManager::update(static_cast<i32>(phase)); }
    void stepPhysics(f32) override {}
    void updateActions(f32, f32) override {}
    bool isSavingDisabled() override { return false; }
};

constexpr f32 endless = 3.4028235e38f;

// Tests build a system with handSystem, overwrite some of its particles with place, attach
// affectors to the same node and then call frame. Attaching comes after the system because the
// affectors work on the system of their node, and each frame runs them once over the values
// written.
class AppearanceAffectorTest : public NodeFixture {
protected:
    // The clock is set before init, so the engine reads the fake time from its first moment on.
    // MotionClock gets the engine before any component is made, and the fixed seed makes the
    // random parts of a burst repeat from run to run.
    void SetUp() override {
        NodeFixture::SetUp();
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
        TUL::setRandomSeed(11u);
        node = make("glow");
    }
    // The base tears down first, while MotionClock still points to a living engine. The pointer is
    // then cleared because the engine is a member of the fixture and dies with it; left in place,
    // it would dangle into the next test.
    void TearDown() override {
        NodeFixture::TearDown();
        MotionClock::setEngine(nullptr);
    }
    // Time moves before the update, so the update sees a step of 1/60 s. Sixty calls make one
    // second.
    void frame() {
        now += 1.0 / 60.0;
        engine.update();
    }
    // A system that burst its quota of particles once and spawns no more
    // (31 with the defaults here). Held still (inactive), it neither ages
    // nor removes them, so the ages a test writes stay as written.
    ParticleSystem* handSystem(bool ageing = false, f32 lifetime = 10.0f, f32 rate = 3.0f) {
        // The particle count follows from lifetime and rate: 10 s at 3 a second gives the quota
        // for the burst. Speed 0 keeps the particles where they were born, and enabled = false
        // stops later emission without undoing the burst.
        ParticleSystem::Def def = particleDef();
        def.burst = true;
        def.enabled = false;
        def.lifetime = lifetime;
        def.emissionRate = rate;
        def.speed = 0.0f;
        ParticleSystem* made = addParticleComponent<ParticleSystem>(node, def);
        // Tests write to fixed slots up to p[3], so a smaller burst would send them past the
        // living particles. EXPECT is used because the ASSERT macros return without a value and do
        // not compile in a function that returns a pointer.
        EXPECT_GE(made->particleCount(), 5);
        if (!ageing)
            made->setActive(false);
        return made;
    }
    // Called without an argument, it attaches the affector with the default values of its Def,
    // which many of the expected numbers below rest on.
    template <class C> C* affector(const typename C::Def& def = typename C::Def()) {
        return addParticleComponent<C>(node, def);
    }
    // Sets only age, lifetime and colour. Scale, frame, velocity, mass and damping keep what the
    // spawn gave them, so a test that depends on one of those must write it itself.
    static void place(Particle& p, f32 age, f32 lifetime, color4f color = color4f(1.0f, 1.0f, 1.0f, 0.7f)) {
        p.age = age;
        p.lifetime = lifetime;
        p.color = color;
    }
    static void expectColor(const color4f& expected, const color4f& seen) {
        EXPECT_NEAR(expected.r, seen.r, 1e-5f);
        EXPECT_NEAR(expected.g, seen.g, 1e-5f);
        EXPECT_NEAR(expected.b, seen.b, 1e-5f);
        EXPECT_NEAR(expected.a, seen.a, 1e-5f);
    }

    f64 now = 100.0;
    // Declared before the engine, which takes its address: members are built in this order and
    // destroyed in reverse, so the services outlive the engine that calls them.
    AppearanceFrameServices services;
    Tulvar engine{&services};
    Node* node = nullptr;
};

// ---- Faders ----------------------------------------------------------------------------------

TEST_F(AppearanceAffectorTest, AlphaFaderDriftsToItsTargetByTheParticlesDeath) {
    // The system is left active here so that the particles really age. From alpha 0.7 with 2 s to
    // live, 60 frames cover half the life and leave 0.35, which shows that the small steps of the
    // drift add up to a straight line.
    ParticleSystem* system = handSystem(true);
    Particle* p = system->particles();
    const i32 count = system->particleCount();
    for (i32 i = 0; i < count; ++i)
        place(p[i], 0.0f, 2.0f);
    affector<AlphaFaderAffector>();
    for (int i = 0; i < 60; ++i)
        frame();
    // The tolerance is a little over one frame (1/60 is about 0.017), so it does not matter
    // whether the first frame already counts as age.
    EXPECT_NEAR(1.0f, p[0].age, 0.02f);
    EXPECT_NEAR(0.35f, p[0].color.a, 0.01f);
    EXPECT_FLOAT_EQ(1.0f, p[0].color.r);
    // The last frame before they die brings them close to 0.
    f32 last = p[0].color.a;
    // The cap of 120 frames ends the loop even if the particles never die; about 60 are needed.
    // The check after the loop then reports the failure.
    for (int i = 0; i < 120 && system->particleCount() > 0; ++i) {
        // Read before the frame, because after the frame that removes the particle its slot no
        // longer holds a living one.
        last = p[0].color.a;
        frame();
    }
    EXPECT_EQ(0, system->particleCount());
    EXPECT_LT(last, 0.02f);
}

// Three particles cover the ends of the remaining life: practically unlimited, negative and
// exactly 0. The negative one has 1.0 - 1.5 = -0.5 s left, so dividing the way to the target by it
// flips the sign and alpha climbs from 0.5 to 1 although the target is 0.
TEST_F(AppearanceAffectorTest, AlphaFaderKeepsEndlessParticlesAndBoundsOverageOnes) {
    ParticleSystem* system = handSystem();
    Particle* p = system->particles();
    place(p[0], 0.5f, endless, color4f(1.0f, 1.0f, 1.0f, 0.6f));
    // Past its lifetime (the system would have removed it; held still it
    // stays): the drift runs away from the target and stays within [0, 1].
    place(p[1], 1.5f, 1.0f, color4f(1.0f, 1.0f, 1.0f, 0.5f));
    // Exactly at its end: the target as it is, not clamped.
    place(p[2], 1.0f, 1.0f, color4f(1.0f, 1.0f, 1.0f, 0.5f));
    AlphaFaderAffector::Def def;
    def.targetAlpha = 0.0f;
    auto* fader = affector<AlphaFaderAffector>(def);
    // Carries the alpha of the previous frame, so the loop proves that the value never falls on
    // its way up, not only that it ends at 1.
    f32 before = p[1].color.a;
    for (int i = 0; i < 120; ++i) {
        frame();
        EXPECT_GE(p[1].color.a, before);
        EXPECT_LE(p[1].color.a, 1.0f);
        before = p[1].color.a;
    }
    EXPECT_FLOAT_EQ(1.0f, p[1].color.a);
    EXPECT_NEAR(0.6f, p[0].color.a, 1e-6f);
    EXPECT_EQ(0.0f, p[2].color.a);
    // A target above 1 tells the two paths apart: a clamped write would read 1.0 on the particle
    // at its end. It also shows that the setter takes effect on the very next frame.
    fader->setTargetAlpha(1.5f);
    frame();
    EXPECT_EQ(1.5f, p[2].color.a);
}

// The expected alpha is the system's 0.7 times a factor: age / fadeIn while fading in, (lifetime -
// age) / fadeOut while fading out. At 2.5 s of 3 s that is 0.5 * 0.7 = 0.35. With lifetime 0 at 2
// s the factor is -2, and the -1.4 shows that nothing clamps it.
TEST_F(AppearanceAffectorTest, FadeInOutFollowsTheSystemsLifetimeAndAlpha) {
    struct Row {
        const char* what;
        f32 fadeIn;
        f32 fadeOut;
        f32 systemLifetime;
        f32 age;
        f32 alpha;
    } rows[] = {
        {"birth", 1.0f, 1.0f, 3.0f, 0.0f, 0.0f},
        {"half the fade-in", 1.0f, 1.0f, 3.0f, 0.5f, 0.35f},
        {"fade-in done", 1.0f, 1.0f, 3.0f, 1.0f, 0.7f},
        {"held", 1.0f, 1.0f, 3.0f, 2.0f, 0.7f},
        {"half the fade-out", 1.0f, 1.0f, 3.0f, 2.5f, 0.35f},
        {"no fade-out: fade-in only", 1.0f, 0.0f, 3.0f, 0.5f, 0.35f},
        {"no fade-out: full to the end", 1.0f, 0.0f, 3.0f, 2.9f, 0.7f},
        // Endless particles (lifetime 0): past the fade-in, L - age < 0.
        {"lifetime 0 in the fade-in", 1.0f, 1.0f, 0.0f, 0.5f, 0.35f},
        {"lifetime 0 after the fade-in", 1.0f, 1.0f, 0.0f, 2.0f, -1.4f},
        // No fade-in: a particle just born shows in full, not 0 / 0.
        {"no fade-in at birth", 0.0f, 1.0f, 3.0f, 0.0f, 0.7f},
        {"no fade-in later", 0.0f, 1.0f, 3.0f, 1.0f, 0.7f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParticleSystem* system = handSystem(false, row.systemLifetime, 30.0f);
        // The alphas in the table are worked out from 0.7, so a different default colour stops the
        // test here instead of failing every row with confusing numbers.
        ASSERT_FLOAT_EQ(0.7f, system->color.a);
        // The particle's own lifetime stays 3 even where the system's is 0, so the -1.4 row only
        // comes out if the system's lifetime is the one used. Its alpha of 0.9 appears in no row,
        // which shows that the fade replaces the alpha rather than scaling it.
        place(system->particles()[0], row.age, 3.0f, color4f(0.2f, 0.3f, 0.4f, 0.9f));
        FadeInOutAffector::Def def;
        def.fadeInDuration = row.fadeIn;
        def.fadeOutDuration = row.fadeOut;
        auto* fade = affector<FadeInOutAffector>(def);
        frame();
        const Particle& p = system->particles()[0];
        EXPECT_NEAR(row.alpha, p.color.a, 1e-5f);
        EXPECT_TRUE(std::isfinite(p.color.a));
        // Only alpha is written; the colour channels keep what place gave them.
        EXPECT_FLOAT_EQ(0.3f, p.color.g);
        // Both go before the next row, which builds its own system and fader on the same node.
        // Left behind, they would mix with the new pair.
        node->removeComponent(fade, true);
        node->removeComponent(system, true);
    }
}

TEST_F(AppearanceAffectorTest, ColorFaderBlendsFromTheSystemsColour) {
    ParticleSystem* system = handSystem();
    system->color = color4f(1.0f, 0.5f, 0.0f, 1.0f);
    Particle* p = system->particles();
    // Halfway through its life, (1, 0.5, 0, 1) blended to (0, 0.5, 1, 0) gives 0.5 in every
    // channel. The next particle, at age 0, must show the system's colour unchanged, not the white
    // that place wrote.
    place(p[0], 1.0f, 2.0f);
    place(p[1], 0.0f, 2.0f);
    ColorFaderAffector::Def def;
    def.targetColor = color4f(0.0f, 0.5f, 1.0f, 0.0f);
    auto* fader = affector<ColorFaderAffector>(def);
    // The base is the system's colour at every pass: setting it shows nothing.
    fader->setBaseColor(color4f(0.0f, 0.0f, 0.0f, 0.0f));
    frame();
    expectColor(color4f(0.5f, 0.5f, 0.5f, 0.5f), p[0].color);
    expectColor(system->color, p[1].color);
    EXPECT_EQ(system->color, fader->baseColor());
    // And a saved level keeps what the pass took.
    std::unique_ptr<Component::Def> written(fader->createDef());
    EXPECT_EQ(system->color, static_cast<ColorFaderAffector::Def*>(written.get())->baseColor);
}

// All three affectors write alpha, so the result tells which ran last. The colour fader alone
// gives 0.8 * 0.75 = 0.6; if either of the others came after it, the alpha would no longer be that
// product.
TEST_F(AppearanceAffectorTest, ColorFaderRunsAfterBothFadersAndTakesTheAlpha) {
    ParticleSystem* system = handSystem();
    system->color = color4f(1.0f, 1.0f, 1.0f, 0.8f);
    Particle* p = system->particles();
    place(p[0], 1.0f, 4.0f);
    affector<AlphaFaderAffector>();
    affector<FadeInOutAffector>();
    affector<ColorFaderAffector>();
    frame();
    // t = 0.25 towards (0, 0, 0, 0): 0.75 of the system's colour.
    expectColor(color4f(0.75f, 0.75f, 0.75f, 0.6f), p[0].color);
}

// ---- Envelopes -------------------------------------------------------------------------------

TEST_F(AppearanceAffectorTest, EnvelopesColourByAgeAsTheTableSays) {
    const color4f clear(0.0f, 0.0f, 0.0f, 0.0f);
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const color4f grey(0.5f, 0.5f, 0.5f, 0.5f);
    const color4f red(1.0f, 0.0f, 0.0f, 1.0f);
    const color4f blue(0.0f, 0.0f, 1.0f, 1.0f);
    const color4f green(0.0f, 1.0f, 0.0f, 1.0f);
    const color4f ochre(0.2f, 0.4f, 0.6f, 0.8f);
    using First = ColorEnvelopeAffector::Def;
    using Second = ColorEnvelopeAffector2::Def;
    // Each row fills exactly one of the two functions, which edits a default Def of its envelope.
    // The first envelope reads its intervals as points in time where phases end, the second as
    // lengths that follow each other: (0.1, 0.2, 0.4, 0.3) there means ends at 0.1, 0.3, 0.7 and
    // 1.0.
    struct Row {
        const char* what;
        std::function<void(First&)> first;    // set: the first envelope
        std::function<void(Second&)> second;  // else the second
        // The first envelope measures it in seconds, so 0.2 is mid-decay between 0.1 and 0.3
        // whatever the lifetime. The second takes age / lifetime: 5 of 10 is 0.5. With interval
        // 0.5 that fraction starts over, so 5.5 of 10 gives 0.55 - 0.5 = 0.05.
        f32 age;
        f32 lifetime;
        color4f expected;
    } rows[] = {
        {"defaults: start and attack are alike", [](First&) {}, nullptr, 0.05f, 10.0f, clear},
        {"defaults: half the decay", [](First&) {}, nullptr, 0.2f, 10.0f, grey},
        {"defaults: held", [](First&) {}, nullptr, 0.79f, 10.0f, white},
        {"defaults: release ends before sustain, a jump", [](First&) {}, nullptr, 0.81f, 10.0f, clear},
        {"intervals to 1.0: half the release", [](First& d) { d.intervals = V4f(0.1f, 0.3f, 0.8f, 1.0f); },
         nullptr, 0.9f, 10.0f, grey},
        {"duration 2 repeats", [&](First& d) {
             // An age of 2.05 s wraps at the duration of 2 to 0.05 s, half of the attack that ends
             // at 0.1, so red and blue mix evenly. The interval points are not stretched by the
             // duration; otherwise the mix would differ from the next row.
             d.colorStart = red;
             d.colorAttack = blue;
             d.duration = 2.0f;
         },
         nullptr, 2.05f, 10.0f, color4f(0.5f, 0.0f, 0.5f, 1.0f)},
        {"the same at 0.05 s", [&](First& d) {
             d.colorStart = red;
             d.colorAttack = blue;
         },
         nullptr, 0.05f, 10.0f, color4f(0.5f, 0.0f, 0.5f, 1.0f)},
        {"duration 0 shows the release colour", [&](First& d) {
             // There is no cycle to wrap the age into, so the release colour stands in for the
             // whole envelope, although 0.2 s would otherwise fall in the decay.
             d.colorRelease = ochre;
             d.duration = 0.0f;
         },
         nullptr, 0.2f, 10.0f, ochre},
        {"second defaults: a ramp over the whole life", nullptr, [](Second&) {}, 5.0f, 10.0f, grey},
        {"second defaults: a quarter", nullptr, [](Second&) {}, 2.5f, 10.0f,
         color4f(0.25f, 0.25f, 0.25f, 0.25f)},
        {"phases: start at birth", nullptr, [&](Second& d) {
             d.startColor = red;
             d.attackColor = blue;
             d.targetColor = green;
             d.endColor = ochre;
             d.adsrIntervals = V4f(0.1f, 0.2f, 0.4f, 0.3f);
         },
         0.0f, 1.0f, red},
        {"phases: attack at 10 %", nullptr, [&](Second& d) {
             // Exactly on the boundary the attack is complete: the colour is pure blue, with no
             // trace of the start or target colour.
             d.startColor = red;
             d.attackColor = blue;
             d.targetColor = green;
             d.adsrIntervals = V4f(0.1f, 0.2f, 0.4f, 0.3f);
         },
         0.1f, 1.0f, blue},
        {"phases: held from 30 %", nullptr, [&](Second& d) {
             d.attackColor = blue;
             d.targetColor = green;
             d.adsrIntervals = V4f(0.1f, 0.2f, 0.4f, 0.3f);
         },
         0.3f, 1.0f, green},
        {"phases: held to 70 %", nullptr, [&](Second& d) {
             // The hold ends at 0.1 + 0.2 + 0.4 = 0.7, and at that point the release has not yet
             // mixed in any of the end colour.
             d.targetColor = green;
             d.endColor = ochre;
             d.adsrIntervals = V4f(0.1f, 0.2f, 0.4f, 0.3f);
         },
         0.7f, 1.0f, green},
        {"phases: end colour at death", nullptr, [&](Second& d) {
             d.targetColor = green;
             d.endColor = ochre;
             d.adsrIntervals = V4f(0.1f, 0.2f, 0.4f, 0.3f);
         },
         1.0f, 1.0f, ochre},
        {"interval 0.5: before the restart", nullptr, [](Second& d) { d.interval = 0.5f; }, 4.5f, 10.0f,
         color4f(0.45f, 0.45f, 0.45f, 0.45f)},
        {"interval 0.5: after the restart", nullptr, [](Second& d) { d.interval = 0.5f; }, 5.5f, 10.0f,
         color4f(0.05f, 0.05f, 0.05f, 0.05f)},
        {"endless particles keep the start colour", nullptr, [&](Second& d) { d.startColor = red; }, 5.0f,
         endless, red},
        {"a zero-length attack is skipped", nullptr, [&](Second& d) {
             // With an attack of length 0 the age 0 already lies at the start of the decay, so the
             // particle is born blue and the red start colour never shows. No division by the zero
             // length may happen on the way.
             d.startColor = red;
             d.attackColor = blue;
             d.adsrIntervals = V4f(0.0f, 0.5f, 0.25f, 0.25f);
         },
         0.0f, 1.0f, blue},
    };
    ParticleSystem* system = handSystem();
    Particle& p = system->particles()[0];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Component* envelope = nullptr;
        // A std::function made from nullptr tests false, which is how a row selects the second
        // envelope.
        if (row.first) {
            First def;
            row.first(def);
            envelope = affector<ColorEnvelopeAffector>(def);
        } else {
            Second def;
            row.second(def);
            envelope = affector<ColorEnvelopeAffector2>(def);
        }
        // The grey of 0.3 matches no expected colour, so a particle the envelope failed to write
        // cannot pass by accident.
        place(p, row.age, row.lifetime, color4f(0.3f, 0.3f, 0.3f, 0.3f));
        frame();
        expectColor(row.expected, p.color);
        // All rows share one system, and an envelope left on the node would keep writing the same
        // particle in later rows.
        node->removeComponent(envelope, true);
    }
}

// At half its life the second envelope's default ramp gives 0.5 in all channels. Had the colour
// fader written last, alpha would be half of the system's, so the plain 0.5 shows that the
// envelope came after it and replaced its result.
TEST_F(AppearanceAffectorTest, EnvelopesRunAfterTheFadersAndReplaceTheirAlpha) {
    ParticleSystem* system = handSystem();
    Particle& p = system->particles()[0];
    place(p, 0.5f, 1.0f);
    affector<FadeInOutAffector>();
    affector<ColorFaderAffector>();
    affector<ColorEnvelopeAffector2>();
    frame();
    expectColor(color4f(0.5f, 0.5f, 0.5f, 0.5f), p.color);
}

// ---- Size and frames -------------------------------------------------------------------------

TEST_F(AppearanceAffectorTest, SizeBlendsFromTheSystemsScaleAndReplacesTheRandomFactor) {
    ParticleSystem* system = handSystem();
    system->scale = V2f(2.0f, 4.0f);
    Particle* p = system->particles();
    // At a quarter of the life, (2, 4) shrinks towards the default target (0, 0) to 0.75 of
    // itself, (1.5, 3). The first two particles start with very different scales and must end
    // alike, so the particle's own scale plays no part.
    place(p[0], 0.25f, 1.0f);
    p[0].scale = V2f(7.0f, 0.1f);
    place(p[1], 0.25f, 1.0f);
    p[1].scale = V2f(0.3f, 9.0f);
    place(p[2], 3.0f, endless);
    p[2].scale = V2f(5.0f, 5.0f);
    place(p[3], 1.0f, 1.0f);
    auto* size = affector<SizeAffector>();
    frame();
    EXPECT_EQ(V2f(1.5f, 3.0f), p[0].scale);
    EXPECT_EQ(V2f(1.5f, 3.0f), p[1].scale);
    EXPECT_EQ(V2f(2.0f, 4.0f), p[2].scale);
    EXPECT_EQ(V2f(0.0f, 0.0f), p[3].scale);
    EXPECT_EQ(V2f(2.0f, 4.0f), size->baseSize);

    // Two on one system: the later in pool order wins.
    SizeAffector::Def big;
    // The later affector also starts from the system's (2, 4), not from the 1.5 and 3 the first
    // one wrote: 2 + 0.25 * 4 = 3 and 4 + 0.25 * 4 = 5.
    big.targetSize = V2f(6.0f, 8.0f);
    affector<SizeAffector>(big);
    frame();
    EXPECT_EQ(V2f(3.0f, 5.0f), p[0].scale);

    // Written by class and property name, as the bird does.
    const V2f shrunk(0.0f, 0.0f);
    // The first affector held the default target until this call, so finding the new value in it
    // proves that the write by name reached it. The second has had that value from its Def and
    // would prove nothing.
    EXPECT_TRUE(node->setComponentProperty("SizeAffector", "targetSize", &big.targetSize));
    EXPECT_EQ(big.targetSize, size->targetSize);
    size->targetSize = shrunk;
}

TEST_F(AppearanceAffectorTest, AStretchAfterTheSizeTakesScaleY) {
    ParticleSystem* system = handSystem();
    system->scale = V2f(2.0f, 4.0f);
    Particle& p = system->particles()[0];
    place(p, 0.5f, 1.0f);
    p.velocity = V2f(0.0f, 2.0f);
    p.mass = 1.0f;
    p.damping = 1.0f;
    // The size affector brings the scale to (1, 2) at half the life. The stretch leaves x at 1 but
    // works out y afresh from the system's 4, giving 6; starting from the size's 2 it would give
    // 3.
    affector<SizeAffector>();
    VelocityStretchAffector::Def stretch;
    stretch.factor = 0.5f;
    affector<VelocityStretchAffector>(stretch);
    frame();
    EXPECT_FLOAT_EQ(1.0f, p.scale.x);
    // From the system's scale.y, not the size's 2.
    EXPECT_FLOAT_EQ(4.0f * 0.5f + 4.0f, p.scale.y);
}

TEST_F(AppearanceAffectorTest, AnimationLoopsFramesBySeconds) {
    struct Row {
        const char* what;
        f32 fps;
        u32 frames;
        f32 age;
        f32 frame;
    } rows[] = {
        {"fps 0 shows frame 0", 0.0f, 1, 3.0f, 0.0f},
        {"frame 2 at 0.25 s", 10.0f, 4, 0.25f, 2.0f},
        {"looped to 0 at 0.45 s", 10.0f, 4, 0.45f, 0.0f},
        {"a negative rate counts down from the top of u32", -1.0f, 4, 0.5f, 3.0f},
        {"no frames keeps the frame", 10.0f, 0, 0.25f, 7.0f},
        {"an endless particle at a high rate", 1000.0f, 4, endless, 0.0f},
    };
    ParticleSystem* system = handSystem();
    Particle& p = system->particles()[0];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AnimationAffector::Def def;
        def.fps = row.fps;
        def.numFrames = row.frames;
        auto* animation = affector<AnimationAffector>(def);
        place(p, row.age, 10.0f);
        // Outside the range of a four-frame animation, so it can only survive where nothing is
        // written, as with no frames at all, where a remainder by 0 has to be avoided.
        p.frame = 7.0f;
        frame();
        EXPECT_EQ(row.frame, p.frame);
        node->removeComponent(animation, true);
    }
}

TEST_F(AppearanceAffectorTest, DistanceTypesKeepTheirValuesAndChangeNoParticle) {
    ParticleSystem* system = handSystem();
    Particle* p = system->particles();
    for (i32 i = 0; i < system->particleCount(); ++i) {
        // Age, scale and frame differ between particles, so a write of one common value to all of
        // them would show up in the comparison at the end.
        place(p[i], 0.1f * static_cast<f32>(i), 5.0f, color4f(0.1f, 0.2f, 0.3f, 0.4f));
        p[i].scale = V2f(1.0f + static_cast<f32>(i), 2.0f);
        p[i].frame = static_cast<f32>(i % 3);
    }
    const std::vector<Particle> before(p, p + system->particleCount());
    struct Row {
        const char* type;
        const char* xml;
    } rows[] = {
        {"DistanceFrameAffector", "<DistanceFrameAffector startFrame=\"3\" frameRange=\"250\" />"},
        {"DistanceAlphaAffector", "<DistanceAlphaAffector falloffFactor=\"0.25\" />"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        TiXmlDocument level;
        level.Parse(row.xml);
        ASSERT_NE(nullptr, level.RootElement());
        // Created by type name and without a Def, so the values can only come from the XML that
        // loadDef reads next. The init stages follow after that, in ascending order, with the
        // loaded values in place.
        Component* made = node->addComponent(
            static_cast<u16>(ComponentManager::getTypeId(Symbol(row.type))), nullptr);
        ASSERT_NE(nullptr, made);
        made->loadDef(level.RootElement());
        for (u32 stage = 2; stage <= 4; ++stage)
            made->setInitStage(stage);
        frame();
        // Written back from the component, the element reads as it came.
        std::unique_ptr<Component::Def> written(made->createDef());
        written->typeName = Symbol(row.type);
        TiXmlDocument saved;
        ASSERT_TRUE(written->writeXml(&saved, nullptr, false));
        TiXmlPrinter printer;
        // The printer indents and breaks lines by default. Both are turned off so that its output
        // can be compared character by character with the one-line source.
        printer.SetIndent("");
        printer.SetLineBreak("");
        saved.Accept(&printer);
        EXPECT_EQ(std::string(row.xml), printer.CStr());
    }
    // Neither affector was removed in the loop, so this comparison covers the frames of both. The
    // ages match as well because the system is held still.
    for (i32 i = 0; i < system->particleCount(); ++i) {
        const Particle& b = before[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.color, p[i].color);
        EXPECT_EQ(b.scale, p[i].scale);
        EXPECT_EQ(b.frame, p[i].frame);
        EXPECT_EQ(b.age, p[i].age);
    }
    auto* frames = node->getComponent<DistanceFrameAffector>();
    ASSERT_NE(nullptr, frames);
    EXPECT_EQ(3, frames->startFrame());
    EXPECT_EQ(250, frames->frameRange());
    EXPECT_FLOAT_EQ(0.25f, node->getComponent<DistanceAlphaAffector>()->falloffFactor());
}

} // namespace
} // namespace KestraneTest
