/*
 * Drives a bird that picks a fish, dives for it and carries it home, by means of node events, two
 * tasks and a flag. pickFish gives the TargetGrabber a target and schedules itself again while it
 * finds none. The water events start and stop the checkUnderWater task, and both that task and
 * leaving the water can raise m_forceGoHome, which a transition added at stage 3 turns into a
 * change from alarm to routine. Entering accomplished activates the component, and update then
 * makes the pilot let go near home.
 */
#include "Kestrane/creatures/Kingfisher.h"

#include <cmath>
#include <string>
#include <vector>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/Dweller.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/creatures/TargetGrabber.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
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

TUL_REGISTER_COMPONENT(Kingfisher, UpdatePhase::FixedLogic)

void Kingfisher::registerProperties() {
    using M = Kingfisher;
    const PropertyRegistrar<Def> defs{"Kingfisher::Def"};
    defs.field<f32>(ValueType::F32, "dropFishDistance", "", &Def::dropFishDistance, 15.0f);
    const PropertyRegistrar<M> own{"Kingfisher"};
    own.field<f32>(ValueType::F32, "dropFishDistance", "", &M::dropFishDistance, 15.0f);
    own.ro<bool, &M::forceGoHome>(ValueType::Bool, "forceGoHome");
}

void Kingfisher::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    TaskManager& tasks = TaskManager::instance();
    if (stage == 0) {
        // A slot used again: its old tasks went with the old component.
        m_waterTask = PoolHandle();
        m_pickFishTask = (new Task0<void, Kingfisher>(this, &Kingfisher::pickFish))->handle();
    } else if (stage == 3) {
        if (!m_node) return;
        m_homePosition = V2f(0.0f, 0.0f);
        m_body = siblingHandle<Box2dBody>(m_node);
        // A second stage 3 keeps a task that is still valid instead of creating another next to
        // it.
        if (!tasks.isValid(m_waterTask))
            m_waterTask = (new Task0<void, Kingfisher>(this, &Kingfisher::checkUnderWater))->handle();
        m_forceGoHome = false;
        m_targetGrabber = siblingHandle<TargetGrabber>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        m_dweller = siblingHandle<Dweller>(m_node);
        m_brain = siblingHandle<CreatureBrain>(m_node);
        const std::string missing = missingSiblings({{!m_targetGrabber.isNull(), "TargetGrabber"},
                                                     {!m_pilot.isNull(), "Pilot"},
                                                     {!m_dweller.isNull(), "Dweller"},
                                                     {!m_brain.isNull(), "CreatureBrain"},
                                                     {!m_body.isNull(), "Box2dBody"}});
        if (!missing.empty())
            TUL_LOG("Kingfisher on %s: no %s; what needs it is left out", m_node->fullName().c_str(),
                    missing.c_str());
        if (CreatureBrain* brain = Actions::liveComponent<CreatureBrain>(m_brain)) {
            State* alarm = brain->getState("alarm");
            State* routine = brain->getState("routine");
            // Both states have to exist in the brain by now; otherwise the transition is left out
            // and m_forceGoHome does not lead from alarm to routine.
            if (alarm && routine) {
                auto* home = new PropertyTransition(routine);
                home->addPropertyCondition("Kingfisher", "forceGoHome", true, m_node);
                alarm->addTransition(home);
            }
        }
        joinNodeEvent<Kingfisher, &Kingfisher::onExitRoutine>(this, m_node, "exitRoutine");
        joinNodeEvent<Kingfisher, &Kingfisher::onEnterAccomplished>(this, m_node, "enterAccomplished");
        joinNodeEvent<Kingfisher, &Kingfisher::onExitAccomplished>(this, m_node, "exitAccomplished");
        joinNodeEvent<Kingfisher, &Kingfisher::onWaterEntered>(this, m_node, "onWaterEntered");
        joinNodeEvent<Kingfisher, &Kingfisher::onWaterLeft>(this, m_node, "onWaterLeft");
        joinNodeEvent<Kingfisher, &Kingfisher::onEnterAlarm>(this, m_node, "enterAlarm");
        // Off until enterAccomplished, whose handler stores the home position before it turns the
        // component on; update would otherwise measure from the (0, 0) set above.
        applyActive(false);
    }
}

void Kingfisher::release() {
    TaskManager& tasks = TaskManager::instance();
    // The tasks call back into this object, so they are cancelled before the base release.
    // onWaterLeft and checkUnderWater pass false instead, as the water task is scheduled again at
    // the next dive.
    tasks.cancel(m_waterTask, true);
    tasks.cancel(m_pickFishTask, true);
    m_waterTask = m_pickFishTask = PoolHandle();
    Component::release();
}

void Kingfisher::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    dropFishDistance = static_cast<const Def*>(def)->dropFishDistance;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void Kingfisher::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->dropFishDistance = dropFishDistance;
}

Component::Def* Kingfisher::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Kingfisher::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

TargetGrabber* Kingfisher::targetGrabber() const { return Actions::liveComponent<TargetGrabber>(m_targetGrabber); }

void Kingfisher::pickFish() {
    TargetGrabber* grabber = targetGrabber();
    std::vector<Component*> fish;
    if (FishMovement::s_pool) FishMovement::s_pool->appendAll(fish);
    const Dweller* dweller = Actions::liveComponent<Dweller>(m_dweller);
    Node* home = dweller ? dweller->housingNode() : nullptr;
    const Box2dFixture* area = home ? home->getComponent<Box2dFixture>() : nullptr;
    // Without a home area no fish counts as inside it.
    if (area && !fish.empty()) {
        // Relies on the empty test above: size() is unsigned, so with no fish size() - 1 would
        // wrap to a huge number.
        const f64 last = static_cast<f64>(fish.size() - 1);
        // Five random draws, not a search: the same fish can come up twice and one inside the area
        // can be missed. A hit returns before the schedule call below, so the retries end with the
        // first fish found.
        for (int tries = 0; tries < 5; ++tries) {
            const auto index = static_cast<size_t>(std::floor(randomFraction() * last));
            Node* fishNode = fish[index]->getNode();
            if (fishNode && area->testPoint(fishNode->worldPosition())) {
                if (grabber) grabber->setTargetNodeName(fishNode->fullName());
                return;
            }
        }
    }
    if (grabber) grabber->setTargetNodeName(Symbol());
    // Also reached without a dweller, home, area or fish, so the bird keeps trying, with a delay
    // of 1.0 each time, until a draw succeeds.
    TaskManager::instance().schedule(m_pickFishTask, false, false, 1.0f);
}

void Kingfisher::onEnterAccomplished(void*) {
    const Dweller* dweller = Actions::liveComponent<Dweller>(m_dweller);
    if (Node* home = dweller ? dweller->housingNode() : nullptr) m_homePosition = home->worldPosition();
    applyActive(true);
}

void Kingfisher::onExitAccomplished(void*) {
    // Cleared before the next trip; a flag left from the last dive would send the bird back to
    // routine as soon as it was in alarm again.
    m_forceGoHome = false;
    applyActive(false);
    pickFish();
}

// A dive shorter than this delay of 3.0 does not reach checkUnderWater, because onWaterLeft
// cancels the task first.
void Kingfisher::onWaterEntered(void*) { TaskManager::instance().schedule(m_waterTask, false, false, 3.0f); }

void Kingfisher::onWaterLeft(void*) {
    TaskManager::instance().cancel(m_waterTask, false);
    m_forceGoHome = true;
}

// Runs when the bird has stayed under for the whole delay. With a target still set it gets a
// single push along +y and the flag stays as it was; without one the flag is raised and the dive
// is given up.
void Kingfisher::checkUnderWater() {
    TaskManager::instance().cancel(m_waterTask, false);
    const TargetGrabber* grabber = targetGrabber();
    if (grabber && grabber->hasTarget()) {
        if (Box2dBody* body = Actions::liveComponent<Box2dBody>(m_body)) body->applyForceAtCenter(V2f(0.0f, 10.0f), true);
    } else {
        m_forceGoHome = true;
    }
}

void Kingfisher::update(u32 /*phase*/) {
    if (!m_node) return;
    const V2f offset = m_node->worldPosition() - m_homePosition;
    // The test is strict: with a dropFishDistance of 15, an offset of (9, 12) is exactly 15 long
    // and the bird keeps its hold, while (8, 12) is about 14.4 and the pilot lets go.
    if (std::sqrt(offset.x * offset.x + offset.y * offset.y) < dropFishDistance)
        if (Pilot* pilot = Actions::liveComponent<Pilot>(m_pilot)) pilot->setGrabbing(false);
}

} // namespace TulvarGames
