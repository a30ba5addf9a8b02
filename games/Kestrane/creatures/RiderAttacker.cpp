/*
 * Turns state events of the brain and the bird into a target for the CatchTarget, and the
 * catcher's reach into dash requests for the Pilot. Entering alarm picks a target, the buildup of
 * a dash takes it away from the catcher, and the end of the dash gives it back unless the brain is
 * in routine by then. In between, update raises isDashing on the pilot, drops m_readyToDash and
 * schedules a task that sets it again after a random pause. The siblings bound in stage 3 are kept
 * as handles and looked up at each use, so one may vanish while the attacker lives.
 */
#include "Kestrane/creatures/RiderAttacker.h"

#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/AlarmedByIntruder.h"
#include "Kestrane/creatures/CatchTarget.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(RiderAttacker, UpdatePhase::FixedMotion)

void RiderAttacker::registerProperties() {
    using M = RiderAttacker;
    // The def and the component list the same names and defaults. A new property needs a line in
    // both lists and a copy in readDef and writeDef, or its value is lost between them.
    const PropertyRegistrar<Def> defs{"RiderAttacker::Def"};
    defs.field<V2f>(ValueType::Vec2f, "dashPauseRange", "", &Def::dashPauseRange, V2f(1.0f, 1.5f));
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());
    defs.field<bool>(ValueType::Bool, "randomizeTarget", "", &Def::randomizeTarget, false);

    const PropertyRegistrar<M> own{"RiderAttacker"};
    own.field<V2f>(ValueType::Vec2f, "dashPauseRange", "", &M::dashPauseRange, V2f(1.0f, 1.5f));
    own.rw<Symbol, &M::target, &M::setTarget>(ValueType::ObjectName, "target", "", Symbol());
    own.field<bool>(ValueType::Bool, "randomizeTarget", "", &M::randomizeTarget, false);
}

void RiderAttacker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_brain = PoolHandle();
        m_readyToDash = true;
        // A slot used again: its old task went with the old component.
        m_readyTask = PoolHandle();
    } else if (stage == 1) {
        // A reinit in readDef comes back here with stage 1; the check keeps the task already made
        // instead of adding a second one.
        if (!TaskManager::instance().isValid(m_readyTask))
            m_readyTask = (new Task0<void, RiderAttacker>(this, &RiderAttacker::becomeReady))->handle();
    } else if (stage == 3) {
        if (!m_node) return;
        m_brain = siblingHandle<CreatureBrain>(m_node);
        m_catchTarget = siblingHandle<CatchTarget>(m_node);
        m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        const Component* alarmed =
            ComponentManager::findComponent(AlarmedByIntruder::s_componentType.id, m_node->components());
        // Not among the siblings reported below: without an AlarmedByIntruder, retarget still
        // hands the fixed target to the catcher.
        m_alarmedByIntruder = alarmed ? alarmed->handle() : PoolHandle();
        const std::string missing = missingSiblings({{!m_brain.isNull(), "CreatureBrain"},
                                                     {!m_catchTarget.isNull(), "CatchTarget"},
                                                     {!m_stateMachine.isNull(), "BirdStateMachine"},
                                                     {!m_pilot.isNull(), "Pilot"}});
        if (!missing.empty())
            TUL_LOG("RiderAttacker on %s: no %s; the bird never dashes", m_node->fullName().c_str(), missing.c_str());
        joinNodeEvent<RiderAttacker, &RiderAttacker::onEnterBuildupDash>(this, m_node, "enterBuildupDash");
        joinNodeEvent<RiderAttacker, &RiderAttacker::onExitDash>(this, m_node, "exitDash");
        joinNodeEvent<RiderAttacker, &RiderAttacker::onEnterAlarm>(this, m_node, "enterAlarm");
        joinNodeEvent<RiderAttacker, &RiderAttacker::onEnterRoutine>(this, m_node, "enterRoutine");
        joinNodeEvent<RiderAttacker, &RiderAttacker::onIntruderTargetChanged>(this, m_node, "intruderTargetChanged");
    }
}

void RiderAttacker::release() {
    // The task holds a plain pointer to this component, so it must not be left to run after the
    // release.
    TaskManager::instance().cancel(m_readyTask, true);
    m_readyTask = PoolHandle();
    Component::release();
}

void RiderAttacker::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    dashPauseRange = d.dashPauseRange;
    m_target = d.target;
    randomizeTarget = d.randomizeTarget;
    CreatureValues::refuseNonFinite(this);
    // Runs last, so that the stage sees the new values.
    if (reinit) onInitStage(nullptr, 1);
}

void RiderAttacker::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.dashPauseRange = dashPauseRange;
    d.target = m_target;
    d.randomizeTarget = randomizeTarget;
}

Component::Def* RiderAttacker::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RiderAttacker::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// These lookups give null once the sibling has gone, so a caller has to test the result before
// using it.
CreatureBrain* RiderAttacker::brain() const { return Actions::liveComponent<CreatureBrain>(m_brain); }
CatchTarget* RiderAttacker::catchTarget() const { return Actions::liveComponent<CatchTarget>(m_catchTarget); }
BirdStateMachine* RiderAttacker::stateMachine() const {
    return Actions::liveComponent<BirdStateMachine>(m_stateMachine);
}
Pilot* RiderAttacker::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
FlyToPosition* RiderAttacker::flyToPosition() const {
    return m_node ? m_node->getComponent<FlyToPosition>() : nullptr;
}

bool RiderAttacker::brainIn(const char* state) const {
    const CreatureBrain* b = brain();
    return b && std::strcmp(b->currentStateName().c_str(), state) == 0;
}

// An intruder's path replaces m_target, and writeDef then writes that path. With no intruder to
// choose, the earlier path stays and the catcher is pointed at it again.
void RiderAttacker::retarget() {
    if (const auto* alarmed = Actions::liveComponent<AlarmedByIntruder>(m_alarmedByIntruder)) {
        const Node* candidate = randomizeTarget ? alarmed->randomIntruder() : alarmed->selectedTarget();
        if (candidate) m_target = candidate->fullName();
    }
    if (CatchTarget* catcher = catchTarget()) catcher->setTarget(m_target);
}

void RiderAttacker::onEnterAlarm(void*) {
    retarget();
    // onEnterRoutine takes this back with resetTargetReachedDistance; the two calls belong
    // together.
    if (FlyToPosition* fly = flyToPosition()) fly->setTargetReachedDistance(0.0f);
}

void RiderAttacker::onEnterRoutine(void*) {
    if (CatchTarget* catcher = catchTarget()) catcher->setTarget(Symbol());
    if (FlyToPosition* fly = flyToPosition()) fly->resetTargetReachedDistance();
}

// Only the catcher loses its target. m_target stays, so onExitDash can hand it back or choose
// anew.
void RiderAttacker::onEnterBuildupDash(void*) {
    if (CatchTarget* catcher = catchTarget()) catcher->setTarget(Symbol());
}

void RiderAttacker::onExitDash(void*) {
    // The alarm may end in the middle of a dash. onEnterRoutine has then emptied the catcher
    // already, and a retarget here would send the calm bird after a target again.
    if (!brainIn("routine")) retarget();
}

void RiderAttacker::update(u32 /*phase*/) {
    // Outside alarm nothing is written to the pilot; its direction and isDashing stay as they are.
    if (!brainIn("alarm")) return;
    Pilot* p = pilot();
    if (!p) return;
    const CatchTarget* catcher = catchTarget();
    const BirdStateMachine* machine = stateMachine();
    Node* chased = catcher ? catcher->targetNode() : nullptr;
    // One failed test is enough to withdraw the request. This is also how a request normally ends:
    // the next update finds m_readyToDash false and clears isDashing.
    if (!m_readyToDash || !catcher || !catcher->targetReached() || !chased || !machine ||
        machine->isInState(Symbol("dash"))) {
        p->isDashing = false;
        return;
    }
    p->isDashing = true;
    V2f offset = chased->worldPosition() - m_node->worldPosition();
    const f32 length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // An offset of (3, 4) has length 5 and becomes (0.6, 0.8). A length of zero must not reach the
    // division.
    if (length > 0.0f) {
        offset /= length;
    } else {
        // Exactly on the target: on along the way it came.
        offset = p->direction();
        if (offset.x == 0.0f && offset.y == 0.0f) offset = V2f(1.0f, 0.0f);
    }
    p->setDirection(offset);
    m_readyToDash = false;
    const f32 u = static_cast<f32>(randomFraction());
    // The pause counts from the request, not from the end of the dash. With a range of (1, 1.5)
    // and u = 0.5 it is 1 + 0.5 * 0.5 = 1.25.
    TaskManager::instance().schedule(m_readyTask, false, false,
                                     dashPauseRange.x + u * (dashPauseRange.y - dashPauseRange.x));
}

} // namespace TulvarGames
