// The force-grid particle affectors: the level's wind steering, sizing,
// launching and removing the particles of a real system, whose particles
// the tests place by hand in a grid of 20 x 10 cells of edge 6 over
// (-60, -30) to (60, 30). The system is held still (inactive: no ageing,
// no removal) and in view unless a test says otherwise.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <tinyxml.h>

#include "Kestrane/wind/ForceGridAffectors.h"
#include "components/box2d/ForceTestSupport.h"
#include "components/fluid/ForceGrid.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "support/Quietly.h"

namespace KestraneTest {
namespace {

using TUL::color4f;
using TUL::f32;
using TUL::ForceGrid;
using TUL::ForceGridMover;
using TUL::ForceGridPusher;
using TUL::ForceGridScaler;
using TUL::ForceType;
using TUL::Node;
using TUL::Particle;
using TUL::ParticleSystem;
using TUL::Symbol;
using TUL::V2f;
using TUL::V4f;

// Puts affectors on the node of a motionless particle system, sets chosen particles by index, runs
// a frame and reads what was written back into them. An affector takes its grid when it is
// attached, so a test calls grid() before on(), unless it wants none bound. The wind may be
// changed later through blow, because the affectors read the cells in each frame. As the system is
// inactive, a particle that an affector discards stays in the array, where removed() can recognise
// it. gridOutside lies far beyond the grid's right edge at x = 60.
const V2f gridOutside(1000.0f, 0.0f);

class ForceGridAffectorTest : public ForceWorldFixture {
protected:
    // The same rectangle is given in two forms: setWorldFrame takes a corner, width and height,
    // viewBounds two corners. It matches the grid's area, 120 / 6 = 20 columns by 60 / 6 = 10
    // rows, and is in place before a test makes a grid.
    void SetUp() override {
        ForceWorldFixture::SetUp();
        auto* camera = new TUL::Camera2D("camera1");
        camera->setWorldFrame(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
        camera->viewBounds = V4f(-60.0f, -30.0f, 60.0f, 30.0f);
        TUL::RenderManager::instance().registerCamera(camera);
        TUL::RenderManager::instance().cameraList().push_back(camera);
    }
    void TearDown() override {
        TUL::RenderManager::instance().clearCameras();
        ForceWorldFixture::TearDown();
    }

    ForceGrid* grid() {
        Node* node = Node::create("forceGrid", Symbol());
        refreshPaths(node);
        ForceGrid* made = nullptr;
        quietly([&] { made = attach<ForceGrid>(node, ForceGrid::Def()); });
        return made;
    }
    // Writes a single cell. Positions 6 apart, such as x = 0, 6 and 12, fall into neighbouring
    // cells and can hold different winds. A failed lookup ends this helper but not the calling
    // test, since ASSERT_TRUE returns just from the function it stands in.
    static void blow(ForceGrid* grid, V2f at, V2f staticForce, V2f dynamicForce = V2f(0.0f, 0.0f)) {
        ForceGrid::Cell* cell = nullptr;
        ASSERT_TRUE(grid->findCell(at, &cell));
        cell->staticForce = staticForce;
        cell->dynamicForce = dynamicForce;
    }
    // 31 particles at rest at the origin, mass 1, lifetime 10, alpha 0.7.
    ParticleSystem* smoke() {
        Node* node = Node::create("smoke", Symbol());
        ParticleSystem::Def def = particleDef();
        def.burst = true;
        def.enabled = false;
        def.lifetime = 10.0f;
        def.emissionRate = 3.0f;
        def.speed = 0.0f;
        ParticleSystem* system = attach<ParticleSystem>(node, def);
        // Inactive keeps the ages and the particle count fixed. The visible flag is set by hand
        // because the pusher launches nothing for a system out of view.
        system->setActive(false);
        system->visibleToCamera = true;
        Particle* p = system->particles();
        for (TUL::i32 i = 0; i < system->particleCount(); ++i) {
            p[i].position = V2f(0.0f, 0.0f);
            p[i].velocity = V2f(0.0f, 0.0f);
            p[i].mass = 1.0f;
            p[i].lifetime = 10.0f;
            p[i].age = 5.0f;
            p[i].color = color4f(1.0f, 1.0f, 1.0f, 0.7f);
        }
        return system;
    }
    template <class C> static C* on(ParticleSystem* system, const typename C::Def& def = typename C::Def()) {
        return attach<C>(system->getNode(), def);
    }
    template <class Work> static void quietly(Work&& work) { KestraneTest::quietly(work); }
    // The mark for removal is alpha 0 together with an age equal to the lifetime. Both are needed,
    // as the mover can fade a particle to 0 that still has a second to live.
    static bool removed(const Particle& p) { return p.color.a == 0.0f && p.age == p.lifetime; }
};

TEST_F(ForceGridAffectorTest, TheMoverBlendsTheForceIntoTheVelocityAndTurnsTheParticle) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(1.0f, 2.0f));
    ParticleSystem* system = smoke();
    Particle* p = system->particles();
    ForceGridMover::Def keep;
    // With no blending and no cutting, the velocity must survive the frame while the rotation is
    // still written: the velocity's angle plus 90 degrees. (0, 3) points at 90 and gives 180, (-2,
    // 0) points at 180 and gives 270.
    keep.velocityInterpolationFactor = 0.0f;
    keep.killThreshold = 0.0f;
    auto* mover = on<ForceGridMover>(system, keep);
    EXPECT_EQ(wind, mover->forceGrid());
    p[0].velocity = V2f(0.0f, 3.0f);
    p[1].velocity = V2f(-2.0f, 0.0f);
    frame();
    EXPECT_EQ(V2f(0.0f, 3.0f), p[0].velocity);
    EXPECT_NEAR(180.0f, p[0].rotation, 1e-4f);
    EXPECT_NEAR(270.0f, p[1].rotation, 1e-4f);

    // A factor of 1 replaces the old velocity by force x 4 / mass: (1, 2) gives (4, 8) whatever
    // the particle had before, and (2, 4) at mass 2.
    mover->velocityInterpolationFactor = 1.0f;
    frame();
    EXPECT_EQ(V2f(4.0f, 8.0f), p[0].velocity);
    EXPECT_EQ(V2f(4.0f, 8.0f), p[1].velocity);
    EXPECT_NEAR(std::atan2(8.0f, 4.0f) * 57.295776f + 90.0f, p[0].rotation, 1e-4f);
    // Mass 2 takes half.
    p[2].mass = 2.0f;
    frame();
    EXPECT_EQ(V2f(2.0f, 4.0f), p[2].velocity);
}

TEST_F(ForceGridAffectorTest, TheMoversThresholdCutsLivesAndFadesEveryParticleItReaches) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(30.0f, 0.0f));
    // A cut moves the age up to lifetime - 1, here 10 - 1 = 9, and not back: the particle aged 2
    // goes to 9, the one aged 9.5 keeps its age. The alpha is expected to be the same for both.
    struct Row {
        const char* what;
        f32 killThreshold;
        bool influenceAlpha;
        f32 ageOfLong;   // lifetime 10, aged 2
        f32 ageOfShort;  // lifetime 10, aged 9.5: less than a second left
        f32 alpha;
    } rows[] = {
        {"threshold 0 never cuts", 0.0f, false, 2.0f, 9.5f, 0.7f},
        // The grid's reference is the largest float: every strength is ~0.
        {"0.1 leaves a second at most", 0.1f, false, 9.0f, 9.5f, 0.7f},
        {"threshold 1 keeps the alpha", 1.0f, true, 9.0f, 9.5f, 0.7f},
        {"0.1 with the alpha fades to 0", 0.1f, true, 9.0f, 9.5f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParticleSystem* system = smoke();
        Particle* p = system->particles();
        p[0].age = 2.0f;
        p[1].age = 9.5f;
        ForceGridMover::Def def;
        def.killThreshold = row.killThreshold;
        def.influenceAlpha = row.influenceAlpha;
        on<ForceGridMover>(system, def);
        frame();
        EXPECT_FLOAT_EQ(row.ageOfLong, p[0].age);
        EXPECT_FLOAT_EQ(row.ageOfShort, p[1].age);
        EXPECT_FLOAT_EQ(row.alpha, p[0].color.a);
        EXPECT_FLOAT_EQ(row.alpha, p[1].color.a);
        Node::destroy(system->getNode(), false);
    }
}

TEST_F(ForceGridAffectorTest, TheMoversPassEndsAtTheFirstParticleOutsideTheGrid) {
    ForceGrid* wind = grid();
    for (ForceGrid::Cell& cell : wind->cells)
        cell.staticForce = V2f(1.0f, 0.0f);
    ParticleSystem* system = smoke();
    Particle* p = system->particles();
    // This particle stops the pass, so the next one in the array goes untouched although it lies
    // in wind. Had it been reached, it would have velocity (4, 0) and rotation 90. The order in
    // the array decides who is affected.
    p[1].position = gridOutside;
    p[2].position = V2f(6.0f, 6.0f);
    p[2].velocity = V2f(0.0f, -1.0f);
    ForceGridMover::Def def;
    def.velocityInterpolationFactor = 1.0f;
    on<ForceGridMover>(system, def);
    frame();
    EXPECT_EQ(V2f(4.0f, 0.0f), p[0].velocity);
    EXPECT_EQ(V2f(0.0f, 0.0f), p[1].velocity);
    EXPECT_EQ(V2f(0.0f, -1.0f), p[2].velocity);
    EXPECT_EQ(0.0f, p[2].rotation);
    EXPECT_FLOAT_EQ(5.0f, p[2].age);
}

// Scale is strength x scaleFactor, 2 x 1.5 = 3, and the push is a tenth of the force over the
// mass, 0.1 x 0.5 / 2 = 0.025 for p[5]. Early in life the alpha becomes age share x strength (at
// most 1) x 0.3, so 0.25 x 0.5 x 0.3 = 0.0375 for p[2]. Strength 0.4 is removed while 0.5 stays.
// An outside particle is removed without ending the pass, as p[5] after p[4] shows.
TEST_F(ForceGridAffectorTest, TheScalerSizesFadesAndPushesAndRemovesInWeakWind) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(2.0f, 0.0f));
    blow(wind, V2f(6.0f, 0.0f), V2f(0.4f, 0.0f));
    blow(wind, V2f(12.0f, 0.0f), V2f(0.0f, 0.5f));
    ParticleSystem* system = smoke();
    Particle* p = system->particles();
    p[0].age = 2.5f;                 // a quarter of its life, in strength 2
    p[1].position = V2f(6.0f, 0.0f);  // 0.4: too weak
    p[2].position = V2f(12.0f, 0.0f);
    p[2].age = 2.5f;                 // a quarter, in strength 0.5
    p[3].age = 8.0f;                 // past half its life, in strength 2
    p[3].color.a = 0.5f;
    p[4].position = gridOutside;
    p[5].position = V2f(12.0f, 0.0f);
    p[5].mass = 2.0f;
    ForceGridScaler::Def def;
    def.scaleFactor = 1.5f;
    on<ForceGridScaler>(system, def);
    frame();
    EXPECT_FLOAT_EQ(0.25f * 1.0f * 0.3f, p[0].color.a);
    EXPECT_EQ(V2f(3.0f, 3.0f), p[0].scale);
    EXPECT_EQ(V2f(0.2f, 0.0f), p[0].velocity);
    EXPECT_TRUE(removed(p[1]));
    EXPECT_FLOAT_EQ(0.0375f, p[2].color.a);
    EXPECT_EQ(V2f(0.75f, 0.75f), p[2].scale);
    // Past half its life a particle counts the share it has left, 0.2, and moves just 5% towards
    // the target of 0.06: 0.475 + 0.003 = 0.478.
    EXPECT_FLOAT_EQ(0.95f * 0.5f + 0.2f * 1.0f * 0.3f * 0.05f, p[3].color.a);
    EXPECT_TRUE(removed(p[4]));
    EXPECT_NEAR(0.025f, p[5].velocity.y, 1e-7f);

    // The system takes the removed ones at its next fixed step.
    const TUL::i32 before = system->particleCount();
    system->setActive(true);
    frame();
    EXPECT_EQ(before - 2, system->particleCount());
}

TEST_F(ForceGridAffectorTest, ThePusherLaunchesTheNewbornAndFadesEveryParticle) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(0.1f, 0.1f));
    blow(wind, V2f(6.0f, 0.0f), V2f(3.0f, 4.0f));
    ParticleSystem* system = smoke();
    Particle* p = system->particles();
    p[0].age = 0.05f;  // born in weak wind
    p[1].position = V2f(6.0f, 0.0f);
    p[1].age = 0.05f;
    p[1].mass = 2.0f;
    p[2].position = gridOutside;
    p[2].age = 0.0f;
    p[3].position = V2f(6.0f, 0.0f);
    p[3].age = 2.0f;  // too old to launch
    auto* pusher = on<ForceGridPusher>(system);
    EXPECT_FLOAT_EQ(4.0f, pusher->forceFactor);
    frame();
    EXPECT_TRUE(removed(p[0]));
    EXPECT_EQ(V2f(6.0f, 8.0f), p[1].velocity);
    EXPECT_FLOAT_EQ(2.0f * 0.005f * 0.7f, p[1].color.a);
    EXPECT_TRUE(removed(p[2]));
    EXPECT_EQ(V2f(0.0f, 0.0f), p[3].velocity);
    EXPECT_FLOAT_EQ(2.0f * 0.2f * 0.7f, p[3].color.a);
    EXPECT_FLOAT_EQ(0.7f, p[4].color.a);  // at half its life

    // Off screen nobody is launched, but all fade.
    p[5].position = V2f(6.0f, 0.0f);
    p[5].age = 0.05f;
    // In view, p[5] would have been launched at (12, 16).
    system->visibleToCamera = false;
    frame();
    EXPECT_EQ(V2f(0.0f, 0.0f), p[5].velocity);
    EXPECT_FLOAT_EQ(2.0f * 0.005f * 0.7f, p[5].color.a);
}

TEST_F(ForceGridAffectorTest, WithoutAGridThePusherOnlyFadesAndTheOthersSkip) {
    ParticleSystem* system = smoke();
    Particle* p = system->particles();
    p[0].age = 0.05f;
    // With a grid bound, a newborn out here would be removed; with none it must survive and just
    // fade.
    p[0].position = gridOutside;
    on<ForceGridPusher>(system);
    on<ForceGridMover>(system);
    on<ForceGridScaler>(system);
    ForceGrid* late = grid();
    blow(late, V2f(0.0f, 0.0f), V2f(3.0f, 4.0f));
    // Bound at stage 3: a grid made later is not seen.
    EXPECT_EQ(nullptr, system->getNode()->getComponent<ForceGridPusher>()->forceGrid());
    frame();
    EXPECT_FALSE(removed(p[0]));
    EXPECT_FLOAT_EQ(2.0f * 0.005f * 0.7f, p[0].color.a);
    EXPECT_EQ(V2f(0.0f, 0.0f), p[1].velocity);
    EXPECT_FLOAT_EQ(5.0f, p[1].age);
    EXPECT_FLOAT_EQ(0.7f, p[1].color.a);
}

// Factor 1 and mass 1 make the launch velocity equal to the chosen force, so each row shows
// directly which part was read; the combined type adds (1, 0) and (0, 2).
TEST_F(ForceGridAffectorTest, TheForceTypeChoosesStaticOrGustWind) {
    ForceGrid* wind = grid();
    // Static wind of the level, and what a gust wrote over it.
    blow(wind, V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), V2f(0.0f, 2.0f));
    struct Row {
        const char* type;
        V2f launched;
    } rows[] = {
        {"combinedForce", V2f(1.0f, 2.0f)},
        {"staticForce", V2f(1.0f, 0.0f)},
        {"dynamicForce", V2f(0.0f, 2.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        ParticleSystem* system = smoke();
        system->particles()[0].age = 0.0f;
        // From a level element, the type by its name.
        TiXmlDocument level;
        const std::string xml = std::string("<ForceGridPusher forceFactor='1' forceType='") + row.type + "'/>";
        level.Parse(xml.c_str());
        auto* pusher = static_cast<ForceGridPusher*>(
            system->getNode()->addComponent(static_cast<TUL::u16>(ForceGridPusher::s_componentType.id), nullptr));
        pusher->loadDef(level.RootElement());
        system->getNode()->raiseComponentStage(pusher);
        frame();
        EXPECT_EQ(row.launched, system->particles()[0].velocity);
        Node::destroy(system->getNode(), false);
    }
}

TEST_F(ForceGridAffectorTest, AGoneGridOrSystemIsNeverRead) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(3.0f, 4.0f));
    ParticleSystem* system = smoke();
    auto* mover = on<ForceGridMover>(system);
    // The node is destroyed while the mover is still bound to its grid. The mover must then answer
    // null, and the frame must leave the particles alone.
    Node::destroy(wind->getNode(), false);
    EXPECT_EQ(nullptr, mover->forceGrid());
    frame();
    EXPECT_EQ(V2f(0.0f, 0.0f), system->particles()[0].velocity);
    // An affector whose node has no system does nothing.
    Node* bare = Node::create("bare", Symbol());
    auto* alone = attach<ForceGridPusher>(bare, ForceGridPusher::Def());
    EXPECT_EQ(nullptr, alone->particleSystem());
    frame();
}

} // namespace
} // namespace KestraneTest
