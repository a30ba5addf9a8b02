/*
 * Small helpers for fish components: a test of the brain's state, a filter for nodes a fish pays
 * no attention to, and one joint log entry for missing siblings.
 */
#include "Kestrane/creatures/FishSupport.h"

#include <cstring>
#include <string>
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/environment/Water.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

bool fishBrainIsIn(const CreatureBrain* brain, const char* stateName) {
    return brain && stateName && std::strcmp(brain->currentStateName().c_str(), stateName) == 0;
}

// Null counts as ignored, so callers need no test of their own. An unknown "Grabber" name just
// means that no node can have one.
bool fishIgnoresNode(const Node* node) {
    if (!node) return true;
    if (ComponentManager::findComponent(Water::s_componentType.id, node->components())) return true;
    const Symbol grabber = Symbol::find("Grabber");
    return !grabber.empty() && ComponentManager::findComponentByTypeName(grabber, node->components());
}

void reportMissingFishSiblings(const char* owner, const Node* node,
                               std::initializer_list<std::pair<PoolHandle, const char*>> siblings) {
    std::string missing;
    for (const auto& [handle, what] : siblings) {
        // Only null handles count as missing; a handle whose component has died since is not
        // reported.
        if (!handle.isNull()) continue;
        if (!missing.empty()) missing += ", ";
        missing += what;
    }
    if (!missing.empty())
        TUL_LOG_ERROR("%s on %s: no %s; what needs it does nothing", owner, node ? node->fullName().c_str() : "",
                      missing.c_str());
}

} // namespace TulvarGames
