#pragma once
// One-off impulses on the own node's body, in game units:
//
//   <Box2dPushAtSpawn acceleration="1" massIndependent="true"/>
//       hands the spawner's velocity on when the tree is spawned
//   <Box2dPushOnEvent event="parent.hit" velocity="0 5" localPosition="1 0"/>
//       an impulse at a point of the body whenever the event fires, and
//       whenever the callback property "push" is invoked
//
// Neither looks at its activation: an event that fires is answered. They
// have no update phase. The body is held by handle; a push without a live
// body does nothing.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Node;

class Box2dPushAtSpawn : public Component {
    TUL_COMPONENT(Box2dPushAtSpawn, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 1.0f;
        bool massIndependent = false;
    };

    Box2dPushAtSpawn() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The handler of "spawned" on the tree's root: the payload is the
    // spawner's node. Its body's velocity times acceleration is the impulse.
    void onSpawned(Node* spawner);
    Box2dBody* body() const;

    // The factor on the spawner's velocity.
    f32 acceleration = 1.0f;
    bool massIndependent = false;

private:
    PoolHandle m_body;
};

class Box2dPushOnEvent : public Component {
    TUL_COMPONENT(Box2dPushOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        V2f velocity{0.0f, 0.0f};
        bool massIndependent = false;
        V2f localPosition{0.0f, 0.0f};
    };

    Box2dPushOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The impulse `velocity` at `localPosition` of the body.
    void push();
    // Leaves the event it answers now, stores the name and, from stage 2 on,
    // answers the event of the new name (a path relative to the node, or a
    // global event), one connection per event.
    void subscribe(Symbol name);
    Box2dBody* body() const;
    // The key of the event answered now; empty when none.
    Symbol connectedEvent() const { return m_connected; }

    V2f velocity{0.0f, 0.0f};
    bool massIndependent = false;
    // Stored only: stage 3 or subscribe connects it.
    Symbol event;
    // In the body's local coordinates.
    V2f localPosition{0.0f, 0.0f};

private:
    PoolHandle m_body;
    Symbol m_connected;
};

} // namespace TUL
