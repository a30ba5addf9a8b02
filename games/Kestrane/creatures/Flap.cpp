/*
 * Watches a bird creature on each fixed step and raises its Pilot's flapping flag when the bird is
 * too slow or its flap capacitor is too low. The flag stays up until clearFlap lowers it, either
 * through a delayed task started on "enterDoTheFlap" or directly on "enterFlutter" and
 * "exitActiveFlight". Siblings, the task and the speed limit are bound at stage 2, before the
 * events that use them are joined at stage 3.
 */
#include "Kestrane/creatures/Flap.h"

#include <cstring>
#include <string>
#include "Kestrane/bird/BirdAnimator.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/Capacitor.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Flap, UpdatePhase::FixedMotion)

void Flap::registerProperties() {
    using M = Flap;
    // The three defaults stand here, in the list below, in Def and in the member initialisers; a
    // change to one has to be made in all of them.
    const PropertyRegistrar<Def> defs{"Flap::Def"};
    defs.field<f32>(ValueType::F32, "waitForFlapFactor", "", &Def::waitForFlapFactor, 0.2f);
    defs.field<f32>(ValueType::F32, "minImuplseCapacity", "", &Def::minImuplseCapacity, 0.9f);
    defs.field<f32>(ValueType::F32, "minVelocityFactor", "", &Def::minVelocityFactor, 1.2f);

    const PropertyRegistrar<M> own{"Flap"};
    own.field<f32>(ValueType::F32, "waitForFlapFactor", "", &M::waitForFlapFactor, 0.2f);
    own.field<f32>(ValueType::F32, "minImuplseCapacity", "", &M::minImuplseCapacity, 0.9f);
    // Goes through the setter, not straight to the field, because the speed limit is a stored
    // product and has to be worked out again with each new factor.
    own.rw<f32, &M::minVelocityFactor, &M::setMinVelocityFactor>(ValueType::F32, "minVelocityFactor", "", 1.2f);
}

void Flap::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_minVelocity = 0.0f;
        // A slot used again: its old task went with the old component.
        m_clearFlapTask = PoolHandle();
        m_pilot = m_body = m_stateMachine = m_capacitor = PoolHandle();
    } else if (stage == 2) {
        if (!m_node) return;
        TaskManager& tasks = TaskManager::instance();
        // The task is made once and then rescheduled for each flap; the validity test keeps a
        // repeated stage 2 from making a second one.
        if (!tasks.isValid(m_clearFlapTask)) m_clearFlapTask = (new Task0<void, Flap>(this, &Flap::clearFlap))->handle();
        m_pilot = siblingHandle<Pilot>(m_node);
        m_body = siblingHandle<Box2dBody>(m_node);
        m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
        m_capacitor = PoolHandle();
        const Symbol capacitorName = Symbol::find("flapImpulseCapacitor");
        // The capacitor is optional: without it nothing is logged, and low speed alone asks for a
        // flap.
        if (!capacitorName.empty())
            if (Component* found = m_node->findComponent(static_cast<u16>(Capacitor::s_componentType.id), false,
                                                         capacitorName, false, false))
                m_capacitor = found->handle();
        const std::string missing = missingSiblings(
            {{!m_pilot.isNull(), "Pilot"}, {!m_body.isNull(), "Box2dBody"}, {!m_stateMachine.isNull(), "BirdStateMachine"}});
        if (!missing.empty())
            TUL_LOG_ERROR("Flap on %s: no %s; the bird is never made to flap", m_node->fullName().c_str(),
                          missing.c_str());
        // Stage 0 set the limit to zero, so the factor already read is applied again now that the
        // node can be searched for its flight.
        setMinVelocityFactor(m_minVelocityFactor);
    } else if (stage == 3) {
        joinNodeEvent<Flap, &Flap::onEnterDoTheFlap>(this, m_node, "enterDoTheFlap");
        joinNodeEvent<Flap, &Flap::onFlapOver>(this, m_node, "enterFlutter");
        joinNodeEvent<Flap, &Flap::onFlapOver>(this, m_node, "exitActiveFlight");
    }
}

void Flap::release() {
    Component::release();
    // The task calls back into this object, so it must not outlive it. Here it is destroyed,
    // whereas onEnterDoTheFlap cancels it with false and uses it again.
    TaskManager::instance().cancel(m_clearFlapTask, true);
    m_clearFlapTask = PoolHandle();
}

void Flap::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that the reinit waits until this class's own fields are in place.
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    waitForFlapFactor = d.waitForFlapFactor;
    minImuplseCapacity = d.minImuplseCapacity;
    setMinVelocityFactor(d.minVelocityFactor);
    CreatureValues::refuseNonFinite(this);
    // Only stage 1 runs again, so a reread neither rebinds the siblings nor joins the events a
    // second time.
    if (reinit) onInitStage(nullptr, 1);
}

void Flap::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.waitForFlapFactor = waitForFlapFactor;
    d.minImuplseCapacity = minImuplseCapacity;
    d.minVelocityFactor = m_minVelocityFactor;
}

Component::Def* Flap::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Flap::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The four accessors resolve their handle on each call and the callers test for null, so a sibling
// may go away between two steps.
Pilot* Flap::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
Box2dBody* Flap::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
BirdStateMachine* Flap::stateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_stateMachine); }
Capacitor* Flap::capacitor() const { return Actions::liveComponent<Capacitor>(m_capacitor); }

// Example: factor 0.8 with a maximum velocity of 50 gives a limit of 40. Without a node or a
// flight only the factor is stored and the old limit stays.
void Flap::setMinVelocityFactor(f32 factor) {
    m_minVelocityFactor = factor;
    if (!m_node) return;
    if (const Component* flight =
            ComponentManager::findComponent(BirdFlyingMovement::s_componentType.id, m_node->components()))
        m_minVelocity = factor * static_cast<const BirdFlyingMovement*>(flight)->maxVelocity();
}

void Flap::update(u32 /*phase*/) {
    Pilot* p = pilot();
    const Box2dBody* b = body();
    const BirdStateMachine* machine = stateMachine();
    if (!p || !b || !machine || !p->enabled()) return;
    bool wanted = b->velocityLength() < m_minVelocity;
    if (!wanted)
        if (const Capacitor* charge = capacitor()) wanted = charge->charge < minImuplseCapacity;
    // While the flag is up nothing more is asked. Once clearFlap has lowered it, a bird that is
    // still too slow is made to flap again on the next step.
    if (!wanted || p->isFlapping()) return;
    // A bird in the state "grabbed" gets no new request, however slow it is; a flag raised earlier
    // is not lowered here.
    if (std::strcmp(machine->currentStateName().c_str(), "grabbed") == 0) return;
    p->setFlapping(true);
}

void Flap::onEnterDoTheFlap(void*) {
    const BirdAnimator* animator = m_node ? m_node->getComponent<BirdAnimator>() : nullptr;
    // Example: factor 0.2 and an animator delay of 0.5 clear the flag after 0.1. Without an
    // animator the delay is 0.
    const f32 delay = waitForFlapFactor * (animator ? animator->successfulFlapDelay() : 0.0f);
    TaskManager& tasks = TaskManager::instance();
    // A clear still pending from the previous flap is dropped first, so that it cannot cut this
    // one short.
    tasks.cancel(m_clearFlapTask, false);
    tasks.schedule(m_clearFlapTask, false, false, delay);
}

void Flap::clearFlap() {
    if (Pilot* p = pilot()) p->setFlapping(false);
}

} // namespace TulvarGames
