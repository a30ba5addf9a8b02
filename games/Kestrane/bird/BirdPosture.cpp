#include "Kestrane/bird/BirdPosture.h"

#include <cmath>

namespace TulvarGames {

using namespace TUL;

void driveAnimatorTo(PhysicsAnimator* animator, f32 angle) {
    if (!animator) return;
    Animation::Keyframe* held = &animator->startPose;
    if (!animator->isRemoteControlled()) {
        held = animator->setRemoteControlled(true, false);
        animator->mirrorTargets = false;
    }
    if (held) held->setTargetValue(angle);
}

void releaseAnimator(PhysicsAnimator* animator) {
    if (animator && animator->isRemoteControlled()) animator->setRemoteControlled(false, false);
}

f32 signedAngleOf(const V2f& unit) {
    const f32 x = unit.x < -1.0f ? -1.0f : (unit.x > 1.0f ? 1.0f : unit.x);
    const f32 alpha = std::acos(x);
    if (std::fabs(std::cos(alpha) - unit.x) >= 0.01f || std::fabs(std::sin(alpha) - unit.y) >= 0.01f) return -alpha;
    return alpha;
}

} // namespace TulvarGames
