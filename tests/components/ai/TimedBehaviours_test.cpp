// The behaviours that act on time and events rather than on movement: the
// send-event behaviour's timer over a brain state's life, and the adapt
// behaviour's cycling of another component's target.
#include <string>
#include <vector>
#include "NavigationTestSupport.h"
#include "components/ai/AdaptBehaviour.h"
#include "components/ai/Brain.h"
#include "components/ai/NavigateBehaviours.h"
#include "components/ai/SendEventBehaviour.h"
#include "components/ai/TargetSetter.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// The engine time of every send of one event, with its payload.
struct SendLog {
    struct Entry {
        f64 at;
        // Kept as a bare pointer and compared by address, so a test can tell which behaviour sent
        // the event.
        void* payload;
    };
    std::vector<Entry> entries;
    // Must point at the test's clock before the first send, because the listener dereferences it
    // without a check.
    const f64* clock = nullptr;
    void listen(Node* node, const char* name) {
        Event* event = EventManager::instance().getNodeEvent(node, name);
        // The event gets the log as a raw pointer, so the log must keep its address while sends
        // can reach it. The clock is read inside the listener, which records the time of the send
        // and not the time of the connection.
        event->connect(this, [](void* self, void* payload) {
            auto* log = static_cast<SendLog*>(self);
            log->entries.push_back({*log->clock, payload});
        });
    }
    std::vector<f64> times() const {
        std::vector<f64> out;
        for (const Entry& e : entries) out.push_back(e.at);
        return out;
    }
};

class TimedBehavioursTest : public NavigationFixture {
protected:
    // The time source captures the fixture and returns m_now, so for the task manager time stands
    // still until a test moves it. The log reads the same variable, which makes recorded times and
    // task times directly comparable.
    void SetUp() override {
        NavigationFixture::SetUp();
        m_now = 0.0;
        TaskManager::instance().init(64);
        TaskManager::instance().setTimeSource([this] { return m_now; });
        log.clock = &m_now;
    }
    // Nodes go first, while the events and tasks their components may use still exist. The time
    // source is removed because its lambda captures this fixture, which is destroyed after the
    // test.
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        NavigationFixture::TearDown();
    }
    // Frames of the given length up to the time; each ends with the task pass.
    void runTo(f64 until, f64 frame = 0.01) {
        // Adding 0.01 repeatedly is not exact in binary, so without the tolerance the last frame
        // could be lost. From 0.0, runTo(0.05) runs five frames. A remainder shorter than a frame
        // is not run.
        while (m_now + frame <= until + 1e-9) {
            // The clock moves before the pass, so a task due within this frame runs with the time
            // of the frame's end.
            m_now += frame;
            TaskManager::instance().update();
        }
    }
    // Loads the behaviour without starting it; the tests call startScene() once the node is
    // complete. Event names are relative to the node, so "ping" is an event of the node itself and
    // "wing.pong" one of its child.
    SendEventBehaviour* sender(Node* node, const char* state, f32 delay, bool repeat, const char* event = "ping") {
        SendEventBehaviour::Def def;
        def.state = Symbol(state);
        def.delay = delay;
        def.repeat = repeat;
        def.event = Symbol(event);
        return load<SendEventBehaviour>(node, def);
    }
    Node* creature() {
        Node* node = placed("creature", V2f(0.0f, 0.0f));
        // Each call replaces the stored brain. After Node::destroyAll() the pointer is stale until
        // the next creature().
        brain = load<Brain>(node, Brain::Def());
        return node;
    }

    f64 m_now = 0.0;
    SendLog log;
    Brain* brain = nullptr;
};

TEST_F(TimedBehavioursTest, OneDelayedSendAfterEntryAndNoneWhenLeftEarlier) {
    struct Case {
        f64 leaveAt;
        std::vector<f64> expected;
    };
    // Both cases share one fixture, so nodes, connections and log entries of the first are removed
    // before the second, and the clock is set back.
    for (const Case& k : {Case{3.0, {2.0}}, Case{1.5, {}}}) {
        Node::destroyAll();
        EventManager::instance().clear();
        log.entries.clear();
        // Starting at 10 separates a delay counted from the entry from one counted from clock
        // zero: the send is expected at 12, not at 2.
        m_now = 10.0;
        Node* node = creature();
        SendEventBehaviour* send = sender(node, "alarm", 2.0f, false);
        startScene(node);
        log.listen(node, "ping");
        brain->setState(Symbol("alarm"));
        runTo(10.0 + k.leaveAt);
        brain->setState(Symbol("routine"));
        // Runs well past the due time of 12. In the second case the state was left at 11.5, so a
        // timer that survived the exit would show up here, as would an unwanted repeat in the
        // first.
        runTo(16.0);
        ASSERT_EQ(log.entries.size(), k.expected.size()) << k.leaveAt;
        for (size_t i = 0; i < k.expected.size(); ++i) {
            // Sends happen in the task pass, so one may come up to a frame of 0.01 late, and the
            // rest of the bound is for rounding. The next check is the stricter side: a send
            // before the delay has passed is an error.
            EXPECT_NEAR(log.entries[i].at - 10.0, k.expected[i], 0.011) << k.leaveAt;
            EXPECT_GE(log.entries[i].at - 10.0, k.expected[i] - 1e-9) << k.leaveAt;
            EXPECT_EQ(log.entries[i].payload, send) << "the behaviour itself is the payload";
        }
    }
}

// With a delay of 0.5 the sends fall at 0.5, 1.0 and 1.5, and the state is left at 1.7, before the
// one due at 2.0. Running on to 4.0 would reveal repeats that outlive the state.
TEST_F(TimedBehavioursTest, RepeatedSendsKeepTheirDelayUntilTheStateIsLeft) {
    Node* node = creature();
    sender(node, "alert", 0.5f, true);
    startScene(node);
    log.listen(node, "ping");
    brain->setState(Symbol("alert"));
    runTo(1.7);
    brain->setState(Symbol("routine"));
    runTo(4.0);
    const std::vector<f64> at = log.times();
    ASSERT_EQ(at.size(), 3u);
    // The bound is the same for each send, so lateness must not add up from one repeat to the
    // next.
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.5 * (i + 1), 0.011) << i;
}

TEST_F(TimedBehavioursTest, ADelayOfZeroSendsAtTheEndOfTheEntryFrameAndRepeatsOncePerFrame) {
    for (bool repeat : {false, true}) {
        Node::destroyAll();
        EventManager::instance().clear();
        log.entries.clear();
        m_now = 0.0;
        Node* node = creature();
        sender(node, "alarm", 0.0f, repeat);
        startScene(node);
        log.listen(node, "ping");
        brain->setState(Symbol("alarm"));
        EXPECT_TRUE(log.entries.empty()) << "nothing before the frame ends";
        // The clock has not moved since the entry. This pass alone brings the first send, which is
        // why its time is exactly 0.0.
        TaskManager::instance().update();
        ASSERT_EQ(log.entries.size(), 1u) << repeat;
        EXPECT_EQ(log.entries[0].at, 0.0);
        runTo(0.05);
        // The pass at 0.0 gave one send and runTo(0.05) adds five frames. A repeating behaviour
        // sends once in each of them, 1 + 5 = 6, and a single one stays at 1.
        EXPECT_EQ(log.entries.size(), repeat ? 6u : 1u) << repeat;
    }
}

TEST_F(TimedBehavioursTest, SettingTheEventResolvesItAndRestartsTheTimerOnlyInTheState) {
    Node* node = creature();
    // A child of the creature, so that the path "wing.pong" names an event on another node than
    // "ping" does.
    Node* child = placed("wing", V2f(0.0f, 0.0f), node);
    SendEventBehaviour* send = sender(node, "alarm", 1.0f, false);
    startScene(node);
    SendLog childLog;
    childLog.clock = &m_now;
    childLog.listen(child, "pong");
    log.listen(node, "ping");

    // Outside its state: stored and resolved, nothing scheduled.
    send->setEvent(Symbol("wing.pong"));
    EXPECT_EQ(send->eventKey(), EventManager::eventKey(node, "wing.pong"));
    EXPECT_FALSE(TaskManager::instance().isScheduled(send->sendTask()));

    // The entry starts the timer for "wing.pong", due at 1.0. The change at 0.6 replaces it with a
    // full second for "ping", due at 1.6, so nothing may arrive by 1.5.
    brain->setState(Symbol("alarm"));
    runTo(0.6);
    send->setEvent(Symbol("ping"));
    runTo(1.5);
    EXPECT_TRUE(log.entries.empty()) << "the full delay starts over";
    runTo(1.7);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NEAR(log.entries[0].at, 1.6, 0.011);
    // The send due at 1.0 under the old event must not have happened either, and only the child's
    // log could show it.
    EXPECT_TRUE(childLog.entries.empty());
}

TEST_F(TimedBehavioursTest, ReleasingTheBehaviourFromItsOwnListenerEndsTheRepeats) {
    Node* node = creature();
    SendEventBehaviour* send = sender(node, "alarm", 0.1f, true);
    startScene(node);
    struct Remover {
        SendEventBehaviour* send;
        int calls = 0;
    } remover{send};
    EventManager::instance().getNodeEvent(node, "ping")->connect(&remover, [](void* self, void*) {
        auto* r = static_cast<Remover*>(self);
        // Destroys on the first call only, since on a later one the stored pointer would no longer
        // belong to a live behaviour. The counter goes up before the destruction, so further calls
        // would still be counted.
        if (++r->calls == 1) ComponentManager::destroyComponent(SendEventBehaviour::s_componentType.id, r->send->handle());
    });
    brain->setState(Symbol("alarm"));
    runTo(1.0);
    EXPECT_EQ(remover.calls, 1);
}

// ---- AdaptBehaviour --------------------------------------------------------

class AdaptBehaviourTest : public NavigationFixture {
protected:
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        NavigationFixture::TearDown();
    }
    // A creature whose target setter aims at `target`, adapted by the event.
    void creature(const char* targets, const char* target, const char* behaviourClass = "TargetSetter") {
        node = placed("crow", V2f(0.0f, 0.0f));
        // Serves as a second sender: an event on this child must not reach the behaviour on the
        // parent.
        child = placed("beak", V2f(0.0f, 0.0f), node);
        TargetSetter::Def setterDef;
        setterDef.target = Symbol(target);
        setter = load<TargetSetter>(node, setterDef);
        AdaptBehaviour::Def def;
        def.behaviourClass = Symbol(behaviourClass);
        def.targets = Symbol(targets);
        // The setter and the behaviour that adapts it are both on the node before startScene(), so
        // the setter already holds its target when the behaviour starts.
        adapt = load<AdaptBehaviour>(node, def);
        startScene(node);
    }
    // Reads the property by class and name at the time of the call, so it shows the value now
    // stored, whoever wrote it.
    std::string target() const {
        Symbol out;
        node->getComponentProperty("TargetSetter", "target", &out);
        return out.c_str();
    }
    // The targets after each of n events on the node.
    std::vector<std::string> fire(Node* on, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            EventManager::instance().send(on, "adaptBehaviour", nullptr);
            out.push_back(target());
        }
        return out;
    }
    Node* node = nullptr;
    Node* child = nullptr;
    TargetSetter* setter = nullptr;
    AdaptBehaviour* adapt = nullptr;
};

TEST_F(AdaptBehaviourTest, EventsCycleTheTargetFromWhereItStands) {
    struct Case {
        const char* targets;
        const char* start;
        std::vector<std::string> expected;
    };
    // From B the cycle goes on to C and wraps to A. X is not in the list and counts as standing on
    // the first entry, so the first event gives B. The empty name between two commas is an entry
    // of its own, and a list of one entry returns to itself.
    const Case cases[] = {
        {"A, B, C", "B", {"C", "A", "B", "C"}},
        {"A, B, C", "X", {"B", "C", "A"}},
        {"A,,B", "A", {"", "B", "A"}},
        {"solo", "solo", {"solo", "solo"}},
    };
    for (const Case& k : cases) {
        creature(k.targets, k.start);
        EXPECT_EQ(fire(node, static_cast<int>(k.expected.size())), k.expected) << k.targets << " from " << k.start;
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

TEST_F(AdaptBehaviourTest, AnInactiveComponentAChildsEventAndTheDefaultClassChangeNothing) {
    creature("A, B, C", "B");
    // While inactive, the behaviour ignores the event. The same instance is switched on again
    // below and must go on from B to C.
    adapt->applyActive(false);
    EXPECT_EQ(fire(node, 2), (std::vector<std::string>{"B", "B"}));
    adapt->applyActive(true);
    EXPECT_EQ(fire(child, 1), (std::vector<std::string>{"B"}));
    EXPECT_EQ(fire(node, 1), (std::vector<std::string>{"C"})) << "the cursor did not move meanwhile";
    Node::destroyAll();
    EventManager::instance().clear();

    // The creature carries no component of this class, so there is no target to change and B
    // survives three events.
    creature("A, B, C", "B", "IntruderBehaviour");
    EXPECT_EQ(fire(node, 3), (std::vector<std::string>{"B", "B", "B"}));
}

TEST_F(AdaptBehaviourTest, NewTargetsReadTheTargetAgainAndTheEventMoves) {
    creature("A, B, C", "A");
    EXPECT_EQ(fire(node, 1), (std::vector<std::string>{"B"}));
    setter->setTargetName(Symbol("C"));
    // The setter already holds C, the first entry of the new list, so the next event gives D and
    // the one after wraps to C. A cursor kept from the old list stood on the second entry, B, and
    // would have given C first.
    adapt->setTargets(Symbol("C, D"));
    EXPECT_EQ(fire(node, 2), (std::vector<std::string>{"D", "C"}));

    adapt->setEvent(Symbol("switchPrey"));
    EXPECT_EQ(fire(node, 1), (std::vector<std::string>{"C"})) << "the old event is let go";
    // The target is still C from the wrap above, so the first "switchPrey" moves it to D. The step
    // goes on from the same cursor although the event has changed.
    EventManager::instance().send(node, "switchPrey", nullptr);
    EXPECT_EQ(target(), "D");
}

TEST_F(AdaptBehaviourTest, ATargetOfAnotherValueTypeIsLeftAlone) {
    node = placed("crow", V2f(0.0f, 0.0f));
    load<Brain>(node, Brain::Def());
    NavigateToBehaviour::Def toDef;
    // This target is a position, while the list holds names. Neither coordinate is zero, so a
    // reset to the origin would be noticed as well as an overwrite.
    toDef.target = V2f(3.0f, 4.0f);
    auto* to = load<NavigateToBehaviour>(node, toDef);
    AdaptBehaviour::Def def;
    def.behaviourClass = Symbol("NavigateToBehaviour");
    def.targets = Symbol("A, B");
    load<AdaptBehaviour>(node, def);
    startScene(node);
    EventManager::instance().send(node, "adaptBehaviour", nullptr);
    EXPECT_EQ(to->target, V2f(3.0f, 4.0f));
}

} // namespace
