#pragma once
// Hue, saturation and value to colour and back, as the colour picker reads
// and shows them: hue in degrees, saturation and value 0 to 1. The mixed
// single and double precision is deliberate: the picker's read-back values
// (whole-degree hues, truncated channels) depend on it.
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

} // namespace Gwen
