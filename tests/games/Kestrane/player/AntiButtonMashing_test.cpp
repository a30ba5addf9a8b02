// The flap damper on a real body in a world stepped by the engine's frame
// loop on a fake clock: flap starts charge the body's gravity scale, the
// fixed steps drain it at a rate that does not depend on the frame rate,
// and the body component's own gravity scale stays the floor.
#include <gtest/gtest.h>

#include <box2d/box2d.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/player/AntiButtonMashing.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Mashing = TulvarGames::AntiButtonMashing;

class AntiButtonMashingTest : public CollisionWorldFixture {
protected:
    Mashing* makeBird(const Mashing::Def& def = Mashing::Def()) {
        body = makeBody("bird", V2f(0.0f, 10.0f));
        return attach<Mashing>(body->getNode(), def);
    }
    void send(const char* name) { EventManager::instance().send(body->getNode(), name, nullptr); }
    f32 bodyScale() const { return body->body()->GetGravityScale(); }

    Box2dBody* body = nullptr;
};

TEST_F(AntiButtonMashingTest, SecondFlapSoonAfterTheFirstChargesAtTheShortPauseRate) {
    Mashing* mashing = makeBird();
    run(1.0);
    send("enterBuildupFlap");
    frame();
    frame();
    frame();  // 0.05 s after the first start
    const f32 before = mashing->chargedGravityScale();
    send("enterBuildupFlap");
    EXPECT_NEAR(mashing->chargedGravityScale() - before, 3.0f * 7.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bodyScale(), mashing->chargedGravityScale());
    // The body component's own value is the base and is left alone.
    EXPECT_FLOAT_EQ(body->savedGravityScale(), 1.0f);
}

TEST_F(AntiButtonMashingTest, DrainPerSecondIsTheSameAtEveryFrameRate) {
    Mashing::Def def;
    def.chargeFactorRange = V2f(1000.0f, 1000.0f);  // one flap charges to the top
    def.unchargeFactorRange = V2f(1.0f, 1.0f);
    def.unchargeMashPauseRange = V2f(0.5f, 0.5f);
    Mashing* mashing = makeBird(def);
    for (f64 frameLength : {1.0 / 60.0, 1.0 / 30.0, 1.0 / 120.0}) {
        SCOPED_TRACE(frameLength);
        send("enterBuildupFlap");
        ASSERT_FLOAT_EQ(mashing->chargedGravityScale(), 7.0f);
        // 0.1 s of fixed steps at a drain of 1 x 7 per second of scaled time.
        const u32 before = services.steps;
        while (services.steps - before < 18) frame(frameLength);
        EXPECT_NEAR(mashing->chargedGravityScale(), 7.0f - 0.7f, 1e-3f);
        EXPECT_FLOAT_EQ(bodyScale(), mashing->chargedGravityScale());
        send("exitFinishFlap");
    }
}

TEST_F(AntiButtonMashingTest, WaterfallStopsTheChargeButNotTheDrain) {
    Mashing::Def def;
    def.chargeFactorRange = V2f(1000.0f, 1000.0f);
    Mashing* mashing = makeBird(def);
    send("enterBuildupFlap");
    const f32 charged = mashing->chargedGravityScale();
    ASSERT_GT(charged, 1.0f);
    send("onWaterfallEntered");
    run(1.0);
    const f32 drained = mashing->chargedGravityScale();
    EXPECT_LT(drained, charged);
    send("enterBuildupFlap");
    EXPECT_FLOAT_EQ(mashing->chargedGravityScale(), drained);
    send("onWaterfallLeft");
    send("enterBuildupFlap");
    EXPECT_GT(mashing->chargedGravityScale(), drained);
}

TEST_F(AntiButtonMashingTest, ChargeStaysBetweenTheBaseAndTheMaximum) {
    Mashing::Def def;
    def.chargeFactorRange = V2f(1000.0f, 1000.0f);
    def.flapUnchargeUnit = 50.0f;
    Mashing* mashing = makeBird(def);
    for (int i = 0; i < 3; ++i) send("enterBuildupFlap");
    EXPECT_FLOAT_EQ(mashing->chargedGravityScale(), 7.0f);
    EXPECT_FLOAT_EQ(bodyScale(), 7.0f);
    send("exitDoTheFlap");
    EXPECT_FLOAT_EQ(mashing->chargedGravityScale(), 1.0f);
    send("enterBuildupFlap");
    run(5.0);
    EXPECT_FLOAT_EQ(bodyScale(), 1.0f);
    // "exitFinishFlap" restores the base at once however high the charge.
    send("enterBuildupFlap");
    send("exitFinishFlap");
    EXPECT_FLOAT_EQ(bodyScale(), 1.0f);
}

TEST_F(AntiButtonMashingTest, BaseIsTheBodyComponentsOwnGravityScale) {
    Mashing::Def def;
    def.chargeFactorRange = V2f(1000.0f, 1000.0f);
    body = makeBody("bird", V2f(0.0f, 10.0f));
    body->setSavedGravityScale(2.5f);
    Mashing* mashing = attach<Mashing>(body->getNode(), def);
    send("enterBuildupFlap");
    ASSERT_FLOAT_EQ(bodyScale(), 7.0f);
    run(5.0);
    EXPECT_FLOAT_EQ(mashing->chargedGravityScale(), 2.5f);
    EXPECT_FLOAT_EQ(bodyScale(), 2.5f);
}

TEST(AntiButtonMashingRange, FactorForPause) {
    struct Case {
        f32 pause;
        V2f pauses, factors;
        f32 expected;
    } cases[] = {
        {0.05f, V2f(0.1f, 0.4f), V2f(3.0f, 1.0f), 3.0f},  {0.25f, V2f(0.1f, 0.4f), V2f(3.0f, 1.0f), 2.0f},
        {0.9f, V2f(0.1f, 0.4f), V2f(3.0f, 1.0f), 1.0f},   {0.0f, V2f(0.3f, 0.3f), V2f(3.0f, 1.0f), 1.0f},
        {10.0f, V2f(0.3f, 0.3f), V2f(0.01f, 3.0f), 3.0f}, {0.4f, V2f(0.0f, 0.8f), V2f(0.0f, 3.0f), 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        EXPECT_NEAR(Mashing::rangeFactor(c.pause, c.pauses, c.factors), c.expected, 1e-5f);
    }
}

class AntiButtonMashingNoBodyTest : public CollisionWorldFixture {};

TEST_F(AntiButtonMashingNoBodyTest, NodeWithoutBodyIsLeftAlone) {
    Node* node = Node::create("plain", Symbol());
    Mashing* mashing = attach<Mashing>(node, Mashing::Def());
    for (const char* name : {"enterBuildupFlap", "exitDoTheFlap", "exitFinishFlap"})
        EventManager::instance().send(node, name, nullptr);
    run(0.5);
    EXPECT_FLOAT_EQ(mashing->chargedGravityScale(), 1.0f);
}

} // namespace
} // namespace KestraneTest
