// The shard carrier on a real bird that grabs and lets go in a physics
// world: a held shard scales the flight and the dive from their saved
// values, switches the hunted effect and, when asked, the invincibility;
// a crate changes nothing.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../bird/BirdBodyTestSupport.h"
#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/ShardCarrier.h"
#include "components/rendering/SpriteRenderer.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::BirdAnimator;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::Health;
using TulvarGames::ShardCarrier;

// Puts a shard or a crate into a bird's grip and compares its flight and fold values before,
// during and after. carrierBird builds the bird and fills carrier and huntedSprite, so it runs
// before either member is used; object then makes the thing to hold. A flightOf reading taken
// before the first grab is the baseline that expectScaled multiplies by the expected factors.
// Health events gather in healthEvents in the order they are raised, so a test can check the
// sequence as well as the state.
class ShardCarrierTest : public BirdBodyFixture {
protected:
    // A bird with flight, dive, grabber (no grab joints: it holds at once),
    // animator, health and the carrier.
    BodyBird carrierBird(const ShardCarrier::Def& def, bool withAnimator = true) {
        BirdBodyParts parts;
        parts.collision = false;
        // The captures include references to this call's arguments, so the lambda is only good
        // while carrierBird runs. The carrier goes on last, when the grabber, animator and health
        // are already on the node.
        parts.extras = [&](Node* node, std::vector<Component*>& made) {
            part<Grabber>(node, Grabber::Def(), made);
            if (withAnimator) {
                // The animator switches the renderers of "dynamicEffects/huntedEffect".
                Node* effects = Node::create("dynamicEffects", Symbol());
                node->addChild(effects->handle());
                Node* effect = Node::create("huntedEffect", Symbol());
                effects->addChild(effect->handle());
                huntedSprite = add<SpriteRenderer>(effect);
                part<BirdAnimator>(node, BirdAnimator::Def(), made);
            }
            part<Health>(node, Health::Def(), made);
            carrier = part<ShardCarrier>(node, def, made);
        };
        BodyBird b = bird(parts);
        b.grabber = b.node->getComponent<Grabber>();
        for (const char* name : {"invincible", "vincible"})
            onEvent(b.node, name, [this, name](void*) { healthEvents.push_back(name); });
        return b;
    }
    static Grabable* object(const char* name, bool shard) {
        Box2dBody* body = makeBody(name, V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
        body->setSavedGravityScale(0.0f);
        // Apart from the name, the tag is the one difference between a shard and a crate; it is
        // set before the Grabable is attached.
        if (shard) body->getNode()->addTags(Grabber::shardTag, false);
        for (u32 stage : {2u, 3u, 4u}) body->setInitStage(stage);
        for (Component* c : body->getNode()->components()) c->setInitStage(4);
        return attach<Grabable>(body->getNode(), Grabable::Def());
    }
    struct Flight {
        f32 impulse, maxVelocity, maxGlide, force, speed;
    };
    static Flight flightOf(const BodyBird& b) {
        return {b.flight->impulse(), b.flight->maxVelocity(), b.flight->maxGlideVelocity(), b.fold->downwardForce(),
                b.fold->maxSpeed()};
    }
    // One factor can cover two readings: velocity applies to maxVelocity and maxGlide, drop to the
    // fold's force and speed. Factors of 1 therefore assert a full return to the saved values.
    static void expectScaled(const Flight& now, const Flight& saved, f32 impulse, f32 velocity, f32 drop) {
        EXPECT_FLOAT_EQ(now.impulse, saved.impulse * impulse);
        EXPECT_FLOAT_EQ(now.maxVelocity, saved.maxVelocity * velocity);
        EXPECT_FLOAT_EQ(now.maxGlide, saved.maxGlide * velocity);
        EXPECT_FLOAT_EQ(now.force, saved.force * drop);
        EXPECT_FLOAT_EQ(now.speed, saved.speed * drop);
    }
    bool hunted(const BodyBird&) const { return huntedSprite && huntedSprite->isActive(); }

    ShardCarrier* carrier = nullptr;
    SpriteRenderer* huntedSprite = nullptr;
    std::vector<std::string> healthEvents;
};

TEST_F(ShardCarrierTest, AHeldShardScalesTheFlightAndTheReleaseRestoresIt) {
    BodyBird b = carrierBird(ShardCarrier::Def());
    const Flight saved = flightOf(b);
    Grabable* shard = object("shard", true);
    // If the second grab started from scaled values, the impulse would read 1.5 x 1.5 = 2.25 times
    // the saved one instead of 1.5.
    for (int round = 0; round < 2; ++round) {  // a second grab does not compound
        b.grabber->grab(shard, V2f(1.2f, 50.0f), true);
        expectScaled(flightOf(b), saved, 1.5f, 1.2f, 1.1f);
        EXPECT_TRUE(hunted(b));
        b.grabber->letGo(false);
        expectScaled(flightOf(b), saved, 1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(hunted(b));
        run(1.0);
    }
    EXPECT_TRUE(healthEvents.empty());
}

// A default Def leaves the option off, and the test above then sees no health event at all. Here
// the vector is compared whole, so a repeated or reversed event would fail too.
TEST_F(ShardCarrierTest, InvincibleCarrierSwitchesTheHealth) {
    ShardCarrier::Def def;
    def.invincible = true;
    BodyBird b = carrierBird(def);
    b.grabber->grab(object("shard", true), V2f(1.2f, 50.0f), true);
    EXPECT_TRUE(b.node->getComponent<Health>()->invincible());
    b.grabber->letGo(false);
    EXPECT_EQ((std::vector<std::string>{"invincible", "vincible"}), healthEvents);
}

TEST_F(ShardCarrierTest, ACrateOrAnInactiveCarrierChangesNothing) {
    BodyBird b = carrierBird(ShardCarrier::Def());
    const Flight saved = flightOf(b);
    b.grabber->grab(object("crate", false), V2f(1.2f, 50.0f), true);
    expectScaled(flightOf(b), saved, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(hunted(b));
    b.grabber->letGo(false);
    run(1.0);
    // Switched off before the grab, the carrier must ignore a shard that would otherwise raise the
    // impulse by half.
    carrier->setActive(false);
    b.grabber->grab(object("shard", true), V2f(1.2f, 50.0f), true);
    expectScaled(flightOf(b), saved, 1.0f, 1.0f, 1.0f);
}

// Without the animator huntedSprite stays null and hunted would return false, so just the numbers
// are checked.
TEST_F(ShardCarrierTest, WithoutAnAnimatorTheFactorsStillApply) {
    BodyBird b = carrierBird(ShardCarrier::Def(), false);
    const Flight saved = flightOf(b);
    b.grabber->grab(object("shard", true), V2f(1.2f, 50.0f), true);
    expectScaled(flightOf(b), saved, 1.5f, 1.2f, 1.1f);
    b.grabber->letGo(false);
    expectScaled(flightOf(b), saved, 1.0f, 1.0f, 1.0f);
}

} // namespace
} // namespace KestraneTest
