#pragma once
// The two open-ended, event-started motions. Move travels its node along
// moveBy at `speed` until it has covered |moveBy|, ends exactly on
// start + moveBy and sends the node event "moveDone" (payload: the
// component). Rotate turns its node about its pivot at `speed` degrees per
// second, accelerating up to |maxSpeed|, until something stops it. Both
// advance by the engine's scaled frame time, and both put the node back to
// its defined position or rotation on their stop event and on every change
// of activation.
#include "components/motion/EventMotion.h"
#include "core/MathTypes.h"

namespace TUL {

class Move : public EventMotion<Move> {
    TUL_COMPONENT(Move, OnEvent)
    friend class EventMotion<Move>;

public:
    struct Def : OnEvent::Def {
        V2f moveBy{0.0f, 0.0f};
        f32 speed = 10.0f;
        Symbol stopEvent;
    };

    Move() : EventMotion(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    // Starts a move when active and idle.
    void onEvent(void* sender) override;

    void update(u32 phase);
    // "move": as if the event fired.
    void debugMove() { onEvent(nullptr); }
    // Stops and restores the defined position.
    void reset();

    bool isMoving() const { return m_moving; }

    V2f moveBy{0.0f, 0.0f};
    f32 speed = 10.0f;
    Symbol stopEvent;

private:
    // The own fields, in save order, between the component and its Def.
    template <class To, class From> static void copyFields(To& to, const From& from) {
        to.moveBy = from.moveBy;
        to.speed = from.speed;
        to.stopEvent = from.stopEvent;
    }

    V2f m_start{0.0f, 0.0f};
    bool m_moving = false;
};

class Rotate : public EventMotion<Rotate> {
    TUL_COMPONENT(Rotate, OnEvent)
    friend class EventMotion<Rotate>;

public:
    struct Def : OnEvent::Def {
        f32 speed = 10.0f;
        f32 acceleration = 0.0f;
        f32 maxSpeed = 0.0f;
        Symbol stopEvent;
    };

    Rotate() : EventMotion(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    // Starts turning when active.
    void onEvent(void* sender) override;

    void update(u32 phase);
    // "rotate": as if the event fired.
    void debugMove() { onEvent(nullptr); }
    // "stop": the node keeps its rotation and the speed its value.
    void stop() { m_rotating = false; }
    // Stops and restores the defined rotation.
    void reset();

    bool isRotating() const { return m_rotating; }

    // Degrees per second (squared).
    f32 speed = 10.0f;
    f32 acceleration = 0.0f;
    f32 maxSpeed = 0.0f;
    Symbol stopEvent;

private:
    // The own fields, in save order, between the component and its Def.
    template <class To, class From> static void copyFields(To& to, const From& from) {
        to.speed = from.speed;
        to.acceleration = from.acceleration;
        to.maxSpeed = from.maxSpeed;
        to.stopEvent = from.stopEvent;
    }

    bool m_rotating = false;
};

} // namespace TUL
