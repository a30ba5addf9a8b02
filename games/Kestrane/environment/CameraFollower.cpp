#include "Kestrane/environment/CameraFollower.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CameraFollower, UpdatePhase::FrameRender)

void CameraFollower::registerProperties() {
    const PropertyRegistrar<Def> defs{"CameraFollower::Def"};
    defs.field<V2f>(ValueType::Vec2f, "offset", "", &Def::offset, V2f(0.0f, 10.0f));
    using C = CameraFollower;
    const PropertyRegistrar<C> live{"CameraFollower"};
    live.ro<V2f, &C::getCameraPosition>(ValueType::Vec2f, "getCameraPosition");
    live.ro<V2f, &C::getCurrentPosition>(ValueType::Vec2f, "getCurrentPosition");
    live.field<V2f>(ValueType::Vec2f, "offset", "", &C::offset, V2f(0.0f, 10.0f));
}

void CameraFollower::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    m_camera = RenderManager::instance().gameCamera();
    if (!m_camera) {
        TUL_LOG_ERROR("CameraFollower on '%s': there is no camera \"camera1\" to follow; it stays where it is",
                      m_node ? m_node->fullName().c_str() : "");
        applyActive(false);
        return;
    }
    m_followedPosition = m_camera->position;
    applyActive(true);
}

void CameraFollower::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    offset = static_cast<const Def*>(base)->offset;
    if (reinit) onInitStage(nullptr, 1);
}

void CameraFollower::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->offset = offset;
}

Component::Def* CameraFollower::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CameraFollower::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

V2f CameraFollower::getCurrentPosition() const { return m_node ? m_node->position() : V2f(0.0f, 0.0f); }

Camera2D* CameraFollower::followedCamera() const {
    // The render manager owns its cameras by name: one replaced under
    // "camera1" or cleared with the level is deleted.
    if (!m_camera || RenderManager::instance().gameCamera() != m_camera) return nullptr;
    return m_camera;
}

void CameraFollower::update(u32 phase) {
    if (phase != UpdatePhase::FrameRender || !m_node) return;
    Camera2D* camera = followedCamera();
    if (!camera) return;
    const V2f p = camera->position + offset;
    m_followedPosition = p;
    m_node->setPosition(p);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

} // namespace TulvarGames
