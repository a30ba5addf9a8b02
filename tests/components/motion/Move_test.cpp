// Move and Rotate: open-ended motions on the engine's scaled frame time.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <utility>
#include "MotionEngineSupport.h"
#include "components/motion/Move.h"

namespace KestraneTest {

// Every builder leaves its new node in node, and send aims at that node, so a test has to build
// before it sends, and building again redirects later events.
class MoveTest : public MotionEngineFixture {
protected:
    // The start (1, 1) goes into both the node's definition and the live node, so one value serves
    // for checking the start and a reset to the defined position.
    Move* buildMove(V2f moveBy, f32 speed, const char* stopEvent = "") {
        node = defNode("mover");
        node->def()->position = V2f(1.0f, 1.0f);
        node->setPosition(V2f(1.0f, 1.0f));
        Move::Def def;
        def.event = Symbol("go");
        def.moveBy = moveBy;
        def.speed = speed;
        def.stopEvent = stopEvent[0] ? Symbol(stopEvent) : Symbol();
        Move* mover = load<Move>(node, def);
        startScene(node);
        listen(node, "moveDone", done, Payload::None);
        return mover;
    }
    Rotate* buildRotate(f32 speed, f32 acceleration, f32 maxSpeed, Node* parent = nullptr) {
        node = defNode("turner", parent);
        node->def()->rotation = 0.25f;
        node->setRotation(0.25f);
        Rotate::Def def;
        def.event = Symbol("spin");
        def.speed = speed;
        def.acceleration = acceleration;
        def.maxSpeed = maxSpeed;
        def.stopEvent = Symbol("halt");
        Rotate* rotate = load<Rotate>(node, def);
        // With a parent given, the scene is started from the parent, so that both nodes take part.
        startScene(parent ? parent : node);
        return rotate;
    }
    void send(const char* event) { EventManager::instance().send(node, event, nullptr); }
    Node* node = nullptr;
    EventLog done;
};

TEST_F(MoveTest, TravelsOnceToTheTargetAndEndsExactly) {
    buildMove(V2f(3.0f, 4.0f), 10.0f); // |moveBy| 5 at 10 per second
    send("go");
    run(0.2);
    // Two of the five units are done: 2 * (0.6, 0.8) = (1.2, 1.6) from the start.
    EXPECT_TRUE(near2(node->position(), V2f(1.0f + 1.2f, 1.0f + 1.6f), 0.01f));
    send("go"); // during a move: nothing
    // This makes 0.49 s in all, or 4.9 of 5 units. Had the second go restarted the move, the frame
    // below could not finish it.
    run(0.29);
    EXPECT_EQ(done.count, 0u);
    frame(0.03); // this step overshoots
    // Compared exactly: 0.52 s would carry the node 5.2 units, so the end has to be set to the
    // target rather than reached by adding a step.
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
    EXPECT_EQ(done.count, 1u);
    run(0.5);
    EXPECT_EQ(node->position(), V2f(4.0f, 5.0f));
    EXPECT_EQ(done.count, 1u);
}

// Without a distance or a speed there is no arrival: the mover goes on counting as moving, the
// node stays put and moveDone is not sent.
TEST_F(MoveTest, ZeroMoveOrSpeedNeverEnds) {
    for (const auto& [moveBy, speed] : {std::pair{V2f(0.0f, 0.0f), 10.0f}, std::pair{V2f(2.0f, 0.0f), 0.0f}}) {
        Node::destroyAll();
        EventManager::instance().clear();
        Move* mover = buildMove(moveBy, speed);
        send("go");
        run(1.0);
        EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
        EXPECT_TRUE(mover->isMoving());
        EXPECT_EQ(done.count, 0u);
    }
}

TEST_F(MoveTest, NodePushedTooFarEndsOnTheTarget) {
    buildMove(V2f(2.0f, 0.0f), 1.0f);
    send("go");
    frame(0.01);
    // The move needs 2 s and has had 0.01 s, so it is the distance from the path, not the elapsed
    // time, that ends it on (3, 1).
    node->setPosition(V2f(1.0f, 30.0f));
    frame(0.01);
    EXPECT_EQ(node->position(), V2f(3.0f, 1.0f));
    EXPECT_EQ(done.count, 1u);
}

TEST_F(MoveTest, TimeScaleScalesTheDistancePerFrame) {
    for (const auto& [scale, expected] : {std::pair{1.0f, 0.1f}, std::pair{0.5f, 0.05f}, std::pair{0.0f, 0.0f}}) {
        SCOPED_TRACE(scale);
        Node::destroyAll();
        EventManager::instance().clear();
        buildMove(V2f(10.0f, 0.0f), 10.0f);
        engine.setTimeScale(scale);
        // This frame passes before the go, so only the single frame after it counts: 10 * 0.5 *
        // 0.01 = 0.05 at half scale.
        frame(0.01);
        send("go");
        frame(0.01);
        EXPECT_NEAR(node->position().x - 1.0f, expected, 1e-4f);
        engine.setTimeScale(1.0f);
    }
}

TEST_F(MoveTest, ActivationStopEventAndDefRestoreTheDefinedPosition) {
    Move* mover = buildMove(V2f(10.0f, 0.0f), 10.0f, "halt");
    send("go");
    run(0.3);
    mover->setActive(false);
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
    EXPECT_FALSE(mover->isMoving());

    mover->setActive(true);
    send("go");
    run(0.3);
    // The component is already active here, so the reset must not depend on a change of state.
    mover->setActive(true); // activating again resets too
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));

    send("go");
    run(0.3);
    send("halt");
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
    EXPECT_FALSE(mover->isMoving());

    send("go");
    run(0.3);
    // The caller owns what createDef returns. Reading the component's own settings back, with
    // nothing changed, is enough to reset the node.
    std::unique_ptr<Component::Def> def(mover->createDef());
    mover->readDef(def.get(), false);
    EXPECT_EQ(node->position(), V2f(1.0f, 1.0f));
}

TEST_F(MoveTest, StopEventRenamedLaterWaitsForStageThree) {
    Move* mover = buildMove(V2f(10.0f, 0.0f), 10.0f, "halt");
    const Symbol other("other");
    // Setting the property changes the name alone; the event is connected when stage 3 is run
    // again below.
    mover->findProperty("stopEvent")->set(mover, &other);
    send("go");
    run(0.2);
    send("other");
    EXPECT_TRUE(mover->isMoving()) << "a stop event set after stage 3 was connected at once";
    mover->setInitStage(3);
    send("go");
    run(0.2);
    send("other");
    EXPECT_FALSE(mover->isMoving());
}

TEST_F(MoveTest, RotateAccelerationTable) {
    struct Case {
        f32 speed, acceleration, maxSpeed, seconds, expected;
    };
    const Case cases[] = {
        {10.0f, 20.0f, 0.0f, 1.0f, 10.0f},     // maxSpeed 0: no acceleration
        {100.0f, 20.0f, 50.0f, 1.0f, 100.0f},  // already above: stays
        {0.0f, -5.0f, 90.0f, 4.0f, -20.0f},    // falls by 5 per second
        {0.0f, -5.0f, 90.0f, 30.0f, -90.0f},   // and stays at -90
        {0.0f, 5.0f, -30.0f, 0.01f, -30.0f},   // a negative maxSpeed: lands on it at once
    };
    // A speed moves by acceleration * seconds up to the limit: -5 * 30 would be -150 but is held
    // at -90. After the loop node is the turner of the last case, whose speed is negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Node::destroyAll();
        EventManager::instance().clear();
        Rotate* rotate = buildRotate(c.speed, c.acceleration, c.maxSpeed);
        send("spin");
        run(c.seconds);
        EXPECT_NEAR(rotate->speed, c.expected, 0.01f);
    }
    // Turning with decreasing rotation.
    EXPECT_LT(node->rotation(), 0.25f);
}

TEST_F(MoveTest, RotateKeepsThePivotUnderARotatedScaledParent) {
    Node* parent = make("parent");
    parent->setPosition(V2f(5.0f, -2.0f));
    parent->setRotation(0.7f);
    parent->setScale(V2f(2.0f, 0.5f));
    buildRotate(90.0f, 0.0f, 0.0f, parent);
    node->setPosition(V2f(1.0f, 3.0f));
    node->setPivot(V2f(2.0f, 1.0f));
    // Taken after the node is placed and before it turns. Under a rotated, unevenly scaled parent
    // the node's position has to change along with its rotation to hold this point.
    const V2f pivot = node->pivotWorldPosition();
    send("spin");
    for (int i = 0; i < 20; ++i) {
        frame(0.05);
        ASSERT_TRUE(near2(node->pivotWorldPosition(), pivot, 1e-3f)) << "frame " << i;
    }
    // Speed is in degrees per second and rotation in radians: 20 frames of 0.05 s at 90 give a
    // quarter turn.
    EXPECT_NEAR(node->rotation(), 0.25f + 3.14159265f / 2.0f, 1e-3f);
}

TEST_F(MoveTest, RotateStopKeepsTheRotationStopEventRestores) {
    Rotate* rotate = buildRotate(90.0f, 0.0f, 0.0f);
    send("spin");
    run(0.5);
    rotate->findProperty("stop")->invoke(rotate);
    const f32 turned = node->rotation();
    EXPECT_NEAR(turned, 0.25f + 3.14159265f / 4.0f, 1e-3f);
    run(0.5);
    // Exact, because a stopped Rotate must not write the rotation at all.
    EXPECT_EQ(node->rotation(), turned);
    send("spin");
    run(0.5);
    send("halt");
    // Unlike the stop property above, the stop event goes back to the defined 0.25, however far
    // the node has turned.
    EXPECT_EQ(node->rotation(), 0.25f);
    EXPECT_FALSE(rotate->isRotating());
}

} // namespace KestraneTest
