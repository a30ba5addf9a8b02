// State machines: the order of exits, entries and events of a change, nested
// states, transitions and their tests, counted holds, probability states.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/Symbol.h"
#include "core/properties/Property.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "utils/Random.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Trace = std::vector<std::string>;

// Hears one event and writes "<event>(<payload state's name>)" into the trace.
struct Recorder {
    // The trace is held by reference, so several recorders write into one list and the order
    // between different events is kept.
    Recorder(Trace& trace, std::string label) : trace(trace), label(std::move(label)) {}
    Trace& trace;
    std::string label;
    std::function<void()> action;
    // The payload has to be a State or null, since the cast is unchecked. For an exit it is the
    // state being entered, for an entry or the changed event the state being left, and null is
    // written as "-".
    void heard(void* payload) {
        const State* state = static_cast<const State*>(payload);
        trace.push_back(label + "(" + (state ? state->name.c_str() : "-") + ")");
        // Runs after the line was written, so whatever the action triggers appears later in the
        // trace than the event that caused it.
        if (action)
            action();
    }
};

// Gives a test an empty event manager and a trace to compare. add() makes a state whose enter and
// exit events are heard by recorders, changeState() sends those events, and the recorders append
// to the trace in the order of sending. Tests that loop over cases call TearDown() and SetUp()
// themselves between cases, so both must stay repeatable within one test.
class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerPredefinedSymbols();
        // The manager is a singleton, so events and connections of an earlier test would otherwise
        // still be there.
        EventManager::instance().clear();
    }
    void TearDown() override {
        // The events call the recorders by plain address. They are disconnected here, before the
        // fixture's members are destroyed and those addresses become stale.
        for (auto& recorder : recorders)
            EventManager::instance().disconnectAll(recorder.get());
        EventManager::instance().clear();
    }

    // Connects a new recorder under the event's own name. It lives on the heap, so its address
    // stays valid while the vector of recorders grows. Listening twice to one name gives two
    // recorders and thus two lines for each sending.
    Recorder* listen(const char* eventName) {
        recorders.push_back(std::make_unique<Recorder>(trace, eventName));
        Recorder* recorder = recorders.back().get();
        Event* event = EventManager::instance().getEvent(Symbol(eventName));
        event->connect<Recorder, &Recorder::heard>(recorder);
        EventManager::instance().addListener(recorder, event);
        return recorder;
    }

    // A state with its events, registered and listened to.
    State* add(StateMachine& machine, const char* name, State* parent = nullptr) {
        // The machine takes ownership on registration and deletes the state in clear(). The parent
        // is set by hand beforehand, as registering takes just the state.
        State* state = new State(name, true, nullptr);
        state->parent = parent;
        machine.registerState(state);
        // Builds the names the state gives its own events: "c1" is heard as "enterC1" and
        // "exitC1". The name must have at least one character.
        const std::string capitalised = std::string(1, static_cast<char>(std::toupper(name[0]))) + (name + 1);
        listen(("enter" + capitalised).c_str());
        listen(("exit" + capitalised).c_str());
        return state;
    }

    // Declared before the recorders, so it is destroyed after them and their references never
    // dangle.
    Trace trace;
    std::vector<std::unique_ptr<Recorder>> recorders;
};

// A transition whose check gives a set answer, counting checks and resets.
struct FixedTransition : Transition {
    // The deletion counter lives outside the object, because it has to be read after the
    // transition is gone. Null means nobody is counting.
    FixedTransition(State* target, bool answer, int* deletions = nullptr)
        : Transition(target), answer(answer), deletions(deletions) {}
    ~FixedTransition() override {
        if (deletions)
            ++*deletions;
    }
    // Counts the call whatever the answer, so a test can tell a transition that was skipped from
    // one that was asked and said no.
    bool check() override {
        ++checks;
        return answer;
    }
    void reset() override { ++resets; }
    bool answer;
    int* deletions;
    int checks = 0;
    int resets = 0;
};

// A parent counts as left or entered when the change crosses its border. From c1 to x, exitC1 is
// followed by exitP, while from c1 to c2 the parent p stays silent. On the way in the child comes
// first: enterC1, then enterP. The changed event lies between exits and entries. The very first
// change is special, as it enters c1 without entering p, and moving from c1 to p sends no entry
// because p was never left.
TEST_F(StateMachineTest, ChangesExitAndEnterAcrossParentBordersOnly) {
    struct Case {
        const char* name;
        std::vector<const char*> before;  // changes made first, not traced
        const char* to;
        Trace expected;
    } cases[] = {
        {"flat", {"a"}, "b", {"exitA(b)", "changed(a)", "enterB(a)"}},
        {"first change enters the child only", {}, "c1", {"changed(-)", "enterC1(-)"}},
        {"between siblings", {"c1"}, "c2", {"exitC1(c2)", "changed(c1)", "enterC2(c1)"}},
        {"child to outside", {"c1"}, "x", {"exitC1(x)", "exitP(x)", "changed(c1)", "enterX(c1)"}},
        {"outside to child", {"x"}, "c1", {"exitX(c1)", "changed(x)", "enterC1(x)", "enterP(x)"}},
        {"to itself", {"a"}, "a", {"exitA(a)", "changed(a)", "enterA(a)"}},
        {"child to its parent", {"c1"}, "p", {"exitC1(p)", "changed(c1)"}},
        {"parent to its child", {"x", "p"}, "c1", {"changed(p)", "enterC1(p)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateMachine machine;
        add(machine, "a");
        add(machine, "b");
        add(machine, "x");
        State* p = add(machine, "p");
        add(machine, "c1", p);
        add(machine, "c2", p);
        listen("changed");
        // getEvent gives the record that listen() connected to one line above, so the machine's
        // event reaches that recorder.
        machine.setStateChangedEvent(EventManager::instance().getEvent(Symbol("changed")));
        for (const char* name : c.before)
            machine.changeState(name);
        // Drops what the preparing changes wrote, so the comparison covers the one change under
        // test.
        trace.clear();
        machine.changeState(c.to);
        EXPECT_EQ(c.expected, trace);
        EXPECT_EQ(Symbol(c.to), machine.getCurrentStateName());
        // The next case adds states of the same names and listens again. Without this the old
        // recorders would still be connected and each line would appear twice.
        TearDown();
        SetUp();
        trace.clear();
    }
}

// Event names end at 63 characters: "enter" plus 58 letters, or "exit" plus 59. The prefix counts
// towards the limit, so the longer prefix leaves one letter less of the state's name. Capitalising
// touches the first letter alone, as "Menu.level1" shows.
TEST_F(StateMachineTest, EventNamesAreCapitalisedAndCut) {
    const std::string longName(80, 'q');
    struct Case {
        std::string state, enter, exit;
    } cases[] = {
        {"alarm", "enterAlarm", "exitAlarm"},
        {"x", "enterX", "exitX"},
        {"Menu.level1", "enterMenu.level1", "exitMenu.level1"},
        {longName, "enterQ" + std::string(57, 'q'), "exitQ" + std::string(58, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        State state(c.state.c_str(), true, nullptr);
        ASSERT_NE(nullptr, state.enterEvent());
        EXPECT_STREQ(c.enter.c_str(), state.enterEvent()->key().c_str());
        EXPECT_STREQ(c.exit.c_str(), state.exitEvent()->key().c_str());
    }
    // The second argument decides whether a state has events at all; without them both pointers
    // are null.
    State silent("calm", false, nullptr);
    EXPECT_EQ(nullptr, silent.enterEvent());
    EXPECT_EQ(nullptr, silent.exitEvent());
}

// Two states may name the same event, and other code may listen to it. Giving one state a new name
// must therefore leave the old record and its connections in place.
TEST_F(StateMachineTest, ReplacingAnEventKeepsTheSharedRecordAndItsListeners) {
    StateMachine machine;
    State* a = add(machine, "a");
    State* b = new State("b", false, nullptr);
    machine.registerState(b);
    // b shares a's enter event, as a component listening for it would.
    b->setEnterEvent("enterA");
    a->setEnterEvent("somewhereElse");

    Event* shared = EventManager::instance().findEvent(Symbol("enterA"));
    ASSERT_NE(nullptr, shared);
    // The one listener is the recorder that add() connected for a. States send events and don't
    // count as listeners.
    EXPECT_EQ(1u, shared->listenerCount());
    // b has no events by construction, so the enterA in the trace can come only from the name it
    // was given above.
    machine.changeState("b");
    EXPECT_EQ(Trace{"enterA(-)"}, trace);
    trace.clear();
    machine.changeState("a");
    EXPECT_EQ(Trace{}, trace) << "a no longer sends enterA";
}

TEST_F(StateMachineTest, EventsDroppedByAnUnloadAreNeverTouched) {
    StateMachine machine;
    add(machine, "a");
    add(machine, "b");
    machine.changeState("a");
    // A scene unload drops every record and connection; listeners connect
    // again for the next level.
    for (auto& recorder : recorders)
        EventManager::instance().disconnectAll(recorder.get());
    // The order matters: the recorders are disconnected first, then freed, then the records go.
    recorders.clear();
    EventManager::instance().clear();
    listen("enterB");
    trace.clear();
    // Both states were made before the records were dropped, so a record remembered from then
    // would be gone. The entry must arrive at the new enterB record; a's exit has no listener any
    // more and leaves no line.
    machine.changeState("b");
    EXPECT_EQ(Trace{"enterB(a)"}, trace);
}

TEST_F(StateMachineTest, ChangeInsideAChangeCompletesFirst) {
    StateMachine machine;
    add(machine, "a");
    add(machine, "b");
    add(machine, "c");
    machine.changeState("a");
    trace.clear();
    // b's entry moves straight on to c.
    for (auto& recorder : recorders) {
        if (recorder->label == "enterB")
            recorder->action = [&machine] { machine.changeState("c"); };
    }
    // The outer change to b is still sending its entry when the inner change to c begins. The
    // inner one runs to its end before the outer call returns.
    machine.changeState("b");
    EXPECT_EQ((Trace{"exitA(b)", "enterB(a)", "exitB(c)", "enterC(b)"}), trace);
    EXPECT_EQ(Symbol("c"), machine.getCurrentStateName());
    // The outer change must not write its own idea of current and previous once the inner one has
    // finished, or previous would be a.
    EXPECT_EQ(machine.getState(Symbol("b")), machine.previous);
}

// A change to the current state counts as a full entry, so the transitions are reset again and
// forget what they gathered before.
TEST_F(StateMachineTest, ReenteringResetsTheTransitions) {
    StateMachine machine;
    State* a = add(machine, "a");
    auto* t = new FixedTransition(a, false);
    a->addTransition(t);
    machine.changeState("a");
    EXPECT_EQ(1, t->resets);
    machine.changeState("a");
    EXPECT_EQ(2, t->resets);
}

// The property tests read these members through member pointers.
struct Flags {
    bool first = false;
    bool second = false;
};

// Wraps a bool in an object with a getter, since a condition needs an object and a method to call.
struct Answer {
    bool value;
    bool get() const { return value; }
};

// Properties and conditions go into one result: all-of needs both groups to hold, any-of needs one
// success from either. An empty group must be neutral, so it counts as true for all-of and false
// for any-of. With both flags false and conditions {false, true}, any-of fires through the second
// condition.
TEST_F(StateMachineTest, PropertyTransitionsCombineTheirTests) {
    Property<Flags, bool> first(ValueType::Bool, "Flags", "first", "", false, &Flags::first, false);
    Property<Flags, bool> second(ValueType::Bool, "Flags", "second", "", false, &Flags::second, false);
    // Tests: the two flags expected true; then conditions expecting true.
    struct Case {
        const char* name;
        bool requireAll;
        int propertyTests;  // 0, 1 or 2 of the flags
        bool firstValue, secondValue;
        std::vector<bool> conditions;
        bool fires;
    } cases[] = {
        {"all-of with nothing", true, 0, false, false, {}, true},
        {"any-of with nothing", false, 0, false, false, {}, false},
        {"all-of, all hold", true, 2, true, true, {true}, true},
        {"all-of, one property fails", true, 2, true, false, {true}, false},
        {"all-of, a condition fails", true, 2, true, true, {true, false}, false},
        {"any-of, one property holds", false, 2, false, true, {false}, true},
        {"any-of, only a condition holds", false, 2, false, false, {false, true}, true},
        {"any-of, none holds", false, 2, false, false, {false}, false},
        {"any-of, properties fail and no conditions", false, 1, false, false, {}, false},
        {"all-of, properties hold and no conditions", true, 1, true, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flags flags{c.firstValue, c.secondValue};
        // Filled completely before an address is taken, as a later push_back could move the
        // elements and leave the conditions pointing at old memory.
        std::vector<Answer> answers;
        for (bool value : c.conditions)
            answers.push_back(Answer{value});
        PropertyTransition transition(nullptr);
        transition.requireAll = c.requireAll;
        if (c.propertyTests > 0)
            transition.addCondition(&first, true, &flags);
        if (c.propertyTests > 1)
            transition.addCondition(&second, true, &flags);
        for (Answer& answer : answers)
            transition.conditions.push_back(Condition0::ofMethod<Answer, &Answer::get>(&answer, true));
        EXPECT_EQ(c.fires, transition.check());
    }
}

TEST_F(StateMachineTest, ConditionsCompareWithTheirExpectedResult) {
    struct Gauge {
        f32 level;
        bool above(f32 limit) const { return level > limit; }
        // The level is cut to an integer first: 5.0 becomes binary 101, which has the bit of mask
        // 4, while 2.0 becomes 010, which doesn't.
        bool bitSet(u64 mask) const { return (static_cast<u64>(level) & mask) != 0; }
    } gauge{5.0f};
    // No transition takes these conditions over, so the test owns them itself.
    auto above3 = std::unique_ptr<Condition>(Condition1<f32>::ofMethod<Gauge, &Gauge::above>(&gauge, 3.0f, true));
    auto notAbove3 = std::unique_ptr<Condition>(Condition1<f32>::ofMethod<Gauge, &Gauge::above>(&gauge, 3.0f, false));
    auto bit4 = std::unique_ptr<Condition>(Condition1<u64>::ofMethod<Gauge, &Gauge::bitSet>(&gauge, 4ull, true));
    EXPECT_TRUE(above3->evaluate());
    EXPECT_FALSE(notAbove3->evaluate());
    EXPECT_TRUE(bit4->evaluate());
    // The conditions were built while the level was 5. They follow the change because they call
    // the method on the gauge at each evaluation.
    gauge.level = 2.0f;
    EXPECT_FALSE(above3->evaluate());
    EXPECT_TRUE(notAbove3->evaluate());
    EXPECT_FALSE(bit4->evaluate());
}

TEST_F(StateMachineTest, EventTransitionsWaitForTheirEventsAfterEntry) {
    Property<Flags, bool> first(ValueType::Bool, "Flags", "first", "", false, &Flags::first, false);
    Flags flags;
    // Its condition expects true, so it fails whenever it is evaluated.
    Answer no{false};
    StateMachine machine;
    State* a = new State("a", false, nullptr);
    State* b = new State("b", false, nullptr);
    machine.registerState(a);
    machine.registerState(b);
    Event* go = EventManager::instance().getEvent(Symbol("go"));

    // Only conditions, and they are false: the event alone fires it.
    auto* onlyConditions = new EventTransition(b, "go");
    onlyConditions->conditions.push_back(Condition0::ofMethod<Answer, &Answer::get>(&no, true));
    a->addTransition(onlyConditions);
    machine.changeState(a);
    machine.update();
    EXPECT_EQ(a, machine.current) << "no event yet";
    go->send(nullptr);
    machine.update();
    EXPECT_EQ(b, machine.current);

    // An event that arrived before entry is ignored.
    machine.changeState(a);
    // This event reaches the transition while a is current. Entering a once more resets the
    // transition, so the update that follows finds nothing waiting.
    go->send(nullptr);
    machine.changeState(a);
    machine.update();
    EXPECT_EQ(a, machine.current);

    // With a property test, the event and the test must both hold; a check
    // uses up the event.
    auto* withTest = new EventTransition(b, "go");
    withTest->addCondition(&first, true, &flags);
    State* c = new State("c", false, nullptr);
    machine.registerState(c);
    c->addTransition(withTest);
    machine.changeState(c);
    go->send(nullptr);
    // The event has arrived but the flag is still false, so the check fails and consumes the
    // event. Setting the flag afterwards isn't enough, and a second event is needed.
    machine.update();
    EXPECT_EQ(c, machine.current);
    flags.first = true;
    machine.update();
    EXPECT_EQ(c, machine.current) << "the event was used up";
    go->send(nullptr);
    machine.update();
    EXPECT_EQ(b, machine.current);
}

TEST_F(StateMachineTest, EventTransitionWithNothingFiresAtEveryUpdate) {
    StateMachine machine;
    State* a = new State("a", false, nullptr);
    State* b = new State("b", false, nullptr);
    machine.registerState(a);
    machine.registerState(b);
    // Neither names an event that can exist, so neither waits for one.
    auto* always = new EventTransition(b, static_cast<const char*>(nullptr));
    // A null name registers no event. A transition that waits for nothing and has no tests passes
    // its check at once.
    EXPECT_EQ(0, always->eventCount);
    a->addTransition(always);
    b->addTransition(new EventTransition(a, nullptr, nullptr));
    machine.changeState(a);
    // One update makes one change at most, although the state just entered has a transition that
    // would fire too. Starting in a, three updates give b, a, b.
    for (State* expected : {b, a, b}) {
        machine.update();
        EXPECT_EQ(expected, machine.current);
    }
}

TEST_F(StateMachineTest, DeletedEventTransitionLeavesItsEvents) {
    Event* go = EventManager::instance().getEvent(Symbol("go"));
    Event* node = EventManager::instance().getEvent(Symbol("stop"));
    {
        // The state is the transition's single holder, so leaving this block deletes both.
        State a("a", false, nullptr);
        auto* transition = new EventTransition(nullptr, "go");
        transition->addEvent("stop");
        transition->addEvent("go");
        // Naming "go" twice raises the event count to three but connects the transition to that
        // event once, so one event doesn't notify it twice.
        EXPECT_EQ(3, transition->eventCount);
        EXPECT_EQ(1u, go->listenerCount());
        a.addTransition(transition);
    }
    EXPECT_EQ(0u, go->listenerCount());
    EXPECT_EQ(0u, node->listenerCount());
    go->send(nullptr);  // would call the deleted transition
}

// An update asks the current state's transitions first and then those of its parent. A parent's
// transition into the child that is already current is passed over without a check, or a condition
// that stays true would enter the child again at every update.
TEST_F(StateMachineTest, UpdateSkipsAParentsTransitionIntoItsCurrentChild) {
    StateMachine machine;
    State* p = new State("p", false, nullptr);
    State* c = new State("c", false, nullptr);
    c->parent = p;
    machine.registerState(p);
    machine.registerState(c);
    auto* intoChild = new FixedTransition(c, true);
    p->addTransition(intoChild);
    machine.changeState(c);
    machine.update();
    EXPECT_EQ(0, intoChild->checks) << "the parent's transition into the current child is skipped";

    // The same transition held by the child itself is a self-loop and fires.
    c->addTransition(intoChild);
    // Taken as a baseline, so the comparison shows a reset caused by this update and not by an
    // earlier entry.
    const int resets = intoChild->resets;
    machine.update();
    EXPECT_EQ(1, intoChild->checks);
    EXPECT_GT(intoChild->resets, resets) << "c was entered again";

    // A child's transition that doesn't fire gives way to its parent's.
    c->removeTransition(intoChild);
    State* d = new State("d", false, nullptr);
    machine.registerState(d);
    // The parent still holds its transition into c ahead of the one to d. Reaching d shows that
    // the skipped one doesn't end the search.
    auto* never = new FixedTransition(d, false);
    c->addTransition(never);
    p->addTransition(new FixedTransition(d, true));
    machine.update();
    EXPECT_EQ(1, never->checks);
    EXPECT_EQ(d, machine.current);
}

// A transition counts its holds, and a state that adds it twice has two: one from a and two from b
// make 3. Removing drops a single hold, even if the same state has another. A deleted state gives
// back what it still holds, and the last hold takes the transition with it.
TEST_F(StateMachineTest, SharedTransitionIsDeletedAfterTheLastHolder) {
    int deletions = 0;
    auto* shared = new FixedTransition(nullptr, false, &deletions);
    // These states are never registered with a machine, so the test deletes them itself.
    auto* a = new State("a", false, nullptr);
    auto* b = new State("b", false, nullptr);
    a->addTransition(shared);
    b->addTransition(shared);
    b->addTransition(shared);
    EXPECT_EQ(3, shared->refCount);
    b->removeTransition(shared);
    EXPECT_EQ(2, shared->refCount);
    EXPECT_EQ(1u, b->transitions.size());
    delete a;
    EXPECT_EQ(0, deletions);
    delete b;
    EXPECT_EQ(1, deletions);
}

// A seed whose first draw of randomFloat(1) lies on the asked side of 0.25.
u32 seedDrawing(bool below) {
    // Seeds are tried from 1 upwards, which leaves 0 free to mean that none was found.
    for (u32 seed = 1; seed < 10000; ++seed) {
        setRandomSeed(seed);
        if ((randomFloat(1.0f) < 0.25f) == below)
            return seed;
    }
    return 0;
}

TEST_F(StateMachineTest, ProbabilityStateDrawsByWeight) {
    for (bool below : {true, false}) {
        SCOPED_TRACE(below ? "draw below 0.25" : "draw from 0.25");
        StateMachine machine;
        auto* chooser = new ProbabilityState("chooser", false, nullptr);
        State* left = new State("left", false, nullptr);
        State* right = new State("right", false, nullptr);
        machine.registerState(chooser);
        machine.registerState(left);
        machine.registerState(right);
        auto* toLeft = new FixedTransition(left, true);
        auto* never = new FixedTransition(left, false);
        auto* toRight = new FixedTransition(right, true);
        // Each weight counts against the weights already added, which add
        // up to 1: 1 then 3 gives 0.25 and 0.75.
        toLeft->weight = 1.0f;
        toRight->weight = 3.0f;
        // A zero weight leaves the shares of the other two as they are.
        never->weight = 0.0f;
        chooser->addTransition(toLeft);
        chooser->addTransition(toRight);
        chooser->addTransition(never);
        // Exact comparison works here because quarters have an exact binary form.
        EXPECT_EQ(0.25f, toLeft->weight);
        EXPECT_EQ(0.75f, toRight->weight);
        EXPECT_EQ(0.0f, never->weight);
        machine.changeState(chooser);
        const u32 seed = seedDrawing(below);
        ASSERT_NE(0u, seed);
        // The search above has already used up a draw, so the seed is set again. The update's draw
        // is then the one the search looked at: below 0.25 falls into left's share, anything else
        // into right's.
        setRandomSeed(seed);
        machine.update();
        EXPECT_EQ(below ? left : right, machine.current);
        EXPECT_EQ(1, never->checks) << "every transition is tested";
    }
}

TEST_F(StateMachineTest, ProbabilityStateWithZeroWeightsFiresNothing) {
    StateMachine machine;
    State* p = new State("p", false, nullptr);
    auto* chooser = new ProbabilityState("chooser", false, nullptr);
    chooser->parent = p;
    State* target = new State("target", false, nullptr);
    State* fallback = new State("fallback", false, nullptr);
    // The cast gives the list elements one common type, without which the loop can't deduce it.
    for (State* state : {p, static_cast<State*>(chooser), target, fallback})
        machine.registerState(state);
    for (int i = 0; i < 2; ++i) {
        // Both transitions pass their check, so it is the weights alone that keep them from being
        // chosen.
        auto* zero = new FixedTransition(target, true);
        zero->weight = 0.0f;
        chooser->addTransition(zero);
        // With a sum of zero there is nothing to scale by, and the weight must stay 0 and not
        // become the NaN of 0/0.
        EXPECT_EQ(0.0f, zero->weight);
    }
    p->addTransition(new FixedTransition(fallback, true));
    machine.changeState(chooser);
    setRandomSeed(7);
    machine.update();
    EXPECT_EQ(fallback, machine.current) << "the parent's update runs";
}

TEST_F(StateMachineTest, RegistrationAndQueries) {
    StateMachine machine;
    State* p = new State("p", false, nullptr);
    State* c = new State("c", false, nullptr);
    c->parent = p;
    machine.registerState(p);
    machine.registerState(c);
    // The machine refuses this state and so doesn't own it; the unique_ptr frees it.
    auto duplicateOwner = std::make_unique<State>("other", false, nullptr);
    State* duplicate = duplicateOwner.get();
    machine.registerState("c", duplicate);
    EXPECT_EQ(c, machine.getState(Symbol("c"))) << "the first registration stays";
    EXPECT_EQ((std::vector<State*>{p, c}), machine.registrationOrder()) << "the refused state is not listed";
    // Even a refused state takes the name it was offered under and points to the machine.
    EXPECT_EQ(Symbol("c"), Symbol(duplicate->name));
    EXPECT_EQ(&machine, duplicate->machine);

    // Before the first change there is no current state, so the query must answer false and not
    // follow a null pointer.
    EXPECT_FALSE(machine.isInState(Symbol("c"), true));
    EXPECT_EQ(Symbol(), machine.getCurrentStateName());
    machine.changeState("c");
    struct Case {
        const char* name;
        bool parents, expected;
    } cases[] = {{"c", false, true}, {"c", true, true}, {"p", false, false}, {"p", true, true}, {"q", true, false}};
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, machine.isInState(Symbol(k.name), k.parents)) << k.name << " " << k.parents;

    // An unknown name leaves the current state as it is, without an exit.
    machine.changeState("nobody");
    EXPECT_EQ(c, machine.current);
}

TEST_F(StateMachineTest, UnknownDefaultStateIsReported) {
    StateMachine machine;
    State* a = add(machine, "a");
    testing::internal::CaptureStderr();
    machine.setDefaultState("ghost");
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, report.find("FATAL ERROR: src/core/stateMachine/StateMachine ")) << report;
    EXPECT_NE(std::string::npos, report.find("state ghost not registered!\n")) << report;
    EXPECT_EQ(nullptr, machine.current);
    EXPECT_EQ(nullptr, machine.defaultState);
    EXPECT_EQ(Trace{}, trace);

    // Setting a known default while no state is current enters it at once.
    machine.setDefaultState("a");
    EXPECT_EQ(a, machine.defaultState);
    EXPECT_EQ(a, machine.current);
}

// Removing the current state sends its exit and moves to the default, if there is one. The exit's
// payload names that default, or is null without one, and then no state is current. The default
// itself can't be removed, and an unknown name changes nothing.
TEST_F(StateMachineTest, RemovingStates) {
    struct Case {
        const char* name;
        bool withDefault;
        const char* remove;
        Trace expected;
        const char* currentAfter;
    } cases[] = {
        {"current, with a default", true, "b", {"exitB(a)", "enterA(b)"}, "a"},
        {"current, no default", false, "b", {"exitB(-)"}, ""},
        {"the default", true, "a", {}, "b"},
        {"unknown", true, "zzz", {}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateMachine machine;
        State* a = add(machine, "a");
        State* b = add(machine, "b");
        if (c.withDefault)
            machine.setDefaultState("a");
        machine.changeState("b");
        trace.clear();
        machine.removeState(c.remove);
        EXPECT_EQ(c.expected, trace);
        EXPECT_EQ(Symbol(c.currentAfter), machine.getCurrentStateName());
        const bool removed = std::string(c.remove) == "b";
        EXPECT_EQ(removed ? nullptr : b, machine.getState(Symbol("b")));
        // After the move from b to the default, previous would normally be b. It has to let go of
        // it, as the caller may delete b at once.
        EXPECT_NE(b, machine.previous);
        EXPECT_EQ(a, machine.getState(Symbol("a")));
        const std::vector<State*> order = removed ? std::vector<State*>{a} : std::vector<State*>{a, b};
        EXPECT_EQ(order, machine.registrationOrder());
        if (removed)
            delete b;  // the caller owns it now
        // Run after the comparisons, so the next case can listen to the same names without doubled
        // lines.
        TearDown();
        SetUp();
        trace.clear();
    }
}

TEST_F(StateMachineTest, ClearDeletesStatesWithoutExits) {
    StateMachine machine;
    add(machine, "a");
    machine.setDefaultState("a");
    trace.clear();
    // The default was entered above, so a is current at this point and an ordinary removal would
    // send its exit. Clearing deletes the states silently and must null the three pointers, which
    // would otherwise refer to freed states.
    machine.clear();
    EXPECT_EQ(Trace{}, trace);
    EXPECT_TRUE(machine.states.empty());
    EXPECT_TRUE(machine.registrationOrder().empty());
    EXPECT_EQ(nullptr, machine.current);
    EXPECT_EQ(nullptr, machine.previous);
    EXPECT_EQ(nullptr, machine.defaultState);
}

} // namespace
} // namespace KestraneTest
