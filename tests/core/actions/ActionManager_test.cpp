/*
 * Drives the action manager one explicit frame at a time and checks when an action is stepped,
 * finished, taken out and deleted. An action that is run waits as pending until the next update,
 * which steps it, and a pass at the end of an update takes out what has finished or is marked for
 * removal. Keep-alive means an action is dropped there without being deleted, though clear deletes
 * it all the same, and this decides which raw pointers a test may still read or must delete. Each
 * update takes the scaled time step first and the real one second. The last test checks the table
 * of action types.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTypes.h"
#include "core/actions/Composites.h"
#include "core/actions/TimingActions.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/actions/ActionTestSupport.h"

using namespace KestraneTest;
using TUL::PoolHandle;
using TUL::u32;
using TUL::u64;
using TUL::Actions::ActionBase;
using TUL::Actions::Sequence;

namespace {

// Runs another action from inside its own step, once, when its own clock
// reaches `at`.
class ChildSpawner : public TUL::Actions::FiniteTimeAction {
public:
    // A duration of 10 outlasts the few short frames of these tests, so the spawner does not
    // finish by itself. The child is only passed on; once run, it belongs to the manager.
    explicit ChildSpawner(ActionBase* child, f32 at = 0.0f) : FiniteTimeAction(10.0f), child(child), at(at) {}
    void update(f32 t) override {
        // The tolerance lets a clock summed from rounded steps that lands just under `at` still
        // fire in the intended frame.
        if (child && elapsed >= at - 1e-6f) {
            spawned = TUL::ActionManager::instance().runAction(child);
            child = nullptr;
        }
        FiniteTimeAction::update(t);
    }
    ActionBase* child;
    f32 at;
    PoolHandle spawned;
};

// Removes another action from inside its own step, once.
class Remover : public TUL::Actions::FiniteTimeAction {
public:
    Remover() : FiniteTimeAction(10.0f) {}
    void update(f32 t) override {
        if (!victim.isNull()) TUL::ActionManager::instance().removeAction(victim);
        // A null handle stands for nothing to remove, so the removal runs once and later steps
        // pass it by.
        victim = PoolHandle();
        FiniteTimeAction::update(t);
    }
    PoolHandle victim;
};

using ActionManagerRunTest = ActionManagerTest;

} // namespace

TEST_F(ActionManagerRunTest, FirstStepComesInTheFrameAfterTheRunAlsoFromInsideAnUpdate) {
    auto* late = new RecordingAction(1.0f);
    auto* spawner = new ChildSpawner(late);
    manager().runAction(spawner);
    EXPECT_EQ(1u, manager().pendingCount());
    EXPECT_EQ(0u, manager().runningCount());

    manager().update(0.1f, 0.1f);  // spawner steps and runs `late`
    EXPECT_FALSE(spawner->spawned.isNull());
    EXPECT_EQ(0, late->starts) << "run during the update, stepped only in the next one";
    EXPECT_EQ(1u, manager().pendingCount());

    // In one update the pending action moves to the running list, starts and takes its first step,
    // so its clock reads 0.1 and not 0.
    manager().update(0.1f, 0.1f);
    EXPECT_EQ(1, late->starts);
    EXPECT_FLOAT_EQ(0.1f, late->elapsed);
    EXPECT_TRUE(manager().isRunning(spawner->spawned));
}

TEST_F(ActionManagerRunTest, EveryRunGetsAUniqueNonZeroHandle) {
    // The first run ever and runs 65536 calls apart must all differ, so an
    // owner's handle never names another owner's action.
    std::set<u64> seen;
    PoolHandle first;
    for (u32 i = 0; i < 70000; ++i) {
        auto* action = new CountingOneshot();
        const PoolHandle handle = manager().runAction(action);
        if (i == 0) first = handle;
        EXPECT_FALSE(handle.isNull());
        EXPECT_EQ(0u, handle.typeId());
        // The index is the low 16 bits of the run number and wraps: run 65536 has index 0 again,
        // as run 0 had. The rest of the value must then differ, and must be non-zero already in
        // run 0, where type and index are both 0.
        EXPECT_EQ(static_cast<TUL::u16>(i & 0xFFFF), handle.index());
        EXPECT_TRUE(seen.insert(handle.value()).second) << "run " << i;
        // Taken out (and deleted) at once: it was still waiting to run.
        manager().removeAction(handle);
    }
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(0u, manager().handleCount());
    EXPECT_EQ(0, liveRecorders());
}

TEST_F(ActionManagerRunTest, ASecondRunIsRefusedAndReturnsTheCurrentHandle) {
    auto* action = new RecordingAction(1.0f);
    const PoolHandle handle = manager().runAction(action);
    // A refused run must not add a second list entry, or the action would be stepped twice a frame
    // and come up twice for deletion.
    EXPECT_EQ(handle, manager().runAction(action)) << "while pending";
    manager().update(0.25f, 0.25f);
    EXPECT_EQ(handle, manager().runAction(action)) << "while running";
    manager().update(0.25f, 0.25f);
    EXPECT_EQ(1u, manager().runningCount());
    EXPECT_FLOAT_EQ(0.5f, action->elapsed) << "stepped once per frame, not twice";

    manager().removeAction(handle);
    manager().update(0.25f, 0.25f);
    EXPECT_EQ(0u, manager().runningCount());
    EXPECT_EQ(0u, manager().handleCount());
    EXPECT_EQ(0, liveRecorders());
}

TEST_F(ActionManagerRunTest, AKeptAliveTreeRunsAgainFromItsStart) {
    auto* first = new RecordingAction(0.5f);
    auto* second = new CountingOneshot();
    auto* tree = new Sequence(first, second, nullptr);
    tree->setKeepAlive(true);

    const PoolHandle run1 = manager().runAction(tree);
    manager().update(0.3f, 0.3f);
    // Two steps of 0.3 pass the first child's 0.5, and the sequence executes the instant child in
    // that same second update.
    manager().update(0.3f, 0.3f);
    EXPECT_EQ(1, second->executions);
    EXPECT_EQ(nullptr, manager().getAction(run1)) << "finished: taken out";
    EXPECT_EQ(0u, manager().runningCount());
    EXPECT_TRUE(tree->pendingRemoval) << "a finished kept-alive action keeps the mark";
    EXPECT_EQ(2, liveRecorders()) << "kept alive: not deleted";

    // Running again has to lift the removal mark left by the first run, or the next update would
    // drop the tree without a step.
    const PoolHandle run2 = manager().runAction(tree);
    EXPECT_NE(run1, run2);
    EXPECT_EQ(tree, manager().getAction(run2));
    manager().update(0.3f, 0.3f);
    EXPECT_TRUE(manager().isRunning(run2));
    EXPECT_EQ(2, first->starts) << "started over";
    EXPECT_FLOAT_EQ(0.3f, first->elapsed);
    manager().update(0.3f, 0.3f);
    EXPECT_EQ(2, second->executions);
    EXPECT_EQ(0u, manager().runningCount());
    delete tree;
}

TEST_F(ActionManagerRunTest, AnActionRunAgainInTheUpdateItFinishedInStartsOverNextFrame) {
    auto* target = new RecordingAction(0.1f);
    target->setKeepAlive(true);
    auto* spawner = new ChildSpawner(target, 0.1f);
    // The order of the two runs matters: actions are stepped in list order, so `target` finishes
    // before the spawner is stepped, whose clock reaches 0.1 in the same update.
    const PoolHandle first = manager().runAction(target);
    manager().runAction(spawner);
    manager().update(0.05f, 0.05f);
    // `target` finishes in this update; the spawner, stepped after it, runs
    // it again before the removal pass.
    manager().update(0.05f, 0.05f);
    ASSERT_FALSE(spawner->spawned.isNull());
    EXPECT_NE(first, spawner->spawned);
    // The removal pass has to tell the finished run from the new one: the old handle goes, while
    // the same object stays alive under the new handle, waiting as pending.
    EXPECT_EQ(nullptr, manager().getAction(first));
    EXPECT_EQ(target, manager().getAction(spawner->spawned));
    EXPECT_EQ(1u, manager().runningCount()) << "only the spawner runs this frame";
    manager().update(0.05f, 0.05f);
    EXPECT_EQ(2, target->starts);
    EXPECT_FLOAT_EQ(0.05f, target->elapsed);
    EXPECT_TRUE(manager().isRunning(spawner->spawned));
    manager().clear();
    EXPECT_EQ(0, liveRecorders()) << "clear deletes the kept-alive action too";
}

TEST_F(ActionManagerRunTest, RemovalMarksRunningActionsAndDeletesPendingOnesAtOnce) {
    auto* pendingOne = new RecordingAction(1.0f);
    manager().removeAction(manager().runAction(pendingOne));
    EXPECT_EQ(0, liveRecorders()) << "a pending action is deleted at once";

    auto* running = new RecordingAction(1.0f);
    const PoolHandle handle = manager().runAction(running);
    manager().update(0.1f, 0.1f);
    manager().removeAction(handle);
    // The pointer can still be read here because removal only marked the action; the next update
    // deletes it.
    EXPECT_TRUE(running->pendingRemoval);
    EXPECT_EQ(running, manager().getAction(handle)) << "taken out at the end of the next update";
    manager().removeAction(handle);  // a second removal changes nothing
    manager().update(0.1f, 0.1f);
    EXPECT_EQ(0, liveRecorders());
    EXPECT_EQ(nullptr, manager().getAction(handle));
    manager().removeAction(handle);  // stale handle: nothing
    EXPECT_FALSE(manager().isRunning(handle));

    auto* kept = new RecordingAction(1.0f);
    kept->setKeepAlive(true);
    const PoolHandle keptHandle = manager().runAction(kept);
    manager().update(0.1f, 0.1f);
    manager().removeAction(keptHandle);
    manager().update(0.1f, 0.1f);
    EXPECT_EQ(1, liveRecorders()) << "kept alive: only dropped from the lists";
    EXPECT_TRUE(kept->pendingRemoval);
    EXPECT_FLOAT_EQ(0.1f, kept->elapsed) << "not stepped after its removal";
    delete kept;
}

TEST_F(ActionManagerRunTest, AnActionRemovedDuringTheUpdateIsNotSteppedAgain) {
    auto* remover = new Remover();
    auto* victim = new RecordingAction(5.0f);
    victim->setKeepAlive(true);
    manager().runAction(remover);
    // The victim's handle exists only after its run, so it is set now, with the remover already
    // queued ahead. The mark is then made before the loop reaches the victim, which does not even
    // start.
    remover->victim = manager().runAction(victim);
    manager().update(0.1f, 0.1f);  // the victim comes after the remover in the list
    EXPECT_EQ(0, victim->starts);
    EXPECT_EQ(1u, manager().runningCount()) << "taken out at the end of the same update";
    delete victim;
}

TEST_F(ActionManagerRunTest, PausedFramesStepScaledActionsWithZero) {
    auto* instant = new CountingOneshot();
    auto* zero = new RecordingAction(0.0f);
    // Kept alive so the test can look at them after they finish.
    instant->setKeepAlive(true);
    zero->setKeepAlive(true);
    auto* timed = new RecordingAction(1.0f);
    auto* unscaled = new RecordingAction(1.0f);
    manager().runAction(instant);
    manager().runAction(zero);
    const PoolHandle timedHandle = manager().runAction(timed);
    const PoolHandle unscaledHandle = manager().runActionUnscaled(unscaled);

    // Game time stands still while 0.25 of real time passes: the scaled actions are stepped with
    // 0, the unscaled one with 0.25.
    manager().update(0.0f, 0.25f);
    EXPECT_EQ(1, instant->executions) << "an instant action executes";
    EXPECT_TRUE(zero->updates.empty()) << "a duration-0 action completes without applying";
    EXPECT_TRUE(timed->updates.empty());
    EXPECT_FLOAT_EQ(0.0f, timed->elapsed);
    EXPECT_FLOAT_EQ(0.25f, unscaled->elapsed) << "unscaled actions advance with the real time";
    EXPECT_TRUE(manager().isRunning(timedHandle));
    EXPECT_TRUE(manager().isRunning(unscaledHandle));
    EXPECT_EQ(2u, manager().runningCount()) << "the instant and the zero action are done";
    // The kept-alive pair has left the manager and belongs to the test; the two still running are
    // deleted by the clear in TearDown.
    delete instant;
    delete zero;
}

TEST_F(ActionManagerRunTest, IsRunningNeedsAStartedUnfinishedAction) {
    auto* instant = new CountingOneshot();
    instant->setKeepAlive(true);
    auto* timed = new RecordingAction(1.0f);
    const PoolHandle instantHandle = manager().runAction(instant);
    const PoolHandle timedHandle = manager().runAction(timed);
    EXPECT_FALSE(manager().isRunning(timedHandle)) << "not started yet";
    manager().update(0.5f, 0.5f);
    EXPECT_TRUE(manager().isRunning(timedHandle));
    EXPECT_FALSE(manager().isRunning(instantHandle)) << "an instant action never counts as running";
    EXPECT_FALSE(manager().isRunning(PoolHandle()));
    delete instant;
}

TEST_F(ActionManagerRunTest, ClearDeletesEveryActionKeptAliveOrNot) {
    auto* kept = new RecordingAction(1.0f);
    kept->setKeepAlive(true);
    const PoolHandle a = manager().runAction(kept);
    manager().update(0.1f, 0.1f);
    const PoolHandle b = manager().runAction(new RecordingAction(1.0f));
    manager().runAction(new CountingOneshot());
    EXPECT_EQ(3, liveRecorders());
    // After this the pointer `kept` is dead as well, so the test must not delete it, as others do
    // with a kept-alive action the manager has dropped.
    manager().clear();
    EXPECT_EQ(0, liveRecorders());
    EXPECT_EQ(nullptr, manager().getAction(a));
    EXPECT_EQ(nullptr, manager().getAction(b));
    manager().update(0.1f, 0.1f);
    EXPECT_EQ(0u, manager().runningCount());
}

TEST_F(ActionManagerRunTest, AnOwnerDeletingItsKeptAliveActionTakesItOutOfTheLists) {
    auto* kept = new RecordingAction(1.0f);
    kept->setKeepAlive(true);
    const PoolHandle handle = manager().runAction(kept);
    manager().update(0.1f, 0.1f);
    // Deleted while still in the running list. RecordingAction's own destructor only counts, so
    // the classes beneath it have to take the action out and end its handle.
    delete kept;
    EXPECT_EQ(nullptr, manager().getAction(handle));
    manager().update(0.1f, 0.1f);  // must not step the deleted action
    EXPECT_EQ(0u, manager().runningCount());
}

TEST_F(ActionManagerRunTest, SequencesRunFromAnArgumentList) {
    auto* a = new RecordingAction(1.0f);
    auto* b = new RecordingAction(1.0f);
    // The nullptr ends the argument list. The handle names the sequence built around the two
    // actions, not one of them.
    const PoolHandle handle = manager().runSequenceUnscaled(a, b, nullptr);
    auto* sequence = dynamic_cast<Sequence*>(manager().getAction(handle));
    ASSERT_NE(nullptr, sequence);
    EXPECT_TRUE(sequence->realTime);
    EXPECT_FLOAT_EQ(2.0f, sequence->getDuration());
    // Of the 1.5 of real time the first child uses 1.0, and the remaining 0.5 goes to the second
    // in the same update instead of being lost.
    manager().update(0.0f, 1.5f);
    EXPECT_FLOAT_EQ(0.5f, b->elapsed);
}

TEST_F(ActionManagerRunTest, TestTaskingPrintsItsLine) {
    testing::internal::CaptureStdout();
    manager().testTasking("yes");
    EXPECT_EQ("tasking works: yes\n", testing::internal::GetCapturedStdout());
}

TEST(ActionTypes, The51NamesRegisterInOrderWithConsecutiveIds) {
    const auto& types = TUL::Actions::actionTypes();
    ASSERT_EQ(51u, types.size());
    // The engine runs the init list once per process; when another test in
    // this process ran it already, the ids were given then.
    const bool registersHere = types[0]->id == TUL::Actions::ActionType::unregistered;
    // The flag above has to be read before this: once the callbacks have run, the ids are set in
    // either case and no longer tell who registered them.
    TUL::ActionManager::instance().init();
    TUL::runInitCallbacks();
    ASSERT_NE(TUL::Actions::ActionType::unregistered, types[0]->id);
    if (registersHere) {
        EXPECT_EQ(1u, types[0]->id);
    }
    const char* expectedFirst[] = {"ActionBase", "ChangeTimeScale", "Delay"};
    for (u32 i = 0; i < 3; ++i) EXPECT_STREQ(expectedFirst[i], types[i]->name.c_str());
    EXPECT_STREQ("CameraAction", types[21]->name.c_str());
    EXPECT_STREQ("FadeInNode", types[26]->name.c_str());
    EXPECT_STREQ("BypassLowpass", types[37]->name.c_str());
    EXPECT_STREQ("SetSize", types[50]->name.c_str());
    for (u32 i = 0; i < types.size(); ++i) {
        // Ids are compared with the first one, so this holds whatever number the list began at:
        // from 1, types[50] gets 51.
        EXPECT_EQ(types[0]->id + i, types[i]->id) << types[i]->text;
        EXPECT_TRUE(TUL::FixedSymbol::isFixed(types[i]->name.get()));
    }
    ASSERT_NE(nullptr, TUL::Actions::findActionType("PrintTimeAction"));
    // An unknown name gives null and no default type, so a caller has to check the result.
    EXPECT_EQ(nullptr, TUL::Actions::findActionType("ShakeCamera"));
}
