#include "components/animation/AnimationController.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AnimationController, UpdatePhase::None)

void AnimationController::registerProperties() {}

void AnimationController::onInitStage(const Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0) return;
    m_mirrored = false;
    finishFlipCount = flipCount = 0;
}

void AnimationController::finishFlip() { ++finishFlipCount; }

void AnimationController::setFlipped(bool flipped) {
    if (flipped == m_mirrored) return;
    m_mirrored = flipped;
    ++flipCount;
}

} // namespace TUL
