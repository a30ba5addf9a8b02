/*
 * Builds a distance joint between a static "anchor" at the origin and a dynamic "weight" below it,
 * then reads the live b2DistanceJoint and the weight's movement. The bodies come first, the joint
 * goes on the weight's node with the anchor given by name, and completeScene() must run before the
 * live joint is read. The frequency picks the behaviour: above 0 the joint is a spring with wide
 * length limits, at 0 it is rigid with both limits on the length.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include "components/box2d/JointTestSupport.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dDistanceJointTest : public JointFixture {
protected:
    // A static "anchor" at the origin and a dynamic "weight" hanging
    // below it, tied by a distance joint on the weight's node.
    Box2dDistanceJoint* hang(const Box2dDistanceJoint::Def& given, V2f weightAt = V2f(0.0f, -2.0f)) {
        bodyAt("anchor", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* weight = bodyAt("weight", weightAt);
        // Works on a copy, so the caller's length and frequency are kept while the fields that
        // choose body A are overwritten here.
        Box2dDistanceJoint::Def def = given;
        def.attachToParent = false;
        def.bodyA = Symbol("anchor");
        return addJoint<Box2dDistanceJoint>(weight->getNode(), def);
    }
};

TEST_F(Box2dDistanceJointTest, TheDefaultIsASpringOfLengthOneBetweenTheDefinitionsAnchors) {
    bodyAt("anchor", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* weight = bodyAt("weight", V2f(0.0f, -1.0f));
    weight->getNode()->setPivot(V2f(0.5f, 0.5f));
    Box2dDistanceJoint::Def def;
    def.attachToParent = false;
    def.bodyA = Symbol("anchor");
    auto* joint = addJoint<Box2dDistanceJoint>(weight->getNode(), def);
    completeScene();
    ASSERT_NE(joint->distanceJoint(), nullptr);
    b2DistanceJoint* live = joint->distanceJoint();
    EXPECT_FLOAT_EQ(live->GetLength(), 1.0f);
    EXPECT_GT(live->GetStiffness(), 0.0f);
    EXPECT_EQ(live->GetDamping(), 0.0f);
    EXPECT_GT(live->GetMaxLength(), 1000.0f);
    EXPECT_FLOAT_EQ(joint->frequency(), 10.0f);
    // The pivot does not move the anchors.
    expectNear(joint->anchorB(), V2f(0.0f, 0.0f));
    EXPECT_EQ(live->GetLocalAnchorB(), b2Vec2(0.0f, 0.0f));
}

TEST_F(Box2dDistanceJointTest, SettersChangeTheLiveJointAtOnce) {
    Box2dDistanceJoint::Def def;
    def.frequency = 0.0f;
    auto* joint = hang(def);
    completeScene();
    b2DistanceJoint* live = joint->distanceJoint();
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->GetMinLength(), 1.0f);
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 1.0f);
    joint->setLength(2.0f);
    EXPECT_FLOAT_EQ(live->GetLength(), 2.0f);
    EXPECT_FLOAT_EQ(live->GetMinLength(), 2.0f);
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 2.0f);
    // As a spring the joint drops its lower limit below 0.1; going back to frequency 0 must
    // restore both limits to the 2.0 set above, not to the default 1.
    joint->setFrequency(4.0f);
    EXPECT_GT(live->GetStiffness(), 0.0f);
    EXPECT_LT(live->GetMinLength(), 0.1f);
    joint->setDampingRatio(0.5f);
    EXPECT_GT(live->GetDamping(), 0.0f);
    joint->setFrequency(0.0f);
    EXPECT_EQ(live->GetStiffness(), 0.0f);
    EXPECT_FLOAT_EQ(live->GetMinLength(), 2.0f);
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 2.0f);
    std::unique_ptr<Component::Def> saved(joint->createDef());
    EXPECT_FLOAT_EQ(static_cast<Box2dDistanceJoint::Def*>(saved.get())->length, 2.0f);
}

TEST_F(Box2dDistanceJointTest, ARigidJointHoldsUnderGravityAndASpringStretches) {
    struct Case {
        f32 frequency;
        bool stretches;
    };
    for (const Case c : {Case{0.0f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.frequency);
        Box2dManager::setGravity(V2f(0.0f, -50.0f));
        Box2dDistanceJoint::Def def;
        def.length = 2.0f;
        def.frequency = c.frequency;
        auto* joint = hang(def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        Box2dBody* weight = joint->bodyBComponent();
        f32 longest = 0.0f;
        // A spring bobs, so the largest distance counts, not the last. Under gravity 50 a 10 Hz
        // spring rests about 50 / (2 pi * 10)^2 = 0.013 beyond length 2, hence the bound of 2.01.
        for (int i = 0; i < 180; ++i) {
            step();
            longest = std::max(longest, glm::length(weight->position()));
        }
        if (c.stretches)
            EXPECT_GT(longest, 2.01f);
        else
            EXPECT_LT(longest, 2.002f);
        // The next round creates bodies with the same names, so this round's must be gone.
        Node::destroyAll();
    }
}

} // namespace
