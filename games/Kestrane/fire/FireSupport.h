#pragma once
// Small helpers the fire components share: joining a node event once, and
// the keys of a node's events, kept instead of the records so that a record
// removed meanwhile is never touched.
#include "core/EventManager.h"
#include "core/Node.h"

namespace TulvarGames::Fire {

// Connects the handler once and records the connection, so that the
// component's release drops it.
inline void joinOnce(void* listener, TUL::Event* event, TUL::EventHandler handler) {
    if (!event || event->isConnected(listener)) return;
    event->connect(listener, handler);
    TUL::EventManager::instance().addListener(listener, event);
}

inline void joinNodeEvent(void* listener, TUL::Node* node, const char* name, TUL::EventHandler handler) {
    if (!node) return;
    joinOnce(listener, TUL::EventManager::instance().getNodeEvent(node, name), handler);
}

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
