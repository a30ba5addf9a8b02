#pragma once
// What the event-started motions (Move, Rotate, MoveBy, ScaleBy) do alike:
// a second named node event, the stop event, runs the class's own reset;
// and their Defs are read and written the same way around the class's own
// fields. Which motion runs, what reset restores and at which init stage
// the stop event is connected stay with each class.
//
// Self is the component class. It has a nested Def based on OnEvent::Def,
// a public Symbol `stopEvent`, a public reset(), and a static member
// template this base calls (Self befriends it), copyFields(to, from), which
// copies its own fields in save order between the component and its Def
// (they have the same names). The base adds no fields, so the class's own
// fields follow OnEvent's.
#include "components/logic/OnEvent.h"

namespace TUL {

template <class Self> class EventMotion : public OnEvent {
public:
    // Leaves the stop event stored so far, stores the name, and from init
    // stage 3 on connects it to reset (at most one slot per event). A name
    // stored before stage 3 is connected when the class's init reaches the
    // stage where it calls this again.
    void setStopEvent(Symbol name) {
        Self& self = static_cast<Self&>(*this);
        disconnectHandler(self.stopEvent);
        self.stopEvent = name;
        if (name.empty() || initStage() < 3)
            return;
        connectHandler(name, [](void* listener, void*) {
            // The listener is this component, recorded as its OnEvent part.
            static_cast<Self*>(static_cast<OnEvent*>(listener))->reset();
        });
    }

    // The Component step (name, then the Def's activation), the event and
    // deactivateable, then the class's own fields; the stop event is only
    // stored, its connection waits for the init stages. reinit runs stage 1.
    void readDef(const Component::Def* def, bool reinit) override {
        if (!def)
            return;
        Component::readDef(def, false);
        const auto& own = static_cast<const typename Self::Def&>(*def);
        readEventDef(own);
        Self::copyFields(static_cast<Self&>(*this), own);
        if (reinit)
            onInitStage(nullptr, 1);
    }

    void writeDef(Component::Def* def) const override {
        if (!def)
            return;
        Component::writeDef(def);
        auto& own = static_cast<typename Self::Def&>(*def);
        writeEventDef(own);
        Self::copyFields(own, static_cast<const Self&>(*this));
    }

    Component::Def* createDef() const override {
        auto* def = new typename Self::Def();
        writeDef(def);
        return def;
    }

    const Component::Def* defaultDef() const override {
        static const auto* defaults = new typename Self::Def();
        return defaults;
    }

protected:
    explicit EventMotion(const ComponentType* type) : OnEvent(type) {}
};

} // namespace TUL
