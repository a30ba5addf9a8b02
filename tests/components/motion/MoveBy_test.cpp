// MoveBy: runs between two fixed end points on unscaled real time.
#include <gtest/gtest.h>
#include "MotionEngineSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/MoveBy.h"

namespace KestraneTest {

// Most tests share one setup: a run covers 10 units in 1 s, so each 0.01 s frame moves the node by
// 0.1. The done log counts moveDone and keeps counting through a whole test.
class MoveByTest : public MotionEngineFixture {
protected:
    // A node at (1, 2) (also its defined position) with a MoveBy of (10, 0)
    // over 1 s started by "go".
    MoveBy* build(f32 duration = 1.0f, const char* stopEvent = "") {
        node = defNode("mover");
        // The defined position is set along with the current one because deactivation and the stop
        // event put the node back there.
        node->def()->position = V2f(1.0f, 2.0f);
        node->setPosition(V2f(1.0f, 2.0f));
        MoveBy::Def def;
        def.event = Symbol("go");
        def.moveBy = V2f(10.0f, 0.0f);
        def.duration = duration;
        def.stopEvent = stopEvent[0] ? Symbol(stopEvent) : Symbol();
        MoveBy* mover = load<MoveBy>(node, def);
        startScene(node);
        // Listening begins after the scene has started, so done counts only what the test itself
        // sets off.
        listen(node, "moveDone", done, Payload::None);
        return mover;
    }
    // Frames until "moveDone" (at most the limit).
    f64 secondsUntilDone(f64 limit = 5.0) {
        // Comparing with the count at entry lets a test call this several times. If the event
        // never comes, the result is about the limit, which fails the callers' time checks.
        const u32 before = done.count;
        f64 elapsed = 0.0;
        while (done.count == before && elapsed < limit) {
            frame(0.01);
            elapsed += 0.01;
        }
        return elapsed;
    }
    Node* node = nullptr;
    EventLog done;
};

TEST_F(MoveByTest, MoveHalfWayRestartsFromTheOrigin) {
    MoveBy* mover = build();
    EventManager::instance().send(node, "go", nullptr);
    run(0.5);
    EXPECT_TRUE(near2(node->position(), V2f(6.0f, 2.0f), 0.02f));
    // The node is at x = 6 here. The restart drops the first run without a moveDone, which is why
    // the count at the end is 1 and the new run takes the full second.
    mover->move();
    frame(0.01);
    EXPECT_TRUE(near2(node->position(), V2f(1.1f, 2.0f), 0.02f)) << "a restart starts over from the origin";
    EXPECT_NEAR(secondsUntilDone(), 1.0, 0.015);
    EXPECT_EQ(node->position(), V2f(11.0f, 2.0f));
    EXPECT_EQ(done.count, 1u);
}

TEST_F(MoveByTest, MoveBackReversesWhereTheNodeIs) {
    MoveBy* mover = build();
    mover->move();
    run(0.3);
    const f32 reachedX = node->position().x;
    EXPECT_NEAR(reachedX, 4.0f, 0.02f);
    mover->moveBack();
    frame(0.01);
    EXPECT_NEAR(node->position().x, reachedX - 0.1f, 0.02f) << "the reversal jumped";
    EXPECT_EQ(done.count, 0u);
    // The way back takes only the 0.3 s already travelled, less the one frame just run, not the
    // whole duration.
    EXPECT_NEAR(secondsUntilDone(), 0.3 - 0.01, 0.015);
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
    // Runs on well past the end to show that the abandoned forward run sends no second moveDone.
    run(0.5);
    EXPECT_EQ(done.count, 1u);
}

TEST_F(MoveByTest, LaterRunsStartFromTheCapturedOrigin) {
    MoveBy* mover = build();
    mover->move();
    secondsUntilDone();
    // The origin (1, 2) was captured by the first run, so this position has no influence on later
    // runs in either direction.
    node->setPosition(V2f(-40.0f, 7.0f)); // moved by something else
    mover->move();
    frame(0.01);
    EXPECT_TRUE(near2(node->position(), V2f(1.1f, 2.0f), 0.02f));
    secondsUntilDone();
    EXPECT_EQ(node->position(), V2f(11.0f, 2.0f));
    mover->moveBack();
    secondsUntilDone();
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
}

TEST_F(MoveByTest, SnapsBeforeAnyUse) {
    MoveBy* mover = build();
    // No origin has been captured yet, so snapBack has nowhere to go and stays silent. The snap
    // below captures one, after which snapBack moves the node and sends its event.
    mover->findProperty("snapBack")->invoke(mover);
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
    EXPECT_EQ(done.count, 0u) << "snapBack without an origin sent an event";
    mover->findProperty("snap")->invoke(mover);
    EXPECT_EQ(node->position(), V2f(11.0f, 2.0f));
    EXPECT_EQ(done.count, 1u);
    mover->snapBack();
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
    EXPECT_EQ(done.count, 2u);
}

TEST_F(MoveByTest, RunLengthIgnoresTimeScaleAndFreezePausesIt) {
    for (const f32 scale : {1.0f, 0.25f, 0.0f}) {
        SCOPED_TRACE(scale);
        // Each scale gets a fresh node and event set, so a mover or listener from the previous
        // round can't add to the count.
        Node::destroyAll();
        EventManager::instance().clear();
        MoveBy* mover = build();
        engine.setTimeScale(scale);
        mover->move();
        EXPECT_NEAR(secondsUntilDone(), 1.0, 0.015);
        engine.setTimeScale(1.0f);
    }
    MoveBy* mover = build();
    mover->move();
    run(0.4);
    const V2f before = node->position();
    engine.setFrozen(true);
    run(2.0);
    EXPECT_EQ(node->position(), before);
    engine.setFrozen(false);
    frame(0.01);
    // Had the 2 s of frozen time counted, the node would already be at the end point, x = 11, far
    // outside this tolerance.
    EXPECT_NEAR(node->position().x, before.x + 0.1f, 0.2f) << "the run did not continue where it was";
    EXPECT_NEAR(secondsUntilDone(), 0.6, 0.04);
    EXPECT_EQ(node->position(), V2f(11.0f, 2.0f));
}

// With a duration of 0 there is no elapsed fraction to divide out, yet one frame must still land
// exactly on the end point and send the event once.
TEST_F(MoveByTest, ZeroDurationEndsAtTheFirstUpdate) {
    MoveBy* mover = build(0.0f);
    mover->move();
    frame(0.01);
    EXPECT_EQ(node->position(), V2f(11.0f, 2.0f));
    EXPECT_EQ(done.count, 1u);
}

TEST_F(MoveByTest, DeactivationAndStopEventRestoreTheDefinedPosition) {
    MoveBy* mover = build(1.0f, "halt");
    mover->move();
    run(0.5);
    // Deactivating halfway puts the node back at (1, 2) instead of leaving it near x = 6, and the
    // run is dropped, not paused.
    mover->setActive(false);
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
    mover->setActive(true);
    run(0.3);
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f)) << "activation restarted the run";

    // Inactive: the event does nothing, the callbacks still start a run.
    mover->setActive(false);
    EventManager::instance().send(node, "go", nullptr);
    EXPECT_FALSE(mover->isMoving());
    mover->move();
    EXPECT_TRUE(mover->isMoving());
    mover->setActive(true);
    mover->move();
    run(0.5);
    EventManager::instance().send(node, "halt", nullptr);
    EXPECT_FALSE(mover->isMoving());
    EXPECT_EQ(node->position(), V2f(1.0f, 2.0f));
    // Together with the 0.5 s before "halt" this exceeds the 1 s duration, so a run that had
    // survived would have finished. Neither stopping nor deactivating counts as done.
    run(0.7);
    EXPECT_EQ(done.count, 0u);
}

// This test skips build(), so the node starts at (0, 0) and nothing listens for moveDone. The body
// is added before the scene starts, and both body and node are compared.
TEST_F(MoveByTest, PhysicalNodeEndsWithItsBodyOnTheEndPoint) {
    node = defNode("mover");
    Box2dBody* body = addTo<Box2dBody>(node);
    MoveBy::Def def;
    def.moveBy = V2f(3.0f, -3.0f);
    def.duration = 0.5f;
    MoveBy* mover = load<MoveBy>(node, def);
    startScene(node);
    mover->move();
    run(0.2);
    EXPECT_TRUE(near2(body->position(), node->position())) << "the body is not moved on every update";
    // 0.2 s plus 0.5 s passes the 0.5 s duration, so both must rest on the end point exactly,
    // without tolerance.
    run(0.5);
    EXPECT_EQ(node->position(), V2f(3.0f, -3.0f));
    EXPECT_EQ(body->position(), V2f(3.0f, -3.0f));
}

} // namespace KestraneTest
