// The throw and bite behaviours of a bird creature that holds a crate with
// its real grabber, on a physics world stepped by the engine's fixed step:
// when a throw goes off and how fast the object leaves, where the creature
// steers while armed, and what a bite does to each kind of victim.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "GrabbingCreatureSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/behaviours/HeldObjectBehaviours.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/Navigate.h"
#include "core/Node.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Component;
using TUL::Navigate;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::BiteBehaviour;
using TulvarGames::Damage;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::Health;
using TulvarGames::ThrowBehaviour;

// `navigate` and `object` belong to the creature made by the latest `holding` call. A loop that
// destroys its nodes leaves both pointing at freed components until the next call, so nothing may
// read them in between.
class HeldObjectTest : public GrabbingCreatureFixture {
protected:
    // The order matters: the nodes go while the event manager and the base fixture still stand,
    // then the handlers are dropped, and the base class tears down last. Loops over cases repeat
    // the first two steps between rounds.
    void TearDown() override {
        Node::destroyAll();
        TUL::EventManager::instance().clear();
        GrabbingCreatureFixture::TearDown();
    }
    // A creature with a Navigate and the behaviour of the test, holding a
    // crate of that half size (heavier the bigger).
    template <class B>
    GrabbingCreature holding(const typename B::Def& behaviourDef, B*& made, V2f half = V2f(0.2f, 0.2f),
                             std::function<void(Node*)> dressCrate = nullptr) {
        // The definition is copied so that its state can be forced to "alarm", whatever the caller
        // passed. That is the name tests hand to `enter` to activate the behaviour.
        typename B::Def def = behaviourDef;
        def.state = Symbol("alarm");
        // The lambda fills the member `navigate` and the caller's `made` by reference while the
        // creature is being built, so both are set once `creature` returns.
        GrabbingCreature c = creature([&](Node* node, std::vector<Component*>& parts) {
            Navigate::Def navigation;
            // These three values differ from what the throw behaviour imposes (false, false, 0),
            // so both the override and the later restore show up in a check.
            navigation.useRouter = true;
            navigation.usePathFinder = true;
            navigation.targetReachedDistance = 2.5f;
            navigate = part<Navigate>(node, navigation, parts);
            made = part<B>(node, def, parts);
        });
        object = crate("crate", V2f(1.6f, 50.0f), half);
        // Dressing comes before the grab, so a victim already has its health and tags when the
        // bird takes hold of it.
        if (dressCrate) dressCrate(object->getNode());
        // The Navigate, without a route, switches the pilot off: the bird
        // settles in the air before it grabs (a grab never starts from a
        // flutter).
        EXPECT_TRUE(reach(c.bird, "idleAir"));
        // Asking for a grab is not yet holding. The wait for `Grabber::Holding` below makes sure
        // that a test starts with the crate in the feet.
        c.bird.pilot->setGrabbing(true);
        // This must be EXPECT, since a gtest ASSERT returns without a value and cannot stand in a
        // function that returns one. On failure the test therefore runs on, without a held crate.
        EXPECT_TRUE(reachGrabState(c.bird, Grabber::Holding));
        return c;
    }
    Box2dBody* objectBody() const { return object->getNode()->getComponent<Box2dBody>(); }

    Navigate* navigate = nullptr;
    Grabable* object = nullptr;
};

// ---- Throw ---------------------------------------------------------------------

TEST_F(HeldObjectTest, TheThrowGoesOffOnceTheObjectMovesAlongTheArmedDirection) {
    // Compliance is compared with how well the two directions agree, not with the speed. The armed
    // direction is (0, 1). Motion (0, 3) agrees by 1, which beats 0.7 but not 1.0, and (3, 0)
    // agrees by 0. A crate at rest counts as 0 too: too little for 0.7, enough for -0.5.
    struct Case {
        const char* what;
        float compliance;
        V2f objectVelocity;
        bool thrown;
    };
    const std::vector<Case> cases = {
        {"at rest", 0.7f, V2f(0.0f, 0.0f), false},
        {"moving along", 0.7f, V2f(0.0f, 3.0f), true},
        {"moving sideways", 0.7f, V2f(3.0f, 0.0f), false},
        {"a compliance of 1 is never met", 1.0f, V2f(0.0f, 3.0f), false},
        {"a negative compliance throws whatever the motion", -0.5f, V2f(0.0f, 0.0f), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ThrowBehaviour::Def def;
        def.throwDirectionCompliance = k.compliance;
        ThrowBehaviour* thrower = nullptr;
        GrabbingCreature c = holding(def, thrower);
        std::vector<std::string> order;
        // Both handlers append to one list, so the check covers the order as well as the presence
        // of the two events.
        onEvent(c.node(), "doThrow", [&](void*) { order.push_back("doThrow"); });
        onEvent(c.node(), "targetReleased", [&](void*) { order.push_back("targetReleased"); });
        c.enter("alarm");
        thrower->setThrowImpulse(V2f(0.0f, 10.0f));
        // The velocity is set right before a direct `update`. A full physics step in between could
        // let the hold change it before the behaviour reads it.
        objectBody()->setVelocity(k.objectVelocity);
        thrower->update(TUL::UpdatePhase::FixedMotion);
        // A throw that goes off also disarms, so `isThrowPrepared` tells the outcome: still armed
        // means that nothing was thrown.
        EXPECT_EQ(k.thrown, !thrower->isThrowPrepared());
        EXPECT_EQ(k.thrown, !c.bird.grabber->isGrabbing());
        if (k.thrown) {
            EXPECT_EQ((std::vector<std::string>{"doThrow", "targetReleased"}), order);
            // The throw replaces the velocity instead of adding to it: the crate that moved at (0,
            // 3) leaves at (0, 10), not (0, 13).
            EXPECT_TRUE(nearVector(objectBody()->velocity(), V2f(0.0f, 10.0f), 1e-3f));
            EXPECT_FLOAT_EQ(object->timeout, 1.0f);
            EXPECT_TRUE(object->restoreTimeoutOnAttach);
        } else {
            EXPECT_TRUE(order.empty());
        }
        // The handlers refer to `order`, which dies with this round, so they have to be dropped
        // before the next creature is built.
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(HeldObjectTest, AThrownObjectLeavesAtTheThrowSpeedWhateverItsMassAndEarlierMotion) {
    // The crates cover 0.4 x 0.4 = 0.16 and 1.2 x 0.8 = 0.96. An impulse applied without regard to
    // mass would give them different speeds.
    for (V2f half : {V2f(0.2f, 0.2f), V2f(0.6f, 0.4f)}) {
        SCOPED_TRACE(half.x);
        ThrowBehaviour::Def def;
        // With -1 the throw goes off even against the motion. Here (-4, 2) and the direction (0.6,
        // 0.8) agree by about -0.18, which would fail any positive compliance.
        def.throwDirectionCompliance = -1.0f;
        ThrowBehaviour* thrower = nullptr;
        GrabbingCreature c = holding(def, thrower, half);
        c.enter("alarm");
        objectBody()->setVelocity(V2f(-4.0f, 2.0f));
        thrower->setThrowImpulse(V2f(6.0f, 8.0f));
        // The throw speed is the length of the vector: the root of 36 + 64 is 10.
        EXPECT_FLOAT_EQ(thrower->throwSpeed, 10.0f);
        thrower->update(TUL::UpdatePhase::FixedMotion);
        EXPECT_TRUE(nearVector(objectBody()->velocity(), V2f(6.0f, 8.0f), 1e-3f));
        // It flies on, nobody holds it.
        steps(3);
        // The tolerance is wider here because three steps have passed. A grip still pulling on the
        // crate would show as a larger change.
        EXPECT_TRUE(nearVector(objectBody()->velocity(), V2f(6.0f, 8.0f), 1e-2f));
        EXPECT_TRUE(object->liveGrabbers().empty());
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(HeldObjectTest, WhileArmedTheCreatureSteersTurnSpeedDegreesOffItsHeading) {
    const float angle = 0.3f;
    // A full turn must give the same target as no turn. With 90 degrees the heading 0.3 becomes
    // about 1.871 radians, so the target lies about (-0.296, 0.955) from the bird.
    for (float turn : {360.0f, 0.0f, 90.0f}) {
        SCOPED_TRACE(turn);
        ThrowBehaviour::Def def;
        def.turnSpeed = turn;
        ThrowBehaviour* thrower = nullptr;
        GrabbingCreature c = holding(def, thrower);
        c.enter("alarm");
        b2Body* body = c.bird.body->b2body();
        // Only the angle changes, the position is kept. No step runs before the update, so the
        // flight cannot turn the body back.
        body->SetTransform(body->GetPosition(), angle);
        thrower->setThrowImpulse(V2f(0.0f, 10.0f));
        thrower->update(TUL::UpdatePhase::FixedMotion);
        // Steering is checked for a throw that is still waiting. Had the crate gone, the target
        // below would say nothing about it.
        ASSERT_TRUE(thrower->isThrowPrepared()) << "at rest, nothing is thrown";
        const float theta = angle + turn * 0.017453292f;
        const V2f at = c.bird.body->position();
        // The target lies one unit from the body's position, so it gives a direction rather than a
        // place to arrive at.
        EXPECT_TRUE(nearVector(navigate->target(), V2f(at.x + std::cos(theta), at.y + std::sin(theta)), 1e-4f));
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(HeldObjectTest, TheStateOverridesTheNavigationAndArmingWaitsForIt) {
    ThrowBehaviour::Def def;
    def.throwDirectionCompliance = -1.0f;
    ThrowBehaviour* thrower = nullptr;
    GrabbingCreature c = holding(def, thrower);
    // Too short to arm; armed while inactive, nothing happens yet.
    thrower->setThrowImpulse(V2f(1e-8f, 0.0f));
    EXPECT_FALSE(thrower->isThrowPrepared());
    thrower->setThrowImpulse(V2f(0.0f, 5.0f));
    // With a compliance of -1 the first active update would throw, so a crate still held after two
    // steps shows that the inactive state holds the throw back.
    steps(2);
    EXPECT_TRUE(c.bird.grabber->isGrabbing());

    c.enter("alarm");
    // The overrides are in force as soon as the state is entered, before any step.
    EXPECT_FALSE(navigate->usePathFinder());
    EXPECT_FALSE(navigate->useRouter());
    EXPECT_FLOAT_EQ(navigate->targetReachedDistance(), 0.0f);
    // The impulse armed before the state was entered has survived the entry, so one step is
    // enough.
    steps(1);
    EXPECT_FALSE(c.bird.grabber->isGrabbing()) << "the state entered, the armed throw goes off";
    c.enter("routine");
    EXPECT_TRUE(navigate->usePathFinder());
    EXPECT_TRUE(navigate->useRouter());
    EXPECT_FLOAT_EQ(navigate->targetReachedDistance(), 2.5f);
    // The saved values must come through the override untouched, because leaving restores from
    // them. Had they been overwritten, the next leave would bring back false, false and 0.
    EXPECT_TRUE(navigate->savedUsePathFinder());
    EXPECT_TRUE(navigate->savedUseRouter());
    EXPECT_FLOAT_EQ(navigate->savedTargetReachedDistance(), 2.5f);
}

TEST_F(HeldObjectTest, UnderWaterOrWithEmptyFeetAnArmedThrowIsDropped) {
    ThrowBehaviour::Def def;
    def.throwDirectionCompliance = -1.0f;
    ThrowBehaviour* thrower = nullptr;
    GrabbingCreature c = holding(def, thrower);
    c.enter("alarm");
    thrower->setThrowImpulse(V2f(0.0f, 5.0f));
    c.node()->addTags(TulvarGames::GameTag::underwater, false);
    thrower->update(TUL::UpdatePhase::FixedMotion);
    // Under water the throw is disarmed but the grip stays. Without the tag this compliance would
    // have thrown the crate.
    EXPECT_FALSE(thrower->isThrowPrepared());
    EXPECT_TRUE(c.bird.grabber->isGrabbing());
    // The tag goes first, so that the second half depends on the empty feet alone.
    c.node()->removeTags(TulvarGames::GameTag::underwater, false);
    c.bird.pilot->setGrabbing(false);
    // This has to be an ASSERT: with the crate still held, the update would throw it and so disarm
    // as well, and the last check would pass for the wrong reason.
    ASSERT_FALSE(c.bird.grabber->isGrabbing());
    thrower->setThrowImpulse(V2f(0.0f, 5.0f));
    thrower->update(TUL::UpdatePhase::FixedMotion);
    EXPECT_FALSE(thrower->isThrowPrepared());
}

// ---- Bite ------------------------------------------------------------------------

TEST_F(HeldObjectTest, ABiteDamagesTheVictimAndTheCreatureLetsGoAsTheVictimFares) {
    // `releaseAfter` is in seconds and counts only if the victim is not released at once. A 0 then
    // means that the creature keeps its hold.
    struct Case {
        const char* what;
        bool player;
        float health;
        bool damaged;
        bool releasedAtOnce;
        float releaseAfter;  // 0: kept
    };
    // The bite does 20 damage. From 50 a victim survives and is let go after 1 second; from 15 it
    // dies and is held for 3. A player at exactly 20 already counts as killed.
    const std::vector<Case> cases = {
        {"a survivor", false, 50.0f, true, false, 1.0f},
        {"killed by the bite", false, 15.0f, true, false, 3.0f},
        {"already dead", false, 0.0f, false, false, 3.0f},
        {"the player, who survives", true, 50.0f, true, false, 0.0f},
        {"the player, at exactly the bite's damage", true, 20.0f, true, true, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BiteBehaviour* biter = nullptr;
        GrabbingCreature c = holding(BiteBehaviour::Def(), biter, V2f(0.2f, 0.2f), [&](Node* victim) {
            Health::Def def;
            def.healthMax = 100.0f;
            // Set up, a health starts full.
            attach<Health>(victim, def)->health = k.health;
            if (k.player) victim->addTags(TulvarGames::GameTag::player, false);
        });
        Node* victim = object->getNode();
        std::vector<Damage> records;
        // The grab request is sampled inside the handler, since after `bite` returns nobody can
        // tell whether the release came before or after the damage.
        std::vector<bool> requestAtDamage;
        onEvent(victim, "damage", [&](void* payload) {
            records.push_back(*static_cast<Damage*>(payload));
            requestAtDamage.push_back(c.grabRequest());
        });
        // The direction is taken before the bite, from the positions that the bite itself will
        // see.
        const V2f toward(victim->worldPosition().x - c.node()->worldPosition().x,
                         victim->worldPosition().y - c.node()->worldPosition().y);
        biter->bite();
        // ASSERT guards the `front()` calls below, which are undefined on an empty vector.
        ASSERT_EQ(k.damaged ? 1u : 0u, records.size());
        if (k.damaged) {
            const Damage& d = records.front();
            EXPECT_FLOAT_EQ(d.amount, 20.0f);
            EXPECT_EQ(Damage::Kinetic, d.type);
            EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
            EXPECT_FLOAT_EQ(d.linearDampingFactor, 0.0f);
            EXPECT_FLOAT_EQ(d.angularDampingFactor, 0.0f);
            const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
            // Only the player's lethal bite carries a direction, the unit vector from creature to
            // victim. The others pass a zero vector.
            const V2f direction = k.releasedAtOnce ? V2f(toward.x / length, toward.y / length) : V2f(0.0f, 0.0f);
            EXPECT_TRUE(nearVector(d.direction, direction, 1e-5f));
            EXPECT_EQ(!k.releasedAtOnce, requestAtDamage.front()) << "a lethal bite lets go before the damage";
        }
        EXPECT_EQ(!k.releasedAtOnce, c.grabRequest());
        // A second bite: nothing within the pause, nothing once let go; the
        // surviving player, kept, is bitten again.
        const std::size_t before = records.size();
        biter->bite();
        EXPECT_EQ(before + (k.player && !k.releasedAtOnce ? 1u : 0u), records.size());
        if (k.releaseAfter > 0.0f) {
            // The release is bracketed: for a pause of 1 second the request is checked at about
            // 0.95 and again at about 1.05.
            wait(k.releaseAfter - 0.05f);
            EXPECT_TRUE(c.grabRequest()) << "still held before the pause ends";
            wait(0.1);
            EXPECT_FALSE(c.grabRequest());
        } else if (!k.releasedAtOnce) {
            // Four seconds outlast the longest pause in the table, 3, so a release scheduled by
            // mistake would be seen.
            wait(4.0);
            EXPECT_TRUE(c.grabRequest()) << "the surviving player is kept";
        }
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(HeldObjectTest, ABiteWithNothingHeldDoesNothing) {
    BiteBehaviour* biter = nullptr;
    GrabbingCreature c = holding(BiteBehaviour::Def(), biter);
    std::vector<void*>& damaged = listen(object->getNode(), "damage");
    // The crate was really held and is let go just before the bite, so the listener sits on the
    // very object a stale reference would hit.
    c.bird.pilot->setGrabbing(false);
    biter->bite();
    EXPECT_TRUE(damaged.empty());
    // No release may stay scheduled either, as it could later end a grab that has nothing to do
    // with this bite.
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(biter->releaseTask()));
}

} // namespace
} // namespace KestraneTest
