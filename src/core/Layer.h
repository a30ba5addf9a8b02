#pragma once
// Stand-in for the render layers of the rendering subsystem: only the value
// type and the layer numbers that nodes test. The rendering subsystem
// replaces it with the full list of names and parallax factors.
#include "core/Types.h"

namespace TUL::Layer {

using Value = i32;

inline constexpr Value count = 55;
// The node draws in its parent's layer.
inline constexpr Value none = 54;
// The camera frame-buffer layers and "lighting" (39 to 42) and the screen
// UI layers "UI" to "UI_EDITOR" (49 to 53) are drawn in screen space.
inline constexpr Value firstCameraBufferLayer = 39;
inline constexpr Value lighting = 42;
inline constexpr Value firstScreenUiLayer = 49;
inline constexpr Value lastScreenUiLayer = 53;

} // namespace TUL::Layer
