#pragma once
// The procedural pictures of the demo: the default texture, the demo
// level's sky, sun, clouds, far hills and ground, and the editor's skin.
#include "Image.h"

namespace DataGen {

// The colours the demo's pictures are painted in; the end-to-end test
// looks for the grass along the ground's edge on screen. The sky's colours
// are those of its gradient in the level's files.
namespace Palette {
inline constexpr Rgba soil{122, 86, 54, 255};
inline constexpr Rgba grass{74, 140, 58, 255};
inline constexpr Rgba sunCore{255, 248, 226, 255};
inline constexpr Rgba sunGlow{255, 236, 190, 255};
inline constexpr Rgba cloudTop{252, 252, 255, 255};
inline constexpr Rgba cloudShade{214, 220, 232, 255};
inline constexpr Rgba birdBody{226, 150, 92, 255};
inline constexpr Rgba birdWing{40, 32, 30, 255};
inline constexpr Rgba birdStripe{246, 240, 228, 255};
inline constexpr Rgba woodsLight{92, 142, 84, 255};
inline constexpr Rgba woodsDark{38, 74, 52, 255};
inline constexpr Rgba sliverLight{170, 230, 255, 255};
inline constexpr Rgba sliverDark{90, 160, 220, 255};
} // namespace Palette

Image defaultTexture();
// The sky's colours come from its gradient material; this is the nearly
// white texture under it.
Image sky();
Image sun();
// Tiles side by side: the drifting clouds repeat it.
Image clouds();
Image farHills();
Image ground();
// The player's bird, seen from the side, facing right: 64 x 64 RGBA.
Image hoopoe();
// Its wing, the root at the middle of the right edge: 32 x 16 RGBA.
Image hoopoeWing();
// The demo level's middle layer (tree crowns) and near layer (grass
// blades), both repeating side by side.
Image woods();
Image grassFront();
// White shapes that the menus and the HUD tint: a right-pointing triangle
// and a bar; and the HUD's feather and sliver in their own colours.
Image menuArrow();
Image hudBar();
Image feather();
Image sliver();
// The editor's boulder template: a grey stone of its fixture's shape on a
// clear 96 x 96 RGBA square.
Image boulder();
// 128 x 128 RGBA of independent random bytes in every channel: the GPU
// particle effects read one texel per particle.
Image noise();
Image logo();
// 512 x 256 RGBA with every region the editor cuts from it.
Image editorSkin();

} // namespace DataGen
