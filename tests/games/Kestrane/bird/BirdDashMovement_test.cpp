// The bird's dash on a real physics world stepped by the engine's fixed
// step, with the real state machine, pilot and flight: the build-up in slow
// motion, the launch, the end on distance, speed or a hit, and a build-up
// cut short.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "BirdBodyTestSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "core/actions/ActionManager.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::V2f;
using TulvarGames::BirdDashMovement;

constexpr TUL::f32 degree = 0.017453292f;

class BirdDashTest : public BirdBodyFixture {
protected:
    void SetUp() override {
        BirdBodyFixture::SetUp();
        // The engine's own route for one frame's slower time scale.
        TUL::ActionManager::instance().setTimeScaleLimiter([this](TUL::f32 factor) {
            limits.push_back(factor);
            engine.limitFrameTimeScale(factor);
        });
    }
    void TearDown() override {
        TUL::ActionManager::instance().setTimeScaleLimiter(nullptr);
        BirdBodyFixture::TearDown();
    }
    BodyBird dashingBird() {
        BirdBodyParts parts;
        parts.fold = parts.collision = false;
        parts.dash = true;
        return bird(parts);
    }
    // Orders the dash at the target and steps until the build-up runs.
    void startBuildup(const BodyBird& b, V2f target) {
        b.dash->dashTarget = target;
        b.pilot->isDashing = true;
        ASSERT_TRUE(reach(b, "buildupDash"));
        b.pilot->isDashing = false;
    }
    // Frames that end with the task pass, as the engine's do, until the
    // predicate holds; at most `seconds` of real time.
    bool tickUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    std::vector<TUL::f32> limits;
};

TEST_F(BirdDashTest, BuildsUpInSlowMotionLaunchesAtTheTargetAndStopsAfterItsDistance) {
    struct Case {
        const char* what;
        V2f scale;
        TUL::f32 posture;
    };
    // The target lies at 45 degrees; the posture adds the pre-dash angle,
    // or takes it away for a mirrored bird.
    for (const Case& c : {Case{"facing right", V2f(1.0f, 1.0f), 90.0f * degree},
                          Case{"mirrored", V2f(-1.0f, 1.0f), 0.0f}}) {
        SCOPED_TRACE(c.what);
        BodyBird b = dashingBird();
        b.node->setScale(c.scale);
        EXPECT_TRUE(b.dash->canDash());
        std::vector<void*>& finished = listen(b.node, "buildupDashFinished");
        const TUL::f32 start = engine.currentTime();
        startBuildup(b, V2f(20.0f, 70.0f));
        EXPECT_FALSE(b.dash->canDash());
        EXPECT_FLOAT_EQ(100.0f, b.body->linearDamping());
        EXPECT_FALSE(b.flight->isActive());
        oneStep();
        ASSERT_TRUE(b.animator->isRemoteControlled());
        EXPECT_FALSE(b.animator->mirrorTargets);
        EXPECT_NEAR(c.posture, b.animator->startPose.target(), 1e-4f);

        limits.clear();
        ASSERT_TRUE(tickUntil([&] { return b.state() == "dash"; }, 10.0)) << b.state();
        EXPECT_EQ(1u, finished.size());
        EXPECT_GE(engine.currentTime() - start, 0.3f - 1e-4f);
        ASSERT_FALSE(limits.empty());
        for (TUL::f32 limit : limits) EXPECT_LE(limit, 0.1f);

        // One impulse of 100 toward the target, the body turned along it.
        const V2f v = b.velocity();
        EXPECT_NEAR(100.0f, b.speed(), 1.0f);
        EXPECT_NEAR(v.x, v.y, 1.0f);
        EXPECT_NEAR(45.0f * degree, b.body->angle(), 0.05f);
        EXPECT_FLOAT_EQ(b.body->savedLinearDamping(), b.body->linearDamping());
        const V2f launchedAt = b.dash->dashStart;

        // Back in "fly" (where a stopped bird goes on to flutter).
        ASSERT_TRUE(tickUntil([&] { return b.dash->canDash(); }, 2.0)) << b.state();
        EXPECT_TRUE(b.state() == "fly" || b.state() == "flutter") << b.state();
        const V2f p = b.body->position();
        EXPECT_GT(std::hypot(p.x - launchedAt.x, p.y - launchedAt.y), 10.0f);
        EXPECT_LT(b.speed(), 1.0f);
        EXPECT_TRUE(b.dash->canDash());
        EXPECT_TRUE(b.flight->isActive());
        EXPECT_FALSE(b.animator->isRemoteControlled());
        Node::destroy(b.node, false);
        taps.clear();
        oneStep();
    }
}

TEST_F(BirdDashTest, AHitDuringTheDashDamagesEndsItAndReportsTheKill) {
    BodyBird b = dashingBird();
    TulvarGames::Health::Def weak;
    weak.health = 1.0f;
    Node* victim = box("victim", V2f(3.0f, 50.0f), V2f(0.5f, 0.5f), b2_staticBody)->getNode();
    attach<TulvarGames::Health>(victim, weak);
    std::vector<std::string> heard;
    TulvarGames::Damage dealt;
    onEvent(victim, "damage", [&](void* payload) {
        heard.push_back("damage");
        dealt = *static_cast<TulvarGames::Damage*>(payload);
    });
    for (const char* name : {"dashFinished", "dashHit", "killed"})
        onEvent(b.node, name, [&heard, name](void*) { heard.push_back(name); });

    // Outside the dash the trigger is ignored.
    TUL::EventManager::instance().send(b.node, "dashTrigger_onEnter", victim);
    EXPECT_TRUE(heard.empty());

    startBuildup(b, V2f(200.0f, 50.0f));
    ASSERT_TRUE(tickUntil([&] { return b.state() == "dash"; }, 10.0));
    const V2f from = b.node->worldPosition();
    const V2f to = victim->worldPosition();
    const TUL::f32 apart = std::hypot(to.x - from.x, to.y - from.y);
    TUL::EventManager::instance().send(b.node, "dashTrigger_onEnter", victim);
    EXPECT_EQ((std::vector<std::string>{"damage", "dashFinished", "dashHit", "killed"}), heard);
    EXPECT_EQ(10.0f, dealt.amount);
    EXPECT_EQ(TulvarGames::Damage::Ballistic, dealt.type);
    EXPECT_TRUE(nearVector(dealt.direction, V2f((to.x - from.x) / apart, (to.y - from.y) / apart), 1e-4f));
    EXPECT_EQ(1.0f, dealt.angularImpulse);
    EXPECT_EQ(1.0f, dealt.recoverDuration);
    EXPECT_FALSE(TulvarGames::isNodeAlive(victim));
    oneStep();
    EXPECT_TRUE(b.dash->canDash());
    EXPECT_NE("dash", b.state());

    // An inactive dash deals nothing, but still reports a kill it sees.
    heard.clear();
    startBuildup(b, V2f(200.0f, 50.0f));
    ASSERT_TRUE(tickUntil([&] { return b.state() == "dash"; }, 10.0));
    b.dash->applyActive(false);
    TUL::EventManager::instance().send(b.node, "dashTrigger_onEnter", victim);
    EXPECT_EQ((std::vector<std::string>{"killed"}), heard);
}

TEST_F(BirdDashTest, ABuildupCutShortLaunchesNothing) {
    BodyBird b = dashingBird();
    std::vector<void*>& finished = listen(b.node, "buildupDashFinished");
    startBuildup(b, V2f(20.0f, 50.0f));
    oneStep();
    b.send("dashFinished");
    oneStep();
    EXPECT_EQ("fly", b.state());
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(b.dash->buildupTask()));
    EXPECT_FLOAT_EQ(b.body->savedLinearDamping(), b.body->linearDamping());
    EXPECT_TRUE(b.dash->canDash());
    for (int i = 0; i < 60; ++i) tick();
    EXPECT_TRUE(finished.empty());
    EXPECT_LT(b.speed(), 5.0f);
}

TEST_F(BirdDashTest, ATargetAtTheBirdItselfGivesNoPostureAndEndsOnTheSpeedTest) {
    BodyBird b = dashingBird();
    std::vector<TUL::f32> anglesAtTheEnd;
    onEvent(b.node, "exitDash", [&](void*) { anglesAtTheEnd.push_back(b.body->angle()); });
    std::vector<void*>& finished = listen(b.node, "buildupDashFinished");
    startBuildup(b, b.body->position());
    oneStep();
    EXPECT_FALSE(b.animator->isRemoteControlled());
    ASSERT_TRUE(tickUntil([&] { return !finished.empty(); }, 10.0));
    // The launch gave nothing, so the speed test ends the dash at once.
    ASSERT_TRUE(tickUntil([&] { return b.dash->canDash(); }, 1.0));
    ASSERT_EQ(1u, anglesAtTheEnd.size());
    EXPECT_NEAR(-90.0f * degree, anglesAtTheEnd.front(), 1e-3f);
    EXPECT_LT(b.speed(), 2.0f);
}

} // namespace
} // namespace KestraneTest
