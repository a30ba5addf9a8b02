/*
 * Lets a bird seize an object within its trigger, reel it in, carry it and let go again. The
 * enterGrab event starts a search, and each fixed step then either looks for the nearest candidate
 * or shortens the grab joints until the pull becomes a hold. Rope joints called safety lines back
 * up the grab joints and are tied anew when the object's joint chain changes. Joints, siblings and
 * the held object are kept as pool handles and resolved at each use, so one that vanishes is
 * noticed at the start of the next step or grab event.
 */
#include "Kestrane/bird/Grabber.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <set>
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/DiveOnGrabbed.h"
#include "Kestrane/environment/Grabable.h"
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

// The fixed phase matters: pull() moves by a constant fraction per call and reads no elapsed time,
// so its speed follows the number of updates.
TUL_REGISTER_COMPONENT(Grabber, UpdatePhase::FixedMotion)

namespace {

f32 distanceBetween(V2f a, V2f b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// grabTime and releaseTime both come from this clock, so the carry time and an object's timeout
// can be had by plain subtraction.
f32 grabberNow() { return MotionClock::engine().currentTime(); }

// A joint component outlives its physics joint: destroyJoint() leaves the component in place to be
// tied again. Null counts as not live.
bool grabberIsLive(const Box2dJoint* joint) { return joint && joint->joint(); }

// The node's limb joint: its first revolute joint, while it is live.
Box2dRevoluteJoint* liveRevoluteOf(const Node* node) {
    Box2dRevoluteJoint* hinge = node ? node->getComponent<Box2dRevoluteJoint>() : nullptr;
    return grabberIsLive(hinge) ? hinge : nullptr;
}

// Where a chain of live revolute joints ends toward the root: from the
// point through the anchors of the successive joints, each leading on to
// the node of its parent-side body (body A here) while that node has a live
// revolute joint of its own.
struct ChainEnd {
    // Stays null when no live joint was followed, and callers must test it before tying anything
    // to the chain.
    Box2dBody* body = nullptr;
    V2f anchor{0.0f, 0.0f};
    f32 length = 0.0f;
};

// Sums the straight pieces between successive anchors. From a point at (0, 0) with anchors at (0,
// 1) and then (0, 3), the length is 1 + 2 = 3 and the end anchor is (0, 3). With a null or dead
// start the point itself comes back with length 0 and no body.
ChainEnd findChainRoot(Box2dRevoluteJoint* start, V2f point) {
    ChainEnd end;
    end.anchor = point;
    std::set<const Box2dRevoluteJoint*> seen;
    // The set of visited joints ends the walk when joints form a ring, which would otherwise loop
    // for ever.
    for (Box2dRevoluteJoint* hinge = start; hinge && grabberIsLive(hinge) && seen.insert(hinge).second;) {
        const V2f anchor = hinge->anchorAWorld();
        end.length += distanceBetween(end.anchor, anchor);
        end.anchor = anchor;
        end.body = hinge->bodyAComponent();
        hinge = end.body ? liveRevoluteOf(end.body->getNode()) : nullptr;
    }
    return end;
}

// The grab joint's length limit as the joint knows it. A rope's limit is
// read before its stretch factor, the same quantity that setJointLength
// writes, so a pull does not compound the factor.
f32 jointLength(Box2dJoint* joint) {
    if (joint->getType() == &Box2dRopeJoint::s_componentType) {
        auto* rope = static_cast<Box2dRopeJoint*>(joint);
        // A stretch factor of zero or less can't be divided by, so the limit is then taken as it
        // is.
        return rope->stretchFactor > 0.0f ? rope->maxLength() / rope->stretchFactor : rope->maxLength();
    }
    // For joints other than ropes the maximum motor force plays the part of the length, so pull()
    // lowers that force step by step down to grabJointLength.
    return joint->maxMotorForce();
}

void setJointLength(Box2dJoint* joint, f32 length) {
    if (joint->getType() == &Box2dRopeJoint::s_componentType)
        static_cast<Box2dRopeJoint*>(joint)->setMaxLength(length);
    else
        joint->setMaxMotorForce(length);
}

// Ties the joint between two bodies at two world points.
void tie(Box2dJoint* joint, Box2dBody* a, V2f anchorA, Box2dBody* b, V2f anchorB) {
    // Only configures the joint. The caller destroys a live joint first and calls createJoint()
    // afterwards. The grabbed object is passed as body A throughout, which is why anchor A is
    // later read as the object's side and anchor B as the bird's.
    joint->setBodyAFromBody(a);
    joint->setBodyBFromBody(b);
    joint->setAnchorAInWorld(true);
    joint->setAnchorA(anchorA);
    joint->setAnchorBInWorld(true);
    joint->setAnchorB(anchorB);
}

} // namespace

// Each default is given twice, for the Def and for the live component, and the two must be changed
// together.
void Grabber::registerProperties() {
    using G = Grabber;
    const PropertyRegistrar<Def> defs{"Grabber::Def"};
    defs.field<f32>(ValueType::F32, "expansionTime", "", &Def::expansionTime, 1.0f);
    defs.field<f32>(ValueType::F32, "pullSpeed", "", &Def::pullSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "grabJointLength", "", &Def::grabJointLength, 0.05f);
    defs.field<bool>(ValueType::Bool, "releaseOnStunned", "", &Def::releaseOnStunned, true);
    defs.field<bool>(ValueType::Bool, "safetyLineToParent", "", &Def::safetyLineToParent, false);
    defs.field<SymbolArray>(ValueType::SymbolList, "grabJointNodes", "", &Def::grabJointNodes, SymbolArray());
    defs.field<f32>(ValueType::F32, "grabNodeOffset", "", &Def::grabNodeOffset, 0.1f);
    defs.field<Symbol>(ValueType::SymbolName, "target", "", &Def::target, Symbol());

    const PropertyRegistrar<G> own{"Grabber"};
    own.field<f32>(ValueType::F32, "expansionTime", "", &G::expansionTime, 1.0f);
    own.field<f32>(ValueType::F32, "pullSpeed", "", &G::pullSpeed, 10.0f);
    own.field<f32>(ValueType::F32, "grabJointLength", "", &G::grabJointLength, 0.05f);
    own.field<bool>(ValueType::Bool, "releaseOnStunned", "", &G::releaseOnStunned, true);
    own.field<bool>(ValueType::Bool, "safetyLineToParent", "", &G::safetyLineToParent, false);
    // Goes through the setter, because a new list of nodes has to replace the joint handles
    // already collected.
    own.rw<SymbolArray, &G::grabJointNodes, &G::setGrabJointNodes>(ValueType::SymbolList, "grabJointNodes", "",
                                                                  SymbolArray());
    own.field<f32>(ValueType::F32, "grabNodeOffset", "", &G::grabNodeOffset, 0.1f);
    own.ro<bool, &G::hasTarget>(ValueType::Bool, "hasTarget");
    own.ro<bool, &G::hasShard>(ValueType::Bool, "hasShard");
    own.ro<bool, &G::canDragTarget>(ValueType::Bool, "canDragTarget");
    own.rw<Symbol, &G::target, &G::setTarget>(ValueType::SymbolName, "target", "", Symbol());
    PropertyManager::instance().registerProperty(new CallbackProperty<G, &G::releaseUnforced>("Grabber", "releaseTarget", ""));
}

// Stage 0 resets the state, stage 2 binds the siblings, and stage 3 joins the events, measures the
// trigger and collects the grab joints.
void Grabber::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using G = Grabber;
    if (stage == 0) {
        state = LetGo;
        m_grabberTrigger = m_grabable = m_heldNode = m_targetNode = PoolHandle();
        maxReach = 0.0f;
        grabPoint = V2f(0.0f, 0.0f);
        // While this is false, setGrabJointNodes() just stores the names.
        m_grabJointsBuilt = false;
    } else if (stage == 2) {
        m_body = siblingHandle<Box2dBody>(m_node);
        m_ownGrabable = siblingHandle<Grabable>(m_node);
        m_prioritizer = PoolHandle();
        // The prioritizer is matched by this grabber's own name, so an unnamed grabber gets none
        // and search() goes by distance alone.
        if (m_node && !name().empty())
            if (Component* found = m_node->findComponent(static_cast<u16>(Prioritizer::s_componentType.id), true,
                                                         name(), false, false))
                m_prioritizer = found->handle();
    } else if (stage == 3) {
        if (!m_node) return;
        EventManager& events = EventManager::instance();
        joinOnce<G, &G::onEnterGrab>(this, events.getNodeEvent(m_node, "enterGrab"));
        joinOnce<G, &G::onExitGrab>(this, events.getNodeEvent(m_node, "exitGrab"));
        joinOnce<G, &G::onGrabStopped>(this, events.getNodeEvent(m_node, "grabStopped"));
        for (const char* hurt : {"die", "ballisticDamage", "kineticDamage"})
            joinOnce<G, &G::onHurt>(this, events.getNodeEvent(m_node, hurt));
        reach = 0.0f;
        m_grabberTrigger = PoolHandle();
        maxReach = 0.0f;
        if (Component* found = m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false,
                                                     Symbol("grabberTrigger"), false, false)) {
            m_grabberTrigger = found->handle();
            const std::vector<Box2dFixture*> fixtures = static_cast<Trigger*>(found)->fixtures();
            if (!fixtures.empty()) {
                const std::vector<b2Fixture*>& live = fixtures.front()->fixtures();
                // A live circle gives its radius in physics units, scaled here to world units. For
                // another shape, or with no live fixture, half the width is used: a trigger 3 wide
                // gives a reach of 1.5. Just the first fixture counts.
                if (!live.empty() && live.front()->GetShape()->m_type == b2Shape::e_circle)
                    maxReach = live.front()->GetShape()->m_radius * Box2dManager::inversePhysicsScale();
                else
                    maxReach = fixtures.front()->shapeSize().x * 0.5f;
            }
        }
        rebuildGrabJoints();
    }
}

u32 Grabber::applyActive(bool active) { return Component::applyActive(active); }

// The base class is told not to reinitialise, so that this happens once at the end, when all the
// fields have been copied. A null def changes nothing.
void Grabber::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    expansionTime = d.expansionTime;
    pullSpeed = d.pullSpeed;
    grabJointLength = d.grabJointLength;
    releaseOnStunned = d.releaseOnStunned;
    safetyLineToParent = d.safetyLineToParent;
    setGrabJointNodes(d.grabJointNodes);
    grabNodeOffset = d.grabNodeOffset;
    setTarget(d.target);
    if (reinit) onInitStage(nullptr, 1);
}

void Grabber::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.expansionTime = expansionTime;
    d.pullSpeed = pullSpeed;
    d.grabJointLength = grabJointLength;
    d.releaseOnStunned = releaseOnStunned;
    d.safetyLineToParent = safetyLineToParent;
    d.grabJointNodes = m_grabJointNodes;
    d.grabNodeOffset = grabNodeOffset;
    // target() gives the present full name of a node that is still there, so the path written can
    // differ from the one that was set.
    d.target = target();
}

// Makes a new object at each call and keeps no pointer to it, unlike defaultDef(), which hands out
// one shared object that callers must not delete.
Component::Def* Grabber::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Grabber::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Bindings ---------------------------------------------------------------------

Box2dBody* Grabber::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Grabable* Grabber::ownGrabable() const { return Actions::liveComponent<Grabable>(m_ownGrabable); }

Trigger* Grabber::grabberTrigger() const {
    return Actions::liveComponent<Trigger>(m_grabberTrigger);
}

Prioritizer* Grabber::prioritizer() const {
    return Actions::liveComponent<Prioritizer>(m_prioritizer);
}

// Letting go doesn't clear m_grabable, so after a release this still returns the last object held.
// search() relies on that to apply the object's timeout. Check isGrabbing() as well to learn
// whether the object is held now.
Grabable* Grabber::heldGrabable() const { return Actions::liveComponent<Grabable>(m_grabable); }

// The state is tested because m_heldNode, too, keeps its value after a release.
Node* Grabber::grabbedNode() const { return isGrabbing() && !m_heldNode.isNull() ? Node::get(m_heldNode) : nullptr; }

Node* Grabber::targetNode() const { return m_targetNode.isNull() ? nullptr : Node::get(m_targetNode); }

bool Grabber::isHoldingShard() const {
    const Node* held = grabbedNode();
    return held && held->hasAnyTag(shardTag);
}

// Unlike isHoldingShard(), this ignores the state, so it can stay true after the shard has been
// let go.
bool Grabber::targetIsShard() const {
    const Node* held = m_heldNode.isNull() ? nullptr : Node::get(m_heldNode);
    return held && held->hasAnyTag(shardTag);
}

bool Grabber::canDragTarget() const {
    const Grabable* object = heldGrabable();
    const Node* node = object ? object->getNode() : nullptr;
    return node && !node->getComponent<DiveOnGrabbed>();
}

bool Grabber::hasNodesInReach() const {
    const Trigger* trigger = grabberTrigger();
    return trigger && trigger->hasIntruders();
}

// Being in reach here means being inside the trigger; the growing radius in reach plays no part.
bool Grabber::isInReach(const Node* node) const {
    const Trigger* trigger = grabberTrigger();
    if (!node || !trigger || !trigger->hasIntruders()) return false;
    const std::vector<PoolHandle> inside = trigger->nodesInside();
    return std::find(inside.begin(), inside.end(), node->handle()) != inside.end();
}

// Falls back to the stored path when the node was not found or has gone.
Symbol Grabber::target() const {
    const Node* node = targetNode();
    return node ? node->fullName() : m_targetName;
}

// The path is looked up once, at this moment. A node that appears later under the same path isn't
// picked up until the target is set again.
void Grabber::setTarget(Symbol path) {
    m_targetName = path;
    Node* node = Node::findNode(path);
    m_targetNode = node ? node->handle() : PoolHandle();
}

void Grabber::setTargetNode(Node* node) { m_targetNode = node ? node->handle() : PoolHandle(); }

void Grabber::setGrabJointNodes(std::vector<Symbol> names) {
    m_grabJointNodes = std::move(names);
    // Before stage 3 the set-up builds them; later a new list replaces the
    // old joints, so a Def applied again does not double every joint.
    if (m_grabJointsBuilt) rebuildGrabJoints();
}

// Takes at most one joint per node: the first named "grabberJoint", or else the last one found.
// The order of the nodes fixes the order of the joints, which in turn decides their place in the
// row of anchors and the safety lines they get.
void Grabber::rebuildGrabJoints() {
    m_grabJointsBuilt = true;
    m_grabJoints.clear();
    if (!m_node) return;
    const auto addJointOf = [this](const Node* node) {
        if (!node) return;
        std::vector<Component*> joints;
        node->getComponents(joints, static_cast<u16>(Box2dJoint::s_componentType.id), true, false, true);
        if (joints.empty()) return;
        Component* chosen = joints.back();
        for (Component* joint : joints)
            if (joint->name() == Symbol("grabberJoint")) {
                chosen = joint;
                break;
            }
        m_grabJoints.push_back(chosen->handle());
    };
    // With no nodes listed, the bird's own node supplies the single grab joint.
    if (m_grabJointNodes.empty()) {
        addJointOf(m_node);
        return;
    }
    // A path that leads to no node is skipped without notice, so there can be fewer joints than
    // names.
    for (Symbol path : m_grabJointNodes) addJointOf(m_node->findDescendant(path.c_str()));
}

// Joints that are gone are left out and the rest move up, so an index into this list is good only
// until a joint disappears.
std::vector<Box2dJoint*> Grabber::grabJoints() const {
    std::vector<Box2dJoint*> out;
    for (PoolHandle handle : m_grabJoints)
        if (Box2dJoint* joint = Actions::liveComponent<Box2dJoint>(handle)) out.push_back(joint);
    return out;
}

// Lines are found by name, from "safetyLine0" upwards, and any of them may be absent. Callers have
// to expect null.
Box2dRopeJoint* Grabber::safetyLine(u32 index) const {
    if (!m_node) return nullptr;
    char name[128];
    std::snprintf(name, sizeof name, "safetyLine%u", index);
    Component* found = m_node->findComponent(static_cast<u16>(Box2dRopeJoint::s_componentType.id), false,
                                             Symbol(name), false, false);
    return found ? static_cast<Box2dRopeJoint*>(found) : nullptr;
}

// Counts the lines that belong to grab joints: with two joints that is 2, or 4 when
// safetyLineToParent is set. The line between the two chain roots has this count as its index and
// is not included, hence the loops that run up to and including it.
u32 Grabber::safetyLineCount() const {
    const u32 c = static_cast<u32>(grabJoints().size());
    return safetyLineToParent ? 2 * c : c;
}

// ---- The fixed step ---------------------------------------------------------------

void Grabber::update(u32 /*phase*/) {
    // Comes first so that neither branch works on an object that has vanished since the last step.
    dropVanishedObject();
    if (state == Searching)
        search();
    else if (state == Pulling)
        pull();
}

// Does the work of letGo() for an object that is no longer there. It doesn't heed holdLock, since
// a lock can't keep something that is gone.
void Grabber::dropVanishedObject() {
    // A node taken through hold() may come without a Grabable, and such a hold is not judged here.
    if (!isGrabbing() || m_grabable.isNull()) return;
    if (heldGrabable() && Node::get(m_heldNode)) return;
    // The object went while held: the joints to it went with its body.
    if (m_node) m_node->removeTags(hasShardTag, false);
    state = LetGo;
    EventManager::instance().disconnectMatching(this, "jointDestroyed");
    EventManager::instance().disconnectMatching(this, "flipped");
    releaseTime = grabberNow();
    destroyJointsAndLines();
    if (m_node) EventManager::instance().send(m_node, "targetReleased", this);
}

// Measures from the bird to the nearest solid fixture of the candidate and gives the nearest point
// on it in world units. Returns false, with the distance left at FLT_MAX, when a body or the
// trigger is missing or no fixture could be measured.
bool Grabber::distanceTo(Box2dBody* candidate, f32& distance, V2f& point) const {
    distance = FLT_MAX;
    const Box2dBody* own = body();
    const Trigger* trigger = grabberTrigger();
    b2Body* mine = own ? own->b2body() : nullptr;
    b2Body* theirs = candidate->b2body();
    if (!mine || !theirs || !trigger) return false;
    const std::vector<Box2dFixture*> triggerFixtures = trigger->fixtures();
    const b2Shape* reachShape = nullptr;
    if (!triggerFixtures.empty() && !triggerFixtures.front()->fixtures().empty())
        reachShape = triggerFixtures.front()->fixtures().front()->GetShape();
    const b2Vec2 centre = mine->GetWorldCenter();
    b2Vec2 best(0.0f, 0.0f);
    for (b2Fixture* fixture = theirs->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        // Sensors have no solid surface to hold on to, and fixtures with no category bits are
        // passed over as well.
        if (fixture->IsSensor() || fixture->GetFilterData().categoryBits == 0) continue;
        const b2Shape* shape = fixture->GetShape();
        if (shape->m_type == b2Shape::e_polygon && reachShape) {
            b2DistanceInput input;
            input.proxyA.Set(reachShape, 0);
            input.proxyB.Set(shape, 0);
            input.transformA = mine->GetTransform();
            input.transformB = theirs->GetTransform();
            // Without radii a circular trigger counts as its centre point, so this is the distance
            // from the trigger's centre and not from its rim. It can then be compared with reach.
            input.useRadii = false;
            b2SimplexCache cache;
            // Box2D reads the cache as a warm start, so its count must be zero before a first
            // call.
            cache.count = 0;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            if (output.distance < distance) {
                distance = output.distance;
                best = output.pointB;
            }
        } else if (shape->m_type == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 c = b2Mul(theirs->GetTransform(), circle->m_p);
            b2Vec2 toBird = centre - c;
            const f32 length = toBird.Length();
            // Negative when the bird's centre lies inside the circle: at 3 from the centre with
            // radius 1 the result is 2, at 0.4 it is -0.6. Such an overlap sorts ahead of all
            // positive distances.
            const f32 d = length - circle->m_radius;
            if (d < distance) {
                distance = d;
                // When the two centres coincide there is no direction to normalise. The vector
                // stays zero and the point becomes the circle's own centre.
                if (length > 0.0f) toBird *= 1.0f / length;
                best = c + circle->m_radius * toBird;
            }
        }
    }
    // Shapes other than polygons and circles are not measured, so a body made of edges or chains
    // alone ends here.
    if (distance == FLT_MAX) return false;
    distance *= Box2dManager::inversePhysicsScale();
    point = Box2dManager::fromPhysics(best);
    return true;
}

// Gathers the candidates inside the trigger, drops those that may not be taken, and grabs the
// nearest. Finding none leaves the state at Searching, so the next step tries again.
void Grabber::search() {
    // Set even if nothing is found, since it records that this grab has had its search;
    // onExitGrab() then doesn't search once more.
    m_searchedInGrab = true;
    Trigger* trigger = grabberTrigger();
    if (!trigger) return;
    if (expansionTime > 0.0f && reach < maxReach)
        reach = std::min(maxReach, reach + (1.0f / 180.0f) * maxReach / expansionTime);
    else
        reach = maxReach;
    if (!trigger->hasIntruders()) return;

    std::vector<Node*> nodes;
    // A target that is set and still exists shuts out all other nodes, even when it is out of
    // reach.
    if (Node* wanted = targetNode()) {
        if (isInReach(wanted)) nodes.push_back(wanted);
    } else {
        const Grabable* self = ownGrabable();
        for (PoolHandle handle : trigger->nodesInside()) {
            Node* node = Node::get(handle);
            if (!node || !node->getComponent<Grabable>()) continue;
            // A node that holds this bird is never taken in turn.
            if (self && const_cast<Grabable*>(self)->isGrabbedBy(node)) continue;
            nodes.push_back(node);
        }
    }
    if (nodes.empty()) return;
    // Nodes the prioritizer leaves out are no longer considered. The order it gives decides just
    // between equal distances, because the candidates are sorted by distance below.
    if (const Prioritizer* ranking = prioritizer()) {
        std::vector<Node*> ranked;
        ranking->selectByPriority(nodes, ranked);
        nodes.swap(ranked);
    }

    const Grabable* last = heldGrabable();
    const f32 time = grabberNow();
    m_candidates.clear();
    for (Node* node : nodes) {
        Grabable* object = node->getComponent<Grabable>();
        Box2dBody* candidateBody = node->getComponent<Box2dBody>();
        if (!object || !candidateBody) continue;
        // Keeps the bird from seizing again at once what it has just dropped. Released at 10.0
        // with a timeout of 0.5, the object is passed over until 10.5; other objects are not
        // affected.
        if (object == last && time - releaseTime < object->timeout) continue;
        f32 distance = FLT_MAX;
        V2f point(0.0f, 0.0f);
        distanceTo(candidateBody, distance, point);
        // With no expansion time, being inside the trigger is enough. Otherwise the distance must
        // be strictly below reach, which also rejects a body that could not be measured.
        if (expansionTime <= 0.0f || distance < reach) {
            // Sorted by distance; an equal one goes behind those entered before.
            auto at = std::upper_bound(m_candidates.begin(), m_candidates.end(), distance,
                                       [](f32 d, const Candidate& c) { return d < c.distance; });
            m_candidates.insert(at, Candidate{distance, object, point});
        }
    }
    if (m_candidates.empty()) return;
    // Copied, because clearing the list would destroy the entry before grab() uses it.
    const Candidate chosen = m_candidates.front();
    m_candidates.clear();
    grab(chosen.grabable, chosen.point, true);
}

// Shortens each grab joint by pullSpeed / 180 per call, but not below grabJointLength. With the
// defaults a length of 0.2 goes to about 0.144, 0.089 and then 0.05; the fourth call finds nothing
// left to shorten and turns the pull into a hold. Without grab joints the first call does so.
void Grabber::pull() {
    bool stillLong = false;
    for (Box2dJoint* joint : grabJoints()) {
        const f32 length = jointLength(joint);
        if (length <= grabJointLength) continue;
        stillLong = true;
        setJointLength(joint, std::max(grabJointLength, length - pullSpeed / 180.0f));
    }
    if (!stillLong) state = Holding;
}

// ---- Grabbing and letting go ----------------------------------------------------------

void Grabber::grab(Grabable* object, V2f point, bool pointIsWorld) {
    // A locked hold refuses any new grab, including one asked for from outside the search.
    if (holdLock || !object || !object->getNode() || !m_node) return;
    // One object at a time: what is held now is let go of first, or its
    // joints would stay tied and its Grabable would keep the bird listed.
    if (isGrabbing()) letGo(true);
    // An object that allows one grabber can't be taken while another is still pulling it in, but
    // one already held is forced free and changes hands.
    if (!object->polygamous && object->isGrabbed()) {
        if (object->hasPullingGrabber()) return;
        object->forceRelease();
    }

    // 2. The object node, in line with the physics.
    Node* objectNode = object->resolvedJointNode();
    if (!objectNode) return;
    Box2dBody* objectBody = objectNode->getComponent<Box2dBody>();
    // The anchors are worked out from node transforms, so the node must first be brought to where
    // its body is now.
    if (objectBody && objectBody->b2body()) objectBody->syncNodeFromBody();

    // 3. The anchor: the nearest "grabbedAnchor" child, else the point.
    V2f anchor = pointIsWorld ? point : objectNode->localToWorld(point);
    const V2f birdPosition = m_node->worldPosition();
    f32 nearest = FLT_MAX;
    for (Node* child : objectNode->children()) {
        if (!child || !child->hasAnyTag(grabbedAnchorTag)) continue;
        const V2f p = child->worldPosition();
        // The squared distance is enough to find the nearest child and saves the root.
        const f32 d = (p.x - birdPosition.x) * (p.x - birdPosition.x) + (p.y - birdPosition.y) * (p.y - birdPosition.y);
        if (d < nearest) {
            nearest = d;
            anchor = child->pivotWorldPosition();
        }
    }
    // Stored in the object's own space, so it stays at the same spot as the object moves and
    // turns.
    grabPoint = objectNode->worldToLocal(anchor);

    // 4. Several grab points in a row across the line to the object's origin.
    const std::vector<Box2dJoint*> joints = grabJoints();
    const std::size_t n = joints.size();
    V2f across(0.0f, 0.0f);
    if (n >= 2) {
        const V2f origin = objectNode->worldPosition();
        V2f d(origin.x - anchor.x, origin.y - anchor.y);
        const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 0.0f) d = V2f(d.x / length, d.y / length);
        // The row runs at right angles to the line from the anchor to the object's origin. If that
        // line points along (1, 0) and grabNodeOffset is 0.1, across is (0, 0.1). If anchor and
        // origin coincide, across is zero and all joints share one point.
        across = V2f(-d.y * grabNodeOffset, d.x * grabNodeOffset);
    }

    // 5. The grab joints.
    for (std::size_t k = 0; k < n; ++k) {
        Box2dJoint* joint = joints[k];
        Node* jointNode = joint->getNode();
        Box2dBody* jointBody = jointNode ? jointNode->getComponent<Box2dBody>() : nullptr;
        if (!objectBody || !objectBody->b2body() || !jointBody || !jointBody->b2body()) continue;
        jointBody->syncNodeFromBody();
        // Centres the row on the anchor: three joints get -1, 0 and 1, two get -0.5 and 0.5.
        const f32 offset = n >= 2 ? static_cast<f32>(k) - static_cast<f32>(n - 1) / 2.0f : 0.0f;
        const V2f anchorA(anchor.x + across.x * offset, anchor.y + across.y * offset);
        V2f anchorB = jointNode->worldPosition();
        if (Node* grabAnchor = jointNode->findChild(Symbol("grabAnchor"), false))
            anchorB = grabAnchor->pivotWorldPosition();
        // A joint still live from before must go before its bodies and anchors are set anew.
        if (grabberIsLive(joint)) joint->destroyJoint(false);
        tie(joint, objectBody, anchorA, jointBody, anchorB);
        joint->createJoint(false);
        // The limit starts at the present gap, so the object isn't jerked to the bird; pull()
        // closes the gap bit by bit.
        setJointLength(joint, distanceBetween(anchorA, anchorB));
    }

    // 6.
    state = Pulling;
    m_grabable = object->handle();
    m_heldNode = objectNode->handle();
    grabTime = grabberNow();
    object->attach(m_node);
    attachSafetyLines();
    if (objectNode->hasAnyTag(shardTag)) m_node->addTags(hasShardTag, false);
    EventManager::instance().send(m_node, "targetGrabbed", this);
}

// The two integers carry the bit patterns of two floats, not whole numbers: 1065353216 stands for
// 1.0. The point they give is in the object node's space, unlike the world point that search()
// passes.
void Grabber::grab(Grabable* object, i32 value0, i32 value1) {
    grabValues[0] = value0;
    grabValues[1] = value1;
    grab(object, V2f(std::bit_cast<f32>(value0), std::bit_cast<f32>(value1)), false);
}

// Sets the hold directly, without joints, safety lines or events, and leaves m_grabable as it was.
// A null node ends the hold.
void Grabber::hold(Node* node) {
    m_heldNode = node ? node->handle() : PoolHandle();
    state = node ? Holding : LetGo;
}

void Grabber::destroyJointsAndLines() {
    for (Box2dJoint* joint : grabJoints())
        if (grabberIsLive(joint)) joint->destroyJoint(false);
    const u32 lines = safetyLineCount();
    // Runs one past the count to reach the line between the chain roots.
    for (u32 i = 0; i <= lines; ++i)
        if (Box2dRopeJoint* line = safetyLine(i); grabberIsLive(line)) line->destroyJoint(false);
}

// Does nothing when no object is held or the hold is locked, so callers that need a result must
// check isGrabbing() afterwards. A forced release differs in just one way: it never stuns the
// object.
void Grabber::letGo(bool forced) {
    if (!isGrabbing() || holdLock) return;
    EventManager& events = EventManager::instance();
    if (m_node) m_node->removeTags(hasShardTag, false);
    // Changed before the joints are destroyed and before "targetReleased" is sent, so that whoever
    // reacts to either finds the bird no longer grabbing.
    state = LetGo;
    // Both subscriptions go before the joints do; otherwise a destroyed joint could call back to
    // tie the safety lines again.
    events.disconnectMatching(this, "jointDestroyed");
    events.disconnectMatching(this, "flipped");
    Grabable* object = heldGrabable();
    if (object) object->detach(m_node);
    releaseTime = grabberNow();
    destroyJointsAndLines();
    // A joint between the bodies ended their contacts, the grab trigger's
    // among them; Box2D finds them again only when a body moves, so a bird
    // hovering still would never see the object in reach again.
    if (Node* objectNode = m_heldNode.isNull() ? nullptr : Node::get(m_heldNode))
        if (Box2dBody* objectBody = objectNode->getComponent<Box2dBody>(); objectBody && objectBody->b2body())
            for (b2Fixture* fixture = objectBody->b2body()->GetFixtureList(); fixture; fixture = fixture->GetNext())
                fixture->Refilter();
    if (m_node) events.send(m_node, "targetReleased", this);

    if (forced || !object) return;
    Node* released = object->getNode();
    if (!released || !released->hasAnyTag(creatureTag) || released->hasAnyTag(mammalTag)) return;
    // A carry of 0.2 or less leaves the creature unharmed: one dropped after 0.15 flies on, one
    // carried for 1.0 is stunned. The object's own node is the one tested, and mammals are exempt.
    if (releaseTime - grabTime <= 0.2f) return;
    // A creature carried for a while comes out of it dazed.
    Damage stun;
    stun.type = Damage::Stun;
    stun.amount = 0.0f;
    stun.linearDampingFactor = 0.0f;
    stun.angularDampingFactor = 0.0f;
    stun.recoverDuration = 1.5f;
    events.send(released, "damage", &stun);
}

// ---- Safety lines -----------------------------------------------------------------

void Grabber::attachSafetyLines() {
    Grabable* object = heldGrabable();
    if (!object || !m_node) return;
    Node* objectNode = Node::get(m_heldNode);
    Box2dBody* objectBody = objectNode ? objectNode->getComponent<Box2dBody>() : nullptr;
    const std::vector<Box2dJoint*> joints = grabJoints();
    const u32 c = static_cast<u32>(joints.size());
    const u32 n = safetyLineToParent ? 2 * c : c;
    f32 best = FLT_MAX;
    Box2dJoint* bestJoint = nullptr;

    for (u32 i = 0; i <= n; ++i) {
        Box2dRopeJoint* line = safetyLine(i);
        if (!line) continue;
        if (grabberIsLive(line)) line->destroyJoint(false);
        // The last line has been destroyed by now but belongs to no grab joint; it is tied after
        // the loop, if at all.
        if (i == n) break;
        Box2dJoint* grabJoint = joints[safetyLineToParent ? i / 2 : i];
        Box2dRevoluteJoint* limb = liveRevoluteOf(grabJoint->getNode());
        // A grab joint whose node has no live limb needs no line, and its old one stays destroyed.
        if (!limb || !objectBody || !objectBody->b2body()) continue;
        const V2f anchorA = grabJoint->anchorAWorld();
        const V2f grabberSide = grabJoint->anchorBWorld();
        Box2dBody* bodyB = nullptr;
        V2f anchorB(0.0f, 0.0f);
        f32 length = 0.0f;
        // An even line reaches to the root of the bird's limb chain, an odd one just to the body
        // on the other side of the first limb joint.
        if (!safetyLineToParent || i % 2 == 0) {
            const ChainEnd root = findChainRoot(limb, grabberSide);
            bodyB = root.body;
            anchorB = root.anchor;
            length = root.length;
        } else {
            Box2dBody* own = grabJoint->getNode()->getComponent<Box2dBody>();
            bodyB = limb->otherBody(own);
            anchorB = limb->anchorAWorld();
            length = distanceBetween(grabberSide, anchorB);
        }
        if (!bodyB || !bodyB->b2body()) continue;
        // Remembers the shortest line and its joint, which the line between the roots is built
        // from.
        if (length < best) {
            best = length;
            bestJoint = grabJoint;
        }
        tie(line, objectBody, anchorA, bodyB, anchorB);
        // The limit is the length along the limb, measured joint by joint, so the rope leaves a
        // bent limb free to straighten.
        line->setMaxLength(length);
        line->setCollideConnected(true);
        line->createJoint(true);
    }

    // Line n ties the two chain roots.
    Box2dRevoluteJoint* objectHinge = liveRevoluteOf(objectNode);
    Box2dBody* objectRoot = objectBody;
    // Just an object that hangs on a joint chain of its own has a second root to tie to; for a
    // single body the lines above are enough.
    if (objectHinge) {
        const ChainEnd objectChain = findChainRoot(objectHinge, bestJoint ? bestJoint->anchorAWorld() : grabPoint);
        if (objectChain.body) objectRoot = objectChain.body;
        Box2dRopeJoint* line = safetyLine(n);
        if (line && bestJoint && objectChain.body && objectChain.body->b2body()) {
            Box2dBody* bodyB = nullptr;
            V2f anchorB = bestJoint->anchorBWorld();
            if (Box2dRevoluteJoint* limb = liveRevoluteOf(bestJoint->getNode())) {
                const ChainEnd birdChain = findChainRoot(limb, anchorB);
                bodyB = birdChain.body;
                anchorB = birdChain.anchor;
            } else {
                bodyB = bestJoint->getNode() ? bestJoint->getNode()->getComponent<Box2dBody>() : nullptr;
            }
            if (bodyB && bodyB->b2body()) {
                tie(line, objectChain.body, objectChain.anchor, bodyB, anchorB);
                // Adds both sides: an object chain of 0.5 and a shortest bird line of 0.3 allow
                // 0.8 between the roots.
                line->setMaxLength(objectChain.length + best);
                line->setCollideConnected(true);
                line->createJoint(true);
            }
        }
    }
    // Done even when no root line was tied, because the other lines also depend on the object's
    // chain.
    watchObjectChain(objectRoot, objectNode);
}

// Chooses what makes the anchors out of date. If the root is animated, its "flipped" event alone
// is watched; otherwise the loss of any joint between root and object counts.
void Grabber::watchObjectChain(Box2dBody* rootBody, Node* objectNode) {
    using G = Grabber;
    EventManager& events = EventManager::instance();
    Node* rootNode = rootBody ? rootBody->getNode() : nullptr;
    if (rootNode && rootNode->getComponent<AnimationController>()) {
        joinOnce<G, &G::onSafetyLineAnchorChanged>(this, events.getNodeEvent(rootNode, "flipped"));
        return;
    }
    std::vector<Box2dRevoluteJoint*> chain;
    Box2dManager::collectJointChain(chain, rootNode, objectNode);
    for (Box2dRevoluteJoint* hinge : chain)
        if (Node* node = hinge->getNode())
            joinOnce<G, &G::onSafetyLineAnchorChanged>(this, events.getNodeEvent(node, "jointDestroyed"));
}

// Drops the old subscriptions first, because tying the lines again joins the events of the chain
// as it is now, which may have other nodes than before.
void Grabber::onSafetyLineAnchorChanged(void*) {
    EventManager& events = EventManager::instance();
    events.disconnectMatching(this, "jointDestroyed");
    events.disconnectMatching(this, "flipped");
    if (isGrabbing()) attachSafetyLines();
}

// ---- Event handlers ---------------------------------------------------------------

void Grabber::onEnterGrab(void*) {
    dropVanishedObject();
    if (state == Pulling) return;
    if (state == Holding) letGo(false);
    // A locked hold stays a hold.
    if (isGrabbing()) return;
    state = Searching;
    // Starts at the full radius, so the first search already covers everything up to maxReach.
    reach = maxReach;
    m_searchedInGrab = false;
}

void Grabber::onExitGrab(void*) {
    // A grab state left in the frame it was entered (Q pressed with Space
    // takes a standing bird off at once) searches as it ends: the press
    // would otherwise take nothing, and what it seizes is held on.
    if (state == Searching && !m_searchedInGrab) search();
    reach = 0.0f;
    // Ends a search that found nothing. A pull or hold is left alone, so what was seized stays
    // with the bird after the grab state ends.
    if (state == Searching || state == LetGo) state = LetGo;
}

// Ends a hold as well as a search, except that a locked hold survives because letGo() refuses it.
void Grabber::onGrabStopped(void*) {
    dropVanishedObject();
    letGo(false);
    if (!isGrabbing()) state = LetGo;
}

// Being hurt costs the bird its object only if releaseOnStunned is set. A search goes on, since
// letGo() returns at once when nothing is held.
void Grabber::onHurt(void*) {
    dropVanishedObject();
    if (releaseOnStunned) letGo(false);
}

} // namespace TulvarGames
