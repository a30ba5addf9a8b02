#include "components/motion/TickInterpolator.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TickInterpolator, UpdatePhase::None)

void TickInterpolator::registerProperties() {}

void TickInterpolator::onInitStage(const Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0) return;
    previousPosition = currentPosition = V2f(0.0f, 0.0f);
    previousAngle = currentAngle = 0.0f;
    resetCount = pushCount = activeSwitches = 0;
}

u32 TickInterpolator::applyActive(bool active) {
    ++activeSwitches;
    return Component::applyActive(active);
}

void TickInterpolator::reset(const V2f& position, f32 angle) {
    previousPosition = currentPosition = position;
    previousAngle = currentAngle = angle;
    ++resetCount;
}

void TickInterpolator::pushSample(const V2f& position, f32 angle) {
    previousPosition = currentPosition;
    previousAngle = currentAngle;
    currentPosition = position;
    currentAngle = angle;
    ++pushCount;
}

} // namespace TUL
