#pragma once
// STAND-IN for the progress circle until the UI widgets land (type and
// property names kept): the ring of notches that HUD nodes show. The widget
// will draw "notches" notches, "activeNotches" of them as active; the
// stand-in only stores what is written into them.
#include "componentsystem/Component.h"

namespace TUL {

class ProgressCircle : public Component {
    TUL_COMPONENT(ProgressCircle, Component)
public:
    ProgressCircle() : Component(&s_componentType) {}

    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    u32 notches = 0;
    u32 activeNotches = 0;
};

} // namespace TUL
