/*
 * Runs the event and task actions directly with steps of 0, which are enough for an instant action
 * to execute. Small receivers record the payloads and runs, so the tests can tell one execution
 * per run from a repeat after a reset, and check what outlasts a deleted node or action.
 */
#include <gtest/gtest.h>
#include <vector>
#include "core/EventManager.h"
#include "core/actions/ActionNodeSupport.h"
#include "core/actions/InstantActions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {

using InstantActionTest = ActionNodeFixture;

struct Listener {
    std::vector<void*> payloads;
    void heard(void* payload) { payloads.push_back(payload); }
};

struct Counter {
    int runs = 0;
    void run() { ++runs; }
};

} // namespace

TEST_F(InstantActionTest, SendEventReachesTheEventNamedAtConstruction) {
    Node* node = make("door");
    Listener listener;
    Event* event = EventManager::instance().getNodeEvent(node, "opened");
    ASSERT_NE(nullptr, event);
    event->connect<Listener, &Listener::heard>(&listener);
    int payload = 42;
    SendEvent send(node, "opened", &payload);
    // Renaming the node after construction must not redirect the action, which already holds its
    // event.
    node->setName("gate");
    send.step(0.0f);
    ASSERT_EQ(1u, listener.payloads.size());
    EXPECT_EQ(&payload, listener.payloads[0]);

    Node::destroy(node, false);
    // Without the reset the finished action would not send again.
    send.reset();
    send.step(0.0f);
    EXPECT_EQ(2u, listener.payloads.size()) << "still sent after the node was deleted";

    SendEvent global(nullptr, ".gameOver", nullptr);
    global.step(0.0f);  // no listeners: sent to nobody
    EXPECT_TRUE(global.isDone());
}

TEST_F(InstantActionTest, TaskRunsItsTaskDirectlyAndDestroysItWithItself) {
    TaskManager& tasks = TaskManager::instance();
    tasks.setTimeSource([] { return 0.0; });
    Counter counter;
    auto* task = new Task0<void, Counter>(&counter, &Counter::run);
    // The handle is kept because it can still be asked about after the task itself has gone.
    const PoolHandle taskHandle = task->handle();
    tasks.schedule(taskHandle, true, false, 100.0f);
    {
        Task action(task, true);
        action.step(0.0f);
        EXPECT_EQ(1, counter.runs);
        action.step(0.0f);
        EXPECT_EQ(1, counter.runs) << "once per run";
        action.reset();
        action.step(0.0f);
        EXPECT_EQ(2, counter.runs) << "and again after a reset";
    }
    EXPECT_FALSE(tasks.isScheduled(taskHandle)) << "deleting the action cancels the task";
    // Cancelling shows at once, but the handle is checked for being invalid only after this
    // update.
    tasks.update();
    EXPECT_FALSE(tasks.isValid(taskHandle)) << "and destroys it";

    Task orphan(nullptr, true);
    orphan.step(0.0f);  // no task: executes as nothing
    EXPECT_TRUE(orphan.isDone());
}
