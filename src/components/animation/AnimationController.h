#pragma once
// STAND-IN for the animation controller until the animation components
// land: only the mirroring state that physics asks about. A flip here turns
// no node, fixture or joint; it records the side the model faces and what
// was asked, so that callers can be checked.
#include "componentsystem/Component.h"

namespace TUL {

class AnimationController : public Component {
    TUL_COMPONENT(AnimationController, Component)
public:
    AnimationController() : Component(&s_componentType) {}

    void onInitStage(const Def* def, u32 stage) override;

    // Ends a running flip at its final side.
    void finishFlip();
    // The model faces the other way.
    bool isMirrored() const { return m_mirrored; }
    // Turns the model to the side asked for when it faces the other one.
    void setFlipped(bool flipped);

    u32 finishFlipCount = 0;
    u32 flipCount = 0;

private:
    bool m_mirrored = false;
};

} // namespace TUL
