#include "utils/AngleUtils.h"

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

std::string& strcatAll(std::string& destination, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        if (!text) break;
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
