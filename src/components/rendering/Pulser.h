#pragma once
// Drives one quantity with a periodic wave: the draw alpha of the Show's
// renderers, the node's x or y position or its scale, around the values it
// saved at the scene's set-up; stopping puts the quantity back. Scaled
// time, or real time with `realtime`.
//
//   angle = (now - start) x frequency x 2 pi,  w = wave(angle)
//   "position x" / "position y": saved + w x amplitude + offset
//   "scale":                     saved + w x amplitude + offset, both axes
//   "alpha" (and any other kind): (w + 1) / 2 x amplitude + offset, absolute
//
// wave is cos(angle + phase); a subclass may give another waveform.
//
// Saving: just before the save game writes node definitions it sends
// "userDataSaved" or "transcendingNodeSaved"; the Pulser stops there, so
// the un-pulsed values are what is written. A Pulser that was pulsing
// then carries on where it was (same start and end times) from the next
// frame, so a checkpoint does not freeze the level's pulsing objects.
#include "components/rendering/Show.h"
#include "core/MathTypes.h"

namespace TUL {

class Pulser : public Show {
    TUL_COMPONENT(Pulser, Show)
public:
    enum Kind : u32 { Alpha = 0, PositionX = 1, PositionY = 2, Scale = 3 };

    struct Def : Show::Def {
        Kind kind = Alpha;
        f32 frequency = 1.0f;
        f32 amplitude = 1.0f;
        f32 offset = 0.0f;
        f32 phase = 0.0f;
        f32 duration = -1.0f;
        bool pulseOnActivate = false;
        bool autoStart = true;
        bool realtime = false;
    };

    Pulser() : Pulser(&s_componentType) {}

    // Stage 0: no end. Stage 2: the subtree blendable. Stage 3: the save
    // events connected, position and scale saved, then started (autoStart)
    // or stopped.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);
    virtual f32 wave(f32 angle);

    // Pulses for d seconds from angle 0; below -1e-6 without end.
    void start(f32 d);
    void start() { start(duration); }
    // Deactivates and, once the scene has started, puts the quantity back.
    void stop();

    V2f savedPosition() const { return m_savedPosition; }
    V2f savedScale() const { return m_savedScale; }
    // A save stopped the Pulser and it will carry on at the next task pass.
    bool resumesAfterSave() const { return m_resumeAfterSave; }

    Kind kind = Alpha;
    f32 frequency = 1.0f;
    f32 amplitude = 1.0f;
    f32 offset = 0.0f;
    f32 phase = 0.0f;
    f32 duration = -1.0f;
    bool autoStart = true;
    bool pulseOnActivate = false;
    bool realtime = false;

protected:
    explicit Pulser(const ComponentType* type) : Show(type) {}

private:
    f64 now() const { return realtime ? realTime() : scaledTime(); }
    // The handler of the two save events.
    void onSaved(void*);
    // The task's call after a save.
    void resumeAfterSave();
    void cancelResume();

    V2f m_savedPosition{0.0f, 0.0f};
    V2f m_savedScale{1.0f, 1.0f};
    // Doubles, so long sessions keep the pace.
    f64 m_startTime = 0.0;
    f64 m_endTime = 0.0;
    bool m_resumeAfterSave = false;
    PoolHandle m_resumeTask;
};

} // namespace TUL
