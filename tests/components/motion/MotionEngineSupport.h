#pragma once
// An engine object on a fake clock whose frames run only the component
// update phases, for the motion components that read scaled frame time and
// unscaled real time. The clock rules (time scale, the 0.05 s cap, pause,
// frozen intervals) are the engine's own.
#include "MotionTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EngineServices.h"
#include "core/Tulvar.h"

namespace KestraneTest {

class PhaseOnlyServices : public EngineServices {
public:
#define TUL_NO_ENGINE_STEP(name) \
    void name() override {}
    TUL_ENGINE_SERVICE_STEPS(TUL_NO_ENGINE_STEP)
#undef TUL_NO_ENGINE_STEP
    void bindEngineSettings(Tulvar&) override {}
    void initTasks(Tulvar&) override {}
    void connectWindowClosed(Tulvar&) override {}
    void initActions(Tulvar&) override {}
    void updateInput(f64) override {}
    void updatePhase(u32 phase) override { ComponentManager::update(static_cast<i32>(phase)); }
    void stepPhysics(f32) override {}
    void updateActions(f32, f32) override {}
    bool isSavingDisabled() override { return false; }
};

class MotionEngineFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
    }
    void TearDown() override {
        MotionClock::setEngine(nullptr);
        MotionFixture::TearDown();
    }
    // Advances the clock by the seconds and runs one frame.
    void frame(f64 seconds) {
        now += seconds;
        engine.update();
    }
    // Frames of 1/100 s (exact in binary steps of the sum is not needed:
    // the tests read positions with a tolerance, ends exactly).
    void run(f64 seconds, f64 step = 0.01) {
        const i32 frames = static_cast<i32>(seconds / step + 0.5);
        for (i32 i = 0; i < frames; ++i) frame(step);
    }

    f64 now = 50.0;
    PhaseOnlyServices services;
    Tulvar engine{&services};
};

} // namespace KestraneTest
