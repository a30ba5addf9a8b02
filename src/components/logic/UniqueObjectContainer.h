#pragma once
// STAND-IN for the unique-object container until the unique objects land:
// its capacity and the number of objects stored in it, which the game's
// sliver direction and HUD read. Taking objects in, filing them with the
// unique-object records and the events come with the real one.
#include "componentsystem/Component.h"

namespace TUL {

class UniqueObjectContainer : public Component {
    TUL_COMPONENT(UniqueObjectContainer, Component)
public:
    struct Def : Component::Def {
        u32 capacity = 10;
    };

    UniqueObjectContainer() : UniqueObjectContainer(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    u32 numStoredObjects() const { return storedCount; }
    bool isFull() const { return storedCount >= capacity; }

    u32 capacity = 10;
    u32 storedCount = 0;

protected:
    explicit UniqueObjectContainer(const ComponentType* type) : Component(type) {}
};

} // namespace TUL
