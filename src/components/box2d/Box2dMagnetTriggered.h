#pragma once
// Pulls every physical node inside a trigger of its node straight toward
// the node: each fixed step (phase 4) it sets the velocity of each such
// body to point at the magnet, one `acceleration` faster than the body
// moves now, at most maxSpeed. A body slowed by a collision is pulled on
// from its new speed; one that leaves the trigger keeps its last velocity.
//
//   <Box2dFixture pathNode="field"/>
//   <Trigger name="pull"/>
//   <Box2dMagnetTriggered trigger="pull" acceleration="2" maxSpeed="80"/>
//
// The trigger is held by handle; while it is missing the magnet does nothing.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Trigger;

class Box2dMagnetTriggered : public Component {
    TUL_COMPONENT(Box2dMagnetTriggered, Component)
public:
    struct Def : Component::Def {
        f32 acceleration = 1.0f;
        f32 maxSpeed = 130.0f;
        bool massIndependent = false;
        Symbol trigger;
    };

    Box2dMagnetTriggered() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    // Stores the name; from stage 2 on binds the own node's trigger of that
    // name (the first for the empty name, the last when none has it).
    void setTrigger(Symbol name);
    Symbol trigger() const { return m_triggerName; }
    // The bound trigger while it lives, or null.
    Trigger* boundTrigger() const;

    // Speed added per fixed step, game units per second.
    f32 acceleration = 1.0f;
    f32 maxSpeed = 130.0f;
    // Kept for level files and the editor: the pull sets velocities, which
    // no mass changes.
    bool massIndependent = false;

private:
    Symbol m_triggerName;
    PoolHandle m_trigger;
};

} // namespace TUL
