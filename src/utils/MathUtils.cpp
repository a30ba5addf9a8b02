/*
 * Solves the meeting point of a chaser and a steadily moving target, and finds the nearest of
 * several nodes by world position.
 */
#include "utils/MathUtils.h"
#include <cfloat>
#include <cmath>
#include "core/Node.h"

namespace TUL::MathUtils {

void interceptPoint(V2f& out, const V2f& chaserPosition, const V2f& chaserVelocity, const V2f& targetPosition,
                    const V2f& targetVelocity, f32 maxDistanceFactor) {
    out = targetPosition;
    const V2f d = targetPosition - chaserPosition;
    const f32 c = glm::dot(d, d);
    const f32 distance = std::sqrt(c);
    const f32 b = 2.0f * glm::dot(d, targetVelocity);
    const f32 e = glm::dot(targetVelocity, targetVelocity) - glm::dot(chaserVelocity, chaserVelocity);
    // The meeting time t solves |d + targetVelocity * t| = chaser speed * t, squared to e*t^2 +
    // b*t + c = 0. The negated test below also turns away NaN, and equal positions (c = 0, b = 0)
    // end there with the target's position.
    const f32 discriminant = b * b - 4.0f * e * c;
    if (!(discriminant > 0.0f))
        return;
    f32 t;
    if (e == 0.0f) {
        // Equal speeds: e*t^2 + b*t + c = 0 is linear; a meeting lies ahead
        // only while the target comes closer (b < 0).
        if (!(b < 0.0f))
            return;
        t = -c / b;
    } else {
        const f32 s = std::sqrt(discriminant);
        // With a faster chaser (e < 0) this is the positive root: d = (10, 0), a resting target
        // and chaser speed 5 give c = 100, b = 0, e = -25, s = 100 and t = 2.
        t = (-b - s) / (2.0f * e);
    }
    if (!(t > 0.0f) || !std::isfinite(t))
        return;
    out = targetPosition + targetVelocity * t;
    const f32 limit = distance * maxDistanceFactor;
    const V2f towards = out - chaserPosition;
    const f32 length = std::sqrt(glm::dot(towards, towards));
    if (length > limit)
        out = chaserPosition + towards * (limit / length);
}

Node* closestNode(Node* node, const std::vector<Node*>& candidates) {
    if (!node)
        return nullptr;
    f32 best = FLT_MAX;
    Node* result = nullptr;
    const V2f from = m23Translation(node->worldTransform());
    for (Node* candidate : candidates) {
        if (!candidate)
            continue;
        const V2f delta = m23Translation(candidate->worldTransform()) - from;
        const f32 d = glm::dot(delta, delta);
        // Squares order the same way as distances, and the strict test keeps the earlier of two
        // equals.
        if (d < best) {
            best = d;
            result = candidate;
        }
    }
    return result;
}

} // namespace TUL::MathUtils
