// Stunnable on real bodies: the pending knock-back and its single
// application on entering the stunned state, damping, gravity and the
// collision filters of named parts, the dead state, water, saves, and
// sends without a record.
#include <gtest/gtest.h>
#include <box2d/box2d.h>
#include <cmath>
#include "GameplayTestSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "components/box2d/Box2dFixture.h"
#include "components/motion/Path.h"
#include "core/NodeUtils.h"
#include "core/stateMachine/State.h"

namespace KestraneTest {

namespace {

using TulvarGames::Health;
using TulvarGames::Stunnable;

FixedSymbolArray categories(std::initializer_list<const char*> list) {
    FixedSymbolArray out;
    for (const char* n : list) out.emplace_back(n);
    return out;
}

// The game's collision bits: player 1, environment 2, creature 8,
// dynamic 32.
constexpr u16 stunnablePlayerBit = 1, environmentBit = 2, creatureBit = 8, dynamicBit = 32;

class StunnableTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        // Without gravity a body's velocity shows only what the stun put there. The base set-up
        // runs first, so this setting is the one that holds during the test.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A node with a dynamic body, a unit box fixture in the category
    // "player" that meets "environment" and "creature", under the parent.
    static Node* part(const char* name, Node* parent = nullptr) {
        Node* node = make(name, parent);
        addBody(node);
        auto* path = addTo<Path>(node);
        Path::Def points;
        points.points = {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(-0.5f, 0.5f)};
        path->readDef(&points, true);
        auto* fixture = addTo<Box2dFixture>(node);
        Box2dFixture::Def def;
        def.density = 1.0f;
        def.collisionCategory = categories({"player"});
        def.collisionMask = categories({"environment", "creature"});
        fixture->readDef(&def, false);
        // The name refresh starts at the root, because a part may hang two levels down, as the tip
        // does, and its full name includes the nodes above it. It comes before the fixture's stage
        // 2.
        Node* top = node;
        while (top->parent()) top = top->parent();
        top->refreshFullName(false);
        fixture->setInitStage(2);
        return node;
    }
    // Plain pointers into the node tree: they end with the node. The health stays null when bird()
    // is told to leave it out, so a test must check before using it.
    struct Bird {
        Node* node = nullptr;
        Stunnable* stun = nullptr;
        Health* health = nullptr;
        Box2dBody* body() const { return node->getComponent<Box2dBody>(); }
        // The payload goes out as an untyped pointer, so each caller must pass what the event
        // expects: a damage record for "stun", the next State for the exit events. Left out, it is
        // null.
        void send(const char* event, void* payload = nullptr) const {
            EventManager::instance().send(node, event, payload);
        }
    };
    // A bird with a wing (collider) and a beak with a tip below it
    // (excluder), a Health unless told, and the stun of the definition.
    static Bird bird(Stunnable::Def def = Stunnable::Def(), bool withHealth = true) {
        Bird b;
        b.node = part("bird");
        part("wing", b.node);
        // The tip hangs under the beak and is named in neither list, so whatever filter it gets
        // can only have come down from the beak.
        part("tip", part("beak", b.node));
        // The second name matches no node, so the tests that use the default lists also show that
        // an unknown part name does not stop the others.
        if (def.worldColliders.empty()) def.worldColliders = {Symbol("wing"), Symbol("nothingHere")};
        if (def.worldExcluders.empty()) def.worldExcluders = {Symbol("beak")};
        if (withHealth) b.health = load<Health>(b.node, Health::Def());
        b.stun = load<Stunnable>(b.node, def);
        // The stages are raised by hand and in step: at each stage the Health goes before the
        // Stunnable. The parts' fixtures already reached stage 2 in part().
        for (u32 stage = 2; stage <= 4; ++stage) {
            if (b.health) b.health->setInitStage(stage);
            b.stun->setInitStage(stage);
        }
        return b;
    }
    // The factors default to 1, which still changes the damping of a stunned body; a test that
    // wants the damping left alone has to pass a negative factor.
    static Game::Damage record(V2f impulse, f32 angular, f32 linearFactor = 1.0f, f32 angularFactor = 1.0f) {
        Game::Damage d;
        d.direction = impulse;
        d.angularImpulse = angular;
        d.linearDampingFactor = linearFactor;
        d.angularDampingFactor = angularFactor;
        return d;
    }
    static b2Filter live(Node* node) {
        // This reads the filter from the Box2D fixture itself, so the tests see what the physics
        // uses and not what a definition says. The node must have at least one live fixture.
        return node->getComponent<Box2dFixture>()->fixtures().front()->GetFilterData();
    }
    // The component keeps the bits that are not excluded, so they are inverted here. The inversion
    // happens in a wider integer, and the cast drops the upper half: 0xFFFF becomes 0xFFFF0000 and
    // then 0, meaning nothing is excluded.
    static u16 excluded(Node* node) { return static_cast<u16>(~node->getComponent<Box2dFixture>()->notExcludedBits()); }
    static Node* child(const Bird& b, const char* path) { return b.node->findDescendant(path); }
    // A mass-independent impulse is per unit of the model's mass (the bird
    // and its parts): the velocity it gives the bird's body.
    static f32 perUnit(const Bird& b) { return b.body()->modelMass() / b.body()->mass(); }
};

TEST_F(StunnableTest, EnteringTheStunAppliesThePendingKnockBackOnce) {
    // The amplifier is the expected factor on both the linear and the angular impulse; spin is the
    // expected sign of the rotation.
    struct Case {
        const char* what;
        bool player, alive;
        V2f scale;
        f32 amplifier, spin;
    };
    // Mirroring in both axes still expects -1: the two flips do not cancel. The two player rows
    // differ only in being alive, which decides between the factors 10 and 1.
    const Case cases[] = {
        {"a creature", false, true, V2f(1.0f, 1.0f), 1.0f, 1.0f},
        {"mirrored in x", false, true, V2f(-1.0f, 1.0f), 1.0f, -1.0f},
        {"mirrored in y", false, true, V2f(1.0f, -1.0f), 1.0f, -1.0f},
        {"mirrored in both", false, true, V2f(-1.0f, -1.0f), 1.0f, -1.0f},
        {"a living player", true, true, V2f(1.0f, 1.0f), 10.0f, 1.0f},
        {"a dead player", true, false, V2f(1.0f, 1.0f), 1.0f, 1.0f},
    };
    // The spin of one unit of angular impulse on the bird's body.
    f32 unitSpin = 0.0f;
    {
        // The spin is measured on an identical bird instead of worked out from its inertia. The
        // probe is destroyed before the cases so that no second bird stands in the same place.
        Bird probe = bird();
        probe.body()->applyAngularImpulse(1.0f, false);
        unitSpin = probe.body()->angularVelocity();
        Node::destroy(probe.node, false);
    }
    ASSERT_GT(unitSpin, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bird b = bird();
        b.node->setScale(c.scale);
        if (c.player) b.node->addTags(Stunnable::playerTag, false);
        if (!c.alive) b.health->kill();
        Game::Damage d = record(V2f(0.25f, -0.5f), 0.1f);
        // The record only becomes a pending impulse here. The velocity check below would fail if
        // the handler pushed the body at once.
        b.send("stun", &d);
        EXPECT_TRUE(b.stun->stunned());
        EXPECT_TRUE(b.node->hasAllTags(Stunnable::stunnedTag));
        EXPECT_TRUE(near2(b.body()->velocity(), V2f(0.0f, 0.0f))) << "nothing before the state is entered";

        b.send("enterStunned");
        const f32 k = c.amplifier * perUnit(b);
        // The record (0.25, -0.5) times 40 is (10, -20). For the living player the amplifier makes
        // it (100, -200), again times the mass ratio.
        EXPECT_TRUE(near2(b.body()->velocity(), V2f(10.0f * k, -20.0f * k), 1e-3f))
            << "hitImpulse 40 times the record, per unit of the model's mass, not mirrored";
        EXPECT_NEAR(c.spin * 1.5f * c.amplifier * unitSpin, b.body()->angularVelocity(), 1e-3f)
            << "angularImpulse 15 times 0.1";

        // The body is stopped first, so anything a second entry applied would show as a velocity.
        // No new "stun" is sent in between, so there must be nothing left to apply.
        b.body()->setVelocity(V2f(0.0f, 0.0f));
        b.body()->setAngularVelocity(0.0f);
        b.send("enterStunned");
        EXPECT_TRUE(near2(b.body()->velocity(), V2f(0.0f, 0.0f))) << "applied once";
        EXPECT_FALSE(b.stun->hasPendingImpulse());
        Node::destroy(b.node, false);
    }
}

TEST_F(StunnableTest, TheLastStunBeforeEntryWinsAndDampingFollowsTheFactors) {
    Bird b = bird();
    Box2dBody* body = b.body();
    // The two values differ, so a mix-up of linear and angular damping would fail the checks.
    // Setting them also changes the live damping, as the first expectations after the stun show.
    body->setSavedLinearDamping(0.5f);
    body->setSavedAngularDamping(0.25f);

    Game::Damage keep = record(V2f(1.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    b.send("stun", &keep);
    EXPECT_FLOAT_EQ(0.5f, body->linearDamping()) << "a negative factor leaves the damping";
    EXPECT_FLOAT_EQ(0.25f, body->angularDamping());
    b.node->worldTransform();
    const V2f where = b.node->worldPosition();
    EXPECT_TRUE(near2(b.stun->cachedPosition(), where));

    // This stun comes before the state is entered, so it replaces the pending impulse of the
    // first. Damping needs no entry: it changes as soon as the event is handled.
    Game::Damage second = record(V2f(0.0f, 0.5f), 0.0f, 2.0f, 0.5f);
    b.send("stun", &second);
    EXPECT_FLOAT_EQ(6.0f, body->linearDamping()) << "3 times 2";
    EXPECT_FLOAT_EQ(1.5f, body->angularDamping()) << "3 times 0.5";
    EXPECT_FLOAT_EQ(0.5f, body->savedLinearDamping()) << "the saved value stays";

    b.send("enterStunned");
    // The second record gives 0.5 times 40 = 20 in y. If the two were added, the first would show
    // as 40 in x.
    EXPECT_TRUE(near2(body->velocity(), V2f(0.0f, 20.0f * perUnit(b)), 1e-3f)) << "only the second impulse";

    // The exit event carries the state that comes next. A name other than "dead" lets the saved
    // damping return.
    State flying("fly", false, nullptr);
    b.send("exitStunned", &flying);
    EXPECT_FLOAT_EQ(0.5f, body->linearDamping());
    EXPECT_FLOAT_EQ(0.25f, body->angularDamping());

    b.send("recover");
    EXPECT_FALSE(b.stun->stunned());
    EXPECT_FALSE(b.node->hasAllTags(Stunnable::stunnedTag));
    // The bird is stunned again so that "revive" has something to end; "recover" has already
    // cleared the first stun.
    b.send("stun", &keep);
    b.send("revive");
    EXPECT_FALSE(b.stun->stunned()) << "revive ends the stun too";
}

TEST_F(StunnableTest, NamedPartsGetTheStunFiltersAndTheirDefinitionsBack) {
    struct Case {
        const char* enter;
        const char* exit;
        bool deadPlayer;
    };
    const Case cases[] = {
        {"enterStunned", "exitStunned", false},
        {"enterWaterDamage", "exitWaterDamage", false},
        {"enterStunned", "exitStunned", true},
    };
    // Bits 2 and 8 make a mask of 10. With the environment and dynamic bits added it is 10 | 2 |
    // 32 = 42, since the environment bit is already in it.
    const u16 defined = environmentBit | creatureBit;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enter) + (c.deadPlayer ? " dead player" : ""));
        Bird b = bird();
        if (c.deadPlayer) {
            b.node->addTags(Stunnable::playerTag, false);
            b.health->kill();
        }
        Box2dBody* body = b.body();
        body->setSavedGravityScale(0.5f);
        child(b, "wing")->getComponent<Box2dBody>()->setSavedGravityScale(0.5f);
        // No "stun" was sent before this, so the filters and the gravity scale depend on entering
        // the state and not on a pending record.
        b.send(c.enter);
        EXPECT_TRUE(near2(body->velocity(), V2f(0.0f, 0.0f))) << "no stun: no impulse";

        const b2Filter wing = live(child(b, "wing"));
        // The collider gains the dynamic bit in its category, 1 | 32 = 33, for a dead player too;
        // only the mask depends on being alive.
        EXPECT_EQ(stunnablePlayerBit | dynamicBit, wing.categoryBits);
        EXPECT_EQ(c.deadPlayer ? defined : defined | environmentBit | dynamicBit, wing.maskBits)
            << "a dead player's colliders meet nothing more";
        EXPECT_EQ(0, excluded(child(b, "wing")));
        for (const char* excluder : {"beak", "beak.tip"}) {
            SCOPED_TRACE(excluder);
            EXPECT_EQ(stunnablePlayerBit, live(child(b, excluder)).categoryBits);
            EXPECT_EQ(defined, live(child(b, excluder)).maskBits);
            // An excluder keeps its category and mask; what it stops meeting, 2 | 32 = 34, is held
            // in the separate exclusion bits.
            EXPECT_EQ(environmentBit | dynamicBit, excluded(child(b, excluder))) << "children of a part too";
        }
        EXPECT_EQ(defined, live(b.node).maskBits) << "the bird's own fixture is not named";
        EXPECT_FLOAT_EQ(1.0f, body->gravityScale());
        EXPECT_FLOAT_EQ(1.0f, child(b, "wing")->getComponent<Box2dBody>()->gravityScale()) << "recursive";

        State flying("fly", false, nullptr);
        b.send(c.exit, &flying);
        for (const char* name : {"wing", "beak", "beak.tip"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(stunnablePlayerBit, live(child(b, name)).categoryBits);
            EXPECT_EQ(defined, live(child(b, name)).maskBits);
            EXPECT_EQ(0, excluded(child(b, name)));
        }
        EXPECT_FLOAT_EQ(0.5f, body->gravityScale());
        Node::destroy(b.node, false);
    }
}

TEST_F(StunnableTest, IntoDeadNothingIsRestoredUntilDeadIsLeft) {
    Bird b = bird();
    Box2dBody* body = b.body();
    body->setSavedGravityScale(0.5f);
    Game::Damage d = record(V2f(0.0f, 0.0f), 0.0f, 2.0f, 2.0f);
    b.send("stun", &d);
    b.send("enterStunned");
    State dead("dead", false, nullptr);
    // With "dead" as the next state the exit restores nothing: the damping stays at 3 times 2 = 6,
    // the gravity scale at 1 and the wing in its stun category.
    b.send("exitStunned", &dead);
    EXPECT_FLOAT_EQ(6.0f, body->linearDamping());
    EXPECT_FLOAT_EQ(1.0f, body->gravityScale());
    EXPECT_EQ(stunnablePlayerBit | dynamicBit, live(child(b, "wing")).categoryBits);

    // The null payload stands for no next state. The linear damping goes back to 0 because this
    // test never set a saved value for it.
    b.send("exitDead", nullptr);
    EXPECT_FLOAT_EQ(0.0f, body->linearDamping()) << "no state counts as not entering \"dead\"";
    EXPECT_FLOAT_EQ(0.5f, body->gravityScale());
    EXPECT_EQ(stunnablePlayerBit, live(child(b, "wing")).categoryBits);
}

TEST_F(StunnableTest, UnderwaterTheGravityScaleIsLeftAlone) {
    Bird b = bird();
    Box2dBody* body = b.body();
    body->setSavedGravityScale(0.5f);
    b.node->addTags(Stunnable::underwaterTag, false);
    b.send("enterStunned");
    EXPECT_FLOAT_EQ(0.5f, body->gravityScale());
    EXPECT_EQ(stunnablePlayerBit | dynamicBit, live(child(b, "wing")).categoryBits) << "the filters change all the same";
    // The scale is set on the Box2D body directly, past the component's saved 0.5. As 0.2 is
    // neither that nor the stun's 1, a reset on exit would show.
    body->body()->SetGravityScale(0.2f);
    b.send("exitStunned", nullptr);
    EXPECT_FLOAT_EQ(0.2f, body->gravityScale()) << "not reset either";
}

TEST_F(StunnableTest, ASaveRestoresALivingStunnedNodesFiltersOnly) {
    struct Case {
        const char* what;
        bool health, alive;
        const char* save;
    };
    // The rows also cover both save events. A node without a Health is treated like a living one,
    // so its filters come back as well.
    const Case cases[] = {{"alive", true, true, "userDataSaved"},
                          {"no Health", false, true, "transcendingNodeSaved"},
                          {"dead", true, false, "userDataSaved"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bird b = bird(Stunnable::Def(), c.health);
        if (!c.alive) b.health->kill();
        Game::Damage d = record(V2f(0.0f, 0.0f), 0.0f, 2.0f, 2.0f);
        b.send("stun", &d);
        b.send("enterStunned");
        sendGlobal(c.save);
        // Restored, the wing's category is 1; for the dead bird it remains 1 | 32 = 33, and the
        // beak below keeps its exclusions of 34.
        EXPECT_EQ(c.alive ? stunnablePlayerBit : stunnablePlayerBit | dynamicBit, live(child(b, "wing")).categoryBits);
        EXPECT_EQ(c.alive ? 0 : environmentBit | dynamicBit, excluded(child(b, "beak")));
        EXPECT_TRUE(b.stun->stunned()) << "the stun itself stays";
        Node::destroy(b.node, false);
    }
}

TEST_F(StunnableTest, TheHandlersRunWhileTheComponentIsInactive) {
    Bird b = bird();
    // Only the component is switched off, after its stages have run. The events must still reach
    // it: 0.5 times 40 gives the 20 expected below.
    b.stun->setActive(false);
    Game::Damage d = record(V2f(0.5f, 0.0f), 0.0f);
    b.send("stun", &d);
    b.send("enterStunned");
    EXPECT_TRUE(b.stun->stunned());
    EXPECT_TRUE(near2(b.body()->velocity(), V2f(20.0f * perUnit(b), 0.0f), 1e-3f));
}

TEST_F(StunnableTest, AStunWithoutARecordIsIgnoredWithOneLine) {
    Bird b = bird();
    testing::internal::CaptureStderr();
    b.send("stun");
    b.send("stun");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(b.stun->stunned());
    EXPECT_FALSE(b.stun->hasPendingImpulse());
    const std::size_t first = log.find("without a damage record");
    EXPECT_NE(std::string::npos, first) << log;
    // The search resumes one character after the first match, so a second line would be found. If
    // there was no match, npos + 1 wraps to 0, the search starts over, and only the check above
    // fails.
    EXPECT_EQ(std::string::npos, log.find("without a damage record", first + 1)) << log;
}

TEST_F(StunnableTest, WithoutABodyAStunOnlyMarksTheNode) {
    Node* node = make("ghost");
    auto* stun = load<Stunnable>(node, Stunnable::Def());
    testing::internal::CaptureStderr();
    // Stage 2 is where the missing body is noticed and logged, so the capture wraps just this
    // call.
    stun->setInitStage(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Stunnable on ghost: no Box2dBody")) << log;
    // Every value in the record is non-zero, so impulse, spin and damping all have something to
    // act on, and each handler in the sequence has to cope without a body.
    Game::Damage d = record(V2f(1.0f, 0.0f), 1.0f, 2.0f, 2.0f);
    EventManager::instance().send(node, "stun", &d);
    EventManager::instance().send(node, "enterStunned", nullptr);
    EventManager::instance().send(node, "exitStunned", nullptr);
    sendGlobal("userDataSaved");
    EXPECT_TRUE(stun->stunned());
    EXPECT_TRUE(node->hasAllTags(Stunnable::stunnedTag));
}

} // namespace

} // namespace KestraneTest
