/*
 * Holds a bird's body at an angle through its animator's remote-control keyframe, or gives the
 * animator back.
 */
#include "Kestrane/bird/BirdPosture.h"

#include <cmath>

namespace TulvarGames {

using namespace TUL;

void driveAnimatorTo(PhysicsAnimator* animator, f32 angle) {
    if (!animator) return;
    // An animator already under control keeps its mirrorTargets and just gets a new target.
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

} // namespace TulvarGames
