/*
 * Ties the bodies of two nodes together with one Box2D joint and carries it through set-up, edits,
 * rebuilds and destruction; the kinds supply the definition and the live pointer through jointDef,
 * prepareDef, joint and setJoint. Creation goes from createJoint through resolveBodiesForCreation
 * and configureAnchors to makeJoint, where the adapter makes the b2Joint. Destruction goes from
 * destroyJoint through loseJoint to detachJoint, and takes dependent gears first. Bodies are held
 * by handle and looked up again at each use, while m_destroySerial lets a destruction cancel a
 * creation that still waits.
 */
#include "components/box2d/Box2dJoint.h"

#include <algorithm>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dGearJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// The six records register in this order: the base, then the kinds.
TUL_REGISTER_ABSTRACT_COMPONENT(Box2dJoint)
TUL_REGISTER_COMPONENT(Box2dRevoluteJoint, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Box2dPrismaticJoint, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Box2dDistanceJoint, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Box2dRopeJoint, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(Box2dGearJoint, UpdatePhase::None)

namespace {
const PropertyRegistrar<Box2dJoint::Def> box2dJointDefs{"Box2dJoint::Def"};
const PropertyRegistrar<Box2dJoint> box2dJointProps{"Box2dJoint"};


Box2dBody* box2dJointBodyOf(Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }

} // namespace

void Box2dJoint::registerProperties() {
    using D = Def;
    box2dJointDefs.field<Symbol>(ValueType::ObjectName, "bodyA", "", &D::bodyA, Symbol());
    box2dJointDefs.field<Symbol>(ValueType::ObjectName, "bodyB", "", &D::bodyB, Symbol());
    box2dJointDefs.field<V2f>(ValueType::Vec2f, "anchorA", "visible=false", &D::anchorA, V2f(0.0f, 0.0f));
    box2dJointDefs.field<V2f>(ValueType::Vec2f, "anchorB", "visible=false", &D::anchorB, V2f(0.0f, 0.0f));
    box2dJointDefs.field<bool>(ValueType::Bool, "collideConnected", "", &D::collideConnected, false);
    box2dJointDefs.field<bool>(ValueType::Bool, "autoCreate", "visible=false", &D::autoCreate, true);
    box2dJointDefs.field<bool>(ValueType::Bool, "isDestroyed", "visible=false", &D::isDestroyed, false);
    box2dJointDefs.field<bool>(ValueType::Bool, "attachToParent", "", &D::attachToParent, true);
    box2dJointDefs.field<bool>(ValueType::Bool, "attachToWorld", "", &D::attachToWorld, true);
    box2dJointDefs.field<Symbol>(ValueType::ObjectName, "anchorNode", "", &D::anchorNode, Symbol());
    box2dJointDefs.field<f32>(ValueType::F32, "maxMotorForce", "precision=5 min=0 step=0.01", &D::maxMotorForce, 0.0f);

    using J = Box2dJoint;
    // Body names, anchors, collideConnected and the motor force go through setters, which keep
    // handles and the Box2D definition in line. The plain flags below are only stored and are read
    // at the next stage 3 or creation.
    box2dJointProps.rw<Symbol, &J::bodyA, &J::setBodyA>(ValueType::ObjectName, "bodyA", "", Symbol());
    box2dJointProps.rw<Symbol, &J::bodyB, &J::setBodyB>(ValueType::ObjectName, "bodyB", "", Symbol());
    box2dJointProps.rw<V2f, &J::anchorA, &J::setAnchorA>(ValueType::Vec2f, "anchorA", "visible=false", V2f(0.0f, 0.0f));
    box2dJointProps.rw<V2f, &J::anchorB, &J::setAnchorB>(ValueType::Vec2f, "anchorB", "visible=false", V2f(0.0f, 0.0f));
    box2dJointProps.rw<bool, &J::collideConnected, &J::setCollideConnected>(ValueType::Bool, "collideConnected", "", false);
    box2dJointProps.field<bool>(ValueType::Bool, "autoCreate", "visible=false", &J::autoCreate, true);
    box2dJointProps.field<bool>(ValueType::Bool, "isDestroyed", "visible=false", &J::isDestroyed, false);
    box2dJointProps.field<bool>(ValueType::Bool, "attachToParent", "", &J::attachToParent, true);
    box2dJointProps.field<bool>(ValueType::Bool, "attachToWorld", "", &J::attachToWorld, true);
    box2dJointProps.field<Symbol>(ValueType::ObjectName, "anchorNode", "", &J::anchorNode, Symbol());
    box2dJointProps.rw<f32, &J::maxMotorForce, &J::setSavedMaxMotorForce>(ValueType::F32, "maxMotorForce",
                                                                  "precision=5 min=0 step=0.01", 0.0f);
    box2dJointProps.ro<f32, &J::reactionTorque>(ValueType::F32, "reactionTorque");
    box2dJointProps.ro<f32, &J::reactionForceLen>(ValueType::F32, "reactionForceLen");
    box2dJointProps.ro<f32, &J::jointSpeed>(ValueType::F32, "jointSpeed");
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<J, &J::recreateCallback>("Box2dJoint", "recreate", ""));
    pm.registerProperty(new CallbackProperty<J, &J::destroy>("Box2dJoint", "destroy", ""));
}

// ---- Set-up ------------------------------------------------------------------------

void Box2dJoint::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled component starts clean.
        m_bodyAHandle = PoolHandle();
        m_bodyBHandle = PoolHandle();
        m_bodyAName = Symbol();
        m_bodyBName = Symbol();
        autoCreate = true;
        isDestroyed = false;
        attachToParent = true;
        attachToWorld = true;
        anchorNode = Symbol();
        m_sharedAnchor = false;
        m_bodyBFromOwnNode = true;
        m_anchorAInWorld = false;
        m_anchorBInWorld = false;
    } else if (stage == 2) {
        // A kind that clears m_bodyBFromOwnNode in stage 0 keeps a name it was given; with an
        // empty name it still falls back on its own node's body.
        if (Box2dBody* own = box2dJointBodyOf(m_node); own && (m_bodyBName.empty() || m_bodyBFromOwnNode))
            setBodyBFromBody(own);
        connectSaveEvents();
    } else if (stage == 3) {
        // A kind whose body B is always its own node's keeps it, whatever
        // the node's name resolves to.
        Box2dBody* own = box2dJointBodyOf(m_node);
        if (m_bodyBFromOwnNode && own)
            setBodyBFromBody(own);
        else
            setBodyB(m_bodyBName);
        // With a parent that has no body, body A stays as it was: its name is not looked up again,
        // and createJoint may still put the world body there.
        if (attachToParent && m_node && m_node->parent()) {
            if (Box2dBody* parent = box2dJointBodyOf(m_node->parent())) setBodyAFromBody(parent);
        } else {
            setBodyA(m_bodyAName);
        }
        // A joint saved as destroyed stays absent after loading, and then does not listen for
        // "spawned" either, which would make it again.
        if (autoCreate && !isDestroyed) {
            createJoint(true);
            connectNodeEvent("spawned", [](void* l, void* p) { static_cast<Box2dJoint*>(l)->onSpawned(p); });
        }
        connectSaveEvents();
        auto transform = [](void* l, void* p) { static_cast<Box2dJoint*>(l)->onTransformEvent(p); };
        connectNodeEvent("onPositionEdited", transform);
        connectNodeEvent("onScaleEdited", transform);
        connectNodeEvent("onPivotEdited", transform);
        connectNodeEvent("onRotationEdited",
                         [](void* l, void* p) { static_cast<Box2dJoint*>(l)->onRotationEvent(p); });
    }
}

void Box2dJoint::connectSaveEvents() {
    EventManager& events = EventManager::instance();
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = events.getEvent(Symbol(name));
        // Stages 2 and 3 both come here; the second pass finds the connection and adds none.
        if (!event || event->isConnected(this)) continue;
        event->connect<Box2dJoint, &Box2dJoint::onSaveEvent>(this);
        events.addListener(this, event);
    }
}

void Box2dJoint::connectNodeEvent(const char* name, void (*handler)(void*, void*)) {
    joinNodeEvent(this, m_node, name, handler);
}

void Box2dJoint::onSaveEvent(void*) { beforeSave(); }
void Box2dJoint::onSpawned(void*) { recreate(true); }
void Box2dJoint::onTransformEvent(void*) { onTransformEdited(); }
void Box2dJoint::onRotationEvent(void*) { onRotationEdited(); }

void Box2dJoint::release() {
    // Comes first, while the handles and the node are still there for the gears and the
    // "jointDestroyed" event. It also raises m_destroySerial, so a waiting creation cannot revive
    // a released component. The isDestroyed it leaves set is cleared by stage 0.
    destroyJoint(false);
    m_bodyAHandle = PoolHandle();
    m_bodyBHandle = PoolHandle();
    Component::release();
}

void Box2dJoint::readDef(const Component::Def* def, bool reinit) {
    // False holds stage 1 back until the kind has read its own fields too.
    Component::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    setBodyA(d->bodyA);
    setBodyB(d->bodyB);
    setAnchorA(d->anchorA);
    setAnchorB(d->anchorB);
    jointDef()->collideConnected = d->collideConnected;
    autoCreate = d->autoCreate;
    isDestroyed = d->isDestroyed;
    attachToParent = d->attachToParent;
    attachToWorld = d->attachToWorld;
    anchorNode = d->anchorNode;
    setSavedMaxMotorForce(d->maxMotorForce);
    // The kinds read their own fields and then run stage 1 themselves.
    (void)reinit;
}

void Box2dJoint::writeDef(Component::Def* def) const {
    Component::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->bodyA = m_bodyAName;
    d->bodyB = m_bodyBName;
    d->anchorA = anchorA();
    d->anchorB = anchorB();
    d->collideConnected = jointDef()->collideConnected;
    d->autoCreate = autoCreate;
    d->isDestroyed = isDestroyed;
    d->attachToParent = attachToParent;
    d->attachToWorld = attachToWorld;
    d->anchorNode = anchorNode;
    d->maxMotorForce = maxMotorForce();
}

// ---- Bodies ------------------------------------------------------------------------

void Box2dJoint::takeBody(PoolHandle& handle, Symbol& name, Box2dBody* body) {
    // A missing body changes neither handle nor name. A found one replaces the name by its node's
    // name, so a relative path given in the Def is written back by writeDef as that plain name.
    if (!body) return;
    handle = body->handle();
    name = body->getNode() ? body->getNode()->name() : Symbol();
}

void Box2dJoint::resolveBody(PoolHandle& handle, Symbol& name, Symbol wanted) {
    // The wanted name is stored even when it finds nothing, so a later stage can look it up again.
    // An empty name or a failed search leaves the handle with the body it had.
    name = wanted;
    if (!wanted.empty()) takeBody(handle, name, box2dJointBodyOf(Node::findRelative(m_node, wanted)));
}

Box2dBody* Box2dJoint::liveBody(PoolHandle handle) {
    Box2dBody* body = Box2dBody::fromHandle(handle);
    // A component whose b2Body is not made yet counts as absent here; resolveBodiesForCreation
    // asks fromHandle to tell the two cases apart.
    return body && body->b2body() ? body : nullptr;
}

void Box2dJoint::setBodyA(Symbol name) { resolveBody(m_bodyAHandle, m_bodyAName, name); }
void Box2dJoint::setBodyB(Symbol name) { resolveBody(m_bodyBHandle, m_bodyBName, name); }
void Box2dJoint::setBodyANode(Node* node) { takeBody(m_bodyAHandle, m_bodyAName, box2dJointBodyOf(node)); }
void Box2dJoint::setBodyBNode(Node* node) { takeBody(m_bodyBHandle, m_bodyBName, box2dJointBodyOf(node)); }
void Box2dJoint::setBodyAFromBody(Box2dBody* body) { takeBody(m_bodyAHandle, m_bodyAName, body); }
void Box2dJoint::setBodyBFromBody(Box2dBody* body) { takeBody(m_bodyBHandle, m_bodyBName, body); }
Box2dBody* Box2dJoint::bodyAComponent() const { return liveBody(m_bodyAHandle); }
Box2dBody* Box2dJoint::bodyBComponent() const { return liveBody(m_bodyBHandle); }

Box2dBody* Box2dJoint::otherBody(const Box2dBody* body) const {
    Box2dBody* a = bodyAComponent();
    // Only body A is answered with B; B itself, null or an unrelated body gives A. The null test
    // keeps a null argument from matching an absent A.
    return body && body == a ? bodyBComponent() : a;
}

const char* Box2dJoint::otherBodyName(const char* name) const {
    // Any name that is not body A's, null and unknown ones included, gives body A's name.
    const bool isA = name && !m_bodyAName.empty() && Symbol::find(name) == m_bodyAName;
    return isA ? m_bodyBName.c_str() : m_bodyAName.c_str();
}

V2f Box2dJoint::anchorInWorld(const Box2dBody* body, const V2f& anchor) {
    // The origin also stands for a body that is gone, so a caller that must tell them apart has to
    // test the body itself.
    if (!body) return V2f(0.0f, 0.0f);
    return Box2dManager::fromPhysics(b2Mul(body->b2body()->GetTransform(), Box2dManager::toPhysics(anchor)));
}

V2f Box2dJoint::anchorAWorld() const { return anchorInWorld(bodyAComponent(), anchorA()); }
V2f Box2dJoint::anchorBWorld() const { return anchorInWorld(bodyBComponent(), anchorB()); }

// ---- Anchors -----------------------------------------------------------------------

void Box2dJoint::configureAnchors() {
    // A node kept in the savegame holds on to the anchors read from its Def; working them out
    // again from the pivot would replace the saved ones.
    if (!m_node || m_node->isStoredInSavegame()) return;
    V2f point = m_node->pivot();
    if (!anchorNode.empty())
        if (Node* child = m_node->findChild(anchorNode, false)) point = child->position();
    // Box2D transforms have no scale, so it is multiplied into the point beforehand: (2, 1) at
    // world scale (3, 2) becomes (6, 2).
    const V2f scale = m_node->worldScale();
    point = V2f(point.x * scale.x, point.y * scale.y);
    if (m_node->scale().x < 0.0f) point.x = -point.x;
    if (m_node->scale().y < 0.0f) point.y = -point.y;
    // The point is local to body B. With the flag still set, it would be taken for a world point
    // and run through the body's inverse transform.
    m_anchorBInWorld = false;
    setAnchorB(point);
    const Box2dBody* a = bodyAComponent();
    const Box2dBody* b = bodyBComponent();
    // Body A's anchor is put on the same world point as B's. With both bodies unrotated, B at (5,
    // 0) and its anchor at (1, 0), the point is (6, 0); for A at (2, 0) that gives (4, 0). An
    // anchor A given in world coordinates is left alone.
    if (!m_anchorAInWorld && m_sharedAnchor && a && b) {
        const b2Vec2 world = b2Mul(b->b2body()->GetTransform(), Box2dManager::toPhysics(anchorB()));
        setAnchorA(Box2dManager::fromPhysics(b2MulT(a->b2body()->GetTransform(), world)));
    }
}

void Box2dJoint::storeAnchor(b2Vec2& local, const V2f& anchor, bool inWorld, const Box2dBody* body) const {
    const b2Vec2 physics = Box2dManager::toPhysics(anchor);
    // A world anchor becomes local through the inverse transform: (5, 1) on an unrotated body at
    // (3, 0) is stored as (2, 1), in physics units. Without a b2Body there is no transform, and
    // the point is stored unconverted.
    local = inWorld && body && body->b2body() ? b2MulT(body->b2body()->GetTransform(), physics) : physics;
}

V2f Box2dJoint::anchorOut(const b2Vec2& local) { return Box2dManager::fromPhysics(local); }

void Box2dJoint::mirrorVector(b2Vec2& v, bool horizontal) {
    if (horizontal)
        v.x = -v.x;
    else
        v.y = -v.y;
}

// ---- Reactions ---------------------------------------------------------------------

V2f Box2dJoint::reactionForce() const {
    const b2Joint* live = joint();
    if (!live) return V2f(0.0f, 0.0f);
    // Box2D keeps the impulse of the last step and multiplies it by the rate given: an impulse of
    // 2 at 50 steps a second would be a force of 100. The result stays in physics units, unlike
    // the anchors.
    const b2Vec2 force = live->GetReactionForce(stepsPerSecond);
    return V2f(force.x, force.y);
}

f32 Box2dJoint::reactionForceLen() const {
    const V2f force = reactionForce();
    return b2Vec2(force.x, force.y).Length();
}

f32 Box2dJoint::reactionTorque() const {
    const b2Joint* live = joint();
    return live ? live->GetReactionTorque(stepsPerSecond) : 0.0f;
}

// ---- Creation and destruction ------------------------------------------------------

bool Box2dJoint::deferCreation(bool configure) {
    // True means the request has been queued and the caller must return at once; false means it
    // may go on now.
    if (!Box2dAdapter::isDeferring() || !Box2dManager::world()) return false;
    // Taken now and compared when the callback runs: if the serial was 3 and destroyJoint has made
    // it 4, the creation is dropped.
    const u32 serial = m_destroySerial;
    // Noted at the request, because the stage may have moved on by the time the callback runs.
    const bool setUp = initStage() < 4;
    Box2dAdapter::runUnlocked(this, [this, configure, serial, setUp] {
        if (serial != m_destroySerial) return;
        m_creatingForSetUp = setUp;
        createJoint(configure);
        m_creatingForSetUp = false;
    });
    return true;
}

bool Box2dJoint::resolveBodiesForCreation(bool useWorld) {
    if (!bodyAComponent()) {
        // A body that is there but still waits for its b2Body (made in a
        // step) stays body A; the world body stands in only for none.
        if (Box2dBody::fromHandle(m_bodyAHandle)) return false;
        if (!useWorld) return false;
        Box2dManager::worldBody();
        Box2dBody* world = Box2dManager::worldBodyComponent();
        if (!world || !world->b2body()) return false;
        // The world body becomes body A in handle and name, so later creations find it there
        // without asking for it again.
        takeBody(m_bodyAHandle, m_bodyAName, world);
    }
    // Body B has no substitute: without its b2Body nothing is made.
    return bodyBComponent() != nullptr;
}

void Box2dJoint::createJoint(bool configure) {
    if (joint() || deferCreation(configure)) return;
    if (!resolveBodiesForCreation(attachToWorld)) return;
    // Follows the body search, since a shared anchor needs the transforms of both bodies.
    if (configure) configureAnchors();
    makeJoint();
}

void Box2dJoint::makeJoint() {
    // Tested here as well, because a kind with its own createJoint, such as the gear, calls this
    // directly.
    if (joint()) return;
    Box2dBody* a = bodyAComponent();
    Box2dBody* b = bodyBComponent();
    if (!a || !b) return;
    Box2dAdapter::createJoint(this, a, b, [this](b2World& world, b2Body* bodyA, b2Body* bodyB) -> b2Joint* {
        b2JointDef* def = jointDef();
        def->bodyA = bodyA;
        def->bodyB = bodyB;
        b2Joint* made = nullptr;
        // Box2D does not allow a joint from a body to itself, so equal bodies end without one. A
        // kind can refuse as well by returning null from prepareDef.
        const b2JointDef* prepared = bodyA != bodyB ? prepareDef(*def) : nullptr;
        if (prepared) made = world.CreateJoint(prepared);
        // The definition never keeps body pointers: bodies may go.
        def->bodyA = nullptr;
        def->bodyB = nullptr;
        // Cleared only on success: after a rebuild whose creation fails, isDestroyed keeps the
        // true that destroyJoint set.
        if (made) isDestroyed = false;
        return made;
    });
}

void Box2dJoint::sendJointDestroyed() {
    // No event goes out while the scene unloads, or without a node to send it on.
    if (SceneState::loadState() == SceneState::Unloading || !m_node) return;
    EventManager::instance().send(m_node, "jointDestroyed", static_cast<Box2dJoint*>(this));
}

void Box2dJoint::dropGears(std::vector<PoolHandle>* lost) {
    b2Joint* live = joint();
    if (!live) return;
    // A gear's joint edges sit on the second bodies of the joints it
    // couples, so looking at both bodies of this joint finds every gear.
    std::vector<b2Joint*> gears;
    // Gears are gathered first and destroyed afterwards, since destroying one unlinks the edges
    // this loop walks. A gear can appear in the lists of both bodies, hence the search before
    // adding it.
    for (b2Body* body : {live->GetBodyA(), live->GetBodyB()}) {
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
            b2Joint* other = edge->joint;
            if (other == live || other->GetType() != e_gearJoint) continue;
            auto* gear = static_cast<b2GearJoint*>(other);
            if ((gear->GetJoint1() == live || gear->GetJoint2() == live) &&
                std::find(gears.begin(), gears.end(), other) == gears.end())
                gears.push_back(other);
        }
    }
    for (b2Joint* gear : gears) {
        auto* owner = reinterpret_cast<Box2dJoint*>(gear->GetUserData().pointer);
        // The owner lets go through loseJoint, not destroyJoint, so its isDestroyed and serial
        // stay as they are and restoreGears can make the gear again. A gear its owner does not
        // hold is destroyed directly.
        if (owner && owner->joint() == gear) {
            if (lost) lost->push_back(owner->handle());
            owner->loseJoint();
        } else {
            Box2dAdapter::destroyJoint(gear);
        }
    }
}

Box2dJoint* Box2dJoint::liveJointOf(PoolHandle handle) {
    return Actions::liveComponent<Box2dJoint>(handle);
}

void Box2dJoint::restoreGears(const std::vector<PoolHandle>& gears) {
    for (PoolHandle handle : gears)
        if (Box2dJoint* gear = liveJointOf(handle)) gear->createJoint(false);
}

b2Joint* Box2dJoint::detachJoint() {
    b2Joint* live = joint();
    if (!live) return nullptr;
    // Has to come before setJoint: dropGears finds the gears through joint(), and Box2D needs a
    // gear destroyed before the joints it refers to.
    dropGears(nullptr);
    setJoint(nullptr);
    return live;
}

void Box2dJoint::loseJoint() {
    // The component forgets the pointer before the joint is destroyed, and listeners hear of it
    // only if there was one.
    if (b2Joint* live = detachJoint()) {
        Box2dAdapter::destroyJoint(live);
        sendJointDestroyed();
    }
}

void Box2dJoint::destroyJoint(bool removeComponent) {
    // Raised even without a live joint, because a creation may be waiting that has made none yet.
    ++m_destroySerial;
    loseJoint();
    isDestroyed = true;
    // Stays last: the component gives itself up here, so nothing may touch its members afterwards.
    if (removeComponent && m_node) m_node->removeComponent(this, true);
}

void Box2dJoint::rebuild(bool configure) {
    std::vector<PoolHandle> gears;
    // The handles must be collected before destroyJoint, whose own pass over the gears keeps no
    // list. The new creation is asked for after the destruction, so the raised serial does not
    // cancel it.
    dropGears(&gears);
    if (joint()) destroyJoint(false);
    createJoint(configure);
    restoreGears(gears);
}

void Box2dJoint::recreate(bool configure) { rebuild(configure); }

void Box2dJoint::jointGoodbye() {
    // Box2D destroys this joint right after the call: gears on it go first.
    if (detachJoint()) sendJointDestroyed();
}

void Box2dJoint::beforeSave() { restoreMaxMotorForce(); }

void Box2dJoint::onTransformEdited() {
    // A joint that is made on request is not rebuilt by an edit; it keeps its old anchors until
    // someone recreates it.
    if (autoCreate) recreate(true);
}

} // namespace TUL
