#pragma once
// Answers whether one unique object has been collected: the identity it
// names is looked up in the consumed records at every read of "isStored",
// so level logic (links, conditions) sees the answer change without any
// event. An object only filed in a container does not count as collected.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class UniqueObjectQuery : public Component {
    TUL_COMPONENT(UniqueObjectQuery, Component)
public:
    struct Def : Component::Def {
        FixedSymbol path;
        FixedSymbol level;
        FixedSymbol templateName;
        bool ignoreLevel = false;
    };

    UniqueObjectQuery() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Exact identity, or with ignoreLevel path and template in any level.
    bool isStored() const;

    FixedSymbol path;
    FixedSymbol level;
    FixedSymbol templateName;
    bool ignoreLevel = false;
};

} // namespace TUL
