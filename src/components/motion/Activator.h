#pragma once
// STAND-IN until the event-logic activator lands: only what the path
// follower needs of it. setAllActive switches the component of its node
// named componentName, or, without one, the node itself with its subtree.
// No events, no type lists, no unique-object check.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Activator : public Component {
    TUL_COMPONENT(Activator, Component)
public:
    struct Def : Component::Def {
        Symbol componentName;
    };

    Activator() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setAllActive(bool active);
    void activateAll() { setAllActive(true); }
    void deactivateAll() { setAllActive(false); }

    Symbol componentName;
};

} // namespace TUL
