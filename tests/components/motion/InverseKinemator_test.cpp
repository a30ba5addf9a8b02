// The inverse-kinematics solver on real jointed chains: the chain walk, the
// shadows it solves on, cyclic coordinate descent for long chains and the
// closed form for two links, the link animators it drives under remote
// control on a world stepped through the engine, and what happens when
// parts of it go away.
#include <cmath>
#include <gtest/gtest.h>
#include "components/motion/IkArmSupport.h"
#include "support/DebugDrawQueue.h"
#include "utils/AngleUtils.h"

using namespace TUL;

namespace {

constexpr f32 kHalfPi = 1.5707964f;
constexpr f32 kFullTurn = 6.2831855f;

class InverseKinematorTest : public KestraneTest::IkArmFixture {
protected:
    static V2f effector(InverseKinemator* kin) { return kin->chain()[0].shadowNode()->pivotWorldPosition(); }
    static Node* goalAt(const V2f& position, const char* name = "goal") {
        Node* goal = Node::create(name, Symbol());
        goal->setPosition(position);
        return goal;
    }
    // Frames of 1/60 s (three fixed steps each) until the simulated tip is
    // within `reach` of the point; the frames it took, or `limit` + 1.
    u32 framesToReach(const V2f& point, u32 links, f32 reach, u32 limit) {
        for (u32 n = 1; n <= limit; ++n) {
            frame(1.0 / 60.0);
            if (distance(bodyTip(links), point) < reach) return n;
        }
        return limit + 1;
    }
};

TEST_F(InverseKinematorTest, TheChainTakesTheJointedAncestorsOnShadowsThatNeverReachALevel) {
    InverseKinemator* kin = arm(3);
    ASSERT_EQ(kin->chain().size(), 4u) << "the effector and three links; the unjointed base is no link";
    EXPECT_FLOAT_EQ(kin->chainLength(), 3.0f);
    const char* shadows[] = {"tip_ik_shadow", "seg3_ik_shadow", "seg2_ik_shadow", "seg1_ik_shadow"};
    for (u32 i = 0; i < 4; ++i) {
        Node* shadow = kin->chain()[i].shadowNode();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->name(), Symbol(shadows[i]));
        EXPECT_NE(shadow->scope(), Symbol("level")) << "no level or save file is written from its scope";
        EXPECT_EQ(shadow->parent(), i + 1 < 4 ? kin->chain()[i + 1].shadowNode() : nullptr);
        if (i > 0) {
            EXPECT_FLOAT_EQ(kin->chain()[i].boneLength, 1.0f);
            EXPECT_FLOAT_EQ(kin->chain()[i].restAngle, 0.0f);
            EXPECT_EQ(kin->chain()[i].animatorComponent(), animators[3 - i]);
            EXPECT_EQ(kin->chain()[i].jointComponent(), joints[3 - i]);
            EXPECT_EQ(kin->chain()[i].bodyComponent(), segments[3 - i]);
        }
    }
    // Released (a spawned creature destroyed mid-level): its shadows go too.
    const PoolHandle top = kin->chain()[3].shadow, effectorShadow = kin->chain()[0].shadow;
    tip->removeComponent(kin, true);
    Node::processPendingChanges();
    EXPECT_EQ(Node::get(top), nullptr);
    EXPECT_EQ(Node::get(effectorShadow), nullptr);
}

TEST_F(InverseKinematorTest, AJointedAncestorWithoutBodyOrAnimatorIsPassedOver) {
    struct Case {
        const char* what;
        bool body, animator;
    };
    for (const Case& c : {Case{"no animator", true, false}, Case{"no body", false, true}}) {
        SCOPED_TRACE(c.what);
        // seg1 and seg3 are links; seg2 has a hinge but lacks one part.
        Node* base = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        Box2dBody* s1 = bodyAt("seg1", V2f(0.0f, 0.0f), base);
        addJoint<Box2dRevoluteJoint>(s1->getNode());
        animatorOn(s1->getNode());
        Node* s2 = nullptr;
        if (c.body) {
            s2 = bodyAt("seg2", V2f(1.0f, 0.0f), s1->getNode())->getNode();
        } else {
            s2 = Node::create("seg2", Symbol());
            s1->getNode()->addChild(s2->handle());
            s2->setPosition(V2f(1.0f, 0.0f));
            refreshPaths(s2);
        }
        addJoint<Box2dRevoluteJoint>(s2);
        if (c.animator) animatorOn(s2);
        Box2dBody* s3 = bodyAt("seg3", V2f(1.0f, 0.0f), s2);
        addJoint<Box2dRevoluteJoint>(s3->getNode());
        animatorOn(s3->getNode());
        tip = Node::create("tip", Symbol());
        s3->getNode()->addChild(tip->handle());
        tip->setPosition(V2f(1.0f, 0.0f));
        refreshPaths(tip);
        auto* kin = add<InverseKinemator>(tip);
        startScene();
        ASSERT_EQ(kin->chain().size(), 3u);
        EXPECT_EQ(kin->chain()[1].bodyComponent(), s3);
        EXPECT_EQ(kin->chain()[2].bodyComponent(), s1);
        EXPECT_FLOAT_EQ(kin->chain()[2].boneLength, 2.0f) << "from seg1's pivot to seg3's";
        Node::destroyAll();
    }
}

TEST_F(InverseKinematorTest, MorePassesBringAThreeSegmentArmCloserToItsTarget) {
    const V2f target(1.0f, 2.0f);
    InverseKinemator::Def one;
    InverseKinemator* kin = arm(3, one);
    const f32 before = distance(effector(kin), target);
    kin->solve(target);
    const f32 afterOne = distance(effector(kin), target);
    EXPECT_LT(afterOne, before);
    kin->maxIterations = 10;
    kin->solve(target);
    const f32 afterTen = distance(effector(kin), target);
    EXPECT_LT(afterTen, afterOne);
    f32 turned = 0.0f;
    for (size_t i = 1; i < 4; ++i) turned += std::fabs(kin->chain()[i].accumulatedRotation);
    EXPECT_GT(turned, 0.1f);

    // The target on a link's pivot leaves that link alone.
    kin->maxIterations = 1;
    kin->solve(V2f(2.0f, 0.0f));
    EXPECT_EQ(kin->chain()[1].accumulatedRotation, 0.0f);
}

TEST_F(InverseKinematorTest, TheMotorsBringAThreeSegmentArmToItsTargetSoonerWithMorePasses) {
    const V2f target(1.0f, 2.0f);
    // Fast motors, so that the solver's passes rather than the motor speed
    // set the pace.
    maxVelocity = 60.0f;
    u32 frames[2] = {};
    const u32 passes[2] = {1, 10};
    for (u32 k = 0; k < 2; ++k) {
        SCOPED_TRACE(passes[k]);
        InverseKinemator::Def def;
        def.maxIterations = passes[k];
        InverseKinemator* kin = arm(3, def);
        kin->setTargetNode(goalAt(target));
        const f32 start = distance(bodyTip(3), target);
        frame(1.0 / 60.0);
        EXPECT_LT(distance(bodyTip(3), target), start) << "the first frame already moves the tip toward it";
        frames[k] = 1 + framesToReach(target, 3, 0.05f, 600);
        EXPECT_LE(frames[k], 600u) << "reached";
        Node::destroyAll();
    }
    EXPECT_LT(frames[1], frames[0]);
}

TEST_F(InverseKinematorTest, AnEffectorAtItsTargetHoldsEachJointAtItsAngleWrapped) {
    InverseKinemator* kin = arm(3);
    // Turned a full turn: the joints read ±2π, the arm lies as before.
    segments[0]->setAngle(kFullTurn);
    ASSERT_NEAR(joints[0]->jointAngle(), kFullTurn, 1e-5f);
    ASSERT_NEAR(joints[1]->jointAngle(), -kFullTurn, 1e-5f);
    kin->setTargetNode(goalAt(V2f(3.0f, 0.0f)));
    kin->update(2);
    ASSERT_LT(distance(effector(kin), V2f(3.0f, 0.0f)), 0.01f);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kin->chain()[3 - i].accumulatedRotation, 0.0f) << "no pass ran";
        EXPECT_NEAR(remoteTarget(animators[i]), 0.0f, 1e-5f) << "the joint's angle, wrapped";
        EXPECT_EQ(remoteTarget(animators[i]), wrapAngle(joints[i]->jointAngle()));
    }
}

TEST_F(InverseKinematorTest, StopAtBranchEndsTheWalkAtTheFirstBranchingAncestor) {
    for (i32 stop : {0, 1}) {
        SCOPED_TRACE(stop);
        InverseKinemator::Def def;
        def.stopAtBranch = stop;
        // A second bodied child of seg1 makes seg1 a branch.
        Node* base = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        Box2dBody* s1 = bodyAt("seg1", V2f(0.0f, 0.0f), base);
        addJoint<Box2dRevoluteJoint>(s1->getNode());
        animatorOn(s1->getNode());
        bodyAt("twig", V2f(0.0f, 1.0f), s1->getNode());
        Box2dBody* s2 = bodyAt("seg2", V2f(1.0f, 0.0f), s1->getNode());
        addJoint<Box2dRevoluteJoint>(s2->getNode());
        animatorOn(s2->getNode());
        tip = Node::create("tip", Symbol());
        s2->getNode()->addChild(tip->handle());
        tip->setPosition(V2f(1.0f, 0.0f));
        refreshPaths(tip);
        auto* kin = add<InverseKinemator>(tip);
        kin->readDef(&def, true);
        startScene();
        EXPECT_EQ(kin->chain().size(), stop == 1 ? 2u : 3u);
        Node::destroyAll();
    }
}

TEST_F(InverseKinematorTest, TwoLinksOutOfReachPointAlongTheLineToTheTarget) {
    InverseKinemator* kin = arm(2);
    ASSERT_EQ(kin->chain().size(), 3u);
    kin->solve(V2f(0.0f, 10.0f));
    EXPECT_NEAR(kin->chain()[2].accumulatedRotation, kHalfPi, 1e-4f) << "the root turns up";
    EXPECT_NEAR(kin->chain()[1].accumulatedRotation, 0.0f, 1e-4f) << "the middle stays straight";
    // The motors then stretch the arm toward it.
    kin->setTargetNode(goalAt(V2f(0.0f, 10.0f)));
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    EXPECT_NEAR(bodyTip(2).x, 0.0f, 0.05f);
    EXPECT_NEAR(bodyTip(2).y, 2.0f, 0.05f);
}

TEST_F(InverseKinematorTest, JointLimitsChooseTheBendDirection) {
    struct Case {
        const char* what;
        f32 middleLimit;  // 0: none
        f32 root, middle;
    };
    // Target (1, 1): the +1 bend turns the root up by π/2 and the middle
    // back by π/2, the −1 bend leaves the root and turns the middle up.
    const Case cases[] = {
        {"the +1 bend is clamped, the -1 fits", 0.0f, 0.0f, kHalfPi},
        {"both clamped: the +1 bend comes closer", 0.5f, 0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InverseKinemator* kin = arm(2);
        joints[0]->setLimitEnabled(true);
        joints[0]->setLowerLimit(-0.5f);
        joints[0]->setUpperLimit(0.5f);
        if (c.middleLimit > 0.0f) {
            joints[1]->setLimitEnabled(true);
            joints[1]->setLowerLimit(-c.middleLimit);
            joints[1]->setUpperLimit(c.middleLimit);
        }
        kin->setTargetNode(goalAt(V2f(1.0f, 1.0f)));
        kin->solve(V2f(1.0f, 1.0f));
        EXPECT_NEAR(kin->chain()[2].accumulatedRotation, c.root, 1e-4f);
        EXPECT_NEAR(kin->chain()[1].accumulatedRotation, c.middle, 1e-4f);
        Node::destroyAll();
    }
}

// A target on the arm's own line with limits alike on both sides: the two
// clamped bends are mirror images, their reached points equally far from
// it, and the tie keeps the +1 bend.
TEST_F(InverseKinematorTest, ATieBetweenTwoClampedBendsKeepsThePositiveOne) {
    InverseKinemator* kin = arm(2);
    joints[0]->setLimitEnabled(true);
    joints[0]->setLowerLimit(-0.2f);
    joints[0]->setUpperLimit(0.2f);
    joints[1]->setLimitEnabled(true);
    joints[1]->setLowerLimit(-0.3f);
    joints[1]->setUpperLimit(0.3f);
    kin->setTargetNode(goalAt(V2f(1.5f, 0.0f)));
    kin->solve(V2f(1.5f, 0.0f));
    EXPECT_NEAR(kin->chain()[2].accumulatedRotation, 0.2f, 1e-4f);
    EXPECT_NEAR(kin->chain()[1].accumulatedRotation, -0.3f, 1e-4f);
}

TEST_F(InverseKinematorTest, AMirroredLinkTakesItsRestAngleFromTheOtherSideAndItsTargetsTurnedBack) {
    struct Case {
        const char* what;
        f32 scaleY;
        f32 root, middle;
    };
    // Target (1, 1), the +1 bend. Mirrored, the root's rest angle counts
    // as π − 0, which turns its joint angle by π, and both joint angles
    // come back through the animators' toLocalAngle (negated).
    const Case cases[] = {
        {"plain", 1.0f, kHalfPi, -kHalfPi},
        {"mirrored", -1.0f, kHalfPi, kHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InverseKinemator* kin = arm(2);
        // Upside down along x: the arm lies where it lay.
        segments[0]->getNode()->setScale(V2f(1.0f, c.scaleY));
        segments[1]->getNode()->setScale(V2f(1.0f, c.scaleY));
        kin->solve(V2f(1.0f, 1.0f));
        EXPECT_NEAR(kin->chain()[2].accumulatedRotation, c.root, 1e-4f);
        EXPECT_NEAR(kin->chain()[1].accumulatedRotation, c.middle, 1e-4f);
        Node::destroyAll();
    }
}

TEST_F(InverseKinematorTest, ABoneOfNoLengthGivesNoNonNumbers) {
    // seg2 sits on seg1's pivot: the root bone has no length.
    Node* base = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
    Box2dBody* s1 = bodyAt("seg1", V2f(0.0f, 0.0f), base);
    addJoint<Box2dRevoluteJoint>(s1->getNode());
    animatorOn(s1->getNode());
    Box2dBody* s2 = bodyAt("seg2", V2f(0.0f, 0.0f), s1->getNode());
    addJoint<Box2dRevoluteJoint>(s2->getNode());
    PhysicsAnimator* middle = animatorOn(s2->getNode());
    tip = Node::create("tip", Symbol());
    s2->getNode()->addChild(tip->handle());
    tip->setPosition(V2f(1.0f, 0.0f));
    refreshPaths(tip);
    auto* kin = add<InverseKinemator>(tip);
    startScene();
    ASSERT_EQ(kin->chain().size(), 3u);
    EXPECT_EQ(kin->chain()[2].restAngle, 0.0f);
    Node* goal = goalAt(V2f(0.0f, 0.0f));
    kin->setTargetNode(goal);
    for (V2f target : {V2f(0.5f, 0.5f), V2f(0.0f, 1.0f), V2f(5.0f, 5.0f)}) {
        goal->setPosition(target);
        goal->invalidateTransform();
        goal->markTransformChanged(true, true);
        kin->update(2);
        EXPECT_TRUE(std::isfinite(kin->chain()[1].accumulatedRotation));
        EXPECT_TRUE(std::isfinite(kin->chain()[2].accumulatedRotation));
        EXPECT_TRUE(std::isfinite(remoteTarget(middle))) << "what reaches the motor is a number";
    }
}

TEST_F(InverseKinematorTest, AnElbowCosineRoundedPastMinusOneAtFullReachGivesNoNonNumbers) {
    // Two links lying along x with their root pivot on the origin, the
    // target just short of full reach on the same line. For some bone
    // lengths the elbow's cosine rounds to just below -1 while the root's
    // stays in range: the arm is to stay straight, not turn by non-numbers.
    const V2f lengths[] = {{0.69f, 1.23f}, {0.73f, 1.05f}, {0.73f, 1.08f}, {1.38f, 2.46f}, {1.46f, 2.1f}, {1.46f, 2.16f}};
    u32 exercised = 0;
    for (const V2f& bones : lengths) {
        SCOPED_TRACE(bones.x);
        Node* base = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        Box2dBody* s1 = bodyAt("seg1", V2f(0.0f, 0.0f), base);
        addJoint<Box2dRevoluteJoint>(s1->getNode());
        animatorOn(s1->getNode());
        Box2dBody* s2 = bodyAt("seg2", V2f(bones.x, 0.0f), s1->getNode());
        addJoint<Box2dRevoluteJoint>(s2->getNode());
        animatorOn(s2->getNode());
        tip = Node::create("tip", Symbol());
        s2->getNode()->addChild(tip->handle());
        tip->setPosition(V2f(bones.y, 0.0f));
        refreshPaths(tip);
        auto* kin = add<InverseKinemator>(tip);
        startScene();
        ASSERT_EQ(kin->chain().size(), 3u);
        // The distance to the target is then its x exactly.
        kin->solve(V2f(1.0f, 1.0f));
        ASSERT_EQ(kin->chain()[2].shadowNode()->pivotWorldPosition(), V2f(0.0f, 0.0f));
        const f32 l1 = kin->chain()[1].boneLength, l2 = kin->chain()[2].boneLength;
        f32 dist = kin->chainLength();
        for (u32 k = 0; k < 64; ++k) {
            dist = std::nextafter(dist, 0.0f);
            // The cosines as the two-link solution rounds them.
            const f32 cosRoot = (l1 * l1 - l2 * l2 - dist * dist) / (-2.0f * l2 * dist);
            const f32 cosElbow = (dist * dist - l1 * l1 - l2 * l2) / (-2.0f * l1 * l2);
            if (std::fabs(cosRoot) > 1.0f || cosElbow >= -1.0f) continue;
            ++exercised;
            kin->solve(V2f(dist, 0.0f));
            EXPECT_NEAR(kin->chain()[1].accumulatedRotation, 0.0f, 1e-3f) << dist;
            EXPECT_NEAR(kin->chain()[2].accumulatedRotation, 0.0f, 1e-3f) << dist;
        }
        Node::destroyAll();
    }
    EXPECT_GT(exercised, 0u) << "no bone lengths here round the elbow's cosine below -1";
}

TEST_F(InverseKinematorTest, ASleepingChainThatMustBendTheNegativeWayIsWoken) {
    InverseKinemator* kin = arm(2);
    kin->setTargetNode(goalAt(V2f(0.0f, -10.0f)));
    segments[0]->b2body()->SetAwake(false);
    segments[1]->b2body()->SetAwake(false);
    kin->update(2);
    EXPECT_LT(kin->chain()[2].accumulatedRotation, -1.0f);
    EXPECT_TRUE(segments[0]->b2body()->IsAwake());
}

TEST_F(InverseKinematorTest, TheUpdateLocksTheAnimatorsAndANewTargetReleasesThem) {
    InverseKinemator* kin = arm(3);
    for (PhysicsAnimator* a : {animators[0], animators[1], animators[2]})
        ASSERT_EQ(a->playbackState, NodeAnimator::Stopped);
    // Without a target nothing is taken.
    frame(1.0 / 60.0);
    EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Stopped);

    kin->setTargetNode(goalAt(V2f(1.0f, 2.0f)));
    kin->update(2);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animators[i]->playbackState, NodeAnimator::RemoteLocked);
        EXPECT_FALSE(animators[i]->queuePlayWhileRemote);
        EXPECT_EQ(remoteTarget(animators[i]),
                  wrapAngle(joints[i]->jointAngle() + kin->chain()[3 - i].accumulatedRotation));
    }
    EXPECT_NE(remoteTarget(animators[0]), 0.0f);

    // A new target lets them go until the next step takes them again.
    kin->setTargetNode(goalAt(V2f(1.0f, -2.0f), "other"));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(animators[i]->playbackState, NodeAnimator::Stopped) << i;
    frame(1.0 / 180.0 + 1e-6);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(animators[i]->playbackState, NodeAnimator::RemoteLocked) << i;
    // A plain remote control is let go too.
    animators[1]->setRemoteControlled(true, true);
    kin->setTargetNode(goalAt(V2f(1.0f, 2.0f), "third"));
    EXPECT_EQ(animators[1]->playbackState, NodeAnimator::Stopped);

    // No target: they stay locked on their last targets.
    kin->update(2);
    const f32 last[3] = {remoteTarget(animators[0]), remoteTarget(animators[1]), remoteTarget(animators[2])};
    kin->setTargetNode(nullptr);
    for (u32 n = 0; n < 5; ++n) frame(1.0 / 60.0);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animators[i]->playbackState, NodeAnimator::RemoteLocked);
        EXPECT_EQ(remoteTarget(animators[i]), last[i]);
    }
}

TEST_F(InverseKinematorTest, RestoredPosturesBringTheArmBackOnceTheTargetIsCleared) {
    // Every link keeps its posture (straight) but the root, which doesn't.
    preservePosture = true;
    InverseKinemator* kin = arm(3);
    animators[0]->keepPosture(false);
    for (u32 i = 1; i < 3; ++i) ASSERT_TRUE(animators[i]->isKeepingPosture());
    kin->setTargetNode(goalAt(V2f(0.5f, -2.0f)));
    for (u32 n = 0; n < 60; ++n) frame(1.0 / 60.0);
    for (u32 i = 0; i < 3; ++i) ASSERT_GT(std::fabs(joints[i]->jointAngle()), 0.05f) << i << ": bent";
    const f32 rootTarget = remoteTarget(animators[0]);

    // What the game's branch does when the intruder leaves.
    kin->restorePostures();
    kin->setTargetNode(nullptr);
    EXPECT_EQ(remoteTarget(animators[0]), rootTarget) << "a link that keeps no posture keeps its target";
    for (u32 i = 1; i < 3; ++i) EXPECT_EQ(remoteTarget(animators[i]), animators[i]->postureTarget) << i;
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    for (u32 i = 1; i < 3; ++i) EXPECT_NEAR(joints[i]->jointAngle(), animators[i]->postureTarget, 0.02f) << i;
    EXPECT_NEAR(joints[0]->jointAngle(), rootTarget, 0.02f);
}

TEST_F(InverseKinematorTest, PartsThatGoAwayAreNoLongerUsed) {
    InverseKinemator* kin = arm(3);
    Node* goal = goalAt(V2f(1.0f, 2.0f));
    kin->setTargetNode(goal);
    EXPECT_EQ(kin->targetNode(), goal);
    Node::destroy(goal, false);
    Node::processPendingChanges();
    EXPECT_EQ(kin->targetNode(), nullptr) << "a target that is gone is no target";
    kin->update(2);
    EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Stopped);

    // A part of a link gone: the chain drives nothing.
    for (const char* part : {"joint", "animator"}) {
        SCOPED_TRACE(part);
        Node::destroyAll();
        kin = arm(3);
        EXPECT_TRUE(kin->chainIntact());
        Node* seg2 = segments[1]->getNode();
        if (part[0] == 'j')
            seg2->removeComponent(joints[1], true);
        else
            seg2->removeComponent(animators[1], true);
        Node::processPendingChanges();
        EXPECT_FALSE(kin->chainIntact());
        kin->setTargetNode(goalAt(V2f(1.0f, 2.0f)));
        kin->update(2);
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(kin->chain()[i].accumulatedRotation, 0.0f);
        EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Stopped);
        kin->restorePostures();
    }
}

TEST_F(InverseKinematorTest, ARootNodeOrAReusedSlotStartsFromAnEmptyChain) {
    InverseKinemator* kin = arm(3);
    ASSERT_EQ(kin->chain().size(), 4u);
    tip->removeComponent(kin, true);
    // A kinemator on a root node builds nothing, even in the slot just freed.
    Node* lone = Node::create("lone", Symbol());
    refreshPaths(lone);
    auto* again = add<InverseKinemator>(lone);
    startScene();
    EXPECT_TRUE(again->chain().empty());
    again->setTargetNode(tip);
    again->update(2);
    again->solve(V2f(1.0f, 1.0f));
    EXPECT_TRUE(again->chain().empty());
}

TEST_F(InverseKinematorTest, ATargetPathResolvesAtTheChainsBuildingAndAtOnceAfterIt) {
    InverseKinemator::Def def;
    def.target = Symbol("parent");
    InverseKinemator* kin = arm(3, def);
    EXPECT_EQ(kin->targetNode(), segments[2]->getNode()) << "set before the build, resolved by it";
    kin->setTarget(Symbol("root"));
    EXPECT_EQ(kin->targetNode(), tip->root());
    kin->setTarget(Symbol());
    EXPECT_EQ(kin->targetNode(), nullptr);
    kin->setTarget(Symbol("nowhere"));
    EXPECT_EQ(kin->targetNode(), nullptr);
}

TEST_F(InverseKinematorTest, TheSolveIsDrawnOnlyUnderTheDebugStage) {
    KestraneTest::DebugDrawScene scene;
    InverseKinemator* kin = arm(3);
    kin->setTargetNode(goalAt(V2f(1.0f, 2.0f)));
    kin->update(2);
    EXPECT_TRUE(scene.queued().empty());
    engine.setDebugStageActive(true);
    kin->update(2);
    // The target's circle, then a circle and a line per link.
    EXPECT_EQ(scene.queued().size(), 7u);
    scene.nextFrame();
    engine.setDebugStageActive(false);
}

} // namespace
