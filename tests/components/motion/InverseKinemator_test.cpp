// The inverse-kinematics solver on real jointed chains: the chain walk, the
// shadows it solves on, cyclic coordinate descent for long chains and the
// closed form for two links, and what happens when parts of it go away.
#include <cmath>
#include <gtest/gtest.h>
#include "components/box2d/JointTestSupport.h"
#include "components/motion/InverseKinemator.h"
#include "components/motion/MotionEngineSupport.h"
#include "support/DebugDrawQueue.h"

using namespace TUL;

namespace {

constexpr f32 kHalfPi = 1.5707964f;

class InverseKinematorTest : public KestraneTest::JointFixture {
protected:
    // A static base at the origin, then `links` jointed segments one unit
    // apart along x, each the child of the one before, and a tip node (no
    // body) one unit beyond the last, carrying the kinemator.
    InverseKinemator* arm(u32 links, const InverseKinemator::Def& def = InverseKinemator::Def(),
                          const Box2dRevoluteJoint::Def& jointDef = Box2dRevoluteJoint::Def()) {
        Node* parent = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        for (u32 i = 0; i < links; ++i) {
            const char* names[] = {"seg1", "seg2", "seg3", "seg4"};
            Box2dBody* body = bodyAt(names[i], V2f(i == 0 ? 0.0f : 1.0f, 0.0f), parent);
            segments[i] = body;
            addJoint<Box2dRevoluteJoint>(body->getNode(), jointDef);
            parent = body->getNode();
        }
        tip = Node::create("tip", Symbol());
        parent->addChild(tip->handle());
        tip->setPosition(V2f(1.0f, 0.0f));
        refreshPaths(tip);
        auto* kin = add<InverseKinemator>(tip);
        kin->readDef(&def, true);
        startScene();
        return kin;
    }
    static f32 distance(const V2f& a, const V2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }
    static V2f effector(InverseKinemator* kin) { return kin->chain()[0].shadowNode()->pivotWorldPosition(); }

    Box2dBody* segments[4] = {};
    Node* tip = nullptr;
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
        }
    }
    // Released (a spawned creature destroyed mid-level): its shadows go too.
    const PoolHandle top = kin->chain()[3].shadow, effectorShadow = kin->chain()[0].shadow;
    tip->removeComponent(kin, true);
    Node::processPendingChanges();
    EXPECT_EQ(Node::get(top), nullptr);
    EXPECT_EQ(Node::get(effectorShadow), nullptr);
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

    // An effector already within reach of the target runs no pass.
    kin->solve(V2f(3.01f, 0.0f));
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(kin->chain()[i].accumulatedRotation, 0.0f);
    // The target on a link's pivot leaves that link alone.
    kin->maxIterations = 1;
    kin->solve(V2f(2.0f, 0.0f));
    EXPECT_EQ(kin->chain()[1].accumulatedRotation, 0.0f);
}

TEST_F(InverseKinematorTest, StopAtBranchEndsTheWalkAtTheFirstBranchingAncestor) {
    for (i32 stop : {0, 1}) {
        SCOPED_TRACE(stop);
        InverseKinemator::Def def;
        def.stopAtBranch = stop;
        // A second bodied child of seg1 makes seg1 a branch.
        InverseKinemator* kin = nullptr;
        {
            Node* base = bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
            Box2dBody* s1 = bodyAt("seg1", V2f(0.0f, 0.0f), base);
            addJoint<Box2dRevoluteJoint>(s1->getNode());
            bodyAt("twig", V2f(0.0f, 1.0f), s1->getNode());
            Box2dBody* s2 = bodyAt("seg2", V2f(1.0f, 0.0f), s1->getNode());
            addJoint<Box2dRevoluteJoint>(s2->getNode());
            tip = Node::create("tip", Symbol());
            s2->getNode()->addChild(tip->handle());
            tip->setPosition(V2f(1.0f, 0.0f));
            refreshPaths(tip);
            kin = add<InverseKinemator>(tip);
            kin->readDef(&def, true);
            startScene();
        }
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
        Box2dRevoluteJoint* rootJoint = segments[0]->getNode()->getComponent<Box2dRevoluteJoint>();
        Box2dRevoluteJoint* middleJoint = segments[1]->getNode()->getComponent<Box2dRevoluteJoint>();
        rootJoint->setLimitEnabled(true);
        rootJoint->setLowerLimit(-0.5f);
        rootJoint->setUpperLimit(0.5f);
        if (c.middleLimit > 0.0f) {
            middleJoint->setLimitEnabled(true);
            middleJoint->setLowerLimit(-c.middleLimit);
            middleJoint->setUpperLimit(c.middleLimit);
        }
        Node* goal = Node::create("goal", Symbol());
        goal->setPosition(V2f(1.0f, 1.0f));
        kin->setTargetNode(goal);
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
    Box2dBody* s2 = bodyAt("seg2", V2f(0.0f, 0.0f), s1->getNode());
    addJoint<Box2dRevoluteJoint>(s2->getNode());
    tip = Node::create("tip", Symbol());
    s2->getNode()->addChild(tip->handle());
    tip->setPosition(V2f(1.0f, 0.0f));
    refreshPaths(tip);
    auto* kin = add<InverseKinemator>(tip);
    startScene();
    ASSERT_EQ(kin->chain().size(), 3u);
    EXPECT_EQ(kin->chain()[2].restAngle, 0.0f);
    for (V2f target : {V2f(0.5f, 0.5f), V2f(0.0f, 1.0f), V2f(5.0f, 5.0f)}) {
        kin->solve(target);
        EXPECT_TRUE(std::isfinite(kin->chain()[1].accumulatedRotation));
        EXPECT_TRUE(std::isfinite(kin->chain()[2].accumulatedRotation));
    }
}

TEST_F(InverseKinematorTest, ASleepingChainThatMustBendTheNegativeWayIsWoken) {
    InverseKinemator* kin = arm(2);
    Node* goal = Node::create("goal", Symbol());
    goal->setPosition(V2f(0.0f, -10.0f));
    kin->setTargetNode(goal);
    segments[0]->b2body()->SetAwake(false);
    segments[1]->b2body()->SetAwake(false);
    kin->update(2);
    EXPECT_LT(kin->chain()[2].accumulatedRotation, -1.0f);
    EXPECT_TRUE(segments[0]->b2body()->IsAwake());
}

TEST_F(InverseKinematorTest, PartsThatGoAwayAreNoLongerUsed) {
    InverseKinemator* kin = arm(3);
    Node* goal = Node::create("goal", Symbol());
    kin->setTargetNode(goal);
    EXPECT_EQ(kin->targetNode(), goal);
    Node::destroy(goal, false);
    Node::processPendingChanges();
    EXPECT_EQ(kin->targetNode(), nullptr) << "a target that is gone is no target";
    kin->update(2);

    // A link gone: the chain drives nothing.
    EXPECT_TRUE(kin->chainIntact());
    segments[1]->getNode()->removeComponent(segments[1]->getNode()->getComponent<Box2dRevoluteJoint>(), true);
    Node::processPendingChanges();
    EXPECT_FALSE(kin->chainIntact());
    kin->solve(V2f(1.0f, 2.0f));
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(kin->chain()[i].accumulatedRotation, 0.0f);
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
    KestraneTest::PhaseOnlyServices services;
    Tulvar engine{&services};
    MotionClock::setEngine(&engine);
    InverseKinemator* kin = arm(3);
    Node* goal = Node::create("goal", Symbol());
    goal->setPosition(V2f(1.0f, 2.0f));
    kin->setTargetNode(goal);
    kin->update(2);
    EXPECT_TRUE(scene.queued().empty());
    engine.setDebugStageActive(true);
    kin->update(2);
    // The target's circle, then a circle and a line per link.
    EXPECT_EQ(scene.queued().size(), 7u);
    scene.nextFrame();
    MotionClock::setEngine(nullptr);
}

} // namespace
