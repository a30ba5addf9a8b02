/*
 * Throws or bites what a creature's Grabber holds. A throw is armed from outside with
 * setThrowImpulse(); from then on update() compares the held object's velocity with the armed
 * direction at each step, steers the creature on, and calls doThrow() when the two agree.
 * doThrow() doesn't clear the armed flag: the "targetReleased" event does, or the next update()
 * that finds nothing held. A bite runs once per call of bite(), which sends the damage and leaves
 * the letting go to a scheduled task, except when it kills the player. Grabber, pilot and task are
 * kept as handles and looked up again at each use.
 */
#include "Kestrane/behaviours/HeldObjectBehaviours.h"

#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

// The throw needs a step of its own to watch the swinging object; the bite has none and runs only
// on a call of bite() and from its release task.
TUL_REGISTER_COMPONENT(ThrowBehaviour, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(BiteBehaviour, UpdatePhase::None)

namespace {

// Lower bound for the length setThrowImpulse() divides by.
constexpr f32 kHeldObjectEpsilon = 1.1920929e-7f;
constexpr f32 kHeldObjectRegrabTimeout = 1.0f;

// Looks the handle up again at each call. The result may be null, so each caller tests it before
// use.
Grabber* heldObjectGrabberOf(PoolHandle handle) {
    return static_cast<Grabber*>(liveComponent(Grabber::s_componentType.id, handle));
}

PoolHandle heldObjectExactGrabber(Node* node) {
    Grabber* found = node ? node->getComponent<Grabber>() : nullptr;
    return found ? found->handle() : PoolHandle();
}

// The body of the held object: its own node's, else that of the node the
// grabbers tie to.
Box2dBody* heldObjectBodyOf(Grabable* object) {
    // A body on the object's own node wins; the joint node is asked only when there is none. Null
    // means there is nothing to push, and both callers then stop.
    if (!object || !object->getNode()) return nullptr;
    if (auto* own = object->getNode()->getComponent<Box2dBody>()) return own;
    Node* joint = object->resolvedJointNode();
    return joint ? joint->getComponent<Box2dBody>() : nullptr;
}

// The thrower or biter won't take the object again within a second; the
// object's own timeout comes back at its next attach.
void heldObjectShortTimeout(Grabable* object) {
    // doThrow() passes null here when the object didn't outlive its release.
    if (!object) return;
    object->timeout = kHeldObjectRegrabTimeout;
    object->restoreTimeoutOnAttach = true;
}

} // namespace

// ---- ThrowBehaviour ----------------------------------------------------------

void ThrowBehaviour::registerProperties() {
    using T = ThrowBehaviour;
    // The same names and defaults are registered for the Def and for the live component, and they
    // repeat the initialisers in the header. A changed default has to be changed in all of these
    // places.
    const PropertyRegistrar<Def> defs{"ThrowBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "passImpulse", "", &Def::passImpulse, 30.0f);
    defs.field<f32>(ValueType::F32, "upwardImpulseFactor", "", &Def::upwardImpulseFactor, 30.0f);
    defs.field<f32>(ValueType::F32, "turnSpeed", "", &Def::turnSpeed, 360.0f);
    defs.field<f32>(ValueType::F32, "throwDirectionCompliance", "", &Def::throwDirectionCompliance, 0.7f);
    const PropertyRegistrar<T> own{"ThrowBehaviour"};
    own.field<f32>(ValueType::F32, "passImpulse", "", &T::passImpulse, 30.0f);
    own.field<f32>(ValueType::F32, "upwardImpulseFactor", "", &T::upwardImpulseFactor, 30.0f);
    own.field<f32>(ValueType::F32, "turnSpeed", "", &T::turnSpeed, 360.0f);
    own.field<f32>(ValueType::F32, "throwDirectionCompliance", "", &T::throwDirectionCompliance, 0.7f);
}

void ThrowBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        armed = false;
    } else if (stage == 2) {
        // readDef() re-runs stage 1 only, so reading a Def again doesn't join the event a second
        // time.
        joinNodeEvent<ThrowBehaviour, &ThrowBehaviour::onTargetReleased>(this, m_node, "targetReleased");
    } else if (stage == 3) {
        applyActive(false);
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(Pilot::s_componentType.id), true,
                                                          Symbol(), false, false)
                                  : nullptr;
        m_pilot = found ? found->handle() : PoolHandle();
        // The found component's own type id is kept beside its handle, because birdPilot() looks
        // the handle up under that id and not under Pilot's.
        m_pilotType = found ? found->getType()->id : 0;
        m_grabber = heldObjectExactGrabber(m_node);
    }
}

Pilot* ThrowBehaviour::birdPilot() const { return static_cast<Pilot*>(liveComponent(m_pilotType, m_pilot)); }
Grabber* ThrowBehaviour::grabber() const { return heldObjectGrabberOf(m_grabber); }

void ThrowBehaviour::enter(void* previousState) {
    if (Navigate* own = navigate()) {
        own->setUsePathFinder(false);
        own->setUseRouter(false);
        // update() steers to a point just one unit away, so a larger distance could count it as
        // reached from the start.
        own->setTargetReachedDistance(0.0f);
    }
    NavigateBehaviour::enter(previousState);
}

void ThrowBehaviour::leave(void* nextState) {
    if (Navigate* own = navigate()) {
        own->resetUsePathFinder();
        // The router flag is put back by writing the saved value through the ordinary setter, the
        // other two by their reset calls.
        own->setUseRouter(own->savedUseRouter());
        own->resetTargetReachedDistance();
    }
    NavigateBehaviour::leave(nextState);
}

// Splits the impulse into a unit direction and a length: (3, 4) gives throwSpeed 5 and
// throwDirection (0.6, 0.8). An impulse that is too short returns early and leaves an earlier
// arming as it was.
void ThrowBehaviour::setThrowImpulse(const V2f& impulse) {
    const f32 length = std::sqrt(impulse.x * impulse.x + impulse.y * impulse.y);
    if (length < kHeldObjectEpsilon) return;
    throwSpeed = length;
    throwDirection = V2f(impulse.x / length, impulse.y / length);
    armed = true;
}

void ThrowBehaviour::onTargetReleased(void* /*sender*/) { armed = false; }

void ThrowBehaviour::update(u32 /*phase*/) {
    if (!armed || !m_node) return;
    // Under water the prepared throw is dropped, not postponed: it takes a new setThrowImpulse()
    // to arm again.
    if (m_node->hasAnyTag(GameTag::underwater)) {
        armed = false;
        return;
    }
    Grabber* own = grabber();
    // A missing Grabber leaves the throw armed, unlike empty feet or a held object without a body,
    // which disarm it below.
    if (!own) {
        reportOnce(NoGrabber, "no Grabber on the node; nothing is thrown");
        return;
    }
    // A throw needs something held: armed with empty feet disarms.
    Grabable* held = own->isGrabbing() ? own->heldGrabable() : nullptr;
    Box2dBody* object = heldObjectBodyOf(held);
    if (!object) {
        armed = false;
        return;
    }
    Box2dBody* body = m_node->getComponent<Box2dBody>();
    if (!body || !body->b2body()) {
        reportOnce(NoBody, "no body on the node; the creature can't turn to throw");
        return;
    }
    V2f v = object->velocity();
    // An object at rest keeps the zero vector. That avoids dividing by zero, and its dot product
    // of 0 stays under a positive compliance, so it isn't thrown.
    if (v.x != 0.0f || v.y != 0.0f) {
        const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
        v = V2f(v.x / length, v.y / length);
    }
    // Both vectors have length 1, so the dot product is the cosine of the angle between them; 0.7
    // allows about 45 degrees. Armed along (1, 0), a velocity of (3, 3) gives 0.707 and throws,
    // while (3, 4) gives 0.6 and waits.
    if (v.x * throwDirection.x + v.y * throwDirection.y > throwDirectionCompliance) doThrow();
    // The angle is turned into degrees to add turnSpeed, then back into radians for cos and sin.
    // With the body at (2, 3), angle 0 and a turnSpeed of 90, the target is (2, 4).
    const f32 theta = (body->angle() * 57.295776f + turnSpeed) * 0.017453292f;
    const V2f at = body->position();
    navigateTo(V2f(at.x + std::cos(theta), at.y + std::sin(theta)));
}

// The order matters: announce while the object is still held, let go, then push. Grabber and
// object are looked up after the event, so changes made by its handlers count.
void ThrowBehaviour::doThrow() {
    EventManager::instance().send(m_node, "doThrow", this);
    Grabber* own = grabber();
    Grabable* held = own ? own->heldGrabable() : nullptr;
    // Held by handle: the release below may end the object's life.
    const PoolHandle heldHandle = held ? held->handle() : PoolHandle();
    if (Pilot* driver = birdPilot())
        driver->setGrabbing(false);
    else
        reportOnce(NoPilot, "no Pilot on the node; the throw lets nothing go");
    held = static_cast<Grabable*>(liveComponent(Grabable::s_componentType.id, heldHandle));
    heldObjectShortTimeout(held);
    Box2dBody* object = heldObjectBodyOf(held);
    if (!object) return;
    // Read after the release, so that a change of velocity caused by letting go is included in the
    // difference below.
    const V2f v = object->velocity();
    // Only the difference to the present velocity is applied: for a wanted (6, 8) and a present
    // (1, 2) that is (5, 6).
    object->applyImpulseAtCenter(
        V2f(throwDirection.x * throwSpeed - v.x, throwDirection.y * throwSpeed - v.y), true);
}

void ThrowBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that set-up isn't re-run before the fields below are filled; the
    // re-run comes once, at the end.
    NavigateBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    passImpulse = own->passImpulse;
    upwardImpulseFactor = own->upwardImpulseFactor;
    turnSpeed = own->turnSpeed;
    throwDirectionCompliance = own->throwDirectionCompliance;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void ThrowBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    // The cast is unchecked: def must be a ThrowBehaviour::Def, as createDef() makes it.
    auto* own = static_cast<Def*>(def);
    own->passImpulse = passImpulse;
    own->upwardImpulseFactor = upwardImpulseFactor;
    own->turnSpeed = turnSpeed;
    own->throwDirectionCompliance = throwDirectionCompliance;
}

Component::Def* ThrowBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ThrowBehaviour::defaultDef() const {
    // One shared instance, made at the first call and never deleted.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- BiteBehaviour -------------------------------------------------------------

void BiteBehaviour::registerProperties() {
    using B = BiteBehaviour;
    const PropertyRegistrar<Def> defs{"BiteBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "biteDamage", "", &Def::biteDamage, 20.0f);
    defs.field<f32>(ValueType::F32, "postBitePreReleaseDuration", "", &Def::postBitePreReleaseDuration, 1.0f);
    defs.field<f32>(ValueType::F32, "disembowelDuration", "", &Def::disembowelDuration, 3.0f);
    const PropertyRegistrar<B> own{"BiteBehaviour"};
    own.field<f32>(ValueType::F32, "biteDamage", "", &B::biteDamage, 20.0f);
    own.field<f32>(ValueType::F32, "postBitePreReleaseDuration", "", &B::postBitePreReleaseDuration, 1.0f);
    own.field<f32>(ValueType::F32, "disembowelDuration", "", &B::disembowelDuration, 3.0f);
    // Makes bite() callable by name through the property system.
    PropertyManager::instance().registerProperty(
        new CallbackProperty<B, &B::bite>("BiteBehaviour", "bite", "visible=false"));
}

void BiteBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage != 2) return;
    m_grabber = heldObjectExactGrabber(m_node);
    // A task that is still valid is kept, so running stage 2 again doesn't create a second one.
    if (!TaskManager::instance().isValid(m_releaseTask))
        m_releaseTask = (new Task0<void, BiteBehaviour>(this, &BiteBehaviour::letGo))->handle();
}

void BiteBehaviour::release() {
    // The task holds a plain pointer to this behaviour, so it is cancelled before the base
    // releases the component.
    TaskManager::instance().cancel(m_releaseTask, true);
    m_releaseTask = PoolHandle();
    Behaviour::release();
}

Grabber* BiteBehaviour::grabber() const { return heldObjectGrabberOf(m_grabber); }

void BiteBehaviour::letGo() {
    if (PilotBase* driver = pilot()) driver->setIsGrabbing(false);
}

// Damage is sent only to a living victim and only while no release is pending, so repeated calls
// during the pause do no further harm. A victim already dead skips the damage but still gets its
// release scheduled.
void BiteBehaviour::bite() {
    Grabber* own = grabber();
    if (!own || !own->isGrabbing() || !m_node) return;
    Node* victim = own->grabbedNode();
    if (!victim) return;
    // The victim's node by handle: the damage may end its life.
    const PoolHandle victimHandle = victim->handle();
    // Noted before the damage, since the victim may be gone when the answer is needed below.
    const bool player = victim->hasAnyTag(GameTag::player);
    TaskManager& tasks = TaskManager::instance();
    if (isNodeAlive(victim) && !tasks.isScheduled(m_releaseTask)) {
        V2f direction(0.0f, 0.0f);
        if (player) {
            f32 health = 0.0f;
            // A player without Health is never bitten to death here.
            if (victim->getComponentProperty("Health", "health", &health) && biteDamage >= health) {
                // The player is let go before the damage is sent, not by the task.
                if (PilotBase* driver = pilot()) driver->setGrabbing(false);
                const V2f from = m_node->worldPosition();
                const V2f to = victim->worldPosition();
                direction = V2f(to.x - from.x, to.y - from.y);
                // With both nodes at the same spot the direction stays zero instead of being
                // divided by zero.
                if (direction.x != 0.0f || direction.y != 0.0f) {
                    const f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
                    direction = V2f(direction.x / length, direction.y / length);
                }
            }
        }
        // The record lives on this call's stack, so a handler mustn't keep its address.
        Damage record;
        record.amount = biteDamage;
        record.type = Damage::Kinetic;
        record.direction = direction;
        record.angularImpulse = 1.0f;
        record.linearDampingFactor = 0.0f;
        record.angularDampingFactor = 0.0f;
        EventManager::instance().send(victim, "damage", &record);
    }
    victim = Node::get(victimHandle);
    // A victim whose node is gone counts as dead and gets the longer wait.
    const bool alive = victim && isNodeAlive(victim);
    // No timed release for the player: a killed one was let go above, and a survivor stays held as
    // far as this method goes.
    if (player) return;
    // A release already pending keeps its time. With the defaults the wait is 1 for a survivor and
    // 3 for a dead victim.
    if (!tasks.isScheduled(m_releaseTask))
        tasks.schedule(m_releaseTask, false, false, alive ? postBitePreReleaseDuration : disembowelDuration);
}

void BiteBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    biteDamage = own->biteDamage;
    postBitePreReleaseDuration = own->postBitePreReleaseDuration;
    disembowelDuration = own->disembowelDuration;
    CreatureValues::refuseNonFinite(this);
    // Only stage 1 is re-run, so the Grabber handle and the task made at stage 2 stay as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void BiteBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->biteDamage = biteDamage;
    own->postBitePreReleaseDuration = postBitePreReleaseDuration;
    own->disembowelDuration = disembowelDuration;
}

Component::Def* BiteBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BiteBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
