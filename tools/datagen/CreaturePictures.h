#pragma once
// The pictures of the demo meadow's creatures: the fish of the pond and the
// small bird at its perch, whose two pictures show its brain's state. Their
// colours are found nowhere else on the demo's first screen, so that the
// end-to-end test can find each creature by its colour.
#include "Image.h"

namespace DataGen {

namespace CreaturePalette {
inline constexpr Rgba fishBody{240, 96, 160, 255};
inline constexpr Rgba fishFin{140, 30, 100, 255};
inline constexpr Rgba finchCalm{40, 190, 150, 255};
inline constexpr Rgba finchAlarm{150, 60, 225, 255};
inline constexpr Rgba finchDark{30, 30, 46, 255};
} // namespace CreaturePalette

// The fish, seen from the side, facing right: 32 x 16 RGBA, the tail and
// the fins in the darker colour.
Image fish();
// The bird at rest and alarmed: 32 x 32 RGBA each, facing right; the
// alarmed one raises its crest.
Image finchCalm();
Image finchAlarm();

} // namespace DataGen
