/*
 * Drives the pilot's grab request from two brain behaviours, one that chases the intruder and one
 * that takes whatever is near. In the first, enter schedules a task that runs startChase, update
 * switches the request each step, and stopChase or a vanished target ends the chase. Tasks, events
 * and update share that chase state, so startChase, stopChase, leave, update and onIntruderChanged
 * settle a vanished target before relying on it. The second keeps no chase and decides from its
 * Grabber alone.
 */
#include "Kestrane/behaviours/GrabBehaviours.h"

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/Brain.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/PilotBase.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(GrabTargetBehaviour, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(GrabBehaviour, UpdatePhase::FixedLogic)

namespace {

using GrabTypeList = std::vector<FixedSymbol>;

// The cast holds because the lookup asks for Grabber's own type id; the two must change together.
Grabber* grabBehavioursGrabberOf(PoolHandle handle) {
    return static_cast<Grabber*>(liveComponent(Grabber::s_componentType.id, handle));
}

PoolHandle grabBehavioursExactGrabber(Node* node) {
    Grabber* found = node ? node->getComponent<Grabber>() : nullptr;
    return found ? found->handle() : PoolHandle();
}

} // namespace

// ---- GrabTargetBehaviour ---------------------------------------------------

void GrabTargetBehaviour::registerProperties() {
    using G = GrabTargetBehaviour;
    const PropertyRegistrar<Def> defs{"GrabTargetBehaviour::Def"};
    defs.field<V2f>(ValueType::Vec2f, "startDelayRange", "", &Def::startDelayRange, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "aggressive", "", &Def::aggressive, false);
    defs.field<bool>(ValueType::Bool, "stopGrabbingOnExit", "", &Def::stopGrabbingOnExit, true);
    defs.field<GrabTypeList>(ValueType::FixedSymbolList, "grabOnly", "", &Def::grabOnly, GrabTypeList());
    const PropertyRegistrar<G> own{"GrabTargetBehaviour"};
    own.field<V2f>(ValueType::Vec2f, "startDelayRange", "", &G::startDelayRange, V2f(0.0f, 0.0f));
    own.ro<bool, &G::hasTarget>(ValueType::Bool, "hasTarget");
    own.ro<bool, &G::isChasing>(ValueType::Bool, "isChasing");
    own.field<bool>(ValueType::Bool, "aggressive", "", &G::aggressive, false);
    own.field<bool>(ValueType::Bool, "stopGrabbingOnExit", "", &G::stopGrabbingOnExit, true);
    own.field<GrabTypeList>(ValueType::FixedSymbolList, "grabOnly", "", &G::grabOnly, GrabTypeList());
}

void GrabTargetBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    IntruderBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_target = PoolHandle();
        m_targetNode = PoolHandle();
        m_hadTarget = false;
        chasing = false;
        // A task that is still valid is kept, so running stage 0 again does not make a second one.
        if (!TaskManager::instance().isValid(m_startTask))
            m_startTask = (new Task0<void, GrabTargetBehaviour>(this, &GrabTargetBehaviour::startChase))->handle();
    } else if (stage == 2) {
        m_grabber = grabBehavioursExactGrabber(m_node);
    }
}

void GrabTargetBehaviour::release() {
    IntruderBehaviour::release();
    // The task holds a bare this pointer, so it must be cancelled before the behaviour goes.
    // Clearing the handle lets a later stage 0 make a new one.
    TaskManager::instance().cancel(m_startTask, true);
    m_startTask = PoolHandle();
}

Grabber* GrabTargetBehaviour::grabber() const { return grabBehavioursGrabberOf(m_grabber); }

Grabable* GrabTargetBehaviour::targetGrabable() const {
    return static_cast<Grabable*>(liveComponent(Grabable::s_componentType.id, m_target));
}

// m_target outlasts stopChase, so this can be true while chasing is false: the bird has ended the
// chase and still holds its catch.
bool GrabTargetBehaviour::hasTarget() const {
    Grabable* target = targetGrabable();
    return target && m_node && target->isGrabbedBy(m_node);
}

// A chase that ends in this state leaves the grab request on, and leave then keeps the Grabber's
// target too. Without a brain the answer is no.
bool GrabTargetBehaviour::inAccomplished() const {
    const Brain* own = brain();
    return own && own->currentState() == Symbol("accomplished");
}

void GrabTargetBehaviour::setGrabRequest(bool on) const {
    if (PilotBase* own = pilot()) own->setGrabbing(on);
}

// attach and detach pick the events, on joins or leaves them: (true, false, false) stops hearing
// attaches only. The node is found through m_targetNode, which must be set before joining and
// cleared only after leaving.
void GrabTargetBehaviour::listenToTarget(bool attach, bool detach, bool on) {
    Node* target = m_targetNode.isNull() ? nullptr : Node::get(m_targetNode);
    if (!target) return;
    auto apply = [&](const char* name, EventHandler handler) {
        if (on)
            joinNodeEvent(this, target, name, handler);
        else
            leaveNodeEvent(this, target, name);
    };
    if (attach)
        apply("onAttach", [](void* self, void* sender) { static_cast<GrabTargetBehaviour*>(self)->onTargetAttached(sender); });
    if (detach)
        apply("onDetach", [](void* self, void* sender) { static_cast<GrabTargetBehaviour*>(self)->onTargetDetached(sender); });
}

// m_hadTarget tells a Grabable that has gone from a chase that never had one, since the lookup
// finds nothing in either case. True means the loss was settled here and stopChase has nothing
// left to do.
bool GrabTargetBehaviour::dropVanishedTarget() {
    if (!m_hadTarget || targetGrabable()) return false;
    m_hadTarget = false;
    m_target = PoolHandle();
    // The Grabable went with its object, or alone: a node that still lives
    // hears from this behaviour no more; a destroyed one took its events.
    listenToTarget(true, true, false);
    m_targetNode = PoolHandle();
    if (!chasing) return true;
    chasing = false;
    if (!inAccomplished()) setGrabRequest(false);
    return true;
}

void GrabTargetBehaviour::scheduleStart() {
    TaskManager& tasks = TaskManager::instance();
    // Drops a start still pending, so only one delay counts. With startDelayRange (0.5, 2) the new
    // delay is drawn from between those two values.
    tasks.cancel(m_startTask, false);
    tasks.schedule(m_startTask, false, false, randomRange(startDelayRange.x, startDelayRange.y));
}

void GrabTargetBehaviour::enter(void* previousState) {
    IntruderBehaviour::enter(previousState);
    joinNodeEvent<GrabTargetBehaviour, &GrabTargetBehaviour::onIntruderChanged>(this, m_node, "intruderChanged");
    scheduleStart();
}

void GrabTargetBehaviour::leave(void* nextState) {
    IntruderBehaviour::leave(nextState);
    TaskManager::instance().cancel(m_startTask, false);
    leaveNodeEvent(this, m_node, "intruderChanged");
    dropVanishedTarget();
    // With the flag off, chasing stays true after the state ends, and startChase on a later enter
    // returns early if nothing has ended the chase by then.
    if (stopGrabbingOnExit) {
        stopChase();
        if (!inAccomplished())
            if (Grabber* own = grabber()) own->setTargetNode(nullptr);
    } else if (m_hadTarget) {
        // The chase outlives the state: the detach still ends it.
        listenToTarget(true, false, false);
    }
}

// Runs as the delayed task, or directly from onIntruderChanged when one chase replaces another. A
// refused start is not retried by itself; the next enter or intruder change brings the next
// attempt.
void GrabTargetBehaviour::startChase() {
    dropVanishedTarget();
    if (chasing) return;
    Node* target = intruder();
    if (!target) return;
    // One matching type is enough: with two names listed, an intruder carrying only the second
    // passes. An empty list lets any intruder through.
    if (!grabOnly.empty()) {
        const std::vector<Component*>& carried = target->components();
        bool matched = false;
        for (const FixedSymbol& typeName : grabOnly) {
            if (ComponentManager::findComponentByTypeName(typeName, carried)) {
                matched = true;
                break;
            }
        }
        if (!matched) return;
    }
    Grabber* own = grabber();
    if (!own) {
        reportOnce(NoGrabber, "no Grabber on the node; nothing is chased");
        return;
    }
    own->setTargetNode(target);
    chasing = true;
    // An intruder without a Grabable is still chased, but update then finds no target and keeps
    // the request off, and no attach or detach is listened for.
    Grabable* grabable = target->getComponent<Grabable>();
    m_target = grabable ? grabable->handle() : PoolHandle();
    m_targetNode = grabable ? target->handle() : PoolHandle();
    m_hadTarget = grabable != nullptr;
    if (grabable) listenToTarget(true, true, true);
}

void GrabTargetBehaviour::stopChase() {
    if (dropVanishedTarget()) return;
    if (!chasing) return;
    if (m_hadTarget) listenToTarget(true, true, false);
    chasing = false;
    // While the bird still holds its target the request stays on; the Grabber follows it, so
    // switching it off would drop the catch.
    if (hasTarget()) return;
    if (!inAccomplished()) setGrabRequest(false);
}

void GrabTargetBehaviour::onTargetAttached(void* sender) {
    if (!m_node || sender != m_node) return;
    if (Grabable* target = targetGrabable()) {
        target->timeout = 1.0f;
        target->restoreTimeoutOnAttach = true;
    }
}

void GrabTargetBehaviour::onTargetDetached(void* sender) {
    // Another holder letting go of the same target does not end this chase.
    if (!m_node || sender != m_node) return;
    stopChase();
}

// A running chase moves to the new intruder without a new delay, while a creature that was not
// chasing waits through startDelayRange. A chase whose target has vanished is ended first and so
// counts as not running.
void GrabTargetBehaviour::onIntruderChanged(void* sender) {
    if (!sender) return;
    const Brain* own = brain();
    if (!own || own->currentState() != stateName()) return;
    dropVanishedTarget();
    const bool wasChasing = chasing;
    if (wasChasing) stopChase();
    // A pending start is left to run: startChase asks for the intruder only then and so gets the
    // new one.
    if (TaskManager::instance().isScheduled(m_startTask)) return;
    if (wasChasing)
        startChase();
    else
        scheduleStart();
}

void GrabTargetBehaviour::update(u32 phase) {
    IntruderBehaviour::update(phase);
    dropVanishedTarget();
    if (!chasing) return;
    Grabber* own = grabber();
    if (!own) {
        reportOnce(NoGrabber, "no Grabber on the node; the grab request is left alone");
        return;
    }
    if (!pilot()) {
        reportOnce(NoPilot, "no pilot on the node; nothing is grabbed");
        return;
    }
    Grabable* target = targetGrabable();
    Node* current = intruder();
    // In reach, a bird that is not aggressive asks only for a target that nobody holds or that it
    // holds itself; one held by another creature alone switches the request off. Out of reach the
    // request goes off too, unless the bird already holds the target.
    if (target && current && own->isInReach(current)) {
        if (aggressive)
            setGrabRequest(true);
        else
            setGrabRequest(target->liveGrabbers().empty() || target->isGrabbedBy(m_node));
    } else if (!hasTarget()) {
        setGrabRequest(false);
    }
}

void GrabTargetBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    IntruderBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    startDelayRange = own->startDelayRange;
    aggressive = own->aggressive;
    stopGrabbingOnExit = own->stopGrabbingOnExit;
    grabOnly = own->grabOnly;
    // Comes after the copy, so it works on the values just read, and before a reinit.
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void GrabTargetBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    IntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->startDelayRange = startDelayRange;
    own->aggressive = aggressive;
    own->stopGrabbingOnExit = stopGrabbingOnExit;
    own->grabOnly = grabOnly;
}

Component::Def* GrabTargetBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GrabTargetBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- GrabBehaviour -----------------------------------------------------------

void GrabBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"GrabBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "stopGrabbingOnExit", "", &Def::stopGrabbingOnExit, true);
    const PropertyRegistrar<GrabBehaviour> own{"GrabBehaviour"};
    own.field<bool>(ValueType::Bool, "stopGrabbingOnExit", "", &GrabBehaviour::stopGrabbingOnExit, true);
}

void GrabBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_grabber = PoolHandle();
    } else if (stage == 3) {
        m_grabber = grabBehavioursExactGrabber(m_node);
        // Joined here and not in enter, so a release switches the request off in any brain state.
        // If this state is running, the next update asks again when something is still in reach.
        joinNodeEvent<GrabBehaviour, &GrabBehaviour::onTargetReleased>(this, m_node, "targetReleased");
    }
}

Grabber* GrabBehaviour::grabber() const { return grabBehavioursGrabberOf(m_grabber); }

void GrabBehaviour::enter(void* previousState) {
    Behaviour::enter(previousState);
    // Clears a target that another behaviour may have left, such as a GrabTargetBehaviour that
    // keeps its chase on exit.
    if (Grabber* own = grabber())
        own->setTargetNode(nullptr);
    else
        reportOnce(NoGrabber, "no Grabber on the node; nothing is grabbed");
}

void GrabBehaviour::leave(void* nextState) {
    Behaviour::leave(nextState);
    const Grabber* own = grabber();
    // The request survives in one case: the Grabber is holding something and stopGrabbingOnExit is
    // false. A bird that holds nothing drops it whatever the flag says.
    if (!own || !own->isGrabbing() || stopGrabbingOnExit)
        if (PilotBase* driver = pilot()) driver->setGrabbing(false);
}

void GrabBehaviour::update(u32 /*phase*/) {
    const Grabber* own = grabber();
    PilotBase* driver = pilot();
    if (!own || !driver) {
        reportOnce(own ? NoPilot : NoGrabber, own ? "no pilot on the node; nothing is grabbed"
                                                  : "no Grabber on the node; nothing is grabbed");
        return;
    }
    // Something in reach turns the request on; nothing in reach turns it off, except while the
    // bird holds something, when it is left as it is so that the catch is kept.
    if (own->hasNodesInReach())
        driver->setGrabbing(true);
    else if (!own->isGrabbing())
        driver->setGrabbing(false);
}

void GrabBehaviour::onTargetReleased(void* /*sender*/) {
    if (PilotBase* driver = pilot()) driver->setGrabbing(false);
}

void GrabBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    stopGrabbingOnExit = static_cast<const Def*>(def)->stopGrabbingOnExit;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void GrabBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->stopGrabbingOnExit = stopGrabbingOnExit;
}

Component::Def* GrabBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GrabBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
