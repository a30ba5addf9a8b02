#pragma once
// Components that route named events between nodes, with no logic of their
// own; level designers wire them in the editor.
//
//   EventDelegate  hears its event and sends it, under the same name, on
//                  another node
//   EventDemux     hears any of several events and sends one
//   EventMux       hears one event and sends several, or one of them at
//                  random
//   TrackEvent     hears one event and does nothing with it
//
// Sends happen inline: every listener of the target record, newest first,
// with the sender the component passes on ("forwardSender") or itself.
// Targets are resolved when the component reaches stage 3 and whenever the
// routing property is set later; records are found again at each send
// from the key resolved then, so a record removed meanwhile (an event
// renamed away) is simply not sent.
//
// A routing component that is reached again by its own send (a delegate
// re-sending its own event on its own node, a multiplexer sending the event
// it listens to) ignores that firing, reports the loop once, and the outer
// send goes on.
#include <string>
#include <vector>
#include "components/logic/EventConnections.h"
#include "components/logic/OnEvent.h"
#include "core/properties/ValueType.h"

namespace TUL {

class EventDelegate : public OnEvent {
    TUL_COMPONENT(EventDelegate, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol node;
    };

    EventDelegate() : OnEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Sends the own event's name resolved against the target node; without
    // a target a plain name goes out as the global event.
    void onEvent(void* sender) override;

    using Component::setNode;
    // The full name of the target node.
    Symbol node() const { return m_nodeName; }
    // Stores the name and, from stage 3 on, looks the node up.
    void setNode(Symbol name);
    // The target found at the last lookup, if it still lives.
    Node* targetNode() const;

private:
    Symbol m_nodeName;
    PoolHandle m_target;
    bool m_sending = false;
    bool m_loopReported = false;
};

class EventDemux : public Component {
    TUL_COMPONENT(EventDemux, Component)
public:
    struct Def : Component::Def {
        SymbolArray listenToEvents;
        Symbol sendEvent;
        bool forwardSender = true;
    };

    EventDemux() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    const SymbolArray& listenToEvents() const { return m_listenToEvents; }
    // From stage 3 on, leaves every listened event and joins the new ones.
    void setListenToEvents(const SymbolArray& names);
    Symbol sendEvent() const { return m_sendEvent; }
    // From stage 3 on, resolves the name relative to the node.
    void setSendEvent(Symbol name);
    // Sends the send event with the sender received, or with itself when
    // forwardSender is off. Relays whatever its activation.
    void relay(void* sender);
    void trigger() { relay(nullptr); }

    bool forwardSender = true;

private:
    static void relayThunk(void* listener, void* payload);
    void connectListened();

    SymbolArray m_listenToEvents;
    Symbol m_sendEvent;
    std::string m_sendKey;
    EventConnections m_connections;
    bool m_sending = false;
    bool m_loopReported = false;
};

class EventMux : public OnEvent {
    TUL_COMPONENT(EventMux, OnEvent)
public:
    struct Def : OnEvent::Def {
        SymbolArray sendEvents;
        bool forwardSender = true;
        bool pickRandom = false;
    };

    EventMux() : OnEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Sends every event of the list in order, or the one rand() mod n picks.
    void onEvent(void* sender) override;

    const SymbolArray& sendEvents() const { return m_sendEvents; }
    // From stage 3 on, resolves every name relative to the node.
    void setSendEvents(const SymbolArray& names);

    bool forwardSender = true;
    bool pickRandom = false;

private:
    SymbolArray m_sendEvents;
    std::vector<std::string> m_sendKeys;
    bool m_sending = false;
    bool m_loopReported = false;
};

class TrackEvent : public OnEvent {
    TUL_COMPONENT(TrackEvent, OnEvent)
public:
    struct Def : OnEvent::Def {
        FixedSymbol eventName;
    };

    TrackEvent() : OnEvent(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Only holds the connection.
    void onEvent(void*) override {}

    // Stored, copied and saved, and not used otherwise.
    FixedSymbol eventName;
};

} // namespace TUL
