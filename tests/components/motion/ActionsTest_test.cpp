// The actions test component: the tree it runs and what "stop" removes.
#include <gtest/gtest.h>
#include "MotionTestSupport.h"
#include "components/motion/ActionsTest.h"
#include "core/actions/ActionManager.h"
#include "core/properties/PropertyManager.h"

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

// In frames of 1/60 s the eased sequence reaches its duration with the
// pause just short of its end (3.05f - 3.0f is below 0.05f): the step that
// ends the sequence still runs what is left, so the node comes back on.
TEST_F(ActionsTestComponent, TheTreeEndsWithTheNodeSwitchedOnAgain) {
    for (const f32 moveDuration : {3.0f, 2.0f, 1.0f}) {
        SCOPED_TRACE(moveDuration);
        Node::destroyAll();
        Node* node = make("node");
        ActionsTest::Def def;
        def.moveDuration = moveDuration;
        ActionsTest* test = load<ActionsTest>(node, def);
        startScene(node);
        test->triggerAction();
        const PoolHandle handle = test->actionHandle();
        bool wasOff = false;
        u32 frames = 0;
        do {
            step(1.0f / 60.0f);
            wasOff = wasOff || !node->isActive();
        } while (ActionManager::instance().isRunning(handle) && ++frames < 600);
        EXPECT_LT(frames, 600u);
        EXPECT_TRUE(wasOff) << "the node was never switched off";
        EXPECT_TRUE(node->isActive()) << "the node stayed switched off";
        EXPECT_TRUE(near2(node->position(), V2f(10.0f, 0.0f), 1e-3f));
    }
}

// The fade colour is a plain four-vector, saved and read as one, not a
// colour.
TEST_F(ActionsTestComponent, TheFadeColourIsAFourVector) {
    Node* node = make("node");
    ActionsTest::Def def;
    def.fadeToColor = V4f(0.25f, 0.5f, 1.0f, 0.125f);
    ActionsTest* test = load<ActionsTest>(node, def);
    for (const char* owner : {"ActionsTest", "ActionsTest::Def"}) {
        const PropertyBase* colour = PropertyManager::instance().findProperty(owner, "fadeToColor");
        ASSERT_NE(colour, nullptr) << owner;
        EXPECT_EQ(colour->typeCode, static_cast<u32>(ValueType::Vec4f)) << owner;
    }
    std::string text;
    ASSERT_TRUE(test->findProperty("fadeToColor")->toText(test, text));
    EXPECT_EQ(text, "0.25 0.5 1.0 0.125");
    ActionsTest* other = load<ActionsTest>(make("other"), ActionsTest::Def());
    other->findProperty("fadeToColor")->fromText(other, text.c_str());
    EXPECT_EQ(other->fadeToColor, V4f(0.25f, 0.5f, 1.0f, 0.125f));
}

} // namespace KestraneTest
