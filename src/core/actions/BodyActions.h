#pragma once
// Actions on a node's physics body: a push with a changing acceleration and
// changing dampings. The body is held by pool handle; once it has gone the
// action applies nothing and keeps its timing.
#include "core/MathTypes.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
}

namespace TUL::Actions {

class Box2dBodyAction : public FiniteTimeAction {
public:
    // The body, or null once it has gone.
    Box2dBody* getBody() const;

    PoolHandle body;

protected:
    Box2dBodyAction(Box2dBody* body, f32 duration);
};

// Applies from + (to - from) * t times the body's mass as a force at its
// centre of mass, once per update (once per frame under the action
// manager). Reversed, the push runs the other way in the opposite order.
class ApplyAcceleration : public Box2dBodyAction {
public:
    ApplyAcceleration(Box2dBody* body, const V2f& from, const V2f& to, f32 duration);
    ApplyAcceleration(Box2dBody* body, const V2f& acceleration, f32 duration);
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    V2f from;
    V2f to;
    V2f delta{0.0f, 0.0f};
};

// Tweens one of the body's dampings from its value at start to `to`;
// reversed, from and to swap (the next start takes the damping then current).
class BodyDampingTween : public Box2dBodyAction {
public:
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 from = 0.0f;
    f32 to;
    f32 delta = 0.0f;

protected:
    BodyDampingTween(Box2dBody* body, f32 duration, f32 to) : Box2dBodyAction(body, duration), to(to) {}
    virtual f32 read(const Box2dBody& body) const = 0;
    virtual void write(Box2dBody& body, f32 value) const = 0;
};

class ChangeLinearDamping : public BodyDampingTween {
public:
    ChangeLinearDamping(Box2dBody* body, f32 duration, f32 to) : BodyDampingTween(body, duration, to) {}

protected:
    f32 read(const Box2dBody& body) const override;
    void write(Box2dBody& body, f32 value) const override;
};

class ChangeAngularDamping : public BodyDampingTween {
public:
    ChangeAngularDamping(Box2dBody* body, f32 duration, f32 to) : BodyDampingTween(body, duration, to) {}

protected:
    f32 read(const Box2dBody& body) const override;
    void write(Box2dBody& body, f32 value) const override;
};

} // namespace TUL::Actions
