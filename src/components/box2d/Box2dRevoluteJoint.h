#pragma once
// A hinge: two bodies pinned at one shared point, turning against each
// other within an optional angle range and driven by an optional motor.
// Anchor A always lands on anchor B's world point, and body B is always the
// node's own body.
//
// "Saved" values are the definition's (what a save writes); the running
// motor speed and torque limit that gameplay sets are live only, and go
// back to the saved values before every save. Angles are radians.
#include <cfloat>
#include "components/box2d/Box2dJointKind.h"

namespace TUL {

class Box2dRevoluteJoint
    : public Box2dMotorJointKind<b2RevoluteJoint, b2RevoluteJointDef, &b2RevoluteJointDef::lowerAngle,
                                 &b2RevoluteJointDef::upperAngle> {
    TUL_COMPONENT(Box2dRevoluteJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        bool limitEnabled = false;
        bool motorEnabled = true;
        f32 lowerLimit = 0.0f;
        f32 upperLimit = 0.0f;
        f32 motorSpeed = 0.0f;
        f32 referenceAngle = 0.0f;
        f32 visualiseAngleOffset = 0.0f;
    };

    // One full turn, as the reference angle is corrected at level load.
    static constexpr f32 fullTurn = 6.2831855f;
    static constexpr f32 halfTurn = 3.1415927f;

    Box2dRevoluteJoint() : Box2dMotorJointKind(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void beforeSave() override;
    f32 savedMaxMotorForce() const override { return m_def.maxMotorTorque; }
    void setSavedMaxMotorForce(f32 torque) override;
    void setMaxMotorForce(f32 torque) override;
    f32 maxMotorForce() const override;
    void restoreMaxMotorForce() override;
    f32 jointPosition() const override { return jointAngle(); }
    void createJoint(bool configure) override;
    void mirror(bool horizontal, bool mirrorAnchorA, bool mirrorAnchorB, bool mirrorAngles) override;
    // Turning a hinge's node keeps its joint.
    void onRotationEdited() override {}
    void setLowerLimit(f32 value) override;
    void setUpperLimit(f32 value) override;
    // The running speed while a joint exists, else the saved one.
    f32 motorSpeed() const override;
    // The running motor only; the saved speed stays.
    void setMotorSpeed(f32 speed) override;

    // The saved speed, and the running motor with it.
    void setSavedMotorSpeed(f32 speed);
    f32 referenceAngle() const { return m_def.referenceAngle; }
    // Used at the next creation.
    void setReferenceAngle(f32 angle) { m_def.referenceAngle = angle; }
    f32 savedReferenceAngle() const { return m_savedReferenceAngle; }
    f32 jointAngle() const { return m_joint ? m_joint->GetJointAngle() : 0.0f; }
    f32 motorTorque() const { return m_joint ? m_joint->GetMotorTorque(stepsPerSecond) : 0.0f; }
    b2RevoluteJoint* revoluteJoint() const { return m_joint; }

    f32 visualiseAngleOffset = 0.0f;

private:
    // The reference angle before the one-turn correction made at level
    // load; FLT_MAX: none made yet.
    f32 m_savedReferenceAngle = FLT_MAX;
};

} // namespace TUL
