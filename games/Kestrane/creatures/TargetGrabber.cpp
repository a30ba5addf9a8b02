/*
 * Runs a bird's chase after a Grabable that is named by its node path. Entering "alarm" raises the
 * flight values and schedules startChase, which aims CatchTarget and FlyToPosition at the target
 * and switches update on; update then tells the Pilot when to grab. Holding the target moves the
 * brain from "alarm" to "accomplished", and losing it leads back, through transitions that poll
 * the hasTarget property. stopChase undoes the navigation and flight changes, and m_chasing keeps
 * start and stop paired. The target's attach and detach events are followed during a chase through
 * a separately stored node handle.
 */
#include "Kestrane/creatures/TargetGrabber.h"

#include <cstring>
#include <string>
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/AlarmedByIntruder.h"
#include "Kestrane/creatures/CatchTarget.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/environment/Grabable.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(TargetGrabber, UpdatePhase::FixedLogic)

void TargetGrabber::registerProperties() {
    using M = TargetGrabber;
    const PropertyRegistrar<M> own{"TargetGrabber"};
    own.field<f32>(ValueType::F32, "waitingDistance", "", &M::waitingDistance, 10.0f);
    // Written through the setter, so that a new path also looks up the target at once.
    own.rw<Symbol, &M::targetNodeName, &M::setTargetNodeName>(ValueType::ObjectName, "targetNodeName", "", Symbol());
    own.field<bool>(ValueType::Bool, "grabIntruder", "", &M::grabIntruder, false);
    own.field<V2f>(ValueType::Vec2f, "startDelayRange", "", &M::startDelayRange, V2f(0.0f, 0.0f));
    // The transitions made in stage 3 read this property by its name; renaming it here alone would
    // cut them off.
    own.ro<bool, &M::hasTarget>(ValueType::Bool, "hasTarget");
    own.ro<bool, &M::isChasing>(ValueType::Bool, "isChasing");
    own.field<bool>(ValueType::Bool, "aggressive", "", &M::aggressive, false);
    own.field<f32>(ValueType::F32, "alarmedMaxVelocityFactor", "step=0.1 min=0 max=10", &M::alarmedMaxVelocityFactor,
                   1.0f);
    own.field<f32>(ValueType::F32, "alarmedImpulseFactor", "step=0.1 min=0 max=10", &M::alarmedImpulseFactor, 1.0f);

    const PropertyRegistrar<Def> defs{"TargetGrabber::Def"};
    defs.field<f32>(ValueType::F32, "waitingDistance", "", &Def::waitingDistance, 10.0f);
    defs.field<Symbol>(ValueType::ObjectName, "targetNodeName", "", &Def::targetNodeName, Symbol());
    defs.field<bool>(ValueType::Bool, "grabIntruder", "", &Def::grabIntruder, false);
    defs.field<V2f>(ValueType::Vec2f, "startDelayRange", "", &Def::startDelayRange, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "aggressive", "", &Def::aggressive, false);
    defs.field<f32>(ValueType::F32, "alarmedMaxVelocityFactor", "step=0.1 min=0 max=10",
                    &Def::alarmedMaxVelocityFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "alarmedImpulseFactor", "step=0.1 min=0 max=10", &Def::alarmedImpulseFactor,
                    1.0f);
}

void TargetGrabber::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // These handles may stem from an earlier use of the slot and are dropped without touching
        // what they pointed to.
        m_target = m_listenedNode = PoolHandle();
        m_brain = PoolHandle();
        // A slot used again: its old task went with the old component.
        m_startTask = (new Task0<void, TargetGrabber>(this, &TargetGrabber::startChase))->handle();
        m_chasing = m_factorsApplied = false;
    } else if (stage == 2) {
        if (!m_node) return;
        m_catchTarget = siblingHandle<CatchTarget>(m_node);
        m_flyToPosition = siblingHandle<FlyToPosition>(m_node);
        m_brain = siblingHandle<CreatureBrain>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        m_grabber = siblingHandle<Grabber>(m_node);
        // Looked up by component type id and left out of the list of missing siblings below:
        // without it the chase still works, just without the raised speed.
        const Component* flight =
            ComponentManager::findComponent(BirdFlyingMovement::s_componentType.id, m_node->components());
        m_flyingMovement = flight ? flight->handle() : PoolHandle();
        const std::string missing = missingSiblings({{!m_catchTarget.isNull(), "CatchTarget"},
                                                     {!m_flyToPosition.isNull(), "FlyToPosition"},
                                                     {!m_brain.isNull(), "CreatureBrain"},
                                                     {!m_pilot.isNull(), "Pilot"},
                                                     {!m_grabber.isNull(), "Grabber"}});
        if (!missing.empty())
            TUL_LOG("TargetGrabber on %s: no %s; what needs it is left out", m_node->fullName().c_str(),
                            missing.c_str());
    } else if (stage == 3) {
        // A path written before its node existed resolves now.
        setTargetNodeName(m_targetName);
        // Both states have to exist in the brain by this stage; if either is missing, neither
        // transition is added and holding the target does not change the state.
        if (CreatureBrain* b = brain()) {
            State* alarm = b->getState("alarm");
            State* accomplished = b->getState("accomplished");
            if (alarm && accomplished) {
                auto* held = new PropertyTransition(accomplished);
                held->addPropertyCondition("TargetGrabber", "hasTarget", true, m_node);
                alarm->addTransition(held);
                auto* lost = new PropertyTransition(alarm);
                lost->addPropertyCondition("TargetGrabber", "hasTarget", false, m_node);
                accomplished->addTransition(lost);
            }
        }
        joinNodeEvent<TargetGrabber, &TargetGrabber::onEnterAlarm>(this, m_node, "enterAlarm");
        joinNodeEvent<TargetGrabber, &TargetGrabber::onExitAlarm>(this, m_node, "exitAlarm");
        joinNodeEvent<TargetGrabber, &TargetGrabber::onEnterRoutine>(this, m_node, "enterRoutine");
        joinNodeEvent<TargetGrabber, &TargetGrabber::onEnterAccomplished>(this, m_node, "enterAccomplished");
        joinNodeEvent<TargetGrabber, &TargetGrabber::onIntruderTargetChanged>(this, m_node, "intruderTargetChanged");
        // Inactive until startChase switches it on.
        applyActive(false);
    } else if (stage == 4) {
        // A stage later than the binding. The catcher then counts the target as reached exactly
        // when it is within the grabber's reach, which is the condition update uses to ask for a
        // grab. The reach is copied once, so a later change of maxReach is not followed.
        CatchTarget* catcher = catchTarget();
        const Grabber* g = grabber();
        if (catcher && g) catcher->targetReachedDistance = g->maxReach;
    }
}

// The task goes first so that it can no longer call startChase on a released component, and the
// target's events are left while the handle to its node is still known.
void TargetGrabber::release() {
    TaskManager::instance().cancel(m_startTask, true);
    m_startTask = PoolHandle();
    listenToTarget(false);
    m_chasing = false;
    Component::release();
}

void TargetGrabber::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    waitingDistance = d.waitingDistance;
    // The node may not exist yet, which leaves the target null but keeps the path for stage 3 to
    // try again.
    setTargetNodeName(d.targetNodeName);
    grabIntruder = d.grabIntruder;
    startDelayRange = d.startDelayRange;
    aggressive = d.aggressive;
    alarmedMaxVelocityFactor = d.alarmedMaxVelocityFactor;
    alarmedImpulseFactor = d.alarmedImpulseFactor;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void TargetGrabber::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.waitingDistance = waitingDistance;
    // The path is saved, not the handle, so a definition can be resolved again in another scene.
    d.targetNodeName = m_targetName;
    d.grabIntruder = grabIntruder;
    d.startDelayRange = startDelayRange;
    d.aggressive = aggressive;
    d.alarmedMaxVelocityFactor = alarmedMaxVelocityFactor;
    d.alarmedImpulseFactor = alarmedImpulseFactor;
}

Component::Def* TargetGrabber::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TargetGrabber::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

CatchTarget* TargetGrabber::catchTarget() const { return Actions::liveComponent<CatchTarget>(m_catchTarget); }
FlyToPosition* TargetGrabber::flyToPosition() const {
    return Actions::liveComponent<FlyToPosition>(m_flyToPosition);
}
CreatureBrain* TargetGrabber::brain() const { return Actions::liveComponent<CreatureBrain>(m_brain); }
Pilot* TargetGrabber::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
Grabber* TargetGrabber::grabber() const { return Actions::liveComponent<Grabber>(m_grabber); }
BirdFlyingMovement* TargetGrabber::flyingMovement() const {
    return Actions::liveComponent<BirdFlyingMovement>(m_flyingMovement);
}

Grabable* TargetGrabber::target() const { return Actions::liveComponent<Grabable>(m_target); }

// True while this node holds the target; a target that is merely known or being chased gives
// false.
bool TargetGrabber::hasTarget() const {
    Grabable* grabable = target();
    return grabable && m_node && grabable->isGrabbedBy(m_node);
}

bool TargetGrabber::inAlarm() const {
    const CreatureBrain* b = brain();
    return b && std::strcmp(b->currentStateName().c_str(), "alarm") == 0;
}

// The path is kept even when it finds no node or no Grabable, but the target is then null until
// the next call. An empty path clears both.
void TargetGrabber::setTargetNodeName(Symbol path) {
    m_targetName = path;
    Node* node = path.empty() ? nullptr : Node::find(path);
    Grabable* grabable = node ? node->getComponent<Grabable>() : nullptr;
    m_target = grabable ? grabable->handle() : PoolHandle();
}

void TargetGrabber::setGrabRequest(bool on) {
    if (Pilot* p = pilot()) p->setGrabbing(on);
}

// A range of 1 to 3 with a fraction of 0.25 gives 1.5 seconds. The default range of 0 to 0 still
// goes through the task, so the chase does not begin inside the state event.
void TargetGrabber::scheduleStart() {
    const f32 u = static_cast<f32>(randomFraction());
    const f32 delay = startDelayRange.x + u * (startDelayRange.y - startDelayRange.x);
    TaskManager::instance().schedule(m_startTask, false, false, delay);
}

// The distances come back from FlyToPosition's own saved values, so calling this without a chase
// before it is harmless to them, as "accomplished" followed by stopChase does it twice.
void TargetGrabber::restoreNavigation() {
    if (CatchTarget* catcher = catchTarget()) catcher->setTarget(Symbol());
    if (FlyToPosition* fly = flyToPosition()) {
        fly->resetTargetReachedDistance();
        fly->waitingDistance = fly->savedWaitingDistance;
    }
}

// Goes back to the saved values instead of dividing by the factors, which may be 0. The flag is
// cleared even without a flight component, so the next alarm may apply the factors again.
void TargetGrabber::restoreFlight() {
    m_factorsApplied = false;
    BirdFlyingMovement* flight = flyingMovement();
    if (!flight) return;
    flight->setImpulse(flight->savedImpulse());
    flight->setMaxVelocity(flight->savedMaxVelocity());
    flight->setMaxGlideVelocity(flight->savedMaxGlideVelocity());
}

// Leaving goes by the stored handle, because the target name may have changed since joining.
// Joining looks the node up by name and does not leave an earlier one; startChase and stopChase
// keep the calls in pairs.
void TargetGrabber::listenToTarget(bool on) {
    if (!on) {
        Node* node = m_listenedNode.isNull() ? nullptr : Node::get(m_listenedNode);
        m_listenedNode = PoolHandle();
        leaveNodeEvent(this, node, "onAttach");
        leaveNodeEvent(this, node, "onDetach");
        return;
    }
    Node* node = m_targetName.empty() ? nullptr : Node::find(m_targetName);
    if (!node) return;
    joinNodeEvent<TargetGrabber, &TargetGrabber::onTargetAttach>(this, node, "onAttach");
    joinNodeEvent<TargetGrabber, &TargetGrabber::onTargetDetach>(this, node, "onDetach");
    m_listenedNode = node->handle();
}

void TargetGrabber::onEnterAlarm(void*) {
    if (grabIntruder) {
        const AlarmedByIntruder* alarmed = m_node ? m_node->getComponent<AlarmedByIntruder>() : nullptr;
        // With no intruder watcher on the node the target becomes empty, and the scheduled
        // startChase then returns without doing anything.
        setTargetNodeName(alarmed ? alarmed->selectedTargetName() : Symbol());
    }
    scheduleStart();
    // Once per chase: a brain that comes back into "alarm" while the
    // factors are in would otherwise raise the values at every return.
    BirdFlyingMovement* flight = flyingMovement();
    if (!flight || m_factorsApplied) return;
    m_factorsApplied = true;
    // An impulse of 10 with a factor of 1.5 becomes 15; a second pass without the flag would make
    // it 22.5. Gliding shares the factor of the maximum velocity.
    flight->setImpulse(flight->impulse() * alarmedImpulseFactor);
    flight->setMaxVelocity(flight->maxVelocity() * alarmedMaxVelocityFactor);
    flight->setMaxGlideVelocity(flight->maxGlideVelocity() * alarmedMaxVelocityFactor);
}

// Leaves m_chasing, the target's events and the raised flight values alone: after a successful
// grab the chase goes on in "accomplished" until the target is let go.
void TargetGrabber::onExitAlarm(void*) {
    applyActive(false);
    TaskManager::instance().cancel(m_startTask, false);
}

// The target is in hand, so the bird no longer steers at it. The flight values stay raised until
// stopChase.
void TargetGrabber::onEnterAccomplished(void*) { restoreNavigation(); }

void TargetGrabber::onIntruderTargetChanged(void* payload) {
    auto* intruder = static_cast<Node*>(payload);
    if (!grabIntruder || !intruder || !inAlarm()) return;
    // The old chase has to end before the target is replaced, since stopChase asks hasTarget about
    // the old one.
    stopChase();
    setTargetNodeName(intruder->fullName());
    // A start that is already pending is kept with its remaining delay; it reads the target when
    // it runs and so picks up the new one.
    if (!TaskManager::instance().isScheduled(m_startTask)) scheduleStart();
}

// Does nothing without a living target or during a chase, so a late or repeated task run cannot
// join the events twice.
void TargetGrabber::startChase() {
    Grabable* grabable = target();
    if (!grabable || m_chasing) return;
    m_chasing = true;
    listenToTarget(true);
    if (CatchTarget* catcher = catchTarget()) catcher->setTarget(m_targetName);
    if (FlyToPosition* fly = flyToPosition()) {
        // A free target, or any target for an aggressive bird, is flown at directly with both
        // distances 0. One held by somebody else is followed at waitingDistance, 10 by default.
        if (aggressive || !grabable->isGrabbed()) {
            fly->waitingDistance = 0.0f;
            fly->setTargetReachedDistance(0.0f);
        } else {
            fly->waitingDistance = waitingDistance;
        }
    }
    applyActive(true);
}

void TargetGrabber::stopChase() {
    if (!m_chasing) return;
    listenToTarget(false);
    m_chasing = false;
    restoreNavigation();
    // The request is left alone while this node still holds the target, as withdrawing it belongs
    // to letting go.
    if (!hasTarget()) setGrabRequest(false);
    restoreFlight();
    applyActive(false);
}

// The payload is the node that seized the target, which tells a catch of its own from one by a
// rival.
void TargetGrabber::onTargetAttach(void* payload) {
    auto* holder = static_cast<Node*>(payload);
    if (holder && holder == m_node) {
        // This bird may seize the same target again a second after it let
        // go, whatever the target's own timeout says.
        if (Grabable* grabable = target()) {
            grabable->timeout = 1.0f;
            grabable->restoreTimeoutOnAttach = true;
        }
        return;
    }
    if (aggressive) return;
    // A rival was faster: keep the waiting distance instead of flying right up to the target.
    if (FlyToPosition* fly = flyToPosition()) {
        fly->waitingDistance = waitingDistance;
        fly->resetTargetReachedDistance();
    }
}

// Letting go ends the chase when this node was the holder; a rival's release changes nothing here.
void TargetGrabber::onTargetDetach(void* payload) {
    if (payload && static_cast<Node*>(payload) == m_node) stopChase();
}

void TargetGrabber::update(u32 /*phase*/) {
    // Without a brain there is no state to wait for, and the grab logic runs whenever the
    // component is active.
    if (brain() && !inAlarm()) return;
    const CatchTarget* catcher = catchTarget();
    Grabable* grabable = target();
    if (catcher && catcher->targetReached() && grabable) {
        // Within reach the request is on for a free target, for one already in this node's hold
        // and, if aggressive, for one held by a rival. For a rival's target it is otherwise
        // switched off.
        setGrabRequest(aggressive || !grabable->isGrabbed() || grabable->isGrabbedBy(m_node));
        return;
    }
    // Out of reach or without a target the request is withdrawn, except while holding, where the
    // catcher may no longer report the target as reached because restoreNavigation has emptied it.
    if (!hasTarget()) setGrabRequest(false);
}

} // namespace TulvarGames
