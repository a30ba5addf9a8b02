#pragma once
// The engine's abstract health: the three tests AI code asks of a
// creature's health. The game's health component keeps the numbers and
// answers them; the brain reads them only by property name.
#include "componentsystem/Component.h"

namespace TUL {

class HealthBase : public Component {
    TUL_ABSTRACT_COMPONENT(HealthBase, Component)
public:
    struct Def : Component::Def {};

    explicit HealthBase(const ComponentType* type) : Component(type) {}

    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual bool isCritical() const = 0;
    virtual bool isLow() const = 0;
    virtual bool isAlive() const = 0;
};

} // namespace TUL
