#pragma once
// Collects charge from a named event of its node (and from "doCharge"),
// leaks it steadily in every fixed step, and sends its charged event when
// the charge reaches its capacity: level logic that demands an event often
// enough within a short time. A second named event empties it.
//
// The sign of chargeUnit orders the bounds: with a positive unit the charge
// lives in [minCharge, capacity] and fills upward; with a zero or negative
// one in [capacity, minCharge] and fills downward. Other components read
// and write charge, capacity and minCharge directly (the bird's flap
// impulse) or by property name (a level's kill counter).
//
// The charge and reset events are paths resolved from the capacitor's node;
// they are stored until stage 3 and connected from then on, and renaming
// one at run time moves its connection at once. A listener has one slot
// per event: when both names resolve to one event, the reset handler, which
// connects last, takes the slot, and that event only resets.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"

namespace TUL {

class Capacitor : public Component {
    TUL_COMPONENT(Capacitor, Component)
public:
    struct Def : Component::Def {
        Symbol chargeEvent = FixedSymbol("charge");
        Symbol resetEvent = FixedSymbol("reset");
        Symbol chargedEvent = FixedSymbol("charged");
        bool resetOnFull = true;
        f32 charge = 0.0f;
        f32 capacity = 10.0f;
        f32 chargeUnit = 1.0f;
        f32 minCharge = 0.0f;
        f32 unchargeSpeed = 1.0f;
    };

    Capacitor() : Component(&s_componentType) {}

    // Stage 3 connects the charge event, then the reset event.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Adds the amount unless inactive. Full (amount > 0 and charge at or
    // above capacity, or amount < 0 and charge at or below it): the charge
    // becomes capacity, the charged event goes out with the capacitor as
    // payload (its listeners read the full charge), then resetOnFull puts
    // the charge back to minCharge. A zero amount never fills it.
    void addCharge(f32 amount);
    void doCharge() { addCharge(chargeUnit); }
    void reset() { charge = minCharge; }
    // One fixed step's leak of unchargeSpeed / 180, kept within the bounds;
    // sends nothing, even when the clamp puts the charge at capacity.
    void update(u32 phase);

    Symbol chargeEvent() const { return m_chargeEvent; }
    void setChargeEvent(Symbol name);
    Symbol resetEvent() const { return m_resetEvent; }
    void setResetEvent(Symbol name);
    bool chargeConnected() const;
    bool resetConnected() const;

    Symbol chargedEvent = FixedSymbol("charged");
    bool resetOnFull = true;
    f32 charge = 0.0f;
    f32 capacity = 10.0f;
    f32 chargeUnit = 1.0f;
    f32 minCharge = 0.0f;
    f32 unchargeSpeed = 1.0f;

private:
    enum Connection : EventConnections::Tag { ChargeConnection = 1, ResetConnection = 2 };
    static void onChargeEvent(void* listener, void* payload);
    static void onResetEvent(void* listener, void* payload);
    void moveConnection(EventConnections::Tag tag, Symbol name, EventHandler handler);

    Symbol m_chargeEvent = FixedSymbol("charge");
    Symbol m_resetEvent = FixedSymbol("reset");
    EventConnections m_connections;
};

} // namespace TUL
