// ScaleBy: a node's scale between two fixed ends on unscaled real time.
#include <gtest/gtest.h>
#include "MotionEngineSupport.h"
#include "components/motion/ScaleBy.h"

namespace KestraneTest {

class ScaleByTest : public MotionEngineFixture {
protected:
    // A node of scale (1, 1) with a ScaleBy of (1, 1) over 2 s.
    ScaleBy* build(bool lockX = false, bool lockY = false) {
        node = defNode("grower");
        ScaleBy::Def def;
        def.event = Symbol("grow");
        def.scaleBy = V2f(1.0f, 1.0f);
        def.duration = 2.0f;
        def.lockX = lockX;
        def.lockY = lockY;
        ScaleBy* scaler = load<ScaleBy>(node, def);
        startScene(node);
        // The listener joins after the start, so the log counts only what is sent from here on.
        listen(node, "scaleDone", done, Payload::None);
        return scaler;
    }
    Node* node = nullptr;
    EventLog done;
};

TEST_F(ScaleByTest, RunsLinearlyAndEndsExactly) {
    build();
    EventManager::instance().send(node, "grow", nullptr);
    run(1.0);
    EXPECT_TRUE(near2(node->scale(), V2f(1.5f, 1.5f), 0.01f));
    EventManager::instance().send(node, "grow", nullptr); // during the run: nothing
    // The second event must not restart the run: 1.95 s have passed after this line, and the next
    // 0.1 s cross the end at 2 s. A run restarted at 1 s would still be going then.
    run(0.95);
    EXPECT_EQ(done.count, 0u);
    run(0.1);
    EXPECT_EQ(node->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(done.count, 1u);
    run(1.0);
    EXPECT_EQ(done.count, 1u);
}

TEST_F(ScaleByTest, ScaleBackMirrorsTheProgressAndKeepsTheEndTime) {
    ScaleBy* scaler = build();
    scaler->scale();
    run(0.5);
    EXPECT_TRUE(near2(node->scale(), V2f(1.25f, 1.25f), 0.01f));
    scaler->findProperty("scaleBack")->invoke(scaler);
    // After 0.5 s of 2 s the scale stood at 1.25, a quarter of the way; mirrored, that is three
    // quarters, 1.75. The elapsed time is kept, so the end stays at 2 s: 0.51 s now, 1.96 s after
    // the next run and 2.06 s after the last.
    frame(0.01);
    EXPECT_TRUE(near2(node->scale(), V2f(1.75f, 1.75f), 0.01f));
    run(1.45);
    EXPECT_EQ(done.count, 0u);
    run(0.1);
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(done.count, 1u);
}

TEST_F(ScaleByTest, LockedAxesAreNeverWritten) {
    struct Case {
        bool lockX, lockY;
        V2f end;
    };
    for (const Case c : {Case{true, false, V2f(-3.0f, 2.0f)}, Case{true, true, V2f(-3.0f, 1.0f)}}) {
        SCOPED_TRACE(c.lockY ? "both locked" : "x locked");
        // Both cases share one fixture, so the last case's node and event count have to go before
        // build() makes new ones.
        Node::destroyAll();
        EventManager::instance().clear();
        done = EventLog();
        ScaleBy* scaler = build(c.lockX, c.lockY);
        scaler->scale();
        node->setScale(V2f(-3.0f, node->scale().y)); // other code writes x meanwhile
        run(1.0);
        EXPECT_EQ(node->scale().x, -3.0f);
        run(1.1);
        // A free y ends at 2, a locked one stays at 1; even with both axes locked the run lasts
        // its time and sends its event.
        EXPECT_EQ(node->scale(), c.end);
        EXPECT_EQ(done.count, 1u);
    }
}

TEST_F(ScaleByTest, TimeScaleZeroDoesNotStopItAndDeactivationRestores) {
    ScaleBy* scaler = build();
    engine.setTimeScale(0.0f);
    scaler->scale();
    run(2.05);
    EXPECT_EQ(done.count, 1u);
    engine.setTimeScale(1.0f);

    // The node stands at (2, 2) after the first run. A defined scale that differs from it shows
    // that deactivation restores the definition's value, not the one the run began with.
    node->def()->scale = V2f(0.5f, 0.5f);
    scaler->scale();
    run(0.5);
    scaler->setActive(false);
    EXPECT_EQ(node->scale(), V2f(0.5f, 0.5f));
    EXPECT_FALSE(scaler->isScaling());
}

} // namespace KestraneTest
