// The walk of a landed bird on a real physics body above flat ground: the
// forces of one fixed step, read as its change of velocity (the body's mass
// is its model mass and gravity does not act on it).
#include "BirdBodyTestSupport.h"
#include "Kestrane/bird/BirdGroundMovement.h"

using namespace TUL;
using namespace TulvarGames;
using namespace KestraneTest;

namespace {

class BirdGroundMovementTest : public BirdBodyFixture {
protected:
    // A bird hovering 1.5 above the ground (inside its ray's reach, clear of
    // contacts), its ray cast once; the machine knows "landed" but is not in
    // it yet.
    BodyBird standing() {
        ground("floor", 0.0f);
        BirdBodyParts parts;
        parts.flight = parts.fold = parts.animator = false;
        parts.extras = [this](Node* node, std::vector<Component*>& made) {
            walker = part<BirdGroundMovement>(node, BirdGroundMovement::Def(), made);
        };
        BodyBird b = bird(parts, V2f(0.0f, 2.0f));
        b.machine->useDynamicStates = true;
        b.machine->addDynamicStates(SymbolArray{Symbol("landed")});
        for (int i = 0; i < 80 && b.collision->nearestHitNormal() == V2f(0.0f, 0.0f); ++i) oneStep();
        b.body->setVelocity(V2f(0.0f, 0.0f));
        return b;
    }
    void land(const BodyBird& b) {
        b.machine->switchToState(Symbol("landed"));
        ASSERT_EQ(b.state(), "landed");
    }
    BirdGroundMovement* walker = nullptr;
};

TEST_F(BirdGroundMovementTest, OnlyALandedBirdIsPushedAndWithoutInputOnlyDown) {
    BodyBird b = standing();
    ASSERT_TRUE(nearVector(b.collision->nearestHitNormal(), V2f(0.0f, 1.0f), 1e-4f));
    b.steer(V2f(1.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, 0.0f), 1e-3f)) << b.state();
    land(b);
    b.pilot->setEnabled(false);
    b.body->setVelocity(V2f(0.0f, 0.0f));
    EXPECT_TRUE(nearVector(accelerationOfOneStep(b), V2f(0.0f, -15.0f), 1e-2f));
}

TEST_F(BirdGroundMovementTest, TheInputWalksAlongTheGroundAndLiftsOff) {
    struct Case {
        V2f direction;
        V2f velocity;
        V2f expected;  // acceleration of the step
    };
    // walkAcceleration 2, walkSpeed 40, takeOffForce 25, downwardForce 15.
    const Case cases[] = {
        {V2f(1.0f, 0.0f), V2f(0.0f, 0.0f), V2f(2.0f * 40.0f, -15.0f)},
        {V2f(1.0f, 0.0f), V2f(10.0f, 0.0f), V2f(2.0f * 30.0f, -15.0f)},
        {V2f(-3.0f, 0.0f), V2f(0.0f, 0.0f), V2f(-2.0f * 40.0f, -15.0f)},
        {V2f(0.5f, 0.0f), V2f(0.0f, 0.0f), V2f(2.0f * 20.0f, -15.0f)},
        {V2f(0.0f, 1.0f), V2f(0.0f, 0.0f), V2f(0.0f, 25.0f - 15.0f)},
        {V2f(0.0f, 0.5f), V2f(0.0f, 0.0f), V2f(0.0f, 12.5f - 15.0f)},
        {V2f(0.0f, -1.0f), V2f(0.0f, 0.0f), V2f(0.0f, -15.0f)},
    };
    for (const Case& k : cases) {
        Node::destroyAll();
        BodyBird b = standing();
        land(b);
        b.steer(k.direction);
        b.body->setVelocity(k.velocity);
        const V2f a = accelerationOfOneStep(b);
        EXPECT_TRUE(nearVector(a, k.expected, 0.05f)) << k.direction.x << ", " << k.direction.y;
    }
}

TEST_F(BirdGroundMovementTest, ABirdWithoutItsSiblingsIsLeftAlone) {
    Box2dBody* body = makeBody("pebble", V2f(0.0f, 5.0f), V2f(0.5f, 0.5f));
    body->setSavedGravityScale(0.0f);
    body->setAllowSleep(false);
    std::vector<Component*> made;
    part<BirdGroundMovement>(body->getNode(), BirdGroundMovement::Def(), made);
    for (u32 stage : {2u, 3u, 4u}) made[0]->setInitStage(stage);
    for (int i = 0; i < 10; ++i) oneStep();
    EXPECT_TRUE(nearVector(body->velocity(), V2f(0.0f, 0.0f), 1e-6f));
}

} // namespace
