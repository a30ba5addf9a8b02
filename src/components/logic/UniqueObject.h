#pragma once
// STAND-IN for the unique-object component until triggers and progress
// land: it carries the identity the unique-object records key on, the level
// state and node path it was first placed under and the template its node
// was made from. The component that gives an object that identity when it
// is first placed, and the containers, dispensers and checkpoints that use
// the records, come with their own subsystem. At stage 2 it makes its node
// persistent and, when it has no original path yet, stamps the node's full
// path and the current level state, which parts made at run time (a broken
// crate's pieces) need to be told apart.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

struct UniqueObjectIdentity;

class UniqueObject : public Component {
    TUL_COMPONENT(UniqueObject, Component)
public:
    struct Def : Component::Def {
        // The level state ("<kind>.<level>") and the node's full path where
        // the object was placed.
        FixedSymbol originalLevel;
        FixedSymbol originalPath;
    };

    UniqueObject() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // (originalLevel, originalPath, the template name of the node).
    UniqueObjectIdentity identity() const;

    FixedSymbol originalLevel;
    FixedSymbol originalPath;
};

} // namespace TUL
