#pragma once
// STAND-IN for the tick interpolator until the motion components bring it:
// a node's component that would place the node between its last two pose
// samples in the frames between fixed steps. It only keeps the samples it is
// given and counts what it was asked, so the physics body that feeds it can
// be checked.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class TickInterpolator : public Component {
    TUL_COMPONENT(TickInterpolator, Component)
public:
    TickInterpolator() : Component(&s_componentType) {}

    void onInitStage(const Def* def, u32 stage) override;
    u32 applyActive(bool active) override;

    // Both samples become the pose.
    void reset(const V2f& position, f32 angle);
    // The current sample becomes the previous one; the pose the current.
    void pushSample(const V2f& position, f32 angle);

    V2f previousPosition{0.0f, 0.0f};
    f32 previousAngle = 0.0f;
    V2f currentPosition{0.0f, 0.0f};
    f32 currentAngle = 0.0f;
    u32 resetCount = 0;
    u32 pushCount = 0;
    u32 activeSwitches = 0;
};

} // namespace TUL
