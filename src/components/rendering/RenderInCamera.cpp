#include "components/rendering/RenderInCamera.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(RenderInCamera, UpdatePhase::FrameAnimation | UpdatePhase::FrameRenderLate)

void RenderInCamera::registerProperties() {}

void RenderInCamera::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        m_savedPosition = V2f(0.0f, 0.0f);
        m_clamped = false;
    }
    Component::onInitStage(def, stage);
}

u32 RenderInCamera::applyActive(bool active) {
    if (!active)
        restore();
    return Component::applyActive(active);
}

void RenderInCamera::release() {
    restore();
    Component::release();
}

void RenderInCamera::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    if (reinit)
        onInitStage(nullptr, 1);
}

Component::Def* RenderInCamera::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RenderInCamera::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void RenderInCamera::update(u32 phase) {
    if (phase == UpdatePhase::FrameAnimation)
        clamp();
    else
        restore();
}

void RenderInCamera::clamp() {
    Node* node = m_node;
    if (!node)
        return;
    const Camera2D* camera = RenderManager::instance().gameCamera();
    if (!camera) {
        // No game camera to stay inside: the node keeps its own position.
        restore();
        return;
    }
    // Render-only frames run this phase without the restoring one: a clamp
    // still in force keeps the position saved before it, so the node's own
    // position is never replaced by a clamped one.
    if (!m_clamped)
        m_savedPosition = node->position();
    const Rect2f rect = node->cameraViewRect(camera);
    const V2f clampedPosition(std::min(rect.maxX, std::max(rect.minX, m_savedPosition.x)),
                              std::min(rect.maxY, std::max(rect.minY, m_savedPosition.y)));
    node->setPosition(clampedPosition);
    m_clamped = true;
}

void RenderInCamera::restore() {
    if (!m_clamped)
        return;
    m_clamped = false;
    if (m_node)
        m_node->setPosition(m_savedPosition);
}

} // namespace TUL
