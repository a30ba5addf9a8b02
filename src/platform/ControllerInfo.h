#pragma once
// A component that shows the live state of one game pad as read-only
// properties: "button00" .. "button19" and "axis00" .. "axis27" of the
// controller slot `id`. It keeps no input state: every read asks the input
// manager at that moment. Level content reads the values like any
// reflected property; the editor shows them read-only.
#include "componentsystem/Component.h"

namespace TUL {

class ControllerInfo : public Component {
    TUL_COMPONENT(ControllerInfo, Component)
public:
    static constexpr u32 buttonCount = 20;
    static constexpr u32 axisCount = 28;

    struct Def : Component::Def {
        u32 id = 0;
    };

    ControllerInfo() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Button n and axis n of the pad in slot `id` (false and 0 without one).
    bool buttonState(u32 n) const;
    f32 axisState(u32 n) const;
    template <u32 N> bool button() const { return buttonState(N); }
    template <u32 N> f32 axis() const { return axisState(N); }

    // The controller slot.
    u32 id = 0;
};

} // namespace TUL
