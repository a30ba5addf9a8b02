#pragma once
// Joining an event once: the one way a component listens to an event it
// may be asked to join again (every init stage, every reuse from a pool,
// every re-read of its Def). The connection is recorded with the event
// manager, so that the listener's release (disconnectAll) drops it.
#include "core/EventManager.h"

namespace TUL {

class Node;

// Connects the handler unless the listener is connected to the event
// already, and records that connection. A null event joins nothing. True
// when this call made the connection.
inline bool joinOnce(void* listener, Event* event, EventHandler handler) {
    if (!event || event->isConnected(listener))
        return false;
    event->connect(listener, handler);
    EventManager::instance().addListener(listener, event);
    return true;
}

// The same for the listener's member function `void T::Method(void* payload)`.
template <class T, void (T::*Method)(void*)> bool joinOnce(T* listener, Event* event) {
    return joinOnce(static_cast<void*>(listener), event,
                    [](void* self, void* payload) { (static_cast<T*>(self)->*Method)(payload); });
}

// The node's event of that name, joined once. Without a node or a name
// nothing is joined: an empty context would name the global event of that
// name, and an empty name is no event of the node's.
inline Event* nodeEventToJoin(Node* node, const char* name) {
    return node && name && *name ? EventManager::instance().getNodeEvent(node, name) : nullptr;
}

inline bool joinNodeEvent(void* listener, Node* node, const char* name, EventHandler handler) {
    return joinOnce(listener, nodeEventToJoin(node, name), handler);
}

template <class T, void (T::*Method)(void*)> bool joinNodeEvent(T* listener, Node* node, const char* name) {
    return joinOnce<T, Method>(listener, nodeEventToJoin(node, name));
}

// Undoes a join: disconnects the listener from the node's event of that
// name and forgets the record, for a component that stops listening before
// its release (a behaviour leaving its state). An event never made is
// left alone.
inline void leaveNodeEvent(void* listener, Node* node, const char* name) {
    EventManager& events = EventManager::instance();
    Event* event = node && name && *name ? events.findEvent(EventManager::eventKey(node, name)) : nullptr;
    if (!event) return;
    event->disconnect(listener);
    events.forgetListener(listener, event);
}

} // namespace TUL
