/*
 * Passes events on between nodes: each component listens for one or more names and, apart from the
 * one that only listens, sends others in response. Names are stored at any time but turned into a
 * target handle or key text only from stage 3 on, so stage 3 runs the setters again on the stored
 * values. A firing then looks up the live target or record and sends inline. Because the send is
 * inline, a sending flag around it catches a component that reaches itself, and a second flag
 * limits the report to one until stage 0 resets both.
 */
#include "components/logic/EventRouting.h"

#include <cstdlib>
#include <string_view>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(EventDelegate, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventDemux, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventMux, UpdatePhase::None)
TUL_REGISTER_COMPONENT(TrackEvent, UpdatePhase::None)

namespace {

// A send that comes back to its own sender would recurse until the stack
// runs out; the inner firing is dropped and the wiring reported once.
void reportLoop(const Component& component, bool& reported) {
    // The flag belongs to the calling component, so each one reports its own loop once, however
    // often the loop fires.
    if (reported)
        return;
    reported = true;
    const Node* node = component.getNode();
    const std::string text = std::string(component.getType()->className) + ": its own send reached it again on \"" +
                             (node ? node->fullName().c_str() : "") + "\"; the routing loop is cut there";
    // The text holds a node name, so it is passed as an argument and not as the format; a percent
    // sign in the name is printed as it is.
    TUL_LOG("%s", text.c_str());
    EditorView::current().notifyNode(1, text.c_str(), component.getNode());
}

// substr shortens the count to what the text has, so a text shorter than the prefix simply
// compares unequal: "root" against "root." gives false.
bool eventRoutingStartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Names that start from a node: without one they would quietly turn into
// global events.
bool needsStartNode(Symbol name) {
    // The dot is part of each prefix, so "parent.open" needs a start node while "parent" or
    // "parentOpen" counts as a plain name.
    const std::string_view text = name.c_str();
    return eventRoutingStartsWith(text, "parent.") || eventRoutingStartsWith(text, "root.") || eventRoutingStartsWith(text, "owner.");
}

} // namespace

// ---- EventDelegate ----------------------------------------------------------

void EventDelegate::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventDelegate::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "node", "", &Def::node, Symbol());
    const PropertyRegistrar<EventDelegate> own{"EventDelegate"};
    // The cast picks the Symbol overload, since the class also brings in Component::setNode under
    // the same name.
    own.rw<Symbol, &EventDelegate::node, static_cast<void (EventDelegate::*)(Symbol)>(&EventDelegate::setNode)>(
        ValueType::ObjectName, "node", "", Symbol());
}

void EventDelegate::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_target = PoolHandle();
        m_sending = false;
        m_loopReported = false;
    } else if (stage == 3) {
        // A name set before stage 3 was only stored; this is its first lookup.
        setNode(m_nodeName);
    }
}

void EventDelegate::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Base fields are read with reinit off, so stage 1 runs once, at the end, when the event and
    // the node name are in place.
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    readEventDef(own);
    setNode(own.node);
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventDelegate::writeDef(Component::Def* def) const {
    if (!def)
        return;
    OnEvent::writeDef(def);
    // The cast relies on the caller passing an EventDelegate::Def, as createDef does.
    static_cast<Def*>(def)->node = m_nodeName;
}

Component::Def* EventDelegate::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventDelegate::defaultDef() const {
    // One shared instance, built on the first call and kept for the life of the program; callers
    // must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

void EventDelegate::setNode(Symbol name) {
    m_nodeName = name;
    if (initStage() < 3)
        return;
    Node* target = name.empty() ? nullptr : Node::findNode(name);
    // An empty name or a failed lookup also clears the previous target, so a delegate doesn't go
    // on sending to the node it had before.
    m_target = target ? target->handle() : PoolHandle();
}

Node* EventDelegate::targetNode() const { return m_target.isNull() ? nullptr : Node::get(m_target); }

void EventDelegate::onEvent(void* sender) {
    // Tested before anything else, so a nested firing leaves the flag set for the outer send,
    // which clears it when it returns.
    if (m_sending) {
        reportLoop(*this, m_loopReported);
        return;
    }
    const Symbol name = event();
    if (name.empty())
        return;
    Node* target = targetNode();
    // With no target, "parent.open" is dropped here, while "open" goes on to the send with a null
    // node.
    if (!target && needsStartNode(name))
        return;
    m_sending = true;
    EventManager::instance().send(target, name.c_str(), sender);
    m_sending = false;
}

// ---- EventDemux -------------------------------------------------------------

void EventDemux::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventDemux::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "listenToEvents", "", &Def::listenToEvents, SymbolArray());
    defs.field<Symbol>(ValueType::SymbolName, "sendEvent", "", &Def::sendEvent, Symbol());
    defs.field<bool>(ValueType::Bool, "forwardSender", "", &Def::forwardSender, true);
    const PropertyRegistrar<EventDemux> own{"EventDemux"};
    own.rw<SymbolArray, &EventDemux::listenToEvents, &EventDemux::setListenToEvents>(ValueType::SymbolList,
                                                                                    "listenToEvents", "", SymbolArray());
    own.rw<Symbol, &EventDemux::sendEvent, &EventDemux::setSendEvent>(ValueType::SymbolName, "sendEvent", "", Symbol());
    own.field<bool>(ValueType::Bool, "forwardSender", "", &EventDemux::forwardSender, true);
    // Makes trigger callable by name through the property system, beside the events that reach
    // relay.
    PropertyManager::instance().registerProperty(
        new CallbackProperty<EventDemux, &EventDemux::trigger>("EventDemux", "trigger", ""));
}

void EventDemux::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_sendKey.clear();
        m_connections.forget();
        m_sending = false;
        m_loopReported = false;
    } else if (stage == 3) {
        // Dropping the connections first means that a repeated stage 3 doesn't join the same
        // events twice.
        m_connections.disconnectAll(this);
        connectListened();
        setSendEvent(m_sendEvent);
    }
}

void EventDemux::release() {
    // The connections hold this object as their listener, so they are cut before the base releases
    // it; otherwise a later event could still call relayThunk on it.
    m_connections.disconnectAll(this);
    Component::release();
}

void EventDemux::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    // Once the component is at stage 3 or later, these setters reconnect and resolve at once, so
    // loading a definition into a running component takes effect without another stage 3.
    setListenToEvents(own.listenToEvents);
    setSendEvent(own.sendEvent);
    forwardSender = own.forwardSender;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventDemux::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.listenToEvents = m_listenToEvents;
    own.sendEvent = m_sendEvent;
    own.forwardSender = forwardSender;
}

Component::Def* EventDemux::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventDemux::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The cast back is valid because connectListened passes an EventDemux pointer as the listener.
void EventDemux::relayThunk(void* listener, void* payload) { static_cast<EventDemux*>(listener)->relay(payload); }

void EventDemux::connectListened() {
    // One connection per name; names of one record share its slot, and
    // empty names have nothing to join.
    for (size_t i = 0; i < m_listenToEvents.size(); ++i)
        if (!m_listenToEvents[i].empty())
            m_connections.connect(i, m_node, m_listenToEvents[i], this, &EventDemux::relayThunk);
}

void EventDemux::setListenToEvents(const SymbolArray& names) {
    if (initStage() < 3) {
        m_listenToEvents = names;
        return;
    }
    // The argument may be the component's own list, which listenToEvents() hands out by reference,
    // so it is copied before anything changes. The old events are left while the old list is still
    // in place, and the new ones joined after the swap.
    const SymbolArray copy = names;
    m_connections.disconnectAll(this);
    m_listenToEvents = copy;
    connectListened();
}

void EventDemux::setSendEvent(Symbol name) {
    m_sendEvent = name;
    // The key is text, not a record pointer, so relay can look the record up afresh at each send.
    // Before stage 3 only the name is kept.
    if (initStage() >= 3)
        m_sendKey = eventKeyText(m_node, name);
}

void EventDemux::relay(void* sender) {
    if (m_sending) {
        reportLoop(*this, m_loopReported);
        return;
    }
    // The lookup comes before the flag is raised, so the early return can't leave the component
    // marked as sending.
    Event* record = findEventByKey(m_sendKey);
    if (!record)
        return;
    m_sending = true;
    // trigger passes a null sender, so with forwardSender on the listeners receive null; with it
    // off they receive this component.
    record->send(forwardSender ? sender : this);
    m_sending = false;
}

// ---- EventMux ---------------------------------------------------------------

void EventMux::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventMux::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "sendEvents", "", &Def::sendEvents, SymbolArray());
    defs.field<bool>(ValueType::Bool, "forwardSender", "", &Def::forwardSender, true);
    defs.field<bool>(ValueType::Bool, "pickRandom", "", &Def::pickRandom, false);
    const PropertyRegistrar<EventMux> own{"EventMux"};
    own.rw<SymbolArray, &EventMux::sendEvents, &EventMux::setSendEvents>(ValueType::SymbolList, "sendEvents", "",
                                                                        SymbolArray());
    own.field<bool>(ValueType::Bool, "forwardSender", "", &EventMux::forwardSender, true);
    own.field<bool>(ValueType::Bool, "pickRandom", "", &EventMux::pickRandom, false);
}

void EventMux::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_sendKeys.clear();
        m_sending = false;
        m_loopReported = false;
    } else if (stage == 3) {
        // Passes the component's own list to its setter, which copies the argument before
        // assigning.
        setSendEvents(m_sendEvents);
    }
}

void EventMux::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    readEventDef(own);
    setSendEvents(own.sendEvents);
    forwardSender = own.forwardSender;
    pickRandom = own.pickRandom;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventMux::writeDef(Component::Def* def) const {
    if (!def)
        return;
    OnEvent::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.sendEvents = m_sendEvents;
    own.forwardSender = forwardSender;
    own.pickRandom = pickRandom;
}

Component::Def* EventMux::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventMux::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EventMux::setSendEvents(const SymbolArray& names) {
    const SymbolArray copy = names;
    m_sendEvents = copy;
    if (initStage() < 3)
        return;
    m_sendKeys.clear();
    for (Symbol name : m_sendEvents) {
        std::string key = eventKeyText(m_node, name);
        // Names with an empty key are left out, so positions here needn't match those in
        // m_sendEvents. A name listed twice keeps both keys: it is sent twice, or is twice as
        // likely to be picked at random.
        if (!key.empty())
            m_sendKeys.push_back(std::move(key));
    }
}

void EventMux::onEvent(void* sender) {
    if (m_sending) {
        reportLoop(*this, m_loopReported);
        return;
    }
    void* const payload = forwardSender ? sender : this;
    m_sending = true;
    if (pickRandom) {
        // Guards the remainder below against a division by zero.
        if (!m_sendKeys.empty()) {
            // With 3 keys, a rand() of 7 gives index 1. There is one draw per firing: if the
            // picked record no longer exists, nothing is sent and no other key is tried.
            const size_t index = static_cast<unsigned>(std::rand()) % m_sendKeys.size();
            if (Event* record = findEventByKey(m_sendKeys[index]))
                record->send(payload);
        }
    } else {
        // A listener may change the list or release the multiplexer: the
        // bound is read again after every send.
        for (size_t i = 0; i < m_sendKeys.size() && state() != 0; ++i)
            if (Event* record = findEventByKey(m_sendKeys[i]))
                record->send(payload);
    }
    m_sending = false;
}

// ---- TrackEvent -------------------------------------------------------------

void TrackEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"TrackEvent::Def"};
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "eventName", "", &Def::eventName, FixedSymbol());
    const PropertyRegistrar<TrackEvent> own{"TrackEvent"};
    own.field<FixedSymbol>(ValueType::FixedSymbolName, "eventName", "", &TrackEvent::eventName, FixedSymbol());
}

void TrackEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    readEventDef(own);
    // A plain copy with nothing to resolve, so it works the same at every stage.
    eventName = own.eventName;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TrackEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    OnEvent::writeDef(def);
    static_cast<Def*>(def)->eventName = eventName;
}

Component::Def* TrackEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TrackEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
