#pragma once
// Timed actions that change no object: pauses and the slow-motion action.
#include "core/actions/Actions.h"

namespace TUL::Actions {

// Waits `duration` seconds. Reversing it changes nothing.
class Delay : public FiniteTimeAction {
public:
    explicit Delay(f32 duration) : FiniteTimeAction(duration) {}
    void reverse() override {}
};

// Waits a random time between minimum and maximum, drawn anew for every
// run (from the C library's generator, which the configuration manager
// seeds). The draw happens when the delay is built and when it is reset,
// before it starts, so a sequence around it knows how long it lasts.
// Reversing it changes nothing.
class RandomDelay : public FiniteTimeAction {
public:
    RandomDelay(f32 minimum, f32 maximum);
    void reset() override;
    void reverse() override {}

    f32 minimum;
    f32 maximum;

private:
    void draw();
};

// Moves the engine's time-scale factor from `from` to `to`: each step asks
// the engine to run the next frame at from + (to - from) * t times its time
// scale, the smallest factor asked for in a frame winning. Run it with the
// unscaled run operations, so that its own progress does not slow down with
// the time scale it sets.
class ChangeTimeScale : public FiniteTimeAction {
public:
    ChangeTimeScale(f32 duration, f32 from, f32 to) : FiniteTimeAction(duration), to(to), from(from) {}
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 delta = 0.0f;
    f32 to;
    f32 from;
};

} // namespace TUL::Actions
