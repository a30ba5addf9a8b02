/*
 * Converts colours between bytes, hue/saturation/value, packed 32-bit numbers and value texts of
 * four numbers. Going to HSV and back can shift a colour slightly, since hue and saturation are
 * truncated on the way; the packed form keeps every byte exactly.
 */
#include "ui/tulved/color/ColorConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "utils/StringConversions.h"

namespace Gwen {

namespace {
// Truncated towards zero, low 8 bits kept; a channel that is no number or
// too large for an integer gives 0.
unsigned char colConvByte(double channel) {
    // The bound lies just below the largest long long, so the cast below is always defined. Within
    // it values wrap: 300.7 gives 44 and -1 gives 255.
    if (!std::isfinite(channel) || std::fabs(channel) > 9.0e18) return 0;
    return static_cast<unsigned char>(static_cast<long long>(channel) & 0xff);
}

// A value text's channel as the nearest byte: the text of a byte written
// with six decimals (136 as 0.533333) is a hair below it, and truncated it
// would come back one lower (135) at every reading.
unsigned char colConvNearestByte(double channel) {
    if (!std::isfinite(channel) || std::fabs(channel) > 9.0e18) return 0;
    return colConvByte(std::round(channel));
}
} // namespace

Color HSVToColor(float hue, float saturation, float value) {
    // One turn at most is added or removed, so hue should lie between -360 and 720. Saturation and
    // value run from 0 to 1.
    if (hue < 0) hue += 360;
    if (hue > 360) hue -= 360;
    const float max = value * 255.0f;
    const float s = saturation * 255.0f;
    const double delta = static_cast<double>(max) * s / 255.0;
    const double min = max - delta;
    const double h = hue;
    // Each 60-degree sector has one channel at max, one at min and one sliding between them. Hue
    // 210 at full saturation and value has h60 = 3.5, so green is 0 + 0.5 * 255 = 127.5 and the
    // result is (0, 127, 255).
    const double h60 = h / 60.0;
    double r, g, b;
    if (h > 300) {
        r = max, g = min, b = min - (h - 360) / 60 * delta;
    } else if (h <= 60) {
        r = max, g = min + h60 * delta, b = min;
    } else if (h < 120) {
        r = min - (h60 - 2) * delta, g = max, b = min;
    } else if (h < 180) {
        r = min, g = max, b = min + (h60 - 2) * delta;
    } else if (h < 240) {
        r = min, g = min - (h60 - 4) * delta, b = max;
    } else {
        r = min + (h60 - 4) * delta, g = min, b = max;
    }
    return Color(colConvByte(r), colConvByte(g), colConvByte(b), 255);
}

HSV RGBtoHSV(int red, int green, int blue) {
    const int mn = std::min({red, green, blue});
    const int mx = std::max({red, green, blue});
    const double delta = mx - mn;
    HSV out;
    out.v = static_cast<float>(mx / 255.0);
    // Greys leave here with HSV's default hue and saturation. This also keeps black from dividing
    // by zero below.
    if (delta == 0) return out;
    out.s = static_cast<float>(std::trunc(delta / mx * 255) / 255);
    double t;
    if (red == mx) {
        t = (green - blue) / delta;
    } else if (green == mx) {
        t = 2 + (blue - red) / delta;
    } else {
        t = 4 + (red - green) / delta;
    }
    t *= 60;
    // Hues on the blue side of red come out negative: (200, 0, 100) gives -30, which becomes 330.
    if (t < 0) t += 360;
    out.h = t == 360 ? 0.0f : static_cast<float>(std::trunc(t));
    return out;
}

uint32_t ColorToU32(Color color) {
    // Red takes the lowest byte, so (1, 2, 3, 4) packs to 0x04030201. Each channel is widened
    // before its shift, which keeps alpha out of the sign bit of an int.
    return static_cast<uint32_t>(color.r) | static_cast<uint32_t>(color.g) << 8 | static_cast<uint32_t>(color.b) << 16 |
           static_cast<uint32_t>(color.a) << 24;
}

Color U32ToColor(uint32_t color) {
    return Color(static_cast<unsigned char>(color & 0xff), static_cast<unsigned char>(color >> 8 & 0xff),
                 static_cast<unsigned char>(color >> 16 & 0xff), static_cast<unsigned char>(color >> 24 & 0xff));
}

Color ColorFromValueText(const std::string& text) {
    TUL::V4f v(0.0f);
    TUL::StringUtils::fromStringV4f(v, text.c_str(), ' ');
    // Channels are expected from 0 to 1. Larger ones wrap and do not saturate: 1.5 rounds to 383
    // and gives 127.
    return Color(colConvNearestByte(v.x * 255.0), colConvNearestByte(v.y * 255.0), colConvNearestByte(v.z * 255.0),
                 colConvNearestByte(v.w * 255.0));
}

std::string ColorToValueText(Color color) {
    char text[128];
    // Each channel takes 8 characters, so the text is 35 long and fits the buffer. Six decimals
    // are enough for ColorFromValueText to get every byte back.
    std::snprintf(text, sizeof text, "%f %f %f %f", static_cast<double>(color.r / 255.0f),
                  static_cast<double>(color.g / 255.0f), static_cast<double>(color.b / 255.0f),
                  static_cast<double>(color.a / 255.0f));
    return text;
}

} // namespace Gwen
