#pragma once
// Eases reshape the progress of another timed action: the inner action is
// driven by absolute time, its own progress being the eased progress of
// the ease, and it reaches exactly its end when the ease ends.
//
//   new EaseOut(new MoveNodeTo(node, target, 0.5f), 2.0f)
//
// The inner action is owned unless it is kept alive.
#include "core/actions/Actions.h"

namespace TUL::Actions {

class Ease : public FiniteTimeAction {
public:
    ~Ease() override;

    void step(f32 dt) override;
    void reverse() override;
    void skipToEnd() override;
    void stop() override;
    // The base reset only; the inner action is not reset.

    // Maps the progress 0..1 onto 0..1: 0 to 0, 1 to 1, rising in between.
    virtual f32 ease(f32 t) const = 0;

    FiniteTimeAction* getInner() const { return inner; }
    f32 getRate() const { return rate; }

protected:
    Ease(FiniteTimeAction* inner, f32 rate);

    FiniteTimeAction* inner;
    f32 rate;
};

// Slow start: 1 - cos(t^rate * pi/2).
class EaseIn : public Ease {
public:
    EaseIn(FiniteTimeAction* inner, f32 rate) : Ease(inner, rate) {}
    f32 ease(f32 t) const override;
};

// Slow end: sin(t^(1/rate) * pi/2).
class EaseOut : public Ease {
public:
    EaseOut(FiniteTimeAction* inner, f32 rate) : Ease(inner, rate) {}
    f32 ease(f32 t) const override;
};

// Slow start and end: 3t^2 - 2t^3.
class EaseInOut : public Ease {
public:
    explicit EaseInOut(FiniteTimeAction* inner) : Ease(inner, 0.0f) {}
    f32 ease(f32 t) const override;
};

} // namespace TUL::Actions
