/*
 * Each fixed step compares the distance to the intruder with the dash's reach and then starts a
 * dash, feeds the running one its target, or just keeps isDashing low. dashAllowed is the gate
 * between dashes: update() closes it when a dash starts and the pause task opens it again. Whether
 * a dash is running is read from the state machine's "dash" state, not from the pilot's flag. An
 * "intruderChanged" during a dash sets a flag that freezes the aim until the next dash starts.
 */
#include "Kestrane/behaviours/SetBirdDashingBehaviour.h"

#include <cfloat>
#include <string>
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/BirdDashMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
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

TUL_REGISTER_COMPONENT(SetBirdDashingBehaviour, UpdatePhase::FixedMotion)

void SetBirdDashingBehaviour::registerProperties() {
    using M = SetBirdDashingBehaviour;
    const PropertyRegistrar<Def> defs{"SetBirdDashingBehaviour::Def"};
    defs.field<V2f>(ValueType::Vec2f, "dashPauseRange", "", &Def::dashPauseRange, V2f(1.0f, 2.0f));
    const PropertyRegistrar<M> own{"SetBirdDashingBehaviour"};
    own.ro<bool, &M::canDash>(ValueType::Bool, "canDash");
    own.field<V2f>(ValueType::Vec2f, "dashPauseRange", "", &M::dashPauseRange, V2f(1.0f, 2.0f));
}

void SetBirdDashingBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        // A slot used again: its old task went with the old component.
        m_dashPauseTask = PoolHandle();
        m_worldView = m_stateMachine = m_dashMovement = m_pilot = PoolHandle();
        m_stateMachineType = 0;
        m_reportedMissing = false;
    } else if (stage == 2 && m_node) {
        intruderChangedDuringDash = false;
        m_worldView = siblingHandle<WorldView>(m_node);
        TaskManager& tasks = TaskManager::instance();
        // A live task is kept, since replacing it would lose the handle that release() needs to
        // destroy it. The bound argument is true, so the task can only open the gate.
        if (!tasks.isValid(m_dashPauseTask))
            m_dashPauseTask = (new Task1<void, SetBirdDashingBehaviour, bool>(
                                   this, &SetBirdDashingBehaviour::setDashAllowed, true))
                                  ->handle();
        Component* machine = m_node->findComponent(static_cast<u16>(BirdStateMachine::s_componentType.id), true,
                                                   Symbol(), false, false);
        m_stateMachine = machine ? machine->handle() : PoolHandle();
        // The id is taken from the component that was found, not from BirdStateMachine, and
        // stateMachine() needs it together with the handle.
        m_stateMachineType = machine ? machine->getType()->id : 0;
        m_dashMovement = siblingHandle<BirdDashMovement>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        // The gate starts closed, so the first dash also has to wait for a pause.
        dashAllowed = false;
        schedulePause();
        joinNodeEvent<SetBirdDashingBehaviour, &SetBirdDashingBehaviour::onIntruderChanged>(this, m_node,
                                                                                          "intruderChanged");
    }
}

void SetBirdDashingBehaviour::release() {
    NavigateBehaviour::release();
    TaskManager::instance().cancel(m_dashPauseTask, true);
    m_dashPauseTask = PoolHandle();
}

void SetBirdDashingBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    NavigateBehaviour::readDef(def, false);
    dashPauseRange = static_cast<const Def*>(def)->dashPauseRange;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 leaves the siblings and the pause task alone here: a pause already running keeps its
    // length, and a new range counts from the next one.
    if (reinit) onInitStage(nullptr, 1);
}

void SetBirdDashingBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    static_cast<Def*>(def)->dashPauseRange = dashPauseRange;
}

Component::Def* SetBirdDashingBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SetBirdDashingBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

WorldView* SetBirdDashingBehaviour::worldView() const { return Actions::liveComponent<WorldView>(m_worldView); }
BirdStateMachine* SetBirdDashingBehaviour::stateMachine() const {
    return static_cast<BirdStateMachine*>(liveComponent(m_stateMachineType, m_stateMachine));
}
BirdDashMovement* SetBirdDashingBehaviour::dashMovement() const {
    return Actions::liveComponent<BirdDashMovement>(m_dashMovement);
}
Pilot* SetBirdDashingBehaviour::birdPilot() const { return Actions::liveComponent<Pilot>(m_pilot); }

bool SetBirdDashingBehaviour::canDash() const {
    // The tag is looked up at each call while the pause runs on regardless, so a bird that
    // surfaces after its pause has ended can dash at once.
    return dashAllowed && !(m_node && m_node->hasAnyTag(GameTag::underwater));
}

void SetBirdDashingBehaviour::schedulePause() {
    const f64 r = randomFraction();
    // With a range of 1 to 2 and r = 0.25 the pause is 1.25 seconds; equal ends give a fixed
    // pause.
    const f32 pause = static_cast<f32>(dashPauseRange.x + r * (dashPauseRange.y - dashPauseRange.x));
    TaskManager::instance().schedule(m_dashPauseTask, false, false, pause);
}

void SetBirdDashingBehaviour::onIntruderChanged(void*) {
    const BirdStateMachine* machine = stateMachine();
    // A change outside a dash is ignored, because the next dash takes its aim afresh.
    if (machine && machine->isInState(Symbol::find("dash"))) intruderChangedDuringDash = true;
}

void SetBirdDashingBehaviour::update(u32 /*phase*/) {
    WorldView* view = worldView();
    const BirdStateMachine* machine = stateMachine();
    BirdDashMovement* dash = dashMovement();
    Pilot* p = birdPilot();
    Navigate* navigation = navigate();
    if (!view || !machine || !dash || !p || !navigation || !m_node) {
        if (!m_reportedMissing && m_node) {
            const std::string missing = missingSiblings({{view != nullptr, "WorldView"},
                                                         {machine != nullptr, "BirdStateMachine"},
                                                         {dash != nullptr, "BirdDashMovement"},
                                                         {p != nullptr, "Pilot"},
                                                         {navigation != nullptr, "Navigate"}});
            TUL_LOG_ERROR("SetBirdDashingBehaviour on %s: no %s; the bird never dashes", m_node->fullName().c_str(),
                          missing.c_str());
        }
        m_reportedMissing = true;
        return;
    }
    // Without an intruder the distance stays at FLT_MAX and fails the reach test below, so no dash
    // starts.
    f32 d = FLT_MAX;
    if (Node* intruder = view->intruder())
        d = glm::length(intruder->pivotWorldPosition() - m_node->pivotWorldPosition());
    const bool dashing = machine->isInState(Symbol::find("dash"));
    if (canDash() && d < dash->maxDistance) {
        if (!dashing) {
            intruderChangedDuringDash = false;
            p->isDashing = true;
            // Closing the gate in the same step as the pulse makes the next step take the else
            // branch, which lowers isDashing again unless the pause is already over.
            dashAllowed = false;
            schedulePause();
            return;
        }
        // The pause ended while the dash was still running. No new pulse is given and dashAllowed
        // stays true, so another dash can start as soon as this one is over.
        p->isDashing = false;
    } else {
        p->isDashing = false;
        // A running dash goes on to the aiming below even when the gate is closed or the intruder
        // is out of reach.
        if (!dashing) return;
    }
    // Leaves dashTarget at its last value, so the dash finishes where it was aimed instead of
    // swerving to the new intruder.
    if (intruderChangedDuringDash) return;
    // The starting step returns before this line, so the aim is first set on the first step that
    // finds the machine in "dash", and then refreshed at each step.
    dash->dashTarget = navigation->target();
}

} // namespace TulvarGames
