/*
 * Checks the manager that owns the physics world: its stored settings, the conversion between game
 * and Box2D units, the debug draw flags, the shared static body, collision group numbers and
 * category names. The world is not started by the test fixture, so a test first stores any
 * settings it needs and then calls init(), which reads them. The manager is static state shared by
 * all callers; reset() starts group numbers and the world body afresh.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include "components/box2d/PhysicsTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::PhysicsFixture;

namespace {

class Box2dManagerTest : public PhysicsFixture {
protected:
    // Holds back the start of the world, so that a test can place stored settings before init()
    // and can look at the state before it.
    Box2dManagerTest() { startWorld = false; }

    // An "Options.xml" entry as if read from the file.
    static void store(const char* name, const char* section, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        ConfigurationValue* value = config.addValue(name, section, Symbol(), true, true);
        config.setValueText(value, text);
    }
    // Counts root nodes by name prefix and not by exact name, so world bodies left from before a
    // reset are included.
    static u32 worldBodyNodes() {
        u32 count = 0;
        for (Component* c : ComponentManager::getAllComponents(Box2dBody::s_componentType.id))
            // A later one next to an earlier one gets a unique name.
            if (c->getNode() && std::string(c->getNode()->name().c_str()).rfind("worldBody", 0) == 0 &&
                c->getNode()->parent() == nullptr)
                ++count;
        return count;
    }
};

TEST_F(Box2dManagerTest, WithoutStoredSettingsTheWorldStartsWithTheDefaults) {
    // Before start-up there is no world to read gravity from.
    EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, 0.0f));
    Box2dManager::init();
    ASSERT_NE(Box2dManager::world(), nullptr);
    EXPECT_EQ(Box2dManager::physicsScale(), 1.0f);
    EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, -9.81f));
    EXPECT_FALSE(Box2dManager::continuousPhysics());
    EXPECT_FALSE(Box2dManager::subStepping());
    EXPECT_FALSE(world().GetContinuousPhysics());
    EXPECT_FALSE(world().GetSubStepping());
    EXPECT_EQ(Box2dManager::velocityIterations(), 6);
    EXPECT_EQ(Box2dManager::positionIterations(), 6);
    EXPECT_EQ(Box2dManager::debugDrawFlags(), 0u);
    EXPECT_EQ(Box2dManager::debugRenderer()->GetFlags(), 0u);
    // The settings are bound under their short names in their sections.
    ConfigurationManager& config = ConfigurationManager::instance();
    // The value is compared as text, so this also pins how a whole float is written: "1.0", not
    // "1".
    EXPECT_EQ(config.getValueText(config.findValue("physicsScale", "physics")), "1.0");
    EXPECT_TRUE(config.hasValue("drawCenterOfMass", "debugDraw"));
    EXPECT_TRUE(config.hasValue("velocityIterations", "physics"));
}

TEST_F(Box2dManagerTest, StoredSettingsReachTheWorldWithGravityKeptInGameUnits) {
    store("physicsScale", "physics", "2");
    store("gravity", "physics", "0 -20");
    store("subStepping", "physics", "true");
    store("positionIterations", "physics", "3");
    store("drawJoints", "debugDraw", "true");
    Box2dManager::init();
    EXPECT_EQ(Box2dManager::physicsScale(), 2.0f);
    EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, -20.0f));
    // Stored gravity is in game units: -20 times the scale of 2 gives -40 in the Box2D world,
    // while gravity() still answers -20.
    EXPECT_EQ(world().GetGravity().y, -40.0f);
    EXPECT_TRUE(world().GetSubStepping());
    EXPECT_EQ(Box2dManager::positionIterations(), 3);
    // A setting that was not stored keeps its default beside those that were.
    EXPECT_EQ(Box2dManager::velocityIterations(), 6);
    EXPECT_EQ(Box2dManager::debugRenderer()->GetFlags(), Box2dManager::drawJointBit);
}

TEST_F(Box2dManagerTest, ChangingTheScaleKeepsGravityInGameUnitsAndConvertsBothWays) {
    Box2dManager::init();
    Box2dManager::setPhysicsScale(2.0f);
    EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, -9.81f));
    // The world's gravity has to be written again when the scale changes: -9.81 times 2 is -19.62.
    // Left alone, it would read back as half as strong in game units.
    EXPECT_FLOAT_EQ(world().GetGravity().y, -19.62f);
    EXPECT_EQ(Box2dManager::toPhysics(V2f(1.5f, -3.0f)).x, 3.0f);
    EXPECT_EQ(Box2dManager::fromPhysics(b2Vec2(3.0f, -6.0f)), V2f(1.5f, -3.0f));
    // A scale of 3 has no exact inverse in binary, so the way there and back may round. The
    // tolerance is therefore relative to each component's size.
    for (f32 scale : {0.5f, 1.0f, 3.0f}) {
        Box2dManager::setPhysicsScale(scale);
        for (V2f v : {V2f(0.1f, -7.3f), V2f(1234.5f, 0.003f), V2f(-1e-3f, 1e4f)}) {
            const V2f back = Box2dManager::fromPhysics(Box2dManager::toPhysics(v));
            EXPECT_NEAR(back.x, v.x, std::fabs(v.x) * 1e-6f) << scale;
            EXPECT_NEAR(back.y, v.y, std::fabs(v.y) * 1e-6f) << scale;
        }
    }
}

TEST_F(Box2dManagerTest, BrokenScalesAndGravitiesAreRefusedAndTheOldValuesStay) {
    Box2dManager::init();
    Box2dManager::setPhysicsScale(2.0f);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // 1e-39 is positive and finite, but its inverse of 1e39 is beyond the range of f32 and would
    // be infinite, so it is refused with the others.
    for (f32 bad : {0.0f, -0.0f, -1.0f, nan, inf, -inf, 1e-39f}) {
        ::testing::internal::CaptureStderr();
        Box2dManager::setPhysicsScale(bad);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Each refusal writes exactly one line, counted by its line break.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << bad << ": " << err;
        EXPECT_EQ(Box2dManager::physicsScale(), 2.0f) << bad;
        // Scale and inverse must stay a matching pair; changing one alone would break the
        // conversion in one direction only.
        EXPECT_EQ(Box2dManager::inversePhysicsScale(), 0.5f) << bad;
        EXPECT_FLOAT_EQ(world().GetGravity().y, -19.62f) << bad;
    }
    // One bad component is enough to refuse the whole vector; the good one is not taken over.
    for (V2f bad : {V2f(nan, 0.0f), V2f(0.0f, inf), V2f(-inf, nan)}) {
        ::testing::internal::CaptureStderr();
        Box2dManager::setGravity(bad);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(Box2dManager::gravity(), V2f(0.0f, -9.81f));
    }
}

TEST_F(Box2dManagerTest, ABrokenStoredScaleLeavesOneToOneUnits) {
    // The refused 0 leaves the scale at 1, and the stored gravity is still applied, so -5 reaches
    // the world unscaled.
    store("physicsScale", "physics", "0");
    store("gravity", "physics", "0 -5");
    ::testing::internal::CaptureStderr();
    Box2dManager::init();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Box2dManager::physicsScale(), 1.0f);
    EXPECT_EQ(world().GetGravity(), b2Vec2(0.0f, -5.0f));
    EXPECT_EQ(Box2dManager::fromPhysics(b2Vec2(1.0f, 1.0f)), V2f(1.0f, 1.0f));
}

TEST_F(Box2dManagerTest, DebugDrawFlagsReachTheRenderer) {
    Box2dManager::init();
    Box2dManager::setDrawShapes(true);
    Box2dManager::setDrawJoints(true);
    Box2dManager::setDrawShapes(false);
    // Clearing the shapes flag must leave the joints flag alone, which is bit 2.
    EXPECT_EQ(Box2dManager::debugRenderer()->GetFlags(), 2u);
    EXPECT_FALSE(Box2dManager::drawShapes());
    EXPECT_TRUE(Box2dManager::drawJoints());
    // The settings go through the same functions.
    PropertyBase* com = PropertyManager::instance().findProperty("Box2dManager", "drawCenterOfMass");
    ASSERT_NE(com, nullptr);
    // The setting belongs to the manager as a whole, so no object is passed.
    com->fromText(nullptr, "true");
    // The centre of mass bit is 16, added to the joints bit: 16 + 2 = 18.
    EXPECT_EQ(Box2dManager::debugRenderer()->GetFlags(), 18u);
}

TEST_F(Box2dManagerTest, TheWorldBodyIsMadeOncePerResetAndAgainWhenItsNodeIsGone) {
    Box2dManager::init();
    b2Body* first = Box2dManager::worldBody();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), b2_staticBody);
    // The body is made on first request and then handed out again, so a second call adds no node.
    EXPECT_EQ(Box2dManager::worldBody(), first);
    EXPECT_EQ(worldBodyNodes(), 1u);
    EXPECT_EQ(Box2dManager::worldBodyComponent()->getNode()->name(), Symbol("worldBody"));
    EXPECT_EQ(reinterpret_cast<Box2dBody*>(first->GetUserData().pointer), Box2dManager::worldBodyComponent());

    // Reset makes the manager let go of the body but leaves its node in the scene, so the next
    // request brings the count to 2.
    Box2dManager::reset();
    b2Body* second = Box2dManager::worldBody();
    EXPECT_NE(second, first);
    EXPECT_EQ(Box2dManager::worldBody(), second);
    EXPECT_EQ(worldBodyNodes(), 2u);

    // Destroying the current node takes the count to 1, and the request makes a new body instead
    // of returning to the older one. The new pointer isn't compared with the destroyed one, since
    // Box2D may use the same memory again.
    Node::destroy(Box2dManager::worldBodyComponent()->getNode(), false);
    b2Body* third = Box2dManager::worldBody();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetType(), b2_staticBody);
    EXPECT_EQ(worldBodyNodes(), 2u);
}

TEST_F(Box2dManagerTest, CollisionGroupsRunFromOneToTenThousandPerReset) {
    Box2dManager::init();
    EXPECT_EQ(Box2dManager::fetchCollisionGroup(), 1u);
    EXPECT_EQ(Box2dManager::fetchCollisionGroup(), 2u);
    Box2dManager::reset();
    u16 last = 0;
    // The reset above makes the numbers start at 1 again, so the last of these fetches is 10000,
    // the end of the range.
    for (u32 i = 0; i < Box2dManager::collisionGroupCount; ++i)
        last = Box2dManager::fetchCollisionGroup();
    EXPECT_EQ(last, 10000u);
    ::testing::internal::CaptureStderr();
    // An exhausted range gives 0, which the collision rule treats as no group, so such fixtures
    // would not be kept apart.
    EXPECT_EQ(Box2dManager::fetchCollisionGroup(), 0u);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Pool is full (size: 10000)!!! Make it bigger!!!"), std::string::npos) << err;
    Box2dManager::reset();
    EXPECT_EQ(Box2dManager::fetchCollisionGroup(), 1u);
}

TEST_F(Box2dManagerTest, CategoriesTranslateBetweenNamesAndBits) {
    Box2dManager::init();
    EXPECT_EQ(Box2dManager::collisionCategoryMask({}), 0u);
    // The bits are joined: 1 for "player" and 1024 for "water" make 1025.
    EXPECT_EQ(Box2dManager::collisionCategoryMask({FixedSymbol("player"), FixedSymbol("water")}), 1025u);
    // An unknown name adds no bit and doesn't spoil the known ones.
    EXPECT_EQ(Box2dManager::collisionCategoryMask({FixedSymbol("player"), FixedSymbol("noSuchCategory")}), 1u);
    EXPECT_EQ(Box2dManager::collisionCategoryBits(Symbol("creature")), 8u);

    std::vector<FixedSymbol> names{FixedSymbol("kept")};
    // Names are appended, so what the caller already had in the list stays in front.
    Box2dManager::collisionCategoryNames(names, 1025);
    EXPECT_EQ(names, (std::vector<FixedSymbol>{FixedSymbol("kept"), FixedSymbol("player"), FixedSymbol("water")}));
    // No enumerator for bit 2048, and "none" (0) never matches.
    names.clear();
    // Bit 2 yields "environment", while 2048 is passed over without a placeholder.
    Box2dManager::collisionCategoryNames(names, 2048 | 2);
    EXPECT_EQ(names, (std::vector<FixedSymbol>{FixedSymbol("environment")}));
    names.clear();
    Box2dManager::collisionCategoryNames(names, 0xFFFF);
    EXPECT_EQ(std::count(names.begin(), names.end(), FixedSymbol("none")), 0);
    // All sixteen bits are asked for, but only eleven names come back.
    EXPECT_EQ(names.size(), 11u);
}

} // namespace
