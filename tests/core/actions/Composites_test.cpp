/*
 * Drives timed, sequential, parallel, repeating, speed-scaling and queued actions with chosen
 * steps, and checks how time passes from parent to child. Recording children keep their progress
 * values and count starts and stops, while one-shot children count executions, so the tests see
 * both the time a child received and whether it was applied. Children are allocated with new and
 * handed over to their composite, and child lists end with a null pointer. A composite deletes its
 * children, so the raw pointers kept by a test are good only while their owner lives.
 */
#include <gtest/gtest.h>
#include <string>
#include "core/actions/Composites.h"
#include "core/actions/TimingActions.h"
#include "core/actions/ActionTestSupport.h"

using namespace KestraneTest;
using namespace TUL::Actions;

namespace {
using CompositeTest = ActionManagerTest;
}

TEST_F(CompositeTest, TimedActionStepsApplyOnlyWhenMovingForward) {
    RecordingAction zero(0.0f);
    // A step of 0 starts the action but applies no progress. With duration 0, elapsed 0 already
    // counts as the end, so done does not imply that the action was applied.
    zero.step(0.0f);
    EXPECT_TRUE(zero.updates.empty()) << "a paused frame applies nothing";
    EXPECT_TRUE(zero.isDone()) << "yet elapsed has reached the duration";
    zero.step(0.1f);
    ASSERT_EQ(1u, zero.updates.size());
    EXPECT_FLOAT_EQ(1.0f, zero.updates[0]);

    RecordingAction timed(2.0f);
    timed.step(1.0f);
    EXPECT_FLOAT_EQ(0.5f, timed.lastUpdate());
    timed.step(-0.5f);
    EXPECT_FLOAT_EQ(0.5f, timed.elapsed) << "a negative step moves elapsed back";
    EXPECT_EQ(1u, timed.updates.size()) << "and applies nothing";
    // A seek takes an absolute time. Going from 0.5 to 0.25 is a move backwards, so it is treated
    // like the negative step above.
    timed.seek(0.25f);
    EXPECT_FLOAT_EQ(0.25f, timed.elapsed);
    EXPECT_EQ(1u, timed.updates.size());
    // Jumping past the end applies the final progress and stops the action once, as an ordinary
    // last step would.
    timed.seek(3.0f);
    EXPECT_FLOAT_EQ(1.0f, timed.lastUpdate()) << "progress is clamped to 1";
    EXPECT_EQ(1, timed.stops);
    EXPECT_TRUE(timed.isDone());

    timed.reset();
    EXPECT_TRUE(timed.needsStart);
    timed.step(0.5f);
    EXPECT_EQ(2, timed.starts);
    EXPECT_FLOAT_EQ(0.25f, timed.lastUpdate());
}

TEST_F(CompositeTest, SequenceHandsLeftoverTimeOnAndRunsInstantChildrenInTheSameStep) {
    auto* first = new RecordingAction(1.0f);
    auto* instant = new CountingOneshot();
    Sequence sequence(first, instant, nullptr);
    // The first child uses 1 s of the 1.5 s. The one-shot needs no time, so it executes within the
    // same step and the sequence ends.
    sequence.step(1.5f);
    EXPECT_FLOAT_EQ(1.0f, first->lastUpdate());
    EXPECT_EQ(1, instant->executions);
    EXPECT_TRUE(sequence.isDone());
    EXPECT_TRUE(sequence.needsStart) << "stepping it again starts it from its first child";

    auto* a = new RecordingAction(1.0f);
    auto* b = new RecordingAction(1.0f);
    auto* c = new RecordingAction(1.0f);
    Sequence chain(a, b, c, nullptr);
    EXPECT_FLOAT_EQ(3.0f, chain.getDuration());
    chain.step(0.5f);
    // The clock reaches 0.5 + 1.25 = 1.75: the first child takes its missing 0.5 s and the second
    // gets 0.75 s, so the third is not reached.
    chain.step(1.25f);
    EXPECT_TRUE(a->isDone());
    EXPECT_FLOAT_EQ(0.75f, b->elapsed) << "the rest of the first child's step goes to the next";
    EXPECT_EQ(0, c->starts);
    EXPECT_EQ(b, chain.getCurrent());
}

// The sequence's own clock reaches 3.05 while the pause, handed
// 3.05f - 3.0f (just below 0.05f), is left short of its end: the step that
// ends the sequence still finishes every child left, in order.
TEST_F(CompositeTest, ASequenceThatReachesItsDurationFinishesItsRemainingChildren) {
    auto* first = new RecordingAction(3.0f);
    auto* pause = new RecordingAction(0.05f);
    auto* instant = new CountingOneshot();
    Sequence sequence(first, pause, instant, nullptr);
    // The first child ends exactly here, and the sequence moves on to the pause at once although
    // no time is left over.
    sequence.step(3.0f);
    ASSERT_EQ(pause, sequence.getCurrent());
    // Storing the sum in a volatile float forces it to single precision, so the check below sees
    // the same rounding as the sequence's clock instead of a more exact intermediate value.
    volatile f32 end = 3.0f + 0.05f;
    ASSERT_LT(end - 3.0f, 0.05f) << "the rounding this test is about does not happen";
    sequence.step(0.05f);
    EXPECT_FLOAT_EQ(1.0f, pause->lastUpdate());
    EXPECT_EQ(1, instant->executions);
    EXPECT_TRUE(sequence.isDone());
    EXPECT_TRUE(sequence.needsStart);
}

TEST_F(CompositeTest, SequenceReverseTurnsTheOrderAroundButNotTheChildren) {
    auto* a = new RecordingAction(1.0f);
    auto* b = new RecordingAction(2.0f);
    Sequence sequence(a, b, nullptr);
    // The child list itself is turned around, so the longer second child now runs first, still
    // playing forward.
    sequence.reverse();
    EXPECT_TRUE(sequence.isReversed());
    ASSERT_EQ(2u, sequence.getChildren().size());
    EXPECT_EQ(b, sequence.getChildren()[0]);
    EXPECT_FALSE(a->isReversed());
    EXPECT_FALSE(b->isReversed());
    sequence.step(0.5f);
    EXPECT_EQ(1, b->starts);
    EXPECT_EQ(0, a->starts);

    auto* p = new RecordingAction(1.0f);
    auto* q = new RecordingAction(3.0f);
    Parallel parallel(p, q, nullptr);
    // A parallel has no order to turn around, so it passes the reversal on to its children.
    parallel.reverse();
    EXPECT_TRUE(p->isReversed());
    EXPECT_TRUE(q->isReversed());
}

TEST_F(CompositeTest, AResetCompositeRunsItsInstantChildrenAgain) {
    auto* inSequence = new CountingOneshot();
    auto* inParallel = new CountingOneshot();
    Sequence sequence(new RecordingAction(0.5f), inSequence, nullptr);
    Parallel parallel(new RecordingAction(0.5f), inParallel, nullptr);
    // Each run oversteps the 0.5 s child, so the one-shots must have executed exactly once more
    // per run; the reset makes the next run possible.
    for (int run = 1; run <= 2; ++run) {
        sequence.step(1.0f);
        parallel.step(1.0f);
        EXPECT_EQ(run, inSequence->executions);
        EXPECT_EQ(run, inParallel->executions);
        sequence.reset();
        parallel.reset();
    }
}

TEST_F(CompositeTest, ParallelLastsAsLongAsItsLongestChild) {
    auto* shortOne = new RecordingAction(1.0f);
    auto* longOne = new RecordingAction(2.0f);
    auto* endless = new RepeatForever(new RecordingAction(0.5f));
    Parallel parallel(shortOne, longOne, endless, nullptr);
    // The endless repeat does not lengthen the parallel: the duration is the larger of 1 and 2.
    EXPECT_FLOAT_EQ(2.0f, parallel.getDuration());
    // The short child receives the whole 1.5 s, so its elapsed time passes its duration of 1 and
    // then stays there.
    parallel.step(1.5f);
    EXPECT_TRUE(shortOne->isDone());
    EXPECT_FLOAT_EQ(0.75f, longOne->lastUpdate());
    EXPECT_FALSE(parallel.isDone());
    parallel.step(0.5f);
    EXPECT_TRUE(parallel.isDone()) << "done although a child never finishes";
    EXPECT_FLOAT_EQ(1.5f, shortOne->elapsed) << "a finished child is not stepped again";
}

TEST_F(CompositeTest, RepeatFollowsItsOwnClockAndDropsOvershoot) {
    auto* inner = new RecordingAction(1.0f);
    Repeat repeat(inner, 3);
    EXPECT_FLOAT_EQ(3.0f, repeat.getDuration());
    repeat.step(0.75f);
    EXPECT_FLOAT_EQ(0.75f, inner->lastUpdate());
    // The repeat's clock is at 1.5 while the inner action starts again from 0. From here the inner
    // action lags, but the repetitions still end at 2 and 3 on the repeat's clock.
    repeat.step(0.75f);  // crosses the first boundary at 1.0
    EXPECT_EQ(1u, repeat.getCount());
    EXPECT_FLOAT_EQ(0.0f, inner->elapsed) << "the overshoot is not carried into the next repetition";
    repeat.step(0.25f);
    EXPECT_FLOAT_EQ(0.25f, inner->elapsed);
    // From 1.75 this step crosses both remaining boundaries, so two repetitions complete in it.
    repeat.step(1.5f);  // 3.25: past the end
    EXPECT_EQ(3u, repeat.getCount());
    EXPECT_TRUE(repeat.isDone());
    // One final update per completed repetition.
    int ends = 0;
    // Each match adds 1. The exact comparison works because final progress is clamped to 1.
    for (f32 t : inner->updates) ends += t == 1.0f;
    EXPECT_EQ(3, ends);
}

TEST_F(CompositeTest, RepeatAroundAnInstantInnerActionCompletesAllRepetitionsAtOnce) {
    auto* instant = new CountingOneshot();
    Repeat repeat(new Sequence(instant, nullptr), 4);
    EXPECT_FLOAT_EQ(0.0f, repeat.getDuration());
    // The total duration is 0, so the repeat counts as done after this step, before any repetition
    // has run.
    repeat.step(0.0f);
    EXPECT_EQ(0, instant->executions) << "a paused frame applies nothing";
    EXPECT_TRUE(repeat.isDone());
    // Any positive time completes all four repetitions, as none of them takes time; the count
    // stops the loop.
    repeat.step(0.016f);
    EXPECT_EQ(4, instant->executions);
    EXPECT_EQ(4u, repeat.getCount());
    repeat.step(0.016f);
    EXPECT_EQ(4, instant->executions) << "no more than asked for";

    auto* zero = new RecordingAction(0.0f);
    Repeat timedZero(zero, 3);
    timedZero.step(0.5f);
    EXPECT_EQ(3u, zero->updates.size());
}

TEST_F(CompositeTest, RepeatForeverCarriesAtMostOneSecondOfOvershoot) {
    auto* inner = new RecordingAction(2.0f);
    RepeatForever forever(inner);
    // 2 s finish the first repetition and the remaining 0.5 s goes into the second, hence two
    // starts.
    forever.step(2.5f);
    EXPECT_FLOAT_EQ(0.5f, inner->elapsed);
    EXPECT_EQ(2, inner->starts);
    forever.step(3.5f);  // 4.0 into a 2 s repetition: 2 s over, 1 s carried
    EXPECT_FLOAT_EQ(1.0f, inner->elapsed);
    forever.stop();
    EXPECT_FALSE(forever.isDone()) << "never done by itself";
    EXPECT_TRUE(forever.isStarted());
}

TEST_F(CompositeTest, SpeedScalesTheInnerTimeAndEndsWithIt) {
    auto* inner = new RecordingAction(1.0f);
    Speed speed(inner, 2.0f);
    EXPECT_FLOAT_EQ(0.5f, speed.getDuration());
    // At speed 2, 0.25 s outside is 0.5 s inside, and the inner 1 s takes 1 / 2 = 0.5 s outside.
    speed.step(0.25f);
    EXPECT_FLOAT_EQ(0.5f, inner->elapsed);
    EXPECT_FALSE(speed.isDone());
    speed.step(0.25f);
    EXPECT_TRUE(speed.isDone());
    EXPECT_FLOAT_EQ(1.0f, inner->lastUpdate());
}

TEST_F(CompositeTest, QueueTakesNewChildrenWhileRunningAndDeletesThemWhenItRunsOut) {
    Queue queue;
    queue.step(1.0f);
    EXPECT_FALSE(queue.isDone()) << "an empty queue waits";

    auto* first = new RecordingAction(1.0f);
    queue.add(first);
    queue.step(0.5f);  // picks up its first child; time is not used
    EXPECT_EQ(0, first->starts);
    queue.step(0.5f);
    EXPECT_FLOAT_EQ(0.5f, first->elapsed);
    auto* second = new RecordingAction(1.0f);
    queue.add(second);
    EXPECT_EQ(first, queue.getCurrent()) << "adding keeps the current child";
    queue.stop();
    EXPECT_FALSE(queue.isDone()) << "stop does not end a queue";
    // The first child needs 0.5 s of this step, and the remaining 0.25 s goes to the child added
    // meanwhile.
    queue.step(0.75f);
    EXPECT_FLOAT_EQ(0.25f, second->elapsed);
    EXPECT_EQ(2, liveRecorders());
    queue.step(1.0f);
    EXPECT_TRUE(queue.isDone());
    EXPECT_TRUE(queue.getChildren().empty());
    EXPECT_EQ(0, liveRecorders()) << "a queue that runs out deletes its children";
}

// A queue given new children after it ran out starts their clock afresh:
// the overshoot of its earlier run is not handed to the next run's second
// child.
TEST_F(CompositeTest, AQueueRefilledAfterRunningOutHandsOnOnlyItsNewOvershoot) {
    Queue queue;
    queue.add(new RecordingAction(1.0f));
    // A step of 0 is enough to pick up the first child, so the next step's time counts in full.
    queue.step(0.0f);
    // The run ends 0.25 s past its only child. Carried into the next run, that rest would show up
    // in the third child.
    queue.step(1.25f);
    ASSERT_TRUE(queue.isDone());
    auto* second = new RecordingAction(1.0f);
    auto* third = new RecordingAction(1.0f);
    queue.add(second);
    queue.add(third);
    queue.step(0.0f);
    queue.step(1.0f);
    EXPECT_FLOAT_EQ(1.0f, second->elapsed);
    EXPECT_EQ(third, queue.getCurrent());
    EXPECT_FLOAT_EQ(0.0f, third->elapsed);
}

TEST_F(CompositeTest, OwnershipOfChildrenAndInnerActions) {
    auto* keptChild = new RecordingAction(1.0f);
    keptChild->setKeepAlive(true);
    delete new Sequence(keptChild, new RecordingAction(1.0f), nullptr);
    EXPECT_EQ(0, liveRecorders()) << "a sequence deletes its children, kept alive or not";

    auto* keptInner = new RecordingAction(1.0f);
    keptInner->setKeepAlive(true);
    // The wrappers take the same inner action one after the other, each deleted before the next is
    // made. Its keep-alive flag leaves the final delete to the test.
    delete new Repeat(keptInner, 2);
    delete new RepeatForever(keptInner);
    delete new Speed(keptInner, 2.0f);
    EXPECT_EQ(1, liveRecorders()) << "wrappers leave a kept-alive inner action alone";
    EXPECT_FLOAT_EQ(1.0f, keptInner->elapsed) << "skipped to its end";
    delete keptInner;
    delete new Repeat(new RecordingAction(1.0f), 2);
    EXPECT_EQ(0, liveRecorders());
}

TEST_F(CompositeTest, DumpOfANestedTreePrintsOneLinePerAction) {
    Sequence tree(new Delay(1.0f),
                  new Parallel(new Delay(2.0f), new Sequence(new Delay(0.5f), nullptr), nullptr),
                  new CountingOneshot(), nullptr);
    testing::internal::CaptureStdout();
    // Each level is indented by one tab, the label passed in does not appear, and durations have
    // three decimals. The root shows 1 + 2 + 0 = 3, while the parallel shows its longest child, 2.
    tree.dump(0, "ignored");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Sequence  |  3.000\n"
              "\tgenericAction  |  1.000\n"
              "\tParallel  |  2.000\n"
              "\t\tgenericAction  |  2.000\n"
              "\t\tSequence  |  0.500\n"
              "\t\t\tgenericAction  |  0.500\n"
              "\tgenericAction  |  0.000\n",
              out);
}
