// The tick interpolator places its node between the last two fixed-step
// samples once per frame, by the engine's step alpha.
#include <gtest/gtest.h>
#include "MotionEngineSupport.h"
#include "components/motion/TickInterpolator.h"

namespace KestraneTest {

class TickInterpolatorTest : public MotionEngineFixture {
protected:
    void SetUp() override {
        MotionEngineFixture::SetUp();
        // Whole steps first, so the accumulator starts empty.
        frame(2.0 / 180.0);
        bird = make("bird");
        tick = addTo<TickInterpolator>(bird);
        ASSERT_NE(tick, nullptr);
    }
    // A frame a quarter of a fixed step long: no step runs, the step alpha
    // grows by a quarter.
    void quarterStepFrame() { frame(0.25 / 180.0); }

    Node* bird = nullptr;
    TickInterpolator* tick = nullptr;
};

TEST_F(TickInterpolatorTest, TheNodeLiesBetweenTheLastTwoSamplesByTheStepAlpha) {
    tick->reset(V2f(0.0f, 0.0f), 0.0f);
    tick->pushSample(V2f(10.0f, -4.0f), 1.0f);
    quarterStepFrame();
    const f32 alpha = static_cast<f32>(engine.stepAlpha());
    ASSERT_NEAR(alpha, 0.25f, 1e-3f);
    EXPECT_NEAR(bird->position().x, 10.0f * alpha, 1e-4f);
    EXPECT_NEAR(bird->position().y, -4.0f * alpha, 1e-4f);
    EXPECT_NEAR(bird->rotation(), alpha, 1e-4f);
    // A frame without a fixed step only moves it further on.
    quarterStepFrame();
    EXPECT_NEAR(bird->position().x, 10.0f * static_cast<f32>(engine.stepAlpha()), 1e-4f);
    EXPECT_GT(bird->position().x, 2.5f + 1e-3f);

    // Right after a reset the node is drawn at the reset pose.
    tick->reset(V2f(3.0f, 3.0f), 0.25f);
    quarterStepFrame();
    EXPECT_EQ(bird->position(), V2f(3.0f, 3.0f));
    EXPECT_EQ(bird->rotation(), 0.25f);
}

TEST_F(TickInterpolatorTest, AnglesTurnTheShortWayAcrossHalfATurn) {
    tick->reset(V2f(0.0f, 0.0f), 3.1f);
    tick->pushSample(V2f(0.0f, 0.0f), -3.1f);
    quarterStepFrame();
    const f32 alpha = static_cast<f32>(engine.stepAlpha());
    // The turn is 2π − 6.2 ≈ 0.083 forward, not 6.2 back through 0; the
    // result is not wrapped into [−π, π].
    EXPECT_NEAR(bird->rotation(), 3.1f + alpha * 0.0831853f, 1e-4f);
    EXPECT_GT(bird->rotation(), 3.1f);
}

TEST_F(TickInterpolatorTest, APausedEngineKeepsTheLastPose) {
    tick->reset(V2f(1.0f, 1.0f), 0.0f);
    quarterStepFrame();
    engine.setPaused(true);
    tick->pushSample(V2f(50.0f, 50.0f), 2.0f);
    quarterStepFrame();
    EXPECT_EQ(bird->position(), V2f(1.0f, 1.0f));
    EXPECT_EQ(bird->rotation(), 0.0f);
    engine.setPaused(false);
}

TEST_F(TickInterpolatorTest, AnInterpolatorNoBodyHasResetLeavesItsNodeAlone) {
    // No body feeds this one: its samples are no pose of the node.
    bird->setPosition(V2f(7.0f, -2.0f));
    bird->setRotation(0.5f);
    quarterStepFrame();
    frame(2.0 / 180.0);
    EXPECT_EQ(bird->position(), V2f(7.0f, -2.0f));
    EXPECT_EQ(bird->rotation(), 0.5f);
    EXPECT_FALSE(tick->isFed());
    // Once reset, it places the node.
    tick->reset(V2f(1.0f, 1.0f), 0.0f);
    EXPECT_TRUE(tick->isFed());
    quarterStepFrame();
    EXPECT_EQ(bird->position(), V2f(1.0f, 1.0f));
}

} // namespace KestraneTest
