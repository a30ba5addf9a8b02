// The perception stand-in: the intruder lock, the suspicion that a null
// intruder clears at once or after its delay, and "intruderChanged" once
// the record is set up.
#include <gtest/gtest.h>
#include "AiTestSupport.h"
#include "components/ai/Behaviour.h"
#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class WorldViewTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        m_now = 0.0;
        TaskManager::instance().init(64);
        TaskManager::instance().setTimeSource([this] { return m_now; });
    }
    void TearDown() override {
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        MotionFixture::TearDown();
    }
    f64 m_now = 0.0;
};

TEST_F(WorldViewTest, LockSuspicionAndChangeEvents) {
    Node* node = make("creature");
    load<Brain>(node, Brain::Def());
    WorldView::Def def;
    def.unsuspiciousDelay = 2.0f;
    WorldView* view = load<WorldView>(node, def);
    IntruderBehaviour::Def behaviourDef;
    auto* holder = load<IntruderBehaviour>(node, behaviourDef);
    auto* other = load<IntruderBehaviour>(node, behaviourDef);
    Node* first = make("first");
    Node* second = make("second");
    AiEventTrace trace;
    trace.listen(node, "intruderChanged");

    view->setIntruder(first, nullptr);
    EXPECT_TRUE(trace.lines.empty()) << "not sent before stage 3";
    EXPECT_TRUE(view->suspicious);
    startScene(node);

    view->setLockHolder(holder);
    view->setIntruder(second, other);
    EXPECT_EQ(view->intruder(), first) << "another behaviour holds the lock";
    view->setIntruder(second, holder);
    EXPECT_EQ(view->intruder(), second);
    view->setIntruder(second, holder);
    EXPECT_EQ(trace.lines.size(), 1u) << "no event when nothing changes";
    view->setLockHolder(nullptr);

    EXPECT_FALSE(view->intruderVisible());
    view->setIntruderVisible(true);
    EXPECT_TRUE(view->intruderVisible());

    view->setIntruder(nullptr, nullptr);
    EXPECT_EQ(trace.lines.size(), 2u);
    EXPECT_FALSE(view->intruderVisible()) << "no intruder, nothing visible";
    EXPECT_TRUE(view->suspicious) << "suspicion outlasts the intruder by the delay";
    m_now = 1.0;
    TaskManager::instance().update();
    EXPECT_TRUE(view->suspicious);
    m_now = 2.5;
    TaskManager::instance().update();
    EXPECT_FALSE(view->suspicious);

    view->unsuspiciousDelay = 0.0f;
    view->setIntruder(first, nullptr);
    view->setIntruder(nullptr, nullptr);
    EXPECT_FALSE(view->suspicious) << "without a delay at once";
}

} // namespace KestraneTest
