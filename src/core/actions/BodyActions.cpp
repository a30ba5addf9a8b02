/*
 * Drives a physics body over time, pushing it with a changing acceleration or moving one of its
 * dampings linearly to a new value. start() fixes the span as delta, and a forward step then
 * reaches update(t), which works out from + delta * t for the body. The body is looked up from its
 * handle at each use, so once it is gone the effect is skipped while the clock runs on.
 */
#include "core/actions/BodyActions.h"
#include <utility>
#include "components/box2d/Box2dBody.h"
#include "core/actions/ActionTargets.h"

namespace TUL::Actions {

Box2dBodyAction::Box2dBodyAction(Box2dBody* body, f32 duration) : FiniteTimeAction(duration), body(handleOf(body)) {}

Box2dBody* Box2dBodyAction::getBody() const {
    return liveComponent<Box2dBody>(body);
}

// ---- ApplyAcceleration -------------------------------------------------------------

ApplyAcceleration::ApplyAcceleration(Box2dBody* body, const V2f& from, const V2f& to, f32 duration)
    : Box2dBodyAction(body, duration), from(from), to(to) {}

ApplyAcceleration::ApplyAcceleration(Box2dBody* body, const V2f& acceleration, f32 duration)
    : ApplyAcceleration(body, acceleration, acceleration, duration) {}

void ApplyAcceleration::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

void ApplyAcceleration::update(f32 t) {
    FiniteTimeAction::update(t);
    if (Box2dBody* b = getBody()) b->applyForceAtCenter(from + delta * t, true);
}

// Swaps the two ends and negates them: a push from (1, 0) to (3, 0) becomes one from (-3, 0) to
// (-1, 0), with delta still (2, 0).
void ApplyAcceleration::reverse() {
    reversed = !reversed;
    const V2f oldFrom = from;
    from = -to;
    to = -oldFrom;
    // Also right when reversed while it runs.
    delta = to - from;
}

// ---- Dampings ----------------------------------------------------------------------

void BodyDampingTween::start() {
    FiniteTimeAction::start();
    if (Box2dBody* b = getBody()) from = read(*b);
    delta = to - from;
}

void BodyDampingTween::update(f32 t) {
    // The base call merely sets done at t = 1, so the end value is still written below.
    FiniteTimeAction::update(t);
    if (Box2dBody* b = getBody()) write(*b, from + delta * t);
}

void BodyDampingTween::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

f32 ChangeLinearDamping::read(const Box2dBody& body) const { return body.linearDamping(); }
void ChangeLinearDamping::write(Box2dBody& body, f32 value) const { body.setLinearDamping(value); }
f32 ChangeAngularDamping::read(const Box2dBody& body) const { return body.angularDamping(); }
void ChangeAngularDamping::write(Box2dBody& body, f32 value) const { body.setAngularDamping(value); }

} // namespace TUL::Actions
