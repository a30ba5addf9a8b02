#pragma once
// The procedural pictures of the demo: the default texture, the demo
// level's sky, far hills and ground, and the editor's skin.
#include "Image.h"

namespace DataGen {

// The colours the demo's pictures are painted in; the end-to-end test
// looks for them on screen.
namespace Palette {
inline constexpr Rgba skyTop{64, 118, 196, 255};
inline constexpr Rgba skyBottom{150, 192, 232, 255};
inline constexpr Rgba soil{122, 86, 54, 255};
inline constexpr Rgba grass{74, 140, 58, 255};
} // namespace Palette

Image defaultTexture();
Image sky();
Image farHills();
Image ground();
// 512 x 256 RGBA with every region the editor cuts from it.
Image editorSkin();

} // namespace DataGen
