// The countdown display: the notches of the progress circle and the width
// of the sprite that show a timer's remaining time, every frame.
#include <gtest/gtest.h>
#include "LogicEngineSupport.h"
#include "components/logic/CountdownProgress.h"
#include "components/logic/Timer.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/ProgressCircle.h"

namespace KestraneTest {

class CountdownProgressTest : public LogicEngineFixture {
protected:
    // A node with a timer of that duration, its display, a progress circle
    // and a sprite, scene started.
    void display(f32 duration) {
        node = make("hud");
        Timer::Def def;
        def.duration = duration;
        timer = load<Timer>(node, def);
        progress = load<CountdownProgress>(node, CountdownProgress::Def());
        circle = addTo<ProgressCircle>(node);
        sprite = addTo<SpriteRenderer>(node);
        startScene(node);
    }
    // What the display shows after this frame's update.
    void show() { progress->update(UpdatePhase::FrameRender); }
    u32 active() const { return circle->activeNotches; }
    f32 width() const { return sprite->size().x; }

    Node* node = nullptr;
    Timer* timer = nullptr;
    CountdownProgress* progress = nullptr;
    ProgressCircle* circle = nullptr;
    SpriteRenderer* sprite = nullptr;
};

TEST_F(CountdownProgressTest, SixtySecondsShowTwelveNotchesOneMoreEveryFiveSeconds) {
    display(60.0f);
    timer->start();
    show();
    EXPECT_EQ(12u, circle->notches);
    EXPECT_EQ(0u, active());
    EXPECT_EQ(V2f(400.0f, 4.0f), sprite->size());
    struct Mark {
        f64 elapsed;
        u32 before, after;  // at the mark and in the frame after it
        f32 width;          // at the mark
    } marks[] = {{4.0, 0, 1, 400.0f * 56.0f / 60.0f}, {9.0, 1, 2, 400.0f * 51.0f / 60.0f},
                 {30.0, 6, 6, 200.0f}, {54.0, 10, 11, 40.0f}};
    for (const Mark& mark : marks) {
        SCOPED_TRACE(mark.elapsed);
        runGame(mark.elapsed - static_cast<f64>(timer->elapsed()));
        EXPECT_EQ(mark.before, active());
        EXPECT_FLOAT_EQ(mark.width, width());
        frame();
        EXPECT_EQ(mark.after, active());
    }
    runGame(60.0 - static_cast<f64>(timer->elapsed()));
    EXPECT_EQ(12u, active());
    EXPECT_EQ(V2f(0.0f, 4.0f), sprite->size());
    EXPECT_EQ(12u, circle->notches);
}

TEST_F(CountdownProgressTest, AFractionalDurationCountsItsWholeSeconds) {
    display(62.5f);
    timer->start();
    show();
    EXPECT_EQ(12u, circle->notches);
    runGame(4.5);
    EXPECT_EQ(0u, active());
    frame();
    EXPECT_EQ(1u, active());
}

TEST_F(CountdownProgressTest, ATimerNeverStartedShowsItsWholeDuration) {
    display(60.0f);
    runGame(10.0);
    EXPECT_EQ(12u, circle->notches);
    EXPECT_EQ(0u, active());
    EXPECT_EQ(400.0f, width());
}

TEST_F(CountdownProgressTest, NoDurationShowsNoNotchesAndNoWidth) {
    display(0.0f);
    timer->start();
    frame();
    EXPECT_EQ(0u, circle->notches);
    EXPECT_EQ(0u, active());
    EXPECT_EQ(0.0f, width());
}

TEST_F(CountdownProgressTest, MissingPartsOnlySkipTheirWrites) {
    node = make("bare");
    timer = load<Timer>(node, Timer::Def());
    progress = load<CountdownProgress>(node, CountdownProgress::Def());
    startScene(node);
    timer->start();
    runGame(1.0);
    EXPECT_EQ(timer, progress->timer());

    Node* alone = make("alone");
    CountdownProgress* orphan = load<CountdownProgress>(alone, CountdownProgress::Def());
    ProgressCircle* untouched = addTo<ProgressCircle>(alone);
    untouched->notches = 7;
    startScene(alone);
    runGame(1.0);
    EXPECT_EQ(nullptr, orphan->timer());
    EXPECT_EQ(7u, untouched->notches);
}

// The display holds its timer by handle: once the timer is removed (as the
// editor does) it shows nothing, and a timer that takes the freed slot
// elsewhere is not shown either.
TEST_F(CountdownProgressTest, ADisplayWhoseTimerWasRemovedShowsNothing) {
    display(60.0f);
    timer->start();
    runGame(20.0);
    ASSERT_EQ(4u, active());
    node->removeComponent(timer, true);
    EXPECT_EQ(nullptr, progress->timer());
    circle->notches = 99;
    circle->activeNotches = 99;
    runGame(1.0);
    EXPECT_EQ(99u, circle->notches);
    EXPECT_EQ(99u, active());

    Node* elsewhere = make("elsewhere");
    Timer* reused = load<Timer>(elsewhere, Timer::Def());
    startScene(elsewhere);
    reused->start();
    runGame(1.0);
    EXPECT_EQ(nullptr, progress->timer());
    EXPECT_EQ(99u, circle->notches);
}

} // namespace KestraneTest
