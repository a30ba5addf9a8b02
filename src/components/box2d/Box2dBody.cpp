/*
 * Ties a scene node to one Box2D body and keeps their poses in agreement. bindToNode pushes the
 * node's pose into the body, and afterwards update() carries the simulated pose back, through a
 * TickInterpolator if the node has one. The body may arrive late when the component is made during
 * a step, so methods cope with a null m_b2Body, and changes Box2D refuses while stepping go
 * through Box2dAdapter. Saved damping and gravity values sit beside the live ones so that
 * temporary overrides can be undone. Operations on a whole model walk the child nodes that carry
 * bodies themselves. Callers use engine units; Box2dManager converts them to physics units and
 * back.
 */
#include "components/box2d/Box2dBody.h"

#include <cmath>
#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/TickInterpolator.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"
#include "utils/MathUtils.h"

// The fatal-check report of a refused input, with the operation's signature
// as the engine's reports spell it and the body's node. A component that
// feeds a bad value every step would repeat it every step: the first refusal
// of each body in a level is said, the rest are only refused.
#define BODY_REFUSED(signature, format, ...)                                                                  \
    do {                                                                                                      \
        if (firstRefusalInLevel())                                                                            \
            ::TUL::LogDetail::fatalReturning(__FILE__, __LINE__, signature,                                   \
                                             format " on node '%s'; later refusals of this body in this level " \
                                                    "are not logged",                                         \
                                             __VA_ARGS__, refusedNodeName().c_str());                         \
    } while (false)

namespace TUL {

// update() reads poses the step has just produced. The adapter's queue is flushed directly after
// the step and before the rest of the fixed step, so changes requested from contact callbacks are
// already in the body by then.
TUL_REGISTER_COMPONENT(Box2dBody, UpdatePhase::FixedPostPhysics)

namespace {

// Two full turns in radians. update() compares the body's accumulated angle with it in both
// directions.
constexpr f32 fourPi = 12.566371f;

// Null for a null node as well as for a node without this component, so callers can pass parent()
// or a stale handle's result straight in.
Box2dBody* box2dBodyBodyOf(const Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }

bool box2dBodyFinite(V2f v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A linear input in physics units that Box2D can take.
bool linearPasses(const b2Vec2& v) {
    // The limit is inclusive and holds for each axis separately, not for the length: a vector with
    // both axes at the limit passes although it is about 1.41 times as long.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= Box2dBody::forceLimit &&
           std::fabs(v.y) <= Box2dBody::forceLimit;
}

double d(f32 v) { return static_cast<double>(v); }

// A null property is skipped, so a handle that was not found leaves the template state untouched.
void box2dBodyMarkOverridden(Node* node, const PropertyBase* property) {
    if (property) TemplateManager::instance().setOverridden(node, property, true);
}

// An empty symbol stands for "switched off" and is also the answer when there is no node to build
// the key from. Asking for the event on does nothing until the component has its node.
Symbol switchEvent(Node* node, bool on, const char* name) {
    if (!on || !node) return Symbol();
    const Symbol key = EventManager::eventKey(node, name);
    EventManager::instance().getEvent(key);
    return key;
}

// Every write of a body's pre- and post-solve event keys goes through here:
// the listener counts the senders of each kind.
void setSolveEventKeys(Symbol& preSolveKey, Symbol& postSolveKey, Symbol preSolve, Symbol postSolve) {
    // The count moves only when a key changes between empty and set. Off to on adds 1, on to on
    // with another key adds nothing, on to off takes 1 away. That makes clearing twice harmless,
    // which release() followed by the destructor relies on. Both comparisons have to come before
    // the assignments below, since they need the old keys.
    if (preSolve.empty() != preSolveKey.empty()) changeSolveEventSenders(true, preSolve.empty() ? -1 : 1);
    if (postSolve.empty() != postSolveKey.empty()) changeSolveEventSenders(false, postSolve.empty() ? -1 : 1);
    preSolveKey = preSolve;
    postSolveKey = postSolve;
}

// Describes a field of the Def, the plain data a body is made from. The names and defaults given
// here are repeated for the live component further down, so a property added to one list usually
// needs its partner in the other.
template <class T> void registerDef(u32 code, const char* name, const char* hint, bool serialisable,
                                    T Box2dBody::Def::*member, const T& value) {
    PropertyManager::instance().registerProperty(
        new Property<Box2dBody::Def, T>(code, "Box2dBody::Def", name, hint, serialisable, member, value));
}

// Getter and setter are template arguments, so the property calls them directly and a write from
// outside goes through the same checks and deferral as a call from code.
template <class T, auto Getter, auto Setter>
void registerRw(u32 code, const char* name, const char* hint, bool serialisable, const T& value) {
    PropertyManager::instance().registerProperty(
        new RwProperty<Box2dBody, T, Getter, Setter>(code, "Box2dBody", name, hint, serialisable, value));
}

// For values the simulation derives. They have no setter and are registered as not serialisable.
template <class T, auto Getter> void registerRo(u32 code, const char* name, const char* hint) {
    PropertyManager::instance().registerProperty(new RoProperty<Box2dBody, T, Getter>(code, "Box2dBody", name, hint, false));
}

} // namespace

// Registers two parallel sets, one for the Def and one for the live component. Position and angle
// are not serialised in either: bindToNode overwrites the body's pose with the node's, so the
// node's transform is the one that counts. The awake default is false and the type default
// dynamic, although a body without a Def starts as Box2D's static one.
void Box2dBody::registerProperties() {
    using D = Def;
    registerDef<V2f>(ValueType::Vec2f, "position", "", false, &D::position, V2f(0.0f, 0.0f));
    registerDef<f32>(ValueType::F32, "angle", "step=0.1", false, &D::angle, 0.0f);
    registerDef<f32>(ValueType::F32, "gravityScale", "step=0.1", true, &D::gravityScale, 1.0f);
    registerDef<V2f>(ValueType::Vec2f, "velocity", "", true, &D::velocity, V2f(0.0f, 0.0f));
    registerDef<f32>(ValueType::F32, "angularVelocity", "step=0.1", true, &D::angularVelocity, 0.0f);
    registerDef<f32>(ValueType::F32, "linearDamping", "min=0 step=0.01", true, &D::linearDamping, 0.0f);
    registerDef<f32>(ValueType::F32, "angularDamping", "min=0 step=0.01", true, &D::angularDamping, 0.0f);
    registerDef<bool>(ValueType::Bool, "awake", "", true, &D::awake, false);
    registerDef<bool>(ValueType::Bool, "allowSleep", "", true, &D::allowSleep, true);
    registerDef<bool>(ValueType::Bool, "fixedRotation", "", true, &D::fixedRotation, false);
    registerDef<bool>(ValueType::Bool, "bullet", "", true, &D::bullet, false);
    registerDef<b2BodyType>(ValueType::BodyType, "bodyType", "", true, &D::bodyType, b2_dynamicBody);
    registerDef<bool>(ValueType::Bool, "usePreSolveEvent", "", true, &D::usePreSolveEvent, false);
    registerDef<bool>(ValueType::Bool, "usePostSolveEvent", "", true, &D::usePostSolveEvent, false);
    registerDef<bool>(ValueType::Bool, "fixedPosition", "", true, &D::fixedPosition, false);
    registerDef<bool>(ValueType::Bool, "ignoreModelCollision", "", true, &D::ignoreModelCollision, true);
    registerDef<f32>(ValueType::F32, "semipermeabilityAngle", "", true, &D::semipermeabilityAngle, -1.0f);

    using B = Box2dBody;
    registerRw<V2f, &B::position, &B::setPosition>(ValueType::Vec2f, "position", "", false, V2f(0.0f, 0.0f));
    registerRw<f32, &B::angle, &B::setAngle>(ValueType::F32, "angle", "step=0.1", false, 0.0f);
    // Bound to the saving setter: a value written through this property becomes the baseline that
    // resetOverrides() and resetGravityScale() return to. Both dampings below work the same way.
    registerRw<f32, &B::gravityScale, &B::setSavedGravityScale>(ValueType::F32, "gravityScale", "step=0.1", true,
                                                                1.0f);
    registerRw<V2f, &B::velocity, &B::setVelocity>(ValueType::Vec2f, "velocity", "", true, V2f(0.0f, 0.0f));
    registerRw<f32, &B::angularVelocity, &B::setAngularVelocity>(ValueType::F32, "angularVelocity", "step=0.1 ",
                                                                 true, 0.0f);
    registerRw<f32, &B::linearDamping, &B::setSavedLinearDamping>(ValueType::F32, "linearDamping",
                                                                  "min=0 step=0.01 ", true, 0.0f);
    registerRw<f32, &B::angularDamping, &B::setSavedAngularDamping>(ValueType::F32, "angularDamping",
                                                                    "min=0 step=0.01 ", true, 0.0f);
    registerRw<bool, &B::awake, &B::setAwake>(ValueType::Bool, "awake", "", true, false);
    registerRw<bool, &B::allowSleep, &B::setAllowSleep>(ValueType::Bool, "allowSleep", "", true, true);
    registerRw<bool, &B::fixedRotation, &B::setFixedRotation>(ValueType::Bool, "fixedRotation", "", true, false);
    registerRw<bool, &B::bullet, &B::setBullet>(ValueType::Bool, "bullet", "", true, false);
    registerRw<b2BodyType, &B::bodyType, &B::setBodyType>(ValueType::BodyType, "bodyType", "", true,
                                                          b2_dynamicBody);
    registerRw<bool, &B::usePreSolveEvent, &B::setUsePreSolveEvent>(ValueType::Bool, "usePreSolveEvent", "", true,
                                                                    false);
    registerRw<bool, &B::usePostSolveEvent, &B::setUsePostSolveEvent>(ValueType::Bool, "usePostSolveEvent", "",
                                                                      true, false);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<B, bool>(ValueType::Bool, "Box2dBody", "fixedPosition", "", true, &B::fixedPosition, false));
    pm.registerProperty(new Property<B, bool>(ValueType::Bool, "Box2dBody", "ignoreModelCollision", "", true,
                                              &B::ignoreModelCollision, true));
    pm.registerProperty(new Property<B, f32>(ValueType::F32, "Box2dBody", "semipermeabilityAngle", "", true,
                                             &B::semipermeabilityAngle, -1.0f));
    registerRo<f32, &B::velocityLength>(ValueType::F32, "velocityLength", "");
    registerRo<f32, &B::mass>(ValueType::F32, "mass", "precision=5");
    registerRo<f32, &B::modelMass>(ValueType::F32, "modelMass", "precision=5");
    registerRo<V2f, &B::massCenter>(ValueType::Vec2f, "massCenter", "");
    registerRo<bool, &B::isFalling>(ValueType::Bool, "isFalling", "visible=false");
    // The override pair changes the live damping and leaves the saved one alone, so the matching
    // reset callback can bring the saved value back. Binding it to setSavedAngularDamping would
    // lose the value to return to.
    pm.registerProperty(new WoProperty<B, f32, &B::setAngularDamping>(ValueType::F32, "Box2dBody",
                                                                      "overrideAngularDamping", "visible=false", true));
    pm.registerProperty(new CallbackProperty<B, &B::resetAngularDamping>("Box2dBody", "resetAngularDamping",
                                                                         "visible=false"));
    pm.registerProperty(new WoProperty<B, f32, &B::setLinearDamping>(ValueType::F32, "Box2dBody",
                                                                     "overrideLinearDamping", "visible=false", true));
    pm.registerProperty(new CallbackProperty<B, &B::resetLinearDamping>("Box2dBody", "resetLinearDamping",
                                                                        "visible=false"));
    pm.registerProperty(new CallbackProperty<B, &B::assignUniqueCollisionGroup>(
        "Box2dBody", "assignUniqueCollisionGroup", "visible=false"));
}

// ---- Lifecycle -------------------------------------------------------------------

void Box2dBody::onInitStage(const Component::Def* def, u32 stage) {
    // Stage 0 resets the fields and asks for the body, stage 2 joins body and node, stage 3 sets
    // the collision group. The order matters because the group is written to fixtures and the
    // binding needs both node and body. Stage 1 has no work of its own here.
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_interpolator = PoolHandle();
        // Goes through the counting helper instead of assigning empty symbols, because keys left
        // from earlier use of the object would otherwise stay in the listener's count.
        setSolveEventKeys(m_preSolveEvent, m_postSolveEvent, Symbol(), Symbol());
        m_modelMass = 0.0f;
        m_moved = false;
        m_refusalSaid = false;
        m_lastAwake = false;
        m_savedLinearDamping = 0.0f;
        m_savedAngularDamping = 0.0f;
        m_savedGravityScale = 1.0f;
        fixedPosition = false;
        ignoreModelCollision = true;
        semipermeabilityAngle = -1.0f;
        // Running stage 0 again on a component that still has its body keeps that body; a second
        // one would leave the first without an owner.
        if (!m_b2Body) {
            // Box2D's default definition: static at the origin, sleeping
            // allowed, not awake until the Def says so.
            b2BodyDef bodyDef;
            bodyDef.awake = false;
            Box2dAdapter::createBody(this, bodyDef);
        }
    } else if (stage == 2) {
        // A body asked for during a step is made right after it; its node
        // binds it then.
        if (!m_b2Body && Box2dAdapter::isDeferring() && Box2dManager::world())
            Box2dAdapter::runUnlocked(this, [this] { bindToNode(); });
        else
            bindToNode();
    } else if (stage == 3) {
        // Done from the topmost node only, so that one group is handed out per model and not one
        // per body. The call covers the fixtures below it.
        if (m_node && !m_node->parent()) assignUniqueCollisionGroup();
    }
}

// Joins node and body once both exist: the node leaves its parent's transform, the body takes the
// node's pose, and the interpolator, model mass and awake state start from there. While paused for
// editing the node keeps its parent transform, so moving a parent still moves its children.
void Box2dBody::bindToNode() {
    if (m_node && m_node->parent() && !EditorView::current().isPausedForEditing()) {
        // Simulated in world space from now on.
        M23f world = m_node->worldTransform();
        // The world transform is copied before this switch. Afterwards the node's transform no
        // longer includes the parent, and the copy, written back as the local one, keeps the node
        // where it was. A child at local (3, 0) under an unrotated, unscaled parent at (10, 0)
        // ends with local (13, 0).
        m_node->setUseParentTransform(false);
        m_node->invalidateTransform();
        m_node->markTransformChanged(true, true);
        m_node->setLocalTransform(world);
    }
    syncBodyFromNode(false, false);
    TickInterpolator* tick = m_node ? m_node->getComponent<TickInterpolator>() : nullptr;
    // Kept as a handle and not as a pointer, because the interpolator is a separate component that
    // may go first; interpolator() then yields null.
    m_interpolator = tick ? tick->handle() : PoolHandle();
    if (tick) tick->reset(m_node->position(), m_node->rotation());
    computeModelMass();
    // Starts the comparison in update() from the present state, so binding does not itself count
    // as falling asleep or waking up.
    m_lastAwake = m_b2Body && m_b2Body->IsAwake();
    if (m_node && m_b2Body && m_b2Body->GetType() != b2_staticBody) m_node->makeDynamic(true);
    EventManager& events = EventManager::instance();
    // Both events lead to onGlobalSave, which drops temporary damping and gravity overrides. The
    // isConnected test keeps a repeated binding from connecting the handler twice.
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = events.getEvent(Symbol(name));
        if (!event || event->isConnected(this)) continue;
        event->connect<Box2dBody, &Box2dBody::onGlobalSave>(this);
        events.addListener(this, event);
    }
}

Box2dBody::~Box2dBody() {
    // Does nothing if release() has already emptied the keys; otherwise it takes this body out of
    // the listener's count.
    setSolveEventKeys(m_preSolveEvent, m_postSolveEvent, Symbol(), Symbol());
    // Cleared only if the Box2D body still names this component, so an entry that has since been
    // pointed at another owner is left alone.
    if (m_b2Body && m_b2Body->GetUserData().pointer == reinterpret_cast<uintptr_t>(this))
        m_b2Body->GetUserData().pointer = 0;
}

// The adapter is handed the component and not the body, so m_b2Body is cleared after that call. In
// the same way the interpolator is told to stop before its handle is dropped, since the handle is
// what finds it.
void Box2dBody::release() {
    if (m_b2Body) Box2dAdapter::destroyBody(this);
    m_b2Body = nullptr;
    if (TickInterpolator* tick = interpolator()) tick->unfeed();
    m_interpolator = PoolHandle();
    setSolveEventKeys(m_preSolveEvent, m_postSolveEvent, Symbol(), Symbol());
    Component::release();
}

// Only state 1 counts as active, and a request for the present condition returns early. The
// interpolator is looked up on the node because m_interpolator stays empty until bindToNode has
// run.
u32 Box2dBody::applyActive(bool active) {
    if ((m_state == 1) == active) return m_state;
    if (m_node)
        if (TickInterpolator* tick = m_node->getComponent<TickInterpolator>()) tick->applyActive(active);
    const u32 state = Component::applyActive(active);
    Box2dAdapter::setEnabled(this, active);
    return state;
}

void Box2dBody::onGlobalSave(void* /*payload*/) { resetOverrides(); }

void Box2dBody::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    const Def* def = static_cast<const Def*>(base);
    // The base part is read with reinit false; the component's own re-initialisation runs once, at
    // the end of this method, after the other values are in.
    Component::readDef(def, false);
    if (!m_b2Body && Box2dAdapter::isDeferring() && Box2dManager::world()) {
        // Made during a step: the body comes right after it, and the Def
        // follows it there.
        const Def copy = *def;
        // Captured by value because the caller's Def may be gone when the queue runs. createBody
        // was queued earlier, so the body exists by the time this second pass starts. The present
        // pass continues and stores what needs no body, such as the saved damping and the event
        // switches. The second pass uses reinit false so that the re-initialisation is not
        // repeated.
        Box2dAdapter::runUnlocked(this, [this, copy] { readDef(&copy, false); });
    }
    setPosition(def->position);
    setAngle(def->angle);
    setSavedGravityScale(def->gravityScale);
    setVelocity(def->velocity);
    setAngularVelocity(def->angularVelocity);
    setSavedLinearDamping(def->linearDamping);
    setSavedAngularDamping(def->angularDamping);
    setAwake(def->awake);
    setAllowSleep(def->allowSleep);
    setFixedRotation(def->fixedRotation);
    setBullet(def->bullet);
    setBodyType(def->bodyType);
    setUsePreSolveEvent(def->usePreSolveEvent);
    setUsePostSolveEvent(def->usePostSolveEvent);
    fixedPosition = def->fixedPosition;
    ignoreModelCollision = def->ignoreModelCollision;
    semipermeabilityAngle = def->semipermeabilityAngle;
    if (reinit) onInitStage(nullptr, 1);
}

// Reads through the getters, so the Def receives what is in force on the body now, a damping or
// gravity override included. Without a body it gets their fallbacks: pose and velocity zero, type
// static, and the saved damping and gravity scale.
void Box2dBody::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    Def* def = static_cast<Def*>(base);
    def->position = position();
    def->angle = angle();
    def->velocity = velocity();
    def->angularVelocity = angularVelocity();
    def->gravityScale = gravityScale();
    def->linearDamping = linearDamping();
    def->angularDamping = angularDamping();
    def->awake = awake();
    def->allowSleep = allowSleep();
    def->fixedRotation = fixedRotation();
    def->bullet = bullet();
    def->bodyType = bodyType();
    def->usePreSolveEvent = usePreSolveEvent();
    def->usePostSolveEvent = usePostSolveEvent();
    def->fixedPosition = fixedPosition;
    def->ignoreModelCollision = ignoreModelCollision;
    def->semipermeabilityAngle = semipermeabilityAngle;
}

// The Def is newly allocated on the heap and belongs to the caller.
Component::Def* Box2dBody::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared instance, made on first use and kept for the life of the program; callers must not
// delete it.
const Component::Def* Box2dBody::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Null when the pool does not exist or gives no object. Without a Def the component comes back
// with the values of its initialisation stages, as readDef is skipped.
Box2dBody* Box2dBody::create(const Def* def) {
    if (!s_pool) return nullptr;
    Box2dBody* body = s_pool->allocate(def, nullptr);
    if (body && def) body->readDef(def, true);
    return body;
}

Box2dBody* Box2dBody::fromHandle(PoolHandle handle) {
    return Actions::liveComponent<Box2dBody>(handle);
}

// ---- Body and getters ------------------------------------------------------------

void Box2dBody::setBody(b2Body* body) {
    // The back pointer in the user data is how Box2D callbacks find this component. Null is
    // accepted and just detaches the component; the former body's user data is not touched here.
    m_b2Body = body;
    if (body) body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
}

// Takes the first fixture in Box2D's list as speaking for the whole body, and gives 0 without body
// or fixture. Box2D stores the group as a signed 16-bit number, so a group of -1 comes back as
// 65535; assignUniqueCollisionGroup casts the other way.
u16 Box2dBody::collisionGroup() const {
    const b2Fixture* fixture = m_b2Body ? m_b2Body->GetFixtureList() : nullptr;
    return fixture ? static_cast<u16>(fixture->GetFilterData().groupIndex) : 0;
}

TickInterpolator* Box2dBody::interpolator() const {
    return Actions::liveComponent<TickInterpolator>(m_interpolator);
}

// The getters from here on read the live Box2D body, so a pose change still waiting in the
// adapter's queue does not show yet. Without a body they return neutral values.
V2f Box2dBody::position() const {
    return m_b2Body ? Box2dManager::fromPhysics(m_b2Body->GetPosition()) : V2f(0.0f, 0.0f);
}
f32 Box2dBody::angle() const { return m_b2Body ? m_b2Body->GetAngle() : 0.0f; }
V2f Box2dBody::velocity() const {
    return m_b2Body ? Box2dManager::fromPhysics(m_b2Body->GetLinearVelocity()) : V2f(0.0f, 0.0f);
}
f32 Box2dBody::angularVelocity() const { return m_b2Body ? m_b2Body->GetAngularVelocity() : 0.0f; }
// The length is taken in physics units and scaled once, which matches velocity() without
// converting each axis.
f32 Box2dBody::velocityLength() const {
    return m_b2Body ? m_b2Body->GetLinearVelocity().Length() * Box2dManager::inversePhysicsScale() : 0.0f;
}
V2f Box2dBody::massCenter() const {
    return m_b2Body ? Box2dManager::fromPhysics(m_b2Body->GetWorldCenter()) : V2f(0.0f, 0.0f);
}
f32 Box2dBody::mass() const { return m_b2Body ? m_b2Body->GetMass() : 0.0f; }
// Falls back to the saved value without a body, so a scale set before the body exists can still be
// read back. Both dampings do the same.
f32 Box2dBody::gravityScale() const { return m_b2Body ? m_b2Body->GetGravityScale() : m_savedGravityScale; }
f32 Box2dBody::linearDamping() const { return m_b2Body ? m_b2Body->GetLinearDamping() : m_savedLinearDamping; }
f32 Box2dBody::angularDamping() const { return m_b2Body ? m_b2Body->GetAngularDamping() : m_savedAngularDamping; }
bool Box2dBody::awake() const { return m_b2Body && m_b2Body->IsAwake(); }
// True without a body, in line with the default of the property.
bool Box2dBody::allowSleep() const { return !m_b2Body || m_b2Body->IsSleepingAllowed(); }
bool Box2dBody::fixedRotation() const { return m_b2Body && m_b2Body->IsFixedRotation(); }
bool Box2dBody::bullet() const { return m_b2Body && m_b2Body->IsBullet(); }
b2BodyType Box2dBody::bodyType() const { return m_b2Body ? m_b2Body->GetType() : b2_staticBody; }

// ---- Plain setters ---------------------------------------------------------------

void Box2dBody::setBodyType(b2BodyType type) { Box2dAdapter::setType(this, type); }
void Box2dBody::setBullet(bool on) {
    if (m_b2Body) m_b2Body->SetBullet(on);
}
void Box2dBody::setFixedRotation(bool on) {
    Box2dAdapter::changeBody(this, [on](b2Body* body) { body->SetFixedRotation(on); });
    // Box2D resets the mass data with it; a body without density keeps mass 1.
    Box2dAdapter::resetMassData(this);
}
void Box2dBody::setAllowSleep(bool on) {
    if (m_b2Body) m_b2Body->SetSleepingAllowed(on);
}
void Box2dBody::setAwake(bool on) {
    if (m_b2Body) m_b2Body->SetAwake(on);
}

// Stores the baseline first and then applies it, which also replaces an override in force. The
// stored value survives even if there is no body yet to take it.
void Box2dBody::setSavedLinearDamping(f32 damping) {
    m_savedLinearDamping = damping;
    setLinearDamping(damping);
}
void Box2dBody::setSavedAngularDamping(f32 damping) {
    m_savedAngularDamping = damping;
    setAngularDamping(damping);
}
void Box2dBody::setSavedGravityScale(f32 scale) {
    m_savedGravityScale = scale;
    if (m_b2Body) m_b2Body->SetGravityScale(scale);
}
// Changes the live body alone. The saved damping stays as it was, which is what lets
// resetLinearDamping undo this call.
void Box2dBody::setLinearDamping(f32 damping) {
    if (m_b2Body) m_b2Body->SetLinearDamping(damping);
}
void Box2dBody::setAngularDamping(f32 damping) {
    if (m_b2Body) m_b2Body->SetAngularDamping(damping);
}
void Box2dBody::resetLinearDamping() { setLinearDamping(m_savedLinearDamping); }
void Box2dBody::resetAngularDamping() { setAngularDamping(m_savedAngularDamping); }

// Puts damping and gravity scale of this one body back to their saved values. Children are not
// visited; each body has its own connection to the save events.
void Box2dBody::resetOverrides() {
    resetLinearDamping();
    resetAngularDamping();
    if (m_b2Body) m_b2Body->SetGravityScale(m_savedGravityScale);
}

void Box2dBody::setUsePreSolveEvent(bool on) {
    // The other key is passed back unchanged, so its count does not move. The helper takes the new
    // keys by value, which matters here because the same member is also bound as a reference.
    setSolveEventKeys(m_preSolveEvent, m_postSolveEvent, switchEvent(m_node, on, "onPreSolveCollision"), m_postSolveEvent);
}
void Box2dBody::setUsePostSolveEvent(bool on) {
    setSolveEventKeys(m_preSolveEvent, m_postSolveEvent, m_preSolveEvent, switchEvent(m_node, on, "onPostSolveCollision"));
}



// ---- Guarded setters ---------------------------------------------------------------

bool Box2dBody::firstRefusalInLevel() {
    // The key's set is emptied with every level: a body that lives on into
    // the next one says its first refusal there again. The flag starts over
    // with each body made in the same slot.
    const bool newInLevel = EventManager::instance().firstReport(&m_refusalSaid);
    if (m_refusalSaid && !newInLevel) return false;
    m_refusalSaid = true;
    return true;
}

std::string Box2dBody::refusedNodeName() const { return m_node ? std::string(m_node->fullName().c_str()) : std::string("(none)"); }

// Takes world coordinates in engine units. A non-finite value is refused before it can reach the
// solver, where it would spread to touching bodies.
void Box2dBody::setPosition(V2f position) {
    if (!box2dBodyFinite(position)) {
        BODY_REFUSED("void TUL::Box2dBody::setPosition(V2f)", "broken position (%f %f)", d(position.x),
                     d(position.y));
        return;
    }
    if (!m_b2Body) return;
    const b2Vec2 target = Box2dManager::toPhysics(position);
    // The angle is read when the change runs, not when it is requested. If setPosition and
    // setAngle are both queued during a step, the second keeps what the first has set; an angle
    // captured here would put an outdated one back.
    Box2dAdapter::changeBody(this, [target](b2Body* body) { body->SetTransform(target, body->GetAngle()); });
    if (m_b2Body->GetType() != b2_staticBody) m_b2Body->SetAwake(true);
    // Lets update() handle a static body too, which it otherwise passes over.
    m_moved = true;
}

void Box2dBody::setAngle(f32 radians) {
    if (!std::isfinite(radians)) {
        BODY_REFUSED("void TUL::Box2dBody::setAngle(f32)", "broken angle (%f)", d(radians));
        return;
    }
    if (!m_b2Body) return;
    // The counterpart of setPosition: the position comes from the body at the time the change
    // runs, so a queued move is kept. Unlike setPosition this does not wake the body.
    Box2dAdapter::changeBody(this, [radians](b2Body* body) { body->SetTransform(body->GetPosition(), radians); });
    m_moved = true;
}

void Box2dBody::setVelocity(V2f velocity) {
    if (!box2dBodyFinite(velocity)) {
        BODY_REFUSED("void TUL::Box2dBody::setVelocity(V2f)", "broken velocity (%f %f)", d(velocity.x),
                     d(velocity.y));
        return;
    }
    // Static bodies have no velocity in Box2D, so the request is dropped. A kinematic body does
    // accept one, unlike the forces below, which need a dynamic body.
    if (!m_b2Body || m_b2Body->GetType() == b2_staticBody) return;
    const b2Vec2 v = Box2dManager::toPhysics(velocity);
    // A zero velocity leaves a sleeping body asleep; waking it for that would cost simulation time
    // for no movement.
    if (v.LengthSquared() > 0.0f) m_b2Body->SetAwake(true);
    m_b2Body->SetLinearVelocity(v);
}

void Box2dBody::setAngularVelocity(f32 velocity) {
    if (!std::isfinite(velocity)) {
        BODY_REFUSED("void TUL::Box2dBody::setAngularVelocity(f32)", "broken angular velocity (%f)", d(velocity));
        return;
    }
    if (!m_b2Body || m_b2Body->GetType() == b2_staticBody) return;
    if (velocity != 0.0f) m_b2Body->SetAwake(true);
    m_b2Body->SetAngularVelocity(velocity);
}

// ---- Forces ------------------------------------------------------------------------

b2Body* Box2dBody::dynamicBody() const {
    // Gate for the force and impulse methods: they do nothing for static and kinematic bodies, and
    // nothing while the body has not been made yet.
    return m_b2Body && m_b2Body->GetType() == b2_dynamicBody ? m_b2Body : nullptr;
}

// The pattern shared by the linear methods: convert to physics units, refuse input beyond the
// limit, then find the body. The check comes before the body lookup, so bad input is reported even
// for a body that would ignore it, and the limit is compared with the value before the mass
// factor.
void Box2dBody::applyImpulseAtCenter(V2f impulse, bool massIndependent) {
    b2Vec2 v = Box2dManager::toPhysics(impulse);
    if (!linearPasses(v)) {
        BODY_REFUSED("void TUL::Box2dBody::applyImpulseAtCenter(V2f, bool)", "instable impulse (%f | %f)", d(v.x),
                     d(v.y));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    // The factor is the mass of the whole model below this body, not just its own, so a body that
    // carries others gets a push large enough for all of them. A body of mass 1 with two child
    // bodies of mass 2 uses 5.
    if (massIndependent) v *= m_modelMass;
    body->ApplyLinearImpulse(v, body->GetWorldCenter(), true);
}

void Box2dBody::applyImpulseAtLocalPosition(V2f impulse, V2f localPosition, bool massIndependent) {
    b2Vec2 v = Box2dManager::toPhysics(impulse);
    if (!linearPasses(v)) {
        BODY_REFUSED("void TUL::Box2dBody::applyImpulseAtLocalPosition(V2f, V2f, bool)", "instable impulse (%f | %f)",
                     d(v.x), d(v.y));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    if (massIndependent) v *= m_modelMass;
    // The local position is turned and moved with the body, so the same argument hits the same
    // spot whatever the body's pose. Away from the centre of mass the impulse also changes the
    // spin.
    body->ApplyLinearImpulse(v, body->GetWorldPoint(Box2dManager::toPhysics(localPosition)), true);
}

// Expects the point in world coordinates, unlike applyForceAtLocalPosition. Forces act over the
// next step and are then cleared by Box2D unless automatic clearing is off, so a lasting push must
// be applied again for each step; an impulse changes the velocity at once.
void Box2dBody::applyForce(V2f force, V2f worldPoint, bool massIndependent) {
    b2Vec2 v = Box2dManager::toPhysics(force);
    if (!linearPasses(v)) {
        BODY_REFUSED("void TUL::Box2dBody::applyForce(V2f, V2f, bool)", "instable force (%f | %f)", d(v.x), d(v.y));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    if (massIndependent) v *= m_modelMass;
    body->ApplyForce(v, Box2dManager::toPhysics(worldPoint), true);
}

void Box2dBody::applyForceAtCenter(V2f force, bool massIndependent) {
    b2Vec2 v = Box2dManager::toPhysics(force);
    if (!linearPasses(v)) {
        BODY_REFUSED("void TUL::Box2dBody::applyForceAtCenter(V2f, bool)", "instable force (%f | %f)", d(v.x),
                     d(v.y));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    if (massIndependent) v *= m_modelMass;
    // Acting on the centre of mass, this adds no torque. The last argument wakes a sleeping body,
    // as in the other force methods.
    body->ApplyForceToCenter(v, true);
}

void Box2dBody::applyForceAtLocalPosition(V2f force, V2f localPosition, bool massIndependent) {
    b2Vec2 v = Box2dManager::toPhysics(force);
    if (!linearPasses(v)) {
        BODY_REFUSED("void TUL::Box2dBody::applyForceAtLocalPosition(V2f, V2f, bool)", "instable force (%f | %f)",
                     d(v.x), d(v.y));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    if (massIndependent) v *= m_modelMass;
    body->ApplyForce(v, body->GetWorldPoint(Box2dManager::toPhysics(localPosition)), true);
}

void Box2dBody::applyTorque(f32 torque, bool massIndependent) {
    if (!std::isfinite(torque)) {
        BODY_REFUSED("void TUL::Box2dBody::applyTorque(f32, bool)", "instable torque (%f)", d(torque));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    // Mass independence means scaling by rotational inertia here, and by this body's alone, not
    // the model's. With the centre of mass on the body's origin, an input of 2 and an inertia of
    // 0.5 give a torque of 1 and so an angular acceleration of 2.
    body->ApplyTorque(massIndependent ? torque * body->GetInertia() : torque, true);
}

void Box2dBody::applyAngularImpulse(f32 impulse, bool massIndependent) {
    if (!std::isfinite(impulse) || std::fabs(impulse) > forceLimit) {
        BODY_REFUSED("void TUL::Box2dBody::applyAngularImpulse(f32, bool)", "instable impulse (%f)", d(impulse));
        return;
    }
    b2Body* body = dynamicBody();
    if (!body) return;
    body->ApplyAngularImpulse(massIndependent ? impulse * body->GetInertia() : impulse, true);
}

// ---- Mass, groups, angles ------------------------------------------------------------

template <class F> void Box2dBody::forDirectChildBodies(F&& apply) const {
    if (!m_node) return;
    // By handle: an operation below may change the tree. A node's few
    // children are listed on the stack (a body moved is walked several
    // times a move, and a list on the heap each time showed in a frame).
    constexpr std::size_t onStack = 16;
    PoolHandle nearby[onStack];
    std::vector<PoolHandle> many;
    const std::size_t count = m_node->children().size();
    PoolHandle* children = nearby;
    // Up to 16 children fit the stack array; the 17th moves the whole list to the heap, so the
    // handles stay contiguous in either case.
    if (count > onStack) {
        many.resize(count);
        children = many.data();
    }
    std::size_t listed = 0;
    for (const Node* child : m_node->children())
        if (listed < count) children[listed++] = child->handle();
    for (std::size_t i = 0; i < listed; ++i)
        if (Box2dBody* body = box2dBodyBodyOf(Node::get(children[i]))) apply(body);
}

// Sums from the leaves up: each child completes its own m_modelMass before it is added. A body of
// 1 with a child of 2 that has a child of 3 gives 3, 5 and 6 from the bottom. The value is a
// stored result, so a later change of mass needs updateModelMass.
void Box2dBody::computeModelMass() {
    m_modelMass = 0.0f;
    if (m_b2Body) {
        Box2dAdapter::resetMassData(this);
        m_modelMass = m_b2Body->GetMass();
    }
    forDirectChildBodies([this](Box2dBody* child) {
        child->computeModelMass();
        m_modelMass += child->m_modelMass;
    });
}

void Box2dBody::updateModelMass() {
    Box2dAdapter::resetMassData(this);
    // Starts again at the root because each ancestor's sum contains this body. If the root node
    // has no body, the stored sums stay as they are.
    if (Box2dBody* root = m_node ? box2dBodyBodyOf(m_node->root()) : nullptr) root->computeModelMass();
}

void Box2dBody::assignUniqueCollisionGroup() {
    // Needs a body with at least one fixture on this very node; otherwise no group number is used
    // up and the nodes below keep their groups.
    if (!m_b2Body || !m_b2Body->GetFixtureList() || !m_node) return;
    const u16 group = Box2dManager::fetchCollisionGroup();
    if (Box2dFixture::s_componentType.id == ComponentType::noId) return;
    std::vector<Component*> fixtures;
    m_node->getComponents(fixtures, static_cast<u16>(Box2dFixture::s_componentType.id), false, true, true);
    for (Component* component : fixtures) {
        auto* fixture = static_cast<Box2dFixture*>(component);
        const Box2dBody* owner = fixture->body();
        // The choice is made by the body that owns the fixture, not by the body the call started
        // from, so one limb can keep colliding with its model. In Box2D an equal non-zero group
        // index takes precedence over the category and mask bits.
        if (owner && owner->ignoreModelCollision) fixture->setGroupIndex(static_cast<i16>(group));
    }
}

void Box2dBody::normalizeAngle(bool recursive) {
    // The wrapped angle describes the same orientation, so nothing visibly turns; only the
    // accumulated full turns go.
    if (m_b2Body) setAngle(wrapAngle(m_b2Body->GetAngle()));
    if (!recursive || !m_node) return;
    std::vector<Component*> below;
    m_node->getComponents(below, static_cast<u16>(s_componentType.id), false, true, false);
    // Called with false, as the list was already gathered here and must not be gathered again for
    // each body in it.
    for (Component* component : below) static_cast<Box2dBody*>(component)->normalizeAngle(false);
}

// Runs after the step: first the corrections to the body, then the pose handed on to the node, and
// last the sleep and wake events, so that listeners find the node already updated when it is
// synchronised directly.
void Box2dBody::update(u32 /*phase*/) {
    if (!m_b2Body) return;
    if (m_b2Body->GetType() != b2_staticBody || m_moved) {
        const f32 a = m_b2Body->GetAngle();
        // Normalising starts beyond two turns either way and only in the animation tool. An angle
        // of 13 radians is beyond the limit of about 12.57, one of 12 is left as it is.
        if (EditorView::current().isAnimationToolCurrent() && (a < -fourPi || a > fourPi)) normalizeAngle(true);
        // Reverses the usual direction: the node's position holds the body in place while its
        // angle stays free. Clearing the linear velocity keeps gravity or pushes from building up
        // speed over the steps.
        if (fixedPosition && m_node) {
            const b2Vec2 target = Box2dManager::toPhysics(m_node->position());
            Box2dAdapter::changeBody(this, [target](b2Body* body) { body->SetTransform(target, body->GetAngle()); });
            if (m_b2Body->GetType() != b2_staticBody) m_b2Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        }
        if (m_b2Body->IsAwake()) {
            // With an interpolator the node is not written here; the sample is passed on instead.
            // Writing the node directly as well would have two sources compete for its pose. A
            // sleeping body has not moved and needs neither.
            if (TickInterpolator* tick = interpolator())
                tick->pushSample(Box2dManager::fromPhysics(m_b2Body->GetPosition()), wrapAngle(m_b2Body->GetAngle()));
            else
                syncNodeFromBody();
        }
    }
    if (!m_b2Body) return;
    const bool awakeNow = m_b2Body->IsAwake();
    // Events are sent on a change alone, not in each step, by comparison with the state remembered
    // from the previous run.
    if (awakeNow == m_lastAwake) return;
    if (m_node) EventManager::instance().send(m_node, awakeNow ? "wakeup" : "sleep", this);
    m_lastAwake = awakeNow;
}

// ---- Node and body -----------------------------------------------------------------------

void Box2dBody::syncNodeFromBody() {
    if (!m_b2Body || !m_node) return;
    // Writes world values as the node's own position and rotation, which agree because bindToNode
    // has taken the node off its parent's transform.
    m_node->setPosition(Box2dManager::fromPhysics(m_b2Body->GetPosition()));
    m_node->setRotation(wrapAngle(m_b2Body->GetAngle()));
    // The interpolator is given the new pose as well, so that it does not go on from samples taken
    // before the node was placed.
    if (TickInterpolator* tick = interpolator()) tick->reset(m_node->position(), m_node->rotation());
}

// Uses the node's world transform, so it gives the right pose whether or not the node follows its
// parent. Downward calls pass (true, false) and upward ones (false, true): the walk never turns
// back, and siblings of an ancestor are not touched.
void Box2dBody::syncBodyFromNode(bool children, bool parents) {
    if (!m_node) return;
    if (m_b2Body) {
        setPosition(MathUtils::m23Translation(m_node->worldTransform()));
        setAngle(wrapAngle(m_node->worldRotation()));
    }
    if (children) forDirectChildBodies([](Box2dBody* child) { child->syncBodyFromNode(true, false); });
    if (parents)
        if (Box2dBody* parent = box2dBodyBodyOf(m_node->parent())) parent->syncBodyFromNode(false, true);
}

void Box2dBody::storeTransformInDef(bool children, bool parents) {
    if (!m_node) return;
    // A node without a Def stores nothing itself, but the walk to children and parents still goes
    // on.
    if (Node::Def* def = m_node->def()) {
        // Only a value that changed becomes an override: a template
        // instance that was moved keeps taking its rotation and scale from
        // its template.
        const Node::DefPropertyHandles& handles = Node::defPropertyHandles();
        if (def->position != m_node->position()) {
            def->position = m_node->position();
            box2dBodyMarkOverridden(m_node, handles.position);
        }
        if (def->rotation != m_node->rotation()) {
            def->rotation = m_node->rotation();
            box2dBodyMarkOverridden(m_node, handles.rotation);
        }
        if (def->scale != m_node->scale()) {
            def->scale = m_node->scale();
            box2dBodyMarkOverridden(m_node, handles.scale);
        }
    }
    // The same one-way walk as in syncBodyFromNode, so no node is stored twice in one call.
    if (children) forDirectChildBodies([](Box2dBody* child) { child->storeTransformInDef(true, false); });
    if (parents)
        if (Box2dBody* parent = box2dBodyBodyOf(m_node->parent())) parent->storeTransformInDef(false, true);
}

// Makes child bodies' nodes follow their parents again without moving them; teleport needs this so
// that placing the top node carries the rest along. detachChildBodies is the reverse.
void Box2dBody::attachChildBodies() {
    if (!m_node) return;
    forDirectChildBodies([this](Box2dBody* body) {
        Node* child = body->getNode();
        // Read before the switch to the parent transform, which would change its meaning. The
        // local transform is then the parent's inverse times this one: with an unrotated, unscaled
        // parent at (10, 0), a child at (13, 2) becomes local (3, 2), and moving the parent to
        // (100, 0) takes it to (103, 2).
        const M33f world = MathUtils::m33FromM23(child->worldTransform());
        child->setUseParentTransform(true);
        const M33f local = m_node->getInverseWorldTransform() * world;
        child->invalidateTransform();
        child->markTransformChanged(true, true);
        child->setLocalTransformM33f(local);
        // Recursion comes after the child has its new local transform, because its own children
        // are expressed relative to its world pose.
        body->attachChildBodies();
    });
}

void Box2dBody::detachChildBodies() {
    if (!m_node) return;
    forDirectChildBodies([this](Box2dBody* body) {
        Node* child = body->getNode();
        // Begins as the parent's world transform; applyLocalTransform then combines the child's
        // local one into it, which yields the child's world pose. It has to happen before the
        // child leaves its parent's transform.
        M23f world = m_node->worldTransform();
        child->applyLocalTransform(world);
        child->setUseParentTransform(false);
        child->invalidateTransform();
        child->markTransformChanged(true, true);
        child->setLocalTransform(world);
        // The child's world pose is settled by now, so the grandchildren can be worked out from it
        // in the same way.
        body->detachChildBodies();
    });
}

// Moves the whole model so that this node lands on the position and the child bodies keep their
// places relative to it.
void Box2dBody::teleport(const V2f& position) {
    if (!m_node) return;
    if (Box2dAdapter::isDeferring()) {
        // From inside a step: the whole move right after it, so that node,
        // component and body agree and the unmirroring may step the world.
        Box2dAdapter::runUnlocked(this, [this, position] { teleport(position); });
        return;
    }
    if (AnimationController* controller = m_node->getComponent<AnimationController>()) {
        controller->finishFlip();
        if (controller->isMirrored()) {
            controller->setFlipped(false);
            // This steps the whole world, not just this model, so other bodies move on as well. It
            // is also a reason why the method must not go on while the world is locked.
            Box2dManager::step(0.0055555557f);
        }
    }
    const bool paused = EditorView::current().isPausedForEditing();
    // Children must be attached before the node moves, or they would stay behind. The bodies are
    // then set from the nodes, and detaching afterwards restores the world-space state that
    // simulation expects. While paused for editing the nodes have kept their parent transforms, so
    // neither is needed.
    if (!paused) attachChildBodies();
    m_node->setPosition(position);
    syncBodyFromNode(true, false);
    if (paused) return;
    detachChildBodies();
    // Closes the loop for this node: it takes the pose back from the body, and the interpolator is
    // reset with it, so the jump is not smoothed into a glide.
    syncNodeFromBody();
}

// ---- Subtree setters -------------------------------------------------------------------------

void Box2dBody::setBodyTypeRecursive(b2BodyType type) {
    setBodyType(type);
    forDirectChildBodies([type](Box2dBody* child) { child->setBodyTypeRecursive(type); });
}

// Leaves the saved gravity scales alone, so this is an override that a reset can undo, not a new
// baseline.
void Box2dBody::setGravityScaleRecursive(f32 scale) {
    if (m_b2Body) m_b2Body->SetGravityScale(scale);
    forDirectChildBodies([scale](Box2dBody* child) { child->setGravityScaleRecursive(scale); });
}

void Box2dBody::resetGravityScale() {
    if (m_b2Body) m_b2Body->SetGravityScale(m_savedGravityScale);
    forDirectChildBodies([](Box2dBody* child) {
        if (child->m_b2Body) child->m_b2Body->SetGravityScale(child->m_savedGravityScale);
    });
}

// All bodies reached get the same velocity vector, so the model moves as one without its parts
// pulling at each other. Static ones ignore it.
void Box2dBody::setVelocityRecursive(V2f velocity) {
    setVelocity(velocity);
    forDirectChildBodies([velocity](Box2dBody* child) { child->setVelocityRecursive(velocity); });
}

// Each body turns about its own centre of mass at this rate; the parts are not given the
// velocities of a model rotating as one rigid piece.
void Box2dBody::setAngularVelocityRecursive(f32 velocity) {
    setAngularVelocity(velocity);
    forDirectChildBodies([velocity](Box2dBody* child) { child->setAngularVelocityRecursive(velocity); });
}

void Box2dBody::setActiveRecursive(bool active) {
    if (!m_node) return;
    std::vector<Component*> bodies;
    m_node->getComponents(bodies, static_cast<u16>(s_componentType.id), true, true, true);
    for (Component* component : bodies) {
        auto* body = static_cast<Box2dBody*>(component);
        // Bodies already in the requested state return early from this call, yet their nodes are
        // still set to the body's pose below.
        body->applyActive(active);
        body->syncNodeFromBody();
    }
}

// ---- Queries -----------------------------------------------------------------------------------

namespace {
// Rotational inertia about the centre of mass.
f32 centralInertia(const b2Body& body) {
    // Box2D reports the inertia about the body's origin, so the share from the offset of the
    // centre of mass is taken off. Mass 2, centre at (3, 0) and a reported 20 leave 20 - 2 * 9 =
    // 2.
    const b2Vec2 c = body.GetLocalCenter();
    return body.GetInertia() - body.GetMass() * b2Dot(c, c);
}
} // namespace

f32 Box2dBody::inertiaAbout(const V2f& point) {
    if (!m_node) return 0.0f;
    const b2Vec2 p = Box2dManager::toPhysics(point);
    const b2World* world = Box2dManager::world();
    // Only the vertical part of gravity is used, without its sign. Without a world it is 0 and the
    // gravity term of the sum disappears.
    const f32 g = world ? std::fabs(world->GetGravity().y) : 0.0f;
    std::vector<Component*> bodies;
    m_node->getComponents(bodies, static_cast<u16>(s_componentType.id), false, true, true);
    f32 sum = 0.0f;
    for (Component* component : bodies) {
        const b2Body* body = static_cast<Box2dBody*>(component)->m_b2Body;
        if (!body) continue;
        const f32 m = body->GetMass();
        const f32 distance = b2Distance(body->GetWorldCenter(), p);
        sum += m * distance * distance + centralInertia(*body) + distance * m * g;
    }
    return sum;
}

// Parallel axis theorem for this one body, in physics units: mass times squared distance plus the
// inertia about the centre of mass. Mass 2 at distance 3 with a central inertia of 0.5 gives 18.5.
// Returns 0 without a body.
f32 Box2dBody::inertiaAboutPoint(const V2f& point) const {
    if (!m_b2Body) return 0.0f;
    const f32 m = m_b2Body->GetMass();
    const f32 distance = b2Distance(m_b2Body->GetWorldCenter(), Box2dManager::toPhysics(point));
    return m * distance * distance + centralInertia(*m_b2Body);
}

// True as soon as one fixture contains the point, sensors included. Edge and chain shapes have no
// inside in Box2D and never match.
bool Box2dBody::testPoint(const V2f& point) const {
    if (!m_b2Body) return false;
    const b2Vec2 p = Box2dManager::toPhysics(point);
    for (const b2Fixture* fixture = m_b2Body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        if (fixture->TestPoint(p)) return true;
    return false;
}

} // namespace TUL
