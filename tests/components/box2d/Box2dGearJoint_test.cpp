/*
 * Checks a gear joint on a real Box2D world: when it is made, which two joints it couples and what
 * becomes of it when one of them goes. The fixture builds ground, wheel and rack; the gear can
 * exist only once the hinge and the slider have their b2Joints, so the tests start the scene
 * before they judge it. The last test acts on one part per case, then reads both the component and
 * the world's joint list.
 */
#include <functional>
#include "components/box2d/JointTestSupport.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dGearJointTest : public JointFixture {
public:  // the cases of the table reach the parts
    // "ground" (static) with a hinge to "wheel" and a slider to "rack";
    // the gear sits on the rack and couples the wheel's hinge (its first
    // joint) with the rack's slider.
    void build(const Box2dGearJoint::Def& given = Box2dGearJoint::Def(), bool wheelSlides = false) {
        bodyAt("ground", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* wheel = bodyAt("wheel", V2f(0.0f, 0.0f));
        Box2dBody* rack = bodyAt("rack", V2f(2.0f, 0.0f));
        Box2dRevoluteJoint::Def hingeDef;
        hingeDef.attachToParent = false;
        hingeDef.bodyA = Symbol("ground");
        // Here the slider joins the wheel ahead of the hinge, so a gear that simply took the
        // node's first joint would couple the slider. The hinge is expected in both setups.
        if (wheelSlides) {
            Box2dPrismaticJoint::Def slideDef;
            slideDef.attachToParent = false;
            slideDef.bodyA = Symbol("ground");
            slideDef.anchorA = V2f(0.0f, 1.0f);
            wheelSlider = addJoint<Box2dPrismaticJoint>(wheel->getNode(), slideDef);
        }
        hinge = addJoint<Box2dRevoluteJoint>(wheel->getNode(), hingeDef);
        Box2dPrismaticJoint::Def rackDef;
        rackDef.attachToParent = false;
        rackDef.bodyA = Symbol("ground");
        rack_ = addJoint<Box2dPrismaticJoint>(rack->getNode(), rackDef);
        Box2dGearJoint::Def gearDef = given;
        // Set after the copy, so a caller's def can choose the ratio or isDestroyed but not the
        // partner.
        gearDef.bodyA = Symbol("wheel");
        gear = addJoint<Box2dGearJoint>(rack->getNode(), gearDef);
    }
    Box2dRevoluteJoint* hinge = nullptr;
    Box2dPrismaticJoint* wheelSlider = nullptr;
    Box2dPrismaticJoint* rack_ = nullptr;
    Box2dGearJoint* gear = nullptr;
};

TEST_F(Box2dGearJointTest, AGearCouplesTheHingeFirstOnceTheSceneStarts) {
    for (const bool wheelSlides : {false, true}) {
        SCOPED_TRACE(wheelSlides);
        Box2dGearJoint::Def def;
        def.ratio = 2.0f;
        build(def, wheelSlides);
        completeScene();
        ASSERT_NE(hinge->joint(), nullptr);
        ASSERT_NE(rack_->joint(), nullptr);
        // A b2GearJoint needs both of its joints to exist, so the gear is still null here and
        // appears once stage 4 is set.
        EXPECT_EQ(gear->joint(), nullptr);
        Node::setStageForAllNodes(4);
        ASSERT_NE(gear->gearJoint(), nullptr);
        EXPECT_EQ(gear->gearJoint()->GetJoint1(), hinge->joint());
        EXPECT_EQ(gear->gearJoint()->GetJoint2(), rack_->joint());
        EXPECT_FLOAT_EQ(gear->gearJoint()->GetRatio(), 2.0f);
        gear->setRatio(3.0f);
        EXPECT_FLOAT_EQ(gear->gearJoint()->GetRatio(), 3.0f);
        step(10);
        Node::destroyAll();
    }
}

TEST_F(Box2dGearJointTest, AGearSavedAsDestroyedIsNotMadeAgain) {
    Box2dGearJoint::Def def;
    def.isDestroyed = true;
    build(def);
    startScene();
    // The hinge is checked too, so that the missing gear is due to its saved flag and not to a
    // missing partner.
    EXPECT_NE(hinge->joint(), nullptr);
    EXPECT_EQ(gear->joint(), nullptr);
}

TEST_F(Box2dGearJointTest, AGearGoesBeforeAJointItCouples) {
    struct Case {
        const char* what;
        std::function<void(Box2dGearJointTest&)> act;
        // True where the act makes the joint anew and the gear must follow, false where the joint
        // stays gone.
        bool gearAfter;
    };
    const Case cases[] = {
        {"the hinge destroyed", [](Box2dGearJointTest& t) { t.hinge->destroy(); }, false},
        {"the hinge rebuilt", [](Box2dGearJointTest& t) { t.hinge->recreate(true); }, true},
        {"the hinge mirrored", [](Box2dGearJointTest& t) { t.hinge->mirror(true, true, true, true); }, true},
        {"the slider edited", [](Box2dGearJointTest& t) {
             EventManager::instance().send(t.rack_->getNode(), "onPositionEdited", nullptr);
         }, true},
        {"the hinge's component removed",
         [](Box2dGearJointTest& t) { t.hinge->getNode()->removeComponent(t.hinge, true); }, false},
        {"the ground destroyed", [](Box2dGearJointTest&) { Node::destroy(Node::find(Symbol("ground")), false); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        startScene();
        ASSERT_NE(gear->joint(), nullptr);
        SceneState::setLoadState(SceneState::Running);
        // Set up only after the scene has started, so it hears what the act causes.
        DestroyedCounter heard(gear->getNode());
        c.act(*this);
        EXPECT_EQ(gear->joint() != nullptr, c.gearAfter);
        EXPECT_GE(heard.count, 1);
        // A b2GearJoint keeps pointers to both joints, so a rebuilt gear must hold the new ones.
        if (gear->gearJoint()) {
            EXPECT_EQ(gear->gearJoint()->GetJoint1(), hinge->joint());
            EXPECT_EQ(gear->gearJoint()->GetJoint2(), rack_->joint());
        }
        // The world steps over what is left; nothing reads a joint that is gone.
        step(10);
        i32 gears = 0;
        // Counted in the world's own list, which would also show an old gear the component no
        // longer points to.
        for (b2Joint* j = world().GetJointList(); j; j = j->GetNext()) gears += j->GetType() == e_gearJoint;
        EXPECT_EQ(gears, c.gearAfter ? 1 : 0);
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        Box2dManager::reset();
    }
}

} // namespace
