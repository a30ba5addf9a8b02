#pragma once
// STAND-IN for the event-logic capacitor until event logic lands: a charge
// between minCharge and capacity that leaks unchargeSpeed per second in the
// fixed logic phase, and that others read and write by component and
// property name (a level's kill counter, the bird's flap impulse). Charging
// and discharging on events and the charged event come with the real one.
#include "componentsystem/Component.h"

namespace TUL {

class Capacitor : public Component {
    TUL_COMPONENT(Capacitor, Component)
public:
    struct Def : Component::Def {
        f32 charge = 0.0f;
        f32 capacity = 10.0f;
        f32 chargeUnit = 1.0f;
        f32 minCharge = 0.0f;
        f32 unchargeSpeed = 1.0f;
    };

    Capacitor() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // One fixed step's leak, then the charge is kept between the bounds
    // (which swap roles for a unit that is not positive).
    void update(u32 phase);

    f32 charge = 0.0f;
    f32 capacity = 10.0f;
    f32 chargeUnit = 1.0f;
    f32 minCharge = 0.0f;
    f32 unchargeSpeed = 1.0f;
};

} // namespace TUL
