/*
 * Keeps a rope as a Box2D distance joint and, when self-configuring, works out its far body,
 * anchors and length from the hinges that start at its own node. Settings flow from the definition
 * through setMaxLength() into m_def, and prepareDef() turns m_def into the Box2D definition when a
 * joint is made. A self-configuring rope stays without a joint until stage 4, because it reads the
 * joints of the hinges. Once a joint exists, update() compares it with the two rip limits and
 * rip() tells both ends.
 */
#include "components/box2d/Box2dRopeJoint.h"

#include <set>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

namespace {

using Box2dRopeJointJ = Box2dRopeJoint;
const PropertyRegistrar<Box2dRopeJointJ::Def> box2dRopeJointDefs{"Box2dRopeJoint::Def"};
const PropertyRegistrar<Box2dRopeJointJ> box2dRopeJointProps{"Box2dRopeJoint"};



Box2dBody* box2dRopeJointBodyComponent(b2Body* body) {
    return body ? reinterpret_cast<Box2dBody*>(body->GetUserData().pointer) : nullptr;
}

} // namespace

void Box2dRopeJoint::registerProperties() {
    using D = Def;
    box2dRopeJointDefs.field<f32>(ValueType::F32, "stretchFactor", "", &D::stretchFactor, 1.0f);
    box2dRopeJointDefs.field<f32>(ValueType::F32, "ripStretchFactor", "", &D::ripStretchFactor, 0.0f);
    box2dRopeJointDefs.field<f32>(ValueType::F32, "ripReactionForce", "", &D::ripReactionForce, 0.0f);
    box2dRopeJointDefs.field<f32>(ValueType::F32, "maxLength", "", &D::maxLength, 1.0f);
    box2dRopeJointDefs.field<bool>(ValueType::Bool, "autoConfigure", "", &D::autoConfigure, true);
    box2dRopeJointProps.field<f32>(ValueType::F32, "stretchFactor", "", &Box2dRopeJointJ::stretchFactor, 1.0f);
    box2dRopeJointProps.field<f32>(ValueType::F32, "ripStretchFactor", "", &Box2dRopeJointJ::ripStretchFactor, 0.0f);
    box2dRopeJointProps.field<f32>(ValueType::F32, "ripReactionForce", "", &Box2dRopeJointJ::ripReactionForce, 0.0f);
    // Goes through the setter so that an edit reaches a live joint. The stretch factor is a bare
    // field: a new value takes effect with the next setMaxLength().
    box2dRopeJointProps.rw<f32, &Box2dRopeJointJ::maxLength, &Box2dRopeJointJ::setMaxLength>(ValueType::F32, "maxLength", "", 1.0f);
    box2dRopeJointProps.field<bool>(ValueType::Bool, "autoConfigure", "", &Box2dRopeJointJ::autoConfigure, true);
}

void Box2dRopeJoint::onInitStage(const Component::Def* def, u32 stage) {
    Box2dAnchoredJointKind::onInitStage(def, stage);
    if (stage == 0) {
        m_bodyBFromOwnNode = false;
    } else if (stage == 1) {
        // Body A will come from the chain, so the parent must not be taken for it.
        if (autoConfigure) attachToParent = false;
    } else if (stage == 4) {
        if (autoConfigure) configureFromChain();
    }
}

void Box2dRopeJoint::release() {
    Box2dAnchoredJointKind::release();
    m_maxLength = 0.0f;
    stretchFactor = 1.0f;
    ripStretchFactor = 0.0f;
    ripReactionForce = 0.0f;
    autoConfigure = true;
}

// The stretch factor has to be read before setMaxLength(), which multiplies by it. The base gets
// false so that re-initialisation runs once, at the end, with the whole definition read.
void Box2dRopeJoint::readDef(const Component::Def* def, bool reinit) {
    Box2dJoint::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    stretchFactor = d->stretchFactor;
    ripStretchFactor = d->ripStretchFactor;
    ripReactionForce = d->ripReactionForce;
    setMaxLength(d->maxLength);
    autoConfigure = d->autoConfigure;
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dRopeJoint::writeDef(Component::Def* def) const {
    Box2dJoint::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->stretchFactor = stretchFactor;
    // As given: a saved rope must not grow by its stretch factor at every
    // load.
    d->maxLength = m_maxLength;
    d->ripStretchFactor = ripStretchFactor;
    d->ripReactionForce = ripReactionForce;
    d->autoConfigure = autoConfigure;
}

Component::Def* Box2dRopeJoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dRopeJoint::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

// Length 4 with stretch factor 1.5 and a physics scale of 0.1 gives Box2D 0.6, while maxLength()
// still answers 4.
void Box2dRopeJoint::setMaxLength(f32 length) {
    m_maxLength = length;
    m_def.maxLength = length * stretchFactor * Box2dManager::physicsScale();
    if (m_joint) {
        // Open the range first: Box2D clamps the upper limit against the
        // lower one.
        m_joint->SetMinLength(0.0f);
        m_joint->SetMaxLength(m_def.maxLength);
        m_joint->SetLength(m_def.maxLength);
    }
}

void Box2dRopeJoint::createJoint(bool configure) {
    if (joint()) return;
    // Before stage 4 the chain has not been measured, so a joint made now would get the wrong
    // body, anchors and length.
    if (autoConfigure && initStage() != 4) return;
    if (deferCreation(configure)) return;
    if (!resolveBodiesForCreation(attachToWorld)) return;
    makeJoint();
}

// Bodies and the collide flag come from the caller's definition, anchors and length from m_def.
// The result is a member because the returned pointer must outlive this call.
const b2JointDef* Box2dRopeJoint::prepareDef(b2JointDef& def) {
    // A distance joint with only an upper limit holds like a rope.
    m_made = b2DistanceJointDef();
    m_made.bodyA = def.bodyA;
    m_made.bodyB = def.bodyB;
    m_made.collideConnected = def.collideConnected;
    m_made.localAnchorA = m_def.localAnchorA;
    m_made.localAnchorB = m_def.localAnchorB;
    m_made.length = m_def.maxLength;
    m_made.minLength = 0.0f;
    m_made.maxLength = m_def.maxLength;
    // With no stiffness and a minimum below the maximum, Box2D leaves the distance free until the
    // maximum is reached.
    m_made.stiffness = 0.0f;
    m_made.damping = 0.0f;
    return &m_made;
}

void Box2dRopeJoint::mirror(bool horizontal, bool mirrorAnchorA, bool /*mirrorAnchorB*/, bool /*mirrorAngles*/) {
    mirrorAnchors(horizontal, mirrorAnchorA, true);
    // A distance joint copies its anchors at creation and has no setter for them, so a live one
    // must be made again.
    if (m_joint) rebuild(false);
}

// Walks from hinge to hinge through body A and adds up the gaps between their anchors. Hinges at
// (0,0), (0,-2) and (0,-5) add 0, 2 and 3: length 5, anchor A at (0,-5), body A that of the third
// hinge.
void Box2dRopeJoint::configureFromChain() {
    if (!m_node) return;
    auto* hinge = m_node->getComponent<Box2dRevoluteJoint>();
    if (!hinge || !hinge->joint()) return;
    V2f point = hinge->anchorAWorld();
    f32 length = 0.0f;
    Box2dBody* end = nullptr;
    // A chain that leads back to a link already passed ends there.
    std::set<const Box2dBody*> visited;
    visited.insert(m_node->getComponent<Box2dBody>());
    while (hinge) {
        end = box2dRopeJointBodyComponent(hinge->joint()->GetBodyA());
        const V2f next = hinge->anchorAWorld();
        length += glm::length(next - point);
        point = next;
        if (!end || !visited.insert(end).second) break;
        Node* endNode = end->getNode();
        hinge = endNode ? endNode->getComponent<Box2dRevoluteJoint>() : nullptr;
        if (hinge && !hinge->joint()) hinge = nullptr;
    }
    // A hinge whose body A has no Box2dBody behind it ends the walk with null, and the rope stays
    // unconfigured.
    if (!end) return;
    setBodyAFromBody(end);
    setMaxLength(length);
    const V2f scale = m_node->worldScale();
    m_anchorBInWorld = false;
    // Anchor B is the node's own pivot in scaled local units: pivot (0.5, 2) at scale (2, 1) gives
    // (1, 2).
    setAnchorB(V2f(m_node->pivot().x * scale.x, m_node->pivot().y * scale.y));
    m_anchorAInWorld = true;
    setAnchorA(point);
    if (autoCreate && !isDestroyed) createJoint(true);
}

void Box2dRopeJoint::update(u32 /*phase*/) {
    if (ripStretchFactor > 0.0f && m_joint) {
        // Measured between the body origins, not the anchors. The joint's maximum already holds
        // the stretch factor: 0.6 with ripStretchFactor 1.5 rips beyond 0.9.
        const f32 distance = b2Distance(m_joint->GetBodyA()->GetPosition(), m_joint->GetBodyB()->GetPosition());
        if (m_joint->GetMaxLength() * ripStretchFactor < distance) rip();
    }
    // The joint is tested again because a listener of the first rip may have destroyed it.
    if (ripReactionForce > 0.0f && m_joint && reactionForceLen() > ripReactionForce) rip();
}

// Needs a live joint, which both calls in update() check. The joint is left in place, so the event
// repeats at later steps while a limit stays exceeded.
void Box2dRopeJoint::rip() {
    Box2dBody* b = box2dRopeJointBodyComponent(m_joint->GetBodyB());
    Box2dBody* a = box2dRopeJointBodyComponent(m_joint->GetBodyA());
    EventManager& events = EventManager::instance();
    // Both ends are known before the first listener may destroy the rope.
    const PoolHandle aHandle = a ? a->handle() : PoolHandle();
    events.send(m_node, "ropeRip", b);
    a = Box2dBody::fromHandle(aHandle);
    if (a && a->getNode()) events.send(a->getNode(), "ropeRip", a);
}

} // namespace TUL
