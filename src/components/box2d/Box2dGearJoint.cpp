/*
 * Makes a gear joint out of two joints found through the nodes of its bodies, rather than out of
 * the bodies alone. Stage 4 calls createJoint, which looks up the coupled joints and keeps only
 * their handles; makeJoint of the base then calls back into prepareDef, which turns the handles
 * into Box2D pointers at the last moment. Both steps test the same conditions, because a coupled
 * joint may go in between.
 */
#include "components/box2d/Box2dGearJoint.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

namespace {

using G = Box2dGearJoint;

// The hinge of the body's node, or else its slider.
Box2dJoint* coupledJointOf(const Box2dBody* body) {
    Node* node = body ? body->getNode() : nullptr;
    if (!node) return nullptr;
    if (auto* hinge = node->getComponent<Box2dRevoluteJoint>()) return hinge;
    return node->getComponent<Box2dPrismaticJoint>();
}

} // namespace

void Box2dGearJoint::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<G::Def, f32>(ValueType::F32, "Box2dGearJoint::Def", "ratio", "", true, &G::Def::ratio, 1.0f));
    pm.registerProperty(
        new RwProperty<G, f32, &G::ratio, &G::setRatio>(ValueType::F32, "Box2dGearJoint", "ratio", "", true, 1.0f));
}

void Box2dGearJoint::onInitStage(const Component::Def* def, u32 stage) {
    Box2dJointKind::onInitStage(def, stage);
    if (stage == 0) {
        // Set after the base's stage 0, which turns it on: a name given for body B wins over the
        // body of the gear's own node, which serves only when the name is empty.
        m_bodyBFromOwnNode = false;
        m_first = PoolHandle();
        m_second = PoolHandle();
    } else if (stage == 1) {
        // Body A is always found by name.
        attachToParent = false;
    } else if (stage == 4) {
        if (autoCreate && !isDestroyed) createJoint(true);
    }
}

void Box2dGearJoint::release() {
    Box2dJointKind::release();
    m_first = PoolHandle();
    m_second = PoolHandle();
}

void Box2dGearJoint::readDef(const Component::Def* def, bool reinit) {
    Box2dJoint::readDef(def, false);
    setRatio(static_cast<const Def*>(def)->ratio);
    // Stage 1 has to follow the read, since the Def may have switched attachToParent on again.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dGearJoint::writeDef(Component::Def* def) const {
    Box2dJoint::writeDef(def);
    static_cast<Def*>(def)->ratio = m_def.ratio;
}

Component::Def* Box2dGearJoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dGearJoint::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

void Box2dGearJoint::setRatio(f32 ratio) {
    m_def.ratio = ratio;
    // Without a live joint the ratio waits in the definition, which prepareDef copies at the next
    // creation.
    if (m_joint) m_joint->SetRatio(ratio);
}

Box2dJoint* Box2dGearJoint::firstJoint() const { return liveJointOf(m_first); }
Box2dJoint* Box2dGearJoint::secondJoint() const { return liveJointOf(m_second); }

void Box2dGearJoint::createJoint(bool configure) {
    // The coupled joints are made at stage 3.
    if (initStage() != 4 || m_joint || deferCreation(configure)) return;
    Box2dBody* a = bodyAComponent();
    Box2dBody* b = bodyBComponent();
    if (!a || !b) return;
    Box2dJoint* first = coupledJointOf(a);
    Box2dJoint* second = coupledJointOf(b);
    if (!first || !second || !first->joint() || !second->joint()) return;
    m_first = first->handle();
    m_second = second->handle();
    // False keeps the world body from standing in for body A: a gear needs a joint on the node of
    // each body.
    if (!resolveBodiesForCreation(false)) return;
    makeJoint();
}

const b2JointDef* Box2dGearJoint::prepareDef(b2JointDef& def) {
    // Taken at the moment of creation: the coupled joints may have gone
    // while the creation waited for the world's step to end.
    Box2dJoint* first = firstJoint();
    Box2dJoint* second = secondJoint();
    // One joint coupled with itself is refused too; on null, makeJoint adds nothing to the world.
    if (!first || !second || !first->joint() || !second->joint() || first->joint() == second->joint()) return nullptr;
    // A copy holds the joint pointers, so the kept definition never does.
    m_made = static_cast<const b2GearJointDef&>(def);
    m_made.joint1 = first->joint();
    m_made.joint2 = second->joint();
    return &m_made;
}

} // namespace TUL
