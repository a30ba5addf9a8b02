// The repeated event sender on the engine's task manager and a test clock.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "EventLogicTestSupport.h"
#include "components/logic/RepeatedEventSender.h"

namespace KestraneTest {

// Runs the sender against a test clock and checks when its event goes out, how often, and what
// restarts or ends a run. A test fills a Def, and the helper loads it on a fresh node, records
// "beat" and starts the scene. Calls to tick then move the clock, and the recorded sends are
// compared with expected times or counts. Runs begin in three ways: by autostart, by the start
// event, or by calling start directly or through its property. Expected times add up over a test,
// since successive ticks continue on one clock.
class RepeatedEventSenderTest : public EventLogicFixture {
protected:
    // A sender of "beat" on a node of its own, recorded, scene started.
    RepeatedEventSender* sender(RepeatedEventSender::Def def) {
        node = make("drum");
        // An empty event in the Def is replaced here, so a test that needs an empty one has to
        // clear it on the loaded component.
        if (def.event.empty()) def.event = Symbol("beat");
        RepeatedEventSender* s = load<RepeatedEventSender>(node, def);
        record(node, "beat", "beat");
        // Comes last because an autostarting run begins with the scene; by then the component is
        // loaded and its event is being recorded.
        startScene(node);
        return s;
    }
    static RepeatedEventSender::Def autostarting() {
        RepeatedEventSender::Def def;
        def.autostart = true;
        return def;
    }
    Node* node = nullptr;
};

// The clock ends at 3.5 + 20 = 23.5 seconds, so sends at 1, 2, ... 23 make 23. The default run
// waits one interval before its first send.
TEST_F(RepeatedEventSenderTest, DefaultsSendEverySecondWithoutEnd) {
    RepeatedEventSender* s = sender(autostarting());
    tick(3.5);
    EXPECT_EQ(times(), (std::vector<f64>{1.0, 2.0, 3.0}));
    for (const DeliveredSend& send : sends) EXPECT_EQ(send.sender, s);
    tick(20.0);
    EXPECT_EQ(sends.size(), 23u);
}

// With repeatCount 2 and delayFirst false, one send happens inside start and two follow at 1 and 2
// seconds, three in all. An interval of zero or less schedules nothing: only the immediate send
// remains, if there is one, even when repeatCount is -1 or 5.
TEST_F(RepeatedEventSenderTest, ARunSendsRepeatCountPlusOneTimes) {
    struct Case {
        i32 repeatCount;
        bool delayFirst;
        f32 interval;
        size_t sendsPerStart;
        size_t sentInsideStart;
    };
    const Case cases[] = {
        {0, true, 1.0f, 1, 0}, {2, true, 1.0f, 3, 0}, {2, false, 1.0f, 3, 1},
        {-1, true, 0.0f, 0, 0}, {-1, false, 0.0f, 1, 1}, {5, false, -1.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("repeatCount " + std::to_string(c.repeatCount) + ", delayFirst " +
                     std::to_string(c.delayFirst) + ", interval " + std::to_string(c.interval));
        freshScene();
        RepeatedEventSender::Def def;
        def.repeatCount = c.repeatCount;
        def.delayFirst = c.delayFirst;
        def.interval = c.interval;
        RepeatedEventSender* s = sender(def);
        tick(2.0);
        EXPECT_TRUE(sends.empty()) << "started without autostart";
        // The second pass starts a run that has already finished and must give the same numbers,
        // so a start may not carry over the earlier count.
        for (int run = 0; run < 2; ++run) {
            sends.clear();
            s->findProperty("start")->invoke(s);
            EXPECT_EQ(sends.size(), c.sentInsideStart);
            tick(10.0);
            EXPECT_EQ(sends.size(), c.sendsPerStart);
        }
    }
}

TEST_F(RepeatedEventSenderTest, TheRangeSpreadsEveryGapWithinIt) {
    RepeatedEventSender::Def def = autostarting();
    def.intervalRange = 0.5f;
    sender(def);
    const f64 step = 1.0 / 64.0;
    tick(60.0, step);
    // Gaps of at most 1.5 seconds plus one frame leave room for at least 39 sends in 60 seconds,
    // so failing here means the run stalled. It also guarantees gaps for the loop below to
    // measure.
    ASSERT_GT(sends.size(), 30u);
    f64 shortest = 10.0, longest = 0.0;
    for (size_t i = 1; i < sends.size(); ++i) {
        const f64 gap = sends[i].time - sends[i - 1].time;
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // Sends happen at the first frame at or after their due time.
    EXPECT_GE(shortest, 0.5);
    // The default interval of 1 with a range of 0.5 gives delays from 0.5 to 1.5. A due time can
    // fall between two frames, so a gap may be up to one frame longer, hence the extra step.
    EXPECT_LE(longest, 1.5 + step);
    EXPECT_LT(shortest, 0.75) << "no spread";
    EXPECT_GT(longest, 1.25) << "no spread";
}

TEST_F(RepeatedEventSenderTest, TheIntervalIsGameTime) {
    for (const f64 scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        freshScene();
        timeScale = scale;
        sender(autostarting());
        const f64 realStart = realClock;
        std::vector<f64> realTimes;
        // The limit of 20 real seconds ends the loop when sends fail to arrive; the size check
        // after it then reports the failure.
        while (realTimes.size() < 3 && realClock < realStart + 20.0) {
            const size_t before = sends.size();
            tick(0.125);
            if (sends.size() != before) realTimes.push_back(realClock - realStart);
        }
        ASSERT_EQ(realTimes.size(), 3u);
        // At scale 0.5 one game second takes 1.0 / 0.5 = 2 real seconds. The exact comparison
        // works because 0.125 and both scales are powers of two and add up without rounding.
        EXPECT_DOUBLE_EQ(realTimes[1] - realTimes[0], 1.0 / scale);
        EXPECT_DOUBLE_EQ(realTimes[2] - realTimes[1], 1.0 / scale);
    }
}

TEST_F(RepeatedEventSenderTest, StartAndStopEvents) {
    RepeatedEventSender::Def def;
    def.startEvent = Symbol("go");
    def.stopEvent = Symbol("halt");
    def.repeatCount = 2;
    RepeatedEventSender* s = sender(def);
    send(node, "go");
    tick(1.5);
    EXPECT_EQ(s->sentCount, 1u);
    // A start while running counts and times afresh.
    send(node, "go");
    // The restart happens at 1.5, which moves the next send from 2.0 to 2.5. At 2.25 there is
    // still one send, and at 2.75 there are two.
    EXPECT_EQ(s->sentCount, 0u);
    tick(0.75);
    EXPECT_EQ(sends.size(), 1u) << "the old schedule survived the restart";
    tick(0.5);
    EXPECT_EQ(times().back(), 2.5);
    send(node, "halt");
    tick(5.0);
    EXPECT_EQ(sends.size(), 2u);
    EXPECT_EQ(s->sentCount, 1u) << "stop keeps the count";
    send(node, "go");
    tick(5.0);
    // The last start runs in full: repeatCount 2 adds three sends to the two made before.
    EXPECT_EQ(sends.size(), 5u);
}

TEST_F(RepeatedEventSenderTest, OneEventNamedAsStartAndStopOnlyStarts) {
    RepeatedEventSender::Def def;
    def.startEvent = Symbol("toggle");
    def.stopEvent = Symbol("toggle");
    def.repeatCount = 0;
    RepeatedEventSender* s = sender(def);
    send(node, "toggle");
    tick(1.5);
    EXPECT_EQ(sends.size(), 1u);
    send(node, "toggle");
    tick(0.5);
    // The second toggle came at 1.5 and this one comes at 2.0, so the send is due at 3.0, inside
    // the next 1.5 seconds. Had either one stopped the sender for good, the total would stay at
    // one.
    send(node, "toggle"); // restarts rather than stops
    tick(1.5);
    EXPECT_EQ(sends.size(), 2u);
    EXPECT_EQ(EventManager::instance().recordedEventCount(s), 1u);
}

TEST_F(RepeatedEventSenderTest, SettingTheIntervalRestartsARunningAutostartSender) {
    RepeatedEventSender* s = sender(autostarting());
    tick(0.5);
    const f32 interval = 2.0f;
    // Goes through the property so that the change takes effect on the running schedule. Set at
    // 0.5, the new interval of 2 puts the first send at 2.5, and the old one due at 1.0 is
    // dropped.
    s->findProperty("interval")->set(s, &interval);
    tick(3.0);
    EXPECT_EQ(times(), (std::vector<f64>{2.5}));
}

TEST_F(RepeatedEventSenderTest, AnInactiveSenderSkipsItsSendAndEndsTheRun) {
    RepeatedEventSender* s = sender(autostarting());
    tick(1.0);
    // The sender is inactive from 1.0 to 2.5, which covers the send due at 2.0. Missing that one
    // ends the run, so another start is needed after reactivation.
    s->setActive(false);
    tick(1.5);
    s->setActive(true);
    tick(3.0);
    EXPECT_EQ(times(), (std::vector<f64>{1.0})) << "reactivation resumed the run";
    s->start();
    tick(1.0);
    EXPECT_EQ(sends.size(), 2u);
}

TEST_F(RepeatedEventSenderTest, AnEmptyEventKeepsTheSchedule) {
    RepeatedEventSender::Def def = autostarting();
    RepeatedEventSender* s = sender(def);
    s->event = Symbol();
    tick(2.0);
    EXPECT_TRUE(sends.empty());
    // Due times count as sent even though nothing was delivered, so an empty event also uses up a
    // limited repeatCount. Once named again, the event goes out at 3.0 on the unchanged schedule.
    EXPECT_EQ(s->sentCount, 2u);
    s->event = Symbol("beat");
    tick(1.0);
    EXPECT_EQ(times(), (std::vector<f64>{3.0}));
}

// A level unload deletes every task; a sender that outlives it runs on a
// new one.
TEST_F(RepeatedEventSenderTest, AStartAfterTheTasksWereClearedMakesANewTask) {
    RepeatedEventSender* s = sender(autostarting());
    tick(1.0);
    unloadTasks();
    const PoolHandle old = s->repeatTask();
    s->start();
    EXPECT_NE(s->repeatTask(), old);
    tick(2.0);
    // The start at 1.0 leads to sends at 2.0 and 3.0. A duplicate time here would mean that two
    // tasks were running.
    EXPECT_EQ(times(), (std::vector<f64>{1.0, 2.0, 3.0}));
}

TEST_F(RepeatedEventSenderTest, ReleaseEndsTheRun) {
    RepeatedEventSender* s = sender(autostarting());
    // The handle is copied before the removal, because the component must not be used afterwards.
    const PoolHandle task = s->repeatTask();
    node->removeComponent(s, true);
    tick(3.0);
    EXPECT_TRUE(sends.empty());
    EXPECT_FALSE(TaskManager::instance().isValid(task));
}

TEST_F(RepeatedEventSenderTest, DefRoundTripAndHints) {
    RepeatedEventSender::Def def;
    def.interval = 2.5f;
    def.intervalRange = 0.25f;
    def.repeatCount = 4;
    def.delayFirst = false;
    def.startEvent = Symbol("go");
    def.stopEvent = Symbol("halt");
    RepeatedEventSender* s = sender(def);
    // The caller owns the Def that createDef returns, so the unique_ptr deletes it.
    std::unique_ptr<Component::Def> written(s->createDef());
    const auto& copy = *static_cast<RepeatedEventSender::Def*>(written.get());
    EXPECT_EQ(copy.interval, 2.5f);
    EXPECT_EQ(copy.intervalRange, 0.25f);
    EXPECT_EQ(copy.repeatCount, 4);
    EXPECT_FALSE(copy.delayFirst);
    EXPECT_EQ(copy.startEvent, Symbol("go"));
    EXPECT_EQ(copy.stopEvent, Symbol("halt"));
    EXPECT_EQ(copy.event, Symbol("beat"));
    EXPECT_STREQ(s->findProperty("repeatCount")->hint.c_str(), "step=1 min=-1 max=1000");
    EXPECT_STREQ(s->findProperty("interval")->hint.c_str(), "step=0.1 min=0 max=100");
}

} // namespace KestraneTest
