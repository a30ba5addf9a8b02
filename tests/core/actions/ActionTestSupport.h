#pragma once
// Recording actions and a clean action manager for the action tests.
#include <gtest/gtest.h>
#include <vector>
#include "core/actions/ActionManager.h"
#include "core/actions/Actions.h"

namespace KestraneTest {

using TUL::f32;

// Counts the live recording actions, so tests see what was deleted.
inline int& liveRecorders() {
    static int count = 0;
    return count;
}

// A timed action that records every progress it is given and its starts
// and stops.
class RecordingAction : public TUL::Actions::FiniteTimeAction {
public:
    explicit RecordingAction(f32 duration) : FiniteTimeAction(duration) { ++liveRecorders(); }
    ~RecordingAction() override { --liveRecorders(); }

    void start() override {
        FiniteTimeAction::start();
        ++starts;
    }
    void update(f32 t) override {
        updates.push_back(t);
        FiniteTimeAction::update(t);
    }
    void stop() override {
        ++stops;
        FiniteTimeAction::stop();
    }
    f32 lastUpdate() const { return updates.empty() ? -1.0f : updates.back(); }

    std::vector<f32> updates;
    int starts = 0;
    int stops = 0;
};

// An instant action that counts its executions.
class CountingOneshot : public TUL::Actions::Oneshot {
public:
    CountingOneshot() { ++liveRecorders(); }
    ~CountingOneshot() override { --liveRecorders(); }
    void execute() override { ++executions; }
    int executions = 0;
};

// Every test starts from an empty manager (the singleton lives for the
// whole process).
class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager().clear();
        manager().init();
        manager().setTimeScaleLimiter(nullptr);
        manager().setGameTimeSource(nullptr);
        liveRecorders() = 0;
    }
    // The limiter and the time source a test installs capture what lives
    // only as long as the test: a later test that runs a time-scale action
    // without installing its own would call into a dead frame.
    void TearDown() override {
        manager().clear();
        manager().setTimeScaleLimiter(nullptr);
        manager().setGameTimeSource(nullptr);
    }
    static TUL::ActionManager& manager() { return TUL::ActionManager::instance(); }
};

} // namespace KestraneTest
