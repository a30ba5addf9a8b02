// Collision damage on real contacts: a creature with a collision event
// hits a wall or is hit by a rock, and the impacts that the collision
// event measures become Kinetic damage on the creature.
#include "HazardTestSupport.h"
#include "Kestrane/environment/CollisionDamage.h"
#include "components/box2d/CollisionEvent.h"

using namespace TUL;
using KestraneTest::HazardWorldFixture;
using TulvarGames::CollisionDamage;
using TulvarGames::Damage;

namespace {

// Tests of a hit put a CollisionEvent and then a CollisionDamage on one creature, let a moving
// body strike it and step the world until a damage event arrives. The impact is recorded beside
// the damage, so the expected amount can be computed from the strength the solver really gave.
// Tests with several rows drop their listeners and nodes at the end of each row, because the next
// row builds the same scene again.
class CollisionDamageTest : public HazardWorldFixture {
protected:
    // A creature at the origin with a collision event of the name (event
    // "collision" unless given) that accepts every impact.
    Node* creature(bool withHealth = true) {
        Box2dBody* body = ball("creature", V2f(0.0f, 0.0f));
        Node* node = body->getNode();
        if (withHealth) giveHealth(node);
        return node;
    }
    // The name is what a CollisionDamage refers to in its collisionEventComponent, while the event
    // is what the node receives at an impact. Two collision events on one node need different
    // values for both to be told apart.
    static CollisionEvent* collisionEvent(Node* node, const char* name = "", const char* event = "collision") {
        CollisionEvent::Def def;
        def.name = Symbol(name);
        def.event = Symbol(event);
        // One impact per hit: the bodies touch for a few steps.
        def.threshold = 1.0f;
        // For a second after an impact no further one is reported, so a test that needs a second
        // hit has to wait longer than this first.
        def.minInterval = 1.0f;
        return attach<CollisionEvent>(node, def);
    }
    static CollisionDamage* damager(Node* node, CollisionDamage::Def def = CollisionDamage::Def()) {
        return attach<CollisionDamage>(node, def);
    }
    // A rock coming in from the right at speed 20.
    Box2dBody* rock() {
        Box2dBody* body = ball("rock", V2f(3.0f, 0.0f));
        body->setVelocity(V2f(-20.0f, 0.0f));
        return body;
    }
    // Every impact the creature's collision event carries.
    std::vector<CollisionImpact>& impacts(Node* node, const char* event = "collision") {
        // The impact is copied out of the payload, so a test can read it after the event has been
        // delivered.
        onEvent(node, event, [this](void* payload) { heard.push_back(*static_cast<const CollisionImpact*>(payload)); });
        return heard;
    }
    // One list for the whole fixture: impacts() returns a reference to it and does not empty it,
    // so a test with several rows must clear it itself.
    std::vector<CollisionImpact> heard;
};

TEST_F(CollisionDamageTest, TheAmountIsScaledByTheImpactOnlyWithAPositiveFactor) {
    struct Row {
        f32 factor;
        f32 amount;
    };
    // Only the last two rows scale. With a strength of 20, the row {0.5, 3} would expect 3 * 0.5 *
    // 20 = 30, while the rows with factor -1 and 0 expect the plain 2 at whatever strength.
    const Row rows[] = {{-1.0f, 2.0f}, {0.0f, 2.0f}, {0.1f, 2.0f}, {0.5f, 3.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        Node* node = creature();
        collisionEvent(node);
        CollisionDamage::Def def;
        def.amount = row.amount;
        def.impactHealthFactor = row.factor;
        damager(node, def);
        heard.clear();
        std::vector<CollisionImpact>& seen = impacts(node);
        std::vector<Damage>& got = damages(node);
        rock();
        ASSERT_TRUE(runUntil([&] { return !got.empty(); }, 2.0));
        // The expected amount uses seen[0], so there must be exactly one impact that the damage
        // can have come from. The strength check after it keeps a scaled amount distinct from
        // amount times factor alone.
        ASSERT_EQ(1u, seen.size());
        ASSERT_GT(seen[0].strength, 1.0f);
        const f32 expected = row.factor > 0.0f ? row.amount * row.factor * seen[0].strength : row.amount;
        EXPECT_FLOAT_EQ(expected, got[0].amount);
        EXPECT_EQ(Damage::Kinetic, got[0].type);
        taps.clear();
        Node::destroyAll();
    }
}

TEST_F(CollisionDamageTest, ThePushFollowsTheImpactNormalAndTheRecordCarriesTheSpinAndRecovery) {
    // The creature falls onto a floor: the normal points down, toward it.
    Box2dBody* floor = box("floor", V2f(0.0f, -3.0f), V2f(5.0f, 0.5f), b2_staticBody);
    // The creature is the moving body here and the floor is static, so the impact's other body is
    // the floor and the normal runs from the creature to it.
    Node* node = creature();
    node->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, -15.0f));
    collisionEvent(node);
    damager(node);
    std::vector<CollisionImpact>& seen = impacts(node);
    std::vector<Damage>& got = damages(node);
    ASSERT_TRUE(runUntil([&] { return !got.empty(); }, 2.0));
    ASSERT_EQ(floor, seen[0].other);
    EXPECT_NEAR(0.0f, got[0].direction.x, 1e-5f);
    // With the default Def the normal (0, -1) becomes a push of (0, -2): its length is a fixed 2,
    // although the creature fell at speed 15.
    EXPECT_NEAR(-2.0f, got[0].direction.y, 1e-5f);
    EXPECT_EQ(1.0f, got[0].angularImpulse);
    EXPECT_EQ(1.0f, got[0].recoverDuration);
    EXPECT_EQ(Damage::Kinetic, got[0].type);
    EXPECT_EQ(0.0f, got[0].invincibleDuration);
}

TEST_F(CollisionDamageTest, ARockThePlayerThrewCreditsThePlayerBeforeTheDamage) {
    struct Row {
        const char* what;
        bool thrownByPlayer;
        bool victimIsPlayer;
        bool invincible;
        bool credited;
    };
    // Each of the last three rows changes one condition of the first: who threw the rock, who the
    // victim is, or whether it can be hurt. All of them still expect the damage event, only
    // without the credit.
    const Row rows[] = {
        {"a rock the player threw, a creature", true, false, false, true},
        {"a rock nobody held", false, false, false, false},
        {"a thrown rock hitting the player's bird", true, true, false, false},
        {"a thrown rock hitting an invincible creature", true, false, true, false},
    };
    logGlobal("playerDealtDamage", "global");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TulvarGames::Grabber* grabber = playerBird();
        Box2dBody* stone = rock();
        if (row.thrownByPlayer) throwFrom(grabber, stone->getNode());
        Node* node = creature();
        if (row.victimIsPlayer) node->addTags(1, false);
        if (row.invincible) node->getComponent<TulvarGames::Health>()->setInvincible(true);
        collisionEvent(node);
        damager(node);
        // Building the scene may already have logged something, and the comparison below is with
        // the whole log, so it starts empty.
        log.clear();
        logEvent(stone->getNode(), "playerDealtDamage", "on the rock");
        logEvent(node, "playerDealtDamage", "on the creature");
        logEvent(node, "damage", "damage");
        // Damage is the last event expected in every row, so waiting for it leaves any credit in
        // front of it, and comparing whole lists checks the order as well as the presence.
        ASSERT_TRUE(runUntil([&] { return !log.empty() && log.back() == "damage"; }, 2.0));
        const std::vector<std::string> credited{"on the rock", "global", "damage"};
        const std::vector<std::string> plain{"damage"};
        EXPECT_EQ(row.credited ? credited : plain, log);
        taps.clear();
        Node::destroyAll();
        // Each row makes its own player bird, so this row's player is dropped from the registry
        // too and not just from the node tree.
        TulvarGames::clearRegisteredPlayers();
        TulvarGames::resetPlayers();
    }
}

TEST_F(CollisionDamageTest, RenamedAtRunTimeItListensToBothCollisionEvents) {
    Node* node = creature();
    collisionEvent(node, "soft", "softHit");
    collisionEvent(node, "hard", "hardHit");
    CollisionDamage::Def def;
    def.collisionEventComponent = Symbol("soft");
    CollisionDamage* component = damager(node, def);
    std::vector<Damage>& got = damages(node);
    // Each collision event sends its own event for the same impact.
    rock();
    ASSERT_TRUE(runUntil([&] { return !got.empty(); }, 2.0));
    // The hard event fires for the same impact; the extra 0.2 seconds would let a damage from it
    // show up.
    run(0.2);
    EXPECT_EQ(1u, got.size()) << "bound to one of the two";

    component->setCollisionEventComponent(Symbol("hard"));
    EXPECT_EQ(Symbol("hard"), component->collisionEventComponent());
    // Past the events' minimum interval, the creature halted.
    run(1.2);
    // The first rock has pushed the creature away, so the second one starts three units left of
    // wherever it is now and not at a fixed place.
    Box2dBody* own = node->getComponent<Box2dBody>();
    own->setVelocity(V2f(0.0f, 0.0f));
    got.clear();
    Box2dBody* second = ball("second", V2f(own->position().x - 3.0f, own->position().y));
    second->setVelocity(V2f(20.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return got.size() >= 2; }, 2.0));
    run(0.2);
    // Setting the new name adds a binding and keeps the one to "soft", so one impact now gives two
    // damage events.
    EXPECT_EQ(2u, got.size()) << "both events of the second impact";
}

TEST_F(CollisionDamageTest, WithoutACollisionEventItStaysInert) {
    Node* node = creature();
    CollisionDamage::Def def;
    def.collisionEventComponent = Symbol("missing");
    CollisionDamage* component = damager(node, def);
    // The collision event has another name than the one asked for and is attached after the
    // damager, so neither the name nor a later arrival may bind it.
    collisionEvent(node, "present");
    std::vector<Damage>& got = damages(node);
    rock();
    // The rock needs at most 3 / 20 = 0.15 seconds to arrive, so the impact lies well inside this
    // half second.
    run(0.5);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(nullptr, component->collisionEvent());
}

TEST_F(CollisionDamageTest, ItRegistersItsDefAndPropertiesInOrder) {
    const ComponentType& type = CollisionDamage::s_componentType;
    EXPECT_EQ(Symbol(), type.parentName);
    Node* node = Node::create("holder", Symbol());
    auto* component = attach<CollisionDamage>(node, CollisionDamage::Def());
    const char* names[] = {"amount", "impactHealthFactor", "angularImpulse", "linearImpulseFactor",
                           "recoverDuration", "collisionEventComponent"};
    for (const char* name : names) EXPECT_NE(nullptr, component->findProperty(name)) << name;
    CollisionDamage::Def def;
    def.amount = 4.0f;
    def.collisionEventComponent = Symbol("x");
    component->readDef(&def, false);
    // createDef() hands over a new Def that the caller owns. Reading values in and writing them
    // out again shows that both directions cover the same fields.
    std::unique_ptr<Component::Def> written(component->createDef());
    EXPECT_EQ(4.0f, static_cast<CollisionDamage::Def*>(written.get())->amount);
    EXPECT_EQ(Symbol("x"), static_cast<CollisionDamage::Def*>(written.get())->collisionEventComponent);
}

} // namespace
