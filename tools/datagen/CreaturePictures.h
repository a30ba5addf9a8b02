#pragma once
// The pictures of the demo meadow's creatures: the fish of the pond, the
// small bird at its perch, the rabbit and the daw, whose two pictures each
// show its brain's state. Their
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
// The rabbit of the meadow and the daw in the air west of the pond: each
// state's picture in a colour of its own.
inline constexpr Rgba rabbitCalm{20, 120, 255, 255};
inline constexpr Rgba rabbitPanic{255, 40, 40, 255};
inline constexpr Rgba dawCalm{16, 16, 128, 255};
inline constexpr Rgba dawAlarm{40, 255, 40, 255};
} // namespace CreaturePalette

// The fish, seen from the side, facing right: 32 x 16 RGBA, the tail and
// the fins in the darker colour.
Image fish();
// The bird at rest and alarmed: 32 x 32 RGBA each, facing right; the
// alarmed one raises its crest.
Image finchCalm();
Image finchAlarm();
// The rabbit sitting calm, ears up, and in its panic, ears laid back:
// 48 x 32 RGBA each, facing right.
Image rabbitCalm();
Image rabbitPanic();
// The daw calm and alarmed: the small bird's shape in the daw's colours.
Image dawCalm();
Image dawAlarm();

} // namespace DataGen
