#pragma once
// The components that shake every camera. Both only set the cameras' shake
// strength; each camera turns it into a random offset of its position in
// its per-frame step.
//
// SimpleCameraShake holds the strength at `magnitude` while it is active
// (from the scene's start on: before stage 4 activation changes nothing).
//
// ShakeCamera shakes in bursts: each one lasts a random time within
// durationRange, fades the strength from startMagnitude to endMagnitude,
// is announced by the global events "cameraShakeStarted" (once) and
// "cameraShakeStopped" (once per camera, at its end), and the next burst
// follows a random pause within pauseRange later (none when pauseRange.x is
// 0). It starts when activated (at stage 4 with autoStart), on "roundStarts"
// while active, and through its "shake" property.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class SimpleCameraShake : public Component {
    TUL_COMPONENT(SimpleCameraShake, Component)
public:
    struct Def : Component::Def {
        f32 magnitude = 2.0f;
    };

    SimpleCameraShake() : Component(&s_componentType) {}

    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 magnitude = 2.0f;
};

class ShakeCamera : public Component {
    TUL_COMPONENT(ShakeCamera, Component)
public:
    struct Def : Component::Def {
        V2f durationRange{0.3f, 1.0f};
        V2f pauseRange{5.0f, 10.0f};
        f32 startMagnitude = 2.0f;
        f32 endMagnitude = 0.0f;
        bool autoStart = true;
    };

    ShakeCamera() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // One burst on every listed camera, and the next one scheduled.
    void shake();
    // "roundStarts": a burst when active.
    void onRoundStarts(void*);
    // The task that starts the next burst.
    PoolHandle burstTask() const { return m_burstTask; }

    V2f durationRange{0.3f, 1.0f};
    V2f pauseRange{5.0f, 10.0f};
    f32 startMagnitude = 2.0f;
    f32 endMagnitude = 0.0f;
    bool autoStart = true;

private:
    PoolHandle m_burstTask;
};

} // namespace TUL
