#pragma once
// Turns a hinge or a slider into an event source: once per frame it reads
// the value of one joint component of its own node (the angle of a
// revolute joint, the translation of a prismatic one, 0 for other kinds)
// and sends "lowerLimitReached" / "upperLimitReached" (payload: the value)
// when the value enters the band within threshold of a limit, and
// "jointMoving" / "jointStopped" (payload: the limiter) when the joint's
// speed crosses movingThreshold.
//
//   <Box2dJointLimiter target="lever" threshold="0.02"/>
//
// jam closes the joint's limits onto its present value; unjam gives the
// joint back the limits it had before the first jam. A jam while jammed
// does nothing, so the joint's own limits are never lost. Deactivating a
// jammed limiter unjams it.
//
// Values, limits and thresholds are Box2D's (radians, physics lengths).
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dJoint;

class Box2dJointLimiter : public Component {
    TUL_COMPONENT(Box2dJointLimiter, Component)
public:
    struct Def : Component::Def {
        f32 threshold = 0.01f;
        Symbol target;
        bool lowerLimitListen = true;
        bool upperLimitListen = true;
        f32 movingThreshold = 0.5f;
        bool movingListen = true;
    };

    Box2dJointLimiter() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 32: the limit flags and the moving state from the joint.
    void update(u32 phase);

    // Binds the own node's joint component of that name; the first one for
    // the empty name, the last one when none has the name.
    void setTarget(Symbol name);
    // The bound joint's name; empty when none is bound.
    Symbol target() const;
    // The bound joint component while it lives; null otherwise.
    Box2dJoint* joint() const;

    bool lowerLimitReached() const { return m_lowerLimitReached; }
    bool upperLimitReached() const { return m_upperLimitReached; }
    bool jammed() const { return m_jammed; }
    bool moving() const { return m_moving; }

    void jam();
    void unjam();

    f32 threshold = 0.01f;
    bool lowerLimitListen = true;
    bool upperLimitListen = true;
    bool movingListen = true;
    f32 movingThreshold = 0.5f;

private:
    // The joint component when it has a live Box2D joint; null otherwise.
    Box2dJoint* liveJoint() const;
    f32 jointValue(Box2dJoint* joint) const;

    bool m_lowerLimitReached = false;
    bool m_upperLimitReached = false;
    PoolHandle m_joint;
    f32 m_savedLower = 0.0f;
    f32 m_savedUpper = 0.0f;
    bool m_savedLimitEnabled = false;
    bool m_jammed = false;
    bool m_moving = false;
    // The value sent with the limit events (they carry a pointer to it).
    f32 m_value = 0.0f;
};

} // namespace TUL
