/*
 * Keeps a hinge's settings in a joint definition and mirrors them to the live Box2D joint while
 * one exists. Some values thus exist twice: the saved one in m_def, and the live one that game
 * code may change for a while. Getters such as motorSpeed prefer the live value, and beforeSave
 * puts the saved ones back. Creation may also shift the reference angle by a full turn, with the
 * original kept aside for saving.
 */
#include "components/box2d/Box2dRevoluteJoint.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

namespace {

using R = Box2dRevoluteJoint;

const PropertyRegistrar<R::Def> box2dRevoluteJointDefs{"Box2dRevoluteJoint::Def"};
const PropertyRegistrar<R> box2dRevoluteJointProps{"Box2dRevoluteJoint"};

} // namespace

void Box2dRevoluteJoint::registerProperties() {
    using D = Def;
    box2dRevoluteJointDefs.field<bool>(ValueType::Bool, "limitEnabled", "", &D::limitEnabled, false);
    box2dRevoluteJointDefs.field<bool>(ValueType::Bool, "motorEnabled", "", &D::motorEnabled, true);
    box2dRevoluteJointDefs.field<f32>(ValueType::F32, "lowerLimit", "max=0 step=0.01", &D::lowerLimit, 0.0f);
    box2dRevoluteJointDefs.field<f32>(ValueType::F32, "upperLimit", "min=0 step=0.01", &D::upperLimit, 0.0f);
    box2dRevoluteJointDefs.field<f32>(ValueType::F32, "motorSpeed", "precision=4 step=0.01", &D::motorSpeed, 0.0f);
    box2dRevoluteJointDefs.field<f32>(ValueType::F32, "referenceAngle", "step=0.01 visible=true", &D::referenceAngle, 0.0f);
    box2dRevoluteJointDefs.field<f32>(ValueType::F32, "visualiseAngleOffset", "visible=false", &D::visualiseAngleOffset, 0.0f);

    box2dRevoluteJointProps.rw<bool, &R::limitEnabled, &R::setLimitEnabled>(ValueType::Bool, "limitEnabled", "", false);
    box2dRevoluteJointProps.rw<bool, &R::motorEnabled, &R::setMotorEnabled>(ValueType::Bool, "motorEnabled", "", true);
    box2dRevoluteJointProps.rw<f32, &R::lowerLimit, &R::setLowerLimit>(ValueType::F32, "lowerLimit", "max=0 step=0.01", 0.0f);
    box2dRevoluteJointProps.rw<f32, &R::upperLimit, &R::setUpperLimit>(ValueType::F32, "upperLimit", "min=0 step=0.01", 0.0f);
    // Writing this property changes the saved speed and the live one; reading it gives the live
    // speed while a joint exists.
    box2dRevoluteJointProps.rw<f32, &R::motorSpeed, &R::setSavedMotorSpeed>(ValueType::F32, "motorSpeed", "precision=4 step=0.01",
                                                            0.0f);
    box2dRevoluteJointProps.rw<f32, &R::referenceAngle, &R::setReferenceAngle>(ValueType::F32, "referenceAngle",
                                                               "step=0.01 visible=true", 0.0f);
    box2dRevoluteJointProps.field<f32>(ValueType::F32, "visualiseAngleOffset", "visible=false", &R::visualiseAngleOffset, 0.0f);
    box2dRevoluteJointProps.ro<f32, &R::jointAngle>(ValueType::F32, "jointAngle");
    box2dRevoluteJointProps.ro<f32, &R::motorTorque>(ValueType::F32, "motorTorque");
}

void Box2dRevoluteJoint::onInitStage(const Component::Def* def, u32 stage) {
    Box2dMotorJointKind::onInitStage(def, stage);
    if (stage == 0) {
        m_sharedAnchor = true;
        // FLT_MAX marks that no reference angle is kept aside, which beforeSave tests. Resetting
        // it at stage 0 stops a reused component from restoring an earlier hinge's angle.
        m_savedReferenceAngle = FLT_MAX;
    }
}

void Box2dRevoluteJoint::release() {
    Box2dMotorJointKind::release();
    visualiseAngleOffset = 0.0f;
}

void Box2dRevoluteJoint::readDef(const Component::Def* def, bool reinit) {
    // The base gets false so that stage 1 runs from here just once, after this class's own fields
    // are in m_def.
    Box2dJoint::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    setLimitEnabled(d->limitEnabled);
    setMotorEnabled(d->motorEnabled);
    setLowerLimit(d->lowerLimit);
    setUpperLimit(d->upperLimit);
    setSavedMotorSpeed(d->motorSpeed);
    m_def.referenceAngle = d->referenceAngle;
    visualiseAngleOffset = d->visualiseAngleOffset;
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dRevoluteJoint::writeDef(Component::Def* def) const {
    Box2dJoint::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->limitEnabled = limitEnabled();
    d->motorEnabled = motorEnabled();
    d->lowerLimit = lowerLimit();
    d->upperLimit = upperLimit();
    // This is the live speed if a joint exists, so a temporary speed ends up in the definition
    // unless beforeSave ran first.
    d->motorSpeed = motorSpeed();
    d->referenceAngle = m_def.referenceAngle;
    d->visualiseAngleOffset = visualiseAngleOffset;
}

Component::Def* Box2dRevoluteJoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dRevoluteJoint::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

// Undoes what play changed: the full turn added at creation, and a temporary motor speed or torque
// on the live joint.
void Box2dRevoluteJoint::beforeSave() {
    if (m_savedReferenceAngle != FLT_MAX) m_def.referenceAngle = m_savedReferenceAngle;
    setMotorSpeed(m_def.motorSpeed);
    restoreMaxMotorForce();
}

void Box2dRevoluteJoint::setSavedMaxMotorForce(f32 torque) {
    m_def.maxMotorTorque = torque;
    if (m_joint) m_joint->SetMaxMotorTorque(torque);
}

// Changes the live joint only, until restoreMaxMotorForce or a new joint brings back the saved
// torque. Without a joint the value is dropped.
void Box2dRevoluteJoint::setMaxMotorForce(f32 torque) {
    if (m_joint) m_joint->SetMaxMotorTorque(torque);
}

f32 Box2dRevoluteJoint::maxMotorForce() const { return m_joint ? m_joint->GetMaxMotorTorque() : m_def.maxMotorTorque; }

void Box2dRevoluteJoint::restoreMaxMotorForce() {
    if (m_joint) m_joint->SetMaxMotorTorque(m_def.maxMotorTorque);
}

void Box2dRevoluteJoint::createJoint(bool configure) {
    if (m_joint || deferCreation(configure)) return;
    if (creatingForSetUp()) {
        // Bodies loaded a turn apart would spin the hinge a full turn back:
        // the reference angle takes the turn instead.
        m_savedReferenceAngle = m_def.referenceAngle;
        const Box2dBody* a = bodyAComponent();
        const Box2dBody* b = bodyBComponent();
        if (a && b) {
            // Box2D's joint angle is B's angle minus A's minus the reference. With A at -3 and B
            // at 3, d is 6, more than half a turn; a reference of 0 becomes about 6.28, and the
            // hinge starts at -0.28 instead of 6.
            const f32 d = b->b2body()->GetAngle() - a->b2body()->GetAngle();
            if (d < -halfTurn)
                m_def.referenceAngle = m_savedReferenceAngle - fullTurn;
            else if (d > halfTurn)
                m_def.referenceAngle = m_savedReferenceAngle + fullTurn;
        }
    }
    Box2dJoint::createJoint(configure);
}

void Box2dRevoluteJoint::mirror(bool horizontal, bool mirrorAnchorA, bool mirrorAnchorB, bool mirrorAngles) {
    mirrorAnchors(horizontal, mirrorAnchorA, mirrorAnchorB);
    if (mirrorAngles) {
        // Mirroring reverses the sense of rotation, so the limits swap places as well as signs:
        // -0.5 to 1.2 becomes -1.2 to 0.5. The copy is needed because lowerAngle is overwritten
        // first.
        const f32 lower = m_def.lowerAngle;
        m_def.lowerAngle = -m_def.upperAngle;
        m_def.upperAngle = -lower;
        m_def.referenceAngle = -m_def.referenceAngle;
    }
    // The changes above went into m_def alone, so a live joint has to be built again to take them
    // on.
    if (m_joint) rebuild(false);
}

void Box2dRevoluteJoint::setLowerLimit(f32 value) {
    // From stage 2 on a value that would invert the pair is ignored without notice. To go from
    // -1..0 to 0.5..1, set the upper limit first; the other order loses the 0.5.
    if (value > m_def.upperAngle && initStage() > 1) return;
    m_def.lowerAngle = value;
    // Box2D aborts on an inverted pair, which stages 0 and 1 may hold.
    if (m_joint && value <= m_def.upperAngle) m_joint->SetLimits(value, m_def.upperAngle);
}

void Box2dRevoluteJoint::setUpperLimit(f32 value) {
    // Before stage 2 the pair may be inverted for a time, since the two limits arrive one after
    // the other.
    if (m_def.lowerAngle > value && initStage() > 1) return;
    m_def.upperAngle = value;
    if (m_joint && m_def.lowerAngle <= value) m_joint->SetLimits(m_def.lowerAngle, value);
}

f32 Box2dRevoluteJoint::motorSpeed() const { return m_joint ? m_joint->GetMotorSpeed() : m_def.motorSpeed; }

// Leaves m_def alone, so the speed is temporary, and without a joint the call has no effect.
void Box2dRevoluteJoint::setMotorSpeed(f32 speed) {
    if (m_joint) m_joint->SetMotorSpeed(speed);
}

void Box2dRevoluteJoint::setSavedMotorSpeed(f32 speed) {
    m_def.motorSpeed = speed;
    setMotorSpeed(speed);
}

} // namespace TUL
