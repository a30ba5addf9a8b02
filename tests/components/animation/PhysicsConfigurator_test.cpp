// The physics configurator on a real world: motor force falling off with
// depth, nested configurators, materials, collision bits, gravity, the
// force override and its reset, and when the settings are applied.
#include <gtest/gtest.h>
#include <cmath>
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/PhysicsConfigurator.h"
#include "components/box2d/JointTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;

namespace {

// Each test builds a chain of hinged bodies, puts a configurator on a node of it, raises the scene
// to its start, and reads back what reached the joints, animators and fixtures. Results are read
// twice where it matters: from the component's saved value and from the live Box2D object.
// Properties are written, read and invoked by name through the property manager, so the tests also
// cover how they are registered.
class PhysicsConfiguratorTest : public KestraneTest::JointFixture {
protected:
    // A static root, then a chain of `count` arms, each hinged to the one
    // above and driven by an animator.
    struct Chain {
        // The root has a joint and an animator of its own but is not in arms, so joints and
        // animators hold one entry more than arms. joints[0] is the root's, and joints[i + 1]
        // belongs to arms[i]. An index into joints is therefore the depth below the root.
        Box2dBody* root;
        std::vector<Box2dBody*> arms;
        std::vector<Box2dRevoluteJoint*> joints;
        std::vector<PhysicsAnimator*> animators;
    };
    Chain chain(int count) {
        Chain c;
        c.root = bodyAt("root", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        c.joints.push_back(addJoint<Box2dRevoluteJoint>(c.root->getNode()));
        c.animators.push_back(animatorOn(c.root->getNode()));
        Node* parent = c.root->getNode();
        for (int i = 0; i < count; ++i) {
            const std::string name = "arm" + std::to_string(i);
            Box2dBody* arm = bodyAt(name.c_str(), V2f(0.0f, -1.0f), parent);
            c.arms.push_back(arm);
            // The arms start with a force of 3 and the motor off, values no configurator in these
            // tests writes. A joint still showing them has not been touched yet.
            Box2dRevoluteJoint::Def def;
            def.maxMotorForce = 3.0f;
            def.motorEnabled = false;
            c.joints.push_back(addJoint<Box2dRevoluteJoint>(arm->getNode(), def));
            c.animators.push_back(animatorOn(arm->getNode()));
            // Each arm becomes the parent of the next, which makes a chain and not a fan; the
            // depth grows by one per arm.
            parent = arm->getNode();
        }
        return c;
    }
    static PhysicsAnimator* animatorOn(Node* node) {
        auto* a = add<PhysicsAnimator>(node);
        PhysicsAnimator::Def def;
        a->readDef(&def, true);
        node->raiseComponentStage(a);
        return a;
    }
    static PhysicsConfigurator* configuratorOn(Node* node, const PhysicsConfigurator::Def& def = {}) {
        auto* c = add<PhysicsConfigurator>(node);
        c->readDef(&def, true);
        node->raiseComponentStage(c);
        return c;
    }
    static f32 saved(Box2dJoint* j) { return j->savedMaxMotorForce(); }
    // The property takes an untyped address, so T must be the property's own type. Callers spell
    // it out, because T cannot be deduced from a braced list of symbols. The assertion returns
    // from this helper only; the calling test goes on after a failed lookup.
    template <class T> static void write(Component* c, const char* name, const T& value) {
        const PropertyBase* p = PropertyManager::instance().findProperty("PhysicsConfigurator", name);
        ASSERT_NE(nullptr, p) << name;
        p->set(c, &value);
    }
    static void invoke(Component* c, const char* name) {
        const PropertyBase* p = PropertyManager::instance().findProperty("PhysicsConfigurator", name);
        ASSERT_NE(nullptr, p) << name;
        p->invoke(c);
    }
    // The name must be a registered property, as the lookup result is used directly: gtest's fatal
    // assertions need a function returning void. The start value of -99 matches no expected
    // result, so a getter that writes nothing shows up as a failure.
    static f32 read(Component* c, const char* name) {
        f32 out = -99.0f;
        PropertyManager::instance().findProperty("PhysicsConfigurator", name)->get(c, &out);
        return out;
    }
};

} // namespace

TEST_F(PhysicsConfiguratorTest, ForceFallsOffWithDepthAndAnimatorsTakeMassAdaptionSpeedAndSway) {
    // expected is indexed by depth. The force is maxForce * (1 + fallOff)^-depth, and a result
    // that is negative or not a number becomes 0. With 0.2 and 30 that gives 30, then 30 / 1.2 =
    // 25, then 30 / 1.44 = 20.83. With -1.5 the base is -0.5, so depth 1 gives -60, which becomes
    // 0, while depth 2 gives 30 * 4 = 120.
    struct Case {
        f32 fallOff;
        f32 maxForce;
        f32 expected[3];
    } cases[] = {
        {0.0f, 30.0f, {30.0f, 30.0f, 30.0f}},
        {0.2f, 30.0f, {30.0f, 25.0f, 30.0f / 1.44f}},
        // Faults: (1 - 1)^-depth is infinite and times 0 not a number; a
        // negative force would push one way at full force.
        {-1.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {-1.5f, 30.0f, {30.0f, 0.0f, 120.0f}},  // (-0.5)^-1 < 0; (-0.5)^-2 = 4
        {0.2f, -30.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "fallOff " << k.fallOff << ", maxForce " << k.maxForce);
        Chain c = chain(2);
        PhysicsConfigurator::Def def;
        def.fallOff = k.fallOff;
        def.maxForce = k.maxForce;
        def.maxVelocity = 7.0f;
        def.swayFactor = 0.4f;
        configuratorOn(c.root->getNode(), def);
        // The configurator is already in place on the root; its settings reach the joints and
        // animators at this start.
        startScene();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(k.expected[i], saved(c.joints[i]), 1e-3f) << "depth " << i;
            EXPECT_NEAR(k.expected[i], c.joints[i]->revoluteJoint()->GetMaxMotorTorque(), 1e-3f) << "depth " << i;
            // Holds in the rows with force 0 too: the motor is switched on whatever the force
            // comes to, although the arms were built with it off.
            EXPECT_TRUE(c.joints[i]->motorEnabled());
            EXPECT_EQ(PhysicsAnimator::AdaptMass, c.animators[i]->forceAdaption);
            EXPECT_EQ(7.0f, c.animators[i]->maxVelocity);
            EXPECT_EQ(0.4f, c.animators[i]->swayFactor.y);
        }
        // Each row builds nodes with the same names, so the old chain goes before the next one is
        // made.
        Node::destroyAll();
    }
}

TEST_F(PhysicsConfiguratorTest, ANestedConfiguratorKeepsItsSubtreeAndJointsWithoutAnimatorKeepTheirMotor) {
    Chain c = chain(2);
    PhysicsConfigurator::Def inner;
    inner.maxForce = 5.0f;
    // The inner configurator sits at depth 1 of the outer one. If the outer one reached past it,
    // joints[1] would get 25 and joints[2] 20.83 instead of the values below.
    configuratorOn(c.arms[0]->getNode(), inner);
    configuratorOn(c.root->getNode());
    // A joint no animator drives.
    Box2dBody* loose = bodyAt("loose", V2f(2.0f, 0.0f), c.root->getNode());
    Box2dRevoluteJoint::Def looseDef;
    looseDef.maxMotorForce = 2.0f;
    auto* looseJoint = addJoint<Box2dRevoluteJoint>(loose->getNode(), looseDef);
    startScene();
    EXPECT_EQ(30.0f, saved(c.joints[0]));
    EXPECT_EQ(5.0f, saved(c.joints[1])) << "the inner configurator's own node counts as depth 0";
    // One level below the inner configurator, so its 5 is divided once by 1 + 0.2, the default
    // fall-off: about 4.167.
    EXPECT_NEAR(5.0f / 1.2f, saved(c.joints[2]), 1e-4f);
    // The joint hangs one level below the outer configurator and would read 25 if it were driven;
    // without an animator on its node it keeps its 2.
    EXPECT_EQ(2.0f, saved(looseJoint));
}

TEST_F(PhysicsConfiguratorTest, MaterialsSpareSensorsAndNegativeValuesTouchNothing) {
    Box2dBody* body = bodyAt("body", V2f(0.0f, 0.0f));
    Box2dFixture* solid = fixtureOf(body);
    solid->setFriction(0.7f);
    solid->setRestitution(0.3f);
    Box2dFixture* sensor = addBox(body->getNode(), V2f(0.1f, 0.1f), 1.0f);
    sensor->setSensor(true);
    sensor->setFriction(0.5f);
    auto* c = configuratorOn(body->getNode());
    startScene();
    EXPECT_EQ(0.7f, solid->friction()) << "-1 never touches";
    EXPECT_EQ(0.3f, solid->restitution());
    // Kept for the comparison after the friction write, which must leave the category bits as they
    // were.
    const u16 solidCategory = solid->collisionCategoryBits();

    // Zero is the edge case: negative means leave alone, while 0 is a real value and must be
    // applied. After the start a write reaches the fixtures at once, with no frame run in between.
    write<f32>(c, "friction", 0.0f);
    EXPECT_EQ(0.0f, solid->friction()) << "0 with everything else at the defaults";
    EXPECT_EQ(0.5f, sensor->friction());
    EXPECT_EQ(0.3f, solid->restitution());
    EXPECT_EQ(solidCategory, solid->collisionCategoryBits()) << "an empty list changes nothing";

    write<FixedSymbolArray>(c, "collisionCategories", {FixedSymbol("creature"), FixedSymbol("shard")});
    write<FixedSymbolArray>(c, "collisionMask", {FixedSymbol("environment")});
    // 24 is the combined bits of the two named categories. Reading the list back gives the same
    // names in the same order.
    EXPECT_EQ(24u, solid->collisionCategoryBits());
    EXPECT_EQ(24u, sensor->collisionCategoryBits()) << "a sensor takes category and mask";
    EXPECT_EQ(2u, sensor->collisionMaskBits());
    EXPECT_EQ((FixedSymbolArray{FixedSymbol("creature"), FixedSymbol("shard")}), c->collisionCategories());

    // The symbol "none" clears the bits, which an empty list cannot do because it leaves them
    // alone. It reads back as an empty list, and the mask, written separately, keeps its 2.
    write<FixedSymbolArray>(c, "collisionCategories", {FixedSymbol("none")});
    EXPECT_EQ(0u, solid->collisionCategoryBits());
    EXPECT_EQ(0u, sensor->collisionCategoryBits());
    EXPECT_TRUE(c->collisionCategories().empty());
    EXPECT_EQ(2u, solid->collisionMaskBits());

    write<f32>(c, "gravityScale", 0.5f);
    // The scale has to arrive in both places: the live body and the value the component saves.
    EXPECT_EQ(0.5f, body->b2body()->GetGravityScale());
    EXPECT_EQ(0.5f, body->savedGravityScale());
}

TEST_F(PhysicsConfiguratorTest, AnOverrideHoldsUntilResetOrSaveAndGoesIntoTheDef) {
    Chain c = chain(1);
    auto* conf = configuratorOn(c.root->getNode());
    startScene();
    // 40 differs from the default of 30, so the checks after a reset can tell a return to the
    // value set before the override from a return to the default.
    write<f32>(conf, "maxForce", 40.0f);
    write<f32>(conf, "overrideMaxForce", 100.0f);
    EXPECT_EQ(100.0f, read(conf, "maxForce"));
    EXPECT_EQ(100.0f, saved(c.joints[0]));
    PhysicsConfigurator::Def def;
    // Written while the override is still on; the reset further down would change what maxForce
    // reads.
    conf->writeDef(&def);
    EXPECT_EQ(100.0f, def.maxForce) << "a Def written during an override holds it";

    invoke(conf, "resetMaxForce");
    EXPECT_EQ(40.0f, read(conf, "maxForce"));
    EXPECT_EQ(40.0f, saved(c.joints[0]));

    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        // The override is set again in each pass, since the reset or the save event before it has
        // ended the last one.
        write<f32>(conf, "overrideMaxForce", 100.0f);
        EventManager::instance().sendKey(Symbol(event), nullptr);
        EXPECT_EQ(40.0f, read(conf, "maxForce"));
        EXPECT_EQ(40.0f, saved(c.joints[0]));
    }
}

TEST_F(PhysicsConfiguratorTest, WritesBeforeTheStartWaitAndAnInactiveConfiguratorStillApplies) {
    Chain c = chain(1);
    auto* conf = configuratorOn(c.root->getNode());
    // Set inactive before the scene is completed, so everything below is applied by an inactive
    // configurator.
    conf->applyActive(false);
    completeScene();
    write<f32>(conf, "maxForce", 12.0f);
    write<f32>(conf, "fallOff", 0.0f);
    // The root's joint was built from a default Def and still has its force of 0, though 12 has
    // been written to the configurator.
    EXPECT_EQ(0.0f, saved(c.joints[0])) << "nothing before the start";
    EXPECT_EQ(3.0f, saved(c.joints[1]));
    EXPECT_FALSE(c.joints[1]->motorEnabled());
    // This raises the nodes to their start, where the waiting values are applied together.
    Node::setStageForAllNodes(4);
    EXPECT_EQ(12.0f, saved(c.joints[0]));
    // The fall-off of 0 written earlier counts as well: 12 * 1^-1 = 12, where the default 0.2
    // would give 10.
    EXPECT_EQ(12.0f, saved(c.joints[1]));
    EXPECT_TRUE(c.joints[1]->motorEnabled());
}
