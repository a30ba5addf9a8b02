#pragma once
// Small components that steer a body's linear velocity in every fixed step
// (phase 4, before the world steps), in game units:
//
//   <Box2dPusher velocity="10 0" massIndependent="true"/>     drive to a velocity
//   <Box2dMaintainVelocity velocity="20"/>                     keep a speed
//   <Box2dPushToPosition target="40 5" maxSpeed="60"/>         head for a point
//   <Box2dPushToNode target="level.nest" acceleration="2"/>    head for a node
//   <Box2dPuller trigger="zone"/>          draw the bodies inside toward the pivot
//   <Box2dPullToNode trigger="zone"/>      move the own body to the nearest inside
//
// The push-to components grow their speed by `acceleration` per step, with
// the cap taken before the growth: a steady push settles at maxSpeed +
// acceleration. The "position" they measure from is the node's own
// translation, which is the world position only for a root node.
//
// Bodies, triggers and target nodes are held by handle and checked at every
// use: an update whose body, trigger or target is gone does nothing.
// Activation switches a component on and off; the pools skip inactive ones.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Node;
class Trigger;

// Drives the body toward a set velocity with one impulse per step.
class Box2dPusher : public Component {
    TUL_COMPONENT(Box2dPusher, Component)
public:
    struct Def : Component::Def {
        V2f velocity{0.0f, 0.0f};
        bool massIndependent = false;
    };

    Box2dPusher() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);
    // The bound body while it lives, or null.
    Box2dBody* body() const;

    V2f velocity{0.0f, 0.0f};
    bool massIndependent = false;

private:
    PoolHandle m_body;
};

// Keeps the body's speed, in whatever direction it moves.
class Box2dMaintainVelocity : public Component {
    TUL_COMPONENT(Box2dMaintainVelocity, Component)
public:
    struct Def : Component::Def {
        f32 velocity = 1.0f;
    };

    Box2dMaintainVelocity() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);
    Box2dBody* body() const;

    f32 velocity = 1.0f;

private:
    PoolHandle m_body;
};

// Sets the body's velocity straight toward a fixed point.
class Box2dPushToPosition : public Component {
    TUL_COMPONENT(Box2dPushToPosition, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 1.0f;
        f32 maxSpeed = 130.0f;
        V2f target{0.0f, 0.0f};
    };

    Box2dPushToPosition() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);
    Box2dBody* body() const;

    f32 acceleration = 1.0f;
    f32 maxSpeed = 130.0f;
    // In the coordinates of the node's own position.
    V2f target{0.0f, 0.0f};

private:
    PoolHandle m_body;
};

// Sets the velocity of the model's root body straight toward a node found by
// its full path.
class Box2dPushToNode : public Component {
    TUL_COMPONENT(Box2dPushToNode, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 1.0f;
        f32 maxSpeed = 130.0f;
        Symbol target;
    };

    Box2dPushToNode() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);
    // The body of the topmost ancestor while it lives, or null.
    Box2dBody* body() const;

    // The pools attach components through the base's setNode(Node*).
    using Component::setNode;
    // Stores the target path; from stage 3 on also looks the node up (no
    // target when no node is registered under it).
    void setNode(Symbol path);
    // The stored target path.
    Symbol node() const { return m_target; }
    // The target node while it lives, or null.
    Node* targetNode() const;

    f32 acceleration = 1.0f;
    f32 maxSpeed = 130.0f;

private:
    PoolHandle m_targetNode;
    Symbol m_target;
    PoolHandle m_body;
};

// Pulls the bodies of the nodes inside a trigger of its node toward its
// pivot with a mass-independent force.
class Box2dPuller : public Component {
    TUL_COMPONENT(Box2dPuller, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 0.8f;
        f32 maxSpeed = 150.0f;
        f32 forceFactor = 3.0f;
        Symbol trigger;
    };

    Box2dPuller() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    // Stores the name; from stage 2 on rebinds, the empty name included
    // (it takes the node's first trigger).
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_triggerName; }
    // The bound trigger while it lives, or null.
    Trigger* boundTrigger() const;

    f32 maxSpeed = 150.0f;
    f32 acceleration = 0.8f;
    // Per second: the share of the velocity difference made up per second.
    f32 forceFactor = 3.0f;

private:
    Symbol m_triggerName;
    PoolHandle m_trigger;
};

// Moves its own body toward the node inside its trigger that is closest to
// it, and keeps heading for that node once the trigger is empty.
class Box2dPullToNode : public Component {
    TUL_COMPONENT(Box2dPullToNode, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 0.8f;
        f32 maxSpeed = 150.0f;
        Symbol trigger;
    };

    Box2dPullToNode() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    // Stores the name; from stage 2 on a non-empty name rebinds, while the
    // empty name keeps the trigger bound now.
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_triggerName; }
    Trigger* boundTrigger() const;
    Box2dBody* body() const;
    // The node pulled toward while it lives, or null.
    Node* target() const;

    // Kept for the definitions and the editor; the pull goes at maxSpeed.
    f32 acceleration = 0.8f;
    f32 maxSpeed = 150.0f;

private:
    Symbol m_triggerName;
    PoolHandle m_trigger;
    PoolHandle m_body;
    PoolHandle m_target;
};

} // namespace TUL
