#pragma once
// Named events. An event is a record addressed by a key symbol; listeners
// connect a handler to it, and anybody who knows the key sends it with one
// opaque payload pointer, which the event system never looks at. A node's
// events are keyed by the node's handle in decimal, '.', and the event
// name; global events by the bare name.
//
// Listeners are called newest first. A send survives its handlers
// disconnecting or connecting listeners and sending the same event again:
// it walks the slot ring with a marker slot of its own, so removed slots
// are simply not visited and slots connected meanwhile (at the newest end)
// wait for the next send.
//
// A send that comes back to itself (a capacitor whose charged event is its
// charge event, two components sending each other's event) would nest
// until the stack overflows: sends nest at most maxNestedSends deep. The
// send that would go deeper is refused and reported once for its event,
// and every send stays refused until the outermost one has returned, so a
// cycle that fans out stops as a whole. Callbacks invoked for an event
// without a send (a callback setter aimed at another's "trigger") count
// as nesting too, through NestedCall.
//
// The payload is opaque to the event system, but some of the engine's own
// events are read by their listeners as one kind of record: the node that
// entered or left a trigger, the contact of a collision, the component that
// broke. A record whose listeners expect a kind (by its event name, or
// because the engine component that sends it said so) refuses, with one
// log line, every payload that is not of that kind, so a level that sends
// "onEnter" with a payload of its own reaches no listener that would read
// it as a node. A payload shows its kind in one of three ways: the send
// says so (the contact listener's), the pool that keeps records of the kind
// holds it (a node, a breaking component; null counts as a node or a
// breaking component, which their listeners check for), or an enclosing
// send carries it as that kind (a routing component forwarding it).
//
// Event paths, seen from a context node N:
//   "root.a.b.ev"    event "ev" of the node N.root + ".a.b" (reported to the
//                    editor when that node does not exist)
//   ".ev"            the global event "ev"
//   ".a.b.ev"        event "ev" of the node whose full name is "a.b"
//   "parent.ev"      event of N's parent ("parent." repeats; stays at a root)
//   "owner.ev"       event of N
//   "a.b.ev"         event of the node N's full name + ".a.b"
//   "ev"             event of N; the global event when there is no N
// A node part that names no node turns the event into the global event of
// the last name.
//
// Main thread only.
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

// A plain function that calls the listener's handler with the payload.
using EventHandler = void (*)(void* listener, void* payload);

// What a payload is, for the events whose listeners read it as one kind.
enum class PayloadKind : u8 {
    Opaque,            // anything; its listeners take it as it comes
    Node,              // the node that entered, stays in or left a trigger
    Contact,           // a ContactInfo of the physics contact events
    BreakingComponent  // the BreakOnCollision that broke the node
};

// How deeply sends (and the callbacks invoked for events) may nest. Level
// logic chains a handful of events at most; a cycle would nest until the
// stack overflows. The bound is far above any designed chain, and far
// from the 8 MB stack: a capacitor's nested send takes under a kilobyte
// of it under the address sanitizer, so even listeners many times heavier
// stay within a few megabytes at the bound.
constexpr u32 maxNestedSends = 128;

// One connection: a node of the event's circular doubly linked slot ring.
// A slot without a handler is the marker of a send in progress.
struct EventSlot {
    EventSlot* next = nullptr;
    EventSlot* prev = nullptr;
    void* listener = nullptr;
    EventHandler handler = nullptr;
};

class Event {
public:
    explicit Event(Symbol key);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Symbol key() const { return m_key; }

    // Connects the listener's member function `void T::Method(void* payload)`.
    template <class T, void (T::*Method)(void*)>
    void connect(T* listener) {
        connect(static_cast<void*>(listener), [](void* l, void* payload) { (static_cast<T*>(l)->*Method)(payload); });
    }
    // Connects a handler; the listener may be null for a handler that needs
    // no object. A listener has at most one slot per event: callers ask
    // isConnected first.
    void connect(void* listener, EventHandler handler);
    bool isConnected(const void* listener) const;
    void disconnect(const void* listener);
    // Calls every connected handler once, newest first; a send of the
    // wrong kind for the record, or one nested too deeply, calls none.
    void send(void* payload, PayloadKind kind = PayloadKind::Opaque);
    // The kind of payload the record's listeners read.
    PayloadKind requiredPayload() const { return m_requiredPayload; }
    u32 listenerCount() const { return static_cast<u32>(m_listenerSlots.size()); }

private:
    friend class EventManager;
    void disconnectAllSlots();

    Symbol m_key;
    // Anchor of the slot ring: next is the newest slot, prev the oldest.
    EventSlot m_anchor;
    std::map<const void*, EventSlot*> m_listenerSlots;
    // Sends in progress on this record; a record removed meanwhile is
    // deleted when the outermost send returns.
    u32 m_sending = 0;
    bool m_removed = false;
    PayloadKind m_requiredPayload = PayloadKind::Opaque;
    // Each fault is logged once per record.
    bool m_loopReported = false;
    bool m_payloadReported = false;
};

// One level of nested event work for a call that goes through no send (a
// callback invoked for an event). While it lives the nesting is one
// deeper; entered() is false when the bound is reached or a cut cycle is
// still unwinding, and the caller then does nothing. cutHere() tells the
// one refusal that cut the cycle, which the caller reports.
class NestedCall {
public:
    NestedCall();
    ~NestedCall();
    NestedCall(const NestedCall&) = delete;
    NestedCall& operator=(const NestedCall&) = delete;
    bool entered() const { return m_entered; }
    bool cutHere() const { return m_cutHere; }

private:
    bool m_entered = false;
    bool m_cutHere = false;
};

class EventManager {
public:
    // Created on first use; never deleted (shutdown only clears it).
    static EventManager& instance();

    // The key of the event the path names, seen from the context node. The
    // empty symbol when the key can't be formed (an empty name without a
    // context node, or a key too long to be a symbol).
    static Symbol eventKey(Node* context, const char* path);

    // The record of the key, created when missing; null for the empty key.
    Event* getEvent(Symbol key);
    // The record of the key, or null; creates nothing.
    Event* findEvent(Symbol key) const;
    Event* getNodeEvent(Node* context, const char* path) { return getEvent(eventKey(context, path)); }
    // Sends the event the path names when it has a record. A send creates
    // no record and interns no key: a key nobody subscribed to has neither.
    void send(Node* context, const char* path, void* payload);
    // Sends the event of the key when it has a record.
    void sendKey(Symbol key, void* payload) { sendKey(key, payload, PayloadKind::Opaque); }
    void sendKey(Symbol key, void* payload, PayloadKind kind);

    // The record of the key takes only payloads of that kind from now on
    // (until the level's events are cleared): for the engine components
    // whose events keep a name of the level's choosing.
    void requirePayload(Symbol key, PayloadKind kind);
    // The kind a record of the key would require.
    PayloadKind requiredPayload(Symbol key) const;
    // How the pointers of a kind are recognised (by the pool that keeps
    // them); nodes are known from the start, breaking components register.
    using PayloadRecogniser = bool (*)(const void* payload);
    void setRecogniser(PayloadKind kind, PayloadRecogniser recogniser);
    // Whether the payload is of the kind: said so, recognised, or carried
    // as that kind by an enclosing send.
    bool carries(PayloadKind required, const void* payload, PayloadKind said) const;
    // Current depth of nested sends and callback calls.
    u32 nesting() const { return m_nesting; }
    // True the first time in a level that the source (a component, a
    // record) asks: a fault that repeats every frame is logged once.
    bool firstReport(const void* source);

    // Bookkeeping of the events a listener joined, so that it can drop all
    // its connections at once. Subscribers record after connecting and
    // forget after disconnecting.
    void addListener(const void* listener, Event* event);
    void forgetListener(const void* listener, Event* event);
    // Disconnects the listener from every event it recorded and forgets
    // those records.
    void disconnectAll(const void* listener);
    // The same for the recorded events whose key contains the text.
    void disconnectMatching(const void* listener, const char* text);
    // Number of records kept for the listener.
    u32 recordedEventCount(const void* listener) const;

    // Deletes the record of the key with its slots and every listener's
    // bookkeeping entry for it.
    void removeEvent(Symbol key);
    void removeNodeEvent(Node* context, const char* path) { removeEvent(eventKey(context, path)); }

    // Sends the event `delay` seconds of engine game time from now, through
    // a one-off task; returns the task's handle. The key is looked up when
    // the task runs, so a record removed meanwhile is not touched.
    PoolHandle sendDelayed(Symbol key, void* payload, f32 delay);
    PoolHandle sendNodeEventDelayed(Node* context, const char* path, void* payload, f32 delay);
    void cancelDelayedSend(PoolHandle task);

    // Scene unload and shutdown: every record and every bookkeeping entry goes.
    void clear();
    u32 eventCount() const { return static_cast<u32>(m_events.size()); }

private:
    friend class Event;
    friend class NestedCall;
    EventManager();
    enum class Entry { Entered, Cut, Unwinding };
    // One level deeper, carrying the payload of a send; see maxNestedSends.
    Entry enter(void* payload, PayloadKind kind);
    void leave();
    // The kind of a payload that an enclosing send carries as a typed one.
    PayloadKind inFlightKind(const void* payload) const;
    void retire(Event* event);
    void forgetEvent(Event* event);
    // The text of the key the path names, seen from the context node; false
    // when it is too long to be a symbol.
    static bool keyText(Node* context, const char* path, std::string& key);

    std::map<Symbol, Event*> m_events;
    std::multimap<const void*, Event*> m_listenerEvents;
    // Per node handle value, the number of records whose key is one of that
    // node's events: a node without any can't be listened to.
    std::unordered_map<u64, u32> m_nodeRecords;
    // Reused by send, so a send allocates nothing once it has grown.
    std::string m_keyBuffer;
    // Keys whose records require a payload kind, set by requirePayload.
    std::map<Symbol, PayloadKind> m_requiredPayloads;
    // The nesting: its depth, whether a cut cycle is unwinding, and what
    // each level carries.
    struct InFlight {
        const void* payload;
        PayloadKind kind;
    };
    u32 m_nesting = 0;
    bool m_cutting = false;
    static constexpr u32 payloadKindCount = 4;
    PayloadRecogniser m_recognisers[payloadKindCount] = {};
    InFlight m_inFlight[maxNestedSends] = {};
    std::set<const void*> m_reported;
};

} // namespace TUL
