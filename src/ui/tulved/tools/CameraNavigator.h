#pragma once
// Moves the editor camera with the mouse while the editor is on: a drag with
// the right button pans so that the world follows the pointer, and the wheel
// zooms about the point under the pointer. The editor manager owns the one
// navigator, binds it to the editor camera whenever the editor is switched,
// hands it the mouse events the tools leave, and locks it while the pointer
// is outside the window.
//
//   navigator = CameraNavigator(true, RenderManager::instance().directorsCamera());
//   navigator.onMouseWheel(16000);     // one step in: zoom x 1.02
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

class CameraNavigator {
public:
    CameraNavigator() = default;
    // Binds the camera (set-up again on another camera keeps the lock).
    CameraNavigator(bool panningEnabled, Camera2D* camera);
    void setUp(bool panningEnabled, Camera2D* camera);

    void onMousePressed(u32 x, u32 y, u32 button);
    void onMouseReleased(u32 x, u32 y, u32 button);
    void onMouseMoved(u32 x, u32 y);
    // The window's wheel steps times 16000.
    void onMouseWheel(i32 delta);
    void lock() { locked = true; }
    void unlock() { locked = false; }

    V2f cameraPosition() const;
    void moveTo(const V2f& position);
    f32 zoom() const;
    // The view shows `width` world units across; a width that is not above
    // zero (a view without a design resolution or window) keeps the zoom.
    void setVisibleWidth(f32 width);

    V2f lastPointer{0.0f, 0.0f};
    Camera2D* camera = nullptr;
    bool panningEnabled = false;
    bool dragging = false;
    bool locked = false;

    static constexpr f32 minZoom = 0.05f;
    static constexpr f32 maxZoom = 500.0f;
};

} // namespace TUL
