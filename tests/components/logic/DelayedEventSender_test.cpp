// The delayed event senders, single and multiple, on the engine's task
// manager and a test clock.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "EventLogicTestSupport.h"
#include "components/logic/DelayedEventSender.h"

namespace KestraneTest {

class DelayedEventSenderTest : public EventLogicFixture {
protected:
    // A sender turning "ring" into "answer" on a node of its own, whose
    // "answer" is recorded, scene started.
    DelayedEventSender* sender(bool multiple, DelayedEventSender::Def def, Node* parent = nullptr) {
        node = make("bell", parent);
        if (def.event.empty()) def.event = Symbol("ring");
        if (def.sendEvent.empty()) def.sendEvent = Symbol("answer");
        DelayedEventSender* s = nullptr;
        if (multiple) {
            DelayedEventSenderMultiple::Def own;
            static_cast<DelayedEventSender::Def&>(own) = def;
            s = load<DelayedEventSenderMultiple>(node, own);
        } else {
            s = load<DelayedEventSender>(node, def);
        }
        record(node, "answer", "answer");
        startScene(parent ? parent : node);
        return s;
    }
    static DelayedEventSender::Def delayed(f32 delay, const char* cancelEvent = "") {
        DelayedEventSender::Def def;
        def.delay = delay;
        def.cancelEvent = Symbol(cancelEvent);
        return def;
    }
    static const char* kind(bool multiple) { return multiple ? "multiple" : "single"; }
    Node* node = nullptr;
};

TEST_F(DelayedEventSenderTest, TriggersAtZeroAndOneWithDelayTwo) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        sender(multiple, delayed(2.0f));
        send(node, "ring");
        tick(1.0);
        send(node, "ring");
        tick(3.0);
        EXPECT_EQ(times(), multiple ? (std::vector<f64>{2.0, 3.0}) : (std::vector<f64>{3.0}));
    }
}

TEST_F(DelayedEventSenderTest, TheCancelEventDropsEverythingPending) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender* s = sender(multiple, delayed(2.0f, "hush"));
        send(node, "ring");
        tick(1.0);
        send(node, "ring");
        tick(0.5);
        send(node, "hush");
        tick(3.0);
        EXPECT_TRUE(sends.empty());
        if (multiple) {
            EXPECT_TRUE(static_cast<DelayedEventSenderMultiple*>(s)->pendingSends().empty());
        }
        // A trigger after the cancel schedules anew.
        send(node, "ring");
        tick(2.0);
        EXPECT_EQ(times(), std::vector<f64>{6.5});
    }
}

TEST_F(DelayedEventSenderTest, DelayZeroSendsAtTheEndOfTheFrameWithItselfAsSender) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender* s = sender(multiple, delayed(0.0f));
        int payload = 5;
        send(node, "ring", &payload);
        EXPECT_TRUE(sends.empty()) << "sent inside the trigger's call";
        endFrame();
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].sender, s);
        // trigger schedules as the event does.
        s->findProperty("trigger")->invoke(s);
        endFrame();
        EXPECT_EQ(sends.size(), 2u);
    }
}

TEST_F(DelayedEventSenderTest, BeforeStageThreeTheSingleSenderHasNoTaskToSchedule) {
    node = make("bell");
    DelayedEventSender::Def def = delayed(0.0f);
    def.sendEvent = Symbol("answer");
    DelayedEventSender* s = load<DelayedEventSender>(node, def);
    record(node, "answer", "answer");
    s->trigger();
    endFrame();
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(s->sendTask().isNull());
    startScene(node);
    s->trigger();
    endFrame();
    EXPECT_EQ(sends.size(), 1u);
}

TEST_F(DelayedEventSenderTest, APendingSendUsesTheNameOfItsSendTime) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        Node* tower = make("tower");
        DelayedEventSender* s = sender(multiple, delayed(1.0f), tower);
        record(tower, "answer", "tower answer");
        send(node, "ring");
        const Symbol renamed("parent.answer");
        s->findProperty("sendEvent")->set(s, &renamed);
        tick(1.5);
        EXPECT_EQ(labels(), std::vector<std::string>{"tower answer"});
    }
}

TEST_F(DelayedEventSenderTest, ADeactivatedSenderStillSendsWhatIsPending) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender::Def def = delayed(1.0f);
        def.deactivateable = true;
        DelayedEventSender* s = sender(multiple, def);
        send(node, "ring");
        s->setActive(false);
        send(node, "ring"); // no longer heard
        // Nor is a cancel event named while it is off: what is pending stays.
        s->setCancelEvent(Symbol("hush"));
        EXPECT_EQ(Symbol("hush"), s->cancelEvent()) << "the name is kept";
        send(node, "hush");
        tick(3.0);
        EXPECT_EQ(times(), std::vector<f64>{1.0});
    }
}

TEST_F(DelayedEventSenderTest, TriggerAndCancelOnOneEventOnlyCancel) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender::Def def = delayed(1.0f, "ring");
        DelayedEventSender* s = sender(multiple, def);
        send(node, "ring");
        tick(2.0);
        EXPECT_TRUE(sends.empty());
        EXPECT_EQ(EventManager::instance().recordedEventCount(s), 1u);
        // Renaming the trigger away leaves the cancel handler in place.
        s->setEvent(Symbol("other"));
        s->trigger();
        send(node, "ring");
        tick(2.0);
        EXPECT_TRUE(sends.empty());
    }
}

TEST_F(DelayedEventSenderTest, NothingPendingFiresAfterRelease) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender* s = sender(multiple, delayed(1.0f));
        send(node, "ring");
        tick(0.5);
        send(node, "ring");
        const u32 liveBefore = TaskManager::instance().liveCount();
        node->removeComponent(s, true);
        tick(3.0);
        EXPECT_TRUE(sends.empty());
        EXPECT_LT(TaskManager::instance().liveCount(), liveBefore) << "the tasks were not freed";
    }
}

TEST_F(DelayedEventSenderTest, MultiplePendingSendsKeepTriggerOrder) {
    auto* s = static_cast<DelayedEventSenderMultiple*>(sender(true, delayed(2.0f)));
    send(node, "ring");
    tick(0.5);
    send(node, "ring");
    ASSERT_EQ(s->pendingSends().size(), 2u);
    const PoolHandle second = s->pendingSends()[1];
    tick(1.5);
    ASSERT_EQ(s->pendingSends().size(), 1u);
    EXPECT_EQ(s->pendingSends()[0], second);
    tick(1.0);
    EXPECT_TRUE(s->pendingSends().empty());
    EXPECT_EQ(sends.size(), 2u);
}

// A level unload deletes every task; a sender that outlives it makes its
// task anew at the next trigger, and passing stage 3 again keeps it.
TEST_F(DelayedEventSenderTest, ATaskGoneWithTheLevelIsMadeAnew) {
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(kind(multiple));
        freshScene();
        DelayedEventSender* s = sender(multiple, delayed(1.0f));
        const PoolHandle task = s->sendTask();
        s->setInitStage(3);
        EXPECT_EQ(s->sendTask(), task);

        send(node, "ring");
        unloadTasks();
        tick(2.0);
        EXPECT_TRUE(sends.empty()) << "a send survived the unload";
        send(node, "ring");
        tick(1.0);
        EXPECT_EQ(sends.size(), 1u);
        if (multiple) {
            EXPECT_TRUE(static_cast<DelayedEventSenderMultiple*>(s)->pendingSends().empty());
        }
    }
}

TEST_F(DelayedEventSenderTest, DefRoundTrip) {
    DelayedEventSender::Def def = delayed(1.5f, "hush");
    def.deactivateable = true;
    DelayedEventSender* s = sender(true, def);
    std::unique_ptr<Component::Def> written(s->createDef());
    const auto* copy = dynamic_cast<DelayedEventSenderMultiple::Def*>(written.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sendEvent, Symbol("answer"));
    EXPECT_EQ(copy->cancelEvent, Symbol("hush"));
    EXPECT_EQ(copy->delay, 1.5f);
    EXPECT_TRUE(copy->deactivateable);
    EXPECT_EQ(copy->event, Symbol("ring"));
    EXPECT_NE(s->findProperty("delay"), nullptr) << "found through the base type";
}

} // namespace KestraneTest
