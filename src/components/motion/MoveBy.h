#pragma once
// Moves its node by a fixed offset in a fixed time, forth and back: a
// straight line between the origin (the node's position when the component
// is first used) and origin + moveBy, over `duration` seconds of unscaled
// real time, so every run takes the same time and ends on the same points.
// Each run and each snap ends with the node event "moveDone" (payload: the
// component). The stop event and deactivation put the node back to its
// defined position.
#include "components/logic/OnEvent.h"
#include "core/MathTypes.h"

namespace TUL {

class MoveBy : public OnEvent {
    TUL_COMPONENT(MoveBy, OnEvent)
public:
    struct Def : OnEvent::Def {
        V2f moveBy{0.0f, 0.0f};
        f32 duration = 1.0f;
        Symbol stopEvent;
    };

    MoveBy() : OnEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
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
    void setStopEvent(Symbol name);

    bool isMoving() const { return m_moving; }
    V2f origin() const { return m_origin; }

    V2f moveBy{0.0f, 0.0f};
    f32 duration = 1.0f;
    Symbol stopEvent;

private:
    void captureOrigin();
    void finish(const V2f& end);

    V2f m_origin{0.0f, 0.0f};
    f32 m_startTime = 0.0f;
    bool m_moving = false;
    bool m_backwards = false;
    bool m_originCaptured = false;
};

} // namespace TUL
