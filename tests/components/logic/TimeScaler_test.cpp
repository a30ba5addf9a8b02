// The time scaler: its factor limits the simulated time of the frame after
// each of its updates, through the engine's one-frame limit.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "LogicEngineSupport.h"
#include "components/logic/TimeScaler.h"
#include "core/Tulvar.h"
#include "support/UnusableValues.h"

namespace KestraneTest {

class TimeScalerTest : public LogicEngineFixture {
protected:
    void TearDown() override {
        engine.setTimeScale(1.0f);
        LogicEngineFixture::TearDown();
    }
    TimeScaler* scaler(f32 factor, const char* name = "slow") {
        Node* node = make(name);
        TimeScaler::Def def;
        def.factor = factor;
        TimeScaler* s = load<TimeScaler>(node, def);
        startScene(node);
        return s;
    }
    // The game time one frame simulates, as a share of its real time.
    f64 nextFrameScale() {
        const f64 before = gameTime();
        frame();
        return (gameTime() - before) / frameLength;
    }
};

TEST_F(TimeScalerTest, EachFollowingFrameRunsAtTheFactorUntilOneFrameAfterDeactivation) {
    TimeScaler* s = scaler(0.5f);
    EXPECT_EQ(1.0, nextFrameScale()) << "the first update limits the frame after it";
    EXPECT_EQ(0.5, nextFrameScale());
    EXPECT_EQ(0.5, nextFrameScale());
    s->setActive(false);
    EXPECT_EQ(0.5, nextFrameScale()) << "the last update still holds for one frame";
    EXPECT_EQ(1.0, nextFrameScale());
    EXPECT_EQ(1.0f, engine.timeScale()) << "the engine's own scale is left alone";
}

TEST_F(TimeScalerTest, TheSmallestFactorWinsAndMultipliesTheEnginesScale) {
    struct Case {
        f32 engineScale;
        std::vector<f32> factors;
        f64 expected;
    } cases[] = {
        {1.0f, {0.5f, 0.25f}, 0.25},
        {1.0f, {2.0f, 0.5f}, 0.5},
        {1.0f, {2.0f}, 2.0},
        {0.75f, {0.5f}, 0.375},
        {1.0f, {1.0f}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Node::destroyAll();
        engine.setTimeScale(c.engineScale);
        int n = 0;
        for (const f32 factor : c.factors) scaler(factor, n++ == 0 ? "first" : "second");
        frame();
        EXPECT_EQ(c.expected, nextFrameScale());
        EXPECT_EQ(c.expected, engine.effectiveTimeScale());
    }
}

TEST_F(TimeScalerTest, AnEngineScaleOfPointEightWithAHalfRunsAtPointFour) {
    engine.setTimeScale(0.8f);
    scaler(0.5f);
    frame();
    frame();
    EXPECT_DOUBLE_EQ(static_cast<f64>(0.8f) * 0.5, engine.effectiveTimeScale());
    EXPECT_DOUBLE_EQ(static_cast<f64>(0.8f) * 0.5 * frameLength, engine.scaledDelta());
}

TEST_F(TimeScalerTest, AFactorOfZeroStopsGameTimeAndStepsWhileFramesRender) {
    TimeScaler* s = scaler(0.0f);
    frame();
    EventManager::instance().sendDelayed(Symbol("later"), nullptr, 0.1f);
    record(nullptr, "later", "later");
    const f64 stopped = gameTime();
    const u32 steps = engine.stepCount();
    const u32 rendered = services.renderedFrames;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(stopped, gameTime());
    EXPECT_EQ(steps, engine.stepCount());
    EXPECT_EQ(rendered + 20u, services.renderedFrames);
    EXPECT_TRUE(sends.empty()) << "delayed events wait";
    s->setActive(false);
    runReal(0.5);
    EXPECT_EQ(1u, count("later"));
    EXPECT_GT(engine.stepCount(), steps);
}

// A level's factor below 0, not finite or past what the game clock takes
// is refused with one line naming it; the scaler keeps its factor and the
// level's time runs on. 0 stops it.
TEST_F(TimeScalerTest, ANegativeNonFiniteOrHugeFactorIsRefusedWithALineAndTimeRunsOn) {
    for (f32 bad : {-1.0f, -0.0001f, std::nanf(""), INFINITY, 1e30f, std::nextafter(Tulvar::maxTimeScaleFactor, INFINITY)}) {
        SCOPED_TRACE(bad);
        Node::destroyAll();
        TimeScaler* s = nullptr;
        EXPECT_TRUE(reportedOnce(errorLinesOf([&] { s = scaler(bad, "ts"); }), "TimeScaler", "ts", "factor"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getFactor(), 1.0f);
        frame();
        EXPECT_EQ(1.0, nextFrameScale());
        // Set again and again from events, the value is said once.
        EXPECT_TRUE(reportedOnce(errorLinesOf([&] {
            s->getNode()->setComponentProperty("TimeScaler", "factor", &bad);
            s->getNode()->setComponentProperty("TimeScaler", "factor", &bad);
        }), "", "ts", ""));
        const f32 half = 0.5f;
        ASSERT_TRUE(s->getNode()->setComponentProperty("TimeScaler", "factor", &half));
        frame();
        EXPECT_EQ(0.5, nextFrameScale());
    }
}

// The largest factor the game clock takes is a speed like any other: taken
// without a line, and the frames after it run at it.
TEST_F(TimeScalerTest, TheLargestFactorIsTakenWithoutALine) {
    TimeScaler* s = nullptr;
    EXPECT_TRUE(reportedOnce(errorLinesOf([&] { s = scaler(Tulvar::maxTimeScaleFactor, "fast"); }), "", "fast", ""));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Tulvar::maxTimeScaleFactor, s->getFactor());
    frame();
    frame();
    EXPECT_EQ(static_cast<f64>(Tulvar::maxTimeScaleFactor), engine.effectiveTimeScale());
}

} // namespace KestraneTest
