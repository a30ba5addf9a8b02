#pragma once
// Keeps two anchor points at a set distance: rigidly at a frequency of 0,
// otherwise as a damped spring around the length (a frequency in hertz and
// a damping ratio, turned into Box2D's stiffness and damping from both
// bodies' masses). The anchors come only from the definition; the length
// is passed to Box2D as it is, without the physics scale.
#include "components/box2d/Box2dJoint.h"

namespace TUL {

class Box2dDistanceJoint : public Box2dJoint {
    TUL_COMPONENT(Box2dDistanceJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        f32 length = 1.0f;
        f32 frequency = 10.0f;
        f32 dampingRatio = 0.0f;
    };

    Box2dDistanceJoint() : Box2dJoint(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setJoint(b2Joint* joint) override { m_joint = static_cast<b2DistanceJoint*>(joint); }
    b2Joint* joint() override { return m_joint; }
    const b2Joint* joint() const override { return m_joint; }
    b2JointDef* jointDef() override { return &m_def; }
    const b2JointDef* jointDef() const override { return &m_def; }
    V2f anchorA() const override { return anchorOut(m_def.localAnchorA); }
    void setAnchorA(const V2f& anchor) override;
    V2f anchorB() const override { return anchorOut(m_def.localAnchorB); }
    void setAnchorB(const V2f& anchor) override;
    // Never configures the anchors from the node.
    void createJoint(bool configure) override;

    // Each setter changes a live joint at once.
    f32 length() const { return m_def.length; }
    void setLength(f32 length);
    f32 frequency() const { return m_frequency; }
    void setFrequency(f32 hertz);
    f32 dampingRatio() const { return m_dampingRatio; }
    void setDampingRatio(f32 ratio);
    b2DistanceJoint* distanceJoint() const { return m_joint; }

protected:
    const b2JointDef* prepareDef(b2JointDef& def) override;

private:
    // The live joint's lengths, stiffness and damping from the settings.
    void applyToLive();

    b2DistanceJoint* m_joint = nullptr;
    b2DistanceJointDef m_def;
    f32 m_frequency = 10.0f;
    f32 m_dampingRatio = 0.0f;
};

} // namespace TUL
