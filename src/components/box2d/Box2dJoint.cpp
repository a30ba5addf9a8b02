#include "components/box2d/Box2dJoint.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dJoint, UpdatePhase::None)

void Box2dJoint::registerProperties() {}

void Box2dJoint::release() {
    if (m_joint) Box2dAdapter::destroyJoint(m_joint);
    m_joint = nullptr;
    Component::release();
}

void Box2dJoint::create(Box2dBody* a, Box2dBody* b, Box2dAdapter::JointMaker make) {
    Box2dAdapter::createJoint(this, a, b, std::move(make));
}

void Box2dJoint::jointGoodbye() {
    m_joint = nullptr;
    if (SceneState::loadState() == SceneState::Unloading || !m_node) return;
    EventManager::instance().send(m_node, "jointDestroyed", this);
}

} // namespace TUL
