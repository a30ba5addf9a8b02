#pragma once
// An engine object on a clock the test moves, handed to the components
// through MotionClock (where the effects read the frame's scaled time and
// the running time) for as long as it lives; the program's own engine
// object is read again when it goes. Its frames apply the engine's clock
// rules (the 0.05 s cap, time scale, pause, frozen intervals) and run
// nothing else: no update phase, no input, no drawing, so a drawn test
// still draws its frames itself.
//
//   KestraneTest::EngineFrameClock clock;   // running time 0
//   clock.frame(0.04);                      // deltaTime 0.04, realTime 0.04
#include "components/motion/MotionSupport.h"
#include "core/EngineServices.h"
#include "core/Tulvar.h"

namespace KestraneTest {

// Engine services that do nothing: the engine object only keeps time.
// Fixtures whose frames should run more (the update phases, the physics
// step) derive and override just those.
class ClockOnlyEngineServices : public TUL::EngineServices {
public:
#define TUL_CLOCK_ONLY_STEP(name) \
    void name() override {}
    TUL_ENGINE_SERVICE_STEPS(TUL_CLOCK_ONLY_STEP)
#undef TUL_CLOCK_ONLY_STEP
    void bindEngineSettings(TUL::Tulvar&) override {}
    void initTasks(TUL::Tulvar&) override {}
    void connectWindowClosed(TUL::Tulvar&) override {}
    void initActions(TUL::Tulvar&) override {}
    void updateInput(TUL::f64) override {}
    void updatePhase(TUL::u32) override {}
    void stepPhysics(TUL::f32) override {}
    void updateActions(TUL::f32, TUL::f32) override {}
    bool isSavingDisabled() override { return false; }
};

class EngineFrameClock {
public:
    // The engine starts at `start` on its clock: running time 0.
    explicit EngineFrameClock(TUL::f64 start = 50.0) : now(start) {
        engine.setClock([this] { return now; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
    }
    ~EngineFrameClock() { TUL::MotionClock::setEngine(nullptr); }
    EngineFrameClock(const EngineFrameClock&) = delete;
    EngineFrameClock& operator=(const EngineFrameClock&) = delete;

    // Moves the clock on by the seconds and runs one engine frame.
    void frame(TUL::f64 seconds) {
        now += seconds;
        engine.update();
    }
    // Moves the clock on by the seconds without a frame (time that passes
    // while frozen, say).
    void wait(TUL::f64 seconds) { now += seconds; }

    TUL::f64 now;
    ClockOnlyEngineServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
