#pragma once
// Keeps its node at another node's position, optionally at an offset,
// smoothed by an inertia factor, or copies the other node's whole world
// transform. The followed node is named by full path, or is the parent or
// root of that node (of the own node with no path), or the spawner that
// made the own node. Named node events start and stop the following.
//
// The followed node is held by pool handle and checked at each update: a
// followed node that is destroyed (its slot perhaps reused by another node)
// stops the following instead of being read after its death.
//
// On "UI 1" and "UI 2" the followed world position is projected into UI
// coordinates by the first camera that draws the layer; with no such camera
// the follower stays where it is, since a world position means nothing in
// those layers.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

class Follow : public Component {
    TUL_COMPONENT(Follow, Component)
public:
    struct Def : Component::Def {
        Symbol target;
        bool fixedDistance = false;
        bool trackParent = false;
        bool trackRoot = false;
        bool trackSpawner = false;
        V2f offset{0.0f, 0.0f};
        f32 inertia = 0.0f;
        Symbol startEventName;
        Symbol stopEventName;
        bool updateTicked = false;
        bool applyTransformation = false;
    };

    Follow() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    // With fixedDistance the offset becomes the current separation.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    Symbol target() const { return m_target; }
    // Stores the path; from stage 3 on resolves the followed node.
    void setTarget(Symbol path);
    Symbol startEventName() const { return m_startEventName; }
    void setStartEventName(Symbol name);
    Symbol stopEventName() const { return m_stopEventName; }
    void setStopEventName(Symbol name);
    // "spawned": with trackSpawner the sender node becomes the target.
    void onSpawned(void* sender);

    // The followed node while it lives, else null.
    Node* targetNode() const;

    V2f offset{0.0f, 0.0f};
    f32 inertia = 0.0f;
    bool fixedDistance = false;
    bool trackParent = false;
    bool trackRoot = false;
    bool trackSpawner = false;
    bool updateTicked = false;
    bool applyTransformation = false;

private:
    void takeDistance();

    Symbol m_target;
    Symbol m_startEventName;
    Symbol m_stopEventName;
    PoolHandle m_targetNode;
};

} // namespace TUL
