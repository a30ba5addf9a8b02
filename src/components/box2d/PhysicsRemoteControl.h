#pragma once
// Gives the physics animator of its node a posture as a world angle and,
// with faceRootVelocity, turns that posture toward the direction in which
// the root of the node tree moves (rootVelocityMixFactor 1: fully, 0: not
// at all, between: along the shorter arc). The animator keeps its posture
// while this component is active.
//
//   <PhysicsRemoteControl postureWorldAngle="0" faceRootVelocity="true"/>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class PhysicsAnimator;

class PhysicsRemoteControl : public Component {
    TUL_COMPONENT(PhysicsRemoteControl, Component)
public:
    struct Def : Component::Def {
        f32 postureWorldAngle = 0.0f;
        bool faceRootVelocity = false;
        f32 rootVelocityMixFactor = 1.0f;
    };

    PhysicsRemoteControl() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 4: the posture toward the root's motion.
    void update(u32 phase);

    f32 postureWorldAngle() const { return m_postureWorldAngle; }
    void setPostureWorldAngle(f32 angle);
    bool faceRootVelocity() const { return m_faceRootVelocity; }
    // Also binds the root's body.
    void setFaceRootVelocity(bool on);

    PhysicsAnimator* animator() const;
    Box2dBody* rootBody() const;

    f32 rootVelocityMixFactor = 1.0f;

private:
    f32 m_postureWorldAngle = 0.0f;
    bool m_faceRootVelocity = false;
    PoolHandle m_rootBody;
    PoolHandle m_animator;
};

} // namespace TUL
