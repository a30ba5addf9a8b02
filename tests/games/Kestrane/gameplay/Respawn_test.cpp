// The chase-level respawn: where and when a bird that died off screen comes
// back near the flail, the clocks the waits count in, quick second deaths,
// refusals, sudden deaths, the glow, and levels of other kinds.
#include <gtest/gtest.h>
#include <cmath>
#include "ChaseTestSupport.h"
#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/IndicatePosition.h"
#include "Kestrane/gameplay/Respawn.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/ai/PilotBase.h"
#include "components/logic/CameraTriggered.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/SpriteRenderer.h"

namespace KestraneTest {
namespace {

namespace Game = TulvarGames;

constexpr f32 respawnPi = 3.14159265358979f;

struct RespawnBirdParts {
    bool glow = true;
    u32 characterID = 0;
    bool indicator = false;
};

struct RespawnBird {
    Node* node = nullptr;
    Box2dBody* body = nullptr;
    Game::Respawn* respawn = nullptr;
    Game::BirdAnimator* animator = nullptr;
    ParticleSystem* effect = nullptr;
    SpriteRenderer* glow = nullptr;
    Pulser* pulser = nullptr;
    PilotBase* pilot = nullptr;
    Game::IndicatePosition* indicator = nullptr;
};

class RespawnTest : public ChaseFixture {
protected:
    static constexpr f32 flailX = 20.0f;
    static constexpr f32 flailY = 5.0f;

    RespawnBird bird(const RespawnBirdParts& parts = RespawnBirdParts(), const char* name = "bird1") {
        RespawnBird b;
        b.body = boxBody(name, V2f(0.0f, 0.0f), V2f(0.5f, 0.5f));
        b.node = b.body->getNode();
        Game::PlayableCharacter::Def character;
        character.characterID = parts.characterID;
        character.color = color4f(0.2f, 0.4f, 0.6f, 1.0f);
        attach<Game::PlayableCharacter>(b.node, character);
        b.animator = attach<Game::BirdAnimator>(b.node);
        b.pilot = attach<PilotBase>(b.node);
        Pulser::Def pulse;
        pulse.autoStart = false;
        b.pulser = attach<Pulser>(b.node, pulse);
        if (parts.indicator) {
            attach<CameraTriggered>(b.node);
            Node* hud = Node::create("birdIndicator", Symbol());
            registerPaths(hud);
            Game::IndicatePosition::Def def;
            def.indicatorNodeName = Symbol("birdIndicator");
            b.indicator = attach<Game::IndicatePosition>(b.node, def);
        }
        Node* effectNode = Node::create("respawnEffect", Symbol());
        b.node->addChild(effectNode->handle());
        ParticleSystem::Def emitter;
        emitter.needsCamera = false;
        b.effect = attach<ParticleSystem>(effectNode, emitter);
        if (parts.glow) {
            SpriteRenderer::Def sprite;
            sprite.name = Symbol("respawnGlow");
            b.glow = attach<SpriteRenderer>(effectNode, sprite);
        }
        b.respawn = attach<Game::Respawn>(b.node);
        registerPaths(b.node);
        startComponents(effectNode);
        startComponents(b.node);
        return b;
    }
    Box2dBody* flail(V2f velocity = V2f(3.0f, 4.0f)) {
        Box2dBody* body = boxBody("flail", V2f(flailX, flailY), V2f(0.5f, 0.5f));
        attach<Game::Grabable>(body->getNode());
        startComponents(body->getNode());
        body->setVelocity(velocity);
        return body;
    }
    static void die(const RespawnBird& b) { EventManager::instance().send(b.node, "onOffscreenDeath", nullptr); }
    static f32 headingOf(V2f v) { return std::atan2(v.y, v.x); }
    static f32 wrapped(f32 radians) { return std::remainder(radians, 2.0f * respawnPi); }
};

// Where the bird comes back: the sinking point's first free step, under
// blockers, near a carrier, and with the physics world at twice the scale.
TEST_F(RespawnTest, TheBirdComesBackAtTheFirstFreeStepBelowTheSinkingPoint) {
    struct Case {
        const char* name;
        // A static box from this height to that above the reference point
        // (none when both are 0).
        f32 blockFrom, blockTo;
        bool carried;
        f32 physicsScale;
        // The expected height above the reference point, and how long the
        // point sank (real seconds from the end of the hover).
        f32 low, high;
        f64 sankFrom, sankTo;
    } cases[] = {
        // The first step: 13 x (1 - elapsed / 0.5), less the 3 of headroom.
        {"free space", 0.0f, 0.0f, false, 1.0f, 9.5f, 10.0f, 0.0, 0.04},
        // Free only below 0.6 (13 x 0.954): near the end of the 0.5 s.
        {"blocked throughout", 0.6f, 40.0f, false, 1.0f, -0.01f, 0.01f, 0.47, 0.52},
        // Free at 11 (13 x 0.846) and below.
        {"blocked above 11", 11.0f, 40.0f, false, 1.0f, 7.5f, 8.0f, 0.07, 0.11},
        {"carried flail", 0.0f, 0.0f, true, 1.0f, 9.5f, 10.0f, 0.0, 0.04},
        {"free space, physics scale 2", 0.0f, 0.0f, false, 2.0f, 9.5f, 10.0f, 0.0, 0.04},
        {"blocked above 11, physics scale 2", 11.0f, 40.0f, false, 2.0f, 7.5f, 8.0f, 0.07, 0.11},
        {"blocked throughout, physics scale 2", 0.6f, 40.0f, false, 2.0f, -0.01f, 0.01f, 0.47, 0.52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        forget();
        Box2dManager::setPhysicsScale(c.physicsScale);
        RespawnBird b = bird();
        Box2dBody* rope = flail();
        V2f reference(flailX, flailY);
        V2f velocity(3.0f, 4.0f);
        if (c.carried) {
            Box2dBody* carrier = boxBody("carrier", V2f(-7.0f, 2.0f), V2f(0.5f, 0.5f));
            velocity = V2f(-2.0f, 1.0f);
            carrier->setVelocity(velocity);
            rope->getNode()->getComponent<Game::Grabable>()->attach(carrier->getNode());
            reference = V2f(-7.0f, 2.0f);
        }
        if (c.blockTo > c.blockFrom) {
            const f32 half = (c.blockTo - c.blockFrom) / 2.0f;
            boxBody("blocker", V2f(reference.x, reference.y + c.blockFrom + half), V2f(2.0f, half), b2_staticBody);
        }
        listen(b.node, {"onIndicatingRespawn", "revive"});
        listen(nullptr, "onCharacterRespawn");
        die(b);
        ASSERT_TRUE(runUntil([&] { return heard("revive"); }, 5.0));
        const ChaseHeard* indicating = firstHeard("onIndicatingRespawn");
        ASSERT_NE(nullptr, indicating);
        const ChaseHeard* revived = firstHeard("revive");
        EXPECT_EQ(b.node, revived->payload);
        EXPECT_EQ(b.node, firstHeard("onCharacterRespawn")->payload);
        const f64 sinking = revived->realTime - indicating->realTime - 0.5;
        EXPECT_GE(sinking, c.sankFrom - 1e-6);
        EXPECT_LE(sinking, c.sankTo);
        const V2f at = b.body->position();
        EXPECT_NEAR(reference.x, at.x, 1e-3f);
        EXPECT_GE(at.y - reference.y, c.low);
        EXPECT_LE(at.y - reference.y, c.high);
        EXPECT_TRUE(near2(b.body->velocity(), velocity, 1e-3f));
        EXPECT_NEAR(0.0f, wrapped(b.body->angle() - headingOf(velocity)), 1e-3f);
        const f32 length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        EXPECT_TRUE(near2(b.pilot->direction(), V2f(velocity.x / length, velocity.y / length), 1e-4f));
        EXPECT_TRUE(b.body->b2body()->IsEnabled());
        EXPECT_TRUE(b.animator->shown());
        EXPECT_FALSE(b.effect->enabled());
        EXPECT_EQ(Game::Respawn::Idle, b.respawn->phase());
    }
}

// The delay counts in game time, the hover and the sinking in real time:
// at half speed the effect shows 3 s of real time after the death, follows
// the flail at 13 above it, and sinks half a real second later.
TEST_F(RespawnTest, TheDelayCountsInGameTimeAndTheHoverInRealTime) {
    engine.setTimeScale(0.5f);
    RespawnBird b = bird();
    Box2dBody* rope = flail();
    listen(b.node, {"respawnStarted", "onIndicatingRespawn", "revive"});
    step(frameSeconds);
    const f64 diedGame = gameNow();
    die(b);
    EXPECT_FALSE(b.body->b2body()->IsEnabled());
    EXPECT_FALSE(b.animator->shown());
    ASSERT_EQ(std::vector<std::string>{"respawnStarted"}, heardNames());
    EXPECT_EQ(b.respawn, m_heard[0].payload);
    EXPECT_EQ(Game::Respawn::Pending, b.respawn->phase());

    ASSERT_TRUE(runUntil([&] { return heard("onIndicatingRespawn"); }));
    const ChaseHeard* indicating = firstHeard("onIndicatingRespawn");
    EXPECT_NEAR(1.5, indicating->gameTime - diedGame, 0.02);
    EXPECT_EQ(b.respawn, indicating->payload);
    EXPECT_TRUE(b.effect->enabled());
    EXPECT_EQ(color4f(0.2f, 0.4f, 0.6f, 0.0f), b.effect->color);

    // The hidden bird's node carries the effect along above the flail.
    rope->teleport(V2f(flailX + 4.0f, flailY));
    step(frameSeconds);
    EXPECT_TRUE(near2(b.node->position(), V2f(flailX + 4.0f, flailY + 13.0f), 1e-3f));
    EXPECT_EQ(Game::Respawn::Indicating, b.respawn->phase());
    EXPECT_FALSE(b.animator->shown());

    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_NEAR(0.5, firstHeard("revive")->realTime - indicating->realTime, 0.04);
    EXPECT_TRUE(b.pulser->isActive()) << "the pulse runs for invincibleDuration";
}

// A death soon after the last respawn comes back after 0.5 s; one after
// invincibleDuration + outsideSurvivalTime (2 + 3 s) takes the level's 1.5 s.
TEST_F(RespawnTest, ASecondDeathSoonAfterARespawnTakesTheShortDelay) {
    struct Case {
        f64 wait;
        f64 delay;
    } cases[] = {{1.0, 0.5}, {4.5, 0.5}, {5.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        Node::destroyAll();
        EventManager::instance().clear();
        forget();
        RespawnBird b = bird();
        flail();
        listen(b.node, {"onIndicatingRespawn", "revive"});
        die(b);
        ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
        forget();
        runFor(c.wait);
        const f64 died = gameNow();
        die(b);
        EXPECT_EQ(c.delay < 1.0, b.respawn->quickRespawn());
        ASSERT_TRUE(runUntil([&] { return heard("onIndicatingRespawn"); }));
        EXPECT_NEAR(c.delay, firstHeard("onIndicatingRespawn")->gameTime - died, 0.02);
    }
}

TEST_F(RespawnTest, ADeathDuringARespawnOnlyHidesTheBirdAgain) {
    RespawnBird b = bird();
    flail();
    listen(b.node, {"respawnStarted", "onIndicatingRespawn", "revive"});
    const f64 died = gameNow();
    die(b);
    runFor(1.0);
    // Back in view for a moment (another component showed it), then dead.
    b.body->setActiveRecursive(true);
    b.animator->show(true);
    die(b);
    EXPECT_FALSE(b.body->b2body()->IsEnabled());
    EXPECT_FALSE(b.animator->shown());
    ASSERT_TRUE(runUntil([&] { return heard("onIndicatingRespawn"); }));
    EXPECT_NEAR(1.5, firstHeard("onIndicatingRespawn")->gameTime - died, 0.02) << "not restarted";
    die(b);
    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_EQ((std::vector<std::string>{"respawnStarted", "onIndicatingRespawn", "revive"}), heardNames());
}

TEST_F(RespawnTest, ANegativeLevelDelayKeepsTheBirdAwayUntilRevive) {
    level().delay = -1.0f;
    RespawnBird b = bird();
    flail();
    listen(b.node, {"respawnStarted", "onIndicatingRespawn"});
    die(b);
    runFor(3.0);
    die(b);
    runFor(1.0);
    EXPECT_TRUE(heardNames().empty());
    EXPECT_EQ(Game::Respawn::Pending, b.respawn->phase());
    EXPECT_FALSE(b.body->b2body()->IsEnabled());
    EXPECT_FALSE(b.animator->shown());
    EventManager::instance().send(b.node, "revive", b.node);
    EXPECT_EQ(Game::Respawn::Idle, b.respawn->phase());
    die(b);
    EXPECT_EQ(Game::Respawn::Pending, b.respawn->phase()) << "a new death is handled again";
}

// The first player's character goes back to its start and shows there at
// rest 2 s (game time) + indicatingDuration later, without the indicating
// event and without a heading; another player's character stays as it is.
TEST_F(RespawnTest, ASuddenDeathPutsTheFirstPlayerBackAtItsStart) {
    Node* start = Node::create("startHere", Symbol());
    start->setPosition(V2f(-30.0f, 6.0f));
    registerPaths(start);
    RespawnBird first = bird(RespawnBirdParts(), "bird1");
    RespawnBirdParts otherParts;
    otherParts.characterID = 1;
    RespawnBird other = bird(otherParts, "bird2");
    Game::assignPlayer(1, 1);
    flail();
    for (RespawnBird* b : {&first, &other}) b->body->teleport(V2f(3.0f, 3.0f));
    listen(first.node, {"onIndicatingRespawn", "revive"});
    listen(other.node, {"respawnStarted", "revive"});
    const f64 died = realNow();
    sendGlobalEvent("onSuddenDeath", nullptr);
    // Moving and turned while away: it comes back at rest, still turned.
    for (RespawnBird* b : {&first, &other}) {
        b->body->setVelocity(V2f(5.0f, -1.0f));
        b->body->setAngle(0.3f);
    }
    EXPECT_TRUE(near2(first.body->position(), V2f(-30.0f, 6.0f), 1e-3f));
    EXPECT_FALSE(first.animator->shown());
    EXPECT_EQ(Game::Respawn::Pending, first.respawn->phase());
    EXPECT_EQ(Game::Respawn::Idle, other.respawn->phase());

    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_EQ((std::vector<std::string>{"revive"}), heardNames());
    EXPECT_NEAR(2.5, m_heard[0].realTime - died, 0.04);
    EXPECT_TRUE(near2(first.body->position(), V2f(-30.0f, 6.0f), 1e-3f));
    EXPECT_TRUE(near2(first.body->velocity(), V2f(0.0f, 0.0f)));
    EXPECT_NEAR(0.3f, first.body->angle(), 1e-5f) << "no heading";
    EXPECT_TRUE(first.animator->shown());
    EXPECT_TRUE(near2(other.body->position(), V2f(3.0f, 3.0f), 1e-3f));
    EXPECT_TRUE(other.animator->shown());
    EXPECT_NEAR(0.3f, other.body->angle(), 1e-5f);

    // Back in play, a later death off screen brings it back as any other.
    forget();
    // ("onIndicatingRespawn" and "revive" are still heard from above.)
    listen(first.node, "respawnStarted");
    die(first);
    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_EQ((std::vector<std::string>{"respawnStarted", "onIndicatingRespawn", "revive"}), heardNames());
    EXPECT_EQ(Game::Respawn::Idle, first.respawn->phase());
}

// The glow grows to respawnGlowMaxSize while it fades to the character's
// colour without alpha, then hides; a bird without one respawns alike.
TEST_F(RespawnTest, TheGlowBurstsInTheCharacterColourAndABirdWithoutOneRespawnsAlike) {
    for (bool glow : {true, false}) {
        SCOPED_TRACE(glow);
        Node::destroyAll();
        EventManager::instance().clear();
        ActionManager::instance().clear();
        forget();
        RespawnBirdParts parts;
        parts.glow = glow;
        RespawnBird b = bird(parts);
        flail();
        listen(b.node, "revive");
        die(b);
        ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
        EXPECT_TRUE(b.animator->shown());
        if (!glow) {
            EXPECT_EQ(nullptr, b.respawn->respawnGlow());
            continue;
        }
        EXPECT_TRUE(b.glow->visible());
        // One frame of fading has run with the respawn's step.
        const color4f start = b.glow->blendColor();
        EXPECT_TRUE(near2(V2f(start.r, start.g), V2f(0.2f, 0.4f)));
        EXPECT_FLOAT_EQ(0.6f, start.b);
        EXPECT_GT(start.a, 0.9f);
        f32 largest = 0.0f;
        bool fadedAsItGrew = true;
        ASSERT_TRUE(runUntil(
            [&] {
                const V2f size = b.glow->size();
                if (size.x > largest) {
                    if (size.x > 25.0f && b.glow->blendColor().a > 0.75f) fadedAsItGrew = false;
                    largest = size.x;
                }
                return !b.glow->visible();
            },
            2.0));
        // The last frame's size before the glow shrank at the end.
        EXPECT_NEAR(50.0f, largest, 0.2f);
        EXPECT_TRUE(fadedAsItGrew);
        EXPECT_TRUE(near2(b.glow->size(), V2f(0.0f, 0.0f)));
        EXPECT_NEAR(0.0f, b.glow->blendColor().a, 1e-4f);
    }
}

TEST_F(RespawnTest, RespawnHidesTheIndicatorAtDeathAndIndicatesAgainWhenBack) {
    RespawnBirdParts parts;
    parts.indicator = true;
    RespawnBird b = bird(parts);
    flail();
    listen(b.node, "revive");
    ASSERT_NE(nullptr, b.indicator);
    EXPECT_TRUE(b.indicator->indicating());
    die(b);
    EXPECT_FALSE(b.indicator->indicating());
    EXPECT_FALSE(b.indicator->isActive());
    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_TRUE(b.indicator->indicating());
    EXPECT_TRUE(b.indicator->isActive()) << "out of view: it points at the bird";
}

TEST_F(RespawnTest, OutsideAChaseLevelTheBirdIsLeftToOthers) {
    useLevel("Adventure");
    RespawnBird b = bird();
    flail();
    listen(b.node, {"respawnStarted", "revive"});
    die(b);
    sendGlobalEvent("onSuddenDeath", nullptr);
    runFor(4.0);
    EXPECT_EQ(Game::Respawn::Idle, b.respawn->phase());
    EXPECT_TRUE(heardNames().empty());
    EXPECT_TRUE(b.body->b2body()->IsEnabled());
    EXPECT_TRUE(b.respawn->isActive()) << "active whatever its definition said";
}

// Without a flail the bird comes back where it is, at rest (logged once).
TEST_F(RespawnTest, AChaseLevelWithoutAFlailBringsTheBirdBackWhereItIs) {
    RespawnBird b = bird();
    b.body->teleport(V2f(4.0f, -2.0f));
    listen(b.node, "revive");
    die(b);
    ASSERT_TRUE(runUntil([&] { return heard("revive"); }));
    EXPECT_NEAR(4.0f, b.body->position().x, 1e-3f);
    EXPECT_GT(b.body->position().y, -2.0f + 9.5f);
    EXPECT_TRUE(near2(b.body->velocity(), V2f(0.0f, 0.0f)));
}

} // namespace
} // namespace KestraneTest
