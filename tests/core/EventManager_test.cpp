// Named events: the key grammar, send order and re-entrancy, bookkeeping
// of listeners, joining once, delayed sends and clearing.
#include <cinttypes>
#include <cstdio>
#include <functional>
#include "core/EventJoin.h"
#include "core/NodeTestSupport.h"
#include "core/tasks/TaskManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {
namespace {

using EventTest = NodeFixture;
using Trace = std::vector<std::string>;

// The clock of the delayed sends, in seconds. It sits at namespace scope because the time source
// set in SetUp is a lambda that captures nothing.
f64 g_now = 0.0;

// The key a node's event should have, built independently of eventKey: the handle's value in
// decimal, a dot and the name. A handle value of 42 with "hit" gives "42.hit", and with an empty
// name "42.". A 64-bit value has at most 20 digits, so 24 characters hold it with its terminator.
std::string keyOf(Node* node, const char* name) {
    char number[24];
    std::snprintf(number, sizeof number, "%" PRIu64, node->handle().value());
    return std::string(number) + "." + name;
}

EventManager& events() { return EventManager::instance(); }

// A listener that records its name, and may act on the event while it is
// being sent.
struct Listener {
    explicit Listener(const char* name) : name(name) {}
    std::string name;
    std::function<void()> action;
    // The name is recorded before the action runs, so when the action sends again, the outer call
    // stands before the nested ones in the trace.
    void heard(void*) {
        nodeTrace().push_back(name);
        if (action)
            action();
    }
    // Only the connection is guarded against doubling; the manager's record is added every time.
    // Connecting twice therefore gives one slot and two records, which the disconnectAll test
    // relies on.
    void connectTo(Event* event) {
        if (!event->isConnected(this))
            event->connect<Listener, &Listener::heard>(this);
        events().addListener(this, event);
    }
};

TEST_F(EventTest, KeysFollowThePathGrammar) {
    Node* level = make("level");
    Node* cave = make("cave", level);
    Node* door = make("door", cave);
    make("hinge", door);
    level->initialize(nullptr);
    Node* hinge = door->findChild(Symbol("hinge"), false);

    // When the parts before the last name a node, the key is that node's; otherwise only the last
    // part remains, as a global event. From door, "parent.opened" gives cave's key, while
    // "missing.turned" gives plain "turned". A leading dot drops the context: ".gameSaves" is
    // global even when sent from door.
    struct Case {
        Node* context;
        const char* path;
        std::string key;
    } cases[] = {
        {door, "", keyOf(door, "")},
        {nullptr, "", ""},
        {door, "levelStarts", keyOf(door, "levelStarts")},
        {nullptr, "levelStarts", "levelStarts"},
        {door, ".gameSaves", "gameSaves"},
        {nullptr, ".gameSaves", "gameSaves"},
        {nullptr, ".level.cave.opened", keyOf(cave, "opened")},
        {door, ".nowhere.cave.opened", "opened"},
        {door, "owner.opened", keyOf(door, "opened")},
        {door, "parent.opened", keyOf(cave, "opened")},
        {door, "parent.parent.opened", keyOf(level, "opened")},
        // Past the root it stays at the root.
        {cave, "parent.parent.opened", keyOf(level, "opened")},
        {door, "hinge.turned", keyOf(hinge, "turned")},
        {door, "owner.hinge.turned", keyOf(hinge, "turned")},
        {door, "missing.turned", "turned"},
        {hinge, "root.opened", keyOf(level, "opened")},
        {hinge, "root.cave.door.opened", keyOf(door, "opened")},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(EventManager::eventKey(c.context, c.path).c_str(), c.key.c_str()) << c.path;
    // Only an empty path without a context gives an empty key; with a node it still gives the
    // handle and the dot, as the first case shows.
    EXPECT_TRUE(EventManager::eventKey(nullptr, "").empty());
    EXPECT_EQ(events().getNodeEvent(nullptr, ""), nullptr);
    // Paths such as "missing.turned" fell back to the global name above without a word to the
    // user.
    EXPECT_TRUE(TUL::GwenManager::instance().notifications.empty());

    // Only the "root." form reports a node part that names no node.
    EXPECT_STREQ(EventManager::eventKey(hinge, "root.nothere.opened").c_str(), "opened");
    ASSERT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].level, 2u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].text,
              "didn't find a node for your root.path event: root.nothere.opened");
}

TEST_F(EventTest, AKeyTooLongForASymbolNamesNoEvent) {
    const std::string name(1030, 'e');
    // An overlong name ends like an empty path: the key is empty, there is no event for it, and
    // send has to cope with that.
    EXPECT_TRUE(EventManager::eventKey(nullptr, name.c_str()).empty());
    EXPECT_EQ(events().getNodeEvent(nullptr, name.c_str()), nullptr);
    events().send(nullptr, name.c_str(), nullptr); // nothing to send to
}

TEST_F(EventTest, ListenersAreCalledNewestFirst) {
    Listener a("A"), b{"B"}, c{"C"};
    Event* event = events().getEvent(Symbol("ping"));
    for (Listener* l : {&a, &b, &c})
        l->connectTo(event);
    events().send(nullptr, "ping", nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"C", "B", "A"}));
}

// Changes made by a handler act on the running send in two ways: a listener disconnected before
// its turn is skipped, while a newly connected one waits for the next send.
TEST_F(EventTest, HandlersMayDisconnectConnectAndResendDuringASend) {
    Listener a("A"), b{"B"}, c{"C"}, d{"D"};
    Event* event = events().getEvent(Symbol("ping"));
    for (Listener* l : {&a, &b, &c})
        l->connectTo(event);
    // C connects D (called from the next send on) and disconnects B, which
    // was due next; A sends the event again once.
    c.action = [&] {
        d.connectTo(event);
        event->disconnect(&b);
        c.action = nullptr;
    };
    bool resent = false;
    a.action = [&] {
        if (!resent) {
            // Set before the nested send, because that send reaches A again and would otherwise
            // recurse without end.
            resent = true;
            event->send(nullptr);
        }
    };
    // The outer send calls C, skips B, which C has just disconnected, and calls A. A's nested send
    // starts afresh with D, now the newest, then C and A. Together that is C, A, D, C, A.
    event->send(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"C", "A", "D", "C", "A"}));
    EXPECT_TRUE(event->isConnected(&d));
    EXPECT_FALSE(event->isConnected(&b));
}

TEST_F(EventTest, AHandlerMayDisconnectItselfAndConnectAgain) {
    Listener a("A"), b{"B"};
    Event* event = events().getEvent(Symbol("ping"));
    a.connectTo(event);
    b.connectTo(event);
    // B takes itself out and joins again as the newest listener while its own call is running. The
    // send under way must neither call it a second time nor lose A.
    b.action = [&] {
        event->disconnect(&b);
        b.connectTo(event);
        b.action = nullptr;
    };
    event->send(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"B", "A"}));
    nodeTrace().clear();
    event->send(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"B", "A"}));
    // Two, not three: the slot B gave up is not left behind in the count.
    EXPECT_EQ(event->listenerCount(), 2u);
}

TEST_F(EventTest, ANodeInTheSlotOfADeletedNodeGetsNewKeys) {
    Node* first = make("first");
    // Handle and key are kept by value, since first can't be asked once it is destroyed.
    const PoolHandle oldHandle = first->handle();
    Listener listener("old");
    listener.connectTo(events().getNodeEvent(first, "hit"));
    const Symbol oldKey = EventManager::eventKey(first, "hit");
    Node::destroy(first, false);
    Node* second = make("second");
    // Makes sure the pool really reused the slot; otherwise differing keys would prove nothing.
    // The index is the same but the handle's value is not, so events of the old node don't reach a
    // listener through the new one.
    ASSERT_EQ(second->handle().index(), oldHandle.index());
    EXPECT_NE(EventManager::eventKey(second, "hit"), oldKey);
    events().send(second, "hit", nullptr);
    EXPECT_TRUE(nodeTrace().empty());
}

TEST_F(EventTest, DestroyingANodeDisconnectsItAsAListener) {
    Node* node = make("node");
    Event* event = events().getEvent(Symbol("global"));
    event->connect(node, [](void* listener, void*) {
        nodeTrace().push_back(static_cast<Node*>(listener)->name().c_str());
    });
    // Connecting and recording are separate steps. The record ties the node to the event, so that
    // its destruction can drop the connection.
    events().addListener(node, event);
    Node::destroy(node, false);
    EXPECT_FALSE(event->isConnected(node));
    EXPECT_EQ(events().recordedEventCount(node), 0u);
    event->send(nullptr);
    EXPECT_TRUE(nodeTrace().empty());
}

TEST_F(EventTest, DisconnectAllDropsEveryConnectionAndTheBookkeeping) {
    Listener listener("L");
    const char* names[] = {"one", "two", "jointDestroyed"};
    for (const char* name : names)
        listener.connectTo(events().getEvent(Symbol(name)));
    listener.connectTo(events().getEvent(Symbol("one"))); // recorded twice
    // Three events, but "one" was recorded twice, which makes four records.
    EXPECT_EQ(events().recordedEventCount(&listener), 4u);

    // "joint" matches "jointDestroyed" alone, and a null pattern matches nothing. Of the four
    // records three remain: "one" twice and "two".
    events().disconnectMatching(&listener, "joint");
    events().disconnectMatching(&listener, nullptr);
    EXPECT_FALSE(events().findEvent(Symbol("jointDestroyed"))->isConnected(&listener));
    EXPECT_TRUE(events().findEvent(Symbol("two"))->isConnected(&listener));
    EXPECT_EQ(events().recordedEventCount(&listener), 3u);

    // The doubled record of "one" is met here: at its second entry the listener is already
    // disconnected from that event.
    events().disconnectAll(&listener);
    EXPECT_EQ(events().recordedEventCount(&listener), 0u);
    for (const char* name : names)
        events().send(nullptr, name, nullptr);
    EXPECT_TRUE(nodeTrace().empty());
}

TEST_F(EventTest, RemovingAnEventForgetsItInEveryListenersRecords) {
    Listener a("A"), b{"B"};
    a.connectTo(events().getEvent(Symbol("gone")));
    b.connectTo(events().getEvent(Symbol("gone")));
    a.connectTo(events().getEvent(Symbol("kept")));
    events().removeEvent(Symbol("gone"));
    EXPECT_EQ(events().findEvent(Symbol("gone")), nullptr);
    EXPECT_EQ(events().recordedEventCount(&a), 1u);
    EXPECT_EQ(events().recordedEventCount(&b), 0u);
    // Touches only "kept"; the removed record is not reached (ASan would
    // report a use after free).
    events().disconnectAll(&a);
    // Neither call has anything left to act on: b has no records, and the event is gone. Both must
    // simply return.
    events().disconnectMatching(&b, "gone");
    events().removeEvent(Symbol("gone"));
    events().send(nullptr, "kept", nullptr);
    EXPECT_TRUE(nodeTrace().empty());
}

TEST_F(EventTest, AnEventRemovedOrClearedWhileItIsSentFinishesSafely) {
    Listener a("A"), b{"B"};
    Event* event = events().getEvent(Symbol("ping"));
    a.connectTo(event);
    b.connectTo(event);
    b.action = [] { EventManager::instance().removeEvent(Symbol("ping")); };
    // B is the newest, so it runs first and removes the event in the middle of its own send; A is
    // then not called. The pointer must not be used after this line, so the next check looks the
    // event up by name.
    event->send(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"B"}));
    EXPECT_EQ(events().findEvent(Symbol("ping")), nullptr);

    nodeTrace().clear();
    Event* other = events().getEvent(Symbol("pong"));
    a.connectTo(other);
    b.connectTo(other);
    // The same with clear(), which takes away every event, the one being sent included.
    b.action = [] { EventManager::instance().clear(); };
    other->send(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"B"}));
    EXPECT_EQ(events().eventCount(), 0u);
}

// Runs the task manager on a clock the test sets by hand, so delays are exact and nothing waits.
class DelayedEventTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        TaskManager::instance().setTimeSource([] { return g_now; });
        // Tasks left by earlier tests are dropped and a pass is run before the clock goes back to
        // 0, so the delays in each test count from 0.
        TaskManager::instance().clear();
        TaskManager::instance().update();
        g_now = 0.0;
    }
    void TearDown() override {
        // Queued sends go before the base class tears the nodes down.
        TaskManager::instance().clear();
        TaskManager::instance().update();
        NodeFixture::TearDown();
    }
    // Takes the absolute time, not a step, and runs one pass of the task manager at that time.
    void frame(f64 time) {
        g_now = time;
        TaskManager::instance().update();
    }
};

TEST_F(DelayedEventTest, ADelayedSendFiresAtTheFirstPassAfterItsDelay) {
    Listener listener("L");
    Node* node = make("node");
    listener.connectTo(events().getNodeEvent(node, "later"));
    // Queued at 0 and due at 0.5: the pass at 0.25 is too early, the one at 0.6 fires, and the one
    // at 2.0 must not fire again.
    events().sendNodeEventDelayed(node, "later", nullptr, 0.5f);
    frame(0.25);
    EXPECT_TRUE(nodeTrace().empty());
    frame(0.6);
    EXPECT_EQ(nodeTrace(), (Trace{"L"}));
    frame(2.0);
    EXPECT_EQ(nodeTrace().size(), 1u);

    // The clock stands at 2.0, so this send would be due at 2.5 and the pass at 3.0 would deliver
    // it if it weren't cancelled.
    const PoolHandle task = events().sendDelayed(Symbol("never"), nullptr, 0.5f);
    listener.connectTo(events().getEvent(Symbol("never")));
    events().cancelDelayedSend(task);
    frame(3.0);
    EXPECT_EQ(nodeTrace().size(), 1u);
}

TEST_F(DelayedEventTest, ADelayedSendWhoseEventWasRemovedSendsNothing) {
    Listener listener("L");
    listener.connectTo(events().getEvent(Symbol("soon")));
    events().sendDelayed(Symbol("soon"), nullptr, 0.1f);
    // The send is already queued when its event goes, so the pass has to cope with an event that
    // no longer exists.
    events().removeEvent(Symbol("soon"));
    frame(1.0);
    EXPECT_TRUE(nodeTrace().empty());
    // An empty symbol names no event. With no delay it is due at once, so the next pass may run at
    // the same time of 1.0.
    events().sendDelayed(Symbol(), nullptr, 0.0f);
    frame(1.0);
    EXPECT_TRUE(nodeTrace().empty());
}

// ---- Joining once ----------------------------------------------------------

using EventJoinTest = NodeFixture;

struct EventJoinListener {
    int heard = 0;
    void hear(void*) { ++heard; }
};

// The plain function form of hear. Both raise the same counter, so a test can mix the two ways of
// joining and still count the calls. The pointer must be an EventJoinListener, as the cast doesn't
// check it.
void eventJoinCount(void* listener, void*) { ++static_cast<EventJoinListener*>(listener)->heard; }

TEST_F(EventJoinTest, ASecondJoinAddsNeitherASlotNorARecord) {
    EventManager& events = EventManager::instance();
    EventJoinListener listener;
    Event* event = events.getEvent(Symbol("eventJoinOnce"));
    EXPECT_TRUE(joinOnce(&listener, event, &eventJoinCount));
    EXPECT_FALSE(joinOnce(&listener, event, &eventJoinCount));
    // The listener decides, not the callback: joining through the member function is refused as
    // well. The extra parentheses keep the macro from splitting its argument at the comma between
    // the template arguments.
    EXPECT_FALSE((joinOnce<EventJoinListener, &EventJoinListener::hear>(&listener, event)));
    EXPECT_EQ(1u, event->listenerCount());
    EXPECT_EQ(1u, events.recordedEventCount(&listener));
    event->send(nullptr);
    EXPECT_EQ(1, listener.heard);

    // The record is what the listener's release drops; then it may join anew.
    events.disconnectAll(&listener);
    EXPECT_FALSE(event->isConnected(&listener));
    EXPECT_TRUE((joinOnce<EventJoinListener, &EventJoinListener::hear>(&listener, event)));
    event->send(nullptr);
    EXPECT_EQ(2, listener.heard);
    // A null event is refused and leaves no record, so the count below stays at one.
    EXPECT_FALSE(joinOnce(&listener, nullptr, &eventJoinCount));
    EXPECT_EQ(1u, events.recordedEventCount(&listener));
    // The listener lives on the stack, so it has to leave the event before the test returns.
    events.disconnectAll(&listener);
}

TEST_F(EventJoinTest, ANodeEventNeedsANodeAndAName) {
    EventManager& events = EventManager::instance();
    EventJoinListener listener;
    Node* node = make("eventJoinNode");
    EXPECT_TRUE((joinNodeEvent<EventJoinListener, &EventJoinListener::hear>(&listener, node, "eventJoinPing")));
    // The second join uses the other callback form and is refused too, so the send below is heard
    // once.
    EXPECT_FALSE(joinNodeEvent(&listener, node, "eventJoinPing", &eventJoinCount));
    events.send(node, "eventJoinPing", nullptr);
    EXPECT_EQ(1, listener.heard);

    // Without a node the name would be the global event's; without a name,
    // the key would be the node's own. Neither is joined, nor made.
    EXPECT_FALSE(joinNodeEvent(&listener, nullptr, "eventJoinGlobal", &eventJoinCount));
    // findEvent looks an event up without making one, where getEvent would create it and hide what
    // is being checked.
    EXPECT_EQ(nullptr, events.findEvent(Symbol::find("eventJoinGlobal")));
    EXPECT_FALSE(joinNodeEvent(&listener, node, "", &eventJoinCount));
    EXPECT_FALSE(joinNodeEvent(&listener, node, nullptr, &eventJoinCount));
    EXPECT_EQ(nullptr, events.findEvent(EventManager::eventKey(node, "")));
    // Only the first join left a record; the refused ones added none.
    EXPECT_EQ(1u, events.recordedEventCount(&listener));
    events.disconnectAll(&listener);
}

} // namespace
} // namespace KestraneTest
