// The posture keeper and the physics remote control over physics animators
// on hinged limbs of a real world.
#include <cmath>
#include <vector>
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/JointTestSupport.h"
#include "components/box2d/PhysicsRemoteControl.h"
#include "components/box2d/PostureKeeper.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

// These tests hang hinged limbs on a real Box2D world and check that the two posture components
// change the animators and live motors as expected. body() builds a static torso with a chain of
// three limbs, attaches the keeper and starts the scene, and only then are the Box2D joints there
// to be set and read. The cases then send "rip" events or switch the keeper and read the outcome
// from the joints and animators. The second fixture derives from the first and reuses its helpers
// for a moving root with one hinged head, whose updates the tests mostly call by hand.
class PostureControlTest : public JointFixture {
protected:
    // A hinged limb under the parent with an animator on it; its motor may
    // exert `torque`.
    Box2dRevoluteJoint* limb(const char* name, Node* parent, V2f at, f32 torque) {
        Box2dBody* body = bodyAt(name, at, parent);
        Box2dRevoluteJoint::Def def;
        def.maxMotorForce = torque;
        auto* joint = addJoint<Box2dRevoluteJoint>(body->getNode(), def);
        auto* animator = add<PhysicsAnimator>(body->getNode());
        PhysicsAnimator::Def animation;
        animation.forceAdaption = PhysicsAnimator::AdaptNone;
        animator->readDef(&animation, true);
        // The animator gets its definition before its stage is raised, and the joint is already on
        // the node by then.
        body->getNode()->raiseComponentStage(animator);
        return joint;
    }
    static PhysicsAnimator* animatorOf(Box2dJoint* joint) { return joint->getNode()->getComponent<PhysicsAnimator>(); }
    // This reads the limit from the Box2D joint and not from the definition, so it shows what a
    // rip did to the live motor. It needs a joint that startScene() has already made.
    static f32 torque(Box2dRevoluteJoint* joint) { return joint->revoluteJoint()->GetMaxMotorTorque(); }
    template <class C> static C* attachTo(Node* node, const typename C::Def& def) {
        auto* component = add<C>(node);
        component->readDef(&def, true);
        node->raiseComponentStage(component);
        return component;
    }

    // A static torso with a shoulder (50), an elbow below it (20) and a
    // loose finger (0); the keeper on the torso.
    struct Body {
        Node* torso;
        std::vector<Box2dRevoluteJoint*> joints;
        PostureKeeper* keeper;
    };
    Body body(f32 influence) {
        Body made{};
        made.torso = bodyAt("torso", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        Box2dRevoluteJoint* shoulder = limb("shoulder", made.torso, V2f(1.0f, 0.0f), 50.0f);
        Box2dRevoluteJoint* elbow = limb("elbow", shoulder->getNode(), V2f(1.0f, 0.0f), 20.0f);
        Box2dRevoluteJoint* finger = limb("finger", elbow->getNode(), V2f(1.0f, 0.0f), 0.0f);
        made.joints = {shoulder, elbow, finger};
        PostureKeeper::Def def;
        def.ripTorqueInfluence = influence;
        made.keeper = attachTo<PostureKeeper>(made.torso, def);
        // The scene starts once the whole chain and the keeper are attached. The Box2D joints used
        // in the next lines exist only from here on.
        startScene();
        for (Box2dRevoluteJoint* joint : made.joints) EXPECT_NE(joint->revoluteJoint(), nullptr);
        // The motors as the case names them, whatever the animators set up.
        const f32 torques[] = {50.0f, 20.0f, 0.0f};
        for (std::size_t i = 0; i < 3; ++i) made.joints[i]->revoluteJoint()->SetMaxMotorTorque(torques[i]);
        return made;
    }
};

// The ripped node is the torso, so all three limbs belong to the ripped subtree. The second rip
// works on what the first one left, not on the starting torque.
TEST_F(PostureControlTest, EachRipWeakensTheLiveMotorsOfTheRippedSubtree) {
    struct Case {
        f32 influence;
        std::vector<f32> afterOne, afterTwo;
    };
    // With influence 0.1 the shoulder goes from 50 to 5 and then to 0.5, and the elbow from 20 to
    // 2 and then to 0.2. An influence of 0 or below changes nothing, so 0 doesn't mean that the
    // motors go dead.
    const Case cases[] = {{0.1f, {5.0f, 2.0f, 0.0f}, {0.5f, 0.2f, 0.0f}},
                          {0.0f, {50.0f, 20.0f, 0.0f}, {50.0f, 20.0f, 0.0f}},
                          {-1.0f, {50.0f, 20.0f, 0.0f}, {50.0f, 20.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.influence);
        // The chain of the previous row has to go first, because body() creates its nodes under
        // the same names again.
        Node::destroyAll();
        Body made = body(c.influence);
        EventManager::instance().send(made.torso, "rip", made.torso);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(torque(made.joints[i]), c.afterOne[i], 1e-5f) << i;
        EventManager::instance().send(made.torso, "rip", made.torso);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(torque(made.joints[i]), c.afterTwo[i], 1e-5f) << i;
    }
}

TEST_F(PostureControlTest, ARipOfAPartWeakensOnlyThatPart) {
    Body made = body(0.1f);
    Node* elbow = made.joints[1]->getNode();
    // The event goes to the torso, where the keeper sits, while the payload names the part that is
    // ripped. The shoulder lies above the elbow and keeps its 50; the elbow drops to 20 * 0.1 = 2.
    EventManager::instance().send(made.torso, "rip", elbow);
    EXPECT_FLOAT_EQ(torque(made.joints[0]), 50.0f);
    EXPECT_NEAR(torque(made.joints[1]), 2.0f, 1e-5f);
    // A joint gone meanwhile is skipped.
    made.joints[1]->destroy();
    EventManager::instance().send(made.torso, "rip", made.torso);
    // The first rip left the shoulder alone, so this is its first weakening: 50 * 0.1 = 5.
    EXPECT_NEAR(torque(made.joints[0]), 5.0f, 1e-5f);
}

TEST_F(PostureControlTest, KeepPostureSwitchesEveryAnimatorOfTheSubtree) {
    Body made = body(0.1f);
    made.keeper->setKeepPosture(true);
    for (Box2dRevoluteJoint* joint : made.joints) {
        EXPECT_TRUE(animatorOf(joint)->isKeepingPosture());
        EXPECT_TRUE(animatorOf(joint)->isRemoteControlled());
    }
    made.keeper->setKeepPosture(false);
    for (Box2dRevoluteJoint* joint : made.joints) {
        EXPECT_FALSE(animatorOf(joint)->isKeepingPosture());
        EXPECT_FALSE(animatorOf(joint)->isRemoteControlled());
    }
    // Through the property, as a level's event link sets it.
    const bool on = true;
    // The value is passed by address, and the component and property are found by name. The
    // finger, the last limb of the chain, is then checked to show that the switch reaches the far
    // end.
    ASSERT_TRUE(made.torso->setComponentProperty("PostureKeeper", "keepPosture", &on));
    EXPECT_TRUE(animatorOf(made.joints[2])->isKeepingPosture());
}

TEST_F(PostureControlTest, UpdatePostureTargetTakesTheJointsPresentAngles) {
    Body made = body(0.1f);
    Box2dRevoluteJoint* shoulder = made.joints[0];
    b2Body* arm = shoulder->getNode()->getComponent<Box2dBody>()->b2body();
    // The arm is turned directly, without a step, so neither motor nor gravity can alter the angle
    // before it is read.
    arm->SetTransform(arm->GetPosition(), 0.7f);
    ASSERT_NEAR(shoulder->jointAngle(), 0.7f, 1e-5f);
    made.keeper->updatePostureTarget();
    EXPECT_NEAR(animatorOf(shoulder)->postureTarget, 0.7f, 1e-5f);
}

class PhysicsRemoteControlTest : public PostureControlTest {
protected:
    // A dynamic root "bird" with a hinged "head" carrying the animator and
    // the remote control.
    PhysicsRemoteControl* head(const PhysicsRemoteControl::Def& def) {
        Node* bird = bodyAt("bird", V2f(0.0f, 0.0f))->getNode();
        Box2dRevoluteJoint* joint = limb("head", bird, V2f(1.0f, 0.0f), 10.0f);
        // limb() has already put the animator on this node, so the control can find it when its
        // own stage is raised.
        auto* control = attachTo<PhysicsRemoteControl>(joint->getNode(), def);
        startScene();
        return control;
    }
    // The lookup goes by name, so it works only after head() has created the node.
    static Box2dBody* bird() { return Node::lookup(Symbol("bird"))->getComponent<Box2dBody>(); }
};

TEST_F(PhysicsRemoteControlTest, TheRootsMotionTurnsThePostureByTheMixFactor) {
    PhysicsRemoteControl::Def def;
    def.faceRootVelocity = true;
    def.rootVelocityMixFactor = 0.5f;
    PhysicsRemoteControl* control = head(def);
    ASSERT_NE(control->animator(), nullptr);
    ASSERT_EQ(control->rootBody(), bird());
    struct Case {
        f32 direction;
        f32 target;
    };
    // Direction 3 times the mix factor 0.5 gives 1.5. The row with -3 shows that the angle keeps
    // its sign: taken as 3.28 on a full circle it would give 1.64.
    const Case cases[] = {{3.0f, 1.5f}, {-3.0f, -1.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        bird()->setVelocity(V2f(2.0f * std::cos(c.direction), 2.0f * std::sin(c.direction)));
        // The phase is run by hand and the world isn't stepped, so gravity can't bend the velocity
        // just set.
        control->update(UpdatePhase::FixedMotion);
        EXPECT_NEAR(control->animator()->postureWorldAngle, c.target, 1e-5f);
        EXPECT_TRUE(control->animator()->isKeepingPosture());
    }
    // At rest: the last target stays.
    bird()->setVelocity(V2f(3.0f * std::cos(3.0f), 3.0f * std::sin(3.0f)));
    // This brings the target back to 1.5, since the last row left it at 0. That row was moving
    // along x, which is a direction of 0 and not rest.
    control->update(UpdatePhase::FixedMotion);
    bird()->b2body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    control->update(UpdatePhase::FixedMotion);
    EXPECT_NEAR(control->animator()->postureWorldAngle, 1.5f, 1e-5f);
    // Off: nothing is written.
    control->setFaceRootVelocity(false);
    // Straight up would give about 1.57 * 0.5 = 0.79, so a target still at 1.5 proves that the
    // update wrote nothing.
    bird()->setVelocity(V2f(0.0f, 1.0f));
    control->update(UpdatePhase::FixedMotion);
    EXPECT_NEAR(control->animator()->postureWorldAngle, 1.5f, 1e-5f);
}

TEST_F(PhysicsRemoteControlTest, ActivationAndALateDefSteerPostureKeeping) {
    PhysicsRemoteControl* control = head(PhysicsRemoteControl::Def());
    PhysicsAnimator* animator = control->animator();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->isKeepingPosture());
    control->setActive(false);
    EXPECT_FALSE(animator->isKeepingPosture());
    control->setActive(true);
    EXPECT_TRUE(animator->isKeepingPosture());
    // The animator is switched off behind the control's back, so only the definition read next can
    // switch it on again. No update runs in between: the new angle must reach the animator at
    // once.
    animator->keepPosture(false);
    PhysicsRemoteControl::Def def;
    def.postureWorldAngle = 0.8f;
    control->readDef(&def, false);
    EXPECT_TRUE(animator->isKeepingPosture());
    EXPECT_FLOAT_EQ(animator->postureWorldAngle, 0.8f);
    EXPECT_FLOAT_EQ(control->postureWorldAngle(), 0.8f);
}

TEST_F(PhysicsRemoteControlTest, WithoutAnAnimatorItOnlyStoresItsValues) {
    Node* lone = bodyAt("lone", V2f(0.0f, 0.0f))->getNode();
    PhysicsRemoteControl::Def def;
    def.faceRootVelocity = true;
    def.postureWorldAngle = 0.3f;
    auto* control = attachTo<PhysicsRemoteControl>(lone, def);
    lone->getComponent<Box2dBody>()->setVelocity(V2f(1.0f, 0.0f));
    // Facing the velocity is on and the body moves along x, which would turn the angle to 0. The
    // stored 0.3 must survive, and the update must cope with a null animator.
    control->update(UpdatePhase::FixedMotion);
    EXPECT_EQ(control->animator(), nullptr);
    EXPECT_FLOAT_EQ(control->postureWorldAngle(), 0.3f);
}

} // namespace
