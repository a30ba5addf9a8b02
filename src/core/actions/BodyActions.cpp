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

void ApplyAcceleration::reverse() {
    reversed = !reversed;
    const V2f oldFrom = from;
    from = -to;
    to = -oldFrom;
    // Also right when reversed while it runs.
    delta = to - from;
}

// ---- Dampings ----------------------------------------------------------------------

ChangeLinearDamping::ChangeLinearDamping(Box2dBody* body, f32 duration, f32 to)
    : Box2dBodyAction(body, duration), to(to) {}

void ChangeLinearDamping::start() {
    FiniteTimeAction::start();
    if (Box2dBody* b = getBody()) from = b->linearDamping();
    delta = to - from;
}

void ChangeLinearDamping::update(f32 t) {
    FiniteTimeAction::update(t);
    if (Box2dBody* b = getBody()) b->setLinearDamping(from + delta * t);
}

void ChangeLinearDamping::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

ChangeAngularDamping::ChangeAngularDamping(Box2dBody* body, f32 duration, f32 to)
    : Box2dBodyAction(body, duration), to(to) {}

void ChangeAngularDamping::start() {
    FiniteTimeAction::start();
    if (Box2dBody* b = getBody()) from = b->angularDamping();
    delta = to - from;
}

void ChangeAngularDamping::update(f32 t) {
    FiniteTimeAction::update(t);
    if (Box2dBody* b = getBody()) b->setAngularDamping(from + delta * t);
}

void ChangeAngularDamping::reverse() {
    reversed = !reversed;
    std::swap(from, to);
}

} // namespace TUL::Actions
