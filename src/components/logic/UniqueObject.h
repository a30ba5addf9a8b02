#pragma once
// Marks a node as one particular object of the game world whose fate
// (collected, filed in a container, dispensed again) is remembered across
// levels, reloads and saved games. The component only gives the node its
// identity: the level it was first placed in, the node's dotted path there
// and the template it was made from. The records of what happened to each
// identity live in UniqueObjectManager.
//
// At stage 2 the node becomes persistent. An object placed without a path
// (a part made by type name at run time) stamps its path and the current
// level. While a level is opened without a save-game user (the editor) the
// path is renewed from the node, so a renamed object saves under its new
// path; the level it was placed in stays. A pasted copy stamps itself anew,
// so copy and original are two objects.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

struct UniqueObjectIdentity;

class UniqueObject : public Component {
    TUL_COMPONENT(UniqueObject, Component)
public:
    struct Def : Component::Def {
        // The node's full path and the level state ("<kind>.<level>") where
        // the object was placed.
        FixedSymbol originalPath;
        FixedSymbol originalLevel;
    };

    UniqueObject() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    FixedSymbol getOriginalPath() const { return originalPath; }
    void setOriginalPath(FixedSymbol path) { originalPath = path; }
    FixedSymbol getOriginalLevel() const { return originalLevel; }
    void setOriginalLevel(FixedSymbol level) { originalLevel = level; }

    // Path and level from the node and the current game state, copied into
    // the own Def (marked overridden) when the component has one.
    void stampIdentity();

    // (originalLevel, originalPath, templateName); before stage 2 the
    // template is read from the node.
    UniqueObjectIdentity identity() const;

    FixedSymbol originalPath;
    FixedSymbol originalLevel;
    // The node's template, taken at stage 2; empty for a plain node.
    FixedSymbol templateName;

private:
    static void onPasted(void* listener, void* payload);
    void writeOwnPath();

    EventConnections m_connections;
};

} // namespace TUL
