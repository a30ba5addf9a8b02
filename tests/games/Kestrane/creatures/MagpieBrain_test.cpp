// The magpie's brain on real triggers, bodies and rays: when it may grow
// alert, whom a carrier passes its shard to and how hard, the pause, and
// three magpies playing it out.
#include <algorithm>
#include <cmath>
#include <functional>
#include "MagpieTestSupport.h"
#include "core/EventManager.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Degrees between the direction to the player and to the receiver, as the
// pass computes them.
f32 magpieTestAngle(V2f from, V2f player, V2f receiver) {
    // Neither point may coincide with from: a zero length would turn the divisions below into NaN.
    const V2f a = player - from, b = receiver - from;
    const f32 la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
    // returns NaN; the clamp prevents that. For a player at (5, 0) and a receiver at (-6, 0), seen
    // from the origin, it is -1, which gives 180 degrees.
    const f32 dot = std::clamp((a.x / la) * (b.x / lb) + (a.y / la) * (b.y / lb), -1.0f, 1.0f);
    return std::fabs(std::acos(dot) * 57.295776f);
}

// Computes in double and narrows only at the end, so the tiny angle steps of the search for 10
// degrees are not lost before the final rounding. For example, 120 degrees at distance 8 gives
// about (-4, 6.93).
V2f magpieTestAt(f64 degrees, f64 distance) {
    const f64 r = degrees * 3.14159265358979323846 / 180.0;
    return V2f(static_cast<f32>(distance * std::cos(r)), static_cast<f32>(distance * std::sin(r)));
}

// Adds a ready-made carrier, sight-blocking walls and a short way to send node events to the
// shared magpie fixture.
class MagpieBrainTest : public MagpieFixture {
protected:
    // A carrier at the origin holding a shard just above it.
    TestMagpie carrier(const MagpieBrain::Def& def = MagpieBrain::Def()) {
        TestMagpie a = magpie("carrier", V2f(0.0f, 0.0f), true, def);
        a.grabber->grab(shard("held", V2f(0.0f, 1.0f)), V2f(0.0f, 0.0f));
        return a;
    }
    static void wall(V2f at, V2f half) {
        Box2dBody* body = box("wall", at, half, b2_staticBody);
        fixtureOf(body)->setCollisionCategoryBits(2);
    }
    static void send(Node* node, const char* event) { EventManager::instance().getNodeEvent(node, event)->send(nullptr); }
};

// The rows show that only a magpie that holds a shard and sees no player should not retrieve; the
// same answer then decides whether suspicion may lead from routine to alert.
TEST_F(MagpieBrainTest, ShouldRetrieveAndTheAlertItAllows) {
    struct Row {
        const char* what;
        bool holding, player;
        bool shouldRetrieve;
        const char* afterSuspicion;
    } rows[] = {
        {"no shard", false, false, true, "alert"},
        {"a shard, no player", true, false, false, "routine"},
        {"a shard and the player", true, true, true, "alert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestMagpie a = magpie("a", V2f(0.0f, 0.0f), true);
        if (row.holding) a.grabber->grab(shard("held", V2f(0.0f, 1.0f)), V2f(0.0f, 0.0f));
        if (row.player) player(V2f(20.0f, 20.0f));
        step();
        step();
        EXPECT_EQ(a.brain->shouldRetrieve(), row.shouldRetrieve);
        // Starts as the opposite of the expected value, so a property read that succeeds without
        // writing anything fails the comparison.
        bool read = !row.shouldRetrieve;
        ASSERT_TRUE(a.node->getComponentProperty("MagpieBrain", "shouldRetrieve", &read));
        EXPECT_EQ(read, row.shouldRetrieve);
        // Suspicious of something that is no candidate: routine -> alert only
        // while it should retrieve.
        a.brain->setState(Symbol("routine"));
        a.view->setIntruder(Node::create("noise", Symbol()), nullptr);
        ASSERT_TRUE(a.view->suspicious);
        frame();
        EXPECT_EQ(a.state(), row.afterSuspicion);
        // Each row builds its own world. The handles in a are invalid after this, and the step
        // lets the physics world run once before the next row adds nodes.
        Node::destroyAll();
        step();
    }
}

TEST_F(MagpieBrainTest, WhoCanReceiveAPass) {
    // The first position from 10 degrees on whose angle, as the pass
    // computes it, is at least 10 (the library's rounding decides).
    const V2f origin(0.0f, 0.0f), towardPlayer(5.0f, 0.0f);
    f64 degrees = 10.0;
    V2f tenOff = magpieTestAt(degrees, 6.0);
    while (magpieTestAngle(origin, towardPlayer, tenOff) < 10.0f) tenOff = magpieTestAt(degrees += 1e-6, 6.0);
    // Limits how far the search may drift, so the row still stands for 10 degrees: at 1e-6 per
    // step, that is about a thousand steps at most.
    ASSERT_LT(degrees, 10.001);
    struct Row {
        const char* what;
        V2f player;
        V2f receiver;
        // Applied once the magpies know each other and the player is placed, but before the next
        // step; null leaves the scene as it is.
        std::function<void(TestMagpie& a, TestMagpie& b)> setUp;
        bool passed;
    } rows[] = {
        {"opposite the player", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f), nullptr, true},
        {"the player at exactly passRadius", V2f(10.0f, 0.0f), V2f(-6.0f, 0.0f), nullptr, false},
        {"10 degrees off", V2f(5.0f, 0.0f), tenOff, nullptr, true},
        {"just below 10 degrees", V2f(5.0f, 0.0f), magpieTestAt(9.99, 6.0), nullptr, false},
        {"behind a wall", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie&, TestMagpie&) { wall(V2f(-3.0f, 0.0f), V2f(0.2f, 1.0f)); }, false},
        {"behind a crate", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie&, TestMagpie&) {
             Box2dBody* crate = box("crate", V2f(-3.0f, 0.0f), V2f(0.4f, 0.4f), b2_dynamicBody);
             crate->setSavedGravityScale(0.0f);
             // A different category from the wall's 2, so this row shows that movable obstacles
             // block a pass too.
             fixtureOf(crate)->setCollisionCategoryBits(32);
         },
         false},
        {"in pause", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie&, TestMagpie& b) { b.brain->setState(Symbol("pause")); }, false},
        {"underwater", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie&, TestMagpie& b) { b.node->addTags(GameTag::underwater, false); }, false},
        {"critically hurt", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie&, TestMagpie& b) { b.health->health = 0.2f; }, false},
        {"a throw already prepared", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie& a, TestMagpie&) { a.thrower->prepareThrow(V2f(0.0f, 1.0f)); }, false},
        {"the carrier underwater", V2f(5.0f, 0.0f), V2f(-6.0f, 0.0f),
         [](TestMagpie& a, TestMagpie&) { a.node->addTags(GameTag::underwater, false); }, false},
    };
    // Confirms that 9.99 degrees is still below the limit after narrowing to float, so the refusal
    // in that row comes from the angle.
    ASSERT_LT(magpieTestAngle(origin, towardPlayer, magpieTestAt(9.99, 6.0)), 10.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestMagpie a = carrier();
        TestMagpie b = magpie("receiver", row.receiver, true);
        step();
        step();
        // The carrier lists itself and the receiver. Without this check, a refused pass could
        // simply mean that the receiver was never noticed.
        ASSERT_EQ(a.observer->magpies.size(), 2u);
        player(row.player);
        if (row.setUp) row.setUp(a, b);
        // Read after the row's setUp, because one row prepares a throw with direction (0, 1)
        // itself; a refusal must leave whatever is there untouched.
        const V2f armedBefore = a.thrower->throwDirection;
        step();
        step();
        // Holds for the refused rows as well, so the player at exactly passRadius is turned down
        // for the distance and not for being unseen.
        ASSERT_TRUE(a.observer->seesPlayer());
        // Being closest alone is not enough, since an ordinary contest can give that too. A claim
        // also switches recomputeClosest off, and the two together identify it.
        EXPECT_EQ(b.observer->isClosestToShard() && !b.observer->recomputeClosest, row.passed) << "the claim";
        if (row.passed) {
            EXPECT_TRUE(a.thrower->isThrowPrepared());
            EXPECT_TRUE(a.observer->isOtherClosestToShard()) << "the receiver's claim reaches the carrier";
        } else {
            EXPECT_EQ(a.thrower->throwDirection, armedBefore) << "no new throw";
        }
        Node::destroyAll();
        step();
    }
}

// The added share of upwardImpulseFactor is 1 straight up, 0.5 level and 0 straight down, which
// fits (y + 1) / 2 for the unit direction's y.
TEST_F(MagpieBrainTest, ThePassStrengthFollowsTheUpwardShareAndAimsAtAStillReceiver) {
    // Expected strengths are built from the default Def, so the rows follow a change of its
    // numbers.
    const ThrowBehaviour::Def throwing;
    struct Row {
        const char* what;
        V2f receiver;
        f32 strength;
    } rows[] = {
        {"straight up", V2f(0.0f, 6.0f), throwing.passImpulse + throwing.upwardImpulseFactor},
        {"level", V2f(-6.0f, 0.0f), throwing.passImpulse + 0.5f * throwing.upwardImpulseFactor},
        {"straight down", V2f(0.0f, -6.0f), throwing.passImpulse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestMagpie a = magpie("carrier", V2f(0.0f, 0.0f), true);
        a.grabber->grab(shard("held", V2f(1.0f, 0.0f)), V2f(0.0f, 0.0f));
        magpie("receiver", row.receiver, true);
        step();
        // Close enough to trigger a pass, and 90, 180 and 90 degrees away from the three
        // receivers, so the angle limit refuses none of them.
        player(V2f(5.0f, 0.0f));
        step();
        step();
        ASSERT_TRUE(a.thrower->isThrowPrepared());
        EXPECT_NEAR(a.thrower->throwSpeed, row.strength, 1e-4f);
        // The receiver stands still and the carrier is at the origin, so the expected direction is
        // just the receiver's position divided by its length, with no lead.
        const f32 length = std::sqrt(row.receiver.x * row.receiver.x + row.receiver.y * row.receiver.y);
        EXPECT_NEAR(a.thrower->throwDirection.x, row.receiver.x / length, 1e-5f);
        EXPECT_NEAR(a.thrower->throwDirection.y, row.receiver.y / length, 1e-5f);
        Node::destroyAll();
        step();
    }
}

TEST_F(MagpieBrainTest, PauseGoesToRetrieveOnlyOnARetrieveReceivedAfterEnteringIt) {
    TestMagpie a = magpie("a", V2f(0.0f, 0.0f), true);
    player(V2f(20.0f, 20.0f));
    step();
    ASSERT_TRUE(a.observer->seesPlayer());
    // Sent before the pause begins. It must not be remembered, or the magpie would leave the pause
    // at once.
    send(a.node, "retrieve");
    a.brain->setState(Symbol("pause"));
    frame();
    frame();
    EXPECT_EQ(a.state(), "pause") << "the earlier event is forgotten";
    send(a.node, "retrieve");
    frame();
    EXPECT_EQ(a.state(), "retrieve");
}

TEST_F(MagpieBrainTest, TheCarrierPassesToTheMagpieInSightWhichRetrievesWhileTheOthersGuard) {
    TestMagpie a = carrier();
    // The hidden one would score better (nearly opposite the player, and near).
    TestMagpie hidden = magpie("hidden", V2f(-5.0f, 0.0f), true);
    wall(V2f(-2.5f, 0.0f), V2f(0.2f, 1.0f));
    TestMagpie b = magpie("inSight", magpieTestAt(120.0, 8.0), true);
    // Both must be guarding before the player comes near, so that a later change to retrieve can
    // be put down to the pass.
    ASSERT_TRUE(runUntil([&] { return hidden.state() == "guard" && b.state() == "guard"; }, 3.0))
        << hidden.state() << " " << b.state() << ": the holder counts as closest";
    Node* p = player(V2f(40.0f, 0.0f));
    // Brings the player within passing distance only now, when the team has settled.
    moveTo(p, V2f(5.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return a.thrower->isThrowPrepared(); }, 0.5));
    EXPECT_TRUE(b.observer->isClosestToShard());
    // Within the claim's second: the receiver retrieves, the carrier throws.
    EXPECT_TRUE(runUntil([&] { return b.state() == "retrieve" && a.state() == "throw"; }, 0.8))
        << b.state() << " " << a.state();
    // The wall keeps the hidden magpie from receiving the pass but not from learning of the claim:
    // it names the receiver as closest and stays on guard.
    EXPECT_EQ(hidden.state(), "guard");
    EXPECT_EQ(nameOf(hidden.observer->closest), "inSight");
}

} // namespace
} // namespace KestraneTest
