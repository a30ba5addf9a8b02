// The bird's ground ray on a real world stepped by the engine: what counts
// as ground below the bird, how often it looks, the judgements of the
// pilot's steering against the ground's normal, and rays the physics world
// would refuse.
#include <cmath>
#include <limits>
#include "BirdBodyTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::V2f;
using TUL::f32;

class BirdCollisionTest : public BirdBodyFixture {
protected:
    // A bird with only its body, pilot and ground ray, at (0, 50).
    BodyBird groundBird() {
        BirdBodyParts parts;
        parts.flight = parts.fold = parts.animator = false;
        return bird(parts);
    }
    // At least one whole update period of the ray.
    void onePeriod() {
        for (int i = 0; i < 38; ++i) oneStep();
    }
};

TEST_F(BirdCollisionTest, FlatGroundWithinTheRayIsFoundAndItsNormalKept) {
    BodyBird b = groundBird();
    ground("floor", 48.0f);
    onePeriod();
    EXPECT_TRUE(b.collision->hasGroundCollision());
    EXPECT_TRUE(nearVector(b.collision->groundCollisionNormal(), V2f(0.0f, 1.0f), 1e-5f));

    // 3.5 below: out of reach, the normal stays.
    b.body->teleport(V2f(0.0f, 51.5f));
    onePeriod();
    EXPECT_FALSE(b.collision->hasGroundCollision());
    EXPECT_TRUE(nearVector(b.collision->groundCollisionNormal(), V2f(0.0f, 1.0f), 1e-5f));
}

TEST_F(BirdCollisionTest, OnlyTheNearestAcceptedHitCounts) {
    BodyBird b = groundBird();
    ground("floor", 47.5f);
    // A steep slope one unit below the bird (its normal's y is 0.6 or less).
    TUL::Node* wedge = TUL::Node::create("wedge", TUL::Symbol());
    wedge->setPosition(V2f(0.0f, 49.0f));
    static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(wedge, TUL::Box2dBody::s_componentType.id))
        ->setBodyType(b2_staticBody);
    TUL::Box2dFixture* slope =
        addPolygon(wedge, {V2f(-1.0f, -1.0f), V2f(1.0f, -1.0f), V2f(-1.0f, 2.0f)}, 1.0f);
    slope->setCollisionCategoryBits(2);
    onePeriod();
    EXPECT_FALSE(b.collision->hasGroundCollision()) << "the wall hides the floor";
}

TEST_F(BirdCollisionTest, WaterSensorsTheBirdsOwnGroupAndFastBodiesAreNoGround) {
    struct Row {
        const char* what;
        TUL::u16 category;
        bool sensor;
        bool ownGroup;
        f32 speed;  // of a dynamic floor; < 0: static
        bool ground;
    };
    const Row rows[] = {
        {"environment", 2, false, false, -1.0f, true},
        {"water", 2 | 1024, false, false, -1.0f, false},
        {"a sensor", 2, true, false, -1.0f, false},
        {"the bird's own group", 2, false, true, -1.0f, false},
        {"player category", 1, false, false, -1.0f, false},
        {"dynamic at 2.9", 32, false, false, 2.9f, true},
        {"dynamic at 3", 32, false, false, 3.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BodyBird b = groundBird();
        TUL::Box2dFixture* floor = ground("floor", 48.0f);
        floor->setCollisionCategoryBits(row.category);
        if (row.sensor) floor->setSensor(true);
        // A fixture from the pool keeps the group it was given last: each
        // row sets both.
        fixtureOf(b.body)->setGroupIndex(row.ownGroup ? 7 : 0);
        floor->setGroupIndex(row.ownGroup ? 7 : 0);
        TUL::Box2dBody* floorBody = floor->getNode()->getComponent<TUL::Box2dBody>();
        if (row.speed >= 0.0f) {
            floorBody->setBodyType(b2_dynamicBody);
            floorBody->setSavedGravityScale(0.0f);
        }
        for (int i = 0; i < 38; ++i) {
            if (row.speed >= 0.0f) {
                floorBody->teleport(V2f(0.0f, 47.0f));
                floorBody->setVelocity(V2f(row.speed, 0.0f));
            }
            oneStep();
        }
        EXPECT_EQ(b.collision->hasGroundCollision(), row.ground);
        TUL::Node::destroyAll();
    }
}

TEST_F(BirdCollisionTest, GroupZeroIsNoGroupAndABodyWithoutFixturesMakesNoGroupTest) {
    // Both ungrouped: the ground is the ground.
    BodyBird b = groundBird();
    fixtureOf(b.body)->setGroupIndex(0);
    TUL::Box2dFixture* floor = ground("floor", 48.0f);
    floor->setGroupIndex(0);
    ASSERT_EQ(b.body->collisionGroup(), 0);
    ASSERT_EQ(floor->fixtures().front()->GetFilterData().groupIndex, 0);
    onePeriod();
    EXPECT_TRUE(b.collision->hasGroundCollision());
    TUL::Node::destroyAll();

    // A bird body without any fixture lands on grouped ground as well.
    TUL::Box2dBody* bare = makeBody("bare", V2f(0.0f, 50.0f), V2f(0.0f, 0.0f));
    bare->setSavedGravityScale(0.0f);
    ASSERT_EQ(bare->b2body()->GetFixtureList(), nullptr);
    auto* pilot = attach<TulvarGames::Pilot>(bare->getNode(), TulvarGames::Pilot::Def());
    auto* collision = attach<TulvarGames::BirdCollision>(bare->getNode(), TulvarGames::BirdCollision::Def());
    ASSERT_NE(pilot, nullptr);
    ground("floor", 48.0f)->setGroupIndex(3);
    onePeriod();
    EXPECT_TRUE(collision->hasGroundCollision());
}

TEST_F(BirdCollisionTest, ARayTheWorldWouldRefuseIsNotCastAndFindsNoGround) {
    const f32 refused[] = {0.0f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()};
    for (const f32 distance : refused) {
        SCOPED_TRACE(distance);
        BodyBird b = groundBird();
        ground("floor", 50.0f);
        b.collision->groundCollision = true;
        b.collision->groundCollisionDistance = distance;
        onePeriod();
        EXPECT_FALSE(b.collision->hasGroundCollision());
        TUL::Node::destroyAll();
    }
}

TEST_F(BirdCollisionTest, EachBirdCastsAboutOncePerThirtySixFixedSteps) {
    BodyBird b = groundBird();
    ground("floor", 48.0f);
    int guard = 0;
    while (!b.collision->hasGroundCollision() && guard++ < 100) oneStep();
    ASSERT_TRUE(b.collision->hasGroundCollision());
    // Alternately away from the ground and back over it, counting the steps
    // until the next cast tells.
    for (int round = 0; round < 4; ++round) {
        const bool over = b.collision->hasGroundCollision();
        b.body->teleport(V2f(0.0f, over ? 60.0f : 50.0f));
        int steps = 0;
        while (b.collision->hasGroundCollision() == over && steps < 100) {
            oneStep();
            ++steps;
        }
        EXPECT_GE(steps, 35) << round;
        EXPECT_LE(steps, 37) << round;
    }
}

TEST_F(BirdCollisionTest, TheJudgementsReadThePilotsSteeringAgainstTheGround) {
    BodyBird b = groundBird();
    ground("floor", 48.0f);
    onePeriod();
    ASSERT_TRUE(b.collision->hasGroundCollision());
    const f32 rad = 3.14159265f / 180.0f;
    const struct {
        const char* what;
        V2f direction;
        bool enabled;
        bool towards;
        bool hardHeaded;
    } rows[] = {
        {"straight down", V2f(0.0f, -1.0f), true, true, true},
        {"45 degrees down", V2f(std::cos(-45.0f * rad), std::sin(-45.0f * rad)), true, true, true},
        {"44 degrees down", V2f(std::cos(-44.0f * rad), std::sin(-44.0f * rad)), true, true, false},
        {"level", V2f(1.0f, 0.0f), true, false, false},
        {"no steering", V2f(0.0f, 0.0f), true, false, false},
        {"the pilot off", V2f(0.0f, -1.0f), false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        b.pilot->setDirection(V2f(row.direction.x * 3.0f, row.direction.y * 3.0f));
        b.pilot->setEnabled(row.enabled);
        EXPECT_EQ(b.collision->isFlyingTowardsGround(), row.towards);
        EXPECT_EQ(b.collision->isHardHeaded(), row.hardHeaded);
    }
    // Without ground neither holds.
    b.pilot->setEnabled(true);
    b.pilot->setDirection(V2f(0.0f, -1.0f));
    b.collision->groundCollision = false;
    EXPECT_FALSE(b.collision->isFlyingTowardsGround());
    EXPECT_FALSE(b.collision->isHardHeaded());
}

} // namespace
} // namespace KestraneTest
