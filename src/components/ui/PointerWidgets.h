#pragma once
// What the pointer widgets (button, dragger, cursor follower) share: the
// editor switch that takes the pointer away from them, and the camera of a
// touch layer, which the render manager may drop (a level change rebuilds
// its cameras) while a widget still holds it.
#include "core/Layer.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

namespace PointerWidgets {

// The game pad button number that stands for "no button".
inline constexpr u32 noPadButton = 17;

// While the editor is on, the pointer belongs to it.
bool editorHasPointer();
// The camera that draws the layer, or null.
Camera2D* cameraFor(Layer::Value layer);
// The camera when the render manager still has it, else null: a widget
// never reads a camera that was taken away since it was cached.
Camera2D* stillLive(Camera2D* camera);
} // namespace PointerWidgets
} // namespace TUL
