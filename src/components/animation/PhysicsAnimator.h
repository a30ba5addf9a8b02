#pragma once
// Poses a physically simulated node without moving it: every fixed step it
// steers the motor of the node's joint (a hinge or a slider) toward the
// target of the animated keyframes of kind "Physics", with torque and speed
// limits that let limbs swing, accelerate and brake softly. A node without
// a joint is turned by torque on its own body.
//
// Besides playing tracks it holds postures: the joint angle taken as
// posture target, or a world angle another component writes into
// postureWorldAngle; posture keeping, inverse kinematics and the bird hold
// it through remote control and write into the returned record.
//
// The joint and the body are held as pool handles and looked up at each
// use: a joint destroyed with its component, or a node that died, never
// leaves a stale pointer. A joint gone since binding leaves the body alone
// (a torn-off limb is not spun by torque).
//
// Whatever the keyframes, the level or other components hold, the values
// handed to the joint are sound: a motor limit is finite and at least 0,
// a motor speed is finite.
//
// Without a body the animator does nothing to physics: update skips it,
// applyBlend returns at once, and capturePose takes the node's own rotation.
#include <cfloat>
#include "components/animation/NodeAnimator.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Box2dJoint;

class PhysicsAnimator : public NodeAnimator {
    TUL_COMPONENT(PhysicsAnimator, NodeAnimator)
public:
    enum : i32 { AdaptNone = 0, AdaptMass = 1, AdaptInertia = 2 };
    // The posture world angle that means "none".
    static constexpr f32 noWorldAngle = FLT_MAX;

    struct Def : NodeAnimator::Def {
        V2f swayFactor{0.2f, 0.0f};
        f32 acceleration = 1000.0f;
        f32 maxVelocity = 10.0f;
        f32 breakExponent = 1.0f;
        f32 breakAngle = 1.0f;
        i32 forceAdaption = AdaptInertia;
        f32 postureTarget = 0.0f;
        bool animateJoint = true;
        bool preservePosture = false;
    };

    PhysicsAnimator() : NodeAnimator(&s_componentType) {}

    // Stage 0: clean state, kind Physics; stage 2: binds joint and body;
    // stage 4: posture target, posture keeping, model inertia, edit events.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void applyBlend(f32 currentWeight, f32 nextWeight) override;
    void capturePose(Animation::Keyframe& out) override;
    void update(u32 phase) override;
    void seek(f32 seconds) override;

    // Posture keeping on: takes a posture target when none was taken and,
    // with a joint, holds it under remote control. Off: the track replays
    // and the world angle is forgotten.
    void keepPosture(bool keep);
    void setPreservePosture(bool keep) { keepPosture(keep); }
    bool isKeepingPosture() const { return preservingPosture; }
    // The joint's present angle becomes the posture target (with a joint).
    void takePostureTargetSnapshot();
    void setPostureTarget(f32 angle);
    // Writes the posture target into the held record again, once taken.
    void restorePostureTarget();
    // Takes the joint's angle as posture target (stage 4, or the first
    // keepPosture); a node stored in the save game only marks it taken.
    void initPostureTarget();
    // An angle into the animator's frame under the node's mirroring.
    f32 toLocalAngle(f32 angle) const;
    void setSwayAngle(f32 angle) { swayFactor.x = angle; }
    void setSwayFallOff(f32 fallOff) { swayFactor.y = fallOff; }
    f32 modelInertia() const { return m_modelInertia; }
    f32 lastDelta() const { return m_lastDelta; }

    // The driven joint and the own body while they live on this node; null
    // otherwise.
    Box2dJoint* joint() const;
    Box2dBody* body() const;

    // The root was mirrored: a limb outside its limits snaps back inside.
    void onFlipped();
    // The editor turned the node or the joint's reference angle.
    void onRotationEdited(f32 change);
    void onReferenceAngleEdited(f32 change);

    V2f swayFactor{0.2f, 0.0f};
    f32 acceleration = 1000.0f;
    f32 maxVelocity = 10.0f;
    f32 lastSpeed = 0.0f;
    f32 breakExponent = 1.0f;
    f32 breakAngle = 1.0f;
    i32 forceAdaption = AdaptInertia;
    bool postureTaken = false;
    bool preservingPosture = false;
    bool animateJoint = true;
    // Written directly by other components.
    f32 postureWorldAngle = noWorldAngle;
    f32 postureTarget = 0.0f;
    bool mirrorTargets = true;

private:
    // 1, the body's model mass or the model inertia by forceAdaption.
    f32 adaptionFactor(const Box2dBody& body) const;
    bool isRevolute(const Box2dJoint& joint) const;
    // The motor step of a hinge (or the editor's pin joint).
    f32 driveRevolute(Box2dJoint& joint, f32 target, f32 torqueFactor, f32 adaption);
    void driveSpeed(Box2dJoint& joint, f32 delta, f32 velocityFactor, const Animation::Keyframe& current);
    void bindPhysics();
    void connectEditEvents();

    PoolHandle m_joint;
    PoolHandle m_body;
    PoolHandle m_flipRoot;
    f32 m_modelInertia = 0.0f;
    f32 m_lastDelta = 0.0f;
};

} // namespace TUL
