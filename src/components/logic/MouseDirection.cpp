/*
 * Keeps a pixel offset from the node, `direction`, up to date with the mouse and derives target
 * points from it. The FrameLogic phase changes the offset through follow(); the FrameRender phase
 * only reads it, to draw the line. The two target getters store nothing: they work out the point
 * from the node and camera at each call.
 */
#include "components/logic/MouseDirection.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MouseDirection, UpdatePhase::FrameLogic | UpdatePhase::FrameRender)

void MouseDirection::registerProperties() {
    const PropertyRegistrar<Def> defs{"MouseDirection::Def"};
    defs.field<bool>(ValueType::Bool, "relative", "", &Def::relative, false);
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<f32>(ValueType::F32, "maxDistance", "", &Def::maxDistance, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "direction", "", &Def::direction, V2f(0.0f, 0.0f), false);

    using M = MouseDirection;
    const PropertyRegistrar<M> own{"MouseDirection"};
    own.field<bool>(ValueType::Bool, "relative", "", &M::relative, false);
    own.field<bool>(ValueType::Bool, "visible", "", &M::visible, false);
    own.field<f32>(ValueType::F32, "maxDistance", "", &M::maxDistance, 0.0f);
    own.field<V2f>(ValueType::Vec2f, "direction", "", &M::direction, V2f(0.0f, 0.0f), false);
    own.ro<V2f, &M::targetPosition>(ValueType::Vec2f, "targetPosition");
    own.ro<V2f, &M::targetPositionUI>(ValueType::Vec2f, "targetPositionUI");
}

void MouseDirection::update(u32 phase) {
    if (phase == UpdatePhase::FrameLogic) {
        follow();
    } else if (phase == UpdatePhase::FrameRender && visible && m_node) {
        drawLine(m_node->worldPosition(), targetPosition(), color4f(1.0f, 0.0f, 0.0f, 1.0f));
    }
}

void MouseDirection::follow() {
    // While the engine clock is paused the direction stays as it was, and mouse motion in that
    // time is not added to the relative stick.
    if (MotionClock::engine().isPaused())
        return;
    const InputManager& input = InputManager::instance();
    if (relative) {
        const V2i motion = input.mouseMotion();
        // Motion adds up from frame to frame and nothing pulls the stick back to zero; only
        // maxDistance bounds it.
        direction += V2f(static_cast<f32>(motion.x), static_cast<f32>(motion.y));
    } else {
        const Camera2D* camera = RenderManager::instance().gameCamera();
        if (!camera || !m_node)
            return;
        const V2f s = camera->worldToScreen(m_node->worldPosition());
        const V2i mouse = input.mousePosition();
        // With the pointer at (400, 300) and the node on screen at (350, 320), the direction is
        // (50, -20).
        direction = V2f(static_cast<f32>(mouse.x) - s.x, static_cast<f32>(mouse.y) - s.y);
    }
    if (maxDistance > 0.0f) {
        const f32 squared = direction.x * direction.x + direction.y * direction.y;
        // Comparing squares saves the root while within the cap, and a length past a positive cap
        // can't be zero in the division. With a cap of 50, (60, 80) has length 100 and becomes
        // (30, 40). The shortened value is stored, so in relative mode the excess is lost and
        // moving back takes effect at once.
        if (squared > maxDistance * maxDistance) {
            const f32 length = std::sqrt(squared);
            direction = direction / length * maxDistance;
        }
    }
}

V2f MouseDirection::targetPosition() const {
    if (!m_node)
        return V2f(0.0f, 0.0f);
    const V2f world = m_node->worldPosition();
    const Camera2D* camera = RenderManager::instance().gameCamera();
    if (!camera)
        return world;
    // The direction is in screen pixels, so it is added in screen space and the sum is converted
    // back; adding it to the world position would ignore the camera's transform.
    return camera->screenToWorld(camera->worldToScreen(world) + direction);
}

V2f MouseDirection::targetPositionUI() const {
    if (!m_node)
        return V2f(0.0f, 0.0f);
    const V2f world = m_node->worldPosition();
    const Camera2D* camera = RenderManager::instance().gameCamera();
    if (!camera)
        return world;
    return camera->worldToUi(world) + direction;
}

void MouseDirection::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    relative = def.relative;
    visible = def.visible;
    maxDistance = def.maxDistance;
    // In relative mode this is where the stick starts; in absolute mode the next follow() that
    // finds a camera and a node replaces it.
    direction = def.direction;
    if (reinit)
        onInitStage(nullptr, 1);
}

void MouseDirection::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.relative = relative;
    def.visible = visible;
    def.maxDistance = maxDistance;
    def.direction = direction;
}

Component::Def* MouseDirection::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MouseDirection::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
