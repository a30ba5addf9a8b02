#pragma once
// STAND-IN for the joint components until they land: only what the
// physics world and its listener use. It holds its b2Joint, made through
// the adapter, and hears when Box2D destroys it together with a body.
#include "componentsystem/Component.h"
#include "components/box2d/Box2dAdapter.h"

namespace TUL {

class Box2dBody;

class Box2dJoint : public Component {
    TUL_COMPONENT(Box2dJoint, Component)
public:
    Box2dJoint() : Component(&s_componentType) {}

    void release() override;

    // Makes the joint between the bodies of a and b.
    void create(Box2dBody* a, Box2dBody* b, Box2dAdapter::JointMaker make);
    b2Joint* joint() const { return m_joint; }
    // Only the adapter sets it.
    void attachJoint(b2Joint* joint) { m_joint = joint; }
    // Box2D destroyed the joint with one of its bodies: forget it and,
    // unless the scene is being unloaded, send "jointDestroyed" on the node
    // with the component as payload.
    void jointGoodbye();

private:
    b2Joint* m_joint = nullptr;
};

} // namespace TUL
