/*
 * Draws the select tool's overlay afresh each frame, taking nothing over from the previous one but
 * the tool's state. Nodes are reached through pool handles that are resolved again on every draw,
 * so a node that has died simply drops out. Node frames use layer bounds taken for the tool's
 * camera, and pivots are put through the same camera's parallax so that both line up on screen.
 * The selection's box is computed here, while the pivot of a multiple selection is read from the
 * stored frame, which has to be current before drawing. The grid pass runs last and reports its
 * line count back to the tool.
 */
#include "ui/tulved/tools/GraphicalEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "ui/tulved/GUIManager.h"
#include "utils/MathUtils.h"

// What the select tool draws each frame: the frames of the nodes, the
// selection's frame with its handles and pivot, the entered group with the
// rest dimmed, the rectangle, the cameras and the grid.

namespace TUL {

namespace {

// The cast turns a negative layer into a huge number, so the one range test rejects both ends; it
// must stay ahead of the two table lookups.
bool graphEdDrawPickable(const Node* node) {
    const u32 layer = static_cast<u32>(node->layer());
    return layer < static_cast<u32>(Layer::count) && Layer::visible[layer] && !Layer::locked[layer];
}

} // namespace

// ---- Drawing ----------------------------------------------------------------

void GraphicalEditor::draw() {
    // Cleared first, so the count reads 0 when the grid is off.
    gridLinesDrawn = 0;
    const color4f selected(1.0f, 1.0f, 0.0f, 0.8f);
    const V2f pixel = camera ? camera->pixelSize() : V2f(0.033f, 0.033f);
    // A filled box: its outline and a fill in half the colour. Through the
    // engine's identity: a glm matrix made from 1 reads as a transform that
    // squashes the box onto a dash.
    auto filledBox = [](const V2f& at, const V2f& half, const color4f& colour) {
        drawCenteredBox(at, half, MathUtils::m23Identity(), colour);
    };
    auto boundsOf = [this](Node* node) {
        const Rect2f b = node->getLayerBounds(camera);
        return std::make_pair(V2f(b.minX, b.minY), V2f(b.maxX, b.maxY));
    };
    Node* parent = currentParentNode();
    if (rectSelecting || showAllFrames) {
        std::vector<Node*> candidates;
        if (parent) parent->getChildren(candidates);
        else candidates = Node::rootNodes();
        // Inside an entered group its children are framed, otherwise the root nodes; those on
        // hidden or locked layers are left out.
        for (Node* node : candidates) {
            if (!Node::get(node->handle()) || !graphEdDrawPickable(node)) continue;
            const auto [min, max] = boundsOf(node);
            drawRect(min, max, color4f(0.0f, 0.0f, 1.0f, 0.6f));
        }
    }
    if (Node* node = Node::get(focus)) {
        const auto [min, max] = boundsOf(node);
        drawRect(min, max, color4f(0.8f, 0.8f, 0.2f, 0.6f));
    }
    if (selection) {
        for (const PoolHandle handle : selection->nodes) {
            Node* node = Node::get(handle);
            // The entered group gets its own grey frame further down, even when it is selected
            // itself.
            if (!node || node == parent) continue;
            const auto [min, max] = boundsOf(node);
            // A selected node whose layer is hidden or locked stays visible as a faint red frame
            // instead of yellow.
            drawRect(min, max, graphEdDrawPickable(node) ? selected : color4f(1.0f, 0.0f, 0.0f, 0.3f));
        }
        if (Node* first = selection->firstNode()) {
            SelectionBounds bounds;
            selection->computeBounds(bounds);
            drawRect(V2f(bounds.minX, bounds.minY), V2f(bounds.maxX, bounds.maxY), selected);
            // Scaled by the pixel size, so handles keep their size on screen at any zoom.
            const V2f half = pixel * 3.0f;
            if (first != parent) {
                for (const V2f& corner : bounds.corners) filledBox(corner, half, selected);
                for (const V2f& centre : bounds.edgeCentres) filledBox(centre, half, selected);
            }
            const u32 layer = static_cast<u32>(first->layer());
            // A single node shows its own pivot; several share the stored one, shifted by the
            // first node's layer.
            V2f pivot = selection->count() == 1 ? first->pivotWorldPosition() : frame.pivot;
            if (camera) pivot = camera->applyParallax(pivot, layer);
            filledBox(pivot, half, color4f(1.0f, 1.0f, 0.0f, 0.8f));
            if (dragMode == 2) {
                // The circle reaches the corner farthest from the pivot: for a 4 by 3 box with the
                // pivot on one corner the radius is 5.
                f32 radius = 0.0f;
                for (const V2f& corner : bounds.corners) radius = std::max(radius, std::hypot(corner.x - pivot.x, corner.y - pivot.y));
                drawCircle(pivot, selected, false, V2f(0.0f, 0.0f), 52, radius, 7.0f);
            }
        }
    }
    if (parent) {
        const auto [min, max] = boundsOf(parent);
        drawRect(min, max, color4f(0.5f, 0.5f, 0.5f, 0.6f));
        // The rest of the scene dimmed around the entered group.
        drawFrame(V4f(-10000.0f, -10000.0f, 10000.0f, 10000.0f), V4f(min.x, min.y, max.x, max.y),
                  color4f(0.3f, 0.3f, 0.3f, 0.7f));
        // With a live selection the pivot box was already drawn above, so the group's own pivot
        // shows only without one.
        if (!selection || !selection->firstNode()) {
            V2f pivot = parent->pivotWorldPosition();
            if (camera) pivot = camera->applyParallax(pivot, static_cast<u32>(parent->layer()));
            filledBox(pivot, pixel * (dragMode == 5 ? 6.0f : 3.0f), color4f(1.0f, 1.0f, 0.0f, 0.8f));
        }
    }
    if (rectSelecting && camera) {
        const V2f a = camera->screenToWorld(pressScreen), b = camera->screenToWorld(currentScreen);
        // The drag may run in any direction: a press at world (5, 2) released towards (1, 6) gives
        // the corners (1, 2) and (5, 6).
        drawRect(V2f(std::min(a.x, b.x), std::min(a.y, b.y)), V2f(std::max(a.x, b.x), std::max(a.y, b.y)),
                 color4f(1.0f, 0.3f, 0.3f, 0.6f));
    }
    RenderManager& render = RenderManager::instance();
    if (const Camera2D* game = render.camera(Symbol("camera1"))) {
        // Left, bottom, right, top.
        const V4f& b = game->bounds;
        const V2f points[4] = {V2f(b.x, b.y), V2f(b.z, b.y), V2f(b.z, b.w), V2f(b.x, b.w)};
        drawPolyline(points, 4, color4f(1.0f, 0.0f, 1.0f, 1.0f), true, false, V2f(0.0f, 0.0f));
    }
    const Camera2D* editorCamera = render.directorsCamera();
    for (const auto& [name, registered] : render.camerasByNameMap()) {
        const Camera2D* other = registered.get();
        if (!other || other == editorCamera) continue;
        const V4f& v = other->viewBounds;
        drawRect(V2f(v.x, v.y), V2f(v.z, v.w), color4f(0.8f, 0.3f, 0.3f, 0.8f));
    }
    if (GUIManager::instance().showGrid) gridLinesDrawn = drawGrid(camera);
}

u32 GraphicalEditor::drawGrid(const Camera2D* camera) {
    GUIManager& gui = GUIManager::instance();
    const V2f step = gridStep();
    u32 drawn = 0;
    // A zero step would make the line counts below infinite and the loops endless, so the step is
    // tested before any division.
    if (!camera || !gridUsable(step)) return drawn;
    const V2u window = Camera2D::windowSize();
    const V2f c0 = camera->screenToWorld(V2f(0.0f, 0.0f));
    const V2f c1 = camera->screenToWorld(V2f(static_cast<f32>(window.x), static_cast<f32>(window.y)));
    const f32 x0 = std::min(c0.x, c1.x), x1 = std::max(c0.x, c1.x);
    const f32 y0 = std::min(c0.y, c1.y), y1 = std::max(c0.y, c1.y);
    // The index counts steps from the world origin, not from the view's edge, so the stronger
    // lines stay in place while the camera pans. Negative indices work too, as -20 % 10 is 0.
    auto lineColour = [&gui](i64 index) {
        color4f colour = gui.gridcolor;
        if (index % 10 == 0) colour.a = std::min(1.0f, colour.a * 2.0f);
        return colour;
    };
    // With y0 = -3.2, y1 = 2.4 and a step of 1, startY is -3 and n runs from 0 to 5, giving lines
    // at -3 to 2.
    const i64 startY = static_cast<i64>(std::round(y0 / step.y));
    for (i64 n = 0; static_cast<f32>(n) < (y1 - y0) / step.y; ++n, ++drawn) {
        const f32 y = static_cast<f32>(startY) * step.y + static_cast<f32>(n) * step.y;
        drawLine(V2f(x0, y), V2f(x1, y), lineColour(n + startY));
    }
    const i64 startX = static_cast<i64>(std::round(x0 / step.x));
    for (i64 n = 0; static_cast<f32>(n) < (x1 - x0) / step.x; ++n, ++drawn) {
        const f32 x = static_cast<f32>(startX) * step.x + static_cast<f32>(n) * step.x;
        drawLine(V2f(x, y0), V2f(x, y1), lineColour(n + startX));
    }
    return drawn;
}

} // namespace TUL
