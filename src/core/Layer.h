#pragma once
// The 55 render layers. A layer decides the drawing order (the most
// significant field of the sort key), the depth of a draw, which camera
// matrix applies (world with parallax, screen space or design resolution),
// whether it is shown, and, in the editor, whether its nodes can be picked.
//
// The per-layer tables (visible, locked, parallax factor) live for the whole
// program: the module's registration callback fills them during engine init
// and nothing resets them between levels. The operations don't check layer
// numbers: callers pass 0 to 54. Main thread only.
//
// Values are 32-bit signed so that enumeration properties read and write
// them and code that meets a value from outside can test it against 0.
#include "core/Types.h"

namespace TUL {
class RenderBase2D;
} // namespace TUL

namespace TUL::Layer {

using Value = i32;

inline constexpr Value count = 55;
inline constexpr Value back = 0;
inline constexpr Value main = 21;
inline constexpr Value front = 38;
// The frame-buffer layers of the cameras "TulvarDirectorsCam", "camera1"
// and "camera2" (39 to 41).
inline constexpr Value firstCameraBufferLayer = 39;
inline constexpr Value lastCameraBufferLayer = 41;
inline constexpr Value lighting = 42;
// "UI" (49) to "UI_EDITOR" (53): what nodes count as drawn in screen space
// together with 39 to 42.
inline constexpr Value firstScreenUiLayer = 49;
inline constexpr Value lastScreenUiLayer = 53;
inline constexpr Value uiEditorWorld = 52;
inline constexpr Value uiEditor = 53;
// The node draws in its parent's layer.
inline constexpr Value none = 54;

// Where a layer follows the camera: a point q of a layer with factor f is
// seen at q * (1 - f) + cameraPosition * f. 0 for no parallax.
extern f32 parallaxFactor[count];
extern bool visible[count];
extern bool locked[count];
// The layer's factor; 0 for a value outside the table (a layer number that
// came from outside and was never checked).
inline f32 parallaxOf(i64 layer) { return layer >= 0 && layer < count ? parallaxFactor[layer] : 0.0f; }

// (z / 15 + layer) / 55: with z within 0 to 15 the depths of one layer lie
// between layer / 55 and (layer + 1) / 55.
f32 depth(u32 layer, f32 z);
// The depth of a render component: its node's effective layer and its own
// depth inside the layer.
f32 depthOf(const RenderBase2D* component);

// 39, 40, 41, 49, 50, 51 and 53.
bool isScreenSpace(u32 layer);
// 46, 47 and 48.
bool isDesignLayer(u32 layer);
// 39, 40 and 41.
bool isFrameBufferLayer(u32 layer);

// Every factor 0: the editor shows the level without parallax.
void resetParallax();
// The default factors on layers 1 to 10 and 34 to 36; others keep theirs.
void setDefaultParallax();
// For layers 1 to 51 except the frame-buffer layers: with `only`, visible
// exactly when first <= n <= last; without, visible. Layers 0, 39 to 41
// and 52 to 54 are left alone.
void showOnly(u32 first, u32 last, bool only);
// Unlocks layers 1 to 51 (frame-buffer layers excepted) within first..last.
void unlockRange(u32 first, u32 last);
// Bit n set when layer n is visible, or locked.
u64 visibleMask();
u64 lockedMask();

// Registers the enumeration "Layer" (value type code 60) with the layer
// names; safe to call again.
void registerEnumeration();
// The start-up state: the enumeration registered, every layer
// visible, 0 and 39 to 41 locked, the default parallax factors.
void registerModule();

} // namespace TUL::Layer
