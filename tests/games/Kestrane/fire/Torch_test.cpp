// Torches and cressets on a real world: a static zone with the trigger
// "fireTrigger" and the torch's own Burnable, dynamic boxes that the test
// moves in and out, and the engine's frame loop with the task pass.
#include "FireTestSupport.h"

#include <memory>

#include "Kestrane/fire/DestroyedByFire.h"
#include "Kestrane/fire/Torch.h"

namespace KestraneTest {
namespace {

using TulvarGames::Burnable;
using TulvarGames::Cresset;
using TulvarGames::Torch;
using TUL::Node;
using TUL::V2f;
using TUL::color4f;

// Lights a torch or cresset and checks what reaches its look, its effects and the nodes in its
// zone. fireSource() builds the source and leaves own, look and effects pointing at the latest
// one, while visitor() makes burnable boxes that moveTo() carries in and out. Colours, effects and
// contacts follow in the frame loop, so a tick(), pass() or waitFor() stands between such a change
// and the check on it. The torch's burning state and its events are checked separately from those
// of its Burnable, because the two can differ.
const V2f insideTorch(0.0f, 0.0f);
const V2f outsideTorch(6.0f, 0.0f);
// The order here is the order of the flags in running(): start-up, smoke, glow, fire. The expected
// vectors in the tests depend on it.
const char* const effectNames[] = {"startUpEffect", "smokeEffect", "glowEffect", "fireEffect"};

void expectTorchColour(const color4f& expected, const color4f& actual) {
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}

class TorchTest : public FireFixture {
protected:
    // A fire zone at the origin with its own Burnable (burning for
    // `duration`), a sprite, the four effects and a torch of the class.
    template <class T = Torch>
    T* fireSource(const char* name, TUL::f32 duration = 0.0f, const typename T::Def& def = typename T::Def()) {
        TUL::Trigger* trigger = zone(name, insideTorch, "fireTrigger");
        Node* node = trigger->getNode();
        // A duration of 0 keeps the fire burning until something puts it out, so tests with the
        // default need not watch the clock.
        own = burnable(node, duration);
        look = sprite(node, unburnt);
        // A test may build several sources in turn, and the pointers of the previous one must not
        // stay in the list once its node is destroyed.
        effects.clear();
        for (const char* effectName : effectNames) effects.push_back(effect(node, effectName));
        // The torch comes last, when the Burnable, sprite and effects it works with are already on
        // the node. Its unburntColor() is expected to be the colour the sprite was given above.
        return attach<T>(node, def);
    }
    std::vector<bool> running() const {
        std::vector<bool> on;
        for (TUL::ParticleSystem* system : effects) on.push_back(system->enabled());
        return on;
    }
    // A box outsideTorch the fire with a Burnable.
    Node* visitor(const char* name, TUL::f32 duration = 5.0f, bool outOfFire = false, Node* parent = nullptr) {
        Node* node = object(name, outsideTorch, parent);
        burnable(node, duration, outOfFire);
        return node;
    }
    static Burnable* fireOf(Node* node) { return node->getComponent<Burnable>(); }

    const color4f unburnt{0.5f, 0.6f, 0.7f, 1.0f};
    Burnable* own = nullptr;
    TUL::SpriteRenderer* look = nullptr;
    std::vector<TUL::ParticleSystem*> effects;
};

TEST_F(TorchTest, ItsOwnFireStartsAndStopsItAndTheLookFollowsWithinAFrame) {
    Torch* torch = fireSource("torch", 5.0f);
    Node* node = torch->getNode();
    hear(node, {"onFireStart", "onFireStop"});
    expectTorchColour(unburnt, torch->unburntColor());
    const double start = clock();
    own->ignite(nullptr);
    // The burning state changes within the ignite() call, but colour and effects need the frame
    // that follows.
    EXPECT_TRUE(torch->isBurning());
    tick();
    expectTorchColour(color4f(0.0f, 0.0f, 0.0f, 1.0f), look->blendColor());
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), running());

    ASSERT_TRUE(waitFor([&] { return !torch->isBurning(); }, 6.0));
    tick();
    expectTorchColour(unburnt, look->blendColor());
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), running());
    EXPECT_EQ((std::vector<std::string>{"torch:onFireStart", "torch:onFireStop"}), events());
    // Fire events of the torch carry the node as payload, unlike the Burnable's onIgnition, which
    // carries the igniter.
    EXPECT_EQ(node, heard[0].payload);
    EXPECT_EQ(node, heard[1].payload);
    EXPECT_NEAR(5.0, heard[1].time - start, 1.0 / 60.0 + 1e-6);
    // The renderer's saved colour is the level's.
    expectTorchColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), look->savedBlendColor());
}

TEST_F(TorchTest, ANodeInTheFireBurnsOnAndForItsFullTimeAfterLeaving) {
    fireSource("torch")->getNode();
    own->ignite(nullptr);
    Node* log = visitor("log", 1.0f);
    hear(log, {"onIgnition", "onReignition", "onExtinction"});
    moveTo(log, insideTorch);
    ASSERT_TRUE(waitFor([&] { return fireOf(log)->isBurning(); }, 0.5));
    EXPECT_EQ(heard.at(0).event, "onIgnition");
    // Three times the log's own burning time of 1 s, so it must be lit again and again to last. At
    // 60 frames a second this is 180 frames, and more than 100 reignitions rule out one that comes
    // only when the second is over.
    pass(3.0);
    EXPECT_TRUE(fireOf(log)->isBurning());
    EXPECT_GT(count("onReignition"), 100);
    EXPECT_EQ(0, count("onExtinction"));

    moveTo(log, outsideTorch);
    // The world needs a frame to notice that the box has left. The full second counts from the
    // last reignition, hence the tolerance of two frames below.
    tick();
    const double left = clock();
    ASSERT_TRUE(waitFor([&] { return !fireOf(log)->isBurning(); }, 2.0));
    EXPECT_NEAR(1.0, clock() - left, 2.0 / 60.0);
}

TEST_F(TorchTest, LeavingPutsOutTheParentThatAsksForItLitTorchOrNot) {
    fireSource("torch");
    Node* cart = bare("cart");
    Burnable* cartFire = burnable(cart, 0.0f, true);
    Node* wheel = object("wheel", outsideTorch, cart);
    Node* barrel = visitor("barrel", 0.0f, true);
    Node* sack = bare("sack");
    Burnable* sackFire = burnable(sack, 0.0f, false);
    Node* strap = object("strap", outsideTorch, sack);
    // The torch stays unlit here, so the fires are lit by hand. With a duration of 0 they cannot
    // burn out alone, and an extinction must come from leaving the zone.
    for (Burnable* fire : {cartFire, fireOf(barrel), sackFire}) fire->ignite(nullptr);
    hear(cart, {"onExtinction"});

    for (Node* node : {wheel, barrel, strap}) moveTo(node, insideTorch);
    // The contact has to begin before it can end: moved in and out without a frame between, the
    // boxes would not have been in the zone for the world.
    pass(0.1);
    for (Node* node : {wheel, barrel, strap}) moveTo(node, outsideTorch);
    pass(0.1);
    EXPECT_FALSE(cartFire->isBurning());
    EXPECT_EQ(1, count("onExtinction"));
    // The flag on the leaving node itself does not count, nor a parent
    // without it.
    EXPECT_TRUE(fireOf(barrel)->isBurning());
    EXPECT_TRUE(sackFire->isBurning());
}

TEST_F(TorchTest, AnInactiveBurnableInTheFireIsNotLit) {
    fireSource("torch");
    own->ignite(nullptr);
    Node* log = visitor("log");
    fireOf(log)->setActive(false);
    moveTo(log, insideTorch);
    pass(0.5);
    EXPECT_FALSE(fireOf(log)->isBurning());
}

TEST_F(TorchTest, ThresholdsDecideWhichEffectsRunLitAndUnlit) {
    // The rows fit a fire level of 0 unlit and 1 lit, with an effect running once the level
    // reaches its threshold. Equality counts: 1.0 runs when lit and 0 runs even unlit, while 1.2
    // is out of reach.
    struct Row {
        const char* name;
        TUL::f32 startUp, smoke, glow, fire;
        std::vector<bool> unlit, lit;
    } rows[] = {
        {"defaults", 0.5f, 0.7f, 0.9f, 1.0f, {false, false, false, false}, {true, true, true, true}},
        {"glow at 0", 0.5f, 0.7f, 0.0f, 1.0f, {false, false, true, false}, {true, true, true, true}},
        {"fire above 1", 0.5f, 0.7f, 0.9f, 1.2f, {false, false, false, false}, {true, true, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Torch::Def def;
        def.startStartUpFX = row.startUp;
        def.startSmokeFX = row.smoke;
        def.startGlowFX = row.glow;
        def.startFireFX = row.fire;
        Torch* torch = fireSource("torch", 0.0f, def);
        tick();
        EXPECT_EQ(row.unlit, running());
        own->ignite(nullptr);
        tick();
        EXPECT_EQ(row.lit, running());
        own->extinguish();
        tick();
        EXPECT_EQ(row.unlit, running());
        // The next row builds a torch of the same name in the same place, so this one has to go
        // first.
        TUL::Node::destroy(torch->getNode(), true);
    }
}

TEST_F(TorchTest, ARunningEmitterIsNotRestartedEveryFrame) {
    fireSource("torch");
    own->ignite(nullptr);
    // If the system were switched on anew in each frame, its elapsed time would stay near one
    // frame instead of passing 0.9 s.
    pass(1.0);
    // Switching a system on restarts its emission clock.
    EXPECT_GT(effects.back()->elapsed(), 0.9f);
}

TEST_F(TorchTest, SettingTheTorchBurningLightsNodesWhileItsOwnBurnableStaysOut) {
    Torch* torch = fireSource("torch");
    // onIgnition is listened for only to prove its absence: the event list below must hold the
    // torch's start and nothing from its Burnable.
    hear(torch->getNode(), {"onFireStart", "onIgnition"});
    Node* log = visitor("log");
    moveTo(log, insideTorch);
    const bool on = true;
    ASSERT_TRUE(torch->getNode()->setComponentProperty("Torch", "isBurning", &on));
    ASSERT_TRUE(waitFor([&] { return fireOf(log)->isBurning(); }, 0.5));
    EXPECT_FALSE(own->isBurning());
    EXPECT_EQ((std::vector<std::string>{"torch:onFireStart"}), events());
    tick();
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), running());
}

TEST_F(TorchTest, TheIgniterOfANodeLitByTheFireIsTheTorch) {
    Torch* torch = fireSource("torch");
    own->ignite(nullptr);
    Node* log = visitor("log");
    hear(log, {"onIgnition"});
    moveTo(log, insideTorch);
    ASSERT_TRUE(waitFor([&] { return count("onIgnition") > 0; }, 0.5));
    EXPECT_EQ(torch, heard[0].payload);
}

TEST_F(TorchTest, ADeactivatedTorchSwitchesItsTriggerOffAndLightsNothing) {
    Torch* torch = fireSource("torch");
    own->ignite(nullptr);
    // The torch is lit before it is switched off, so a log that stays dark is due to the inactive
    // trigger and not to a missing fire.
    torch->setActive(false);
    EXPECT_FALSE(torch->trigger()->isActive());
    Node* log = visitor("log");
    moveTo(log, insideTorch);
    pass(0.3);
    EXPECT_FALSE(fireOf(log)->isBurning());
    torch->setActive(true);
    EXPECT_TRUE(torch->trigger()->isActive());
}

TEST_F(TorchTest, ACressetLightsABirdAndThenGoesOutUntilItIsRelit) {
    Cresset* cresset = fireSource<Cresset>("cresset");
    Node* node = cresset->getNode();
    hear(node, {"onExtinction", "onFireStop"});
    Node* bird = visitor("bird", 0.0f);
    hear(bird, {"onIgnition", "onReignition"});
    moveTo(bird, insideTorch);
    // The bird must already be in contact when the cresset is lit, so that the fire has somewhere
    // to go.
    pass(0.1);
    own->ignite(nullptr);
    ASSERT_TRUE(waitFor([&] { return fireOf(bird)->isBurning(); }, 0.5));
    EXPECT_EQ((std::vector<std::string>{"bird:onIgnition", "cresset:onExtinction", "cresset:onFireStop"}), events());
    EXPECT_FALSE(own->isBurning());
    EXPECT_FALSE(cresset->isBurning());
    // The cresset is out, so the burning bird gets no reignition and the count stays at the three
    // events above.
    pass(0.5);
    EXPECT_EQ(3u, heard.size());

    // Reaching a node that already burns also counts as passing the fire on: the bird hears one
    // onReignition and the cresset goes out again.
    own->ignite(nullptr);
    pass(0.1);
    EXPECT_EQ(1, count("onReignition"));
    EXPECT_FALSE(cresset->isBurning());
}

TEST_F(TorchTest, AReinitialisedCressetStartsUnlitWhateverItsDefSays) {
    Cresset* cresset = fireSource<Cresset>("cresset");
    Cresset::Def def;
    def.isBurning = true;
    // The cresset drops the isBurning flag of its def, while the plain Torch below, given the same
    // flag, keeps it.
    cresset->readDef(&def, true);
    EXPECT_FALSE(cresset->isBurning());
    Torch::Def torchDef;
    torchDef.isBurning = true;
    Torch* torch = attach<Torch>(bare("plain"), torchDef);
    EXPECT_TRUE(torch->isBurning());
}

TEST_F(TorchTest, ACressetThatBurnsAwayWhilePassingItsFireOnGoesQuietly) {
    Cresset* cresset = fireSource<Cresset>("cresset");
    // A handle, since the node is destroyed in the middle of the test. Afterwards neither cresset
    // nor own may be used.
    const TUL::PoolHandle node = cresset->getNode()->handle();
    attach<TulvarGames::DestroyedByFire>(cresset->getNode(), TulvarGames::DestroyedByFire::Def());
    Node* bird = visitor("bird", 0.0f);
    Node* owl = visitor("owl", 0.0f);
    moveTo(bird, insideTorch);
    moveTo(owl, V2f(0.3f, 0.0f));
    pass(0.1);
    own->ignite(nullptr);
    ASSERT_TRUE(waitFor([&] { return !Node::isValid(node); }, 0.5));
    pass(0.2);
    // It lit one of them before it went.
    EXPECT_NE(fireOf(bird)->isBurning(), fireOf(owl)->isBurning());
}

} // namespace
} // namespace KestraneTest
