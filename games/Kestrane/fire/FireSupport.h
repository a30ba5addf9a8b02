#pragma once
// Small helpers the fire components share: the keys of a node's events,
// kept instead of the records so that a record removed meanwhile is never
// touched. Joining a node event once is core/EventJoin.h's joinNodeEvent.
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TulvarGames::Fire {

// The key of the node's event, interning its record so that listeners
// that join later find the same one.
inline TUL::Symbol nodeEventKey(TUL::Node* node, const char* name) {
    if (!node) return TUL::Symbol();
    TUL::EventManager& events = TUL::EventManager::instance();
    TUL::Event* event = events.getNodeEvent(node, name);
    return event ? event->key() : TUL::Symbol();
}

inline void sendKey(TUL::Symbol key, void* payload) {
    if (!key.empty()) TUL::EventManager::instance().sendKey(key, payload);
}

} // namespace TulvarGames::Fire
