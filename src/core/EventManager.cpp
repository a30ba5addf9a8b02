/*
 * Delivers named events to their listeners. A path is resolved against a node into a key,
 * "77.ping" for an event of the node with handle value 77 or plain "ping" for a global one, and
 * the key finds the Event whose ring of slots is called in turn. The manager owns the events,
 * records who joined what so that a listener can be dropped everywhere at once, and counts nested
 * sends to cut endless loops. Markers in the ring and delayed deletion let handlers connect,
 * disconnect or remove events during a send.
 */
#include "core/EventManager.h"
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace {

// Longest text a symbol keeps whole; a longer key can't be formed.
constexpr std::size_t maxKeyLength = 1023;

bool eventManagerStartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The node registered under the full name, without interning the text.
Node* findByFullName(const std::string& fullName) {
    const Symbol symbol = Symbol::find(fullName.c_str());
    return symbol ? Node::find(symbol) : nullptr;
}

// The handle value a node event's key begins with ("<handle>.<name>"), or 0
// for a key of another form. Serial 0 never belongs to a live node, so 0
// names none.
u64 nodeOfKey(Symbol key) {
    // Only digits followed by a dot count: "12.ping" gives 12, while "12ping" and "ping" give 0.
    const char* text = key.c_str();
    if (!text || *text < '0' || *text > '9')
        return 0;
    u64 value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const u64 digit = static_cast<u64>(*text - '0');
        // Tests for overflow before multiplying. With 1844674407370955161 read so far, a next
        // digit of 5 just fits into 64 bits, while a 6 makes the whole key count as one without a
        // node.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return *text == '.' ? value : 0;
}

// The event name of a key: what follows a node's handle, or the whole key.
const char* eventNameOfKey(Symbol key) {
    const char* text = key.c_str();
    if (!text)
        return "";
    if (nodeOfKey(key) == 0)
        return text;
    // The dot is certain to be there, since nodeOfKey gives a value other than 0 only when one
    // follows the digits. "12.ping" yields "ping".
    return std::strchr(text, '.') + 1;
}

// The engine's events whose listeners read the payload as one kind of
// record, by event name: the trigger's, the physics contacts' and the
// break's. Their listeners cast the payload at once, so a payload of
// another kind would be read as something it is not.
struct TypedEventName {
    const char* name;
    PayloadKind kind;
};
// The match is on the event name alone, so it holds for every node's event of that name and for a
// global one. requirePayload can overrule an entry for a single key.
constexpr TypedEventName typedEventNames[] = {
    {"onEnter", PayloadKind::Node},
    {"onStay", PayloadKind::Node},
    {"onExit", PayloadKind::Node},
    {"onBeginContact", PayloadKind::Contact},
    {"onEndContact", PayloadKind::Contact},
    {"onPreSolveCollision", PayloadKind::Contact},
    {"onPostSolveCollision", PayloadKind::Contact},
    {"break", PayloadKind::BreakingComponent},
};

const char* payloadKindText(PayloadKind kind) {
    switch (kind) {
    case PayloadKind::Node: return "the node in a trigger";
    case PayloadKind::Contact: return "a physics contact";
    case PayloadKind::BreakingComponent: return "the component that broke it";
    case PayloadKind::Opaque: break;
    }
    return "anything";
}

// "event 'ping' of node 'a.b'", or "global event 'ping'".
std::string describeEvent(Symbol key) {
    const u64 owner = nodeOfKey(key);
    std::string text;
    if (owner == 0) {
        text = "global event '";
        text += key.c_str() ? key.c_str() : "";
        text += "'";
        return text;
    }
    // The key holds only the handle, so the node may be gone by the time the text is made; the
    // lookup then gives null and the text says so.
    const Node* node = Node::get(PoolHandle(owner));
    text = "event '";
    text += eventNameOfKey(key);
    text += "' of node '";
    text += node ? node->fullName().c_str() : "(gone)";
    text += "'";
    return text;
}

} // namespace

// ---- NestedCall ------------------------------------------------------------

NestedCall::NestedCall() {
    // Takes a level of the same nesting count that sends use, without a payload, so loops that run
    // through other calls are cut too. The call that hits the limit is told apart from those
    // refused while the loop unwinds.
    switch (EventManager::instance().enter(nullptr, PayloadKind::Opaque)) {
    case EventManager::Entry::Entered: m_entered = true; break;
    case EventManager::Entry::Cut: m_cutHere = true; break;
    case EventManager::Entry::Unwinding: break;
    }
}

NestedCall::~NestedCall() {
    // Only a call that was let in took a level. Leaving after a refusal would lower the count for
    // a send that is still running.
    if (m_entered)
        EventManager::instance().leave();
}

// ---- Event ---------------------------------------------------------------

Event::Event(Symbol key) : m_key(key) {
    // An empty ring is the anchor linked to itself, so inserting and unlinking never have to test
    // for null neighbours.
    m_anchor.next = &m_anchor;
    m_anchor.prev = &m_anchor;
}

Event::~Event() { disconnectAllSlots(); }

// New slots go right behind the anchor, so the latest listener is called first: after A and then B
// connect, a send calls B, then A. A slot added during a send lies behind the point already
// reached and waits for the next send. This also holds for a listener that reconnects before its
// turn: it misses the running send.
void Event::connect(void* listener, EventHandler handler) {
    if (!handler)
        return;
    // One slot per listener: a repeated connect replaces the old slot
    // rather than leaving it orphaned in the ring.
    disconnect(listener);
    EventSlot* slot = new EventSlot();
    slot->listener = listener;
    slot->handler = handler;
    slot->prev = &m_anchor;
    slot->next = m_anchor.next;
    m_anchor.next->prev = slot;
    m_anchor.next = slot;
    m_listenerSlots[listener] = slot;
}

bool Event::isConnected(const void* listener) const { return m_listenerSlots.count(listener) != 0; }

// May be called from a handler, even for the slot being called: the running send goes on from its
// own marker, not from the deleted slot. A listener that isn't connected is ignored.
void Event::disconnect(const void* listener) {
    auto it = m_listenerSlots.find(listener);
    if (it == m_listenerSlots.end())
        return;
    EventSlot* slot = it->second;
    slot->prev->next = slot->next;
    slot->next->prev = slot->prev;
    delete slot;
    m_listenerSlots.erase(it);
}

// Unlinks slot by slot and doesn't just reset the anchor, because markers of running sends may be
// in the ring and have to stay linked. Their next slot then leads on to the anchor, which ends
// those sends.
void Event::disconnectAllSlots() {
    for (auto& entry : m_listenerSlots) {
        EventSlot* slot = entry.second;
        slot->prev->next = slot->next;
        slot->next->prev = slot->prev;
        delete slot;
    }
    m_listenerSlots.clear();
}

// Checks the payload, takes a nesting level and then calls the handlers one by one. A refused
// payload and a cut loop are each logged once per event, so a fault that repeats every frame
// doesn't flood the log.
void Event::send(void* payload, PayloadKind kind) {
    EventManager& manager = EventManager::instance();
    if (m_requiredPayload != PayloadKind::Opaque) {
        if (!manager.carries(m_requiredPayload, payload, kind)) {
            if (!m_payloadReported) {
                m_payloadReported = true;
                TUL_LOG_ERROR("Payload refused: %s was sent with a payload that is not %s, which its "
                              "listeners read it as; the send is ignored",
                              describeEvent(m_key).c_str(), payloadKindText(m_requiredPayload));
            }
            return;
        }
        // Carried on as what it was found to be, for the sends it leads to.
        kind = m_requiredPayload;
    }
    const EventManager::Entry entry = manager.enter(payload, kind);
    if (entry != EventManager::Entry::Entered) {
        if (entry == EventManager::Entry::Cut && !m_loopReported) {
            m_loopReported = true;
            TUL_LOG_ERROR("Event loop cut: %s would nest deeper than %u sends; the sends of this loop are dropped",
                          describeEvent(m_key).c_str(), maxNestedSends);
        }
        return;
    }
    // Counts the runs of this event that are under way, including nested ones, so that retire
    // knows whether the object is still in use.
    ++m_sending;
    EventSlot marker;
    EventSlot* current = m_anchor.next;
    while (current != &m_anchor) {
        if (!current->handler) {
            // Another send's marker.
            current = current->next;
            continue;
        }
        // The marker goes in behind the current slot before the handler runs. The handler may
        // delete this slot or its neighbours, and unlinking them keeps the marker's links right,
        // so marker.next is a valid place to go on from.
        marker.prev = current;
        marker.next = current->next;
        current->next->prev = &marker;
        current->next = &marker;
        // Copied out before the call, as the handler may disconnect itself and so delete the slot.
        const EventHandler handler = current->handler;
        void* const listener = current->listener;
        handler(listener, payload);
        current = marker.next;
        marker.prev->next = marker.next;
        marker.next->prev = marker.prev;
    }
    manager.leave();
    // The event was removed while it was being sent. The outermost run deletes it here, and
    // nothing may touch a member afterwards.
    if (--m_sending == 0 && m_removed)
        delete this;
}

// ---- EventManager ----------------------------------------------------------

EventManager& EventManager::instance() {
    static EventManager* manager = new EventManager();
    return *manager;
}

EventManager::EventManager() {
    // Lets a node event accept a pointer whose kind wasn't stated, provided the node pool holds
    // that address. Null passes as well, so node listeners have to expect it.
    setRecogniser(PayloadKind::Node, [](const void* payload) { return !payload || Node::nodePool().holds(payload); });
}

// Turns a path into key text. The last dot separates the event name from the node part:
// "arm.hand.ping" means the event ping of the descendant arm.hand. A path starting with a dot
// names the node by its full name, and "root.", "parent." and "owner." choose the starting node.
// When no node results, the key is the bare name, which is the form of a global event. False means
// the text is too long for a symbol.
bool EventManager::keyText(Node* context, const char* pathText, std::string& key) {
    const std::string_view path(pathText ? pathText : "");
    Node* node = context;
    std::string_view name;

    // A dotted node part below `base` followed by the event name.
    auto splitRelative = [&](std::string_view rest) {
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) {
            name = rest;
            return;
        }
        node = node ? node->findDescendant(std::string(rest.substr(0, dot)).c_str()) : nullptr;
        name = rest.substr(dot + 1);
    };

    // The prefixes include their dot, so an event called plain "root" or "parent" still counts as
    // an ordinary name.
    if (eventManagerStartsWith(path, "root.")) {
        node = node ? node->root() : nullptr;
        const std::string_view rest = path.substr(5);
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) {
            name = rest;
        } else {
            node = node ? node->findDescendant(std::string(rest.substr(0, dot)).c_str()) : nullptr;
            name = rest.substr(dot + 1);
            if (!node) {
                const std::string message = "didn't find a node for your root.path event: " + std::string(path);
                EditorView::current().notifyNode(2, message.c_str(), nullptr);
            }
        }
    } else if (eventManagerStartsWith(path, ".")) {
        const std::string_view rest = path.substr(1);
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) {
            node = nullptr;
            name = rest;
        } else {
            node = findByFullName(std::string(rest.substr(0, dot)));
            name = rest.substr(dot + 1);
        }
    } else if (eventManagerStartsWith(path, "parent.")) {
        std::string_view rest = path;
        // Each "parent." climbs one level, and at the top of the tree the node stays where it is.
        // From a node two levels deep, "parent.parent.parent.ping" ends at the root's event ping.
        while (eventManagerStartsWith(rest, "parent.")) {
            if (node && node->parent())
                node = node->parent();
            rest = rest.substr(7);
        }
        splitRelative(rest);
    } else if (eventManagerStartsWith(path, "owner.")) {
        splitRelative(path.substr(6));
    } else {
        splitRelative(path);
    }

    key.clear();
    if (node) {
        // A 64-bit value has at most 20 digits, so with the ending zero it fits.
        char number[24];
        const int length = std::snprintf(number, sizeof number, "%" PRIu64, node->handle().value());
        key.append(number, static_cast<std::size_t>(length));
        key += '.';
    }
    key.append(name);
    return key.size() <= maxKeyLength;
}

// Puts the text into the symbol table, unlike send, which only looks it up. A key that can't be
// formed comes back empty, and getEvent answers that with null.
Symbol EventManager::eventKey(Node* context, const char* path) {
    std::string key;
    if (!keyText(context, path, key))
        return Symbol();
    return Symbol(key);
}

Event* EventManager::getEvent(Symbol key) {
    if (key.empty())
        return nullptr;
    auto it = m_events.find(key);
    if (it != m_events.end())
        return it->second;
    Event* event = new Event(key);
    // Settled once, when the record is made; a later requirePayload updates the existing event
    // itself.
    event->m_requiredPayload = requiredPayload(key);
    m_events.emplace(key, event);
    const u64 owner = nodeOfKey(key);
    // Counts the event records per node, which lets send skip nodes that have none. removeEvent
    // has to count down in step, or sends would be dropped or the shortcut lost.
    if (owner != 0)
        ++m_nodeRecords[owner];
    return event;
}

Event* EventManager::findEvent(Symbol key) const {
    auto it = m_events.find(key);
    return it == m_events.end() ? nullptr : it->second;
}

void EventManager::send(Node* context, const char* path, void* payload) {
    const char* text = path ? path : "";
    // A plain event name of a node that has no event record at all: nobody
    // listens, and the key need not even be formed. Most sends while a
    // level loads are of this kind.
    if (context && !std::strchr(text, '.') && m_nodeRecords.find(context->handle().value()) == m_nodeRecords.end())
        return;
    // A send needs a record with listeners: when the key's text was never
    // interned, no record can have it.
    std::string& key = m_keyBuffer;
    if (!keyText(context, text, key))
        return;
    const Symbol symbol = Symbol::find(key.c_str());
    if (symbol.empty())
        return;
    if (Event* event = findEvent(symbol))
        event->send(payload);
}

void EventManager::sendKey(Symbol key, void* payload, PayloadKind kind) {
    if (Event* event = findEvent(key))
        event->send(payload, kind);
}

// Remembers the kind for an event made later and applies it to one that exists. Opaque switches
// off the check that the name table would ask for.
void EventManager::requirePayload(Symbol key, PayloadKind kind) {
    if (key.empty())
        return;
    m_requiredPayloads[key] = kind;
    if (Event* event = findEvent(key))
        event->m_requiredPayload = kind;
}

PayloadKind EventManager::requiredPayload(Symbol key) const {
    auto it = m_requiredPayloads.find(key);
    if (it != m_requiredPayloads.end())
        return it->second;
    const char* name = eventNameOfKey(key);
    for (const TypedEventName& typed : typedEventNames)
        if (std::strcmp(name, typed.name) == 0)
            return typed.kind;
    return PayloadKind::Opaque;
}

// Takes a nesting level and notes the payload there. The limit is tested before the write, so the
// index stays below maxNestedSends. Once a loop is cut, new sends are refused, while sends already
// let in go on calling their remaining handlers.
EventManager::Entry EventManager::enter(void* payload, PayloadKind kind) {
    if (m_cutting)
        return Entry::Unwinding;
    if (m_nesting >= maxNestedSends) {
        // Everything nested in the cycle goes now, up to its outermost
        // send: a cycle whose every listener sends twice would otherwise
        // run for as many sends as its tree has leaves.
        m_cutting = true;
        return Entry::Cut;
    }
    m_inFlight[m_nesting] = InFlight{payload, kind};
    ++m_nesting;
    return Entry::Entered;
}

void EventManager::leave() {
    // The cut ends only when the outermost level is left; ending it sooner would let the loop
    // start again from a middle level.
    if (m_nesting > 0 && --m_nesting == 0)
        m_cutting = false;
}

PayloadKind EventManager::inFlightKind(const void* payload) const {
    if (!payload)
        return PayloadKind::Opaque;
    // Searches from the innermost send outwards and passes over levels with no known kind. A
    // contact sent as Contact and passed on by a handler without a kind is thus still known as a
    // contact.
    for (u32 level = m_nesting; level > 0; --level)
        if (m_inFlight[level - 1].payload == payload && m_inFlight[level - 1].kind != PayloadKind::Opaque)
            return m_inFlight[level - 1].kind;
    return PayloadKind::Opaque;
}

void EventManager::setRecogniser(PayloadKind kind, PayloadRecogniser recogniser) {
    const u32 index = static_cast<u32>(kind);
    if (index < payloadKindCount)
        m_recognisers[index] = recogniser;
}

// A payload is accepted if the sender states the required kind, if a running send already carries
// the same pointer as that kind, or if the kind's recogniser knows it. Without a recogniser, only
// the first two can succeed.
bool EventManager::carries(PayloadKind required, const void* payload, PayloadKind said) const {
    if (required == PayloadKind::Opaque || said == required || inFlightKind(payload) == required)
        return true;
    const u32 index = static_cast<u32>(required);
    return index < payloadKindCount && m_recognisers[index] && m_recognisers[index](payload);
}

// True only the first time for a given address, until clear forgets them all.
bool EventManager::firstReport(const void* source) { return m_reported.insert(source).second; }

void EventManager::addListener(const void* listener, Event* event) {
    if (event)
        m_listenerEvents.emplace(listener, event);
}

void EventManager::forgetListener(const void* listener, Event* event) {
    auto range = m_listenerEvents.equal_range(listener);
    for (auto it = range.first; it != range.second;) {
        if (it->second == event)
            it = m_listenerEvents.erase(it);
        else
            ++it;
    }
}

// Drops the listener from each event recorded by addListener; a connection made without a record
// isn't found here. An event recorded twice does no harm, as the second disconnect finds nothing.
void EventManager::disconnectAll(const void* listener) {
    auto range = m_listenerEvents.equal_range(listener);
    std::vector<Event*> events;
    for (auto it = range.first; it != range.second; ++it)
        events.push_back(it->second);
    m_listenerEvents.erase(range.first, range.second);
    for (Event* event : events)
        event->disconnect(listener);
}

void EventManager::disconnectMatching(const void* listener, const char* text) {
    if (!text)
        return;
    auto range = m_listenerEvents.equal_range(listener);
    std::vector<Event*> events;
    for (auto it = range.first; it != range.second;) {
        // Searches the whole key, the handle's digits included, and matches parts of words: "ping"
        // finds "77.ping" and "77.pinging". An empty text matches every record.
        if (std::strstr(it->second->key().c_str(), text)) {
            events.push_back(it->second);
            it = m_listenerEvents.erase(it);
        } else {
            ++it;
        }
    }
    for (Event* event : events)
        event->disconnect(listener);
}

u32 EventManager::recordedEventCount(const void* listener) const {
    return static_cast<u32>(m_listenerEvents.count(listener));
}

void EventManager::forgetEvent(Event* event) {
    // The records are sorted by listener, so finding those of one event takes a pass over all of
    // them.
    for (auto it = m_listenerEvents.begin(); it != m_listenerEvents.end();) {
        if (it->second == event)
            it = m_listenerEvents.erase(it);
        else
            ++it;
    }
}

// Expects the event to be out of the manager's maps already, as it may be deleted here at once.
// Its slots go first, so a send still running reaches no further listener.
void EventManager::retire(Event* event) {
    event->disconnectAllSlots();
    if (event->m_sending > 0)
        event->m_removed = true; // the outermost send deletes it
    else
        delete event;
}

void EventManager::removeEvent(Symbol key) {
    auto it = m_events.find(key);
    if (it == m_events.end())
        return;
    Event* event = it->second;
    m_events.erase(it);
    const u64 owner = nodeOfKey(key);
    // A global event has owner 0, which getEvent never counts, so nothing is found for it.
    auto counted = m_nodeRecords.find(owner);
    if (counted != m_nodeRecords.end() && --counted->second == 0)
        m_nodeRecords.erase(counted);
    // The listener records have to go before the event does, or disconnectAll would later follow a
    // dangling pointer.
    forgetEvent(event);
    retire(event);
}

// The task carries the key and the raw payload pointer, so whatever the payload points to has to
// last until the send. The event is looked up again at that time: if it was removed meanwhile,
// nothing is sent.
PoolHandle EventManager::sendDelayed(Symbol key, void* payload, f32 delay) {
    getEvent(key);
    auto* task = new Task2<void, EventManager, Symbol, void*>(this, &EventManager::sendKey, key, payload);
    return TaskManager::instance().schedule(task->handle(), true, false, delay);
}

PoolHandle EventManager::sendNodeEventDelayed(Node* context, const char* path, void* payload, f32 delay) {
    return sendDelayed(eventKey(context, path), payload, delay);
}

void EventManager::cancelDelayedSend(PoolHandle task) { TaskManager::instance().cancel(task, true); }

void EventManager::clear() {
    std::map<Symbol, Event*> events;
    // The map is emptied before the events are retired, so no lookup can find one that is being
    // deleted. Recognisers and the nesting count stay, as sends may still be running.
    events.swap(m_events);
    m_listenerEvents.clear();
    m_nodeRecords.clear();
    m_requiredPayloads.clear();
    m_reported.clear();
    for (auto& entry : events)
        retire(entry.second);
}

} // namespace TUL
