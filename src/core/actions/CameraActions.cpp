/*
 * Tweens a camera's position, zoom, view size or shake strength linearly, and switches a tracker's
 * safe frame. For the tweens, start() settles both ends and stores their difference in delta, the
 * inherited step() turns elapsed time into a progress, and update() writes from + delta * t to the
 * camera. Delta must therefore be current before update() runs, which is why the reversals
 * recompute it. Without a camera the tweens still keep their timing.
 */
#include "core/actions/CameraActions.h"
#include <algorithm>
#include <utility>
#include "components/rendering/CameraTracker.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "core/actions/ActionTargets.h"

namespace TUL::Actions {

namespace {

// Below this a step counts as a frame in which no scaled time passed.
constexpr f32 stillStep = 0.000001f;

// Same clamped progress as FiniteTimeAction::step, for callers that need it outside a forward
// step: 0.5 s into 2 s gives 0.25. A zero duration counts as complete, which also avoids dividing
// by it.
f32 progressOf(const FiniteTimeAction& action) {
    if (action.duration == 0.0f) return 1.0f;
    return std::clamp(action.elapsed / action.duration, 0.0f, 1.0f);
}

} // namespace

// ---- MoveCameraTo ------------------------------------------------------------------

MoveCameraTo::MoveCameraTo(Camera2D* camera, Node* targetNode, f32 duration, bool immediately)
    : CameraAction(camera, duration), from(-1.0f, -1.0f), targetNode(handleOf(targetNode)), to(-1.0f, -1.0f),
      immediately(immediately) {}

MoveCameraTo::MoveCameraTo(Camera2D* camera, const V2f& to, f32 duration, bool immediately)
    : MoveCameraTo(camera, V2f(-1.0f, -1.0f), to, duration, immediately) {}

MoveCameraTo::MoveCameraTo(Camera2D* camera, const V2f& from, const V2f& to, f32 duration, bool immediately)
    : CameraAction(camera, duration), from(from), to(to), immediately(immediately) {}

void MoveCameraTo::start() {
    FiniteTimeAction::start();
    // The captured position replaces the negative marker, so a later start reuses it instead of
    // reading the camera again, unless the captured x is itself negative.
    if (from.x < 0.0f && camera) from = camera->position;
    if (!targetNode.isNull()) {
        // Read once; the camera does not follow the node afterwards. A node
        // that has gone leaves the camera where it starts.
        Node* node = liveNode(targetNode);
        // Needs from to be settled above: with the node gone both ends are equal and delta becomes
        // zero.
        to = node ? node->worldPosition() : from;
    }
    delta = to - from;
    hasStartValue = true;
}

void MoveCameraTo::update(f32 t) {
    FiniteTimeAction::update(t);
    if (camera) camera->setTargetPosition(from + delta * t, immediately);
}

// The base step returns before update() when dt is zero or negative, so a pinned camera would
// otherwise not be written in such a frame.
void MoveCameraTo::step(f32 dt) {
    FiniteTimeAction::step(dt);
    // Pin the camera also while the game is paused.
    if (immediately && dt < stillStep) update(progressOf(*this));
}

// The clock is left alone, so t still runs towards 1 but now leads to the old start: x from 2 to 6
// with delta 4 becomes 6 to 2 with delta -4.
void MoveCameraTo::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

void MoveCameraTo::reset() {
    FiniteTimeAction::reset();
    // Until a start has run, from may still hold the negative marker, which must not reach the
    // camera as a position.
    if (camera && hasStartValue) camera->setTargetPosition(from, immediately);
}

// ---- ZoomCameraTo ------------------------------------------------------------------

ZoomCameraTo::ZoomCameraTo(Camera2D* camera, bool immediately, f32 duration, f32 to)
    : ZoomCameraTo(camera, immediately, duration, -1.0f, to) {}

ZoomCameraTo::ZoomCameraTo(Camera2D* camera, bool immediately, f32 duration, f32 from, f32 to)
    : CameraAction(camera, duration), from(from), to(to), immediately(immediately) {}

void ZoomCameraTo::start() {
    FiniteTimeAction::start();
    // Taken at the first start rather than at construction, so the tween begins at the zoom the
    // camera has by then.
    if (from < 0.0f && camera) from = camera->zoom;
    delta = to - from;
    hasStartValue = true;
}

void ZoomCameraTo::update(f32 t) {
    FiniteTimeAction::update(t);
    if (camera) camera->setZoom(immediately, from + delta * t);
}

void ZoomCameraTo::step(f32 dt) {
    FiniteTimeAction::step(dt);
    if (immediately && dt < stillStep) update(progressOf(*this));
}

void ZoomCameraTo::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

void ZoomCameraTo::reset() {
    FiniteTimeAction::reset();
    if (camera && hasStartValue) camera->setZoom(immediately, from);
}

// ---- FrameZoomCameraTo -------------------------------------------------------------

FrameZoomCameraTo::FrameZoomCameraTo(Camera2D* camera, const V2f& to, f32 duration)
    : FrameZoomCameraTo(camera, camera ? camera->size : V2f(0.0f, 0.0f), to, duration) {}

FrameZoomCameraTo::FrameZoomCameraTo(Camera2D* camera, const V2f& from, const V2f& to, f32 duration)
    : CameraAction(camera, duration), from(from), to(to) {}

// Unlike the position and zoom tweens, this takes no value from the camera here; from was fixed at
// construction, so a restart begins at the same size.
void FrameZoomCameraTo::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

void FrameZoomCameraTo::update(f32 t) {
    FiniteTimeAction::update(t);
    if (camera) camera->setSize(from + delta * t);
}

void FrameZoomCameraTo::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

// ---- ShakeCamera -------------------------------------------------------------------

ShakeCamera::ShakeCamera(Camera2D* camera, f32 duration, f32 from, f32 to)
    : CameraAction(camera, duration), from(from), to(to) {}

// Reads the strength now, not at start, so changes made to it in between are overwritten by the
// first update. A null camera gives 0.
ShakeCamera::ShakeCamera(Camera2D* camera, f32 duration, f32 to)
    : ShakeCamera(camera, duration, camera ? camera->shakeStrength : 0.0f, to) {}

void ShakeCamera::start() {
    FiniteTimeAction::start();
    delta = to - from;
}

void ShakeCamera::update(f32 t) {
    FiniteTimeAction::update(t);
    if (camera) camera->shakeStrength = from + delta * t;
}

void ShakeCamera::reverse() {
    reversed = !reversed;
    std::swap(from, to);
    delta = to - from;
}

// ---- SetForceSafeFrame -------------------------------------------------------------

SetForceSafeFrame::SetForceSafeFrame(Camera2D* camera, Node* trackerNode, f32 duration, f32 value)
    : CameraAction(camera, duration), trackerNode(handleOf(trackerNode)), value(value) {}

void SetForceSafeFrame::start() {
    FiniteTimeAction::start();
    // Forget the tracker of an earlier run, so that if none is found now, reverse() has nothing to
    // restore.
    tracker = PoolHandle();
    Node* node = liveNode(trackerNode);
    // The first tracker of exactly that type on the node itself.
    auto* found = node ? node->getComponent<CameraTracker>() : nullptr;
    if (!found) return;
    tracker = found->handle();
    // Must be read before the new value is set, or reverse() would have no old value to put back.
    previous = found->forceSafeFrame();
    found->setForceSafeFrame(value);
    found->fadeoutWeight(duration);
}

// Takes effect at once, without waiting for a start, and goes to the tracker that start() changed
// rather than searching the node again. Before any start the handle is null and nothing is
// restored.
void SetForceSafeFrame::reverse() {
    reversed = !reversed;
    if (CameraTracker* found = liveComponent<CameraTracker>(tracker)) found->setForceSafeFrame(previous);
}

} // namespace TUL::Actions
