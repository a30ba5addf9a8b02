#pragma once
// Keeps two anchor points at a set distance: rigidly at a frequency of 0,
// otherwise as a damped spring around the length (a frequency in hertz and
// a damping ratio, turned into Box2D's stiffness and damping from both
// bodies' masses). The anchors come only from the definition; the length
// is passed to Box2D as it is, without the physics scale.
#include "components/box2d/Box2dJointKind.h"

namespace TUL {

class Box2dDistanceJoint : public Box2dAnchoredJointKind<b2DistanceJoint, b2DistanceJointDef> {
    TUL_COMPONENT(Box2dDistanceJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        f32 length = 1.0f;
        f32 frequency = 10.0f;
        f32 dampingRatio = 0.0f;
    };

    Box2dDistanceJoint() : Box2dAnchoredJointKind(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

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

    f32 m_frequency = 10.0f;
    f32 m_dampingRatio = 0.0f;
};

} // namespace TUL
