/*
 * Extends the engine brain's state machine with the states lost and follow, and steers it through
 * conditions on transitions. Two paths run side by side: Navigate's events change stuckCount,
 * which a transition on conscious reads through the stuck property, and playersLoaded builds the
 * follow transitions round the player's Grabber. The states have to exist before either path adds
 * transitions, so stage 0 makes them and stage 3 joins the events. The wire flags must be set by
 * then, because a re-init from readDef enters at stage 1 and joins nothing.
 */
#include "Kestrane/creatures/GameBrain.h"

#include <string>
#include <vector>
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/ShardHeldCondition.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

// Once per frame, without the engine brain's spread period.
TUL_REGISTER_COMPONENT(GameBrain, UpdatePhase::FrameAnimation)

void GameBrain::registerProperties() {
    const char* countHint = "step=1 min=0";
    const PropertyRegistrar<Def> defs{"GameBrain::Def"};
    defs.field<bool>(ValueType::Bool, "wireFollow", "", &Def::wireFollow, false);
    defs.field<bool>(ValueType::Bool, "wireLost", "", &Def::wireLost, false);
    defs.field<bool>(ValueType::Bool, "exitLostOnDone", "", &Def::exitLostOnDone, false);
    defs.field<u32>(ValueType::U32, "stuckThreshold", countHint, &Def::stuckThreshold, 10u);
    const PropertyRegistrar<GameBrain> own{"GameBrain"};
    own.field<bool>(ValueType::Bool, "wireFollow", "", &GameBrain::wireFollow, false);
    own.field<bool>(ValueType::Bool, "wireLost", "", &GameBrain::wireLost, false);
    own.field<bool>(ValueType::Bool, "exitLostOnDone", "", &GameBrain::exitLostOnDone, false);
    own.field<u32>(ValueType::U32, "stuckThreshold", countHint, &GameBrain::stuckThreshold, 10u);
    own.ro<bool, &GameBrain::stuck>(ValueType::Bool, "stuck");
}

void GameBrain::onInitStage(const Component::Def* def, u32 stage) {
    // Runs first: the two new states are created under its conscious state and registered with its
    // machine.
    Brain::onInitStage(def, stage);
    if (stage == 0) {
        stuckCount = 0;
        m_reportedNoPlayer = false;
        lost = follow = nullptr;
        if (!machine) return;
        lost = makeState("lost", conscious, m_node);
        follow = makeState("follow", conscious, m_node);
        machine->registerState(lost);
        machine->registerState(follow);
    } else if (stage == 3 && m_node) {
        EventManager& events = EventManager::instance();
        if (wireFollow)
            joinOnce<GameBrain, &GameBrain::onPlayersLoaded>(this, events.getEvent(Symbol("playersLoaded")));
        if (wireLost) {
            joinNodeEvent<GameBrain, &GameBrain::onRouted>(this, m_node, "routed");
            joinNodeEvent<GameBrain, &GameBrain::onStopMoving>(this, m_node, "stopMoving");
            joinNodeEvent<GameBrain, &GameBrain::onEnterLost>(this, m_node, "enterLost");
        }
    }
}

void GameBrain::release() {
    Brain::release();
    // onPlayersLoaded tests these pointers, so clearing them keeps a late call from adding
    // transitions to states that are gone.
    lost = follow = nullptr;
}

void GameBrain::addDefaultTransitions() {
    Brain::addDefaultTransitions();
    if (!machine || !wireLost || !lost) return;
    const PropertyBase* stuckProperty = PropertyManager::instance().findProperty("GameBrain", "stuck");
    // Hung on conscious, the state that lost and follow are made under. stuck() compares strictly:
    // with a threshold of 4 the fifth unreachable report makes it true, and entering lost zeroes
    // the count, which makes it false again.
    auto* toLost = new PropertyTransition(lost);
    toLost->addCondition(stuckProperty, true, static_cast<Component*>(this));
    conscious->addTransition(toLost);

    std::vector<std::string> missing;
    auto* backToRoutine = new PropertyTransition(routine);
    addTest(backToRoutine, "Navigate", exitLostOnDone ? "done" : "targetReached", true, missing);
    lost->addTransition(backToRoutine);
    for (const std::string& className : missing)
        TUL_LOG_ERROR("GameBrain on %s: no %s component; the creature never leaves \"lost\" by itself",
                      m_node ? m_node->fullName().c_str() : "", className.c_str());
}

bool GameBrain::readReachable(bool& reachable) const {
    return m_node && m_node->getComponentProperty("Navigate", "targetReachable", &reachable);
}

void GameBrain::onRouted(void* /*navigate*/) {
    bool reachable = true;
    // Counts up but does not reset: a reachable route leaves the count alone. It goes back to 0
    // when movement stops with the target reachable or when lost is entered. An unreadable
    // property counts as no report.
    if (readReachable(reachable) && !reachable) ++stuckCount;
}

void GameBrain::onStopMoving(void* /*navigate*/) {
    bool reachable = true;
    if (!readReachable(reachable)) return;
    if (reachable)
        stuckCount = 0;
    else
        ++stuckCount;
}

void GameBrain::onEnterLost(void* /*previousState*/) { stuckCount = 0; }

void GameBrain::onPlayersLoaded(void* /*level*/) {
    if (!machine || !conscious || !routine || !alert || !follow || !m_node) return;
    Grabber* grabber = currentPlayerGrabber();
    if (!grabber) {
        // A test bound to no one would be refused and leave the follow
        // transitions holding on nothing: the creature would flip between
        // "follow" and "routine" on every update.
        if (!m_reportedNoPlayer)
            TUL_LOG_ERROR("GameBrain on %s: no player with a Grabber at \"playersLoaded\"; the creature does not "
                          "follow",
                          m_node->fullName().c_str());
        m_reportedNoPlayer = true;
        return;
    }
    Component* behaviour =
        ComponentManager::findComponentByTypeName(Symbol("FollowShardCarrierBehaviour"), m_node->components());
    // The behaviour adds a test but is not required. If it or its property can't be found it is
    // dropped here, so that both transitions below rest on the shard alone and not on a null
    // property.
    const PropertyBase* unreachable =
        behaviour ? PropertyManager::instance().findProperty("FollowShardCarrierBehaviour", "targetUnreachable")
                  : nullptr;
    if (!unreachable) behaviour = nullptr;

    // Both tests have to hold on the way in, while the way back needs just one of its two. They
    // are exact opposites: a held shard and a reachable player lead in, no shard or an unreachable
    // player leads out, so on the same values the two transitions can't both hold.
    auto* toFollow = new PropertyTransition(follow);
    toFollow->conditions.push_back(new ShardHeldCondition(*grabber, true));
    if (behaviour) toFollow->addCondition(unreachable, false, behaviour);
    conscious->addTransition(toFollow);

    auto* backToRoutine = new PropertyTransition(routine);
    backToRoutine->conditions.push_back(new ShardHeldCondition(*grabber, false));
    if (behaviour) {
        backToRoutine->addCondition(unreachable, true, behaviour);
        backToRoutine->requireAll = false;
    }
    follow->addTransition(backToRoutine);

    // A copy: the list is the state's own.
    const std::vector<Transition*> fromRoutine = routine->transitions;
    // Adds a no-shard test to the routine to alert transitions, so that a held shard leads the
    // creature to follow and not to alert. It covers the transitions present at this moment; one
    // added to routine later does not get the test.
    for (Transition* transition : fromRoutine) {
        if (transition->target != alert) continue;
        auto* tested = dynamic_cast<PropertyTransition*>(transition);
        if (!tested) continue;
        if (!tested->requireAll) {
            // One more test of an any-of transition would let it fire
            // whenever the player holds no shard.
            TUL_LOG_ERROR("GameBrain on %s: a routine -> alert transition that holds on any of its tests keeps "
                          "firing while the player holds a shard",
                          m_node->fullName().c_str());
            continue;
        }
        tested->conditions.push_back(new ShardHeldCondition(*grabber, false));
    }
}

void GameBrain::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Brain::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    wireFollow = own->wireFollow;
    wireLost = own->wireLost;
    exitLostOnDone = own->exitLostOnDone;
    stuckThreshold = own->stuckThreshold;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void GameBrain::writeDef(Component::Def* def) const {
    if (!def) return;
    Brain::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->wireFollow = wireFollow;
    own->wireLost = wireLost;
    own->exitLostOnDone = exitLostOnDone;
    own->stuckThreshold = stuckThreshold;
}

// writeDef is virtual, so a derived brain whose writeDef casts to a larger Def needs its own
// createDef; through this one it would write past the end of the GameBrain::Def made here.
Component::Def* GameBrain::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GameBrain::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
