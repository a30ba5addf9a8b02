/*
 * Keeps a Navigate aimed at the player taken in enter(), and pauses while that player is out of
 * reach. update() re-aims as the player moves; onRouteReport() raises m_targetUnreachable, which
 * blocks update() until the clear task lowers it. That one task is made at stage 0, restarted by
 * each unreachable report and destroyed in release().
 */
#include "Kestrane/behaviours/FollowShardCarrierBehaviour.h"

#include <glm/geometric.hpp>
#include "Kestrane/GameState.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FollowShardCarrierBehaviour, UpdatePhase::FrameRender)

void FollowShardCarrierBehaviour::registerProperties() {
    const PropertyRegistrar<FollowShardCarrierBehaviour> own{"FollowShardCarrierBehaviour"};
    own.ro<bool, &FollowShardCarrierBehaviour::targetUnreachable>(ValueType::Bool, "targetUnreachable");
}

void FollowShardCarrierBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage != 0) return;
    m_carrier = PoolHandle();
    m_targetUnreachable = false;
    TaskManager& tasks = TaskManager::instance();
    // The flag has just been lowered, so a pending task is stopped but kept for later reports.
    if (tasks.isValid(m_clearTask))
        tasks.cancel(m_clearTask, false);
    else
        m_clearTask = (new Task0<void, FollowShardCarrierBehaviour>(
                           this, &FollowShardCarrierBehaviour::clearUnreachable))
                          ->handle();
}

void FollowShardCarrierBehaviour::release() {
    NavigateBehaviour::release();
    // The task points at this behaviour and must not outlive it, so it is destroyed, not just
    // stopped.
    TaskManager::instance().cancel(m_clearTask, true);
    m_clearTask = PoolHandle();
    m_carrier = PoolHandle();
}

Node* FollowShardCarrierBehaviour::carrier() const { return Node::get(m_carrier); }

void FollowShardCarrierBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    if (m_node) {
        joinNodeEvent<FollowShardCarrierBehaviour, &FollowShardCarrierBehaviour::onRouteReport>(this, m_node,
                                                                                               "routed");
        joinNodeEvent<FollowShardCarrierBehaviour, &FollowShardCarrierBehaviour::onRouteReport>(this, m_node,
                                                                                               "stopMoving");
    }
    // The player is looked up only here. If there is none, the handle stays empty and update()
    // does nothing until the state is entered again.
    Node* player = currentPlayerNode();
    m_carrier = player ? player->handle() : PoolHandle();
    // This first aim is made even if the flag is still up from an earlier stay in the state.
    if (player) navigateTo(player->position());
}

void FollowShardCarrierBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    leaveNodeEvent(this, m_node, "routed");
    leaveNodeEvent(this, m_node, "stopMoving");
}

void FollowShardCarrierBehaviour::update(u32 /*phase*/) {
    if (m_targetUnreachable) return;
    Node* followed = carrier();
    Navigate* own = followed ? navigate() : nullptr;
    if (!own) return;
    const V2f at = followed->position();
    // Measured from the Navigate's target, not from the creature. With the target at (0, 0), a
    // player at (6, 8) is exactly 10 away and changes nothing, while one at (9, 12) is 15 away and
    // is aimed at anew.
    if (glm::length(own->target() - at) > reaimDistance) navigateTo(at);
}

void FollowShardCarrierBehaviour::onRouteReport(void* /*navigate*/) {
    Navigate* own = navigate();
    if (!own || own->isTargetReachable()) return;
    m_targetUnreachable = true;
    TaskManager& tasks = TaskManager::instance();
    // Stopping the task first restarts the full time: reports at 0 s and 3 s lower the flag at 8
    // s, not at 5 s.
    tasks.cancel(m_clearTask, false);
    tasks.schedule(m_clearTask, false, false, unreachableTime);
}

void FollowShardCarrierBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The Def adds no fields of its own, so the base reads everything. It gets false so that the
    // reinit happens once, after the values have been checked.
    NavigateBehaviour::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void FollowShardCarrierBehaviour::writeDef(Component::Def* def) const { NavigateBehaviour::writeDef(def); }

Component::Def* FollowShardCarrierBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FollowShardCarrierBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
