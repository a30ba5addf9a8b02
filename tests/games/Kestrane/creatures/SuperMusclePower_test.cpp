// Super muscle power on real joints stepped by the engine's fixed step:
// which joints it collects, the live limits it writes while active, and
// joints that go before it does.
#include <box2d/box2d.h>
#include "Kestrane/creatures/SuperMusclePower.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/CollisionTestSupport.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::SuperMusclePower;

class SuperMusclePowerTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        ram = box("ram", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody)->getNode();
        leg = box("leg", V2f(1.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        ram->addChild(leg->handle());
        refreshPaths(ram);
        knee = hinge(2.0f);
        hip = hinge(3.0f);
        Box2dPrismaticJoint::Def slide;
        slide.maxMotorForce = 4.0f;
        slider = attach<Box2dPrismaticJoint>(leg, slide);
    }
    Box2dRevoluteJoint* hinge(f32 torque) {
        Box2dRevoluteJoint::Def def;
        def.maxMotorForce = torque;
        return attach<Box2dRevoluteJoint>(leg, def);
    }
    SuperMusclePower* muscles(f32 force = 1000.0f) {
        SuperMusclePower::Def def;
        def.muscleNodeNames = {Symbol("leg"), Symbol("tail")};
        def.force = force;
        return attach<SuperMusclePower>(ram, def);
    }
    static f32 live(const Box2dRevoluteJoint* joint) { return joint->revoluteJoint()->GetMaxMotorTorque(); }

    Node* ram = nullptr;
    Node* leg = nullptr;
    Box2dRevoluteJoint* knee = nullptr;
    Box2dRevoluteJoint* hip = nullptr;
    Box2dPrismaticJoint* slider = nullptr;
};

TEST_F(SuperMusclePowerTest, CollectsTheNamedNodesRevoluteJointsAndStartsSwitchedOff) {
    SuperMusclePower* power = muscles();
    ASSERT_NE(knee->revoluteJoint(), nullptr);
    EXPECT_EQ(power->jointCount(), 2u);
    EXPECT_FALSE(power->isActive());
    step();
    EXPECT_EQ(live(knee), 2.0f);
    EXPECT_EQ(live(hip), 3.0f);

    // The Def and the properties.
    std::unique_ptr<Component::Def> def(power->createDef());
    const auto& own = *static_cast<SuperMusclePower::Def*>(def.get());
    ASSERT_EQ(own.muscleNodeNames.size(), 2u);
    EXPECT_STREQ(own.muscleNodeNames[1].c_str(), "tail");
    EXPECT_EQ(own.force, 1000.0f);
    EXPECT_EQ(static_cast<const SuperMusclePower::Def*>(power->defaultDef())->force, 1000.0f);
    for (const char* owner : {"SuperMusclePower", "SuperMusclePower::Def"})
        for (const char* name : {"muscleNodeNames", "force"})
            EXPECT_NE(PropertyManager::instance().findProperty(owner, name), nullptr) << owner << "." << name;
}

TEST_F(SuperMusclePowerTest, WhileActiveTheLiveLimitsTakeItsForceAndKeepItAfterwards) {
    SuperMusclePower* power = muscles(1000.0f);
    b2Body* legBody = leg->getComponent<Box2dBody>()->b2body();
    b2Body* ramBody = ram->getComponent<Box2dBody>()->b2body();
    legBody->SetAwake(false);
    ramBody->SetAwake(false);
    power->applyActive(true);
    step();
    EXPECT_EQ(live(knee), 1000.0f);
    EXPECT_EQ(live(hip), 1000.0f);
    EXPECT_EQ(knee->savedMaxMotorForce(), 2.0f);
    EXPECT_EQ(slider->maxMotorForce(), 4.0f);
    EXPECT_TRUE(legBody->IsAwake());
    EXPECT_TRUE(ramBody->IsAwake());

    // The joint's own setting changes it back only while the power is off.
    knee->restoreMaxMotorForce();
    step();
    EXPECT_EQ(live(knee), 1000.0f);
    power->applyActive(false);
    knee->restoreMaxMotorForce();
    step();
    EXPECT_EQ(live(knee), 2.0f);
    EXPECT_EQ(live(hip), 1000.0f);
}

TEST_F(SuperMusclePowerTest, AJointThatGoesFirstIsPassedOver) {
    SuperMusclePower* power = muscles(700.0f);
    power->applyActive(true);
    step();
    // The hip's live joint goes, then the knee's component: neither is
    // written again, and nothing freed is touched.
    hip->destroyJoint(false);
    leg->removeComponent(knee, true);
    // A joint made since may reuse the knee's place in the pool: it is
    // not one of the muscles.
    Node* gate = box("gate", V2f(5.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    ram->addChild(gate->handle());
    refreshPaths(ram);
    Box2dRevoluteJoint::Def def;
    def.maxMotorForce = 9.0f;
    auto* latch = attach<Box2dRevoluteJoint>(gate, def);
    ASSERT_NE(latch->revoluteJoint(), nullptr);
    step();
    EXPECT_EQ(hip->revoluteJoint(), nullptr);
    EXPECT_EQ(live(latch), 9.0f);
    // The whole limb torn off.
    Node::destroy(leg, false);
    step();
    step();
    EXPECT_TRUE(power->isActive());
}

} // namespace
} // namespace KestraneTest
