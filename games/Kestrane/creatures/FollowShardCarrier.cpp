/*
 * Adds a "follow" state to a creature's brain, entered while the player's bird holds a shard and
 * left again for "routine" when it does not. The work has two steps: stage 2 finds the brain and
 * makes the state, and "playersLoaded" then adds the transitions, whose conditions need the
 * player's Grabber. After that the brain runs the behaviour without any update from here.
 */
#include "Kestrane/creatures/FollowShardCarrier.h"

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/ShardHeldCondition.h"
#include "components/ai/Brain.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FollowShardCarrier, UpdatePhase::None)

void FollowShardCarrier::registerProperties() {}

CreatureBrain* FollowShardCarrier::brain() const {
    return static_cast<CreatureBrain*>(liveComponent(CreatureBrain::s_componentType.id, m_brain));
}

void FollowShardCarrier::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_brain = PoolHandle();
        // The flags limit each error to one line until stage 0 runs again.
        m_reportedNoBrain = m_reportedNoPlayer = false;
    }
    if (stage != 2 || !m_node) return;
    CreatureBrain* owner = m_node->getComponent<CreatureBrain>();
    m_brain = owner ? owner->handle() : PoolHandle();
    if (!owner) {
        if (!m_reportedNoBrain)
            TUL_LOG_ERROR("FollowShardCarrier on %s: no CreatureBrain on the node; the creature does not follow",
                          m_node->fullName().c_str());
        m_reportedNoBrain = true;
        return;
    }
    // An existing "follow" state is kept, so a brain that brings its own is only given the
    // transitions.
    if (!owner->getState("follow")) {
        State* followState = Brain::makeState("follow", nullptr, m_node);
        // A refused state has no owner in the brain, so it is deleted here.
        if (!owner->addState("follow", followState)) delete followState;
    }
    joinOnce<FollowShardCarrier, &FollowShardCarrier::addFollowTransitions>(
        this, EventManager::instance().getEvent(Symbol("playersLoaded")));
}

void FollowShardCarrier::release() { Component::release(); }

void FollowShardCarrier::addFollowTransitions(void* /*level*/) {
    // The brain is looked up again through its handle, as it may have gone since stage 2.
    CreatureBrain* owner = brain();
    State* followState = owner ? owner->getState("follow") : nullptr;
    State* routine = owner ? owner->getState("routine") : nullptr;
    // "routine" is required because it is the way back: without it a creature could enter "follow"
    // and never leave it through these transitions.
    if (!followState || !routine || !m_node) return;
    Grabber* grabber = currentPlayerGrabber();
    // Tested before anything is allocated, so this return has nothing to free.
    if (!grabber) {
        if (!m_reportedNoPlayer)
            TUL_LOG_ERROR("FollowShardCarrier on %s: no player with a Grabber at \"playersLoaded\"; the creature "
                          "does not follow",
                          m_node->fullName().c_str());
        m_reportedNoPlayer = true;
        return;
    }

    auto* toFollow = new PropertyTransition(followState);
    // The camera condition is added only for nodes that have a CameraTriggered; for others the
    // shard alone is tested.
    if (ComponentManager::findComponentByTypeName(Symbol("CameraTriggered"), m_node->components()))
        toFollow->addPropertyCondition("CameraTriggered", "insideCamera", true, m_node);
    toFollow->conditions.push_back(new ShardHeldCondition(*grabber, true));
    // One transition shared by the three states, each hold counted.
    for (const char* from : {"routine", "alarm", "accomplished"})
        if (State* state = owner->getState(from)) state->addTransition(toFollow);
    // If none of the three states exists, nobody holds the transition and it is freed here.
    // Otherwise the states' counted holds keep it alive.
    if (toFollow->refCount == 0) delete toFollow;

    auto* backToRoutine = new PropertyTransition(routine);
    // The same test with false. It has no camera condition, so leaving the camera's view does not
    // by itself end the following.
    backToRoutine->conditions.push_back(new ShardHeldCondition(*grabber, false));
    followState->addTransition(backToRoutine);
}

void FollowShardCarrier::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    // Stage 1 alone is repeated, so neither the state nor the "playersLoaded" join is made anew.
    if (reinit) onInitStage(nullptr, 1);
}

void FollowShardCarrier::writeDef(Component::Def* def) const { Component::writeDef(def); }

Component::Def* FollowShardCarrier::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FollowShardCarrier::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
