#pragma once
// Hue, saturation and value to colour and back, as the colour picker reads
// and shows them: hue in degrees, saturation and value 0 to 1. The mixed
// single and double precision is deliberate: the picker's read-back values
// (whole-degree hues, truncated channels) depend on it.
#include <cstdint>
#include <string>
#include "ui/tulved/gwen/Structures.h"

namespace Gwen {

// Alpha is 255; a hue below 0 or above 360 is brought back once.
Color HSVToColor(float hue, float saturation, float value);

struct HSV {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};
HSV RGBtoHSV(int red, int green, int blue);

// A colour as one number: red in the lowest byte, alpha in the highest.
uint32_t ColorToU32(Color color);
Color U32ToColor(uint32_t color);

// A colour property's text: four numbers, nominally 0 to 1, separated by
// single spaces. Reading multiplies each by 255 and keeps the low 8 bits of
// the nearest whole number (so a byte written comes back as itself, and
// values outside 0 to 1 wrap around); a missing
// number counts as 0, and one that is no number or too large for an
// integer gives 0. Writing uses "%f %f %f %f".
Color ColorFromValueText(const std::string& text);
std::string ColorToValueText(Color color);

} // namespace Gwen
