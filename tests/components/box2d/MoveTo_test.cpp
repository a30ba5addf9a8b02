// Move to point on a real world stepped by the engine's frame loop.
#include <cmath>
#include "components/box2d/CollisionTestSupport.h"
#include "components/box2d/MoveTo.h"

using namespace TUL;

namespace {

class MoveToTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        // The first step takes up what the start-up frames left over; from
        // then on every step() is exactly one fixed step.
        step();
    }
    MoveTo* mover(Node* node, V2f to, f32 speed) {
        MoveTo::Def def;
        def.moveTo = to;
        def.speed = speed;
        return attach<MoveTo>(node, def);
    }
    Node* plainNode(V2f at) {
        Node* node = Node::create("walker", Symbol());
        node->setPosition(at);
        return node;
    }
    // Fixed steps until "moveDone" was heard (at most `limit`); how many.
    u32 stepsUntil(const std::vector<void*>& done, u32 limit) {
        u32 count = 0;
        while (done.empty() && count < limit) {
            step();
            ++count;
        }
        return count;
    }
};

TEST_F(MoveToTest, AMoveTakesItsDistanceOverSpeedAndEndsExactlyOnThePoint) {
    Node* node = plainNode(V2f(0.0f, 0.0f));
    MoveTo* component = mover(node, V2f(90.0f, 0.0f), 10.0f);
    std::vector<void*>& done = listen(node, "moveDone");
    component->move();
    EXPECT_TRUE(component->moving());
    step();
    EXPECT_NEAR(node->position().x, 10.0f / 180.0f, 1e-6f);
    const u32 steps = 1 + stepsUntil(done, 2000);
    // 9 s of engine time; float sums may take one step more.
    EXPECT_GE(steps, 1620u);
    EXPECT_LE(steps, 1621u);
    EXPECT_EQ(node->position(), V2f(90.0f, 0.0f));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front(), component);
    EXPECT_FALSE(component->moving());
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(node->position(), V2f(90.0f, 0.0f));
}

TEST_F(MoveToTest, ANewDestinationTurnsTheMoveButKeepsItsLength) {
    Node* node = plainNode(V2f(0.0f, 0.0f));
    MoveTo* component = mover(node, V2f(90.0f, 0.0f), 10.0f);
    std::vector<void*>& done = listen(node, "moveDone");
    component->move();
    for (int i = 0; i < 810; ++i) step();
    EXPECT_NEAR(node->position().x, 45.0f, 1e-3f);
    component->moveTo = V2f(0.0f, 90.0f);
    // A move asked for meanwhile changes nothing.
    component->move();
    step();
    EXPECT_NEAR(node->position().x, 45.0f, 1e-3f);
    EXPECT_NEAR(node->position().y, 10.0f / 180.0f, 1e-5f);
    f32 highest = 0.0f;
    while (done.empty() && highest < 100.0f) {
        highest = node->position().y;
        step();
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NEAR(highest, 45.0f, 0.06f);
    EXPECT_EQ(node->position(), V2f(0.0f, 90.0f));
}

TEST_F(MoveToTest, AMoveToTheCurrentPositionFinishesInTheNextStep) {
    Node* node = plainNode(V2f(3.0f, 4.0f));
    MoveTo* component = mover(node, V2f(3.0f, 4.0f), 10.0f);
    std::vector<void*>& done = listen(node, "moveDone");
    component->move();
    step();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(node->position(), V2f(3.0f, 4.0f));
}

TEST_F(MoveToTest, DeactivationPausesAndAReinitialisationCancels) {
    Node* node = plainNode(V2f(0.0f, 0.0f));
    MoveTo* component = mover(node, V2f(10.0f, 0.0f), 10.0f);
    std::vector<void*>& done = listen(node, "moveDone");
    component->move();
    for (int i = 0; i < 90; ++i) step();
    const f32 halfway = node->position().x;
    EXPECT_NEAR(halfway, 5.0f, 1e-3f);
    component->setActive(false);
    for (int i = 0; i < 90; ++i) step();
    EXPECT_EQ(node->position().x, halfway);
    // An inactive component refuses to start a move.
    EXPECT_TRUE(component->moving());
    component->setActive(true);
    for (int i = 0; i < 95 && done.empty(); ++i) step();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(node->position(), V2f(10.0f, 0.0f));

    component->moveTo = V2f(20.0f, 0.0f);
    component->move();
    step();
    component->setInitStage(3);
    EXPECT_FALSE(component->moving());
    const V2f stopped = node->position();
    for (int i = 0; i < 200; ++i) step();
    EXPECT_EQ(node->position(), stopped);
    EXPECT_EQ(done.size(), 1u);

    component->setActive(false);
    component->move();
    EXPECT_FALSE(component->moving());
}

TEST_F(MoveToTest, APhysicalNodeEndsWithNodeAndBodyOnThePoint) {
    // 10 units at 7 per second: the last step overshoots by a part of a step.
    Box2dBody* body = box("crate", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    Node* node = body->getNode();
    MoveTo* component = mover(node, V2f(10.0f, 0.0f), 7.0f);
    std::vector<void*>& done = listen(node, "moveDone");
    component->move();
    step();
    EXPECT_NEAR(body->position().x, 7.0f / 180.0f, 1e-5f);
    stepsUntil(done, 400);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(node->position(), V2f(10.0f, 0.0f));
    EXPECT_NEAR(body->position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->position().y, 0.0f, 1e-5f);
    // The next frames sync the node from its body: it stays on the point.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_NEAR(node->position().x, 10.0f, 1e-5f);
}

} // namespace
