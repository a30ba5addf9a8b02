/*
 * A distance joint component described by length, frequency and damping ratio, which become the
 * limits, stiffness and damping Box2D works with. That conversion sits in one helper with two
 * users: prepareDef fills a joint definition with it, and applyToLive pushes the result into an
 * existing joint after a setter or readDef. Both paths therefore give the same joint for the same
 * values.
 */
#include "components/box2d/Box2dDistanceJoint.h"

#include <cfloat>
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

namespace {

using Box2dDistanceJointJ = Box2dDistanceJoint;
const PropertyRegistrar<Box2dDistanceJointJ::Def> box2dDistanceJointDefs{"Box2dDistanceJoint::Def"};
const PropertyRegistrar<Box2dDistanceJointJ> box2dDistanceJointProps{"Box2dDistanceJoint"};



// Rigid at 0 Hz: both limits on the length. A spring otherwise: no limits,
// Box2D's stiffness and damping for the frequency and the bodies' masses.
void settings(f32 length, f32 frequency, f32 ratio, const b2Body* a, const b2Body* b, f32& minLength, f32& maxLength,
              f32& stiffness, f32& damping) {
    // Zero and negative frequencies both take the rigid branch: length 2 at 0 Hz gives limits 2
    // and 2 without a spring.
    if (frequency > 0.0f) {
        minLength = 0.0f;
        maxLength = FLT_MAX;
        // Reads the masses of both bodies, so neither pointer may be null, and a later mass change
        // shows up only when this runs again. Two bodies of mass 2 act as mass 1; at 1 Hz the
        // stiffness is about 39.5.
        b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
    } else {
        minLength = length;
        maxLength = length;
        stiffness = 0.0f;
        damping = 0.0f;
    }
}

} // namespace

void Box2dDistanceJoint::registerProperties() {
    using D = Def;
    box2dDistanceJointDefs.field<f32>(ValueType::F32, "length", "", &D::length, 1.0f);
    box2dDistanceJointDefs.field<f32>(ValueType::F32, "frequency", "min=0 max=150 step=0.1", &D::frequency, 10.0f);
    box2dDistanceJointDefs.field<f32>(ValueType::F32, "dampingRatio", "min=0 step=0.01", &D::dampingRatio, 0.0f);
    // Unlike the Def fields above, these go through the setters, so an edit reaches a live joint
    // at once.
    box2dDistanceJointProps.rw<f32, &Box2dDistanceJointJ::length, &Box2dDistanceJointJ::setLength>(ValueType::F32, "length", "", 1.0f);
    box2dDistanceJointProps.rw<f32, &Box2dDistanceJointJ::frequency, &Box2dDistanceJointJ::setFrequency>(ValueType::F32, "frequency", "min=0 max=150 step=0.1", 10.0f);
    box2dDistanceJointProps.rw<f32, &Box2dDistanceJointJ::dampingRatio, &Box2dDistanceJointJ::setDampingRatio>(ValueType::F32, "dampingRatio", "min=0 step=0.01", 0.0f);
}

void Box2dDistanceJoint::onInitStage(const Component::Def* def, u32 stage) {
    Box2dAnchoredJointKind::onInitStage(def, stage);
    // Set after the base's stage 0, so this value stands whatever the base stored.
    if (stage == 0) m_bodyBFromOwnNode = false;
}

void Box2dDistanceJoint::release() {
    Box2dAnchoredJointKind::release();
    // The same values as the registered defaults.
    m_frequency = 10.0f;
    m_dampingRatio = 0.0f;
}

void Box2dDistanceJoint::readDef(const Component::Def* def, bool reinit) {
    // The base gets false so that the reinitialisation waits until this class's own values are
    // stored below.
    Box2dJoint::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    m_def.length = d->length;
    m_frequency = d->frequency;
    m_dampingRatio = d->dampingRatio;
    applyToLive();
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dDistanceJoint::writeDef(Component::Def* def) const {
    Box2dJoint::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->length = m_def.length;
    d->frequency = m_frequency;
    d->dampingRatio = m_dampingRatio;
}

Component::Def* Box2dDistanceJoint::createDef() const {
    // The caller receives ownership of this allocation.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dDistanceJoint::defaultDef() const {
    static const Def defaults;
    return &defaults;
}

void Box2dDistanceJoint::createJoint(bool /*configure*/) { Box2dJoint::createJoint(false); }

// The definition must be a b2DistanceJointDef whose bodies and length are already filled in, since
// the conversion reads them.
const b2JointDef* Box2dDistanceJoint::prepareDef(b2JointDef& def) {
    auto& distance = static_cast<b2DistanceJointDef&>(def);
    settings(distance.length, m_frequency, m_dampingRatio, def.bodyA, def.bodyB, distance.minLength,
             distance.maxLength, distance.stiffness, distance.damping);
    return &def;
}

void Box2dDistanceJoint::applyToLive() {
    // Without a joint the values just stay in the members until prepareDef uses them.
    if (!m_joint) return;
    f32 minLength = 0.0f, maxLength = 0.0f, stiffness = 0.0f, damping = 0.0f;
    settings(m_def.length, m_frequency, m_dampingRatio, m_joint->GetBodyA(), m_joint->GetBodyB(), minLength,
             maxLength, stiffness, damping);
    // Box2D clamps each limit against the other: open the range first.
    m_joint->SetMaxLength(FLT_MAX);
    // Going from rigid length 1 to 3, a minimum of 3 set while the maximum is still 1 would be cut
    // to 1.
    m_joint->SetMinLength(minLength);
    m_joint->SetMaxLength(maxLength);
    m_joint->SetLength(m_def.length);
    m_joint->SetStiffness(stiffness);
    m_joint->SetDamping(damping);
}

// Moves both limits of a rigid joint, but only the rest length of a spring.
void Box2dDistanceJoint::setLength(f32 length) {
    m_def.length = length;
    applyToLive();
}

// Crossing zero switches a live joint between rigid and spring.
void Box2dDistanceJoint::setFrequency(f32 hertz) {
    m_frequency = hertz;
    applyToLive();
}

// Has no effect at 0 Hz, but is kept for when the frequency is raised.
void Box2dDistanceJoint::setDampingRatio(f32 ratio) {
    m_dampingRatio = ratio;
    applyToLive();
}

} // namespace TUL
