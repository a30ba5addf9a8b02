#pragma once
// The connections of one listening component to named events.
//
// The event system gives a listener at most one slot per event record. When
// two connections of one component resolve to the same record, the newest
// one takes the slot: connecting a different handler to a record where the
// component already has a slot replaces that slot, and the connection that
// held it counts as disconnected from then on. Connections with the same
// handler share the slot, which stays until the last of them disconnects.
//
// Each connection remembers the key of the record it joined. It stays on
// that record when the node is re-parented afterwards, and disconnecting
// removes its slot from that record, not from whatever the name resolves to
// by then. Keys are kept as text and found again without interning, so a
// record or a symbol gone with a level unload is never touched.
//
// Connections are told apart by a tag of the owner's choosing (0 for the
// main event, a handler's address for a second event, an index for lists).
#include <cstdint>
#include <string>
#include <vector>
#include "core/EventManager.h"
#include "core/Symbol.h"

namespace TUL {

class Node;

class EventConnections {
public:
    using Tag = std::uintptr_t;

    // Joins the record the path names seen from the node (created on first
    // use) with the listener's handler. A connection of the same tag to
    // another record is dropped first. False when the path names no record.
    bool connect(Tag tag, Node* node, Symbol path, void* listener, EventHandler handler);
    // Drops the tag's connection; nothing when it has none.
    void disconnect(Tag tag, const void* listener);
    // Drops the first connection made under that path whose tag is not
    // `except`.
    void disconnectPath(Symbol path, Tag except, const void* listener);
    // Drops every connection of the listener made here.
    void disconnectAll(const void* listener);
    // Whether the tag's connection still has its slot in its record.
    bool isConnected(Tag tag, const void* listener) const;
    // Forgets every connection without touching a record: for a component
    // whose base release has already disconnected it from everything.
    void forget() { m_entries.clear(); }

private:
    struct Entry {
        Tag tag;
        // As given: compared, never read.
        Symbol path;
        std::string key;
        EventHandler handler;
    };
    Entry* find(Tag tag);
    const Entry* find(Tag tag) const;
    bool keyShared(const std::string& key, Tag except) const;

    std::vector<Entry> m_entries;
};

// The key text of the record the path names seen from the node; empty when
// the path names none. Interns the key, as making the record would.
std::string eventKeyText(Node* node, Symbol path);
// The record of the key text, or null. Creates and interns nothing.
Event* findEventByKey(const std::string& key);

} // namespace TUL
