/*
 * Wraps and compares angles in radians and joins text pieces; the functions keep no state and some
 * are built on a neighbour.
 */
#include "utils/AngleUtils.h"

#include <algorithm>
#include <cmath>
#include "utils/MathConstants.h"

namespace TUL {

f32 wrapAngle(f32 radians) {
    const f32 d = std::fmod(radians, Math::twoPi);
    if (d > Math::pi) return d - Math::twoPi;
    if (d < -Math::pi) return d + Math::twoPi;
    return d;
}

f32 angleDifference(f32 from, f32 to) {
    const f32 difference = to - from;
    return wrapAngle(difference);
}

f32 signedAngle(const V2f& from, const V2f& to) {
    const f32 angle = std::acos(std::clamp(from.x * to.x + from.y * to.y, -1.0f, 1.0f));
    const f32 c = std::cos(angle);
    const f32 s = std::sin(angle);
    const V2f turned(from.x * c - from.y * s, from.x * s + from.y * c);
    // From (1, 0) to (0, -1) the arc cosine gives pi/2; turning by it yields (0, 1), which misses,
    // so the result is -pi/2.
    return std::fabs(turned.x - to.x) < 0.01f && std::fabs(turned.y - to.y) < 0.01f ? angle : -angle;
}

f32 signedAngle(const V2f& unit) { return signedAngle(V2f(1.0f, 0.0f), unit); }

std::string& strcatAll(std::string& destination, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        if (!text) break;
        // No text may point into destination itself, as an earlier append can move its buffer.
        destination += text;
    }
    return destination;
}

std::string strcatAll(std::initializer_list<const char*> texts) {
    std::string result;
    strcatAll(result, texts);
    return result;
}

} // namespace TUL
