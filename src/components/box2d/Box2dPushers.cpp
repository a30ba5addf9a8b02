/*
 * Steers bodies during the fixed motion phase: toward a set velocity or speed, toward a point or a
 * node, or, for bodies inside a trigger, toward the puller's own pivot. The components share one
 * life cycle: stage 0 of onInitStage sets the defaults, readDef copies the definition, and later
 * stages turn nodes and names into pool handles. update resolves those handles afresh and does
 * nothing when one it needs yields no object. Plain fields take effect at the next update, while
 * names go through setters that also repeat the lookup.
 */
#include "components/box2d/Box2dPushers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// Each type is registered for this one phase, which is why the update methods ignore their phase
// argument.
TUL_REGISTER_COMPONENT(Box2dPusher, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(Box2dMaintainVelocity, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(Box2dPushToPosition, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(Box2dPushToNode, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(Box2dPuller, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(Box2dPullToNode, UpdatePhase::FixedMotion)

namespace {

// Divides by the length unless the squared length is exactly 0, so a zero
// difference stays zero (and a broken one stays broken, for the body's own
// guard to report).
V2f box2dPushersNormalised(V2f d) {
    // For (3, 4) the squared length is 25 and the length 5, giving (0.6, 0.8). Testing the squared
    // value avoids a division by zero for a zero vector.
    const f32 squared = d.x * d.x + d.y * d.y;
    if (squared == 0.0f) return d;
    const f32 length = std::sqrt(squared);
    return V2f(d.x / length, d.y / length);
}

// A missing node or body gives an empty handle. Storing a handle instead of a pointer lets update
// notice that the body has gone.
PoolHandle box2dPushersBodyHandleOf(Node* node) {
    Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
    return body ? body->handle() : PoolHandle();
}

// Called at each use, so the trigger pointer is not kept from one step to the next.
Trigger* liveTrigger(PoolHandle handle) {
    return Actions::liveComponent<Trigger>(handle);
}

// The own node's trigger of that name: the first for the empty name, the
// last when none has the name; children are not searched.
PoolHandle triggerHandleOf(Node* node, Symbol name) {
    if (!node) return PoolHandle();
    // The lookup is limited to components of the Trigger type, so the handle can later be resolved
    // as a Trigger.
    Component* found = node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false, name, true, false);
    return found ? found->handle() : PoolHandle();
}

template <class D> const D* defaultsOf() {
    // One object per definition type, built on first use and deliberately kept for the whole run,
    // so pointers returned by defaultDef stay valid even during static destruction.
    static const D* defaults = new D();
    return defaults;
}

} // namespace

// ---- Box2dPusher ------------------------------------------------------------------------

void Box2dPusher::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPusher::Def"};
    // The default given here repeats the one set in stage 0 of onInitStage; change both together,
    // as in the other components below.
    defs.field<V2f>(ValueType::Vec2f, "velocity", "", &Def::velocity, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, false);

    using T = Box2dPusher;
    const PropertyRegistrar<T> live{"Box2dPusher"};
    live.field<V2f>(ValueType::Vec2f, "velocity", "", &T::velocity, V2f(0.0f, 0.0f));
    live.field<bool>(ValueType::Bool, "massIndependent", "", &T::massIndependent, false);
}

void Box2dPusher::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // The component may have been used before, so its fields are set back explicitly instead
        // of relying on the constructor.
        velocity = V2f(0.0f, 0.0f);
        massIndependent = false;
        m_body = PoolHandle();
    } else if (stage == 2) {
        // The body is looked up once the node's components can be expected to exist, and not in
        // stage 0. A body added later is not picked up until this stage runs again.
        m_body = box2dPushersBodyHandleOf(m_node);
    }
}

void Box2dPusher::release() {
    // The handle is dropped before the base releases the component, so nothing of the old binding
    // carries over into a later use.
    m_body = PoolHandle();
    Component::release();
}

void Box2dPusher::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base gets false so that it doesn't start stage 1 before the fields below are copied.
    // With reinit set, that stage then runs once at the end; it has no case of its own here, so
    // the bound body stays.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    velocity = def->velocity;
    massIndependent = def->massIndependent;
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPusher::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->velocity = velocity;
    def->massIndependent = massIndependent;
}

Component::Def* Box2dPusher::createDef() const {
    auto* def = new Def();
    // Goes through writeDef, so a new field has to be added in one place for both saving and
    // creating. The caller receives a newly allocated object.
    writeDef(def);
    return def;
}

const Component::Def* Box2dPusher::defaultDef() const { return defaultsOf<Def>(); }

Box2dBody* Box2dPusher::body() const { return Box2dBody::fromHandle(m_body); }

void Box2dPusher::update(u32 /*phase*/) {
    Box2dBody* own = body();
    if (!own) return;
    // The impulse is the gap between the wanted and the present velocity. With (10, 0) wanted and
    // (4, 0) present it is (6, 0), and it shrinks to zero once the body moves as asked.
    // massIndependent is handed on to the body.
    own->applyImpulseAtCenter(velocity - own->velocity(), massIndependent);
}

// ---- Box2dMaintainVelocity ----------------------------------------------------------------

void Box2dMaintainVelocity::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dMaintainVelocity::Def"};
    defs.field<f32>(ValueType::F32, "velocity", "", &Def::velocity, 1.0f);

    using T = Box2dMaintainVelocity;
    const PropertyRegistrar<T> live{"Box2dMaintainVelocity"};
    live.field<f32>(ValueType::F32, "velocity", "", &T::velocity, 1.0f);
}

void Box2dMaintainVelocity::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        velocity = 1.0f;
        m_body = PoolHandle();
    } else if (stage == 2) {
        // Without a body on the node the handle stays empty, and update returns at once.
        m_body = box2dPushersBodyHandleOf(m_node);
    }
}

void Box2dMaintainVelocity::release() {
    m_body = PoolHandle();
    Component::release();
}

void Box2dMaintainVelocity::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    velocity = static_cast<const Def*>(base)->velocity;
    // The new speed is already in place when stage 1 runs, and update reads the field directly, so
    // the next step uses it.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dMaintainVelocity::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->velocity = velocity;
}

Component::Def* Box2dMaintainVelocity::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dMaintainVelocity::defaultDef() const { return defaultsOf<Def>(); }

Box2dBody* Box2dMaintainVelocity::body() const { return Box2dBody::fromHandle(m_body); }

void Box2dMaintainVelocity::update(u32 /*phase*/) {
    Box2dBody* own = body();
    if (!own) return;
    // Only the speed is corrected, not the direction. A body moving at (3, 4) with a wanted speed
    // of 10 should move at (6, 8), so the impulse is (3, 4).
    const V2f current = own->velocity();
    // A body at rest has no direction to keep: its impulse is zero.
    own->applyImpulseAtCenter(box2dPushersNormalised(current) * velocity - current, true);
}

// ---- Box2dPushToPosition ------------------------------------------------------------------

void Box2dPushToPosition::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPushToPosition::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 1.0f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 130.0f);
    defs.field<V2f>(ValueType::Vec2f, "target", "", &Def::target, V2f(0.0f, 0.0f));

    using T = Box2dPushToPosition;
    const PropertyRegistrar<T> live{"Box2dPushToPosition"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 1.0f);
    live.field<f32>(ValueType::F32, "maxSpeed", "", &T::maxSpeed, 130.0f);
    live.field<V2f>(ValueType::Vec2f, "target", "", &T::target, V2f(0.0f, 0.0f));
}

void Box2dPushToPosition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        acceleration = 1.0f;
        maxSpeed = 130.0f;
        target = V2f(0.0f, 0.0f);
        // Cleared here and filled in stage 2, so between the two stages update finds no body and
        // does nothing.
        m_body = PoolHandle();
    } else if (stage == 2) {
        m_body = box2dPushersBodyHandleOf(m_node);
    }
}

void Box2dPushToPosition::release() {
    m_body = PoolHandle();
    Component::release();
}

void Box2dPushToPosition::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    target = def->target;
    // Target, speed and acceleration are read by update directly, so a definition read again at
    // run time needs no new lookup.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPushToPosition::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    def->target = target;
}

Component::Def* Box2dPushToPosition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPushToPosition::defaultDef() const { return defaultsOf<Def>(); }

Box2dBody* Box2dPushToPosition::body() const { return Box2dBody::fromHandle(m_body); }

// With the defaults, a body at rest gets speed 1, then 2, and so on up to 131, where min(130, 131)
// + 1 gives 131 again. Setting the velocity outright drops any sideways motion, and a body exactly
// on the target is stopped, because its direction is the zero vector.
void Box2dPushToPosition::update(u32 /*phase*/) {
    Box2dBody* own = body();
    if (!own || !m_node) return;
    // The cap comes before the growth: a steady push settles at
    // maxSpeed + acceleration.
    const f32 speed = std::min(maxSpeed, own->velocityLength()) + acceleration;
    // The node's own position: the world position only for a root node.
    own->setVelocity(box2dPushersNormalised(target - m_node->position()) * speed);
}

// ---- Box2dPushToNode ----------------------------------------------------------------------

void Box2dPushToNode::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPushToNode::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 1.0f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 130.0f);
    defs.field<Symbol>(ValueType::SymbolName, "target", "", &Def::target, Symbol());

    using T = Box2dPushToNode;
    const PropertyRegistrar<T> live{"Box2dPushToNode"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 1.0f);
    live.field<f32>(ValueType::F32, "maxSpeed", "", &T::maxSpeed, 130.0f);
    // setNode is overloaded, so the cast picks the version that takes a path. Writing the property
    // thereby looks up the target again, which a plain field would not do.
    live.rw<Symbol, &T::node, static_cast<void (T::*)(Symbol)>(&T::setNode)>(ValueType::SymbolName, "target", "",
                                                                             Symbol());
}

void Box2dPushToNode::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        acceleration = 1.0f;
        maxSpeed = 130.0f;
        m_target = Symbol();
        m_targetNode = PoolHandle();
        m_body = PoolHandle();
    } else if (stage == 2) {
        // The whole model moves: the push goes to its root's body.
        m_body = box2dPushersBodyHandleOf(m_node ? m_node->root() : nullptr);
    } else if (stage == 3) {
        // The path was merely remembered while m_initStage was below 3. This call does the lookup
        // that was put off, and relies on m_initStage having reached 3.
        setNode(m_target);
    }
}

void Box2dPushToNode::release() {
    m_targetNode = PoolHandle();
    m_body = PoolHandle();
    Component::release();
}

void Box2dPushToNode::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    // Before stage 3 this stores the path alone; on a component already running it also switches
    // the target at once.
    setNode(def->target);
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPushToNode::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    // The path is saved, not the node found, so a path that currently leads to no node survives
    // saving.
    def->target = m_target;
}

Component::Def* Box2dPushToNode::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPushToNode::defaultDef() const { return defaultsOf<Def>(); }

void Box2dPushToNode::setNode(Symbol path) {
    m_target = path;
    // Before the scene is complete the path may name a node not made yet.
    if (m_initStage < 3) return;
    // An empty or unknown path clears the handle, which stops the pushing instead of leaving the
    // previous target in force.
    Node* found = path.empty() ? nullptr : Node::findNode(path);
    m_targetNode = found ? found->handle() : PoolHandle();
}

Node* Box2dPushToNode::targetNode() const { return Node::get(m_targetNode); }

Box2dBody* Box2dPushToNode::body() const { return Box2dBody::fromHandle(m_body); }

void Box2dPushToNode::update(u32 /*phase*/) {
    // Resolved at each step, and its world position is read below, so a moving target is followed.
    Node* to = targetNode();
    Box2dBody* own = body();
    if (!to || !own || !m_node) return;
    const f32 speed = std::min(maxSpeed, own->velocityLength()) + acceleration;
    // Measured from this node's own position, as the push to a point is:
    // for a child that is its place in its parent.
    own->setVelocity(box2dPushersNormalised(to->worldPosition() - m_node->position()) * speed);
}

// ---- Box2dPuller --------------------------------------------------------------------------

void Box2dPuller::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPuller::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 0.8f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 150.0f);
    defs.field<f32>(ValueType::F32, "forceFactor", "", &Def::forceFactor, 3.0f);
    defs.field<Symbol>(ValueType::SymbolName, "trigger", "", &Def::trigger, Symbol());

    using T = Box2dPuller;
    const PropertyRegistrar<T> live{"Box2dPuller"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 0.8f);
    live.field<f32>(ValueType::F32, "maxSpeed", "", &T::maxSpeed, 150.0f);
    live.field<f32>(ValueType::F32, "forceFactor", "", &T::forceFactor, 3.0f);
    // The trigger goes through its setter, since a changed name needs a new lookup as well as a
    // new value.
    live.rw<Symbol, &T::trigger, &T::setTrigger>(ValueType::SymbolName, "trigger", "", Symbol());
}

void Box2dPuller::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        maxSpeed = 150.0f;
        acceleration = 0.8f;
        forceFactor = 3.0f;
        m_triggerName = Symbol();
        m_trigger = PoolHandle();
    } else if (stage == 2) {
        // An earlier setTrigger stored just the name; now the node's triggers can be searched.
        setTrigger(m_triggerName);
    }
}

void Box2dPuller::release() {
    m_trigger = PoolHandle();
    Component::release();
}

void Box2dPuller::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    forceFactor = def->forceFactor;
    // Before stage 2 this records the name for the later lookup; afterwards it rebinds the trigger
    // immediately.
    setTrigger(def->trigger);
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPuller::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    def->forceFactor = forceFactor;
    def->trigger = m_triggerName;
}

Component::Def* Box2dPuller::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPuller::defaultDef() const { return defaultsOf<Def>(); }

void Box2dPuller::setTrigger(Symbol name) {
    m_triggerName = name;
    // The name is kept even if no trigger is found, and an empty name is looked up too, so it
    // binds the node's first trigger.
    if (m_initStage >= 2) m_trigger = triggerHandleOf(m_node, name);
}

Trigger* Box2dPuller::boundTrigger() const { return liveTrigger(m_trigger); }

void Box2dPuller::update(u32 /*phase*/) {
    Trigger* trigger = boundTrigger();
    if (!trigger || !m_node) return;
    // The pivot is the same for all bodies in this step, so it is computed once before the loop.
    const V2f pivot = m_node->pivotWorldPosition();
    for (PoolHandle handle : trigger->nodesInside()) {
        Node* inside = Node::get(handle);
        Box2dBody* pulled = inside ? inside->getComponent<Box2dBody>() : nullptr;
        if (!pulled) continue;
        // Both points are in world space, so the pull is right for a child node as well. A body
        // exactly on the pivot has no direction, and the force below then just brakes it.
        const V2f direction = box2dPushersNormalised(pivot - pulled->position());
        // The larger of the two: a body already faster than maxSpeed is
        // still sped up a little.
        const f32 speed = std::max(maxSpeed, pulled->velocityLength() + acceleration);
        // The force grows with the gap between wanted and present velocity. A body moving at (100,
        // 0) toward a pivot on its right is given speed 150, so with forceFactor 3 the force is
        // (150, 0). One already moving at 200 is given 200.8.
        pulled->applyForceAtCenter((direction * speed - pulled->velocity()) * forceFactor, true);
    }
}

// ---- Box2dPullToNode ----------------------------------------------------------------------

void Box2dPullToNode::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPullToNode::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 0.8f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 150.0f);
    defs.field<Symbol>(ValueType::SymbolName, "trigger", "", &Def::trigger, Symbol());

    using T = Box2dPullToNode;
    const PropertyRegistrar<T> live{"Box2dPullToNode"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 0.8f);
    live.field<f32>(ValueType::F32, "maxSpeed", "", &T::maxSpeed, 150.0f);
    live.rw<Symbol, &T::trigger, &T::setTrigger>(ValueType::SymbolName, "trigger", "", Symbol());
}

void Box2dPullToNode::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        acceleration = 0.8f;
        maxSpeed = 150.0f;
        m_triggerName = Symbol();
        m_trigger = PoolHandle();
        m_body = PoolHandle();
        // The chosen target outlives a single update, so it has to be cleared here along with the
        // bindings.
        m_target = PoolHandle();
    } else if (stage == 2) {
        // The own body is the one that gets moved, so it is needed besides the trigger; update
        // does nothing if either is missing.
        m_body = box2dPushersBodyHandleOf(m_node);
        setTrigger(m_triggerName);
    }
}

void Box2dPullToNode::release() {
    m_trigger = PoolHandle();
    m_body = PoolHandle();
    // Without this, a reused component could start out toward a node chosen in its previous use.
    m_target = PoolHandle();
    Component::release();
}

void Box2dPullToNode::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    setTrigger(def->trigger);
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPullToNode::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    // Saves the name rather than the bound trigger, so the binding can be made again after
    // loading.
    def->trigger = m_triggerName;
}

Component::Def* Box2dPullToNode::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPullToNode::defaultDef() const { return defaultsOf<Def>(); }

void Box2dPullToNode::setTrigger(Symbol name) {
    m_triggerName = name;
    // An empty name leaves the binding as it was, unlike in Box2dPuller, where it selects the
    // first trigger. On a component that has no trigger bound yet, update therefore does nothing.
    if (m_initStage >= 2 && !name.empty()) m_trigger = triggerHandleOf(m_node, name);
}

Trigger* Box2dPullToNode::boundTrigger() const { return liveTrigger(m_trigger); }

Box2dBody* Box2dPullToNode::body() const { return Box2dBody::fromHandle(m_body); }

Node* Box2dPullToNode::target() const { return Node::get(m_target); }

void Box2dPullToNode::update(u32 /*phase*/) {
    Trigger* trigger = boundTrigger();
    Box2dBody* own = body();
    // Returns before the search, so the remembered target doesn't change while the trigger or the
    // body is missing.
    if (!trigger || !own || !m_node) return;
    const V2f from = m_node->position();

    // The nearest node inside; of equally near ones the first in the
    // trigger's order. An empty trigger keeps the last choice.
    f32 best = FLT_MAX;
    for (PoolHandle handle : trigger->nodesInside()) {
        Node* inside = Node::get(handle);
        if (!inside) continue;
        const V2f offset = inside->worldPosition() - from;
        const f32 squared = offset.x * offset.x + offset.y * offset.y;
        // Squared distances order the same way as distances, so no root is needed. Offsets (3, 4)
        // and (0, 6) give 25 and 36, and the first is kept. The strict comparison is what lets the
        // earlier of two equal nodes win.
        if (squared < best) {
            best = squared;
            m_target = handle;
        }
    }

    Node* to = target();
    // Null when nothing has been chosen so far, or when the remembered node no longer exists.
    if (!to) return;
    // The impulse is the gap to a velocity of maxSpeed toward the target. With the target to the
    // right, maxSpeed 150 and a present velocity of (140, 0), it is (10, 0). When the two
    // positions coincide the wanted velocity is zero, and the impulse opposes the body's motion.
    own->applyImpulseAtCenter(box2dPushersNormalised(to->worldPosition() - from) * maxSpeed - own->velocity(), false);
}

} // namespace TUL
