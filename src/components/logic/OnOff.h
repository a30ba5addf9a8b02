#pragma once
// A toggle: each firing of its event alternately deactivates and activates
// the first sibling of exactly the type "target", starting with a
// deactivation; "isOn" is the activation the next firing gives. The event is
// resolved relative to the root of the node's tree. With no sibling of that
// type nothing is switched and "isOn" stays.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

class OnOff : public Component {
    TUL_COMPONENT(OnOff, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        FixedSymbol target;
    };

    OnOff() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Leaves the old event and, from stage 2 on, joins the new one; the
    // empty name only leaves.
    void setEvent(Symbol name);
    Symbol event() const { return m_event; }
    bool isOn() const { return m_isOn; }
    void toggle();

    FixedSymbol target;

private:
    Symbol m_event;
    bool m_isOn = false;
    EventConnections m_connections;
};

} // namespace TUL
