#pragma once
// STAND-IN for the trigger-volume component until the triggers land: it
// senses nothing, so whoever enters or leaves is announced by sending its
// node's enter and leave events by hand ("onEnter" / "onExit", or the
// trigger's name, "_" and those). It lists its fixtures as the real one
// does: every fixture component of its node, or the one named by "fixture".
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Box2dFixture;

class Trigger : public Component {
    TUL_COMPONENT(Trigger, Component)
public:
    struct Def : Component::Def {
        Symbol fixture;
    };

    Trigger() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The trigger's fixture components, in the node's order.
    std::vector<Box2dFixture*> fixtures() const;

    // The name of the one fixture component to use; empty: all of them.
    Symbol fixture;
};

} // namespace TUL
