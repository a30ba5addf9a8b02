// The actions test component: the tree it runs and what "stop" removes.
#include <gtest/gtest.h>
#include "MotionTestSupport.h"
#include "components/motion/ActionsTest.h"
#include "core/actions/ActionManager.h"

namespace KestraneTest {

class ActionsTestComponent : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        ActionManager::instance().clear();
        ActionManager::instance().init();
    }
    void TearDown() override {
        ActionManager::instance().clear();
        MotionFixture::TearDown();
    }
    static void step(f32 seconds) { ActionManager::instance().update(seconds, seconds); }
};

TEST_F(ActionsTestComponent, TreeTimingFollowsTheDurationsAndEases) {
    Node* node = make("node");
    ActionsTest::Def def;
    def.moveDuration = 3.0f;
    def.fadeDuration = 1.0f;
    ActionsTest* test = load<ActionsTest>(node, def);
    startScene(node);
    test->setActive(false); // an inactive component still runs its tree
    test->findProperty("trigger")->invoke(test);
    const PoolHandle handle = test->actionHandle();
    ASSERT_FALSE(handle.isNull());

    // A tree handed over is taken up by the manager's next update.
    f32 elapsed = 0.0f, switchedOff = -1.0f;
    do {
        step(0.001f);
        elapsed += 0.001f;
        if (!node->isActive() && switchedOff < 0.0f) switchedOff = elapsed;
    } while (ActionManager::instance().isRunning(handle) && elapsed < 5.0f);
    EXPECT_NEAR(elapsed, 3.05f, 0.01f);
    EXPECT_NEAR(switchedOff, 2.70f, 0.01f);
    EXPECT_TRUE(near2(node->position(), V2f(10.0f, 0.0f), 1e-3f));
}

TEST_F(ActionsTestComponent, TwoTriggersRunTwoTreesAndStopRemovesTheSecond) {
    Node* node = make("node");
    ActionsTest* test = load<ActionsTest>(node, ActionsTest::Def());
    startScene(node);
    test->triggerAction();
    const PoolHandle first = test->actionHandle();
    step(0.1f);
    test->triggerAction();
    const PoolHandle second = test->actionHandle();
    EXPECT_NE(first, second);
    EXPECT_TRUE(ActionManager::instance().isRunning(first));
    test->findProperty("stop")->invoke(test);
    EXPECT_FALSE(ActionManager::instance().isRunning(second));
    EXPECT_TRUE(ActionManager::instance().isRunning(first));
}

} // namespace KestraneTest
