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
#include "support/EngineFrameClock.h"

namespace KestraneTest {

class PhaseOnlyServices : public ClockOnlyEngineServices {
public:
    void updatePhase(u32 phase) override { ComponentManager::update(static_cast<i32>(phase)); }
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
