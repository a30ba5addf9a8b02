/*
 * Turns a component definition into a b2PrismaticJoint and back. Limit and motor values go into
 * m_def, from which a joint is built, and also into the live joint when there is one. The axis is
 * held apart from m_def, in radians and physics units, and converted at the definition and
 * property edges. When createJoint configures, it either places anchor A from the stored axis or
 * measures the axis from the anchors; makeJoint comes last because it needs the finished m_def.
 */
#include "components/box2d/Box2dPrismaticJoint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/AngleUtils.h"

namespace TUL {

namespace {

using Box2dPrismaticJointP = Box2dPrismaticJoint;

const PropertyRegistrar<Box2dPrismaticJointP::Def> box2dPrismaticJointDefs{"Box2dPrismaticJoint::Def"};
const PropertyRegistrar<Box2dPrismaticJointP> box2dPrismaticJointProps{"Box2dPrismaticJoint"};

// The unit vector of v; (1, 0) when v has no direction.
b2Vec2 directionOr(const b2Vec2& v) {
    const f32 length = v.Length();
    // The negated comparison also catches NaN, which fails every ordered comparison. The second
    // test stops an infinite length, which would divide to zero or NaN.
    if (!(length >= FLT_EPSILON) || !std::isfinite(length)) return b2Vec2(1.0f, 0.0f);
    return b2Vec2(v.x / length, v.y / length);
}

} // namespace

void Box2dPrismaticJoint::registerProperties() {
    using D = Def;
    // Definition fields are plain members, so writing one touches no joint; the value arrives
    // there through readDef.
    box2dPrismaticJointDefs.field<bool>(ValueType::Bool, "limitEnabled", "", &D::limitEnabled, false);
    box2dPrismaticJointDefs.field<bool>(ValueType::Bool, "motorEnabled", "", &D::motorEnabled, true);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "lowerLimit", "max=0 step=0.01", &D::lowerLimit, 0.0f);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "upperLimit", "min=0 step=0.01", &D::upperLimit, 0.0f);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "motorSpeed", "precision=4 step=0.01", &D::motorSpeed, 0.0f);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "referenceAngle", "step=0.01 visible=false", &D::referenceAngle, 0.0f);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "axisAngle", "step=1", &D::axisAngle, 0.0f);
    box2dPrismaticJointDefs.field<f32>(ValueType::F32, "axisLength", "step=1", &D::axisLength, 0.0f);

    // The live properties go through the setters, so an edit of a limit or motor value also
    // reaches an existing joint.
    box2dPrismaticJointProps.rw<bool, &Box2dPrismaticJointP::limitEnabled, &Box2dPrismaticJointP::setLimitEnabled>(ValueType::Bool, "limitEnabled", "", false);
    box2dPrismaticJointProps.rw<bool, &Box2dPrismaticJointP::motorEnabled, &Box2dPrismaticJointP::setMotorEnabled>(ValueType::Bool, "motorEnabled", "", true);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::lowerLimit, &Box2dPrismaticJointP::setLowerLimit>(ValueType::F32, "lowerLimit", "max=0 step=0.01", 0.0f);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::upperLimit, &Box2dPrismaticJointP::setUpperLimit>(ValueType::F32, "upperLimit", "min=0 step=0.01", 0.0f);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::motorSpeed, &Box2dPrismaticJointP::setMotorSpeed>(ValueType::F32, "motorSpeed", "precision=4 step=0.01", 0.0f);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::referenceAngle, &Box2dPrismaticJointP::setReferenceAngle>(ValueType::F32, "referenceAngle",
                                                               "step=0.01 visible=false", 0.0f);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::axisAngle, &Box2dPrismaticJointP::setAxisAngle>(ValueType::F32, "axisAngle", "step=1", 0.0f);
    box2dPrismaticJointProps.rw<f32, &Box2dPrismaticJointP::axisLength, &Box2dPrismaticJointP::setAxisLength>(ValueType::F32, "axisLength", "step=1", 0.0f);
    box2dPrismaticJointProps.ro<f32, &Box2dPrismaticJointP::jointTranslation>(ValueType::F32, "jointTranslation");
    box2dPrismaticJointProps.ro<f32, &Box2dPrismaticJointP::motorForce>(ValueType::F32, "motorForce");
}

void Box2dPrismaticJoint::release() {
    Box2dMotorJointKind::release();
    // Length 0 means that no axis is stored. Clearing it makes a reused component measure its own
    // axis instead of inheriting the old one.
    m_axisAngle = 0.0f;
    m_axisLength = 0.0f;
}

void Box2dPrismaticJoint::readDef(const Component::Def* def, bool reinit) {
    // The base is told not to reinitialise, so that stage 1 runs once, at the end, when the fields
    // below are filled in as well.
    Box2dJoint::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    setLimitEnabled(d->limitEnabled);
    setMotorEnabled(d->motorEnabled);
    setLowerLimit(d->lowerLimit);
    setUpperLimit(d->upperLimit);
    setMotorSpeed(d->motorSpeed);
    m_def.referenceAngle = d->referenceAngle;
    // Definitions hold degrees and game units. An axisAngle of 90 becomes about 1.5708 here, and
    // writeDef converts it back.
    m_axisAngle = d->axisAngle * radiansPerDegree;
    m_axisLength = d->axisLength * Box2dManager::physicsScale();
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPrismaticJoint::writeDef(Component::Def* def) const {
    Box2dJoint::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->limitEnabled = limitEnabled();
    d->motorEnabled = motorEnabled();
    d->lowerLimit = lowerLimit();
    d->upperLimit = upperLimit();
    d->motorSpeed = motorSpeed();
    d->referenceAngle = m_def.referenceAngle;
    d->axisAngle = m_axisAngle * degreesPerRadian;
    d->axisLength = m_axisLength * Box2dManager::inversePhysicsScale();
}

Component::Def* Box2dPrismaticJoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPrismaticJoint::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

void Box2dPrismaticJoint::beforeSave() {
    const Box2dBody* a = bodyAComponent();
    const Box2dBody* b = bodyBComponent();
    if (a && b) {
        // Anchor A is carried through the world into body B's frame, where its distance from
        // anchor B is the present axis length. If it lies at (3, 4) from anchor B, the length
        // becomes 5. The stored angle is not touched, and with either body missing the old length
        // stays.
        const b2Vec2 worldA = b2Mul(a->b2body()->GetTransform(), m_def.localAnchorA);
        m_axisLength = (b2MulT(b->b2body()->GetTransform(), worldA) - m_def.localAnchorB).Length();
    }
    restoreMaxMotorForce();
}

// Changes both the stored force and the live one. setMaxMotorForce alone changes just the live
// joint, which is why restoreMaxMotorForce can return to the stored value.
void Box2dPrismaticJoint::setSavedMaxMotorForce(f32 force) {
    m_def.maxMotorForce = force;
    setMaxMotorForce(force);
}

void Box2dPrismaticJoint::setMaxMotorForce(f32 force) {
    if (m_joint) m_joint->SetMaxMotorForce(force);
}

// The live value may differ from the stored one after setMaxMotorForce; without a joint the stored
// one is the answer.
f32 Box2dPrismaticJoint::maxMotorForce() const { return m_joint ? m_joint->GetMaxMotorForce() : m_def.maxMotorForce; }

f32 Box2dPrismaticJoint::axisLength() const { return m_axisLength * Box2dManager::inversePhysicsScale(); }

void Box2dPrismaticJoint::setAxisLength(f32 length) { m_axisLength = length * Box2dManager::physicsScale(); }

void Box2dPrismaticJoint::axisFromAnchorA(const b2Vec2& worldAnchorA) {
    const Box2dBody* b = bodyBComponent();
    // The axis is kept in body B's frame so that it turns with the body. Without a body B the
    // point is used as given.
    const b2Vec2 local = b ? b2MulT(b->b2body()->GetTransform(), worldAnchorA) : worldAnchorA;
    const b2Vec2 v = local - m_def.localAnchorB;
    const f32 length = v.Length();
    if (!(length >= FLT_EPSILON) || !std::isfinite(length)) {
        // Anchors on one point have no direction.
        m_axisLength = std::isfinite(length) ? length : 0.0f;
        m_axisAngle = 0.0f;
        return;
    }
    m_axisLength = length;
    // The angle counts from body B's x axis, because placeAnchorA rebuilds the vector as length
    // times (cos, sin). Dividing by the length first hands signedAngle a unit vector.
    m_axisAngle = signedAngle(V2f(v.x / length, v.y / length));
}

void Box2dPrismaticJoint::createJoint(bool configure) {
    // An existing joint is never built a second time, so repeated calls do no harm; a deferred
    // creation also ends here.
    if (m_joint || deferCreation(configure)) return;
    // A slider always has a counterpart: the world's static body.
    if (!resolveBodiesForCreation(true)) return;
    if (configure) {
        configureAnchors();
        const b2Transform& a = bodyAComponent()->b2body()->GetTransform();
        const b2Transform& b = bodyBComponent()->b2body()->GetTransform();
        // The bodies' present difference in angle becomes the rest pose the slider holds. With A
        // at 0.2 and B at 0.5 radians it is 0.3, and the joint starts without a twist.
        m_def.referenceAngle = bodyBComponent()->b2body()->GetAngle() - bodyAComponent()->b2body()->GetAngle();
        TemplateManager& templates = TemplateManager::instance();
        TemplateInstanceRecord* record = templates.getInstanceInfo(this);
        bool anchorAOverridden = false;
        if (record) {
            // Anchor A is always derived: it never counts as a change.
            const PropertyBase* anchorProperty = PropertyManager::instance().findProperty("Box2dJoint::Def", "anchorA");
            // erase returns how many entries it removed, so this both drops the mark and remembers
            // that it was there. An instance with its own anchor A can't rely on the stored axis
            // and has it measured again below.
            anchorAOverridden = record->overrides.erase(anchorProperty) != 0;
        }
        // Written as a negation so that a NaN length is measured too, along with zero and negative
        // ones.
        if (!(m_axisLength > 0.0f) || anchorAOverridden)
            measureAxis(a, b, record != nullptr);
        else
            placeAnchorA(a, b);
    }
    makeJoint();
}

void Box2dPrismaticJoint::measureAxis(const b2Transform& a, const b2Transform& b, bool fromTemplate) {
    // Both anchors are compared in body A's frame, as Box2D wants localAxisA there. This axis runs
    // from anchor A to anchor B, opposite to the stored one, which runs from B to A in body B's
    // frame.
    const b2Vec2 anchorBInA = b2MulT(a, b2Mul(b, m_def.localAnchorB));
    m_def.localAxisA = directionOr(anchorBInA - m_def.localAnchorA);
    axisFromAnchorA(b2Mul(a, m_def.localAnchorA));
    const f32 length = axisLength();
    const f32 angle = axisAngle();
    // The kept definition takes the converted values, in game units and degrees, so reading it
    // again gives the same axis.
    if (auto* kept = static_cast<Def*>(ownDef())) {
        kept->axisLength = length;
        kept->axisAngle = angle;
    }
    if (!fromTemplate) return;
    TemplateManager& templates = TemplateManager::instance();
    TemplateInstanceRecord* record = templates.getInstanceInfo(this);
    // The cast to ComponentTemplate is made just for kind 0; any other record ends the method
    // without touching a template.
    auto* templ = record && record->templ && record->templ->kind == 0 ? static_cast<ComponentTemplate*>(record->templ)
                                                                       : nullptr;
    // The template applied itself only to a component of its own type.
    auto* templDef = templ ? static_cast<Def*>(templ->def) : nullptr;
    if (!templDef) return;
    PropertyManager& properties = PropertyManager::instance();
    const PropertyBase* lengthProperty = properties.findProperty("Box2dPrismaticJoint::Def", "axisLength");
    const PropertyBase* angleProperty = properties.findProperty("Box2dPrismaticJoint::Def", "axisAngle");
    if (templDef->axisLength == 0.0f) {
        // The template had no axis yet: it takes this one.
        templDef->axisLength = length;
        templDef->axisAngle = angle;
        const TemplateBase* base = templ;
        // The template may itself be an instance of another template. Its new axis is then marked
        // as its own, or it would not count as differing from its base.
        if (templates.getInstanceInfo(base)) {
            templates.setOverridden(base, lengthProperty, true);
            templates.setOverridden(base, angleProperty, true);
        }
        return;
    }
    // The tolerance absorbs rounding from the unit conversions. Against a template length of 10, a
    // measured 10.0005 is not marked, while 10.01 is.
    if (std::fabs(length - templDef->axisLength) > templateTolerance)
        templates.setOverridden(this, lengthProperty, true);
    if (std::fabs(angle - templDef->axisAngle) > templateTolerance)
        templates.setOverridden(this, angleProperty, true);
}

void Box2dPrismaticJoint::placeAnchorA(const b2Transform& a, const b2Transform& b) {
    const b2Vec2 v(m_axisLength * std::cos(m_axisAngle), m_axisLength * std::sin(m_axisAngle));
    // The point goes through body B's full transform, but the axis below is only rotated, since a
    // direction must not pick up the bodies' positions. With both bodies at the origin unrotated,
    // anchor B at (0, 0), length 2 and angle 0, anchor A lands at (2, 0) and the sliding axis is
    // (-1, 0).
    m_def.localAnchorA = b2MulT(a, b2Mul(b, m_def.localAnchorB + v));
    const b2Vec2 axis = b2MulT(a.q, b2Mul(b.q, v));
    m_def.localAxisA = directionOr(-axis);
}

void Box2dPrismaticJoint::mirror(bool horizontal, bool mirrorAnchorA, bool /*mirrorAnchorB*/, bool /*mirrorAngles*/) {
    // Anchor B is mirrored whatever the caller passes; only anchor A is optional.
    mirrorAnchors(horizontal, mirrorAnchorA, true);
    mirrorVector(m_def.localAxisA, horizontal);
    // Box2D takes the anchors and the axis when a joint is created and offers no setters for them,
    // so a live joint has to be built again.
    if (m_joint) rebuild(false);
}

void Box2dPrismaticJoint::setLowerLimit(f32 value) {
    // Stored first, so a joint created later starts with this limit even if there is none now.
    m_def.lowerTranslation = value;
    // An inverted pair is refused there: the live joint keeps its limits.
    if (m_joint) setLimits(value, m_joint->GetUpperLimit());
}

void Box2dPrismaticJoint::setUpperLimit(f32 value) {
    m_def.upperTranslation = value;
    if (m_joint) setLimits(m_joint->GetLowerLimit(), value);
}

void Box2dPrismaticJoint::setMotorSpeed(f32 speed) {
    m_def.motorSpeed = speed;
    if (m_joint) m_joint->SetMotorSpeed(speed);
}

} // namespace TUL
