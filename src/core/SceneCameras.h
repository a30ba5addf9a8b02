#pragma once
// Stand-in for the rendering subsystem's cameras as nodes see them: the
// camera record's fields that visibility tests read, the render manager's
// camera list and the per-layer parallax factors. Replaced by the real
// Camera2D and RenderManager when rendering lands.
#include <vector>
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/Rect2f.h"
#include "core/Symbol.h"

namespace TUL {

class Camera2D {
public:
    // Visibility masks use bit (id & 31).
    u32 id = 0;
    // Render resolution in pixels (materials' "u_screensize").
    V2i resolution{1920, 1080};
    Symbol name;
    // Centre in world units.
    V2f position{0.0f, 0.0f};
    // Half the viewport in pixels.
    V2f halfViewportSize{0.0f, 0.0f};
    // The axis-aligned box around the (possibly rotated) view, world units.
    Rect2f worldViewRect;
    // Bit n set: the camera does not draw layer n.
    u64 excludedLayers = 0;

    // What the camera actions move: the position the camera follows, the
    // zoom in use and the one it moves to, the world extent of the view and
    // the strength of its shaking.
    V2f targetPosition{0.0f, 0.0f};
    f32 zoom = 1.0f;
    f32 targetZoom = 1.0f;
    V2f size{0.0f, 0.0f};
    f32 shakeStrength = 0.0f;

    bool drawsLayer(u32 layer) const { return layer >= 64 || (excludedLayers & (u64(1) << layer)) == 0; }

    // Stores the target; with `immediately` the camera is there at once.
    void setTargetPosition(const V2f& target, bool immediately) {
        targetPosition = target;
        if (immediately)
            position = target;
    }
    // Stores the target zoom; with `immediately` it is also the zoom in use.
    void setZoom(bool immediately, f32 value) {
        targetZoom = value;
        if (immediately)
            zoom = value;
    }
    void setSize(const V2f& value) { size = value; }
};

namespace SceneCameras {

// The render manager's cameras, in order.
std::vector<Camera2D*>& cameras();
// The first camera, or null.
Camera2D* firstCamera();

// The layer's parallax factor: a point p of a layer with factor f is drawn
// at p * (1 - f) + cameraPosition * f. 0 for layers without parallax and
// for values outside the layer range.
f32 parallax(Layer::Value layer);
void setParallax(Layer::Value layer, f32 factor);
// Clears the camera list and every factor.
void reset();

} // namespace SceneCameras
} // namespace TUL
