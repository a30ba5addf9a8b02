// Wind followers: the loop of jump, fade-in, drift and fade-out over a real
// grid, world and engine clock, with a seeded generator; the spawn search
// inside and around the view, the early leave where the wind fails, the
// hold while a camera sees it and the deferred deactivation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>
#include "Kestrane/wind/ForceGridWindMovement.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::ForceGridWindMovement;
using TUL::V2f;
using TUL::V4f;

// Takes wind followers through their lives over a grid and reads age, alpha, position and velocity
// at chosen moments. SetUp makes the grid, a test sets its wind, follower attaches a sprite and
// the component, and untilJump brings it to the start of a life at age 0. Wind has to blow before
// that, since a follower with no fit place to land does not jump. step runs one fixed step of
// 1/180 second, while tick runs a frame, in which jumps and fades take place too. Destroying all
// nodes leaves grid and sprite stale until they are made again.
class WindFollowerTest : public WindPaintFixture {
protected:
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
    }
    // Every cell of the grid blows the static force.
    void blowEverywhere(V2f force) {
        // staticMagnitude is stored beside the force and must change with it, or a reader of the
        // strength would see the old wind. The dynamic part is cleared so that the static force is
        // the whole wind.
        for (ForceGrid::Cell& cell : grid->cells) {
            cell.staticForce = force;
            cell.staticMagnitude = length(force);
            cell.dynamicForce = V2f(0.0f, 0.0f);
        }
    }
    void blowAt(V2f at, V2f force) {
        ForceGrid::Cell* cell = nullptr;
        ASSERT_TRUE(grid->findCell(at, &cell));
        cell->staticForce = force;
        cell->staticMagnitude = length(force);
    }
    // A follower node with a sprite of that alpha; with a body when asked.
    ForceGridWindMovement* follower(ForceGridWindMovement::Def def, bool withBody = false, float spriteAlpha = 1.0f) {
        TUL::Node* node = nullptr;
        if (withBody) {
            TUL::Box2dBody* body = ball("follower", V2f(0.0f, 0.0f));
            node = body->getNode();
        } else {
            node = TUL::Node::create("follower", TUL::Symbol());
            refreshPaths(node);
        }
        // The alpha given here is the base that the follower's fade multiplies: a base of 0.5 at
        // half fade shows 0.25.
        TUL::SpriteRenderer::Def look;
        look.size = V2f(2.0f, 2.0f);
        look.blendColor = TUL::color4f(1.0f, 1.0f, 1.0f, spriteAlpha);
        quietly([&] { sprite = attach<TUL::SpriteRenderer>(node, look); });
        ForceGridWindMovement* made = nullptr;
        quietly([&] { made = attach<ForceGridWindMovement>(node, def); });
        return made;
    }
    // Gives a life of exactly 1 second without movement, so that a test can predict the age and
    // the follower stays where it lands. Tests override what they need.
    static ForceGridWindMovement::Def still() {
        ForceGridWindMovement::Def def;
        def.jumpTime = 1.0f;
        def.jumpTimeRange = 0.0f;
        def.speed = 0.0f;
        def.accelerationFactor = 0.0f;
        return def;
    }
    // Frames until the follower has just jumped (age 0 after the frame).
    bool untilJump(ForceGridWindMovement* f, int limit = 600) {
        // This first frame carries the follower off an age of 0 it may already have, so a call
        // made straight after a jump waits for the next jump instead of reporting the same one
        // again.
        tick();
        return tickUntil([&] { return !f->respawnPending() && f->age() == 0.0f; }, limit);
    }

    ForceGrid* grid = nullptr;
    TUL::SpriteRenderer* sprite = nullptr;
};

TEST_F(WindFollowerTest, OnAWindlessGridAFollowerWhoseLifeEndsStaysHidden) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement* f = follower(still());
    ASSERT_TRUE(untilJump(f));
    const V2f landed = f->getNode()->position();
    // With no wind left there is no place to jump to. The life of 1 second ends well within 120
    // frames, and 300 more must neither move the follower nor show it.
    blowEverywhere(V2f(0.0f, 0.0f));
    ASSERT_TRUE(tickUntil([&] { return f->respawnPending(); }, 120));
    ticks(300);
    EXPECT_TRUE(f->respawnPending());
    EXPECT_EQ(landed, f->getNode()->position());
    EXPECT_LE(sprite->alpha(), 0.05f);
}

TEST_F(WindFollowerTest, WithoutARangeEveryLifetimeIsTheJumpTime) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.jumpTime = 0.3f;
    ForceGridWindMovement* f = follower(def);
    for (int jump = 0; jump < 4; ++jump) {
        ASSERT_TRUE(untilJump(f));
        EXPECT_EQ(0.3f, f->lifetime());
        // The fade-out starts at the lifetime less the fade-out's duration, 0.3 - 0.2 = 0.1.
        EXPECT_FLOAT_EQ(0.1f, f->fadeOutStart());
    }
    // With a range the lifetimes are drawn.
    f->jumpTimeRange = 2.0f;
    ASSERT_TRUE(untilJump(f));
    EXPECT_GE(f->lifetime(), 0.3f);
    EXPECT_LE(f->lifetime(), 2.3f);
    EXPECT_NE(0.3f, f->lifetime());
}

TEST_F(WindFollowerTest, InViewTheAgeIsHeldAtTheFadeInAndItNeverFadesOut) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.dontJumpInCamera = true;
    def.jumpTime = 5.0f;
    ForceGridWindMovement* f = follower(def);
    ASSERT_TRUE(untilJump(f));
    // An age past the fade-in is set back to its end, 0.2, in the very next step. The 600 frames
    // below last 10 seconds, twice the lifetime, so without the hold the follower would have faded
    // out and jumped.
    f->setAge(2.5f);
    step();
    EXPECT_EQ(0.2f, f->age());
    ticks(600);
    EXPECT_FALSE(f->respawnPending());
    EXPECT_EQ(0.2f, f->age());
    EXPECT_FLOAT_EQ(1.0f, sprite->alpha());
    // Out of view it ages again.
    f->getNode()->setPosition(V2f(500.0f, 500.0f));
    f->getNode()->invalidateTransform();
    f->getNode()->markTransformChanged(true, true);
    step();
    EXPECT_GT(f->age(), 0.2f);
}

// Evacuation moves the age straight to the start of the fade-out, 5 - 0.2 = 4.8, so the follower
// leaves by its ordinary fade instead of vanishing. Just the cell under it is made too strong; the
// others stay fit for the jump that follows.
TEST_F(WindFollowerTest, WhereTheWindFailsItFadesOutFromWhatItShowsAndJumps) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.evacuate = true;
    def.jumpTime = 5.0f;
    ForceGridWindMovement* f = follower(def);
    ASSERT_TRUE(untilJump(f));
    ticks(20);
    ASSERT_FLOAT_EQ(1.0f, f->appliedAlpha());
    f->setAge(1.0f);
    ASSERT_EQ(5.0f, f->lifetime());
    // Too strong here only.
    const V2f here = f->getNode()->position();
    blowAt(here, V2f(40.0f, 0.0f));
    step();
    EXPECT_TRUE(f->evacuating());
    EXPECT_FLOAT_EQ(4.8f, f->age());
    const float began = now();
    float last = 1.0f;
    // An age below 1 means the jump already happened inside the frame. The alpha then belongs to a
    // new life and must not enter the check that it keeps falling.
    ASSERT_TRUE(tickUntil([&] {
        if (f->respawnPending() || f->age() < 1.0f) return true;
        EXPECT_LE(sprite->alpha(), last + 1e-6f);
        last = sprite->alpha();
        return false;
    }, 120));
    EXPECT_NEAR(0.2f, now() - began, 1.0f / 60.0f + 1e-4f);
    ASSERT_TRUE(tickUntil([&] { return !f->respawnPending() && f->age() < 0.1f; }, 60));
    EXPECT_FALSE(f->evacuating());
}

// A force of 6.5 between the limits 0 and 13 is a share of 0.5. A life starts at 1, and one frame
// covers a fifth of the distance: 1 - 0.2 x 0.5 = 0.9. Equal limits leave no span to divide by,
// and the value stays 1.
TEST_F(WindFollowerTest, MappedOpacityIsSmoothedTowardsTheWindsShare) {
    const struct {
        V2f limits;
        float expected;
    } cases[] = {{V2f(0.0f, 13.0f), 0.9f}, {V2f(5.0f, 5.0f), 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits.y);
        TUL::Node::destroyAll();
        grid = makeGrid();
        blowEverywhere(V2f(6.5f, 0.0f));
        ForceGridWindMovement::Def def = still();
        def.mapForceToAlpha = true;
        def.forceLimits = c.limits;
        ForceGridWindMovement* f = follower(def);
        ASSERT_TRUE(untilJump(f));
        EXPECT_EQ(1.0f, f->forceAlpha());
        tick();
        EXPECT_FLOAT_EQ(c.expected, f->forceAlpha());
    }
}

// The jump needs wind, so the case's own wind is set afterwards. The jump also leaves the body at
// rest, so the velocity read comes from a single step. Zero wind has no direction to normalise,
// and the velocity must then stay exactly zero.
TEST_F(WindFollowerTest, ABodyIsPushedAlongTheWindAndNotAtAllWithoutIt) {
    const struct {
        const char* cell;
        V2f wind;
        bool moves;
    } cases[] = {{"windless", V2f(0.0f, 0.0f), false}, {"windy", V2f(3.0f, 0.0f), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        TUL::Node::destroyAll();
        grid = makeGrid();
        blowEverywhere(V2f(5.0f, 0.0f));
        ForceGridWindMovement::Def def = still();
        def.forceIndependentSpeed = true;
        def.speed = 40.0f;
        ForceGridWindMovement* f = follower(def, true);
        ASSERT_TRUE(untilJump(f));
        blowEverywhere(c.wind);
        step();
        TUL::Box2dBody* body = f->getNode()->getComponent<TUL::Box2dBody>();
        if (c.moves) {
            // Speed 40 along (1, 0) whatever the strength, mass independent.
            EXPECT_NEAR(40.0f / 180.0f, body->velocity().x, 1e-4f);
        } else {
            EXPECT_EQ(V2f(0.0f, 0.0f), body->velocity());
        }
    }
}

// A search over a windless grid fails and so lists all four boxes, each 10 deep: right, above,
// left, below. Once the wind blows up, the right and upper boxes still lie off the grid. The left
// box's best point, (0, -10), sees the centre along (50, 35), whose upward share is 35 / 61 =
// 0.57, under the 0.8 needed. Below the view, (30, -10) sees it along (20, 35), a share of 0.87,
// and is accepted.
TEST_F(WindFollowerTest, OutsideSpawningTriesTheFourBoxesAroundTheView) {
    auto* camera = new TUL::Camera2D("ringCamera");
    camera->setWorldFrame(V4f(0.0f, 0.0f, 100.0f, 50.0f));
    camera->viewBounds = V4f(0.0f, 0.0f, 100.0f, 50.0f);
    TUL::RenderManager::instance().registerCamera(camera);
    TUL::RenderManager::instance().cameraList().push_back(camera);
    ForceGridWindMovement::Def def = still();
    def.onlySpawnOutside = true;
    def.spawnInCamera = TUL::Symbol("ringCamera");
    ForceGridWindMovement* f = follower(def);
    V2f p(0.0f, 0.0f);
    EXPECT_FALSE(f->findSpawnPosition(p));
    const std::vector<V4f> expected = {V4f(100.0f, -10.0f, 110.0f, 60.0f), V4f(-10.0f, 50.0f, 110.0f, 60.0f),
                                       V4f(-10.0f, -10.0f, 0.0f, 60.0f), V4f(-10.0f, -10.0f, 110.0f, 0.0f)};
    EXPECT_EQ(expected, f->searchedBoxes());
    EXPECT_EQ(V4f(0.0f, 0.0f, 100.0f, 50.0f), f->areaRect());
    // The grid ends at (60, 30). Wind blowing up everywhere: only below the
    // view does it blow towards the centre (50, 25), within about 37 degrees.
    blowEverywhere(V2f(0.0f, 5.0f));
    int found = 0;
    for (int i = 0; i < 20; ++i) {
        // A search may miss even with fitting places about, so a miss is skipped and one hit in 20
        // is enough.
        if (!f->findSpawnPosition(p)) continue;
        ++found;
        EXPECT_EQ(expected[3], f->chosenBoxRect());
        EXPECT_LE(p.y, 0.0f);
        const V2f away(p.x - 50.0f, p.y - 25.0f);
        EXPECT_LE(away.y / length(away), -0.8f + 1e-5f);
    }
    EXPECT_GT(found, 0);
}

// The winds all have length 5, so dividing by 5 gives their direction. The body's up axis is
// compared rather than its angle, since angles a full turn apart mean the same. A spin is set
// before the second jump so that the jump has something to clear.
TEST_F(WindFollowerTest, AJumpLeavesABodyAtRestTurnedAlongTheStaticWind) {
    const V2f winds[] = {V2f(3.0f, 4.0f), V2f(-3.0f, 4.0f), V2f(0.0f, -5.0f), V2f(5.0f, 0.0f)};
    for (const V2f& wind : winds) {
        SCOPED_TRACE(wind.x * 10.0f + wind.y);
        TUL::Node::destroyAll();
        grid = makeGrid();
        blowEverywhere(wind);
        ForceGridWindMovement::Def def = still();
        def.speed = 100.0f;
        def.jumpTime = 0.1f;
        ForceGridWindMovement* f = follower(def, true);
        TUL::Box2dBody* body = f->getNode()->getComponent<TUL::Box2dBody>();
        ASSERT_TRUE(untilJump(f));
        ticks(5);
        body->setAngularVelocity(3.0f);
        ASSERT_TRUE(untilJump(f));
        EXPECT_EQ(V2f(0.0f, 0.0f), body->velocity());
        EXPECT_EQ(0.0f, body->b2body()->GetAngularVelocity());
        const float angle = body->b2body()->GetAngle();
        const V2f up(-std::sin(angle), std::cos(angle));
        EXPECT_NEAR(wind.x / 5.0f, up.x, 1e-3f);
        EXPECT_NEAR(wind.y / 5.0f, up.y, 1e-3f);
        EXPECT_EQ(body->position(), f->getNode()->position());
    }
}

// The wind's length of 22.4 lies inside the required 1 to 100, and the high acceleration would
// overshoot if nothing limited it. At a drawn speed of 30, one step may cover at most 30 / 180 =
// 0.167.
TEST_F(WindFollowerTest, ABodilessFollowerNeverGoesFasterThanItsSpeed) {
    blowEverywhere(V2f(20.0f, 10.0f));
    ForceGridWindMovement::Def def = still();
    def.speed = 20.0f;
    def.speedRange = 10.0f;
    def.accelerationFactor = 1000.0f;
    def.requiredForce = V2f(1.0f, 100.0f);
    def.jumpTime = 2.0f;
    ForceGridWindMovement* f = follower(def);
    ASSERT_TRUE(untilJump(f));
    const float speed = f->currentSpeed();
    ASSERT_GE(speed, 20.0f);
    ASSERT_LE(speed, 30.0f);
    V2f before = f->getNode()->position();
    for (int i = 0; i < 60; ++i) {
        step();
        // A jump moves the follower to a new place in one go, which would break the distance
        // limit, so the loop ends there.
        if (f->respawnPending() || f->age() == 0.0f) break;
        const V2f after = f->getNode()->position();
        EXPECT_LE(length(f->velocity()), speed * 1.0001f);
        EXPECT_LE(length(V2f(after.x - before.x, after.y - before.y)), speed / 180.0f * 1.0001f);
        before = after;
    }
    EXPECT_NEAR(speed, length(f->velocity()), 1e-3f) << "the wind is strong enough to reach it";
}

// applyActive(false) just sets a flag. The present life runs out with its fade, the follower lands
// elsewhere, and there the component and its sprite go inactive at age 0.
TEST_F(WindFollowerTest, ADeactivationWaitsForTheNextJumpAtTheNewPlace) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.jumpTime = 0.5f;
    ForceGridWindMovement* f = follower(def);
    ASSERT_TRUE(untilJump(f));
    ticks(5);
    f->applyActive(false);
    EXPECT_TRUE(f->isActive());
    EXPECT_TRUE(f->deactivateAfterJump());
    const V2f before = f->getNode()->position();
    ASSERT_TRUE(tickUntil([&] { return !f->isActive(); }, 120));
    EXPECT_EQ(0.0f, f->age()) << "switched off right after a jump";
    EXPECT_NE(before, f->getNode()->position());
    EXPECT_FALSE(sprite->isActive());
    // Activation cancels a waiting deactivation.
    f->applyActive(true);
    f->applyActive(false);
    f->applyActive(true);
    EXPECT_FALSE(f->deactivateAfterJump());
    EXPECT_TRUE(sprite->isActive());

    // A Def marked inactive runs until its first jump.
    TUL::Node::destroyAll();
    grid = makeGrid();
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def off = still();
    off.active = false;
    ForceGridWindMovement* late = follower(off);
    EXPECT_TRUE(late->isActive());
    ASSERT_TRUE(tickUntil([&] { return !late->isActive(); }, 60));
    EXPECT_EQ(0.0f, late->age());
}

// A life is half fade-in and half fade-out, on a base alpha of 0.5. After 51 frames the age is
// about 0.85, so the sprite shows 0.5 x (1 - 0.35 / 0.5) = 0.15. The second round shows that the
// base is kept: a fade multiplied into its own result would come out lower.
TEST_F(WindFollowerTest, SpritesFollowTheFadeAndStartFromZeroAfterEachJump) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.jumpTime = 1.0f;
    def.fadeInDuration = 0.5f;
    def.fadeOutDuration = 0.5f;
    ForceGridWindMovement* f = follower(def, false, 0.5f);
    for (int jump = 0; jump < 2; ++jump) {
        SCOPED_TRACE(jump);
        ASSERT_TRUE(untilJump(f));
        tick();
        // The frame's fade from the age the fixed steps reached.
        const float age = f->age();
        ASSERT_GT(age, 0.0f);
        ASSERT_LT(age, 0.5f);
        EXPECT_NEAR(0.5f * age / 0.5f, sprite->alpha(), 1e-5f);
        ticks(50);
        // Well into the fade-out, short of the lifetime's end.
        const float later = f->age();
        ASSERT_GE(later, 0.5f);
        ASSERT_LE(later, 1.0f);
        EXPECT_NEAR(0.5f * (1.0f - (later - 0.5f) / 0.5f), sprite->alpha(), 1e-5f);
    }
}

// A camera name that finds nothing halts the follower before its first jump. No fade is applied
// either, so the sprite keeps the 0.7 it was given instead of going to 0.
TEST_F(WindFollowerTest, WithoutACameraOrSpawnNodeNothingAgesMovesOrFades) {
    blowEverywhere(V2f(5.0f, 0.0f));
    TUL::Node* area = TUL::Node::create("area", TUL::Symbol());
    refreshPaths(area);
    ForceGridWindMovement::Def def = still();
    def.spawnInCamera = TUL::Symbol("noSuchCamera");
    def.speed = 50.0f;
    ForceGridWindMovement* f = follower(def, false, 0.7f);
    f->getNode()->setPosition(V2f(3.0f, 3.0f));
    ticks(120);
    EXPECT_EQ(0.0f, f->age());
    EXPECT_FALSE(f->respawnPending());
    EXPECT_EQ(V2f(3.0f, 3.0f), f->getNode()->position());
    EXPECT_FLOAT_EQ(0.7f, sprite->alpha());
    // A spawn node that goes takes the follower's work with it.
    f->setSpawnInsideNodeName(area->fullName());
    ASSERT_EQ(area, f->spawnInsideNode());
    TUL::Node::destroy(area, false);
    ticks(2);
    // Once the node is gone the follower has nowhere to spawn and stops, so the age read here must
    // still stand 60 frames later.
    const float age = f->age();
    ticks(60);
    EXPECT_EQ(nullptr, f->spawnInsideNode());
    EXPECT_EQ(age, f->age());
}

} // namespace
} // namespace KestraneTest

namespace KestraneTest {
namespace {

// Particles live 5 seconds and the follower 1, so the trail would outlast the jump if it were not
// dropped. The particles were emitted at different moments of the fade, yet each must show the
// present one, 0.8 x appliedAlpha. After 20 frames the age is about 0.33 in a fade-in of 0.5, an
// alpha near 0.67.
TEST_F(WindFollowerTest, LiveParticlesFollowTheFadeAndAreDroppedAtEachJump) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement::Def def = still();
    def.jumpTime = 1.0f;
    def.fadeInDuration = 0.5f;
    TUL::Node* node = TUL::Node::create("follower", TUL::Symbol());
    TUL::Node* trail = TUL::Node::create("trail", TUL::Symbol());
    node->addChild(trail->handle());
    refreshPaths(node);
    TUL::ParticleSystem::Def look;
    look.emissionRate = 120.0f;
    look.lifetime = 5.0f;
    look.speed = 0.0f;
    look.needsCamera = false;
    look.color = TUL::color4f(1.0f, 1.0f, 1.0f, 0.8f);
    TUL::ParticleSystem* system = nullptr;
    ForceGridWindMovement* f = nullptr;
    quietly([&] {
        system = attach<TUL::ParticleSystem>(trail, look);
        f = attach<ForceGridWindMovement>(node, def);
    });
    for (int jump = 0; jump < 2; ++jump) {
        SCOPED_TRACE(jump);
        ASSERT_TRUE(untilJump(f));
        EXPECT_EQ(0, system->particleCount()) << "a jump drops the trail";
        for (int frame = 0; frame < 20; ++frame) {
            tick();
            ASSERT_GT(system->particleCount(), 0);
            const float alpha = f->appliedAlpha();
            for (int i = 0; i < system->particleCount(); ++i)
                ASSERT_NEAR(0.8f * alpha, system->particles()[i].color.a, 1e-6f) << frame;
        }
        EXPECT_GT(f->appliedAlpha(), 0.5f);
    }
}

// The numbers differ from one another within each type, so two of them swapped on the way through
// would show. createDef hands over a new Def that the caller must delete, hence the unique_ptr.
TEST_F(WindFollowerTest, TheDefKeepsEverySettingThroughWriteAndRead) {
    ForceGridWindMovement::Def def;
    def.jumpTime = 1.5f;
    def.jumpTimeRange = 2.5f;
    def.fadeInDuration = 0.3f;
    def.fadeOutDuration = 0.4f;
    def.speed = 12.0f;
    def.speedRange = 3.0f;
    def.accelerationFactor = 7.0f;
    def.accelerationFactorRange = 8.0f;
    def.requiredForce = V2f(2.0f, 9.0f);
    def.dontJumpInCamera = true;
    def.spawnInsideNodeName = TUL::Symbol("forceGrid");
    def.forceType = TUL::ForceType::dynamicForce;
    def.forceLimits = V2f(1.0f, 4.0f);
    def.onlySpawnOutside = true;
    def.spawnBoxBuffer = V2f(3.0f, 4.0f);
    def.innerBufferRange = V2f(0.5f, 0.75f);
    def.outerBuffer = -20.0f;
    def.sideBuffer = 10.0f;
    def.mapForceToAlpha = true;
    def.forceIndependentSpeed = true;
    // No camera has this name: the Def must still carry it, while the lookup yields null.
    def.spawnInCamera = TUL::Symbol("cameraTwo");
    def.evacuate = true;
    def.debugDraw = true;
    ForceGridWindMovement* f = follower(def);
    std::unique_ptr<TUL::Component::Def> base(f->createDef());
    const auto& back = static_cast<const ForceGridWindMovement::Def&>(*base);
    EXPECT_EQ(1.5f, back.jumpTime);
    EXPECT_EQ(2.5f, back.jumpTimeRange);
    EXPECT_EQ(0.3f, back.fadeInDuration);
    EXPECT_EQ(0.4f, back.fadeOutDuration);
    EXPECT_EQ(12.0f, back.speed);
    EXPECT_EQ(3.0f, back.speedRange);
    EXPECT_EQ(7.0f, back.accelerationFactor);
    EXPECT_EQ(8.0f, back.accelerationFactorRange);
    EXPECT_EQ(V2f(2.0f, 9.0f), back.requiredForce);
    EXPECT_TRUE(back.dontJumpInCamera);
    EXPECT_EQ(TUL::Symbol("forceGrid"), back.spawnInsideNodeName);
    EXPECT_EQ(TUL::ForceType::dynamicForce, back.forceType);
    EXPECT_EQ(V2f(1.0f, 4.0f), back.forceLimits);
    EXPECT_TRUE(back.onlySpawnOutside);
    EXPECT_EQ(V2f(3.0f, 4.0f), back.spawnBoxBuffer);
    EXPECT_EQ(V2f(0.5f, 0.75f), back.innerBufferRange);
    EXPECT_EQ(-20.0f, back.outerBuffer);
    EXPECT_EQ(10.0f, back.sideBuffer);
    EXPECT_TRUE(back.mapForceToAlpha);
    EXPECT_TRUE(back.forceIndependentSpeed);
    EXPECT_EQ(TUL::Symbol("cameraTwo"), back.spawnInCamera);
    EXPECT_TRUE(back.evacuate);
    EXPECT_TRUE(back.debugDraw);
    // The node name binds the node; an unknown camera binds nothing.
    EXPECT_EQ(grid->getNode(), f->spawnInsideNode());
    EXPECT_EQ(nullptr, f->camera());
}

} // namespace
} // namespace KestraneTest

namespace KestraneTest {
namespace {

// The age is 0 both before and after the first jump and cannot tell the two apart, so the lifetime
// set by the jump, 1 + 0, is checked as well.
TEST_F(WindFollowerTest, AFreshFollowerJumpsInItsFirstFrame) {
    blowEverywhere(V2f(5.0f, 0.0f));
    ForceGridWindMovement* f = follower(still());
    EXPECT_EQ(0.0f, f->age());
    tick();
    EXPECT_FALSE(f->respawnPending());
    EXPECT_EQ(0.0f, f->age()) << "jumped in this frame's pass";
    EXPECT_EQ(1.0f, f->lifetime());
}

} // namespace
} // namespace KestraneTest
