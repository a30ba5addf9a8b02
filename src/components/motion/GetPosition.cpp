/*
 * Answers position reads from the node's physics body when there is one and from the node itself
 * otherwise. The body is looked up once, at init stage 2, and kept as a handle; position() checks
 * that handle at each read, and the x and y properties go through the same method, so all three
 * agree.
 */
#include "components/motion/GetPosition.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GetPosition, UpdatePhase::None)

void GetPosition::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* hint = " readonly=true ";
    pm.registerProperty(
        new RoProperty<GetPosition, V2f, &GetPosition::position>(ValueType::Vec2f, "GetPosition", "position", hint, false));
    pm.registerProperty(new RoProperty<GetPosition, f32, &GetPosition::positionX>(ValueType::F32, "GetPosition",
                                                                                  "positionX", hint, false));
    pm.registerProperty(new RoProperty<GetPosition, f32, &GetPosition::positionY>(ValueType::F32, "GetPosition",
                                                                                  "positionY", hint, false));
}

void GetPosition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = PoolHandle();
    } else if (stage == 2) {
        // A body added to the node after this stage is not noticed until stage 2 runs again; reads
        // use the node's own position meanwhile.
        const Box2dBody* body = bodyOf(m_node);
        m_body = body ? body->handle() : PoolHandle();
    }
}

Component::Def* GetPosition::createDef() const {
    auto* def = new Component::Def();
    writeDef(def);
    return def;
}

const Component::Def* GetPosition::defaultDef() const {
    // One shared instance, made at the first call and kept for the life of the program; callers
    // must not delete it.
    static const Component::Def* defaults = new Component::Def();
    return defaults;
}

V2f GetPosition::position() const {
    // A freed slot keeps its serial until it is reused: a body that is gone
    // has state 0 and no node.
    if (!m_body.isNull())
        if (const auto* body = static_cast<const Box2dBody*>(
                ComponentManager::getComponentIfValid(Box2dBody::s_componentType.id, m_body)))
            if (body->state() != 0 && body->getNode() == m_node)
                return body->position();
    // Without a node the answer is the origin rather than a null access.
    return m_node ? m_node->position() : V2f(0.0f, 0.0f);
}

} // namespace TUL
