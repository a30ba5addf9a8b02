#pragma once
// Gives its node a place in the 3D sound field: it owns the node's
// positional channel group (the node's full name and ".positional", below
// "environment"), into which the node's positional sound events play, and
// moves that group with the node in every frame, carrying the velocity of
// the node's body:
//
//   <SoundPositioner/>
//   <SoundEvent sound="hum" soundType="positional" playEvent="levelStarts"/>
//
// With "manualPosition" only the written positions place the group. A
// spawner's "spawned" places it at once, active or not. Two positioners of
// one node share the group; releasing either destroys it.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;

class SoundPositioner : public Component {
    TUL_COMPONENT(SoundPositioner, Component)
public:
    struct Def : Component::Def {
        bool manualPosition = false;
    };

    SoundPositioner() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phases 8192 and 32768 alike.
    void update(u32 phase);

    // Places the group by hand; without manualPosition the next update puts
    // it back on the node.
    void setPosition(V2f position);
    void setPositionX(f32 x);
    void setPositionY(f32 y);
    // Follows the node unless manualPosition is set.
    void updatePosition();
    // The bound body's velocity, (0, 0) without one.
    V2f velocity() const;
    Box2dBody* body() const;
    Symbol groupName() const { return m_groupName; }
    V2f lastPosition() const { return m_lastPosition; }

    bool manualPosition = false;

private:
    static void spawnedThunk(void* listener, void* payload);
    void applyPosition(V2f position);

    Symbol m_groupName;
    PoolHandle m_body;
    V2f m_lastPosition{0.0f, 0.0f};
};

} // namespace TUL
