#pragma once
// STAND-IN for the navigation component until it lands: only the
// read-only "targetReached" that the brain rests on.
#include "componentsystem/Component.h"

namespace TUL {

class Navigate : public Component {
    TUL_COMPONENT(Navigate, Component)
public:
    struct Def : Component::Def {};

    Navigate() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    bool isTargetReached() const { return targetReached; }

    bool targetReached = false;
};

} // namespace TUL
