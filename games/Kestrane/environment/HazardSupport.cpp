/*
 * Stateless helpers for hazards that work only from their arguments and the engine's managers.
 */
#include "Kestrane/environment/HazardSupport.h"

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TulvarGames::Hazards {

using namespace TUL;

bool isVulnerableCreature(Node* node) {
    // Without a registered type id there is nothing to search for, so the node counts as not
    // vulnerable.
    if (!node || Health::s_componentType.id == ComponentType::noId) return false;
    auto* health = static_cast<Health*>(ComponentManager::findComponent(Health::s_componentType.id, node->components()));
    return health && !health->invincible() && !node->hasAnyTag(playerTag);
}

Node* heldNodeOf(Grabber* grabber) {
    Grabable* held = grabber ? grabber->heldGrabable() : nullptr;
    return held ? held->getNode() : nullptr;
}

void announcePlayerDealtDamage(Node* node, Damage& record) {
    EventManager& events = EventManager::instance();
    events.send(node, "playerDealtDamage", &record);
    // Both sends pass the same record, so a change made by a node listener reaches the global
    // listeners. A missing global event is skipped.
    if (Event* global = events.getEvent(Symbol("playerDealtDamage"))) global->send(&record);
}

} // namespace TulvarGames::Hazards
