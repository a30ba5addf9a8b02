// The physics animator on a real world stepped through the engine's fixed
// step: the motor step read back from the live Box2D joint, tracks played
// under gravity, posture holding, remote control, torque without a joint,
// sound motor values whatever the keyframes say, and joints or bodies that
// go first.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/JointTestSupport.h"
#include "components/motion/MotionEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "resources/AnimationManager.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/GUIManager.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include <memory>
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"

using namespace TUL;

namespace {

// The component phases of the engine's frames, with the world stepped
// after each fixed step's logic phase as the program steps it.
class PhysicsAnimatorServices : public KestraneTest::PhaseOnlyServices {
public:
    void stepPhysics(f32 dt) override { Box2dManager::step(dt); }
};

class PhysicsAnimatorTest : public KestraneTest::JointFixture {
protected:
    void SetUp() override {
        JointFixture::SetUp();
        engine.setClock([this] { return clock; });
        engine.init();
        MotionClock::setEngine(&engine);
        frame(0.01);
    }
    // Nodes are destroyed while the clock and the tracks they use are still there. The selected
    // tool is global and is put back here, even when a test stopped early at a failed ASSERT.
    void TearDown() override {
        Node::destroyAll();
        MotionClock::setEngine(nullptr);
        AnimationManager::instance().clear();
        GUIManager::instance().setTool(1);
        JointFixture::TearDown();
    }

    void frame(f64 seconds) {
        clock += seconds;
        engine.update();
    }
    void advance(f64 seconds) {
        // Adding 0.5 before the cast rounds to the nearest count: 0.2 / 0.05 gives 4 frames even
        // if the quotient comes out just below 4.
        const int frames = static_cast<int>(seconds / 0.05 + 0.5);
        for (int i = 0; i < frames; ++i) frame(0.05);
    }

    // A static holder with a dynamic arm hinged to it at the arm's origin;
    // the hinge's motor may exert `torque`.
    struct Rig {
        Box2dBody* holder;
        Box2dBody* arm;
        Box2dRevoluteJoint* hinge;
        PhysicsAnimator* animator;
    };
    Rig hingeRig(f32 torque = 100.0f, bool limits = false, f32 lower = 0.0f, f32 upper = 0.0f) {
        Rig rig{};
        rig.holder = bodyAt("holder", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        // The arm's node is a child of the holder's, which is how the hinge comes to its second
        // body. The animator is added last, when body and hinge are there to be found.
        rig.arm = bodyAt("arm", V2f(0.0f, 0.0f), rig.holder->getNode());
        Box2dRevoluteJoint::Def def;
        def.maxMotorForce = torque;
        def.limitEnabled = limits;
        def.lowerLimit = lower;
        def.upperLimit = upper;
        rig.hinge = addJoint<Box2dRevoluteJoint>(rig.arm->getNode(), def);
        rig.animator = animatorOn(rig.arm->getNode());
        return rig;
    }
    static PhysicsAnimator* animatorOn(Node* node, const PhysicsAnimator::Def& def = plainDef()) {
        auto* a = add<PhysicsAnimator>(node);
        a->readDef(&def, true);
        a->setOwnDef(new PhysicsAnimator::Def(def));
        node->raiseComponentStage(a);
        return a;
    }
    // No force adaption: motor limits are the joint's own times the factors.
    static PhysicsAnimator::Def plainDef() {
        PhysicsAnimator::Def def;
        // With AdaptNone the expected limit is a plain product, such as 80 * 0.75 = 60 in the sway
        // test, and does not depend on the arm's mass.
        def.forceAdaption = PhysicsAnimator::AdaptNone;
        return def;
    }
    static Animation::Keyframe key(i32 index, f32 target, f32 torque = 1.0f, f32 velocity = 1.0f) {
        Animation::Keyframe k = Animation::defaultKeyframe(AnimationType::Physics);
        k.index = index;
        k.setTarget(target);
        k.setMaxTorqueFactor(torque);
        k.setMaxVelocityFactor(velocity);
        k.setAccelerationFactor(1.0f);
        return k;
    }
    static Animation* physicsTrack(const char* name, const std::vector<Animation::Keyframe>& keys) {
        Animation::Definition definition;
        definition.type = AnimationType::Physics;
        definition.frameRate = 10.0f;
        definition.keyframes = keys;
        return AnimationManager::instance().create(FixedSymbol(name), definition);
    }
    // Turns the arm's body so that the hinge reads `angle`, and wakes it.
    static void poseArm(const Rig& rig, f32 angle) {
        rig.arm->setAngle(angle);
        // Waking matters: applyBlend leaves the pair alone when the arm sleeps on a static holder,
        // and the step under test would not happen.
        rig.arm->setAwake(true);
        rig.holder->setAwake(true);
    }
    // Read from the Box2D joint itself, so a value that the wrapper merely remembers does not
    // pass.
    static f32 liveTorque(const Rig& rig) { return rig.hinge->revoluteJoint()->GetMaxMotorTorque(); }
    static f32 liveSpeed(const Rig& rig) { return rig.hinge->revoluteJoint()->GetMotorSpeed(); }

    f64 clock = 50.0;
    PhysicsAnimatorServices services;
    Tulvar engine{&services};
};

} // namespace

TEST_F(PhysicsAnimatorTest, RegistersAsAFixedStepNodeAnimatorOfKindPhysics) {
    EXPECT_EQ(Symbol("NodeAnimator"), PhysicsAnimator::s_componentType.parentName);
    Rig rig = hingeRig();
    EXPECT_EQ(static_cast<i32>(AnimationType::Physics), rig.animator->kind);
    EXPECT_EQ(rig.hinge, rig.animator->joint());
    EXPECT_EQ(rig.arm, rig.animator->body());
}

// The angle difference takes the short way round unless that would cross the joint's limits. From
// 3.0 to -3.0 the raw difference is -6; the short way through pi is 2 pi - 6, about +0.283, but a
// hinge limited to [-3.1, 3.1] can't pass pi and has to go back the whole -6.
TEST_F(PhysicsAnimatorTest, TheMotorStepTurnsTheWayTheLimitsAllow) {
    struct Case {
        const char* what;
        bool limits;
        f32 angle;
        f32 target;
        f32 expectedDelta;
    } cases[] = {
        {"no limits: the short way through pi", false, 3.0f, -3.0f, 2.0f * Math::pi - 6.0f},
        {"limits [-3.1, 3.1]: the long way", true, 3.0f, -3.0f, 2.0f * Math::pi - 6.0f - 2.0f * Math::pi},
        {"inside the limits: straight", true, 0.5f, -0.5f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig = hingeRig(100.0f, c.limits, -3.1f, 3.1f);
        startScene();
        poseArm(rig, c.angle);
        ASSERT_NEAR(c.angle, rig.hinge->jointAngle(), 1e-5f);
        // Remote control is a way to hand applyBlend one chosen keyframe: the record is
        // overwritten, then blended with weight 1, and no world step runs in between.
        Animation::Keyframe* held = rig.animator->setRemoteControlled(true, false);
        *held = key(0, c.target);
        rig.animator->applyBlend(1.0f, 0.0f);
        EXPECT_NEAR(c.expectedDelta, rig.animator->lastDelta(), 1e-4f);
        EXPECT_EQ(c.expectedDelta > 0.0f, liveSpeed(rig) > 0.0f);
        // Needed besides the sign check, which a motor speed of 0 would pass whenever the expected
        // delta is negative.
        EXPECT_NE(0.0f, liveSpeed(rig));
        Node::destroyAll();
    }
}

// sway.x is an angle and sway.y the torque share at delta 0; the share rises linearly to 1 at
// sway.x. With (0.2, 0.5) and delta 0.1 it is 0.5 + 0.5 * 0.1 / 0.2 = 0.75, so 60 of 80. A y of 0
// means no sway rather than no torque, and an angle of 0, which would divide by 0, gives the full
// share too.
TEST_F(PhysicsAnimatorTest, SwayRampsTheTorqueLimitOverTheSwayAngle) {
    struct Case {
        V2f sway;
        f32 delta;
        f32 share;
    } cases[] = {
        {V2f(0.2f, 0.5f), 0.1f, 0.75f}, {V2f(0.2f, 0.5f), 0.2f, 1.0f}, {V2f(0.2f, 0.5f), 0.5f, 1.0f},
        {V2f(0.2f, 0.0f), 0.1f, 1.0f},  {V2f(0.2f, 1.0f), 0.1f, 1.0f}, {V2f(0.0f, 0.5f), 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sway (" << c.sway.x << ", " << c.sway.y << "), delta " << c.delta);
        Rig rig = hingeRig(80.0f);
        startScene();
        poseArm(rig, 0.0f);
        rig.animator->swayFactor = c.sway;
        *rig.animator->setRemoteControlled(true, false) = key(0, c.delta);
        rig.animator->applyBlend(1.0f, 0.0f);
        EXPECT_NEAR(80.0f * c.share, liveTorque(rig), 1e-3f);
        Node::destroyAll();
    }
}

// The speed is worked out from lastSpeed: capped so that one physics step can't carry the arm past
// its target, then braked by delta over breakAngle. With a delta of 0.01 and steps of 1/180 s the
// cap is 1.8, braked to 0.018. At time scale 0 the step length is 0 and the cap would divide by
// it, so lastSpeed is kept and still braked: 2 becomes 0.02.
TEST_F(PhysicsAnimatorTest, SpeedIsCappedAcceleratedAndBraked) {
    struct Case {
        const char* what;
        f32 timeScale;
        f32 lastSpeed;
        f32 expected;
    } cases[] = {
        // vmax = min(10, 0.01 / (1/180)) = 1.8; braking 0.01 / 1.
        {"one step may not overshoot", 1.0f, 0.0f, 1.8f * 0.01f},
        // dt 0: neither the cap nor the acceleration acts.
        {"time scale 0 keeps the last speed", 0.0f, 2.0f, 2.0f * 0.01f},
        {"time scale 0 from rest stays at rest", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.setTimeScale(c.timeScale);
        frame(0.01);
        ASSERT_EQ(static_cast<f64>(c.timeScale), engine.effectiveTimeScale());
        Rig rig = hingeRig();
        startScene();
        poseArm(rig, 0.0f);
        rig.animator->lastSpeed = c.lastSpeed;
        *rig.animator->setRemoteControlled(true, false) = key(0, 0.01f);
        rig.animator->applyBlend(1.0f, 0.0f);
        EXPECT_NEAR(c.expected, liveSpeed(rig), 1e-5f);
        Node::destroyAll();
    }
}

TEST_F(PhysicsAnimatorTest, MotorValuesReachingTheJointAreSound) {
    // Each case would hand Box2D a NaN or negative limit, or a NaN or
    // reversed speed, without its guard.
    struct Case {
        const char* what;
        std::function<void(PhysicsAnimator&, Animation::Keyframe&)> set;
        f32 torque;  // expected limit (NaN: anything finite and >= 0)
        // False expects a speed of exactly 0, not a reverse turn. The target lies 0.5 ahead, so a
        // breakAngle of -1 taken as it is would turn the speed round, and one of 0 would divide by
        // 0; either counts as no braking.
        bool speedForward;
    } cases[] = {
        {"breakAngle 0 brakes not", [](PhysicsAnimator& a, Animation::Keyframe&) { a.breakAngle = 0.0f; }, 100.0f,
         true},
        {"negative breakAngle brakes not", [](PhysicsAnimator& a, Animation::Keyframe&) { a.breakAngle = -1.0f; },
         100.0f, true},
        {"negative torque factor", [](PhysicsAnimator&, Animation::Keyframe& k) { k.setMaxTorqueFactor(-2.0f); }, 0.0f,
         true},
        {"NaN torque factor", [](PhysicsAnimator&, Animation::Keyframe& k) { k.setMaxTorqueFactor(NAN); }, 0.0f, true},
        {"NaN velocity factor",
         [](PhysicsAnimator&, Animation::Keyframe& k) { k.setMaxVelocityFactor(NAN); }, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig = hingeRig(100.0f);
        startScene();
        poseArm(rig, 0.0f);
        Animation::Keyframe* held = rig.animator->setRemoteControlled(true, false);
        *held = key(0, 0.5f);
        // Has to follow the assignment above, which overwrites the whole record.
        c.set(*rig.animator, *held);
        rig.animator->applyBlend(1.0f, 0.0f);
        EXPECT_EQ(c.torque, liveTorque(rig));
        EXPECT_TRUE(std::isfinite(liveSpeed(rig)));
        if (c.speedForward) EXPECT_GT(liveSpeed(rig), 0.0f);
        else EXPECT_EQ(0.0f, liveSpeed(rig));
        Node::destroyAll();
    }
}

TEST_F(PhysicsAnimatorTest, AStoppedTrackBeforeItsLastKeyframeGoesLimpAndASleepingPairIsLeftAlone) {
    Rig rig = hingeRig();
    startScene();
    rig.animator->play(physicsTrack("swing", {key(0, 0.0f), key(10, 1.0f)}));
    frame(0.05);
    // Stopped by hand well before keyframe 10, the arm gets torque 0 and speed 0 and hangs loose.
    // A track that ran to its last keyframe is Stopped too but goes on being held, as the gravity
    // test shows.
    rig.animator->stop();
    frame(0.05);
    EXPECT_EQ(0.0f, liveTorque(rig));
    EXPECT_EQ(0.0f, liveSpeed(rig));

    // Marker values that would change if applyBlend wrote to the joint. The arm is put to sleep
    // after they are set, since Box2D's motor setters wake the bodies.
    rig.hinge->setMaxMotorForce(7.0f);
    rig.hinge->setMotorSpeed(3.0f);
    rig.arm->setAwake(false);
    rig.animator->applyBlend(1.0f, 0.0f);
    EXPECT_EQ(7.0f, liveTorque(rig)) << "a static holder and a sleeping arm";
    EXPECT_EQ(3.0f, liveSpeed(rig));
}

// Five frames at 10 per second make the track 0.5 s long, so 1.5 s leave a second to settle. The
// second wait runs with the track already finished: the motor has to keep working against gravity,
// or the arm would sink.
TEST_F(PhysicsAnimatorTest, UnderGravityAnArmReachesAndHoldsItsLastKeyframe) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Rig rig = hingeRig(500.0f);
    startScene();
    rig.animator->play(physicsTrack("raise", {key(0, 0.0f), key(5, 1.0f)}));
    advance(1.5);
    EXPECT_TRUE(rig.animator->animationFinished());
    EXPECT_NEAR(1.0f, rig.hinge->jointAngle(), 0.02f);
    advance(1.0);
    EXPECT_NEAR(1.0f, rig.hinge->jointAngle(), 0.02f) << "held at the last keyframe";
}

TEST_F(PhysicsAnimatorTest, RemoteControlFollowsTheWrittenTarget) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Rig rig = hingeRig(500.0f);
    startScene();
    // No applyBlend by hand here: the frames read the record anew, so a target written after
    // remote control began is followed.
    Animation::Keyframe* held = rig.animator->setRemoteControlled(true, false);
    ASSERT_NE(nullptr, held);
    held->setTarget(-0.7f);
    advance(1.0);
    EXPECT_NEAR(-0.7f, rig.hinge->jointAngle(), 0.02f);
}

TEST_F(PhysicsAnimatorTest, PostureKeepingHoldsTheAngleTakenAtTheStart) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Rig rig = hingeRig(500.0f);
    rig.arm->getNode()->setRotation(0.4f);
    rig.arm->setAngle(0.4f);
    completeScene();
    ASSERT_NEAR(0.4f, rig.hinge->jointAngle(), 1e-4f);
    rig.animator->setPreservePosture(true);
    // Stage 4 is raised by hand so that setPreservePosture can come before it: there the posture
    // is taken from the hinge's angle. Keeping it then works through remote control, with that
    // angle as the target.
    Node::setStageForAllNodes(4);
    EXPECT_TRUE(rig.animator->isKeepingPosture());
    EXPECT_NEAR(0.4f, rig.animator->postureTarget, 1e-4f);
    EXPECT_NEAR(0.4f, static_cast<PhysicsAnimator::Def*>(rig.animator->ownDef())->postureTarget, 1e-4f)
        << "a non-zero angle goes into the Def";
    EXPECT_TRUE(rig.animator->isRemoteControlled());
    advance(1.0);
    EXPECT_NEAR(0.4f, rig.hinge->jointAngle(), 0.02f);

    // The editor turns the node: the posture moves with it.
    f32 change = 0.2f;
    EventManager::instance().send(rig.arm->getNode(), "onRotationEdited", &change);
    EXPECT_NEAR(0.6f, rig.animator->postureTarget, 1e-5f);

    rig.animator->postureWorldAngle = 1.0f;
    rig.animator->keepPosture(false);
    EXPECT_FALSE(rig.animator->isKeepingPosture());
    EXPECT_EQ(PhysicsAnimator::noWorldAngle, rig.animator->postureWorldAngle);
}

// Without a joint there is no motor to set, so torque turns the body. From angle 0 toward 1, speed
// and angle must both become positive.
TEST_F(PhysicsAnimatorTest, ABodyWithoutJointIsTurnedByTorqueTowardItsKeyframe) {
    Box2dBody* body = bodyAt("root", V2f(0.0f, 0.0f));
    PhysicsAnimator* a = animatorOn(body->getNode());
    startScene();
    EXPECT_EQ(nullptr, a->joint());
    a->play(physicsTrack("turn", {key(0, 1.0f, 5.0f)}));
    advance(0.2);
    EXPECT_GT(body->angularVelocity(), 0.0f);
    EXPECT_GT(body->angle(), 0.0f);
}

TEST_F(PhysicsAnimatorTest, CaptureStartsFromTheTorqueShareTheJointHas) {
    Rig rig = hingeRig(100.0f);
    startScene();
    rig.hinge->setMaxMotorForce(25.0f);
    poseArm(rig, 0.3f);
    // late starts at frame 5 and blends in from the captured pose, so the capture must hold what
    // the joint does at that moment: 25 of its own 100 is a share of 0.25. early has a keyframe at
    // frame 0 and no lead-in, so the capture takes that keyframe's factor of 2.
    physicsTrack("late", {key(5, 1.0f, 2.0f), key(10, 1.0f)});
    physicsTrack("early", {key(0, 1.0f, 2.0f), key(10, 1.0f)});
    rig.animator->setAnimation(AnimationManager::instance().find(FixedSymbol("late")));
    Animation::Keyframe out;
    rig.animator->capturePose(out);
    EXPECT_NEAR(0.3f, out.target(), 1e-5f);
    EXPECT_NEAR(0.25f, out.maxTorqueFactor(), 1e-6f);
    rig.animator->setAnimation(AnimationManager::instance().find(FixedSymbol("early")));
    rig.animator->capturePose(out);
    EXPECT_EQ(2.0f, out.maxTorqueFactor()) << "a first keyframe at frame 0 gives its own factors";
}

TEST_F(PhysicsAnimatorTest, ASliderForcesMassAdaptionAndDrivesToTheScaledTarget) {
    Box2dBody* holder = bodyAt("holder", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* slider = bodyAt("slider", V2f(1.0f, 0.0f), holder->getNode());
    Box2dPrismaticJoint::Def def;
    def.maxMotorForce = 50.0f;
    auto* joint = addJoint<Box2dPrismaticJoint>(slider->getNode(), def);
    PhysicsAnimator* a = animatorOn(slider->getNode());
    // animatorOn asked for AdaptNone; the prismatic joint overrides it. The force limit is then
    // multiplied by the body's mass, besides the joint's own 50 and the keyframe's factor of 2.
    EXPECT_EQ(PhysicsAnimator::AdaptMass, a->forceAdaption);
    startScene();
    slider->setAwake(true);
    Animation::Keyframe* held = a->setRemoteControlled(true, false);
    *held = key(0, 0.5f, 2.0f);
    a->applyBlend(1.0f, 0.0f);
    // A slider's target is a distance in the node's own units, so it is scaled before the joint's
    // translation is subtracted.
    const f32 scaleX = slider->getNode()->worldScale().x;
    EXPECT_NEAR(0.5f * scaleX - joint->jointTranslation(), a->lastDelta(), 1e-5f);
    EXPECT_NEAR(50.0f * 2.0f * slider->modelMass(), joint->prismaticJoint()->GetMaxMotorForce(), 1e-3f);
}

TEST_F(PhysicsAnimatorTest, AJointOrBodyThatGoesFirstIsNeverTouched) {
    Rig rig = hingeRig();
    startScene();
    rig.animator->play(physicsTrack("swing", {key(0, 0.0f), key(10, 1.0f)}));
    frame(0.05);
    // The animator must drop its pointer with the joint, and must not then take the torque path of
    // a body that never had one: the angular velocity has to stay exactly the same over the next
    // frames.
    rig.hinge->destroyJoint(true);
    EXPECT_EQ(nullptr, rig.animator->joint());
    const f32 spin = rig.arm->angularVelocity();
    advance(0.2);
    EXPECT_EQ(spin, rig.arm->angularVelocity()) << "a torn-off limb is not spun by torque";

    // The arm's body goes: the animator has no body and does nothing.
    NodeUtils::removeComponent(rig.arm->getNode(), rig.arm);
    EXPECT_EQ(nullptr, rig.animator->body());
    advance(0.2);
}

TEST_F(PhysicsAnimatorTest, FlippedSnapsALimbOutsideItsLimitsBackInside) {
    Rig rig = hingeRig(100.0f, true, -0.5f, 0.5f);
    startScene();
    // The holder is static at angle 0, so the body's angle equals the hinge's: 1.2 lands on the
    // limit 0.5, and -0.9 on -0.5. No frame runs, so the turn happens within the event.
    rig.arm->setAngle(1.2f);
    EventManager::instance().send(rig.holder->getNode(), "flipped", nullptr);
    EXPECT_NEAR(0.5f, rig.arm->angle(), 1e-5f);
    rig.arm->setAngle(-0.9f);
    EventManager::instance().send(rig.holder->getNode(), "flipped", nullptr);
    EXPECT_NEAR(-0.5f, rig.arm->angle(), 1e-5f);
}

TEST_F(PhysicsAnimatorTest, TargetsMirrorWithTheNodeOnlyWhileMirrorTargetsIsSet) {
    Rig rig = hingeRig();
    startScene();
    rig.arm->getNode()->setScale(V2f(-1.0f, 1.0f));
    // A negative x scale mirrors the limb, so a target of 0.3 must become -0.3; with mirrorTargets
    // off the value passes through unchanged.
    EXPECT_EQ(-0.3f, rig.animator->toLocalAngle(0.3f));
    rig.animator->mirrorTargets = false;
    EXPECT_EQ(0.3f, rig.animator->toLocalAngle(0.3f));
}

TEST_F(PhysicsAnimatorTest, ATakenPostureGoesIntoTheTemplateOrMarksTheInstance) {
    struct Case {
        const char* what;
        const char* nodeOverride;  // null: the instance overrides neither
        bool templateTakes;
    } cases[] = {
        {"no override: the template's Def takes it", nullptr, true},
        {"rotation overridden: the instance is marked", "rotation", false},
        {"position overridden: the instance is marked", "position", false},
    };
    PropertyManager& properties = PropertyManager::instance();
    const PropertyBase* postureProperty = properties.findProperty("PhysicsAnimator::Def", "postureTarget");
    ASSERT_NE(nullptr, postureProperty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records added below hold plain pointers to these two templates. destroyAll at the
        // end of the case runs before they go out of scope, so no live instance is left pointing
        // at a freed template.
        auto nodeTemplate = std::make_unique<NodeTemplate>();
        auto componentTemplate = std::make_unique<ComponentTemplate>();
        componentTemplate->typeName = FixedSymbol("PhysicsAnimator");
        auto* templDef = new PhysicsAnimator::Def();
        componentTemplate->def = templDef;
        Rig rig = hingeRig();
        TemplateManager& templates = TemplateManager::instance();
        auto* nodeRecord = new TemplateInstanceRecord();
        nodeRecord->templ = nodeTemplate.get();
        nodeRecord->kind = 0;
        // An instance that overrides its node's position or rotation stands differently from its
        // template, so its angle must not be passed on to the template; the posture stays with the
        // instance and is marked as an override.
        if (c.nodeOverride) nodeRecord->overrides.insert(properties.findProperty("Node::Def", c.nodeOverride));
        templates.addInstance(rig.arm->getNode(), nodeRecord);
        auto* componentRecord = new TemplateInstanceRecord();
        componentRecord->templ = componentTemplate.get();
        componentRecord->kind = 1;
        templates.addInstance(rig.animator, componentRecord);
        rig.arm->setAngle(0.6f);
        startScene();
        EXPECT_NEAR(0.6f, rig.animator->postureTarget, 1e-4f);
        EXPECT_NEAR(0.6f, static_cast<PhysicsAnimator::Def*>(rig.animator->ownDef())->postureTarget, 1e-4f);
        // Rounded to tenths so that a small error in the joint's angle does not fail the exact
        // comparison.
        EXPECT_EQ(c.templateTakes ? 0.6f : 0.0f, std::round(templDef->postureTarget * 10.0f) / 10.0f);
        EXPECT_EQ(!c.templateTakes, templates.isOverridden(rig.animator, postureProperty));
        Node::destroyAll();
    }
}

TEST_F(PhysicsAnimatorTest, ANodeFromTheSaveGameOnlyTakesThePosture) {
    // A transcending persistent root of the level: its values come from
    // the save game.
    Node* node = Node::create("arm", Sym::level);
    node->setPersistent(true);
    node->setTranscending(true);
    auto* arm = add<Box2dBody>(node);
    addBox(node, V2f(0.25f, 0.25f), 1.0f);
    auto* hinge = addJoint<Box2dRevoluteJoint>(node);
    PhysicsAnimator::Def def = plainDef();
    def.postureTarget = 0.25f;
    PhysicsAnimator* a = animatorOn(node, def);
    ASSERT_TRUE(node->isStoredInSavegame());
    completeScene();
    ASSERT_NE(nullptr, hinge->joint());
    // Differs from the Def's 0.25 so that the check can tell which one won: the posture counts as
    // taken, yet the saved value stays.
    arm->setAngle(0.8f);
    Node::setStageForAllNodes(4);
    EXPECT_TRUE(a->postureTaken);
    EXPECT_EQ(0.25f, a->postureTarget) << "the saved posture, not the joint's angle";
}

TEST_F(PhysicsAnimatorTest, ASliderKeepingPostureIgnoresTheWorldAngle) {
    Box2dBody* holder = bodyAt("holder", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* slider = bodyAt("slider", V2f(1.0f, 0.0f), holder->getNode());
    Box2dPrismaticJoint::Def def;
    def.maxMotorForce = 50.0f;
    addJoint<Box2dPrismaticJoint>(slider->getNode(), def);
    PhysicsAnimator* a = animatorOn(slider->getNode());
    startScene();
    a->keepPosture(true);
    ASSERT_TRUE(a->isRemoteControlled());
    a->setPostureTarget(0.3f);
    // A world angle is a rotation, while a slider's target is a distance. Were it applied, the
    // frame would replace the 0.3 in the record with something derived from 2.0.
    a->postureWorldAngle = 2.0f;
    slider->setAwake(true);
    frame(0.01);
    EXPECT_EQ(0.3f, a->startPose.target()) << "the held record stays";
}

TEST_F(PhysicsAnimatorTest, EndingPostureKeepingReplaysTheTrack) {
    Rig rig = hingeRig();
    startScene();
    rig.animator->play(physicsTrack("swing", {key(0, 0.0f), key(10, 1.0f)}));
    rig.animator->keepPosture(true);
    EXPECT_TRUE(rig.animator->isRemoteControlled());
    // The track was kept through remote control and starts again by itself, with no second play().
    rig.animator->keepPosture(false);
    EXPECT_EQ(NodeAnimator::Playing, rig.animator->playbackState);
    EXPECT_EQ(Symbol("swing"), rig.animator->currentAnimationName());
}

TEST_F(PhysicsAnimatorTest, AJointWhoseMotorIsOffIsLeftAlone) {
    Box2dBody* holder = bodyAt("holder", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* arm = bodyAt("arm", V2f(0.0f, 0.0f), holder->getNode());
    Box2dRevoluteJoint::Def def;
    def.maxMotorForce = 9.0f;
    def.motorEnabled = false;
    auto* hinge = addJoint<Box2dRevoluteJoint>(arm->getNode(), def);
    PhysicsAnimator* a = animatorOn(arm->getNode());
    startScene();
    // The arm is awake and the target lies away from its angle, so the switched-off motor is the
    // reason left for writing nothing.
    arm->setAwake(true);
    *a->setRemoteControlled(true, false) = key(0, 1.0f);
    a->applyBlend(1.0f, 0.0f);
    EXPECT_EQ(9.0f, hinge->revoluteJoint()->GetMaxMotorTorque());
    EXPECT_EQ(0.0f, hinge->revoluteJoint()->GetMotorSpeed());
}

TEST_F(PhysicsAnimatorTest, WithoutABodyCaptureReadsTheNodeAndNothingIsDriven) {
    Node* node = Node::create("bare", Symbol());
    PhysicsAnimator* a = animatorOn(node);
    startScene();
    // Set before play(), which captures it. With no joint there is no live torque share, so the
    // factors come from the first keyframe although it lies at frame 5; on a hinge the late track
    // gave 0.25 instead.
    node->setRotation(0.7f);
    physicsTrack("late", {key(5, 1.0f, 2.0f, 3.0f), key(10, 1.0f)});
    a->play(AnimationManager::instance().find(FixedSymbol("late")));
    EXPECT_NEAR(0.7f, a->startPose.target(), 1e-6f);
    EXPECT_EQ(2.0f, a->startPose.maxTorqueFactor());
    EXPECT_EQ(3.0f, a->startPose.maxVelocityFactor());
    a->seek(0.7f);
    advance(0.2);
}

TEST_F(PhysicsAnimatorTest, AHingeKeepingPostureHoldsAWorldAngleAndFollowsReferenceEdits) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Rig rig = hingeRig(500.0f);
    startScene();
    rig.animator->keepPosture(true);
    // The world angle takes precedence over the posture angle, so the arm's own angle is compared
    // below and not the hinge's.
    rig.animator->postureWorldAngle = 0.5f;
    advance(1.0);
    EXPECT_NEAR(0.5f, rig.arm->angle(), 0.02f);

    rig.animator->setPostureTarget(0.3f);
    f32 change = 0.1f;
    // Turning the reference by 0.1 makes the hinge read 0.1 less for the same stance, so the
    // target follows downwards: 0.3 - 0.1 = 0.2. A rotation edit works the other way and adds.
    EventManager::instance().send(rig.arm->getNode(), "onReferenceAngleEdited", &change);
    EXPECT_NEAR(0.2f, rig.animator->postureTarget, 1e-6f);
}

// Under the animation tool a root body (no joint) hanging on the tool's pin
// is turned through the pin's motor; one not pinned, in the editor's hands,
// is turned with the tool's "rootTorque" setting as its torque share.
TEST_F(PhysicsAnimatorTest, UnderTheAnimationToolARootTurnsOnThePinOrWithTheToolsRootTorque) {
    AnimationEditor& tool = AnimationEditor::instance();
    // The tool is a singleton whose setting outlives the test, so it is reset here and once more
    // at the end.
    tool.reset();
    EXPECT_EQ(tool.rootTorque, 30.0f);
    const PropertyBase* setting = PropertyManager::instance().findProperty("AnimationEditor", "rootTorque");
    ASSERT_NE(setting, nullptr);
    GUIManager::instance().setTool(GUIManager::animationToolCode);
    const struct {
        const char* what;
        const char* rootTorque;
        bool pinned;
        bool turns;
    } rows[] = {
        {"no torque share", "0", false, false},
        {"the default share", "30", false, true},
        {"on the pin, no share needed", "0", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Box2dBody* body = bodyAt(row.what, V2f(0.0f, 0.0f));
        PhysicsAnimator* a = animatorOn(body->getNode());
        startScene();
        ASSERT_EQ(nullptr, a->joint());
        setting->fromText(&tool, row.rootTorque);
        a->setAnimation(physicsTrack(row.what, {key(0, 1.0f, 5.0f)}));
        // Editor control deactivates the animator, so the seeks below drive the body, not its own
        // updates.
        a->setEditorControlled(true);
        if (row.pinned) {
            tool.TulvedEditorBase::pinBody(body, true);
            ASSERT_EQ(dragTarget(), body);
        }
        // seek sets the torque or the pin's motor speed, and the frame after it steps the world
        // with them. The order matters: a seek after the last frame would move nothing.
        for (int i = 0; i < 4; ++i) {
            // The panel seeks the physics tracks every frame in edit mode.
            a->seek(0.0f);
            frame(0.05);
        }
        if (row.pinned) {
            b2RevoluteJoint* pin = TulvedEditorBase::pinJointComponent()->revoluteJoint();
            ASSERT_NE(pin, nullptr);
            EXPECT_TRUE(pin->IsMotorEnabled());
            EXPECT_GT(pin->GetMotorSpeed(), 0.0f) << "driven toward the keyframe";
        }
        if (row.turns) EXPECT_GT(body->angle(), 0.01f);
        else EXPECT_NEAR(body->angle(), 0.0f, 1e-5f);
        // The pin is released before the nodes are destroyed, so the tool is not left holding a
        // body that is gone.
        if (row.pinned) tool.TulvedEditorBase::pinBody(nullptr, false);
        a->setEditorControlled(false);
        Node::destroyAll();
    }
    setting->fromText(&tool, "30");
    tool.onSceneLoaded();
    tool.reset();
}
