/*
 * Gives the GPU simulations their surroundings: a viewport to return to, a place over the force
 * grid, cleared state targets and the return to the binding current before their passes. A
 * simulation takes the viewport first, because clearedTarget needs it to leave the window usable.
 */
#include "components/fluid/GpuSimulationSupport.h"

#include "components/fluid/ForceGridTexture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TUL {

RenderTarget::Rect GpuSimulation::gameViewport() {
    if (const Camera2D* camera = RenderManager::instance().gameCamera())
        return {camera->viewportRect.x, camera->viewportRect.y, camera->viewportRect.z, camera->viewportRect.w};
    static bool reported = false;
    if (!reported)
        TUL_LOG("GPU simulations: no game camera: the passes give back the window's viewport");
    reported = true;
    const V2u window = Camera2D::windowSize();
    return {0, 0, static_cast<i32>(window.x), static_cast<i32>(window.y)};
}

// Both nodes are checked before the first change, so a false result leaves the component's
// position and size as they were. Bounds from -400 to 400 on one axis give a size of 800.
bool GpuSimulation::placeOverGrid(RenderBase2D& component) {
    Node* gridNode = Node::lookup(Symbol(ForceGridTexture::gridNodeName));
    Node* node = component.getNode();
    if (!gridNode || !node)
        return false;
    node->setPosition(gridNode->position());
    node->invalidateTransform();
    node->markTransformChanged(true, true);
    const Rect2f& bounds = gridNode->getWorldBounds();
    component.setSize(V2f(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY));
    return true;
}

std::unique_ptr<RenderTarget> GpuSimulation::clearedTarget(V2i size, const std::string& name, u32 formatCode,
                                                           const RenderTarget::Rect& viewport) {
    auto target = std::make_unique<RenderTarget>(size, 1, name, false, formatCode);
    target->bind({0, 0, size.x, size.y});
    RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 0.0f));
    target->unbindToViewport(viewport);
    return target;
}

// Resetting the record afterwards makes a second restore without a new save do nothing.
void GpuSimulation::SavedBinding::restore() {
    if (target)
        target->bind(rect);
    *this = SavedBinding();
}

} // namespace TUL
