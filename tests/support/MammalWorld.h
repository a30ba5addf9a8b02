#pragma once
// A physics world for the mammal rig's tests: the engine's frame loop on a
// fake clock (CollisionWorldFixture), with the task manager on the same game
// time, so that the movement's delays run as they do in the program, and
// the debug stage switched off again afterwards.
#include <functional>
#include "../components/box2d/CollisionTestSupport.h"
#include "MammalRig.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class MammalWorldFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::TaskManager::instance().setTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TUL::Tulvar::instance().setDebugStageActive(false);
        CollisionWorldFixture::TearDown();
    }
    // One frame, then the frame's task pass.
    void tick() {
        frame();
        TUL::TaskManager::instance().update();
    }
    // Ticks until the predicate holds, at most that long; whether it held.
    bool tickUntil(const std::function<bool()>& done, TUL::f64 seconds = 5.0) {
        for (TUL::f64 t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
};

} // namespace KestraneTest
