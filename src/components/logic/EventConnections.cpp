/*
 * Keeps a component's own list of joined records in step with the slots the event manager holds
 * for it. Connecting turns the path into key text, drops the tag's stale entry, then shares, takes
 * over or creates the slot and appends an entry. Disconnecting erases the entry first and gives up
 * the slot only when no other tag has the same key. Entries hold no record pointer, so later calls
 * look the record up again.
 */
#include "components/logic/EventConnections.h"

#include <algorithm>

namespace TUL {

std::string eventKeyText(Node* node, Symbol path) {
    if (path.empty())
        return std::string();
    const Symbol key = EventManager::eventKey(node, path.c_str());
    return key.empty() ? std::string() : std::string(key.c_str());
}

Event* findEventByKey(const std::string& key) {
    if (key.empty())
        return nullptr;
    const Symbol symbol = Symbol::find(key.c_str());
    return symbol.empty() ? nullptr : EventManager::instance().findEvent(symbol);
}

EventConnections::Entry* EventConnections::find(Tag tag) {
    for (Entry& entry : m_entries)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

const EventConnections::Entry* EventConnections::find(Tag tag) const {
    for (const Entry& entry : m_entries)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

bool EventConnections::keyShared(const std::string& key, Tag except) const {
    for (const Entry& entry : m_entries)
        if (entry.tag != except && entry.key == key)
            return true;
    return false;
}

bool EventConnections::connect(Tag tag, Node* node, Symbol path, void* listener, EventHandler handler) {
    const std::string key = eventKeyText(node, path);
    // A path that names no record also ends the tag's old connection, so a failed connect never
    // leaves the tag on its former event.
    if (key.empty()) {
        disconnect(tag, listener);
        return false;
    }
    if (const Entry* existing = find(tag)) {
        // A matching entry is not enough to return early, since its slot may be gone. In that case
        // the entry is dropped below and the record joined anew, which avoids two entries for one
        // tag.
        if (existing->key == key && existing->handler == handler) {
            const Event* record = findEventByKey(key);
            if (record && record->isConnected(listener))
                return true;
        }
        disconnect(tag, listener);
    }
    EventManager& events = EventManager::instance();
    Event* record = events.getEvent(Symbol(key));
    if (!record)
        return false;
    if (record->isConnected(listener)) {
        // The slot is shared when a connection of the same handler holds it;
        // otherwise this connection takes it over.
        bool sameHandler = false;
        for (const Entry& entry : m_entries)
            if (entry.key == key && entry.handler == handler)
                sameHandler = true;
        if (sameHandler) {
            m_entries.push_back(Entry{tag, path, key, handler});
            return true;
        }
        // The old slot and its bookkeeping go before the new handler joins. Every entry of this
        // key goes too, since its later disconnect would otherwise remove the new handler's slot.
        record->disconnect(listener);
        events.forgetListener(listener, record);
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&key](const Entry& entry) { return entry.key == key; }),
                        m_entries.end());
    }
    record->connect(listener, handler);
    events.addListener(listener, record);
    m_entries.push_back(Entry{tag, path, key, handler});
    return true;
}

void EventConnections::disconnect(Tag tag, const void* listener) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [tag](const Entry& entry) { return entry.tag == tag; });
    if (it == m_entries.end())
        return;
    // Moved out first, because the erase destroys the entry that holds it.
    const std::string key = std::move(it->key);
    m_entries.erase(it);
    if (keyShared(key, tag))
        return;
    Event* record = findEventByKey(key);
    if (!record)
        return;
    if (record->isConnected(listener))
        record->disconnect(listener);
    EventManager::instance().forgetListener(listener, record);
}

void EventConnections::disconnectPath(Symbol path, Tag except, const void* listener) {
    for (const Entry& entry : m_entries)
        if (entry.path == path && entry.tag != except) {
            // The loop must end here: disconnect erases from the vector being walked.
            disconnect(entry.tag, listener);
            return;
        }
}

void EventConnections::disconnectAll(const void* listener) {
    // Each pass erases an entry even when its record no longer exists, so the loop ends.
    while (!m_entries.empty())
        disconnect(m_entries.back().tag, listener);
}

bool EventConnections::isConnected(Tag tag, const void* listener) const {
    const Entry* entry = find(tag);
    if (!entry)
        return false;
    const Event* record = findEventByKey(entry->key);
    return record && record->isConnected(listener);
}

} // namespace TUL
