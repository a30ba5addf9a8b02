#pragma once
// The scaling counterpart of MoveBy: changes its node's scale linearly from
// the origin scale (captured at the first start) to origin + scaleBy over
// `duration` seconds of unscaled real time, and back on request. A locked
// axis is never written. Each run ends with the node event "scaleDone"
// (payload: the component); the stop event and deactivation restore the
// defined scale.
#include "components/motion/EventMotion.h"
#include "core/MathTypes.h"

namespace TUL {

class ScaleBy : public EventMotion<ScaleBy> {
    TUL_COMPONENT(ScaleBy, OnEvent)
    friend class EventMotion<ScaleBy>;

public:
    struct Def : OnEvent::Def {
        V2f scaleBy{0.0f, 0.0f};
        f32 duration = 1.0f;
        Symbol stopEvent;
        bool lockX = false;
        bool lockY = false;
    };

    ScaleBy() : EventMotion(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    // Starts a run forth when active.
    void onEvent(void* sender) override;

    void update(u32 phase);

    void scale() { startScale(false); }
    void scaleBack() { startScale(true); }
    // A change of direction in mid-run mirrors the progress and keeps the
    // run's end time; a start in the running direction changes nothing.
    void startScale(bool backwards);
    // Stops and restores the node's defined scale.
    void reset();

    bool isScaling() const { return m_scaling; }

    V2f scaleBy{0.0f, 0.0f};
    f32 duration = 1.0f;
    Symbol stopEvent;
    bool lockX = false;
    bool lockY = false;

private:
    // The own fields, in save order, between the component and its Def.
    template <class To, class From> static void copyFields(To& to, const From& from) {
        to.scaleBy = from.scaleBy;
        to.duration = from.duration;
        to.stopEvent = from.stopEvent;
        to.lockX = from.lockX;
        to.lockY = from.lockY;
    }
    void write(const V2f& value);

    V2f m_origin{0.0f, 0.0f};
    f32 m_startTime = 0.0f;
    bool m_scaling = false;
    bool m_backwards = false;
    bool m_originCaptured = false;
};

} // namespace TUL
