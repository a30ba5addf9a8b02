#pragma once
// Moves its node by a fixed offset in a fixed time, forth and back: a
// straight line between the origin (the node's position when the component
// is first used) and origin + moveBy, over `duration` seconds of unscaled
// real time, so every run takes the same time and ends on the same points.
// Each run and each snap ends with the node event "moveDone" (payload: the
// component). The stop event and deactivation put the node back to its
// defined position.
#include "components/motion/EventMotion.h"
#include "core/MathTypes.h"

namespace TUL {

class MoveBy : public EventMotion<MoveBy> {
    TUL_COMPONENT(MoveBy, OnEvent)
    friend class EventMotion<MoveBy>;

public:
    struct Def : OnEvent::Def {
        V2f moveBy{0.0f, 0.0f};
        f32 duration = 1.0f;
        Symbol stopEvent;
    };

    MoveBy() : EventMotion(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    // Starts a run forth when active.
    void onEvent(void* sender) override;

    void update(u32 phase);

    // Start a run forth or back (whatever the activation).
    void move() { startMove(false); }
    void moveBack() { startMove(true); }
    // Jump to the far end / back to the origin and send "moveDone".
    void snap();
    void snapBack();
    // A run in the other direction reverses where the node is; one in the
    // same direction restarts from its first end point.
    void startMove(bool backwards);
    // Stops and puts the node back to its defined position.
    void reset();

    bool isMoving() const { return m_moving; }
    V2f origin() const { return m_origin; }

    V2f moveBy{0.0f, 0.0f};
    f32 duration = 1.0f;
    Symbol stopEvent;

private:
    // The own fields, in save order, between the component and its Def.
    template <class To, class From> static void copyFields(To& to, const From& from) {
        to.moveBy = from.moveBy;
        to.duration = from.duration;
        to.stopEvent = from.stopEvent;
    }
    void captureOrigin();
    void finish(const V2f& end);

    V2f m_origin{0.0f, 0.0f};
    f32 m_startTime = 0.0f;
    bool m_moving = false;
    bool m_backwards = false;
    bool m_originCaptured = false;
};

} // namespace TUL
