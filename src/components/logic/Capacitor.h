#pragma once
// STAND-IN for the event-logic capacitor until event logic lands: the
// charge it has gathered, which others read by component and property
// name (a level's kill counter). Charging and discharging on events and
// the thresholds come with the real one.
#include "componentsystem/Component.h"

namespace TUL {

class Capacitor : public Component {
    TUL_COMPONENT(Capacitor, Component)
public:
    struct Def : Component::Def {
        i32 charge = 0;
    };

    Capacitor() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    i32 charge = 0;
};

} // namespace TUL
