#pragma once
// STAND-IN for the camera tracker component until the camera-control
// components land: the safe-frame value and the tracker's weight in its
// camera, which the safe-frame action changes. The real tracker keeps its
// entry in its camera's list of tracked nodes (found by the camera's name);
// this one keeps the entry itself while it counts as registered there.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

// A tracked node's entry in its camera.
struct CameraTrackedEntry {
    f32 weight = 1.0f;
    f32 targetWeight = 1.0f;
    // Weight per second towards the target weight.
    f32 weightChangeSpeed = 0.0f;
    f32 forceSafeFrame = -1.0f;
};

class CameraTracker : public Component {
    TUL_COMPONENT(CameraTracker, Component)
public:
    CameraTracker() : Component(&s_componentType) {}

    f32 getForceSafeFrame() const { return forceSafeFrame; }
    // Stores the value and copies it into the entry in the camera.
    void setForceSafeFrame(f32 value);
    // Fades the weight in the camera to 0 over `time` seconds (at once for
    // time <= 0); nothing without an entry.
    void fadeoutWeight(f32 time);

    // The entry in the camera, or null while the tracker is not registered
    // with its camera.
    CameraTrackedEntry* entry() { return registered ? &m_entry : nullptr; }

    f32 forceSafeFrame = -1.0f;
    Symbol cameraName;
    bool registered = false;

private:
    CameraTrackedEntry m_entry;
};

} // namespace TUL
