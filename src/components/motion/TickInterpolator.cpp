/*
 * Smooths motion between fixed steps by blending the last two samples with the engine's step
 * fraction each frame. A reset has to come first, as update writes nothing until then; after it,
 * pushSample supplies one new sample at a time.
 */
#include "components/motion/TickInterpolator.h"

#include <cmath>

#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TickInterpolator, UpdatePhase::FrameInterpolation)

void TickInterpolator::registerProperties() {}

void TickInterpolator::onInitStage(const Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0) return;
    previousPosition = currentPosition = V2f(0.0f, 0.0f);
    previousAngle = currentAngle = 0.0f;
    m_fed = false;
}

void TickInterpolator::reset(const V2f& position, f32 angle) {
    // Both samples become equal, so the node appears at the new place without sliding there from
    // the old one.
    previousPosition = currentPosition = position;
    previousAngle = currentAngle = angle;
    m_fed = true;
}

void TickInterpolator::pushSample(const V2f& position, f32 angle) {
    // The shift must precede the store, or both samples would be the new one.
    previousPosition = currentPosition;
    previousAngle = currentAngle;
    currentPosition = position;
    currentAngle = angle;
}

void TickInterpolator::update(u32 /*phase*/) {
    const Tulvar& engine = MotionClock::engine();
    if (engine.isPaused() || !m_node || !m_fed) return;
    const f32 alpha = static_cast<f32>(engine.stepAlpha());
    // From 10 to 14 with alpha 0.25 the result is 11.
    m_node->setPosition(previousPosition * (1.0f - alpha) + currentPosition * alpha);
    // The short way round: from 3.1 to -3.1 turns by about 0.083, not back
    // through 0. The result is not wrapped again.
    const f32 twoPi = 6.2831855f, pi = 3.1415927f;
    f32 d = std::fmod(currentAngle - previousAngle, twoPi);
    if (d > pi)
        d -= twoPi;
    else if (d < -pi)
        d += twoPi;
    m_node->setRotation(previousAngle + alpha * d);
}

} // namespace TUL
