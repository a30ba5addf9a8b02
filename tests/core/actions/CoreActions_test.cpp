/*
 * Checks the easing curves and the way an ease moves its inner action, random delays, time-scale
 * changes and the print action. The manager's outside connections, the time-scale limiter and the
 * game clock, are replaced by small lambdas, so a test can record what an action asks for. Some of
 * those lambdas refer to locals of the test and must not be called once it has returned. Random
 * delays are seeded and checked against their bounds, not against fixed draws.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/TimingActions.h"
#include "core/actions/ActionTestSupport.h"

using namespace KestraneTest;
using namespace TUL::Actions;

namespace {
using CoreActionTest = ActionManagerTest;
}

TEST_F(CoreActionTest, EaseCurves) {
    EaseIn in(new RecordingAction(1.0f), 2.0f);
    EaseOut out(new RecordingAction(1.0f), 2.0f);
    EaseInOut inOut(new RecordingAction(1.0f));
    EXPECT_NEAR(0.0761f, in.ease(0.5f), 1e-4f);
    EXPECT_NEAR(0.8960f, out.ease(0.5f), 1e-4f);
    // The value matches 3t² - 2t³: 0.1875 - 0.03125 = 0.15625. It has an exact float form, so no
    // tolerance is needed.
    EXPECT_EQ(0.15625f, inOut.ease(0.25f));
    for (const Ease* e : std::vector<const Ease*>{&in, &out, &inOut}) {
        EXPECT_NEAR(0.0f, e->ease(0.0f), 1e-6f);
        EXPECT_NEAR(1.0f, e->ease(1.0f), 1e-6f);
        // Sampled in twentieths, no curve may fall below its previous value, as that would make an
        // eased action run backwards.
        f32 previous = 0.0f;
        for (int i = 1; i <= 20; ++i) {
            const f32 value = e->ease(static_cast<f32>(i) / 20.0f);
            EXPECT_GE(value, previous);
            previous = value;
        }
    }
}

TEST_F(CoreActionTest, AnEaseDrivesItsInnerActionByAbsoluteTime) {
    auto* inner = new RecordingAction(2.0f);
    EaseInOut ease(inner);
    EXPECT_FLOAT_EQ(2.0f, ease.getDuration());
    // Progress 0.5 / 2 = 0.25 eases to 0.15625, so the inner action is moved to 0.3125 s of its 2
    // s.
    ease.step(0.5f);
    EXPECT_FLOAT_EQ(0.15625f * 2.0f, inner->elapsed);
    EXPECT_FLOAT_EQ(0.15625f, inner->lastUpdate());
    // Eased time falls as well, so the inner action is moved back without being applied.
    ease.step(-0.25f);
    EXPECT_EQ(1u, inner->updates.size()) << "a seek backwards applies nothing";
    ease.step(5.0f);
    EXPECT_FLOAT_EQ(2.0f, inner->elapsed) << "the inner action ends exactly with the ease";
    EXPECT_FLOAT_EQ(1.0f, inner->lastUpdate());
    EXPECT_TRUE(ease.isDone());
    EXPECT_TRUE(inner->isDone());

    ease.reverse();
    EXPECT_TRUE(inner->isReversed());
}

TEST_F(CoreActionTest, RandomDelayDrawsWithinItsBoundsAtEachStart) {
    std::srand(7);
    RandomDelay fixed(0.75f, 0.75f);
    // Equal bounds leave only one possible draw.
    fixed.step(0.1f);
    EXPECT_FLOAT_EQ(0.75f, fixed.getDuration());

    RandomDelay upsideDown(2.0f, 1.0f);
    for (int i = 0; i < 50; ++i) {
        // The reset makes the next step a new start, and starting is what draws; a step of 0 is
        // enough. The bounds are given in the wrong order, yet each draw has to lie between 1 and
        // 2.
        upsideDown.reset();
        upsideDown.step(0.0f);
        EXPECT_GE(upsideDown.getDuration(), 1.0f);
        EXPECT_LE(upsideDown.getDuration(), 2.0f);
    }
    upsideDown.reverse();
    EXPECT_FALSE(upsideDown.isReversed()) << "reversing a delay changes nothing";
}

TEST_F(CoreActionTest, ASequenceWaitsForTheDelayItsRandomDelayDrew) {
    std::srand(11);
    for (int run = 0; run < 5; ++run) {
        auto* delay = new RandomDelay(1.0f, 3.0f);
        auto* after = new CountingOneshot();
        Sequence sequence(delay, after, nullptr);
        // Read before the first step, this is the very delay that the first run must wait for.
        const f32 drawn = delay->getDuration();
        f32 now = 0.0f;
        // Steps of 0.125 s add up without rounding, and the limit of 10 s ends the loop even if
        // the sequence never finishes.
        while (!sequence.isDone() && now < 10.0f) {
            sequence.step(0.125f);
            now += 0.125f;
            if (now < drawn - 1e-4f) {
                EXPECT_EQ(0, after->executions) << "at " << now;
            }
        }
        EXPECT_EQ(1, after->executions) << "drawn " << drawn;
        EXPECT_GE(now, drawn - 1e-4f);
    }

    // Repeated, each cycle draws anew and still reaches the action after it.
    auto* delay = new RandomDelay(0.5f, 1.5f);
    auto* after = new CountingOneshot();
    RepeatForever forever(new Sequence(delay, after, nullptr));
    for (int i = 0; i < 100; ++i) forever.step(0.1f);
    // 100 steps of 0.1 s make 10 s: with delays of at most 1.5 s at least 6 cycles fit, with
    // delays of at least 0.5 s at most 20.
    EXPECT_GE(after->executions, 6);
    EXPECT_LE(after->executions, 20);
}

TEST_F(CoreActionTest, ChangeTimeScaleAsksForTheFactorOfEachStep) {
    std::vector<f32> asked;
    manager().setTimeScaleLimiter([&](f32 factor) { asked.push_back(factor); });
    auto* slowMotion = new ChangeTimeScale(0.5f, 0.5f, 1.0f);
    manager().runActionUnscaled(slowMotion);
    // Unscaled: its own progress ignores the (here zero) scaled time.
    manager().update(0.0f, 0.25f);
    manager().update(0.0f, 0.25f);
    manager().update(0.0f, 0.25f);
    ASSERT_EQ(2u, asked.size()) << "done after its last step: nothing more is asked";
    EXPECT_FLOAT_EQ(0.75f, asked[0]);
    EXPECT_FLOAT_EQ(1.0f, asked[1]);

    ChangeTimeScale back(1.0f, 0.25f, 1.0f);
    back.reverse();
    asked.clear();
    // Half way between 1 and 0.25 is 0.625.
    back.step(0.5f);
    ASSERT_EQ(1u, asked.size());
    EXPECT_FLOAT_EQ(0.625f, asked[0]) << "reversed: from 1 to 0.25";
}

TEST_F(CoreActionTest, TwoTimeScaleChangesInOneFrameGiveTheSlowerFactor) {
    // The engine keeps the smallest factor asked for during a frame.
    f32 frameLimit = 1e30f;
    manager().setTimeScaleLimiter([&](f32 factor) { frameLimit = std::min(frameLimit, factor); });
    // Both tweens hold a constant factor, so the result does not depend on their progress, only on
    // which request is smaller.
    manager().runActionUnscaled(new ChangeTimeScale(1.0f, 0.2f, 0.2f));
    manager().runActionUnscaled(new ChangeTimeScale(1.0f, 0.5f, 0.5f));
    manager().update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(0.2f, frameLimit);
}

TEST_F(CoreActionTest, PrintLogsItsTextWithTheGameTime) {
    manager().setGameTimeSource([] { return 12.25; });
    std::string text = "checkpoint";
    Print print(text.c_str());
    text = "changed";  // the action keeps its own copy
    testing::internal::CaptureStdout();
    // An instant action executes even in a step of 0, unlike a timed one; the second step finds it
    // already run.
    print.step(0.0f);
    print.step(0.0f);
    EXPECT_EQ("checkpoint 12.250\n", testing::internal::GetCapturedStdout()) << "once per run";
}
