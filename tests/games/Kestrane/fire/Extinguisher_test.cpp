// Putting fires out and burning away: the extinguisher's zone puts out the
// parent of what enters it, objects with DestroyedByFire go when their
// fire goes out, and the candle that levels place.
#include "FireTestSupport.h"

#include "Kestrane/fire/Candle.h"
#include "Kestrane/fire/DestroyedByFire.h"
#include "Kestrane/fire/Extinguisher.h"

namespace KestraneTest {
namespace {

using TulvarGames::Burnable;
using TulvarGames::Candle;
using TulvarGames::DestroyedByFire;
using TulvarGames::Extinguisher;
using TUL::Node;
using TUL::V2f;

// The zone reaches 1 to each side of the origin and the moving boxes 0.25, so a box at 6 is well
// clear of it.
const V2f extinguisherInside(0.0f, 0.0f);
const V2f extinguisherOutside(6.0f, 0.0f);

class ExtinguisherTest : public FireFixture {
protected:
    void SetUp() override {
        FireFixture::SetUp();
        TUL::Trigger* water = zone("water", extinguisherInside, "");
        // The Extinguisher goes on the node that already carries the trigger, whose reports tell
        // it what is inside.
        attach<Extinguisher>(water->getNode(), Extinguisher::Def());
    }
};

TEST_F(ExtinguisherTest, ItPutsOutTheObjectWhoseChildEntersButNeverTheEnteringNodesOwnFire) {
    Node* cart = bare("cart");
    // Both fires are endless, so an extinction in this test can come only from the zone.
    Burnable* cartFire = burnable(cart, 0.0f);
    Node* wheel = object("wheel", extinguisherOutside, cart);
    // The barrel burns itself and has no parent, while the wheel has no fire but hangs under the
    // burning cart. Only the cart may go out.
    Node* barrel = object("barrel", V2f(-6.0f, 0.0f));
    Burnable* barrelFire = burnable(barrel, 0.0f);
    cartFire->ignite(nullptr);
    barrelFire->ignite(nullptr);
    hear(cart, {"onExtinction"});
    hear(barrel, {"onExtinction"});
    for (Node* node : {wheel, barrel}) moveTo(node, extinguisherInside);
    ASSERT_TRUE(waitFor([&] { return !cartFire->isBurning(); }, 0.5));
    // The wait above ends as soon as the cart is out. These extra frames give the zone time to act
    // on the barrel too.
    pass(0.1);
    EXPECT_EQ((std::vector<std::string>{"cart:onExtinction"}), events());
    EXPECT_TRUE(barrelFire->isBurning());
}

TEST_F(ExtinguisherTest, AnUnlitOrInactiveParentIsTreatedAlike) {
    Node* cart = bare("cart");
    Burnable* cartFire = burnable(cart, 0.0f);
    Node* wheel = object("wheel", extinguisherOutside, cart);
    hear(cart, {"onExtinction"});
    moveTo(wheel, extinguisherInside);
    pass(0.2);
    EXPECT_TRUE(heard.empty());

    // The wheel leaves before the cart is lit, so the fire starts out of reach and the next move
    // is a new entry.
    moveTo(wheel, extinguisherOutside);
    pass(0.1);
    cartFire->ignite(nullptr);
    // Lit first and deactivated second, because an inactive Burnable cannot be lit. It can still
    // be put out, and the zone does so.
    cartFire->setActive(false);
    moveTo(wheel, extinguisherInside);
    ASSERT_TRUE(waitFor([&] { return !cartFire->isBurning(); }, 0.5));
    EXPECT_EQ(1, count("onExtinction"));
}

class DestroyedByFireTest : public FireFixture {};

TEST_F(DestroyedByFireTest, AnyExtinctionDestroysTheRootAndItsTree) {
    struct Row {
        const char* name;
        bool putOut;
    } rows[] = {{"burnt out", false}, {"put out early", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node* crate = object("crate", extinguisherInside);
        Node* plank = bare("plank", crate);
        // Kept as handles because the node pointers are no longer usable once the tree is
        // destroyed. A handle can still be tested.
        const TUL::PoolHandle crateHandle = crate->handle();
        const TUL::PoolHandle plankHandle = plank->handle();
        Burnable* fire = burnable(crate, 1.0f);
        attach<DestroyedByFire>(crate, DestroyedByFire::Def());
        fire->ignite(nullptr);
        // Half of the 1 s burning time: the crate must still exist while it burns.
        pass(0.5);
        ASSERT_TRUE(Node::isValid(crateHandle));
        if (row.putOut) {
            fire->extinguish();
            // No frame has run since extinguish(), so the crate is destroyed within that call.
            // Neither fire nor crate may be used after it.
            EXPECT_FALSE(Node::isValid(crateHandle));
        }
        // The crate left to burn has about 0.5 s to go. For the one put out the condition already
        // holds, and no frame runs.
        ASSERT_TRUE(waitFor([&] { return !Node::isValid(crateHandle); }, 1.0));
        EXPECT_FALSE(Node::isValid(plankHandle));
        pass(0.1);
    }
}

TEST_F(DestroyedByFireTest, ANodeThatNeverBurnsOrHasAParentStays) {
    Node* crate = bare("crate");
    // The plank does burn out, after 0.5 s, but it is not a root, so it stays along with its
    // parent. The stone is a root but is never lit. Destruction needs both a root and an
    // extinction.
    Node* plank = bare("plank", crate);
    Burnable* fire = burnable(plank, 0.5f);
    attach<DestroyedByFire>(plank, DestroyedByFire::Def());
    Node* stone = bare("stone");
    burnable(stone, 0.5f);
    attach<DestroyedByFire>(stone, DestroyedByFire::Def());
    fire->ignite(nullptr);
    pass(1.0);
    EXPECT_FALSE(fire->isBurning());
    EXPECT_EQ(plank, Node::get(plank->handle()));
    EXPECT_EQ(crate, Node::get(crate->handle()));
    EXPECT_EQ(stone, Node::get(stone->handle()));
}

class CandleTest : public FireFixture {};

TEST_F(CandleTest, ACandleStartsWithoutPulseAndIgnoresItsBeacon) {
    TUL::Trigger* beacon = zone("candle", extinguisherInside, "beaconTrigger");
    Node* node = beacon->getNode();
    TUL::ParticleSystem* pulse = effect(node, "candlePulse");
    // The green of 0.5 is the marker: a pulse that runs down turns the particles white, which
    // would raise it to 1.
    pulse->color = TUL::color4f(1.0f, 0.5f, 0.0f, 1.0f);
    Candle* candle = attach<Candle>(node, Candle::Def());
    EXPECT_EQ(-1, candle->pulseIndex);
    EXPECT_EQ(0.0f, candle->pulseCountdown);
    Node* moth = object("moth", extinguisherOutside);
    moveTo(moth, extinguisherInside);
    // The moth rests in the candle's trigger zone for half a second, long enough for a reaction to
    // show in the colour or the index.
    pass(0.5);
    EXPECT_FLOAT_EQ(0.5f, pulse->color.g);
    EXPECT_EQ(-1, candle->pulseIndex);
}

TEST_F(CandleTest, ARunDownPulseTurnsTheCandleParticlesWhite) {
    Node* node = bare("candle");
    TUL::ParticleSystem* pulse = effect(node, "candlePulse");
    TUL::ParticleSystem* glow = effect(node, "candleGlow");
    for (TUL::ParticleSystem* system : {pulse, glow}) system->color = TUL::color4f(1.0f, 0.5f, 0.0f, 1.0f);
    Candle* candle = attach<Candle>(node, Candle::Def());
    // Two steps of 0.04 s straddle the end of the countdown. The first leaves 0.05 - 0.04 = 0.01 s
    // and changes nothing; the second passes zero, resets the index to -1 and whitens the
    // particles.
    candle->pulseCountdown = 0.05f;
    candle->pulseIndex = 2;
    candle->advancePulse(0.04f);
    EXPECT_EQ(2, candle->pulseIndex);
    EXPECT_FLOAT_EQ(0.5f, glow->color.g);
    candle->advancePulse(0.04f);
    EXPECT_EQ(-1, candle->pulseIndex);
    // Both children must change, not just the one named for the pulse.
    for (TUL::ParticleSystem* system : {pulse, glow}) {
        EXPECT_FLOAT_EQ(1.0f, system->color.g);
        EXPECT_FLOAT_EQ(1.0f, system->color.a);
    }
}

} // namespace
} // namespace KestraneTest
