#pragma once
// STAND-IN for the boolean value store until the value stores land: a
// named component holding one flag ("hasForceField" on the player), read
// and written directly.
#include "componentsystem/Component.h"

namespace TUL {

class StoreBool : public Component {
    TUL_COMPONENT(StoreBool, Component)
public:
    struct Def : Component::Def {
        bool value = false;
    };

    StoreBool() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    bool value = false;
};

} // namespace TUL
