/*
 * Runs the process-wide task manager against a clock that the tests set by hand. SetUp installs a
 * time source that reads g_now, and frame() sets that clock and then runs one update() pass, so
 * tasks run only inside such a pass. The tasks call back into a recorder or a small local struct,
 * and the tests compare what was called, in what order and how often. Because the manager is a
 * singleton, one test's tasks would leak into the next, so it is emptied before and after each
 * test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;

namespace {

// The engine's game time, standing in for the engine object.
f64 g_now = 0.0;

// Records which of its member functions the tasks called, in order.
struct TaskRecorder {
    std::vector<std::string> calls;
    void a() { calls.push_back("a"); }
    void b() { calls.push_back("b"); }
    void c() { calls.push_back("c"); }
    void withInt(int value) { calls.push_back("int " + std::to_string(value)); }
    // std::to_string prints a float with six decimals, so true and 0.5f give "true 0.500000".
    void withTwo(bool flag, float value) { calls.push_back(std::string(flag ? "true " : "false ") + std::to_string(value)); }
    void withThree(int a, int b, const V2f& v) {
        calls.push_back(std::to_string(a + b) + " " + std::to_string(v.x) + "," + std::to_string(v.y));
    }
    // Records x before raising it. If the change reached the value stored in the task, the second
    // run would record 6.000000 instead of 5.000000.
    void changeArgument(V2f& v) {
        calls.push_back(std::to_string(v.x));
        v.x += 1.0f;
    }
};

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TaskManager& tm = TaskManager::instance();
        // Drop whatever an earlier test in this process left behind.
        tm.setTimeSource([] { return g_now; });
        // clear() only queues the tasks for deletion; the update() after it deletes them. The
        // clock goes back to zero last, so that each test body starts at time 0.
        tm.clear();
        tm.update();
        g_now = 0.0;
    }
    void TearDown() override {
        TaskManager& tm = TaskManager::instance();
        tm.clear();
        tm.update();
    }
    // A new task calling the recorder's function, scheduled once.
    PoolHandle once(void (TaskRecorder::*method)(), f32 delay, bool deleteWhenDone = true) {
        // The task has its handle as soon as it is constructed. Nothing here deletes it: with
        // deleteWhenDone the manager does so after the run, otherwise the task stays until it is
        // destroyed or cleared.
        auto* task = new Task0<void, TaskRecorder>(&recorder, method);
        return tm().schedule(task->handle(), deleteWhenDone, false, delay);
    }
    static TaskManager& tm() { return TaskManager::instance(); }
    void frame(f64 time) {
        g_now = time;
        tm().update();
    }

    // Tasks keep a pointer to this member, so it must outlive them. TearDown runs before the
    // fixture's members are destroyed, and empties the manager in time.
    TaskRecorder recorder;
};

// The letters are scheduled out of alphabetical order, so only the order of scheduling can give c,
// a, b. The task due at 0.25 is scheduled last but runs first, at 0.4. A task due at exactly the
// pass's time, here 0.5, counts as due.
TEST_F(TaskManagerTest, TasksDueAtTheSameTimeRunInTheOrderTheyWereScheduled) {
    once(&TaskRecorder::c, 0.5f);
    once(&TaskRecorder::a, 0.5f);
    once(&TaskRecorder::b, 0.5f);
    once(&TaskRecorder::a, 0.25f);
    frame(0.4);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a"}));
    frame(0.5);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a", "c", "a", "b"}));
}

TEST_F(TaskManagerTest, DelayZeroRunsInTheSamePassAlsoWhenScheduledFromARunningTask) {
    struct Chain {
        TaskRecorder* recorder;
        void first() {
            recorder->a();
            auto* next = new Task0<void, TaskRecorder>(recorder, &TaskRecorder::c);
            TaskManager::instance().schedule(next->handle(), true, false, 0.0f);
        }
    } chain{&recorder};
    // Moves the clock to 1.0 before anything is scheduled, so a delay of zero means due at 1.0,
    // the time of the next pass.
    frame(1.0);
    auto* first = new Task0<void, Chain>(&chain, &Chain::first);
    tm().schedule(first->handle(), true, false, 0.0f);
    once(&TaskRecorder::b, 0.0f);
    frame(1.0);
    // The task scheduled from inside a run comes after the entries that
    // were due at its time already.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TaskManagerTest, RepeatingTaskWithIntervalZeroRunsOncePerPassAndThePassEnds) {
    auto* task = new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::a);
    const PoolHandle handle = tm().schedule(task->handle(), false, true, 0.0f);
    // After its run the task is due again at once, at 0.0. The pass must still leave it for the
    // next one, or it would never end.
    frame(0.0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    frame(0.0);
    frame(0.1);
    EXPECT_EQ(recorder.calls.size(), 3u);
    EXPECT_TRUE(tm().isScheduled(handle));

    // An interval the clock can't resolve at this time behaves the same.
    recorder.calls.clear();
    // Scheduling the same handle again replaces its entry. Near 1.0e6 neighbouring doubles lie
    // about 1.2e-10 apart, so adding 1e-12 gives the same time back and the next due time equals
    // the current one.
    tm().schedule(handle, false, true, 1e-12f);
    frame(1.0e6);
    EXPECT_EQ(recorder.calls.size(), 1u);
    frame(1.0e6);
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(TaskManagerTest, RepeatingTaskIsRescheduledFromThePassThatRanIt) {
    auto* task = new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::a);
    const PoolHandle handle = tm().schedule(task->handle(), false, true, 0.125f);
    std::vector<int> runFrames;
    for (int i = 1; i <= 10; ++i) {
        const std::size_t before = recorder.calls.size();
        frame(i * 0.05);
        if (recorder.calls.size() != before)
            runFrames.push_back(i);
    }
    // Due at 0.125, run at 0.15; next due 0.275 (not 0.25), run at 0.3;
    // next due 0.425, run at 0.45.
    EXPECT_EQ(runFrames, (std::vector<int>{3, 6, 9}));
    // The loop ends at 0.5. scheduledAt() gives the time of the last rescheduling, 0.45, not the
    // due time; that is 0.45 + 0.125 = 0.575, which leaves 0.075.
    EXPECT_NEAR(tm().scheduledAt(handle), 0.45, 1e-6);
    EXPECT_NEAR(tm().timeLeft(handle), 0.075, 1e-6);
}

TEST_F(TaskManagerTest, NothingBecomesDueWhileTimeStandsStillAndMissedFramesRunOnce) {
    auto* task = new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::a);
    tm().schedule(task->handle(), false, true, 0.5f);
    frame(0.5);
    ASSERT_EQ(recorder.calls.size(), 1u);
    // Paused: passes run but the engine time stands still.
    for (int i = 0; i < 5; ++i)
        frame(0.5);
    EXPECT_EQ(recorder.calls.size(), 1u);
    // Frames cut short run no pass; the next complete frame runs the task
    // once, not once per missed period.
    g_now = 3.0;
    // Only the clock has moved; without an update() nothing runs.
    EXPECT_EQ(recorder.calls.size(), 1u);
    // The task was next due at 1.0, so by 3.0 five periods (1.0, 1.5, 2.0, 2.5, 3.0) have come
    // round, yet it runs once.
    frame(3.0);
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(TaskManagerTest, ReschedulingMovesTheTaskAndCancelWithDestroyEndsIt) {
    const PoolHandle handle = once(&TaskRecorder::a, 1.0f, false);
    // Still at time 0, so the due time moves from 1.0 to 3.0. At 1.0 the task therefore stays
    // quiet, with 2.0 left and 1.0 elapsed.
    tm().schedule(handle, false, false, 3.0f);
    frame(1.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FLOAT_EQ(tm().timeLeft(handle), 2.0f);
    EXPECT_FLOAT_EQ(tm().timeElapsed(handle), 1.0f);
    EXPECT_FLOAT_EQ(tm().interval(handle), 3.0f);

    tm().cancel(handle, true);
    EXPECT_FALSE(tm().isScheduled(handle));
    EXPECT_TRUE(tm().isValid(handle)); // deleted by the next pass
    // 3.0 is the time the cancelled task would have been due, so this pass shows both that it
    // doesn't run and that it gets deleted.
    frame(3.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(tm().isValid(handle));
    EXPECT_EQ(tm().getTask(handle), nullptr);
}

TEST_F(TaskManagerTest, QueriesOfIdleAndStaleTasks) {
    const PoolHandle idle = (new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::a))->handle();
    // Names the same slot as the idle task with another serial, so only the serial tells the two
    // apart.
    const PoolHandle stale(PoolHandle(idle.index(), 0, idle.serial() + 100));
    for (PoolHandle handle : {idle, stale, PoolHandle()}) {
        EXPECT_FALSE(tm().isScheduled(handle));
        EXPECT_EQ(tm().timeLeft(handle), 0.0f);
        EXPECT_EQ(tm().timeElapsed(handle), 0.0f);
        // Zero would be a real answer here, since a task can be scheduled at time 0 or with
        // interval 0; -1 marks a task that isn't scheduled.
        EXPECT_EQ(tm().scheduledAt(handle), -1.0f);
        EXPECT_EQ(tm().interval(handle), -1.0f);
    }
    EXPECT_TRUE(tm().isValid(idle));
    EXPECT_FALSE(tm().isValid(stale));
    // Stale handles are ignored by every operation.
    tm().schedule(stale, true, false, 0.0f);
    tm().cancel(stale, true);
    tm().destroy(stale);
    frame(1.0);
    EXPECT_TRUE(recorder.calls.empty());
    // The stale handle shares this task's slot, so an operation that ignored the serial would have
    // hit it.
    EXPECT_TRUE(tm().isValid(idle));
    tm().destroy(idle);
}

// Both tasks start with deleteWhenDone set and reschedule themselves during their first run. One
// passes the flag as true again and is deleted despite its new entry; the other passes false,
// survives, and runs a second time at 1.0.
TEST_F(TaskManagerTest, OneOffTaskReschedulingItselfKeepsTheScheduleOnlyWithoutDeleteWhenDone) {
    struct Again {
        bool keep = false;
        int runs = 0;
        PoolHandle self;
        void run() {
            ++runs;
            if (runs == 1)
                TaskManager::instance().schedule(self, !keep, false, 1.0f);
        }
    };
    Again dropped;
    Again kept;
    kept.keep = true;
    for (Again* again : {&dropped, &kept}) {
        auto* task = new Task0<void, Again>(again, &Again::run);
        // The handle must be stored before the first pass, because run() uses it to reschedule.
        again->self = task->handle();
        tm().schedule(again->self, true, false, 0.0f);
    }
    frame(0.0);
    frame(1.0);
    frame(2.0);
    EXPECT_EQ(dropped.runs, 1);
    EXPECT_FALSE(tm().isValid(dropped.self));
    EXPECT_EQ(kept.runs, 2);
    EXPECT_TRUE(tm().isValid(kept.self));
    tm().destroy(kept.self);
}

// A task that an earlier task of the same pass cancels, destroys, or takes
// with everything else (a scene unload clears the task manager) doesn't run.
TEST_F(TaskManagerTest, TaskEndedByAnEarlierTaskOfThePassDoesNotRun) {
    enum class End { Cancel, Destroy, Clear };
    for (End end : {End::Cancel, End::Destroy, End::Clear}) {
        PoolHandle victim;
        struct Ender {
            // A pointer, because the victim's handle is filled in only after this struct has been
            // built; it must be set before the pass runs.
            PoolHandle* victim;
            End end;
            void run() {
                TaskManager& manager = TaskManager::instance();
                if (end == End::Cancel)
                    manager.cancel(*victim, true);
                else if (end == End::Destroy)
                    manager.destroy(*victim);
                else
                    manager.clear();
            }
        } ender{&victim, end};
        auto* first = new Task0<void, Ender>(&ender, &Ender::run);
        // Scheduled before the victim with the same due time, so it runs first and the victim is
        // still waiting when it is ended.
        tm().schedule(first->handle(), true, false, 0.0f);
        victim = once(&TaskRecorder::a, 0.0f);
        frame(0.0);
        EXPECT_TRUE(recorder.calls.empty()) << static_cast<int>(end);
        frame(1.0);
        EXPECT_TRUE(recorder.calls.empty()) << static_cast<int>(end);
        recorder.calls.clear();
    }
}

TEST_F(TaskManagerTest, BoundArgumentsArePassedAsCopiesOfTheStoredValues) {
    tm().schedule((new Task1<void, TaskRecorder, int>(&recorder, &TaskRecorder::withInt, 7))->handle(), true, false, 0.0f);
    tm().schedule((new Task2<void, TaskRecorder, bool, float>(&recorder, &TaskRecorder::withTwo, true, 0.5f))->handle(),
                  true, false, 0.0f);
    // The V2f is a temporary that is gone by the end of this statement. The task must hold its own
    // copy, although the parameter type is a reference.
    tm().schedule((new Task3<void, TaskRecorder, int, int, const V2f&>(&recorder, &TaskRecorder::withThree, 1, 2,
                                                                   V2f(3.0f, 4.0f)))
                      ->handle(),
                  true, false, 0.0f);
    auto* changing = new Task1<void, TaskRecorder, V2f&>(&recorder, &TaskRecorder::changeArgument, V2f(5.0f, 0.0f));
    tm().schedule(changing->handle(), false, true, 0.0f);
    frame(0.0);
    frame(1.0);
    // Three one-off tasks, plus the repeating one once in each of the two passes.
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.calls[0], "int 7");
    EXPECT_EQ(recorder.calls[1], "true 0.500000");
    EXPECT_EQ(recorder.calls[2], "3 3.000000,4.000000");
    EXPECT_EQ(recorder.calls[3], "5.000000");
    EXPECT_EQ(recorder.calls[4], "5.000000");
}

TEST_F(TaskManagerTest, ClearLogsTheHighWaterMarkAndQueuesEveryTaskForDeletion) {
    const PoolHandle due = once(&TaskRecorder::a, 0.0f);
    // Never scheduled, so clear() has to reach tasks beyond those waiting to run.
    const PoolHandle idle = (new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::b))->handle();
    // Read before clear(), so that the expected text doesn't depend on what clear() does to the
    // mark.
    const u32 highWater = tm().highWater();
    ::testing::internal::CaptureStdout();
    tm().clear();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("******* max tasks: " + std::to_string(highWater) + " *******\n"), std::string::npos) << out;
    EXPECT_FALSE(tm().isScheduled(due));
    // Due in the same frame after the clear: does not run.
    frame(0.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(tm().isValid(due));
    EXPECT_FALSE(tm().isValid(idle));
    EXPECT_EQ(tm().liveCount(), 0u);
}

TEST_F(TaskManagerTest, AFullPoolLeavesNewTasksInertAndDeletesThem) {
    // The pool is resized while no task is alive: SetUp has just emptied it, and the end of this
    // test empties it again before restoring the size.
    tm().init(2);
    const PoolHandle a = once(&TaskRecorder::a, 0.0f);
    const PoolHandle b = once(&TaskRecorder::b, 0.0f);
    ::testing::internal::CaptureStderr();
    // The task takes its slot while being constructed, so the message appears here and not at
    // schedule().
    auto* extra = new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Pool is full (size: 2)!!! Make it bigger!!!"), std::string::npos) << err;
    EXPECT_TRUE(extra->handle().isNull());
    // Scheduling through the null handle has no effect: "c" is missing from the calls below.
    tm().schedule(extra->handle(), true, false, 0.0f);
    frame(0.0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a", "b"}));
    // Done tasks are deleted at the start of the next pass, which frees
    // their slots for new tasks.
    frame(0.0);
    EXPECT_FALSE(tm().isValid(a));
    EXPECT_FALSE(tm().isValid(b));
    auto* later = new Task0<void, TaskRecorder>(&recorder, &TaskRecorder::c);
    EXPECT_TRUE(tm().isValid(later->handle()));
    tm().destroy(later->handle());
    frame(0.0);
    // The singleton keeps its pool size for later tests. The checks above are all EXPECTs, so a
    // failing one still lets the test reach this line.
    tm().init(TaskManager::defaultCapacity);
}

} // namespace
