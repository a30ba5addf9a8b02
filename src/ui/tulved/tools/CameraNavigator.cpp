/*
 * Turns mouse events into camera moves, remembering the last pointer in screen coordinates and
 * converting it through the camera when needed. Pressing may start a drag, and releasing any
 * button ends it. Without a bound camera nothing is moved or zoomed.
 */
#include "ui/tulved/tools/CameraNavigator.h"

#include <algorithm>
#include <cmath>
#include "graphics/Camera2D.h"

namespace TUL {

CameraNavigator::CameraNavigator(bool panning, Camera2D* bound) { setUp(panning, bound); }

void CameraNavigator::setUp(bool panning, Camera2D* bound) {
    camera = bound;
    panningEnabled = panning;
    dragging = false;
    lastPointer = camera ? camera->worldToScreen(camera->position) : V2f(0.0f, 0.0f);
}

void CameraNavigator::onMousePressed(u32 x, u32 y, u32 button) {
    lastPointer = V2f(static_cast<f32>(x), static_cast<f32>(y));
    if (panningEnabled && button == 1) dragging = true;
}

void CameraNavigator::onMouseReleased(u32, u32, u32) { dragging = false; }

void CameraNavigator::onMouseMoved(u32 x, u32 y) {
    if (locked || !camera) return;
    const V2f pointer(static_cast<f32>(x), static_cast<f32>(y));
    const V2f a = camera->screenToWorld(lastPointer);
    const V2f b = camera->screenToWorld(pointer);
    // Kept up to date without a drag too, because the wheel zooms about this point.
    lastPointer = pointer;
    if (panningEnabled && dragging) camera->setTargetPosition(camera->position - (b - a), true);
}

void CameraNavigator::onMouseWheel(i32 delta) {
    if (locked || !camera) return;
    // Read before setZoom, as the conversion depends on the zoom. With f = 0.02 the centre moves
    // 2% of the way towards p, which keeps p nearly still on screen.
    const V2f p = camera->screenToWorld(lastPointer);
    const V2f c = camera->position;
    const f32 f = static_cast<f32>(delta) / 800000.0f;
    camera->setZoom(true, std::clamp((1.0f + f) * camera->zoom, minZoom, maxZoom));
    camera->setTargetPosition(c + f * (p - c), true);
}

V2f CameraNavigator::cameraPosition() const { return camera ? camera->position : V2f(0.0f, 0.0f); }

void CameraNavigator::moveTo(const V2f& position) {
    if (camera) camera->setTargetPosition(position, true);
}

f32 CameraNavigator::zoom() const { return camera ? camera->zoom : 1.0f; }

void CameraNavigator::setVisibleWidth(f32 width) {
    if (!camera || !(width > 0.0f) || !std::isfinite(width)) return;
    // A camera size of 1920 and a width of 960 give zoom 2.
    const f32 zoomed = camera->size.x / width;
    if (!(zoomed > 0.0f) || !std::isfinite(zoomed)) return;
    camera->setZoom(true, zoomed);
}

} // namespace TUL
