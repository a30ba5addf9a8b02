#pragma once
// Smooths a simulated node between fixed steps. The body on the same node
// feeds it the pose after every fixed step (and resets it whenever it places
// the node directly); once per frame it puts the node between the last two
// samples, weighted by the engine's step alpha, so the drawn pose trails the
// simulation by less than one step and never stutters when a frame holds one
// step more or less than the last.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class TickInterpolator : public Component {
    TUL_COMPONENT(TickInterpolator, Component)
public:
    TickInterpolator() : Component(&s_componentType) {}

    void onInitStage(const Def* def, u32 stage) override;
    void update(u32 phase);

    // Both samples become the pose: the next update puts the node exactly
    // there, whatever the step alpha.
    void reset(const V2f& position, f32 angle);
    // The current sample becomes the previous one; the pose the current.
    void pushSample(const V2f& position, f32 angle);

    // True once a body has reset it. Until then the samples hold no pose of
    // the node, and an interpolator that nothing feeds (a stray one, or one
    // added after its body bound itself) leaves the node where it is rather
    // than pinning it to the origin.
    bool isFed() const { return m_fed; }
    // Its body is gone: the node is left where it is from now on.
    void unfeed() { m_fed = false; }

    V2f previousPosition{0.0f, 0.0f};
    f32 previousAngle = 0.0f;
    V2f currentPosition{0.0f, 0.0f};
    f32 currentAngle = 0.0f;

private:
    bool m_fed = false;
};

} // namespace TUL
