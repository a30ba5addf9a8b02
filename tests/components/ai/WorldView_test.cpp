// A creature's perception record: the intruder with its change event and
// the suspicion that outlasts it by a delay of engine time, the visibility
// as the getter combines it, the saved and current range, and the lock.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "AiTestSupport.h"
#include "components/ai/Behaviour.h"
#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

// Engine time is the plain number m_now, read by the task manager through a lambda, so a test
// decides exactly when a delayed clear falls due. A listener copies each intruderChanged payload
// into changes, which gives the tests an ordered event history to compare.
class WorldViewTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        m_now = 0.0;
        TaskManager::instance().init(64);
        // The lambda captures this fixture, so it must not outlive it; TearDown replaces it with
        // nullptr.
        TaskManager::instance().setTimeSource([this] { return m_now; });
        creature = make("creature");
        den = make("den");
        fox = make("fox", den);
        lynx = make("lynx");
        // Called once fox is a child of den, because the lock test reads fox's full name as
        // "den.fox".
        den->refreshFullName(false);
        // The payload is the new intruder. A clear arrives as nullptr and is logged like any other
        // change, so it can be told from silence.
        EventManager::instance().getNodeEvent(creature, "intruderChanged")->connect(this, [](void* self, void* sent) {
            static_cast<WorldViewTest*>(self)->changes.push_back(static_cast<Node*>(sent));
        });
    }
    void TearDown() override {
        // Nodes go while the task manager still has its tasks and time source, since a released
        // view takes its pending clear with it.
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        MotionFixture::TearDown();
    }
    WorldView* view(const WorldView::Def& def = WorldView::Def()) { return load<WorldView>(creature, def); }
    // A started view whose intruder went just now: its suspicion ends in 1 s.
    WorldView* viewWithAClearPending() {
        WorldView::Def def;
        def.unsuspiciousDelay = 1.0f;
        WorldView* v = view(def);
        startScene(creature);
        // Clearing a view without an intruder is no change, so fox has to be set first for the
        // second call to start the delay.
        v->setIntruder(fox, nullptr);
        v->setIntruder(nullptr, nullptr);
        return v;
    }
    // Engine time passes; due tasks run as the frame's task pass runs them.
    void advance(f64 seconds) {
        // Time moves before the update, so a task due exactly at the new time runs within this
        // call.
        m_now += seconds;
        TaskManager::instance().update();
    }
    // Writes or invokes a property of the view as a level script does.
    static void setProperty(WorldView* view, const char* name, f32 value) {
        // A failed ASSERT leaves this helper alone, not the calling test. The property must hold
        // an f32, because set receives a bare address.
        const PropertyBase* property = PropertyManager::instance().findProperty("WorldView", name);
        ASSERT_NE(property, nullptr) << name;
        property->set(view, &value);
    }
    static void invoke(WorldView* view, const char* name) {
        const PropertyBase* property = PropertyManager::instance().findProperty("WorldView", name);
        ASSERT_NE(property, nullptr) << name;
        property->invoke(view);
    }

    f64 m_now = 0.0;
    Node* creature = nullptr;
    Node* den = nullptr;
    Node* fox = nullptr;
    Node* lynx = nullptr;
    std::vector<Node*> changes;
};

TEST_F(WorldViewTest, IntruderSuspicionAndChangeEventsStepByStep) {
    WorldView::Def def;
    def.unsuspiciousDelay = 2.5f;
    WorldView* v = view(def);
    // Before stage 3 a change is silent, but it is a change.
    v->setIntruder(lynx, nullptr);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(v->suspicious);
    // The clear at time 0 with a delay of 2.5 s is over by time 3, so the table below starts
    // without suspicion and with an empty log.
    v->setIntruder(nullptr, nullptr);
    startScene(creature);
    advance(3.0);
    ASSERT_FALSE(v->suspicious);

    enum Call { Set, Advance, SetDelay };
    // One action and the complete state expected after it. The changes member is the whole log so
    // far, not what the step adds, so steps can't be reordered or removed alone.
    struct Step {
        const char* what;
        Call call;
        Node* node;
        // Seconds to pass for Advance, the new delay for SetDelay, unused for Set.
        f64 value;
        Node* intruder;
        bool suspicious;
        std::vector<Node*> changes;
    };
    // The first clear happens at 3.0 and is due at 5.5: at 5.4 suspicion still holds, at 5.5 it
    // ends. The second clear, also at 5.5, would be due at 8.0, but fox arrives at 6.5, so passing
    // on to 11.5 must change nothing.
    const std::vector<Step> steps = {
        {"a first intruder", Set, fox, 0, fox, true, {fox}},
        {"the same intruder again", Set, fox, 0, fox, true, {fox}},
        {"cleared: suspicion lasts", Set, nullptr, 0, nullptr, true, {fox, nullptr}},
        {"cleared again: nothing", Set, nullptr, 0, nullptr, true, {fox, nullptr}},
        {"2.4 s of the delay", Advance, nullptr, 2.4, nullptr, true, {fox, nullptr}},
        {"the delay is over", Advance, nullptr, 0.1, nullptr, false, {fox, nullptr}},
        {"another intruder", Set, lynx, 0, lynx, true, {fox, nullptr, lynx}},
        {"cleared", Set, nullptr, 0, nullptr, true, {fox, nullptr, lynx, nullptr}},
        {"1 s later", Advance, nullptr, 1.0, nullptr, true, {fox, nullptr, lynx, nullptr}},
        {"a new intruder inside the delay", Set, fox, 0, fox, true, {fox, nullptr, lynx, nullptr, fox}},
        {"the old clear never runs", Advance, nullptr, 5.0, fox, true, {fox, nullptr, lynx, nullptr, fox}},
        {"no delay", SetDelay, nullptr, 0.0, fox, true, {fox, nullptr, lynx, nullptr, fox}},
        {"cleared: at once", Set, nullptr, 0, nullptr, false, {fox, nullptr, lynx, nullptr, fox, nullptr}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        switch (step.call) {
        case Set: v->setIntruder(step.node, nullptr); break;
        case Advance: advance(step.value); break;
        // The delay counts at the moment of the clear: with 0 stored here, the next step ends
        // suspicion without any time passing.
        case SetDelay: v->unsuspiciousDelay = static_cast<f32>(step.value); break;
        }
        EXPECT_EQ(v->intruder(), step.intruder);
        EXPECT_EQ(v->suspicious, step.suspicious);
        EXPECT_EQ(changes, step.changes);
    }
}

TEST_F(WorldViewTest, SuspicionSetDirectlyCancelsAPendingClear) {
    WorldView* v = viewWithAClearPending();
    v->setSuspicious(true);
    // Two seconds is past the 1 s delay, so a clear that was still pending would have run by now.
    advance(2.0);
    EXPECT_TRUE(v->suspicious);
}

TEST_F(WorldViewTest, VisibleOnlyWithAnIntruder) {
    WorldView* v = view();
    startScene(creature);
    struct Case {
        bool intruder, flag, always, visible;
    };
    // All eight combinations. Visible means an intruder and either the flag or the always setting,
    // so the first four rows are false whatever the other two say.
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, false, false},
                          Case{false, false, true, false}, Case{false, true, true, false},
                          Case{true, false, false, false}, Case{true, true, false, true},
                          Case{true, false, true, true}, Case{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "intruder " << c.intruder << " flag " << c.flag << " always " << c.always);
        v->setIntruder(c.intruder ? fox : nullptr, nullptr);
        v->setIntruderVisible(c.flag);
        v->intruderAlwaysVisible = c.always;
        EXPECT_EQ(v->intruderVisible(), c.visible);
        // Starts as the opposite of the expected value, so a read that reports success without
        // writing the result fails below.
        bool read = !c.visible;
        ASSERT_TRUE(creature->getComponentProperty("WorldView", "intruderVisible", &read));
        EXPECT_EQ(read, c.visible) << "the property reads the getter";
        WorldView::Def written;
        v->writeDef(&written);
        EXPECT_EQ(written.intruderVisible, c.visible) << "the Def stores what the getter reads";
    }
}

TEST_F(WorldViewTest, TheSavedRangeSurvivesOverridesResetsAndSaves) {
    WorldView* plain = view();
    EXPECT_EQ(plain->visibleRange(), 20.0f) << "a default Def";
    creature->removeComponent(plain, true);

    WorldView::Def def;
    def.visibleRange = 12.0f;
    WorldView* v = view(def);
    startScene(creature);
    // This moves the current range to 5 and leaves the saved 12 in place for the reset.
    setProperty(v, "overrideVisibleRange", 5.0f);
    EXPECT_EQ(v->visibleRange(), 5.0f);
    WorldView::Def written;
    v->writeDef(&written);
    EXPECT_EQ(written.visibleRange, 5.0f) << "the Def takes the current range";
    invoke(v, "resetVisibleRange");
    EXPECT_EQ(v->visibleRange(), 12.0f) << "back to the Def's range";

    setProperty(v, "visibleRange", 30.0f);
    setProperty(v, "overrideVisibleRange", 5.0f);
    invoke(v, "resetVisibleRange");
    EXPECT_EQ(v->visibleRange(), 30.0f) << "the property sets the saved range too";

    for (const char* save : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(save);
        // Unlike a write to the property, this call leaves the saved range at 30, which is what
        // both save events bring back.
        v->setVisibleRange(5.0f);
        sendGlobal(save);
        EXPECT_EQ(v->visibleRange(), 30.0f) << "a save drops the override";
    }
}

TEST_F(WorldViewTest, TheDefReadsAndWritesEveryField) {
    WorldView::Def def;
    def.suspicious = true;
    def.intruderAlwaysVisible = true;
    def.intruderVisible = true;
    def.visibleRange = 7.0f;
    def.unsuspiciousDelay = 1.5f;
    WorldView* v = view(def);
    EXPECT_TRUE(v->suspicious);
    // Without an intruder the getter would be false and the flag from the Def couldn't be seen.
    // The always setting is then turned off so that it can't supply the result.
    v->setIntruder(fox, nullptr);
    v->intruderAlwaysVisible = false;
    EXPECT_TRUE(v->intruderVisible()) << "the stored flag came from the Def";
    WorldView::Def written;
    v->writeDef(&written);
    EXPECT_TRUE(written.suspicious);
    EXPECT_FALSE(written.intruderAlwaysVisible);
    EXPECT_TRUE(written.intruderVisible);
    EXPECT_EQ(written.visibleRange, 7.0f);
    EXPECT_EQ(written.unsuspiciousDelay, 1.5f);
}

TEST_F(WorldViewTest, TheLockHolderAloneWritesAndAGoneIntruderReadsAsNone) {
    load<Brain>(creature, Brain::Def());
    WorldView* v = view();
    auto* holder = load<IntruderBehaviour>(creature, IntruderBehaviour::Def());
    auto* other = load<IntruderBehaviour>(creature, IntruderBehaviour::Def());
    startScene(creature);
    v->setIntruder(lynx, nullptr);
    v->setLockHolder(holder);
    changes.clear();
    // A null writer is refused too while the lock is held, although it may write when nobody holds
    // it.
    for (const Component* writer : {static_cast<const Component*>(other), static_cast<const Component*>(nullptr)}) {
        v->setIntruder(fox, writer);
        v->setIntruder(nullptr, writer);
    }
    EXPECT_EQ(v->intruder(), lynx) << "other writers change nothing";
    EXPECT_TRUE(changes.empty());
    v->setIntruder(fox, holder);
    EXPECT_EQ(v->intruder(), fox);
    EXPECT_EQ(std::string(v->intruderName().c_str()), "den.fox") << "the full name";

    creature->removeComponent(holder, true);
    EXPECT_EQ(v->lockHolder(), nullptr) << "a released holder no longer locks";
    v->setIntruder(lynx, other);
    EXPECT_EQ(v->intruder(), lynx);

    // Nobody calls setIntruder here: the getters themselves have to notice that the node is gone.
    Node::destroy(lynx, false);
    EXPECT_EQ(v->intruder(), nullptr);
    EXPECT_FALSE(v->intruderVisible());
    EXPECT_TRUE(v->intruderName().empty());
}

TEST_F(WorldViewTest, ReleasedWithAClearPendingItRunsNoTask) {
    WorldView* v = viewWithAClearPending();
    // Counted while the clear is pending, so its task is included and the count must drop by
    // exactly one.
    const u32 before = TaskManager::instance().liveCount();
    creature->removeComponent(v, true);
    advance(2.0);
    EXPECT_EQ(TaskManager::instance().liveCount(), before - 1) << "the task went with the view";
}

} // namespace
} // namespace KestraneTest
