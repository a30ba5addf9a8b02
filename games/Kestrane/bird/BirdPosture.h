#pragma once
// What the bird's flight, dive and dash share: turning the body through
// the node's physics animator under remote control, and finding the
// bird's siblings again by handle (a sibling may be removed before the
// bird, in the editor).
#include <initializer_list>
#include <string>
#include <utility>
#include "components/animation/PhysicsAnimator.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "memory/PoolHandle.h"
#include "platform/Logger.h"

namespace TulvarGames {

// Takes the animator under remote control, when it is not under it yet,
// with its flip mirroring off (the bird steers in world angles), then makes
// the angle (radians) the held target. Nothing without an animator.
void driveAnimatorTo(TUL::PhysicsAnimator* animator, TUL::f32 angle);
// Ends a remote control: the animator's track plays again.
void releaseAnimator(TUL::PhysicsAnimator* animator);

inline TUL::f32 clampUnit(TUL::f32 x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The node's component of exactly the class, as a handle; null without one.
// TUL::Actions::liveComponent reads it back while it lives.
template <class C> TUL::PoolHandle siblingHandle(const TUL::Node* node) {
    C* found = node ? node->getComponent<C>() : nullptr;
    return found ? found->handle() : TUL::PoolHandle();
}

// The live sibling of the handle. The first miss of a set-up logs
// "<who> on <node>: no <what>; <outcome>" and sets `reported`.
template <class C>
C* liveSiblingOrReport(TUL::PoolHandle handle, bool& reported, const TUL::Node* node, const char* who,
                       const char* what, const char* outcome) {
    C* found = TUL::Actions::liveComponent<C>(handle);
    if (!found && !reported && node)
        TUL_LOG_ERROR("%s on %s: no %s; %s", who, node->fullName().c_str(), what, outcome);
    if (!found) reported = true;
    return found;
}

// The names of the siblings that are not present, joined by ", " for the
// one log line of a set-up; empty when all are there.
inline std::string missingSiblings(std::initializer_list<std::pair<bool, const char*>> siblings) {
    std::string missing;
    for (const auto& [present, what] : siblings) {
        if (present) continue;
        if (!missing.empty()) missing += ", ";
        missing += what;
    }
    return missing;
}

} // namespace TulvarGames
