#pragma once
// What the tests of the time-driven logic components share: an engine
// object on a fake clock whose frames run the component update phases
// (fixed steps included), the action manager with the engine's one-frame
// time-scale limit, and the task manager on the engine's game time at the
// end of every frame, as the program wires them. Sends of node and global
// events are recorded with the game and real time of the frame.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "../motion/MotionEngineSupport.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class LogicEngineServices : public PhaseOnlyServices {
public:
    void initTasks(Tulvar& engine) override {
        Tulvar* owner = &engine;
        TaskManager::instance().setTimeSource([owner] { return owner->gameTime(); });
    }
    void initActions(Tulvar& engine) override {
        ActionManager& actions = ActionManager::instance();
        actions.init();
        Tulvar* owner = &engine;
        actions.setTimeScaleLimiter([owner](f32 factor) { owner->limitFrameTimeScale(factor); });
        actions.setGameTimeSource([owner] { return static_cast<f64>(owner->currentTime()); });
    }
    void updateActions(f32 scaled, f32 real) override { ActionManager::instance().update(scaled, real); }
    void updateTasks() override { TaskManager::instance().update(); }
    void render() override { ++renderedFrames; }

    u32 renderedFrames = 0;
};

// One recorded send.
struct LoggedSend {
    std::string what;
    void* payload;
    f64 gameTime;
    f64 realTime;
};

class LogicEngineFixture : public MotionFixture {
protected:
    // Frames of 1/32 s: a sum of them is exact, so due times are met in the
    // frame that reaches them, to the bit.
    static constexpr f64 frameLength = 1.0 / 32.0;

    void SetUp() override {
        MotionFixture::SetUp();
        clearTasks();
        engine.setClock([this] { return now; });
        engine.init();
    }
    void TearDown() override {
        // The components go first: they give their tasks back.
        Node::destroyAll();
        clearTasks();
        TaskManager::instance().setTimeSource(nullptr);
        ActionManager& actions = ActionManager::instance();
        actions.clear();
        actions.setTimeScaleLimiter(nullptr);
        actions.setGameTimeSource(nullptr);
        m_recorders.clear();
        MotionFixture::TearDown();
    }

    // Every task deleted, without the manager's log line in the output.
    static void clearTasks() {
        testing::internal::CaptureStdout();
        TaskManager::instance().clear();
        testing::internal::GetCapturedStdout();
        TaskManager::instance().update();
    }

    // One frame of that much real time.
    void frame(f64 seconds = frameLength) {
        now += seconds;
        engine.update();
    }
    // Frames until the game clock has advanced by that much (at least one
    // frame; the time scale and its limits apply).
    void runGame(f64 seconds) {
        const f64 end = engine.gameTime() + seconds;
        do
            frame();
        while (engine.gameTime() < end);
    }
    // Frames for that much real time.
    void runReal(f64 seconds) {
        const f64 end = now + seconds - frameLength / 2.0;
        while (now < end) frame();
    }
    f64 gameTime() const { return engine.gameTime(); }

    // Records the node's event (the global one of the name without a node).
    void record(Node* node, const char* event, const char* label) {
        m_recorders.push_back(Recorder{label, this});
        Recorder* recorder = &m_recorders.back();
        Event* target = node ? EventManager::instance().getNodeEvent(node, event)
                             : EventManager::instance().getEvent(Symbol(event));
        ASSERT_NE(target, nullptr);
        target->connect(recorder, [](void* listener, void* payload) {
            auto* self = static_cast<Recorder*>(listener);
            const Tulvar& e = self->fixture->engine;
            self->fixture->sends.push_back(LoggedSend{self->label, payload, e.gameTime(), e.timeSinceStart()});
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const LoggedSend& send : sends) out.push_back(send.what);
        return out;
    }
    std::size_t count(const std::string& label) const {
        std::size_t n = 0;
        for (const LoggedSend& send : sends) n += send.what == label ? 1 : 0;
        return n;
    }
    std::vector<f64> timesOf(const std::string& label) const {
        std::vector<f64> out;
        for (const LoggedSend& send : sends)
            if (send.what == label) out.push_back(send.gameTime);
        return out;
    }

    f64 now = 50.0;
    LogicEngineServices services;
    Tulvar engine{&services};
    std::vector<LoggedSend> sends;

private:
    struct Recorder {
        std::string label;
        LogicEngineFixture* fixture;
    };
    // Stable addresses: listeners are keyed by pointer.
    std::deque<Recorder> m_recorders;
};

} // namespace KestraneTest
