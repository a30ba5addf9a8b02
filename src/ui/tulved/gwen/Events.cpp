/*
 * Keeps the two-sided links between callers and handlers and fires callbacks over them. Each live
 * connection has one entry in the handler's list, so either side can unhook the other when it
 * dies. Removal only marks a connection; compact erases the marked ones once no fire of that
 * caller is running.
 */
#include "ui/tulved/gwen/Events.h"

#include <algorithm>

namespace Gwen::Event {

Handler::~Handler() {
    // Each caller drops this handler's connections; copy first, since the
    // list is what the callers are told to forget.
    std::vector<Caller*> callers;
    callers.swap(m_Callers);
    for (Caller* caller : callers) caller->forget(this);
}

void Handler::joined(Caller* caller) { m_Callers.push_back(caller); }

void Handler::left(Caller* caller) {
    // Drops a single entry, as each connection added its own.
    auto it = std::find(m_Callers.begin(), m_Callers.end(), caller);
    if (it != m_Callers.end()) m_Callers.erase(it);
}

Caller::~Caller() {
    // Points at a local of the innermost running Call, which checks it after each callback.
    if (m_Destroyed) *m_Destroyed = true;
    for (const Connection& c : m_Connections) {
        // A removed connection may name a handler that is already gone, so its pointer must not be
        // followed.
        if (!c.removed) c.handler->left(this);
    }
}

void Caller::addConnection(Handler* handler, Handler::Function function) {
    if (!handler || !function) return;
    m_Connections.push_back({handler, function, false});
    handler->joined(this);
}

void Caller::removeConnection(Handler* handler, Handler::Function function) {
    for (Connection& c : m_Connections) {
        if (!c.removed && c.handler == handler && c.function == function) {
            c.removed = true;
            handler->left(this);
        }
    }
    compact();
}

void Caller::RemoveHandler(Handler* handler) {
    for (Connection& c : m_Connections) {
        if (!c.removed && c.handler == handler) {
            c.removed = true;
            handler->left(this);
        }
    }
    compact();
}

void Caller::RemoveAllHandlers() {
    for (Connection& c : m_Connections) {
        if (!c.removed) {
            c.removed = true;
            c.handler->left(this);
        }
    }
    compact();
}

void Caller::forget(Handler* handler) {
    for (Connection& c : m_Connections) {
        if (c.handler == handler) c.removed = true;
    }
    compact();
}

void Caller::compact() {
    // Erasing now would shift the indexes a running Call is stepping through.
    if (m_Firing > 0) return;
    std::erase_if(m_Connections, [](const Connection& c) { return c.removed; });
}

bool Caller::HasHandlers() const {
    return std::any_of(m_Connections.begin(), m_Connections.end(),
                       [](const Connection& c) { return !c.removed; });
}

void Caller::Call(Controls::Base* control) {
    bool destroyed = false;
    bool* outer = m_Destroyed;
    m_Destroyed = &destroyed;
    ++m_Firing;
    // Connections made during the fire wait for the next one.
    const size_t count = m_Connections.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_Connections[i].removed) continue;
        // Copied, since a callback that connects another may reallocate the vector while this
        // entry is in use.
        Connection c = m_Connections[i];
        (c.handler->*c.function)(control);
        // The caller is gone, so no member may be touched; the flag is passed outward so that
        // enclosing fires of the same caller stop as well.
        if (destroyed) {
            if (outer) *outer = true;
            return;
        }
    }
    --m_Firing;
    m_Destroyed = outer;
    compact();
}

void CallStateChange(Caller& change, Caller& on, Caller& off, bool state, Controls::Base* control) {
    change.Call(control);
    if (state) {
        on.Call(control);
    } else {
        off.Call(control);
    }
}

} // namespace Gwen::Event
