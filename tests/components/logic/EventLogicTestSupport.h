#pragma once
// What the event-logic tests share: the node fixture with the engine's
// action and task managers on a test clock, ticked frame by frame, and a
// recorder of the sends that node events deliver.
#include <gtest/gtest.h>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

// One delivered send: what was sent (the label the recorder was given),
// with which payload, at which game time.
struct DeliveredSend {
    std::string what;
    void* sender;
    f64 time;
};

class EventLogicFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        ActionManager::instance().clear();
        ActionManager::instance().init();
        TaskManager& tasks = TaskManager::instance();
        tasks.setTimeSource([this] { return clock; });
        clearTasks();
        std::srand(20261219u);
    }
    void TearDown() override {
        // The components go first: they give their tasks and trees back.
        Node::destroyAll();
        ActionManager::instance().clear();
        clearTasks();
        TaskManager::instance().setTimeSource(nullptr);
        m_recorders.clear();
        MotionFixture::TearDown();
    }

    // A new scene for the next case of a table: no nodes, events, actions,
    // tasks or sends, and both clocks at 0.
    void freshScene() {
        Node::destroyAll();
        EventManager::instance().clear();
        ActionManager::instance().clear();
        clearTasks();
        sends.clear();
        clock = 0.0;
        realClock = 0.0;
        timeScale = 1.0;
    }
    // What a level unload does to the tasks: all are queued for deletion
    // (without the manager's log line in the output).
    static void unloadTasks() {
        testing::internal::CaptureStdout();
        TaskManager::instance().clear();
        testing::internal::GetCapturedStdout();
    }
    // Every task deleted.
    static void clearTasks() {
        unloadTasks();
        TaskManager::instance().update();
    }

    // Frames of `step` seconds of real time for that long: the game clock
    // advances by step x timeScale, then the action manager and, at the end
    // of the frame, the task manager run.
    void tick(f64 seconds, f64 step = 0.125) {
        const f64 end = realClock + seconds - step / 2.0;
        while (realClock < end) {
            realClock += step;
            clock += step * timeScale;
            ActionManager::instance().update(static_cast<f32>(step * timeScale), static_cast<f32>(step));
            TaskManager::instance().update();
        }
    }
    // The end of the current frame alone.
    static void endFrame() { TaskManager::instance().update(); }

    // Records every send of the node's event (the global one without node)
    // under the label.
    void record(Node* node, const char* event, const char* label) {
        m_recorders.push_back(Recorder{label, this});
        Recorder* recorder = &m_recorders.back();
        Event* record = node ? EventManager::instance().getNodeEvent(node, event)
                             : EventManager::instance().getEvent(Symbol(event));
        ASSERT_NE(record, nullptr);
        record->connect(recorder, [](void* listener, void* payload) {
            auto* self = static_cast<Recorder*>(listener);
            self->fixture->sends.push_back(DeliveredSend{self->label, payload, self->fixture->clock});
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const DeliveredSend& send : sends) out.push_back(send.what);
        return out;
    }
    std::vector<f64> times() const {
        std::vector<f64> out;
        for (const DeliveredSend& send : sends) out.push_back(send.time);
        return out;
    }
    static void send(Node* node, const char* event, void* payload = nullptr) {
        EventManager::instance().send(node, event, payload);
    }

    f64 clock = 0.0;
    f64 realClock = 0.0;
    f64 timeScale = 1.0;
    std::vector<DeliveredSend> sends;

private:
    struct Recorder {
        std::string label;
        EventLogicFixture* fixture;
    };
    // Stable addresses: listeners are keyed by pointer.
    std::deque<Recorder> m_recorders;
};

} // namespace KestraneTest
