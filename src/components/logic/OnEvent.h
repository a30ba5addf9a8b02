#pragma once
// The base of components that react to one named event. The component
// connects itself to the event its name resolves to (relative to its node:
// "parent.", "root.", "owner.", a leading "." for global events) and the
// event calls onEvent with the sender's payload. Subclasses supply only the
// handler; connecting, re-connecting on renames and on activation, and
// firing by hand ("trigger") live here.
//
// Whether the component is connected is read from the event record itself,
// never from a flag of ours: a record removed by the event manager then
// cannot leave a stale "connected" behind.
//
// A connection stays on the record it joined: re-parenting the node later
// does not move it, and a rename, a deactivation or the release removes the
// slot from that record (EventConnections).
//
// A deactivateable component is connected only while it is active; any
// other one stays connected whatever its activation, and its handler runs
// while it or its node is inactive.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

class PropertyBase;

class OnEvent : public Component {
    TUL_ABSTRACT_COMPONENT(OnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        bool deactivateable = false;
    };

    // Stage 3 subscribes with the current name.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    // Name and activation, then subscribe to the Def's event (with the
    // deactivateable flag the component had before), then the flag.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The handler. sender: the pointer the event was sent with; null when
    // fired through trigger or sent with nothing.
    virtual void onEvent(void* sender) = 0;

    Symbol event() const { return m_event; }
    void setEvent(Symbol name) { subscribe(name); }
    // Leaves the current event and joins the named one (from stage 3 on,
    // and for a deactivateable component only while active). Subscribing
    // again to the same name makes the component the newest listener.
    void subscribe(Symbol name);
    // Calls onEvent with a null sender, as if the event fired with nothing.
    void trigger();
    // Whether the component has a slot in its current event's record.
    bool isConnected() const;

    bool deactivateable = false;

protected:
    explicit OnEvent(const ComponentType* type) : Component(type) {}
    // For subclasses whose readDef copies their own fields: the OnEvent
    // part of readDef and writeDef.
    void readEventDef(const Def& def);
    void writeEventDef(Def& def) const;
    // A second event of the component (a cancel event, say) whose handler
    // is the given function with this component as listener; one
    // connection per handler. The event system keeps one slot per listener
    // and record, so a second event that names the record of the first
    // takes its slot over (and the other way round): the newest wins.
    void connectHandler(Symbol name, EventHandler handler);
    // Drops the second-event connection made under that name.
    void disconnectHandler(Symbol name);
    // Runs a callback property on its object for this component's event.
    // The call goes through no send, yet it can come back here (a callback
    // setter aimed at the "trigger" of one aimed back at it), so it nests
    // as a send does: a loop is cut at the events' nesting bound and
    // reported once for the component.
    void invokeNested(const PropertyBase& property, void* object);

private:
    static void eventThunk(void* listener, void* payload);
    void connect();
    void disconnect();

    Symbol m_event;
    EventConnections m_connections;
};

} // namespace TUL
