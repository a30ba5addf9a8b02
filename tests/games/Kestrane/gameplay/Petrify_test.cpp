// Ice: freezing a bird into a static block with growing crystals, the
// releases (revive after the shortest freeze, shard hits, a friend's touch,
// a swap) and the lock after them, and the ice creature's side: whom it
// freezes, its stun and its burn with the uncharge-speed pulse.
#include <gtest/gtest.h>
#include <cstdlib>
#include "ChaseTestSupport.h"
#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/gameplay/Petrify.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/audio/SoundEvent.h"
#include "components/logic/CameraTriggered.h"
#include "components/logic/Capacitor.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/stateMachine/State.h"
#include "utils/Random.h"

namespace KestraneTest {
namespace {

namespace Game = TulvarGames;

struct IceBird {
    Node* node = nullptr;
    Box2dBody* body = nullptr;
    Box2dBody* wing = nullptr;
    Game::Petrify* petrify = nullptr;
    Game::BirdStateMachine* machine = nullptr;
    CameraTriggered* watcher = nullptr;
    Capacitor* capacitor = nullptr;
    SpriteRenderer* freezeLook = nullptr;
    SpriteRenderer* iceLook = nullptr;
    Node* radiusPath = nullptr;
    SoundEvent* thawSound = nullptr;
    Node* parts[4] = {nullptr, nullptr, nullptr, nullptr};

    void send(const char* event, void* payload = nullptr) const { EventManager::instance().send(node, event, payload); }
    // The half width of the body's box as Box2D has it now.
    f32 boxHalfWidth() const {
        const b2Fixture* f = body->b2body()->GetFixtureList();
        if (!f || f->GetShape()->GetType() != b2Shape::e_polygon) return 0.0f;
        const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
        f32 most = 0.0f;
        for (i32 i = 0; i < polygon->m_count; ++i) most = std::max(most, polygon->m_vertices[i].x);
        return most * Box2dManager::inversePhysicsScale();
    }
};

class PetrifyTest : public ChaseFixture {
protected:
    IceBird iceBird(const char* name, V2f at, bool petrifier = false, u32 characterID = 0) {
        IceBird b;
        b.body = boxBody(name, at, V2f(0.5f, 0.5f));
        b.node = b.body->getNode();
        // The fixture's outline is the radius path, so scaling it widens
        // the body.
        b.radiusPath = b.node->findChild(Symbol("outline"), false);
        b.radiusPath->setName("petrifyRadiusPath");
        Box2dFixture* fixture = b.node->getComponent<Box2dFixture>();
        Box2dFixture::Def shape;
        shape.density = 1.0f;
        shape.pathNode = Symbol("petrifyRadiusPath");
        fixture->readDef(&shape, false);
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        registerPaths(b.node);
        fixture->createFixtures(true);
        b.wing = boxBody("wing", V2f(0.0f, 0.0f), V2f(0.2f, 0.2f));
        b.node->addChild(b.wing->getNode()->handle());
        Game::PlayableCharacter::Def character;
        character.characterID = characterID;
        attach<Game::PlayableCharacter>(b.node, character);
        attach<Game::BirdAnimator>(b.node);
        b.machine = attach<Game::BirdStateMachine>(b.node);
        b.watcher = attach<CameraTriggered>(b.node);
        if (petrifier) b.capacitor = attach<Capacitor>(b.node);
        Node* effects = Node::create("dynamicEffects", Symbol());
        b.node->addChild(effects->handle());
        Node* freeze = Node::create("freezeEffect", Symbol());
        effects->addChild(freeze->handle());
        b.freezeLook = attach<SpriteRenderer>(freeze);
        Node* ice = Node::create("iceEffect", Symbol());
        effects->addChild(ice->handle());
        b.iceLook = attach<SpriteRenderer>(ice);
        Node* crystal = Node::create("freezeCrystal", Symbol());
        freeze->addChild(crystal->handle());
        const char* names[4] = {"crystalPart01", "crystalPart02", "crystalPart03", "crystalPart04"};
        for (int i = 0; i < 4; ++i) {
            b.parts[i] = Node::create(names[i], Symbol());
            crystal->addChild(b.parts[i]->handle());
        }
        SoundEvent::Def thaw;
        thaw.name = Symbol("depetrify");
        thaw.playEvent = Symbol("unfreeze");
        b.thawSound = attach<SoundEvent>(b.node, thaw);
        Game::Petrify::Def def;
        def.isPetrifier = petrifier;
        b.petrify = attach<Game::Petrify>(b.node, def);
        registerPaths(b.node);
        startComponents(b.node);
        b.freezeLook->applyActive(false);
        b.iceLook->applyActive(false);
        b.watcher->setInsideCamera(false);
        return b;
    }
    static void touch(const IceBird& owner, const IceBird& entering) {
        owner.send("petrifyTrigger_onEnter", entering.node);
    }
    static void callRevive(const IceBird& b) { b.node->callComponentCallback("Petrify", "revive"); }
};

TEST_F(PetrifyTest, FreezingMakesAStaticBlockWithAWiderBodyAndTheFreezeEffect) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    listen(b.node, {"freeze", "unfreeze", "revive"});
    EXPECT_NEAR(0.5f, b.boxHalfWidth(), 1e-4f);
    b.node->callComponentCallback("Petrify", "freeze");
    ASSERT_EQ(std::vector<std::string>{"freeze"}, heardNames());
    EXPECT_EQ(b.petrify, m_heard[0].payload);
    EXPECT_TRUE(b.petrify->petrified());
    EXPECT_FALSE(b.petrify->isPetrifyable());
    EXPECT_TRUE(near2(b.radiusPath->scale(), V2f(1.5f, 1.5f)));
    EXPECT_NEAR(0.75f, b.boxHalfWidth(), 1e-4f) << "the fixtures follow the wider path";
    EXPECT_EQ(b2_staticBody, b.body->b2body()->GetType());
    EXPECT_EQ(b2_staticBody, b.wing->b2body()->GetType()) << "the child bodies too";
    EXPECT_TRUE(b.freezeLook->isActive());

    runFor(0.6);
    callRevive(b);
    EXPECT_FALSE(b.petrify->petrified());
    EXPECT_TRUE(near2(b.radiusPath->scale(), V2f(1.0f, 1.0f)));
    EXPECT_NEAR(0.5f, b.boxHalfWidth(), 1e-4f);
    EXPECT_EQ(b2_dynamicBody, b.body->b2body()->GetType());
    EXPECT_EQ(b2_dynamicBody, b.wing->b2body()->GetType());
    EXPECT_FALSE(b.freezeLook->isActive());
    EXPECT_TRUE(b.watcher->insideCamera()) << "set without an event";
    EXPECT_TRUE(b.machine->isInGame);
}

// freeze changes nothing on a petrifier, an inactive component or a bird
// already frozen: no second "freeze".
TEST_F(PetrifyTest, FreezeOnlyActsOnAnActiveFreeVictim) {
    struct Case {
        const char* name;
        bool petrifier;
        bool inactive;
        bool frozen;
    } cases[] = {{"petrifier", true, false, false},
                 {"inactive", false, true, false},
                 {"frozen", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        forget();
        IceBird b = iceBird("bird1", V2f(0.0f, 0.0f), c.petrifier);
        if (c.frozen) b.petrify->freeze();
        if (c.inactive) b.petrify->applyActive(false);
        const f32 lock = b.petrify->lockTime();
        forget();
        listen(b.node, "freeze");
        runFor(0.2);
        b.send("onPetrifyDeath");
        b.send("onOffscreenDeath");
        EXPECT_TRUE(heardNames().empty());
        EXPECT_EQ(c.frozen, b.petrify->petrified());
        EXPECT_EQ(lock, b.petrify->lockTime());
    }
}

// With the default durations: "revive" at 0.3 s is too early, at 0.5 s it
// frees the bird ("unfreeze" with no sender, then "revive" with the node);
// for a second after that no petrifier can freeze it.
TEST_F(PetrifyTest, ReleaseWaitsForTheShortestFreezeAndLocksAfterwards) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    IceBird creature = iceBird("iceBeast", V2f(5.0f, 0.0f), true);
    listen(b.node, {"petrifyKill", "unfreeze", "revive"});
    const f64 frozen = gameNow();
    b.petrify->freeze();
    runFor(0.3);
    callRevive(b);
    EXPECT_TRUE(heardNames().empty());
    EXPECT_TRUE(b.petrify->petrified());
    ASSERT_TRUE(runUntil([&] { return gameNow() >= frozen + 0.5; }));
    callRevive(b);
    ASSERT_EQ((std::vector<std::string>{"unfreeze", "revive"}), heardNames());
    EXPECT_EQ(nullptr, m_heard[0].payload);
    EXPECT_EQ(b.node, m_heard[1].payload);

    forget();
    const f64 released = gameNow();
    creature.body->setVelocity(V2f(-3.0f, 0.0f));
    runFor(0.8);
    touch(creature, b);
    EXPECT_TRUE(heardNames().empty()) << "locked for a second";
    EXPECT_TRUE(near2(creature.body->velocity(), V2f(-3.0f, 0.0f)));
    ASSERT_TRUE(runUntil([&] { return gameNow() >= released + 1.0; }));
    touch(creature, b);
    ASSERT_EQ(std::vector<std::string>{"petrifyKill"}, heardNames());
    EXPECT_EQ(creature.petrify, m_heard[0].payload);
    EXPECT_TRUE(near2(creature.body->velocity(), V2f(0.0f, 0.0f))) << "the creature stops";
}

// A shard hit is taken up by the next step after the physics: too early it
// is dropped (the bird stays frozen), later it frees the bird.
TEST_F(PetrifyTest, AShardHitFreesTheBirdOnceTheShortestFreezeIsOver) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    listen(b.node, {"unfreeze", "revive"});
    b.petrify->freeze();
    runFor(0.2);
    b.send("shardCollision");
    EXPECT_TRUE(b.petrify->shardReleasePending());
    step(frameSeconds);
    EXPECT_FALSE(b.petrify->shardReleasePending()) << "consumed";
    EXPECT_TRUE(b.petrify->petrified());
    runFor(0.5);
    EXPECT_TRUE(b.petrify->petrified()) << "the dropped hit does not come back";
    b.send("shardCollision");
    step(frameSeconds);
    EXPECT_FALSE(b.petrify->petrified());
    EXPECT_EQ((std::vector<std::string>{"unfreeze", "revive"}), heardNames());
}

TEST_F(PetrifyTest, APetrifierLeavesBurningStunnedAndLockedBirdsAlone) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    IceBird creature = iceBird("iceBeast", V2f(5.0f, 0.0f), true);
    IceBird friendly = iceBird("iceFriend", V2f(9.0f, 0.0f), true);
    listen(b.node, "petrifyKill");
    for (const char* state : {"burn", "stunned"}) {
        SCOPED_TRACE(state);
        b.machine->changeState(Symbol(state));
        ASSERT_STREQ(state, b.machine->currentStateName().c_str());
        creature.body->setVelocity(V2f(-3.0f, 0.0f));
        touch(creature, b);
        EXPECT_TRUE(heardNames().empty());
        EXPECT_TRUE(near2(creature.body->velocity(), V2f(-3.0f, 0.0f))) << "it keeps moving";
    }
    // Another ice creature is no victim.
    touch(creature, friendly);
    EXPECT_TRUE(friendly.petrify->isPetrifier);
    EXPECT_TRUE(heardNames().empty());
    // Only a bird's thaw has its sound.
    EXPECT_TRUE(creature.thawSound->playEvent().empty());
    EXPECT_STREQ("unfreeze", b.thawSound->playEvent().c_str());
    EXPECT_FALSE(creature.petrify->canHasFlail());
}

// A stunned creature freezes nobody; leaving its stun into "burn" keeps it
// stunned until "exitBurn" thaws it ("iceEffect", then "revive").
TEST_F(PetrifyTest, AStunnedPetrifierStaysHarmlessThroughItsBurn) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    IceBird creature = iceBird("iceBeast", V2f(5.0f, 0.0f), true);
    listen(b.node, "petrifyKill");
    listen(creature.node, "revive");
    creature.send("enterStunned");
    EXPECT_TRUE(creature.petrify->petrified());
    EXPECT_FALSE(creature.capacitor->isActive());
    touch(creature, b);
    EXPECT_TRUE(heardNames().empty());

    State burn("burn", false, nullptr);
    creature.send("exitStunned", &burn);
    EXPECT_TRUE(creature.petrify->petrified()) << "burning, still stunned";
    touch(creature, b);
    EXPECT_TRUE(heardNames().empty());
    creature.send("exitBurn");
    EXPECT_FALSE(creature.petrify->petrified());
    EXPECT_TRUE(creature.iceLook->isActive());
    ASSERT_EQ(std::vector<std::string>{"revive"}, heardNames());
    EXPECT_EQ(creature.node, m_heard[0].payload);

    // Leaving the stun into anything else ends it at once.
    forget();
    State fly("fly", false, nullptr);
    creature.send("enterStunned");
    creature.send("exitStunned", &fly);
    EXPECT_FALSE(creature.petrify->petrified());
    EXPECT_TRUE(heardNames().empty()) << "no thaw without a burn";
}

// Burning switches the capacitor on and pulses its uncharge speed from u up
// to u x factor halfway and back to u; a second burn while the pulse runs
// starts it again from u, not from the raised speed.
TEST_F(PetrifyTest, BurningPulsesTheUnchargeSpeedAndASecondBurnStartsFromTheSameSpeed) {
    IceBird creature = iceBird("iceBeast", V2f(5.0f, 0.0f), true);
    creature.capacitor->applyActive(false);
    creature.capacitor->unchargeSpeed = 3.0f;
    creature.send("enterBurn");
    EXPECT_TRUE(creature.capacitor->isActive());
    f32 highest = 0.0f;
    f64 highestAt = 0.0;
    const f64 started = gameNow();
    ASSERT_TRUE(runUntil(
        [&] {
            if (creature.capacitor->unchargeSpeed > highest) {
                highest = creature.capacitor->unchargeSpeed;
                highestAt = gameNow();
            }
            return !ActionManager::instance().getAction(creature.petrify->unchargeAction());
        },
        3.0));
    EXPECT_NEAR(6.0f, highest, 0.1f);
    EXPECT_NEAR(0.75, highestAt - started, 0.03);
    EXPECT_FLOAT_EQ(3.0f, creature.capacitor->unchargeSpeed);

    creature.send("enterBurn");
    runFor(0.5);
    EXPECT_GT(creature.capacitor->unchargeSpeed, 4.5f);
    creature.send("enterBurn");
    ASSERT_TRUE(runUntil([&] { return !ActionManager::instance().getAction(creature.petrify->unchargeAction()); },
                         3.0));
    EXPECT_FLOAT_EQ(3.0f, creature.capacitor->unchargeSpeed) << "back to where the first burn began";

    // Released with its node: the pulse goes with it.
    creature.send("enterBurn");
    const PoolHandle pulse = creature.petrify->unchargeAction();
    EXPECT_NE(nullptr, ActionManager::instance().getAction(pulse));
    Node::destroy(creature.node, false);
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(pulse));
}

// A free bird flying into a frozen one frees it, with its own node as the
// sender, and stops; it is neither frozen nor freed itself.
TEST_F(PetrifyTest, AFreeBirdTouchingAFrozenOneFreesItAndStops) {
    IceBird frozen = iceBird("bird1", V2f(0.0f, 0.0f));
    IceBird rescuer = iceBird("bird2", V2f(2.0f, 0.0f), false, 1);
    listen(frozen.node, {"unfreeze", "revive"});
    listen(rescuer.node, {"freeze", "unfreeze", "revive"});
    frozen.petrify->freeze();
    runFor(0.6);
    rescuer.body->setVelocity(V2f(-4.0f, 1.0f));
    touch(rescuer, frozen);
    ASSERT_EQ((std::vector<std::string>{"unfreeze", "revive"}), heardNames());
    EXPECT_EQ(rescuer.node, m_heard[0].payload);
    EXPECT_FALSE(frozen.petrify->petrified());
    EXPECT_FALSE(rescuer.petrify->petrified());
    EXPECT_TRUE(near2(rescuer.body->velocity(), V2f(0.0f, 0.0f)));
}

// "drcSwapStarted" frees only the bird of the character it names, which
// then switches itself off; a record-less send is ignored.
TEST_F(PetrifyTest, ASwapFreesOnlyTheNamedCharacter) {
    IceBird first = iceBird("bird1", V2f(0.0f, 0.0f), false, 0);
    IceBird second = iceBird("bird2", V2f(3.0f, 0.0f), false, 1);
    first.petrify->freeze();
    second.petrify->freeze();
    runFor(0.6);
    sendGlobalEvent("drcSwapStarted", nullptr);
    EXPECT_TRUE(first.petrify->petrified());
    struct {
        u32 character;
        f32 other;
    } swap{1, 0.0f};
    sendGlobalEvent("drcSwapStarted", &swap);
    EXPECT_TRUE(first.petrify->petrified()) << "another character's swap";
    EXPECT_TRUE(first.petrify->isActive());
    EXPECT_FALSE(second.petrify->petrified());
    EXPECT_FALSE(second.petrify->isActive());
}

// The four parts start at scale 0 and end at one size drawn first in
// [0.85, 1.0]; parts 2 to 4 wait for the three delays drawn after it.
TEST_F(PetrifyTest, TheCrystalsGrowToOneRandomSizeAfterTheirDelays) {
    IceBird b = iceBird("bird1", V2f(0.0f, 0.0f));
    for (Node* part : b.parts) part->setScale(V2f(1.0f, 1.0f));
    std::srand(11);
    const f32 size = randomRange(0.85f, 1.0f);
    const f32 delays[3] = {randomRange(0.1f, 0.3f), randomRange(0.1f, 0.5f), randomRange(0.1f, 0.6f)};
    std::srand(11);
    b.petrify->freeze();
    for (Node* part : b.parts) EXPECT_TRUE(near2(part->scale(), V2f(0.0f, 0.0f)));
    const f64 frozen = gameNow();
    // When each part was first seen growing, after the freeze.
    f64 grew[4] = {-1.0, -1.0, -1.0, -1.0};
    ASSERT_TRUE(runUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (grew[i] < 0.0 && b.parts[i]->scale().x > 0.0f) grew[i] = gameNow() - frozen;
            return grew[1] >= 0.0 && grew[2] >= 0.0 && grew[3] >= 0.0;
        },
        1.0));
    EXPECT_LE(grew[0], 2.0 * frameSeconds);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(grew[i], delays[i - 1]);
        EXPECT_LE(grew[i], delays[i - 1] + 2.0 * frameSeconds);
    }
    runFor(1.5);
    EXPECT_GE(size, 0.85f);
    EXPECT_LE(size, 1.0f);
    for (Node* part : b.parts) EXPECT_TRUE(near2(part->scale(), V2f(size, size), 1e-5f));
}

} // namespace
} // namespace KestraneTest
