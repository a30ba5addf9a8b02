/*
 * Steers a simulated node toward the angle or offset its keyframes ask for, by setting motor
 * limits and speeds instead of moving the node. bindPhysics finds the joint and body at stage 2,
 * and stage 4 takes the posture target, which needs that joint. Afterwards update picks the source
 * of the target (held posture, remote record, joint position or track) and passes blend weights to
 * applyBlend. From there driveRevolute sets a hinge's motor limit and returns the remaining angle,
 * which driveSpeed turns into a motor speed. A held posture lives in startPose, the record that
 * remote control and the posture setters share.
 */
#include "components/animation/PhysicsAnimator.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/MotionSupport.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "resources/AnimationManager.h"
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PhysicsAnimator, UpdatePhase::FixedLogic)

namespace {

constexpr f32 epsilon = 1.1920929e-7f;
// Seconds in one drive step before time scaling. It turns acceleration into a speed gain: 1000
// gives about 5.56 per step at time scale 1.
constexpr f32 physicsAnimatorFixedStep = 1.0f / 180.0f;

// Box2D checks no motor value: NaN spreads through the island and a
// negative limit pushes one way at full force.
f32 soundLimit(f32 limit) { return std::isfinite(limit) && limit > 0.0f ? limit : 0.0f; }
// A negative speed passes through, because its sign is the motor's direction; only NaN and
// infinity become 0.
f32 soundSpeed(f32 speed) { return std::isfinite(speed) ? speed : 0.0f; }

// NaN fails both comparisons and yields 0, so a broken angle gives no direction.
f32 physicsAnimatorSignOf(f32 v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The live component of the handle while it belongs to the node; null
// otherwise.
Component* liveOn(PoolHandle handle, const Node* node) {
    // Serial 0 is the empty handle bindPhysics starts from. applyBlend uses the same test to tell
    // "never had a joint" from "lost its joint".
    if (handle.serial() == 0) return nullptr;
    Component* component = ComponentManager::getComponent(handle);
    if (!component || component->state() == 0 || component->getNode() != node) return nullptr;
    return component;
}

} // namespace

// The tunables are registered for the Def and again for the live component. Their defaults also
// stand as initialisers in the header, so a changed default has to be changed in all these places.
void PhysicsAnimator::registerProperties() {
    using P = PhysicsAnimator;
    const PropertyRegistrar<Def> defs{"PhysicsAnimator::Def"};
    defs.field<V2f>(ValueType::Vec2f, "swayFactor", "", &Def::swayFactor, V2f(0.2f, 0.0f));
    defs.field<f32>(ValueType::F32, "acceleration", "visible=false", &Def::acceleration, 1000.0f);
    defs.field<f32>(ValueType::F32, "maxVelocity", "", &Def::maxVelocity, 10.0f);
    defs.field<f32>(ValueType::F32, "breakExponent", "", &Def::breakExponent, 1.0f);
    defs.field<f32>(ValueType::F32, "breakAngle", "", &Def::breakAngle, 1.0f);
    defs.field<i32>(ValueType::ForceAdaption, "forceAdaption", "visible=false", &Def::forceAdaption, AdaptInertia);
    defs.field<f32>(ValueType::F32, "postureTarget", "visible=false", &Def::postureTarget, 0.0f);
    defs.field<bool>(ValueType::Bool, "animateJoint", "", &Def::animateJoint, true);
    defs.field<bool>(ValueType::Bool, "preservePosture", "", &Def::preservePosture, false);

    const PropertyRegistrar<P> own{"PhysicsAnimator"};
    own.field<V2f>(ValueType::Vec2f, "swayFactor", "", &P::swayFactor, V2f(0.2f, 0.0f));
    own.field<f32>(ValueType::F32, "acceleration", "visible=false", &P::acceleration, 1000.0f);
    own.field<f32>(ValueType::F32, "maxVelocity", "", &P::maxVelocity, 10.0f);
    own.field<f32>(ValueType::F32, "breakExponent", "", &P::breakExponent, 1.0f);
    own.field<f32>(ValueType::F32, "breakAngle", "", &P::breakAngle, 1.0f);
    own.field<i32>(ValueType::ForceAdaption, "forceAdaption", "visible=false", &P::forceAdaption, AdaptInertia);
    own.field<f32>(ValueType::F32, "postureTarget", "visible=false", &P::postureTarget, 0.0f);
    own.field<bool>(ValueType::Bool, "animateJoint", "", &P::animateJoint, true);
    // Goes through the setter because the flag alone does nothing: keepPosture must also take or
    // give back remote control.
    own.rw<bool, &P::isKeepingPosture, &P::setPreservePosture>(ValueType::Bool, "preservePosture", "", false);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<P, f32, &P::setSwayFallOff>(ValueType::F32, "PhysicsAnimator", "swayFallOff",
                                                                   "", true));
    pm.registerProperty(
        new WoProperty<P, f32, &P::setSwayAngle>(ValueType::F32, "PhysicsAnimator", "swayAngle", "", true));
    // The property kind appends " readonly=true " to the hint itself.
    own.ro<f32, &P::modelInertia>(ValueType::F32, "modelInertia", "visible=false");
    own.ro<f32, &P::lastDelta>(ValueType::F32, "lastDelta", "visible=false");
    pm.registerProperty(
        new CallbackProperty<P, &P::takePostureTargetSnapshot>("PhysicsAnimator", "updatePostureTarget", "visible=false"));
}

void PhysicsAnimator::onInitStage(const Component::Def* def, u32 stage) {
    // The base runs first: its stage 0 resets the state that the kind is then written over, and
    // its stage 1 needs that kind to choose the default keyframe.
    NodeAnimator::onInitStage(def, stage);
    if (stage == 0) {
        m_joint = PoolHandle();
        m_body = PoolHandle();
        m_flipRoot = PoolHandle();
        postureTaken = false;
        preservingPosture = false;
        mirrorTargets = true;
        kind = AnimationType::Physics;
        lastSpeed = 0.0f;
        m_modelInertia = 0.0f;
        m_lastDelta = 0.0f;
        postureWorldAngle = noWorldAngle;
    } else if (stage == 2) {
        bindPhysics();
    } else if (stage == 4) {
        // Needs the joint bound at stage 2, and initPostureTarget itself refuses to read the joint
        // before stage 4.
        initPostureTarget();
        // If the flag was set before a joint was bound, keepPosture could only note it. Calling it
        // again with the same value now takes remote control and fills the held record.
        keepPosture(preservingPosture);
        if (Box2dBody* own = body()) {
            const V2f centre = Box2dManager::centerOfMass(m_node);
            // Grows with the distance from pivot to centre of mass: 2 units away with mass 3 gives
            // (2 + 1) * 3 = 9. The added 1 keeps the result above 0 when the pivot lies on the
            // centre. It is computed once here, so a later change of mass isn't followed.
            m_modelInertia = (glm::length(m_node->pivotWorldPosition() - centre) + 1.0f) * own->modelMass();
        }
        connectEditEvents();
    }
}

void PhysicsAnimator::bindPhysics() {
    // Cleared first so that a failed search leaves an empty handle, not an old one. An empty joint
    // handle sends applyBlend to body torque; a stale one would make it leave the body alone.
    m_joint = PoolHandle();
    m_body = PoolHandle();
    if (!m_node) return;
    if (animateJoint) {
        const u32 jointType = Box2dJoint::s_componentType.id;
        if (Component* found = m_node->findComponent(static_cast<u16>(jointType), true, Symbol("animation"), true, false))
            m_joint = found->handle();
    }
    if (Component* own = m_node->getComponent(static_cast<u16>(Box2dBody::s_componentType.id)))
        m_body = own->handle();
    Box2dJoint* bound = joint();
    if (bound && m_node->parent()) {
        Node* root = m_node->root();
        Event* flipped = EventManager::instance().getNodeEvent(root, "flipped");
        // Binding can run again on the same component; without this test onFlipped would be
        // connected twice.
        if (flipped && !flipped->isConnected(this)) {
            flipped->connect(static_cast<void*>(this),
                             [](void* self, void*) { static_cast<PhysicsAnimator*>(self)->onFlipped(); });
            EventManager::instance().addListener(this, flipped);
        }
    }
    // A slider moves along a line, so its force scales with mass and not with the angular model
    // inertia. This replaces the value read from the Def, and writeDef stores the replacement.
    if (bound && bound->getType() == &Box2dPrismaticJoint::s_componentType) forceAdaption = AdaptMass;
}

void PhysicsAnimator::connectEditEvents() {
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    Event* rotation = events.getNodeEvent(m_node, "onRotationEdited");
    if (rotation && !rotation->isConnected(this)) {
        rotation->connect(static_cast<void*>(this), [](void* self, void* payload) {
            if (payload) static_cast<PhysicsAnimator*>(self)->onRotationEdited(*static_cast<const f32*>(payload));
        });
        events.addListener(this, rotation);
    }
    Event* reference = events.getNodeEvent(m_node, "onReferenceAngleEdited");
    if (reference && !reference->isConnected(this)) {
        reference->connect(static_cast<void*>(this), [](void* self, void* payload) {
            if (payload)
                static_cast<PhysicsAnimator*>(self)->onReferenceAngleEdited(*static_cast<const f32*>(payload));
        });
        events.addListener(this, reference);
    }
}

void PhysicsAnimator::release() {
    // Emptied before the base releases, so joint() and body() already answer null during that
    // call.
    m_joint = PoolHandle();
    m_body = PoolHandle();
    NodeAnimator::release();
}

// The cast relies on bindPhysics storing only what a search by the joint type id returned.
Box2dJoint* PhysicsAnimator::joint() const { return static_cast<Box2dJoint*>(liveOn(m_joint, m_node)); }

Box2dBody* PhysicsAnimator::body() const { return static_cast<Box2dBody*>(liveOn(m_body, m_node)); }

bool PhysicsAnimator::isRevolute(const Box2dJoint& j) const {
    // Compares the exact type: a component type derived from the hinge would not count as one.
    return j.getType() == &Box2dRevoluteJoint::s_componentType;
}

f32 PhysicsAnimator::adaptionFactor(const Box2dBody& b) const {
    if (forceAdaption == AdaptMass) return b.modelMass();
    if (forceAdaption == AdaptInertia) return m_modelInertia;
    return 1.0f;
}

void PhysicsAnimator::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise; that happens once at the end, after the fields below
    // are read.
    NodeAnimator::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    swayFactor = d->swayFactor;
    // No number here dropped the motor's limit or zeroed its speed without
    // a word; below 0 a limit turns the joint away from its keyframe, and
    // an endless exponent brakes it to a stop short of it.
    const Def defaults{};
    acceleration = DataChecks::atLeast(this, "acceleration", d->acceleration, 0.0f, defaults.acceleration);
    maxVelocity = DataChecks::atLeast(this, "maxVelocity", d->maxVelocity, 0.0f, defaults.maxVelocity);
    breakExponent = DataChecks::finite(this, "breakExponent", d->breakExponent, defaults.breakExponent);
    // Taken unchecked because 0 and below have a meaning: driveSpeed then doesn't brake.
    breakAngle = d->breakAngle;
    forceAdaption = d->forceAdaption;
    postureTarget = d->postureTarget;
    animateJoint = d->animateJoint;
    // Comes after postureTarget is read, since with a live joint it copies that target into the
    // held record.
    keepPosture(d->preservePosture);
    if (reinit) onInitStage(nullptr, 1);
}

void PhysicsAnimator::writeDef(Component::Def* def) const {
    if (!def) return;
    NodeAnimator::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->swayFactor = swayFactor;
    d->acceleration = acceleration;
    d->maxVelocity = maxVelocity;
    d->breakExponent = breakExponent;
    d->breakAngle = breakAngle;
    d->forceAdaption = forceAdaption;
    d->postureTarget = postureTarget;
    d->animateJoint = animateJoint;
    d->preservePosture = preservingPosture;
}

Component::Def* PhysicsAnimator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PhysicsAnimator::defaultDef() const {
    // One instance is built on the first call and shared by all callers, so none of them may free
    // or change it.
    static const Def* defaults = new Def();
    return defaults;
}

f32 PhysicsAnimator::toLocalAngle(f32 a) const {
    if (!mirrorTargets || !m_node) return a;
    const V2f s = m_node->scale();
    // With a joint the target is relative, so mirroring on either axis just flips its sign: 0.5
    // becomes -0.5.
    if (joint()) return s.x < 0.0f || s.y < 0.0f ? -a : a;
    // Without a joint the angle is the body's own. A vertical flip maps 0.5 to pi - 0.5, about
    // 2.64. This axis is tested first and so wins when both are negative. The result may lie
    // outside the wrapped range; applyBlend wraps the differences it forms.
    if (s.y < 0.0f) return Math::pi - a;
    if (s.x < 0.0f) return wrapAngle(-a);
    return a;
}

void PhysicsAnimator::keepPosture(bool keep) {
    if (keep) {
        if (!postureTaken) initPostureTarget();
        // Without a joint only the flag is kept; stage 4 calls again once binding is done.
        if (joint() && postureTaken) {
            if (Animation::Keyframe* held = setRemoteControlled(true, true)) held->setTarget(postureTarget);
        }
    } else if (preservingPosture) {
        // Reached only when a posture was really held. Switching off something that was never on
        // must not restart the track.
        setRemoteControlled(false, false);
        postureWorldAngle = noWorldAngle;
    }
    // Written last because the branch above tests the old value.
    preservingPosture = keep;
}

void PhysicsAnimator::takePostureTargetSnapshot() {
    if (Box2dJoint* j = joint()) setPostureTarget(j->jointPosition());
}

void PhysicsAnimator::setPostureTarget(f32 angle) {
    postureTarget = angle;
    // The held pose is applied from startPose; changing the field alone would be stored but would
    // not move the limb.
    startPose.setTarget(angle);
}

void PhysicsAnimator::restorePostureTarget() {
    if (postureTaken) setPostureTarget(postureTarget);
}

void PhysicsAnimator::initPostureTarget() {
    // The stored target wins: reading the joint here would replace the posture that belongs to the
    // saved node.
    if (m_node && m_node->isStoredInSavegame()) {
        postureTaken = true;
        return;
    }
    Box2dJoint* j = joint();
    // Returns without marking the posture taken, so a later call can still take it.
    if (!j || initStage() < 4) return;
    const f32 a = wrapAngle(j->jointPosition());
    postureTaken = true;
    postureTarget = a;
    // An angle of practically 0 is not written on to the Def or the template.
    if (!(std::fabs(a) > epsilon)) return;
    if (auto* kept = static_cast<Def*>(ownDef())) kept->postureTarget = a;
    TemplateManager& templates = TemplateManager::instance();
    if (!templates.getInstanceInfo(m_node)) return;
    PropertyManager& properties = PropertyManager::instance();
    const PropertyBase* rotation = properties.findProperty("Node::Def", "rotation");
    const PropertyBase* position = properties.findProperty("Node::Def", "position");
    // A node moved or turned away from its template has an angle of its own, so the value is
    // marked as this instance's override. Otherwise the angle follows from the template's
    // placement and is written into the template's definition below.
    if (templates.isOverridden(m_node, rotation) || templates.isOverridden(m_node, position)) {
        if (const PropertyBase* own = properties.findProperty("PhysicsAnimator::Def", "postureTarget"))
            templates.setOverridden(this, own, true);
        return;
    }
    TemplateInstanceRecord* record = templates.getInstanceInfo(this);
    auto* templ = record && record->templ && record->templ->kind == 0 ? static_cast<ComponentTemplate*>(record->templ)
                                                                       : nullptr;
    // A template applies itself only to a component of its own type.
    if (templ && templ->def && templ->typeName == FixedSymbol("PhysicsAnimator"))
        static_cast<Def*>(templ->def)->postureTarget = a;
}

void PhysicsAnimator::update(u32 phase) {
    if (!body()) return;
    // Tested before remote control, because a held posture is itself remote controlled and would
    // skip the world angle step.
    if (preservingPosture) {
        Box2dJoint* j = joint();
        // Turns the world angle into a joint angle: with 1.0 wanted, the other body at 0.3, a
        // reference of 0.2 and no offset, the target is 0.5. It is recomputed each step because
        // the other body may turn.
        if (postureWorldAngle != noWorldAngle && j && isRevolute(*j)) {
            const auto* hinge = static_cast<const Box2dRevoluteJoint*>(j);
            const Box2dBody* own = body();
            const Box2dBody* other = j->otherBody(own);
            const f32 otherAngle = other ? wrapAngle(other->angle()) : 0.0f;
            // applyBlend mirrors the target again when it reads the record. Mirroring it here
            // first cancels that out, so the world angle holds on a flipped node.
            startPose.setTarget(toLocalAngle(wrapAngle(postureWorldAngle - otherAngle - hinge->referenceAngle() -
                                                       hinge->visualiseAngleOffset)));
        }
        applyBlend(1.0f, 0.0f);
        return;
    }
    if (isRemoteControlled()) {
        applyBlend(1.0f, 0.0f);
        return;
    }
    Animation* track = animation();
    if (!track) {
        if (Box2dJoint* j = joint()) {
            startPose.setTarget(j->jointPosition());
            applyBlend(1.0f, 0.0f);
        }
        return;
    }
    // With zero weights a hinge goes limp while a next keyframe exists, since its blended torque
    // and speed factors are 0. On the last keyframe applyBlend ignores the weights, and the end
    // pose is held at full factors.
    if ((playbackState == Stopped || playbackState == Paused) && !track->keyframes.empty()) {
        applyBlend(0.0f, 0.0f);
        return;
    }
    NodeAnimator::update(phase);
}

void PhysicsAnimator::seek(f32 seconds) {
    Animation* track = animation();
    if (track && track->keyframes.empty()) {
        if (Box2dJoint* j = joint()) {
            startPose.setTarget(j->jointPosition());
            applyBlend(1.0f, 0.0f);
            return;
        }
    }
    NodeAnimator::seek(seconds);
}

void PhysicsAnimator::capturePose(Animation::Keyframe& out) {
    Box2dBody* own = body();
    Box2dJoint* j = own ? joint() : nullptr;
    Animation* track = animation();
    const Animation::Keyframe* first = track && !track->keyframes.empty() ? &track->keyframes.front() : nullptr;
    if (!own) {
        // Nothing physical to read: the node's own rotation, and the first
        // keyframe's factors.
        out.setTarget(toLocalAngle(m_node ? m_node->rotation() : 0.0f));
        if (first) {
            out.setMaxTorqueFactor(first->maxTorqueFactor());
            out.setMaxVelocityFactor(first->maxVelocityFactor());
            out.setAccelerationFactor(first->accelerationFactor());
        }
        return;
    }
    out.setTarget(j ? j->jointPosition() : toLocalAngle(own->angle()));
    // Without keyframes the record keeps the factors it already had.
    if (!first) return;
    // A first keyframe at frame 0 leaves no stretch leading up to it, so its own factors apply at
    // once.
    if (!j || first->index <= 0) {
        out.setMaxTorqueFactor(first->maxTorqueFactor());
        out.setMaxVelocityFactor(first->maxVelocityFactor());
        out.setAccelerationFactor(first->accelerationFactor());
        return;
    }
    // The way to the first keyframe starts with the torque the joint has.
    const f32 full = j->savedMaxMotorForce() * adaptionFactor(*own);
    // Reverses the limit formula of driveRevolute: a full force of 200 and a present limit of 50
    // give 0.25. A full force near 0 gives 1 and avoids the division.
    out.setMaxTorqueFactor(full <= epsilon ? 1.0f : j->maxMotorForce() / full);
}

void PhysicsAnimator::applyBlend(f32 wCur, f32 wNext) {
    Box2dBody* own = body();
    if (!own) return;
    Box2dJoint* j = joint();
    // A joint gone since binding: the torn-off limb is left alone.
    if (!j && m_joint.serial() != 0) return;

    // Sleeping bodies are left alone because Box2D wakes a joint's bodies when its motor values
    // change, and an idle limb would never come to rest. Under editor control the pose must be
    // applied regardless.
    if (playbackState != Editor) {
        if (j) {
            if (b2Joint* live = j->joint()) {
                const b2Body* a = live->GetBodyA();
                const b2Body* b = live->GetBodyB();
                if ((a->GetType() == b2_staticBody || !a->IsAwake()) && !b->IsAwake()) return;
            }
        } else if (!own->awake()) {
            return;
        }
    }

    const Animation::Keyframe& c = *currentKeyframe();
    const Animation::Keyframe* n = nullptr;
    if (Animation* track = animation()) {
        const i32 last = static_cast<i32>(track->keyframes.size()) - 1;
        // For an empty track last is -1, so no next keyframe is sought. An index of -1 with
        // keyframes present blends from the start pose toward the first one.
        if (currentIndex < last) n = nextKeyframe();
    }
    const bool angular = !j || isRevolute(*j);
    f32 target;
    f32 v;
    f32 d;
    if (n) {
        if (angular) {
            // Blends along the shorter arc: from 3.0 to -3.0 the difference -6.0 wraps to about
            // 0.28, so halfway is 3.14 and not 0. Only wNext is used, and with weight 0 the
            // current target remains.
            const f32 l = toLocalAngle(c.target());
            target = l + wNext * wrapAngle(toLocalAngle(n->target()) - l);
        } else {
            target = wCur * c.target() + wNext * n->target();
        }
        v = wCur * c.maxVelocityFactor() + wNext * n->maxVelocityFactor();
        d = wCur * c.maxTorqueFactor() + wNext * n->maxTorqueFactor();
    } else {
        target = angular ? toLocalAngle(c.target()) : c.target();
        v = c.maxVelocityFactor();
        d = c.maxTorqueFactor();
    }

    const f32 adaption = adaptionFactor(*own);
    if (!j) {
        EditorView& editor = EditorView::current();
        // While the animation tool drags this very body, its pin joint is driven like a hinge in
        // place of the body torque below.
        Box2dRevoluteJoint* pin = editor.isAnimationToolCurrent() ? editor.pinJoint() : nullptr;
        if (pin && pin->joint() && editor.dragTarget() == own) {
            d = std::max(d, 10.0f);
            const f32 delta = driveRevolute(*pin, target, d, adaption);
            driveSpeed(*pin, delta, v, c);
            return;
        }
        const f32 g = playbackState == Editor ? editor.animationRootTorque() : c.maxTorqueFactor();
        // The angle error minus a damping share of the spin, so the torque eases off, or reverses,
        // before a fast body passes its target.
        const f32 e = wrapAngle(target - own->angle()) - AnimationManager::torqueDampingFactor() * own->angularVelocity();
        // Clamping before multiplying makes g the greatest torque: an error term of 0.5 with
        // adaption 4 gives 2, is cut to 1 and yields g.
        own->applyTorque(std::clamp(e * adaption, -1.0f, 1.0f) * g, false);
        return;
    }

    if (!j->motorEnabled()) return;
    // std::clamp requires its upper bound not to be below the lower one. If the limits are
    // reversed, the target becomes the lower limit.
    if (j->limitEnabled()) target = std::clamp(target, j->lowerLimit(), std::max(j->lowerLimit(), j->upperLimit()));
    f32 delta;
    if (isRevolute(*j)) {
        delta = driveRevolute(*j, target, d, adaption);
    } else {
        const f32 worldScaleX = m_node ? m_node->worldScale().x : 1.0f;
        // Keyframe offsets are in the node's unscaled units: target 2 at world scale 1.5 means 3,
        // so a joint at 1 has 2 left to go.
        delta = target * worldScaleX - j->jointPosition();
        const f32 mass = forceAdaption != AdaptNone ? own->modelMass() : 1.0f;
        j->setMaxMotorForce(soundLimit(j->savedMaxMotorForce() * c.maxTorqueFactor() * mass));
    }
    driveSpeed(*j, delta, v, c);
}

f32 PhysicsAnimator::driveRevolute(Box2dJoint& j, f32 target, f32 d, f32 adaption) {
    const f32 a = wrapAngle(j.jointPosition());
    f32 delta = wrapAngle(target - a);
    // The shorter way may lead through the gap outside the limits. At 2.5 with limits -2.8 and
    // 2.8, target -2.5 is 1.28 ahead but past both limits (0.3 and 0.98 away), so delta becomes
    // -5.0 and the limb returns through the middle. If just one limit is crossed, the turn is
    // reversed when that limit is farther away than the other.
    if (j.limitEnabled()) {
        const f32 lo = wrapAngle(j.lowerLimit() - a);
        const f32 hi = wrapAngle(j.upperLimit() - a);
        const bool crossLower = (delta < 0.0f && lo < 0.0f && delta < lo) || (delta > 0.0f && lo > 0.0f && delta >= lo);
        const bool crossUpper = (delta < 0.0f && hi < 0.0f && hi >= delta) || (delta > 0.0f && hi > 0.0f && delta > hi);
        const bool goRound = (crossLower && crossUpper) ||
                             (crossLower && !crossUpper && std::fabs(lo) > std::fabs(hi)) ||
                             (crossUpper && !crossLower && std::fabs(hi) > std::fabs(lo));
        if (goRound) delta += delta < 0.0f ? Math::twoPi : -Math::twoPi;
    }
    f32 limit = j.savedMaxMotorForce() * d * adaption;
    // Weakens the motor near the target so the limb can sway: y is the share of force left at the
    // target, x the angle from which full force applies. With x 0.2, y 0.5 and 0.1 to go, the
    // share is 0.5 + 0.5 * 0.5 = 0.75. The default y of 0 switches this off.
    if (swayFactor.y > 0.0f && swayFactor.y < 1.0f) {
        f32 r = 1.0f;
        if (swayFactor.x != 0.0f) r = std::clamp(std::fabs(delta) / swayFactor.x, 0.0f, 1.0f);
        // Written as a negated test to catch NaN, which std::clamp lets through.
        if (!(r >= 0.0f)) r = 0.0f;
        limit *= swayFactor.y + (1.0f - swayFactor.y) * r;
    }
    j.setMaxMotorForce(soundLimit(limit));
    return delta;
}

void PhysicsAnimator::driveSpeed(Box2dJoint& j, f32 delta, f32 v, const Animation::Keyframe& c) {
    m_lastDelta = delta;
    const f32 s = physicsAnimatorSignOf(delta);
    const f32 dt = static_cast<f32>(MotionClock::engine().effectiveTimeScale()) * physicsAnimatorFixedStep;
    f32 vmax = v * maxVelocity;
    // No faster than reaches the target within one step: 0.01 left at time scale 1 allows 1.8.
    // With time stopped there is no step to divide by.
    if (dt > 0.0f) vmax = std::min(vmax, std::fabs(delta) / dt);
    // Limits the gain in speed only; slowing down to a lower vmax takes effect at once. lastSpeed
    // is signed, so a reversal first works against it: from 5 toward the other side, a gain of
    // 5.56 leaves 0.56.
    if (std::fabs(lastSpeed) <= vmax)
        vmax = std::min(vmax, std::fabs(s * acceleration * c.accelerationFactor() * dt + lastSpeed));
    const f32 speed = soundSpeed(vmax * s);
    // Remembered before braking, so the next step's acceleration builds on the unbraked speed.
    lastSpeed = speed;
    // Braking needs a positive angle to brake over; none: no braking.
    f32 brake = 1.0f;
    // Within breakAngle the speed falls with the remaining distance: 0.5 left of 1.0 gives half
    // speed at exponent 1 and a quarter at exponent 2. Farther out, a positive exponent gives at
    // least 1, which the minimum cuts to full speed.
    if (breakAngle > 0.0f) brake = std::min(1.0f, std::pow(std::fabs(delta) / breakAngle, breakExponent));
    j.setMotorSpeed(soundSpeed(speed * brake));
}

void PhysicsAnimator::onFlipped() {
    Box2dJoint* j = joint();
    Box2dBody* own = body();
    if (!j || !own || !j->limitEnabled() || !isRevolute(*j)) return;
    Node* parent = m_node ? m_node->parent() : nullptr;
    Box2dBody* parentBody = parent ? bodyOf(parent) : nullptr;
    // A parent without a body counts as angle 0.
    const f32 parentAngle = parentBody ? parentBody->angle() : 0.0f;
    const f32 a = j->jointPosition();
    // Sets the body's angle in one jump, not through the motor: with the parent at 0.5, a lower
    // limit of -0.3 and the joint at -1.0, the body goes to 0.2.
    if (j->lowerLimit() > a)
        own->setAngle(parentAngle + j->lowerLimit());
    else if (a > j->upperLimit())
        own->setAngle(parentAngle + j->upperLimit());
}

void PhysicsAnimator::onRotationEdited(f32 change) {
    // Turning the node by 0.2 raises the joint angle by 0.2, so the held target moves along;
    // otherwise the motor would pull the limb back to its old pose.
    if (preservingPosture) setPostureTarget(postureTarget + change);
}

void PhysicsAnimator::onReferenceAngleEdited(f32 change) {
    // The joint angle is measured from the reference angle, so raising the reference lowers it by
    // the same amount, hence the minus.
    if (preservingPosture) setPostureTarget(postureTarget - change);
}

} // namespace TUL
