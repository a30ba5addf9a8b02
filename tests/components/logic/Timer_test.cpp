// The timer: its countdown on the engine's game clock, the start, warning
// and alarm events as delayed sends, pausing by deactivation, autostart and
// repeat.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "LogicEngineSupport.h"
#include "components/logic/Timer.h"
#include "core/properties/Property.h"

namespace KestraneTest {

// The tests start timers on the engine's game clock, run frames for a given game or real time, and
// check which events were sent and at what moment. SetUp attaches recorders for the alarm, warning
// and start events, and each send lands in one shared list with its game time, real time and
// payload. Expected times are built from gameTime() read right at the start, resume or change, so
// that reading has to come before the next frame runs. Unless a test changes it, a timer lasts 60
// s and warns 3 s before its end.
class TimerTest : public LogicEngineFixture {
protected:
    void SetUp() override {
        LogicEngineFixture::SetUp();
        record(nullptr, "alarm", "alarm");
        record(nullptr, "alarmWarning", "warning");
        // Logged under the label "start", which is what count and labels ask for; the event itself
        // is called go.
        record(nullptr, "go", "start");
    }
    static Timer::Def def(f32 duration = 60.0f) {
        Timer::Def d;
        d.duration = duration;
        // The default def has an empty start event name, so without this no start event could be
        // recorded.
        d.startEventName = Symbol("go");
        return d;
    }
    // A timer on a node of its own, scene started.
    Timer* timer(const Timer::Def& d = def(), const char* name = "clock") {
        Node* node = make(name);
        Timer* t = load<Timer>(node, d);
        // The scene starts after the def has been read, so a timer with autostart has already sent
        // its start event when this returns.
        startScene(node);
        return t;
    }
};

TEST_F(TimerTest, AfterStartTheWarningAndTheAlarmComeOnGameTimeWithTheTimer) {
    for (const f32 scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        Node::destroyAll();
        sends.clear();
        engine.setTimeScale(scale);
        Timer* t = timer();
        frame();
        EXPECT_TRUE(sends.empty()) << "nothing before start";
        t->start();
        const f64 started = gameTime();
        const f64 startedReal = engine.timeSinceStart();
        runGame(61.0);
        ASSERT_EQ(labels(), (std::vector<std::string>{"start", "warning", "alarm"}));
        // The warning is due at the duration less its lead, 60 - 3 = 57 s of game time.
        EXPECT_EQ(started + 57.0, sends[1].gameTime);
        EXPECT_EQ(started + 60.0, sends[2].gameTime);
        // At scale 0.5 the same 60 s of game time take 60 / 0.5 = 120 s of real time.
        EXPECT_EQ(startedReal + 60.0 / scale, sends[2].realTime);
        for (const LoggedSend& send : sends) EXPECT_EQ(send.payload, t);
        EXPECT_TRUE(t->running()) << "the flag stays after the alarm";
        EXPECT_EQ(0.0f, t->remaining());
        // The elapsed time runs on past the duration while the remaining time stops at 0.
        EXPECT_GT(t->elapsed(), 60.0f);
    }
    engine.setTimeScale(1.0f);
}

TEST_F(TimerTest, FrozenTimeDoesNotCount) {
    Timer* t = timer();
    t->start();
    const f64 started = gameTime();
    runGame(10.0);
    engine.setFrozen(true);
    runReal(30.0);
    engine.setFrozen(false);
    // 10 + 51 = 61 s of game time pass the 60 s duration; the 30 frozen seconds between them must
    // add nothing.
    runGame(51.0);
    // The first frame after frozen ones is shortened, so the clock no longer
    // meets the due time to the bit: the alarm comes in the frame that
    // passes it.
    const std::vector<f64> alarms = timesOf("alarm");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_GE(alarms[0], started + 60.0);
    EXPECT_LT(alarms[0], started + 60.0 + frameLength);
}

TEST_F(TimerTest, SettingTheDurationWhileRunningRestartsTheCountdownWithoutAStartEvent) {
    Timer* t = timer();
    t->start();
    runGame(10.0);
    const f64 changed = gameTime();
    const f32 thirty = 30.0f;
    // Set through the property, the way data or an editor would, rather than by calling
    // setDuration.
    t->findProperty("duration")->set(t, &thirty);
    EXPECT_EQ(30.0f, t->duration());
    runGame(31.0);
    EXPECT_EQ(timesOf("alarm"), std::vector<f64>{changed + 30.0});
    EXPECT_EQ(1u, count("start"));
    // The new countdown is 30 s from the change, so the warning comes at 30 - 3 = 27 s; the 10 s
    // already run do not count.
    EXPECT_EQ(timesOf("warning"), std::vector<f64>{changed + 27.0});
}

TEST_F(TimerTest, DeactivationPausesTheCountdownAndActivationContinuesIt) {
    Timer* t = timer();
    t->start();
    runGame(20.0);
    t->setActive(false);
    EXPECT_FALSE(t->running());
    EXPECT_EQ(20.0f, t->elapsed());
    runGame(10.0);
    EXPECT_EQ(20.0f, t->elapsed());
    // The one send is the start event.
    EXPECT_TRUE(sends.size() == 1u) << "the pending sends were cancelled";
    t->setActive(true);
    const f64 resumed = gameTime();
    EXPECT_EQ(40.0f, t->remaining());

    // The remaining time as each alarm listener sees it.
    struct Watch {
        Timer* t;
        std::vector<f32> remaining;
    } watch{t, {}};
    // The recorders keep time and payload but not the timer's state, so a listener of its own
    // reads the remaining time while the alarm is being sent.
    Event* alarm = EventManager::instance().getEvent(Symbol("alarm"));
    alarm->connect(&watch, [](void* l, void*) {
        auto* w = static_cast<Watch*>(l);
        w->remaining.push_back(w->t->remaining());
    });
    runGame(39.0);
    EXPECT_GT(t->remaining(), 0.0f);
    // 39 + 2 = 41 s passes the 40 s that were left, so the alarm falls in this second run.
    runGame(2.0);
    EXPECT_EQ(timesOf("alarm"), std::vector<f64>{resumed + 40.0});
    EXPECT_EQ(watch.remaining, std::vector<f32>{0.0f});
    EXPECT_EQ(1u, count("start")) << "resuming sends no start event";
    // The watch is a local of this test, and the event holds its address until it is disconnected.
    alarm->disconnect(&watch);
}

TEST_F(TimerTest, AutostartStartsWithTheSceneAndAnewOnEveryActivation) {
    Timer::Def d = def();
    d.autostart = true;
    Timer* t = timer(d);
    EXPECT_EQ(1u, count("start"));
    EXPECT_TRUE(t->running());
    runGame(20.0);
    t->setActive(false);
    runGame(5.0);
    t->setActive(true);
    EXPECT_EQ(2u, count("start"));
    EXPECT_EQ(0.0f, t->elapsed()) << "from zero again";
    const f64 restarted = gameTime();
    runGame(61.0);
    EXPECT_EQ(timesOf("alarm"), std::vector<f64>{restarted + 60.0});
}

// Activation after the start stage sets the countdown going even without start or autostart. It
// counts as a resume from zero, which is why no start event is sent.
TEST_F(TimerTest, ATimerNeverStartedRunsFromZeroWhenActivatedAfterTheStartStage) {
    Timer* t = timer(def(5.0f));
    t->setActive(false);
    runGame(3.0);
    t->setActive(true);
    const f64 activated = gameTime();
    runGame(6.0);
    EXPECT_EQ(timesOf("alarm"), std::vector<f64>{activated + 5.0});
    EXPECT_EQ(0u, count("start"));
}

TEST_F(TimerTest, ARepeatingTimerRestartsOnAnyAlarmOfItsNameWhileActive) {
    Timer::Def d = def(10.0f);
    d.repeat = true;
    Timer* t = timer(d);
    t->start();
    const f64 started = gameTime();
    runGame(25.0);
    // Alarms at 10 and 20 s fit into 25 s. With the explicit start and one restart per alarm that
    // makes three start events.
    EXPECT_EQ(timesOf("alarm"), (std::vector<f64>{started + 10.0, started + 20.0}));
    EXPECT_EQ(3u, count("start")) << "each restart sends the start event";

    // Another timer sending the same alarm restarts it too.
    Timer* other = timer(def(3.0f), "other");
    other->start();
    const f64 otherStarted = gameTime();
    runGame(3.5);
    // The other alarm comes 3 s into a run of 3.5 s, which leaves 0.5 s since the restart.
    EXPECT_EQ(0.5f, t->elapsed()) << "restarted by the other timer's alarm";
    EXPECT_EQ(timesOf("alarm").back(), otherStarted + 3.0);

    // Inactive, an alarm does not restart it.
    t->setActive(false);
    const f32 frozen = t->elapsed();
    sends.clear();
    other->start();
    runGame(4.0);
    EXPECT_EQ(1u, count("alarm"));
    EXPECT_FALSE(t->running());
    EXPECT_EQ(frozen, t->elapsed());
}

TEST_F(TimerTest, ALeadAsLongAsTheDurationWarnsAtTheEndOfTheStartFrame) {
    Timer::Def d = def(60.0f);
    // The lead equals the duration, so the warning is due after 60 - 60 = 0 s. Even a send with no
    // delay goes through the task pass, not out of start() itself.
    d.alarmWarningDuration = 60.0f;
    Timer* t = timer(d);
    frame();
    t->start();
    const f64 started = gameTime();
    EXPECT_EQ(0u, count("warning")) << "not inside the call";
    services.updateTasks();
    EXPECT_EQ(timesOf("warning"), std::vector<f64>{started});
}

TEST_F(TimerTest, ResumingAnOverdueAlarmSendsItAgainAtTheEndOfTheFrame) {
    Timer* t = timer(def(2.0f));
    t->start();
    runGame(3.0);
    ASSERT_EQ(1u, count("alarm"));
    t->setActive(false);
    t->setActive(true);
    // Activation queues the overdue alarm rather than sending it inside the call; the next frame
    // delivers it.
    EXPECT_EQ(1u, count("alarm"));
    frame();
    EXPECT_EQ(2u, count("alarm"));
    EXPECT_EQ(2u, count("warning"));
}

TEST_F(TimerTest, EmptyAlarmNameMeansNoAlarmNoWarningAndNoAutostart) {
    Timer::Def d = def(2.0f);
    d.alarmEventName = Symbol();
    d.autostart = true;
    Timer* t = timer(d);
    EXPECT_EQ(1u, count("start")) << "the start stage starts it whatever the alarm";
    runGame(3.0);
    EXPECT_EQ(0u, count("alarm"));
    EXPECT_EQ(0u, count("warning")) << "start schedules no warning";
    EXPECT_TRUE(t->running());
    EXPECT_GT(t->elapsed(), 2.0f);

    t->setActive(false);
    t->setActive(true);
    EXPECT_EQ(1u, count("start")) << "no autostart on activation without an alarm";
    frame();
    EXPECT_EQ(0u, count("alarm"));
    // Starting and resuming differ here: start leaves the warning out when the alarm has no name,
    // resume does not.
    EXPECT_EQ(1u, count("warning")) << "resume schedules the warning by its own name";
}

// A repeating timer of no duration has its alarm due at once, and so has
// every restart: it restarts at most once per instant of game time, so the
// frame's task pass ends instead of filling the task pool with alarms.
TEST_F(TimerTest, ARepeatingTimerOfNoDurationRestartsOncePerInstant) {
    Timer::Def d = def(0.0f);
    d.repeat = true;
    Timer* t = timer(d);
    t->start();
    // The first alarm restarts the timer, and that restart queues a second alarm for the same
    // instant. The second one may not restart it again, so the chain ends at two alarms and two
    // starts, with nothing left for the next frame.
    frame();
    EXPECT_EQ(2u, count("alarm")) << "the alarm and the one of its restart";
    EXPECT_EQ(2u, count("start"));
    EXPECT_LT(TaskManager::instance().liveCount(), 10u);
    frame();
    EXPECT_EQ(2u, count("alarm"));
    EXPECT_EQ(0.0f, t->remainingFraction()) << "a span of 0 shows nothing left";
}

TEST_F(TimerTest, ReleaseCancelsWhatIsPending) {
    Timer::Def d = def(2.0f);
    // A repeating timer also listens to its own alarm event, so release has a connection to drop
    // as well as the pending sends.
    d.repeat = true;
    Timer* t = timer(d);
    t->start();
    Node* node = t->getNode();
    node->removeComponent(t, true);
    runGame(4.0);
    EXPECT_EQ(0u, count("alarm"));
    EXPECT_EQ(0u, count("warning"));
    EXPECT_EQ(1u, EventManager::instance().getEvent(Symbol("alarm"))->listenerCount())
        << "only the recorder still listens";
}

TEST_F(TimerTest, TheDefinitionAndItsDefaults) {
    Timer* t = timer(Timer::Def());
    const auto* defaults = static_cast<const Timer::Def*>(t->defaultDef());
    EXPECT_EQ(60.0f, defaults->duration);
    EXPECT_EQ(3.0f, defaults->alarmWarningDuration);
    EXPECT_TRUE(defaults->exceedDuration);
    EXPECT_TRUE(defaults->startEventName.empty());
    EXPECT_EQ(Symbol("alarm"), defaults->alarmEventName);
    EXPECT_EQ(Symbol("alarmPostponed"), defaults->alarmPostponedEventName);
    EXPECT_EQ(Symbol("alarmWarning"), defaults->alarmWarningEventName);
    EXPECT_FALSE(defaults->repeat);
    EXPECT_FALSE(defaults->autostart);

    t->setDuration(12.0f);
    t->alarmPostponedEventName = Symbol("later");
    // createDef writes the timer's current values into a new def that belongs to the caller, hence
    // the delete at the end.
    Component::Def* written = t->createDef();
    const auto* def = static_cast<const Timer::Def*>(written);
    EXPECT_EQ(12.0f, def->duration);
    EXPECT_EQ(Symbol("later"), def->alarmPostponedEventName);
    delete written;
}

} // namespace KestraneTest
