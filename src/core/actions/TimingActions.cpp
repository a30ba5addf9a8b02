/*
 * Sets how long a random pause lasts and turns an action's progress into a time-scale request for
 * the action manager.
 */
#include "core/actions/TimingActions.h"
#include <utility>
#include "core/actions/ActionManager.h"
#include "utils/Random.h"

namespace TUL::Actions {

RandomDelay::RandomDelay(f32 minimum, f32 maximum) : FiniteTimeAction(minimum), minimum(minimum), maximum(maximum) {
    draw();
}

void RandomDelay::reset() {
    FiniteTimeAction::reset();
    draw();
}

void RandomDelay::draw() {
    const double r = randomFraction();
    // Computed in double and narrowed once at the end: minimum 2, maximum 6 and r = 0.25 give 3
    // seconds.
    duration = static_cast<f32>(static_cast<double>(minimum) +
                                r * (static_cast<double>(maximum) - static_cast<double>(minimum)));
}

void ChangeTimeScale::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

void ChangeTimeScale::update(f32 t) {
    FiniteTimeAction::update(t);
    ActionManager::instance().limitFrameTimeScale(from + delta * t);
}

void ChangeTimeScale::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

} // namespace TUL::Actions
