#pragma once
// A slider: body B moves against body A along one axis without turning,
// within an optional translation range and driven by an optional motor
// (doors, lifts, pistons). Body B is always the node's own body.
//
// Level data keeps anchor B (the pivot or anchor node) and an axis from
// anchor B to anchor A in body B's frame (angle in degrees, length in game
// units); anchor A and Box2D's sliding axis come from them at creation.
// Without a stored axis the axis is measured from the anchors and written
// back into the kept definition and the template records.
#include "components/box2d/Box2dJointKind.h"

namespace TUL {

class Box2dPrismaticJoint
    : public Box2dMotorJointKind<b2PrismaticJoint, b2PrismaticJointDef, &b2PrismaticJointDef::lowerTranslation,
                                 &b2PrismaticJointDef::upperTranslation> {
    TUL_COMPONENT(Box2dPrismaticJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        bool limitEnabled = false;
        bool motorEnabled = true;
        f32 lowerLimit = 0.0f;
        f32 upperLimit = 0.0f;
        f32 motorSpeed = 0.0f;
        f32 referenceAngle = 0.0f;
        f32 axisAngle = 0.0f;   // degrees
        f32 axisLength = 0.0f;  // game units
    };

    static constexpr f32 degreesPerRadian = 57.295776f;
    static constexpr f32 radiansPerDegree = 0.017453292f;
    // A measured axis length that differs from the template's by more than
    // this counts as a change of the instance.
    static constexpr f32 templateTolerance = 0.001f;

    Box2dPrismaticJoint() : Box2dMotorJointKind(&s_componentType) {}

    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Stores the current slide position as the axis length.
    void beforeSave() override;
    f32 savedMaxMotorForce() const override { return m_def.maxMotorForce; }
    void setSavedMaxMotorForce(f32 force) override;
    void setMaxMotorForce(f32 force) override;
    f32 maxMotorForce() const override;
    void restoreMaxMotorForce() override { setMaxMotorForce(m_def.maxMotorForce); }
    f32 jointPosition() const override { return jointTranslation(); }
    void createJoint(bool configure) override;
    void mirror(bool horizontal, bool mirrorAnchorA, bool mirrorAnchorB, bool mirrorAngles) override;
    // Stored even when it inverts the pair; the live joint then keeps its
    // limits.
    void setLowerLimit(f32 value) override;
    void setUpperLimit(f32 value) override;
    f32 motorSpeed() const override { return m_def.motorSpeed; }
    void setMotorSpeed(f32 speed) override;

    // Degrees.
    f32 axisAngle() const { return m_axisAngle * degreesPerRadian; }
    void setAxisAngle(f32 degrees) { m_axisAngle = degrees * radiansPerDegree; }
    // Game units.
    f32 axisLength() const;
    void setAxisLength(f32 length);
    f32 referenceAngle() const { return m_def.referenceAngle; }
    void setReferenceAngle(f32 angle) { m_def.referenceAngle = angle; }
    f32 jointTranslation() const { return m_joint ? m_joint->GetJointTranslation() : 0.0f; }
    f32 motorForce() const { return m_joint ? m_joint->GetMotorForce(stepsPerSecond) : 0.0f; }
    // The axis from anchor B to the world point (physics units). Anchors on
    // one point give the angle 0.
    void axisFromAnchorA(const b2Vec2& worldAnchorA);
    // The editor's aim of the axis at a world point (physics units).
    void setAxisFromPoint(const b2Vec2& worldPoint) { axisFromAnchorA(worldPoint); }
    const b2Vec2& localAxis() const { return m_def.localAxisA; }
    b2PrismaticJoint* prismaticJoint() const { return m_joint; }

private:
    // The axis measured from the anchors, written into the kept definition
    // and the template records.
    void measureAxis(const b2Transform& a, const b2Transform& b, bool fromTemplate);
    void placeAnchorA(const b2Transform& a, const b2Transform& b);

    f32 m_axisAngle = 0.0f;   // radians
    f32 m_axisLength = 0.0f;  // physics units; 0: no axis stored yet
};

} // namespace TUL
