#pragma once
// Actions on a camera: move it, zoom it, change the world extent of its
// view, fade its shaking, and switch a tracked node's safe frame while
// fading the node's weight in its camera out. Cameras live as long as the
// renderer, so they are plain pointers; nodes and trackers are held by pool
// handle and looked up at every use.
#include "core/MathTypes.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Camera2D;
class Node;
}

namespace TUL::Actions {

class CameraAction : public FiniteTimeAction {
public:
    Camera2D* camera;

protected:
    CameraAction(Camera2D* camera, f32 duration) : FiniteTimeAction(duration), camera(camera) {}
};

// Tweens the camera's target position. A start position with a negative x
// is taken from the camera when the action starts; with a target node the
// target is the node's world position at start (not followed afterwards).
// With `immediately` the camera is pinned to the tweened position, also in
// frames where no scaled time passes.
class MoveCameraTo : public CameraAction {
public:
    MoveCameraTo(Camera2D* camera, Node* targetNode, f32 duration, bool immediately);
    MoveCameraTo(Camera2D* camera, const V2f& to, f32 duration, bool immediately);
    MoveCameraTo(Camera2D* camera, const V2f& from, const V2f& to, f32 duration, bool immediately);

    void start() override;
    void update(f32 t) override;
    void step(f32 dt) override;
    void reverse() override;
    // Starts over and puts the camera back at the start position.
    void reset() override;

    V2f from;
    PoolHandle targetNode;
    V2f to;
    V2f delta{0.0f, 0.0f};
    bool immediately;

private:
    // Whether a start has taken the start position (a reset before that has
    // nothing to go back to).
    bool hasStartValue = false;
};

// The same for the zoom: a negative start zoom is taken from the camera's
// zoom in use when the action starts.
class ZoomCameraTo : public CameraAction {
public:
    ZoomCameraTo(Camera2D* camera, bool immediately, f32 duration, f32 to);
    ZoomCameraTo(Camera2D* camera, bool immediately, f32 duration, f32 from, f32 to);

    void start() override;
    void update(f32 t) override;
    void step(f32 dt) override;
    void reverse() override;
    void reset() override;

    f32 from;
    f32 to;
    f32 delta = 0.0f;
    bool immediately;

private:
    bool hasStartValue = false;
};

// Tweens the camera's size (the world extent of its view).
class FrameZoomCameraTo : public CameraAction {
public:
    // From the camera's size at construction.
    FrameZoomCameraTo(Camera2D* camera, const V2f& to, f32 duration);
    FrameZoomCameraTo(Camera2D* camera, const V2f& from, const V2f& to, f32 duration);

    void start() override;
    void update(f32 t) override;
    void reverse() override;

    V2f from;
    V2f to;
    V2f delta{0.0f, 0.0f};
};

// Fades the camera's shake strength between two values; the shaking itself
// is the camera's.
class ShakeCamera : public CameraAction {
public:
    ShakeCamera(Camera2D* camera, f32 duration, f32 from, f32 to);
    // From the camera's shake strength at construction.
    ShakeCamera(Camera2D* camera, f32 duration, f32 to);

    void start() override;
    void update(f32 t) override;
    void reverse() override;

    f32 from;
    f32 to;
    f32 delta = 0.0f;
};

// At start: gives the tracker of trackerNode the safe frame `value`
// (remembering the one it had) and fades its weight in its camera out over
// the duration; then it waits. Reversing restores the previous safe frame
// (the weight is not faded back in). Without a tracker nothing changes.
class SetForceSafeFrame : public CameraAction {
public:
    SetForceSafeFrame(Camera2D* camera, Node* trackerNode, f32 duration, f32 value);

    void start() override;
    void reverse() override;

    PoolHandle trackerNode;
    f32 value;
    // The tracker found at the last start; null before.
    PoolHandle tracker;
    f32 previous = -1.0f;
};

} // namespace TUL::Actions
