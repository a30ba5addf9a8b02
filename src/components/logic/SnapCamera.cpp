/*
 * Writes bounds to the render manager's cameras when the node's trigger is entered and lifts them
 * when it is left. The member limits ties the two handlers together: snapCameras fills it and
 * hands it out, releaseCameras compares it with each camera's bounds to find those to free. Stage
 * 4 calls snapCameras directly when the trigger is already occupied, so the "onEnter" that follows
 * hands out a rectangle a second time.
 */
#include "components/logic/SnapCamera.h"

#include <cfloat>
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SnapCamera, UpdatePhase::None)

void SnapCamera::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, Geometry::Alignment>(ValueType::Geometry, "SnapCamera::Def", "alignment",
                                                               "", true, &Def::alignment, Geometry::Left));
    pm.registerProperty(new Property<SnapCamera, Geometry::Alignment>(
        ValueType::Geometry, "SnapCamera", "alignment", "", true, &SnapCamera::alignment, Geometry::Left));
}

V4f SnapCamera::unlimited() { return V4f(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX); }

template <void (SnapCamera::*Handler)(void*)> void SnapCamera::join(const char* name) {
    joinNodeEvent<SnapCamera, Handler>(this, m_node, name);
}

void SnapCamera::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // An exit that comes before any enter compares with this all-zero rectangle, so cameras
        // with unlimited bounds are left as they are.
        limits = V4f(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (stage == 3) {
        join<&SnapCamera::snapCameras>("onEnter");
        join<&SnapCamera::releaseCameras>("onExit");
    } else if (stage == 4 && m_node) {
        // Takes the first live, unnamed component whose type is exactly Trigger and stops there,
        // whether or not it holds anything; further unnamed triggers of the node are not asked.
        for (Component* component : m_node->components()) {
            if (component->getType() != &Trigger::s_componentType || component->state() == 0 ||
                !component->name().empty())
                continue;
            if (!static_cast<Trigger*>(component)->overlappingNodes().empty()) snapCameras(nullptr);
            break;
        }
    }
}

// The handlers act whether or not the component is active: the trigger
// decides when, and a limit set must be lifted by its exit.
void SnapCamera::snapCameras(void* /*sender*/) {
    // Starts from no limit, so an earlier alignment leaves no side behind. With the node at x =
    // 12, Left sets the right edge to 12 and Right sets the left edge to 12; the other three sides
    // stay unlimited.
    limits = unlimited();
    if (m_node) {
        const f32 x = m_node->pivotWorldPosition().x;
        if (alignment == Geometry::Left)
            limits.z = x;
        else if (alignment == Geometry::Right)
            limits.x = x;
    }
    applyLimits(limits);
}

void SnapCamera::releaseCameras(void* /*sender*/) {
    RenderManager& render = RenderManager::instance();
    const Camera2D* directors = render.directorsCamera();
    for (Camera2D* camera : render.cameraList()) {
        // The exact comparison works because applyLimits copied these same values into the bounds.
        // It uses the stored rectangle, not the node's present x, so a node that has moved since
        // still frees its cameras.
        if (camera && camera != directors && camera->bounds == limits)
            camera->bounds = unlimited();
    }
}

void SnapCamera::applyLimits(const V4f& rect) {
    RenderManager& render = RenderManager::instance();
    const Camera2D* directors = render.directorsCamera();
    for (Camera2D* camera : render.cameraList()) {
        if (camera && camera != directors)
            camera->bounds = rect;
    }
}

void SnapCamera::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    alignment = static_cast<const Def*>(base)->alignment;
    if (reinit)
        onInitStage(nullptr, 1);
}

void SnapCamera::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    static_cast<Def*>(base)->alignment = alignment;
}

Component::Def* SnapCamera::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SnapCamera::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
