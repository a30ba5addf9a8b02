// Crushable objects on a real world: a wall pins the grabbable objects it
// overlaps at the start, and the first contact of a ram's body, when hard
// enough, takes the wall out and throws the pinned objects free.
#include "HazardTestSupport.h"
#include "Kestrane/creatures/Ram.h"
#include "Kestrane/environment/Crushable.h"

using namespace TUL;
using KestraneTest::HazardWorldFixture;
using TulvarGames::Crushable;
using TulvarGames::Grabable;

namespace {

class CrushableTest : public HazardWorldFixture {
protected:
    // A static wall of half size (1, 3) at the origin that reports its
    // post-solve contacts, with the grabbable objects made before it: one
    // inside it, one beside it that only touches it.
    Crushable* wall(Crushable::Def def = Crushable::Def(), bool second = false) {
        pinned = ball("pinned", V2f(0.0f, 1.0f));
        attach<Grabable>(pinned->getNode(), Grabable::Def());
        if (second) {
            doomed = ball("doomed", V2f(0.0f, -0.5f), 1.0f);
            attach<Grabable>(doomed->getNode(), Grabable::Def());
        }
        beside = ball("beside", V2f(0.0f, 3.55f));
        attach<Grabable>(beside->getNode(), Grabable::Def());
        Box2dBody* body = box("wall", V2f(0.0f, 0.0f), V2f(1.0f, 3.0f), b2_staticBody);
        body->setUsePostSolveEvent(true);
        wallBody = body;
        Crushable* crushable = attach<Crushable>(body->getNode(), def);
        // The first contact with the ram, measured as the component does.
        onEvent(body->getNode(), "onPostSolveCollision", [this](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            if (!info.impulse || info.impulse->count == 0 || strength >= 0.0f) return;
            if (!info.otherBody->getNode()->getComponent<TulvarGames::Ram>()) return;
            strength = info.impulse->normalImpulses[0] / info.otherB2Fixture->GetBody()->GetMass();
        });
        return crushable;
    }
    // A ram running at the wall from the side, or any body without a Ram.
    Box2dBody* charger(bool fromRight, bool isRam = true, f32 speed = 40.0f) {
        Box2dBody* body = ball("ram", V2f(fromRight ? 3.0f : -3.0f, -2.0f));
        if (isRam) attach<TulvarGames::Ram>(body->getNode(), TulvarGames::Ram::Def());
        body->setVelocity(V2f(fromRight ? -speed : speed, 0.0f));
        return body;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) stepAndEndFrame();
    }
    void reset() {
        taps.clear();
        Node::destroyAll();
        endFrame();
        strength = -1.0f;
    }

    Box2dBody* pinned = nullptr;
    Box2dBody* doomed = nullptr;
    Box2dBody* beside = nullptr;
    Box2dBody* wallBody = nullptr;
    f32 strength = -1.0f;
};

TEST_F(CrushableTest, AtTheStartItPinsWhatOverlapsItAndNothingThatOnlyTouches) {
    Crushable* crushable = wall();
    EXPECT_EQ(b2_staticBody, pinned->bodyType());
    EXPECT_EQ(b2_dynamicBody, beside->bodyType());
    EXPECT_EQ(std::vector<Node*>{pinned->getNode()}, crushable->pinnedNodes());
    EXPECT_FALSE(crushable->isActive());
    EXPECT_TRUE(crushable->listening());
}

TEST_F(CrushableTest, AHardRamFreesThePinnedObjectsWithAnImpulseSignedByItsRun) {
    for (bool fromRight : {true, false}) {
        SCOPED_TRACE(fromRight ? "running left" : "running right");
        Crushable* crushable = wall();
        charger(fromRight);
        steps(60);
        ASSERT_GT(strength, 1.0f);
        EXPECT_FALSE(wallBody->b2body()->IsEnabled()) << "the wall leaves the simulation";
        EXPECT_EQ(b2_dynamicBody, pinned->bodyType());
        EXPECT_NEAR(fromRight ? -strength : strength, crushable->impact(), 1e-4f);
        // Mass 1: the impulse is the change of velocity, both components alike.
        const f32 v = crushable->impact() * 5.0f;
        EXPECT_NEAR(v, pinned->velocity().x, 1e-3f);
        EXPECT_NEAR(v, pinned->velocity().y, 1e-3f);
        EXPECT_FALSE(crushable->isActive()) << "it crushes once";
        reset();
    }
}

TEST_F(CrushableTest, ARamBelowTheMinimumEndsTheListeningForGood) {
    // The same charge, measured first, then against a minimum just above it.
    wall();
    charger(true);
    steps(60);
    const f32 measured = strength;
    ASSERT_GT(measured, 1.0f);
    reset();
    Crushable::Def def;
    def.minImpact = measured * 1.01f;
    Crushable* crushable = wall(def);
    charger(true);
    steps(60);
    EXPECT_FALSE(crushable->listening());
    EXPECT_EQ(b2_staticBody, pinned->bodyType());
    // A far harder second charge changes nothing.
    charger(false, true, 200.0f);
    steps(60);
    EXPECT_EQ(b2_staticBody, pinned->bodyType());
    EXPECT_TRUE(wallBody->b2body()->IsEnabled());
}

// Exactly the minimum crushes. A solver never gives an exact value, so the
// ram's first real contact is handed on with its first normal impulse set
// to the minimum times the ram's mass (2: the quotient is exact), before the
// component hears the contact itself.
TEST_F(CrushableTest, AnImpactOfExactlyTheMinimumCrushes) {
    Crushable* crushable = wall();
    Box2dBody* ram = charger(true);
    // The centre too: b2Vec2's constructor leaves it unset, also in braces.
    b2MassData mass{2.0f, b2Vec2(0.0f, 0.0f), 1.0f};
    ram->b2body()->SetMassData(&mass);
    bool handed = false;
    onEvent(wallBody->getNode(), "onPostSolveCollision", [&](void* payload) {
        const auto& info = *static_cast<const ContactInfo*>(payload);
        if (handed || !info.impulse || info.impulse->count == 0 || info.otherBody != ram) return;
        handed = true;
        b2ContactImpulse exact = *info.impulse;
        exact.normalImpulses[0] = crushable->minImpact * 2.0f;
        ContactInfo atMinimum = info;
        atMinimum.impulse = &exact;
        crushable->onPostSolve(atMinimum);
    });
    steps(60);
    ASSERT_TRUE(handed);
    EXPECT_EQ(b2_dynamicBody, pinned->bodyType()) << "the pinned object is thrown free";
    EXPECT_FLOAT_EQ(-crushable->minImpact, crushable->impact());
}

TEST_F(CrushableTest, AHitWithoutARamNeitherCrushesNorEndsTheListening) {
    Crushable* crushable = wall();
    charger(true, false, 200.0f);
    steps(60);
    EXPECT_TRUE(crushable->listening());
    EXPECT_EQ(b2_staticBody, pinned->bodyType());
    charger(false);
    steps(60);
    EXPECT_EQ(b2_dynamicBody, pinned->bodyType()) << "a ram still crushes it afterwards";
}

TEST_F(CrushableTest, APinnedObjectThatWentIsSkippedAndItsSlotNotTakenForIt) {
    Crushable* crushable = wall(Crushable::Def(), true);
    ASSERT_EQ(2u, crushable->pinnedNodes().size());
    const PoolHandle old = doomed->getNode()->handle();
    Node::destroy(doomed->getNode(), true);
    // The next node made takes the freed slot; it was never pinned.
    Box2dBody* newcomer = ball("newcomer", V2f(10.0f, 10.0f));
    ASSERT_EQ(old.index(), newcomer->getNode()->handle().index());
    newcomer->setBodyType(b2_staticBody);
    charger(true);
    steps(60);
    ASSERT_GT(strength, 12.0f);
    EXPECT_FALSE(wallBody->b2body()->IsEnabled());
    EXPECT_EQ(b2_dynamicBody, pinned->bodyType());
    EXPECT_EQ(b2_staticBody, newcomer->bodyType()) << "the node in the dead one's slot is left alone";
    EXPECT_EQ(V2f(0.0f, 0.0f), newcomer->velocity());
}

TEST_F(CrushableTest, WithoutABodyItStaysInert) {
    Node* node = Node::create("bare", Symbol());
    Crushable* crushable = attach<Crushable>(node, Crushable::Def());
    EXPECT_FALSE(crushable->listening());
    EXPECT_TRUE(crushable->pinnedNodes().empty());
}

} // namespace
