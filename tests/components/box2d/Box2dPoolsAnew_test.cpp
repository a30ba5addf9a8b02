// A level left standing while the next set-up sizes the component and node
// pools anew (as one benchmark's level that lives on under the next one's):
// the old components go with the old pools, their Box2D objects stay in the
// one world. Nothing in the world may lead to the gone components, neither
// the steps of the new level nor the world's shutdown.
#include <array>
#include <box2d/box2d.h>
#include "components/box2d/JointTestSupport.h"
#include "componentsystem/ComponentPool.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dPoolsAnewTest : public JointFixture {
protected:
    // The pools the test sizes anew.
    static std::array<u32, 4> resizedTypes() {
        return {Box2dBody::s_componentType.id, Box2dFixture::s_componentType.id, Path::s_componentType.id,
                Box2dRevoluteJoint::s_componentType.id};
    }
    void TearDown() override {
        JointFixture::TearDown();
        // The next test's pools get their usual size again.
        for (u32 type : resizedTypes()) ComponentManager::setExpectedCount(type, 0);
    }
};

TEST_F(Box2dPoolsAnewTest, ALevelLeftStandingUnderNewPoolsLeavesNothingInTheWorldThatLeadsToItsComponents) {
    // The first level: a static wall, and two bodies joined by a hinge.
    Box2dBody* wall = bodyAt("wall", V2f(2.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* hinged = bodyAt("hinged", V2f(-2.0f, 0.0f));
    Box2dBody* arm = bodyAt("arm", V2f(-1.5f, 0.0f), hinged->getNode());
    auto* hinge = addJoint<Box2dRevoluteJoint>(arm->getNode());
    startScene();
    b2Body* oldWall = wall->b2body();
    b2Body* oldHinged = hinged->b2body();
    ASSERT_NE(oldWall, nullptr);
    ASSERT_NE(hinge->joint(), nullptr);
    b2Joint* oldHinge = hinge->joint();
    const int oldBodies = world().GetBodyCount();

    // The next set-up sizes every pool anew (the old objects are destroyed
    // and their storage freed) and finds the world made.
    for (u32 type : resizedTypes()) ComponentManager::setExpectedCount(type, 1000);
    ComponentManager::initPools();
    Node::initPool(2000);
    Box2dManager::init();

    // The old Box2D objects are still in the world, owned by nobody.
    EXPECT_EQ(world().GetBodyCount(), oldBodies);
    EXPECT_EQ(oldWall->GetUserData().pointer, 0u);
    EXPECT_EQ(oldWall->GetFixtureList()->GetUserData().pointer, 0u);
    EXPECT_EQ(oldHinged->GetUserData().pointer, 0u);
    EXPECT_EQ(oldHinge->GetUserData().pointer, 0u);

    // The new level's box overlaps the old wall: the steps consult the
    // contact filter about that pair, and the ownerless wall meets nothing.
    Box2dManager::setGravity(V2f(0.0f, -9.81f));
    Box2dBody* box = bodyAt("box", V2f(2.2f, 0.0f));
    ASSERT_NE(box->b2body(), nullptr);
    step(10);
    for (b2Contact* contact = world().GetContactList(); contact; contact = contact->GetNext())
        EXPECT_FALSE(contact->GetFixtureA()->GetBody() == oldWall || contact->GetFixtureB()->GetBody() == oldWall);

    // The new level goes, then the world with the old level's objects.
    Node::destroyAll();
    Box2dManager::shutdown();
    EXPECT_EQ(Box2dManager::world(), nullptr);
}

} // namespace
