/*
 * Checks the slider joint component on its way from a definition to the live Box2D joint and back
 * into a saved definition. A test places bodies and a slider, completes the scene so that the live
 * joint exists, and then compares the component, its kept definition and the Box2D joint. The
 * template tests add an instance record before completing the scene, because the measured axis
 * meets the template's values at that point. Nodes, templates and events sit in global managers,
 * so a test that builds one scene per case destroys its nodes before the next.
 */
#include <cmath>
#include <memory>
#include "components/box2d/JointTestSupport.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dPrismaticJointTest : public JointFixture {
protected:
    void TearDown() override {
        // The nodes go first, while the template records that refer to their components are still
        // there; the records are cleared next, so neither reaches the following test.
        Node::destroyAll();
        TemplateManager::instance().clear();
        JointFixture::TearDown();
    }
    // A static body "base" at the origin and a slider on the node "slide"
    // (also at the origin, pivot (0, 0)) tied to it by name.
    Box2dPrismaticJoint* slider(const Box2dPrismaticJoint::Def& given) {
        // Both bodies sit at the origin, so an anchor's local coordinates are also its world
        // coordinates, and the numbers expected in the tests can be read straight from the
        // definitions.
        bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* slide = bodyAt("slide", V2f(0.0f, 0.0f));
        Box2dPrismaticJoint::Def def = given;
        // These two fields replace whatever the given definition says: body A is found by the name
        // "base", not through the node's parent.
        def.attachToParent = false;
        def.bodyA = Symbol("base");
        return addJoint<Box2dPrismaticJoint>(slide->getNode(), def);
    }
    static const PropertyBase* defProperty(const char* owner, const char* name) {
        // The owner is the definition class that declares the property: anchorA belongs to
        // Box2dJoint::Def, axisLength to Box2dPrismaticJoint::Def. The returned pointer is the key
        // under which overrides are recorded.
        return PropertyManager::instance().findProperty(owner, name);
    }
};

// Length and angle lead from anchor B to anchor A. With B at (0, 0), 2 at 90 degrees puts A at (0,
// 2), and the local axis, which runs the other way from A to B, is (0, -1).
TEST_F(Box2dPrismaticJointTest, AStoredAxisPlacesAnchorA) {
    Box2dPrismaticJoint::Def def;
    def.axisLength = 2.0f;
    def.axisAngle = 90.0f;
    auto* joint = slider(def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    expectNear(joint->anchorA(), V2f(0.0f, 2.0f));
    EXPECT_NEAR(joint->localAxis().x, 0.0f, 1e-6f);
    EXPECT_NEAR(joint->localAxis().y, -1.0f, 1e-6f);
    EXPECT_NEAR(joint->prismaticJoint()->GetLocalAxisA().y, -1.0f, 1e-6f);
    // Stored, not measured: the kept definition is left alone.
    EXPECT_FLOAT_EQ(static_cast<Box2dPrismaticJoint::Def*>(joint->ownDef())->axisLength, 2.0f);
}

TEST_F(Box2dPrismaticJointTest, TheAxisAngleFollowsTheDirectionFromAnchorBToAnchorA) {
    struct Case {
        b2Vec2 toA;
        f32 degrees;
        f32 length;
    };
    const Case cases[] = {
        {b2Vec2(-1.0f, 0.0f), 180.0f, 1.0f}, {b2Vec2(0.0f, -1.0f), -90.0f, 1.0f}, {b2Vec2(0.0f, 2.0f), 90.0f, 2.0f},
        {b2Vec2(3.0f, 0.0f), 0.0f, 3.0f},    {b2Vec2(1.0f, 1.0f), 45.0f, std::sqrt(2.0f)},
        // Anchors on one point have no direction: angle 0, never a NaN.
        {b2Vec2(0.0f, 0.0f), 0.0f, 0.0f},
    };
    auto* joint = slider(Box2dPrismaticJoint::Def());
    completeScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toA.x << ", " << c.toA.y);
        // The argument is the vector from anchor B to anchor A, so (1, 1) gives 45 degrees and
        // length 1.414. One joint serves all the cases, since each call replaces both values.
        joint->axisFromAnchorA(c.toA);
        EXPECT_NEAR(joint->axisAngle(), c.degrees, 1e-4f);
        EXPECT_NEAR(joint->axisLength(), c.length, 1e-6f);
    }
}

// With no axis in the definition, the distance between the anchors supplies it. A at (0, 3) and B
// at (0, 0) give length 3 at 90 degrees and the local axis (0, -1).
TEST_F(Box2dPrismaticJointTest, WithoutAStoredAxisTheAxisIsMeasuredAndKept) {
    struct Case {
        const char* what;
        V2f anchorA;
        b2Vec2 axis;  // local, from anchor A to anchor B
        f32 length;
        f32 degrees;
    };
    const Case cases[] = {
        {"apart", V2f(0.0f, 3.0f), b2Vec2(0.0f, -1.0f), 3.0f, 90.0f},
        {"on one point: the fallback axis", V2f(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box2dPrismaticJoint::Def def;
        def.anchorA = c.anchorA;
        auto* joint = slider(def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        EXPECT_NEAR(joint->localAxis().x, c.axis.x, 1e-6f);
        EXPECT_NEAR(joint->localAxis().y, c.axis.y, 1e-6f);
        // Coinciding anchors would leave a zero vector to normalize. The live axis has to be
        // finite and of length 1 even then, which the fallback (1, 0) provides.
        const b2Vec2 live = joint->prismaticJoint()->GetLocalAxisA();
        EXPECT_TRUE(std::isfinite(live.x) && std::isfinite(live.y));
        EXPECT_NEAR(live.Length(), 1.0f, 1e-6f);
        const auto* kept = static_cast<Box2dPrismaticJoint::Def*>(joint->ownDef());
        EXPECT_NEAR(kept->axisLength, c.length, 1e-5f);
        EXPECT_NEAR(kept->axisAngle, c.degrees, 1e-4f);
        // createDef() returns a new definition that the caller owns. It has to carry the measured
        // angle too, so a save and a reload see the same axis.
        std::unique_ptr<Component::Def> saved(joint->createDef());
        EXPECT_NEAR(static_cast<Box2dPrismaticJoint::Def*>(saved.get())->axisAngle, c.degrees, 1e-4f);
        step(5);
        // The next case creates "base" and "slide" again, so this round's nodes must be gone by
        // then.
        Node::destroyAll();
    }
}

// The template says 2.0. A measured 2.002 is off by 0.002 and counts as the instance's own value;
// 2.0005 is off by 0.0005 and still counts as the template's.
TEST_F(Box2dPrismaticJointTest, AMeasuredAxisMarksTheTemplateInstanceOnlyBeyondTheTolerance) {
    struct Case {
        f32 measured;
        bool overridden;
    };
    const Case cases[] = {{2.002f, true}, {2.0005f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        auto templ = std::make_unique<ComponentTemplate>();
        templ->typeName = FixedSymbol("Box2dPrismaticJoint");
        auto* templDef = new Box2dPrismaticJoint::Def();
        templDef->axisLength = 2.0f;
        templDef->axisAngle = 90.0f;
        templ->def = templDef;
        Box2dPrismaticJoint::Def def;
        def.anchorA = V2f(0.0f, c.measured);
        // The definition holds a stored axis as well, which by itself would place anchor A at (0,
        // 2). The recorded override of anchorA makes the joint keep that anchor and measure
        // instead.
        def.axisLength = 2.0f;
        def.axisAngle = 90.0f;
        auto* joint = slider(def);
        const PropertyBase* anchorA = defProperty("Box2dJoint::Def", "anchorA");
        const PropertyBase* axisLength = defProperty("Box2dPrismaticJoint::Def", "axisLength");
        auto* record = new TemplateInstanceRecord();
        record->templ = templ.get();
        record->kind = 1;
        record->overrides.insert(anchorA);
        // The record has to be known before the scene is completed, since the choice between
        // placing and measuring is made there.
        TemplateManager::instance().addInstance(joint, record);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        // Measured from the overridden anchor A, not placed from the axis.
        EXPECT_NEAR(joint->axisLength(), c.measured, 1e-5f);
        TemplateManager& templates = TemplateManager::instance();
        EXPECT_EQ(templates.isOverridden(joint, axisLength), c.overridden);
        // The mark moves: anchorA loses its override once the axis has been measured from it, and
        // in the first case axisLength carries one instead.
        EXPECT_FALSE(templates.isOverridden(joint, anchorA));
        EXPECT_FLOAT_EQ(templDef->axisLength, 2.0f);
        // The record points to the template, which this round's unique_ptr frees at the closing
        // brace. Nodes and records therefore go before that.
        Node::destroyAll();
        templates.clear();
    }
}

// Here the template itself has no axis, so the measured one is written into its definition instead
// of becoming an override. Anchor A at (-1.5, 0) gives length 1.5 at 180 degrees.
TEST_F(Box2dPrismaticJointTest, ATemplateWithoutAxisTakesTheMeasuredOne) {
    auto templ = std::make_unique<ComponentTemplate>();
    templ->typeName = FixedSymbol("Box2dPrismaticJoint");
    auto* templDef = new Box2dPrismaticJoint::Def();
    templ->def = templDef;
    Box2dPrismaticJoint::Def def;
    def.anchorA = V2f(-1.5f, 0.0f);
    auto* joint = slider(def);
    auto* record = new TemplateInstanceRecord();
    record->templ = templ.get();
    record->kind = 1;
    TemplateManager::instance().addInstance(joint, record);
    completeScene();
    EXPECT_NEAR(templDef->axisLength, 1.5f, 1e-6f);
    EXPECT_NEAR(templDef->axisAngle, 180.0f, 1e-4f);
    // Destroys the joint while the local template its record points to still exists.
    Node::destroyAll();
}

TEST_F(Box2dPrismaticJointTest, SingleLimitSettersStoreWhatTheLiveJointRefuses) {
    Box2dPrismaticJoint::Def def;
    def.anchorA = V2f(1.0f, 0.0f);
    def.lowerLimit = -0.5f;
    def.upperLimit = 0.2f;
    def.limitEnabled = true;
    auto* joint = slider(def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    // 0.5 lies above the live upper limit 0.2. The component stores it, but the live joint keeps
    // its old pair.
    joint->setLowerLimit(0.5f);
    EXPECT_FLOAT_EQ(joint->lowerLimit(), 0.5f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetLowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetUpperLimit(), 0.2f);
    // The new upper limit is paired with the live lower one, -0.5, and not with the stored 0.5, so
    // the live range becomes -0.5 to 0.7.
    joint->setUpperLimit(0.7f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetLowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetUpperLimit(), 0.7f);
    joint->setMotorSpeed(1.5f);
    EXPECT_FLOAT_EQ(joint->motorSpeed(), 1.5f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetMotorSpeed(), 1.5f);
}

// No parent, no world flag and no name for body A: the slider still gets a live joint, with the
// world body as body A.
TEST_F(Box2dPrismaticJointTest, ASliderWithoutBodyAAlwaysTakesTheWorldBody) {
    Box2dBody* slide = bodyAt("slide", V2f(0.0f, 0.0f));
    Box2dPrismaticJoint::Def def;
    def.attachToParent = false;
    def.attachToWorld = false;
    def.anchorA = V2f(1.0f, 0.0f);
    auto* joint = addJoint<Box2dPrismaticJoint>(slide->getNode(), def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    EXPECT_EQ(joint->joint()->GetBodyA(), Box2dManager::worldBody());
}

TEST_F(Box2dPrismaticJointTest, MirroringFlipsAnchorBAndTheAxisAndAnchorAOnlyWhenAsked) {
    Box2dPrismaticJoint::Def def;
    def.anchorA = V2f(1.0f, 2.0f);
    auto* joint = slider(def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    joint->setAnchorB(V2f(3.0f, 4.0f));
    // Read after anchor B has moved, so that it is the axis the mirroring starts from.
    const b2Vec2 axis = joint->localAxis();
    DestroyedCounter heard(joint->getNode());
    // Flips x on anchor B and on the axis and leaves anchor A alone. One destroyed notice and a
    // live joint afterwards show that the joint is rebuilt; Box2D offers no setters for a joint's
    // local anchors.
    joint->mirror(true, false, false, false);
    expectNear(joint->anchorA(), V2f(1.0f, 2.0f));
    expectNear(joint->anchorB(), V2f(-3.0f, 4.0f));
    EXPECT_FLOAT_EQ(joint->localAxis().x, -axis.x);
    EXPECT_FLOAT_EQ(joint->localAxis().y, axis.y);
    EXPECT_EQ(heard.count, 1);
    ASSERT_NE(joint->joint(), nullptr);
    // With the first two flags swapped, y is flipped, and on both anchors: A goes from (1, 2) to
    // (1, -2), B from (-3, 4) to (-3, -4).
    joint->mirror(false, true, false, false);
    expectNear(joint->anchorA(), V2f(1.0f, -2.0f));
    expectNear(joint->anchorB(), V2f(-3.0f, -4.0f));
}

TEST_F(Box2dPrismaticJointTest, ASaveKeepsTheSlidePositionAsTheAxisLength) {
    Box2dPrismaticJoint::Def def;
    def.anchorA = V2f(2.0f, 0.0f);
    auto* joint = slider(def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    ASSERT_NEAR(joint->axisLength(), 2.0f, 1e-6f);
    Box2dBody* body = joint->getNode()->getComponent<Box2dBody>();
    // Anchor A lies at x = 2, so moving along +x brings the slide closer to it and shortens the
    // axis.
    body->setVelocity(V2f(3.0f, 0.0f));
    step(60);
    const f32 x = body->position().x;
    EXPECT_GT(x, 0.5f);
    // The save event makes the component take over the current distance: a slide of 0.8, say,
    // leaves 2 - 0.8 = 1.2.
    EventManager::instance().getEvent(Symbol("userDataSaved"))->send(nullptr);
    EXPECT_NEAR(joint->axisLength(), 2.0f - x, 1e-3f);
}

// Gameplay may raise a slider's motor force for a while (setMaxMotorForce
// changes the live joint only); a save writes the defined force, as a
// hinge's does, so the saved level holds base values.
TEST_F(Box2dPrismaticJointTest, ASaveWritesTheDefinedMaxMotorForceNotTheRunningOne) {
    Box2dPrismaticJoint::Def def;
    def.anchorA = V2f(2.0f, 0.0f);
    def.maxMotorForce = 9.0f;
    auto* joint = slider(def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    // From here the two getters differ: maxMotorForce() gives the running 50, savedMaxMotorForce()
    // the defined 9.
    joint->setMaxMotorForce(50.0f);
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 50.0f);
    EXPECT_FLOAT_EQ(joint->savedMaxMotorForce(), 9.0f);
    EventManager::instance().getEvent(Symbol("userDataSaved"))->send(nullptr);
    std::unique_ptr<Component::Def> saved(joint->createDef());
    EXPECT_FLOAT_EQ(static_cast<Box2dPrismaticJoint::Def*>(saved.get())->maxMotorForce, 9.0f);
    EXPECT_FLOAT_EQ(joint->prismaticJoint()->GetMaxMotorForce(), 9.0f) << "the running force is set back";
}

// A level whose lower limit lies above its upper one (the definition's
// single setters take either order): the live hinge or slider gets the pair
// in order, the range the two values bound, with a log line; the component
// keeps the values as loaded, so a save writes back what was read.
TEST_F(Box2dPrismaticJointTest, InvertedLimitsOfADefinitionReachTheLiveJointInOrder) {
    for (const bool hinge : {true, false}) {
        SCOPED_TRACE(hinge ? "hinge" : "slider");
        bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* moving = bodyAt("moving", V2f(0.0f, 0.0f));
        Box2dJoint* joint = nullptr;
        if (hinge) {
            Box2dRevoluteJoint::Def def;
            def.attachToParent = false;
            def.bodyA = Symbol("base");
            def.limitEnabled = true;
            def.lowerLimit = 0.5f;
            def.upperLimit = -0.25f;
            joint = addJoint<Box2dRevoluteJoint>(moving->getNode(), def);
        } else {
            Box2dPrismaticJoint::Def def;
            def.attachToParent = false;
            def.bodyA = Symbol("base");
            def.anchorA = V2f(1.0f, 0.0f);
            def.limitEnabled = true;
            def.lowerLimit = 0.5f;
            def.upperLimit = -0.25f;
            joint = addJoint<Box2dPrismaticJoint>(moving->getNode(), def);
        }
        // The capture encloses just the completion of the scene, where the live joint is made and
        // the warning about the limits is written.
        testing::internal::CaptureStderr();
        completeScene();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(joint->joint(), nullptr);
        EXPECT_NE(err.find("lower limit 0.5 above upper limit -0.25"), std::string::npos) << err;
        f32 lower = 0.0f, upper = 0.0f;
        if (hinge) {
            lower = static_cast<b2RevoluteJoint*>(joint->joint())->GetLowerLimit();
            upper = static_cast<b2RevoluteJoint*>(joint->joint())->GetUpperLimit();
        } else {
            lower = static_cast<b2PrismaticJoint*>(joint->joint())->GetLowerLimit();
            upper = static_cast<b2PrismaticJoint*>(joint->joint())->GetUpperLimit();
        }
        EXPECT_FLOAT_EQ(lower, -0.25f);
        EXPECT_FLOAT_EQ(upper, 0.5f);
        EXPECT_FLOAT_EQ(joint->lowerLimit(), 0.5f);
        EXPECT_FLOAT_EQ(joint->upperLimit(), -0.25f);
        // The solver holds the range: a push far past it ends inside it.
        moving->setAngularVelocity(hinge ? 40.0f : 0.0f);
        // The slider's axis runs from anchor A at (1, 0) to anchor B at (0, 0), so -x is its
        // positive direction. Both pushes thus head for the upper end.
        moving->setVelocity(hinge ? V2f(0.0f, 0.0f) : V2f(-40.0f, 0.0f));
        step(120);
        const f32 position = joint->jointPosition();
        // Box2D solves limits iteratively and may leave a small error, hence the slack of 0.05 at
        // both ends.
        EXPECT_GE(position, -0.25f - 0.05f);
        EXPECT_LE(position, 0.5f + 0.05f);
        Node::destroyAll();
    }
}

} // namespace
