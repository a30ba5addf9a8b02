#pragma once
// Gives a creature a fixed target of attention without perception: the node
// named by "target" (a full node path), or with "useSpawner" the spawner
// that made the creature, becomes the intruder of the node's WorldView.
// It talks to the WorldView only, never steers.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;
class WorldView;

class TargetSetter : public Component {
    TUL_COMPONENT(TargetSetter, Component)
public:
    struct Def : Component::Def {
        Symbol target;
        bool useSpawner = false;
    };

    TargetSetter() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol targetName() const { return m_target; }
    // From stage 3 on the named node (null for none) goes to the WorldView.
    void setTargetName(Symbol name);
    // "spawned": with useSpawner the spawner node becomes the target.
    void onSpawned(void* spawner);

    Node* targetNode() const;
    WorldView* worldView() const;

    bool useSpawner = false;

private:
    void handOver(Node* node);

    Symbol m_target;
    PoolHandle m_targetNode;
    PoolHandle m_worldView;
    u32 m_worldViewType = 0;
};

} // namespace TUL
