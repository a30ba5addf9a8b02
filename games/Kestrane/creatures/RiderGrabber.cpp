/*
 * Runs a chain of timed tasks that bite what the bird's Grabber holds, and watches the grab joints
 * for too strong a pull. Entering accomplished schedules the first "bite" event, entering the
 * biting state schedules the damage, and leaving it schedules the next bite while something is
 * still held. The release check in update is separate: it needs the component active and
 * m_releaseArmed set, which a third task does shortly after the grab. The tasks are made once in
 * stage 3 and scheduled again and again through their handles.
 */
#include "Kestrane/creatures/RiderGrabber.h"

#include <cmath>
#include <string>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(RiderGrabber, UpdatePhase::FixedMotion)

void RiderGrabber::registerProperties() {
    using M = RiderGrabber;
    // Each default stands here twice and in the header twice more; the four places have to agree.
    const PropertyRegistrar<Def> defs{"RiderGrabber::Def"};
    defs.field<f32>(ValueType::F32, "releaseForce", "", &Def::releaseForce, -1.0f);
    defs.field<f32>(ValueType::F32, "biteInterval", "", &Def::biteInterval, 2.0f);
    defs.field<f32>(ValueType::F32, "biteStunDelay", "", &Def::biteStunDelay, 0.2f);
    defs.field<f32>(ValueType::F32, "biteDamage", "", &Def::biteDamage, 0.5f);

    const PropertyRegistrar<M> own{"RiderGrabber"};
    own.field<f32>(ValueType::F32, "releaseForce", "", &M::releaseForce, -1.0f);
    own.field<f32>(ValueType::F32, "biteInterval", "", &M::biteInterval, 2.0f);
    own.field<f32>(ValueType::F32, "biteStunDelay", "", &M::biteStunDelay, 0.2f);
    own.field<f32>(ValueType::F32, "biteDamage", "", &M::biteDamage, 0.5f);
}

void RiderGrabber::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_releaseArmed = false;
        // A slot used again: its old tasks went with the old component.
        m_biteSendTask = m_armReleaseTask = m_biteDamageTask = PoolHandle();
    } else if (stage == 2) {
        if (!m_node) return;
        m_grabber = siblingHandle<Grabber>(m_node);
        m_body = siblingHandle<Box2dBody>(m_node);
        const std::string missing =
            missingSiblings({{!m_grabber.isNull(), "Grabber"}, {!m_body.isNull(), "Box2dBody"}});
        if (!missing.empty())
            TUL_LOG("RiderGrabber on %s: no %s; what needs it is left out", m_node->fullName().c_str(),
                    missing.c_str());
    } else if (stage == 3) {
        joinNodeEvent<RiderGrabber, &RiderGrabber::onEnterAccomplished>(this, m_node, "enterAccomplished");
        joinNodeEvent<RiderGrabber, &RiderGrabber::onExitAccomplished>(this, m_node, "exitAccomplished");
        joinNodeEvent<RiderGrabber, &RiderGrabber::onEnterBiting>(this, m_node, "enterBiting");
        joinNodeEvent<RiderGrabber, &RiderGrabber::onExitBiting>(this, m_node, "exitBiting");
        TaskManager& tasks = TaskManager::instance();
        // Running stage 3 again must not make a second set of tasks, so each one is made only if
        // its handle is no longer valid.
        if (!tasks.isValid(m_armReleaseTask))
            m_armReleaseTask = (new Task0<void, RiderGrabber>(this, &RiderGrabber::armRelease))->handle();
        if (!tasks.isValid(m_biteSendTask))
            m_biteSendTask = (new Task0<void, RiderGrabber>(this, &RiderGrabber::sendBite))->handle();
        if (!tasks.isValid(m_biteDamageTask))
            m_biteDamageTask = (new Task0<void, RiderGrabber>(this, &RiderGrabber::biteTarget))->handle();
        // Update stays off until something switches the component on, and with it the release
        // check.
        applyActive(false);
    }
}

void RiderGrabber::release() {
    TaskManager& tasks = TaskManager::instance();
    for (PoolHandle* task : {&m_armReleaseTask, &m_biteSendTask, &m_biteDamageTask}) {
        // Cancelled with true here and with false elsewhere: after the other cancels the same task
        // is scheduled again, so its handle must stay usable.
        tasks.cancel(*task, true);
        *task = PoolHandle();
    }
    Component::release();
}

void RiderGrabber::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    releaseForce = d.releaseForce;
    biteInterval = d.biteInterval;
    biteStunDelay = d.biteStunDelay;
    biteDamage = d.biteDamage;
    // Comes after the copies, so that it looks at the new values and not the old ones.
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void RiderGrabber::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.releaseForce = releaseForce;
    d.biteInterval = biteInterval;
    d.biteStunDelay = biteStunDelay;
    d.biteDamage = biteDamage;
}

Component::Def* RiderGrabber::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RiderGrabber::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Grabber* RiderGrabber::grabber() const { return Actions::liveComponent<Grabber>(m_grabber); }

// Sends one bite and schedules nothing. The next one comes from onExitBiting, so bites cannot pile
// up while one is still going on.
void RiderGrabber::sendBite() {
    // The own node's event as it is now: a record removed while the task
    // waited is made again rather than used stale.
    if (m_node) EventManager::instance().send(m_node, "bite", nullptr);
}

void RiderGrabber::onEnterAccomplished(void*) {
    TaskManager& tasks = TaskManager::instance();
    m_releaseArmed = false;
    // An arming left over from a visit shorter than 0.3 is dropped, so that this grab gets the
    // full wait.
    tasks.cancel(m_armReleaseTask, false);
    // Pulls during the first 0.3 of a grab do not count. A limit of zero or less must never be
    // armed: with the default of -1, update would find every joint force above it and let go at
    // once.
    if (releaseForce > 0.0f) tasks.schedule(m_armReleaseTask, false, false, 0.3f);
    tasks.schedule(m_biteSendTask, false, false, biteInterval);
}

void RiderGrabber::onExitAccomplished(void*) {
    TaskManager::instance().cancel(m_biteSendTask, false);
    m_releaseArmed = false;
}

void RiderGrabber::onEnterBiting(void*) {
    // With the defaults, a bite sent 2.0 after the grab that starts the biting state at once does
    // its damage at 2.2.
    TaskManager::instance().schedule(m_biteDamageTask, false, false, biteStunDelay);
    // Without gravity the bird hovers while it bites; onExitBiting gives the gravity back.
    if (Box2dBody* body = Actions::liveComponent<Box2dBody>(m_body)) body->setGravityScaleRecursive(0.0f);
}

void RiderGrabber::onExitBiting(void*) {
    if (Box2dBody* body = Actions::liveComponent<Box2dBody>(m_body)) body->resetGravityScale();
    const Grabber* g = grabber();
    // The victim may have died or slipped away during the bite; the chain then ends here until the
    // next enterAccomplished.
    if (g && g->isGrabbing()) TaskManager::instance().schedule(m_biteSendTask, false, false, biteInterval);
}

void RiderGrabber::biteTarget() {
    Grabber* g = grabber();
    Grabable* held = g ? g->heldGrabable() : nullptr;
    Node* victim = held ? held->getNode() : nullptr;
    // The hold may end during biteStunDelay, so the victim is looked up only now.
    if (!victim || !m_node) return;
    V2f direction = victim->worldPosition() - m_node->worldPosition();
    const f32 squared = direction.x * direction.x + direction.y * direction.y;
    // With both nodes at the same place there is no direction, and a zero vector is sent instead
    // of dividing by zero.
    direction = squared != 0.0f ? direction / std::sqrt(squared) : V2f(0.0f, 0.0f);
    Damage damage;
    damage.amount = biteDamage;
    damage.type = Damage::Ballistic;
    damage.direction = direction;
    damage.linearDampingFactor = damage.angularDampingFactor = 0.0f;
    // The payload is a local variable, so a listener may read it during the send but must not keep
    // the pointer.
    EventManager::instance().send(victim, "damage", &damage);
    // Tested after the send, because the damage itself may have killed the victim.
    if (!isNodeAlive(victim)) {
        g->letGo(true);
        TaskManager::instance().cancel(m_biteSendTask, false);
    }
}

void RiderGrabber::update(u32 /*phase*/) {
    if (!m_releaseArmed) return;
    Grabber* g = grabber();
    if (!g) return;
    for (const Box2dJoint* joint : g->grabJoints()) {
        // Each joint is judged alone and the forces are not added up. With a releaseForce of 40,
        // two joints at 30 each hold, while a single one at 41 lets go. The return leaves the loop
        // right after letGo, as the list belongs to the grab that has just ended.
        if (joint && joint->reactionForceLen() > releaseForce) {
            g->letGo(true);
            return;
        }
    }
}

} // namespace TulvarGames
