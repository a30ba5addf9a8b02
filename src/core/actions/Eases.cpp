#include "core/actions/Eases.h"
#include <cmath>

namespace TUL::Actions {

namespace {
// pi/2 as the single-precision value the curves are computed with.
constexpr f32 halfPi = 1.5707964f;
} // namespace

Ease::Ease(FiniteTimeAction* inner, f32 rate)
    : FiniteTimeAction(inner ? inner->getDuration() : 0.0f), inner(inner), rate(rate) {}

Ease::~Ease() {
    if (!inner) return;
    inner->skipToEnd();
    if (!inner->isKeptAlive()) delete inner;
}

void Ease::step(f32 dt) {
    FiniteTimeAction::step(dt);
    if (!inner) return;
    if (elapsed < duration)
        inner->seek(ease(elapsed / duration) * inner->getDuration());
    else
        inner->seek(inner->getDuration());
}

void Ease::reverse() {
    reversed = !reversed;
    if (inner) inner->reverse();
}

void Ease::skipToEnd() {
    if (inner) inner->skipToEnd();
    elapsed = duration;
}

void Ease::stop() {
    if (inner) inner->stop();
    done = true;
}

f32 EaseIn::ease(f32 t) const {
    return 1.0f - cosf(powf(t, rate) * halfPi);
}

f32 EaseOut::ease(f32 t) const {
    return sinf(powf(t, 1.0f / rate) * halfPi);
}

f32 EaseInOut::ease(f32 t) const {
    return 3.0f * t * t - 2.0f * t * t * t;
}

} // namespace TUL::Actions
