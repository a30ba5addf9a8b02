// Event routing: delegates, demultiplexers, multiplexers and trackers, as
// a level wires them, with the sends recorded on their target events.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "EventLogicTestSupport.h"
#include "components/logic/EventRouting.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {

// Loads one or two routing components onto small node trees, fires events on the nodes and checks
// what the recorders heard, by label, order, count and sender pointer. The helpers build a Def on
// the stack and hand it to the fixture's loader, so a component is in place before startScene sets
// the scene going. Every delivery to a recorder is appended to sends, which is why loops over
// cases call freshScene first and longer tests either clear it or compare the accumulated list.
class EventRoutingTest : public EventLogicFixture {
protected:
    // Keeps order, duplicates and empty names as given; the tests on repeated and empty list
    // entries depend on that.
    static SymbolArray names(std::initializer_list<const char*> list) {
        SymbolArray out;
        for (const char* name : list) out.push_back(Symbol(name));
        return out;
    }
    // The returned pointer doubles as the expected sender when forwardSender is false.
    static EventDemux* demux(Node* node, std::initializer_list<const char*> listen, const char* sendEvent,
                             bool forwardSender = true) {
        EventDemux::Def def;
        def.listenToEvents = names(listen);
        def.sendEvent = Symbol(sendEvent);
        def.forwardSender = forwardSender;
        return load<EventDemux>(node, def);
    }
    static EventMux* mux(Node* node, const char* event, std::initializer_list<const char*> sendEvents,
                         bool pickRandom = false, bool forwardSender = true) {
        EventMux::Def def;
        def.event = Symbol(event);
        def.sendEvents = names(sendEvents);
        def.pickRandom = pickRandom;
        def.forwardSender = forwardSender;
        return load<EventMux>(node, def);
    }
    static EventDelegate* delegate(Node* node, const char* event, const char* target) {
        EventDelegate::Def def;
        def.event = Symbol(event);
        def.node = Symbol(target);
        return load<EventDelegate>(node, def);
    }
    // The notifications belong to a process-wide instance, so a caller that needs an exact count
    // clears them first.
    static size_t loopReports() {
        size_t count = 0;
        for (const auto& entry : TUL::GwenManager::instance().notifications)
            if (entry.text.find("routing loop") != std::string::npos) ++count;
        return count;
    }
    // Only the addresses matter: they are sent as the sender and compared as pointers.
    int payloadA = 1;
    int payloadB = 2;
};

TEST_F(EventRoutingTest, DemuxSendsOncePerListenedFiring) {
    struct Case {
        std::vector<const char*> fired;
        bool forwardSender;
        size_t sends;
    };
    const Case cases[] = {
        {{"A"}, true, 1}, {{"B"}, true, 1}, {{"A", "B"}, true, 2}, {{"A", "B"}, false, 2}, {{"other"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fired.size()) + " fired, forward " + (c.forwardSender ? "1" : "0"));
        freshScene();
        Node* node = make("hub");
        // The empty name sits between two real ones, so the counts show both that it adds no send
        // and that the name after it is still listened to.
        EventDemux* d = demux(node, {"A", "", "B"}, "C", c.forwardSender);
        record(node, "C", "C");
        startScene(node);
        // The first letter picks the payload: "A" sends payloadA, "B" and "other" send payloadB.
        // The check below applies the same rule to work out the sender.
        for (const char* event : c.fired) send(node, event, event[0] == 'A' ? &payloadA : &payloadB);
        // Must stop the test on a mismatch, since the loop below pairs sends[i] with fired[i]. For
        // A then B, sends[1] has to carry payloadB.
        ASSERT_EQ(sends.size(), c.sends);
        for (size_t i = 0; i < sends.size(); ++i) {
            void* received = c.fired[i][0] == 'A' ? static_cast<void*>(&payloadA) : &payloadB;
            EXPECT_EQ(sends[i].sender, c.forwardSender ? received : static_cast<void*>(d));
        }
    }
}

TEST_F(EventRoutingTest, DemuxRelaysWhileInactiveAndItsTriggerPassesNullOrItself) {
    for (const bool forward : {true, false}) {
        freshScene();
        Node* node = make("hub");
        EventDemux* d = demux(node, {"A"}, "C", forward);
        record(node, "C", "C");
        startScene(node);
        // Fired while still active, so this is sends[0]; the send after setActive(false) is
        // sends[1].
        d->findProperty("trigger")->invoke(d);
        d->setActive(false);
        send(node, "A", &payloadA);
        ASSERT_EQ(sends.size(), 2u);
        // A trigger has no received sender to pass on, so forwarding yields null here.
        EXPECT_EQ(sends[0].sender, forward ? nullptr : static_cast<void*>(d));
        EXPECT_EQ(sends[1].sender, forward ? static_cast<void*>(&payloadA) : static_cast<void*>(d));
    }
}

TEST_F(EventRoutingTest, DemuxPropertiesReResolveFromStageThree) {
    Node* node = make("hub");
    EventDemux* d = demux(node, {"A"}, "C");
    record(node, "C", "C");
    record(node, "D", "D");
    startScene(node);
    const SymbolArray listened = names({"B"});
    // The scene is already running, so the setter has to drop the connection to A and make one to
    // B by itself.
    d->findProperty("listenToEvents")->set(d, &listened);
    const Symbol sendD("D");
    d->findProperty("sendEvent")->set(d, &sendD);
    send(node, "A");
    send(node, "B");
    // One label proves three things: A is no longer heard, B is, and the old target C gets
    // nothing.
    EXPECT_EQ(labels(), std::vector<std::string>{"D"});

    const Symbol none;
    d->setSendEvent(none);
    send(node, "B");
    EXPECT_EQ(sends.size(), 1u) << "an empty send event still sends";

    node->removeComponent(d, true);
    // The event outlives its listener: it is still found under its key, but removing the component
    // has taken its connection away.
    EXPECT_EQ(EventManager::instance().findEvent(EventManager::eventKey(node, "B"))->listenerCount(), 0u);
}

TEST_F(EventRoutingTest, MuxSendsItsListInOrderOrOnePickedAtRandom) {
    Node* node = make("hub");
    EventMux* all = mux(node, "go", {"A", "B", "A"});
    record(node, "A", "A1");
    record(node, "A", "A2");
    record(node, "B", "B1");
    record(node, "B", "B2");
    startScene(node);
    send(node, "go", &payloadA);
    // Each event to all its listeners, newest first, before the next; a
    // name listed twice is sent twice.
    EXPECT_EQ(labels(), (std::vector<std::string>{"A2", "A1", "B2", "B1", "A2", "A1"}));
    for (const DeliveredSend& s : sends) EXPECT_EQ(s.sender, &payloadA);

    // Cleared so that the six sends counted next come from the trigger alone: three list entries
    // times two recorders.
    sends.clear();
    all->forwardSender = false;
    all->trigger();
    ASSERT_EQ(sends.size(), 6u);
    EXPECT_EQ(sends[0].sender, all);

    // pickRandom: the record rand() mod n names, firing after firing.
    Node* picker = make("picker");
    mux(picker, "pick", {"A", "B", "C"}, true);
    record(picker, "A", "A");
    record(picker, "B", "B");
    record(picker, "C", "C");
    startScene(picker);
    // The expected picks are computed by drawing from rand() directly, then the same seed is set
    // again for the component. The two lists agree only if each firing draws exactly one number,
    // and any other use of rand() between the firings would shift the sequence.
    std::srand(7u);
    std::vector<std::string> expected;
    const char* const byIndex[] = {"A", "B", "C"};
    for (int i = 0; i < 30; ++i) expected.push_back(byIndex[static_cast<unsigned>(std::rand()) % 3u]);
    std::srand(7u);
    std::vector<std::string> picked;
    for (int i = 0; i < 30; ++i) {
        // Cleared before each firing, so front() is the pick of this firing and not an earlier
        // one.
        sends.clear();
        send(picker, "pick");
        ASSERT_FALSE(sends.empty());
        picked.push_back(sends.front().what);
    }
    EXPECT_EQ(picked, expected);
}

TEST_F(EventRoutingTest, MuxWithAnEmptyListSendsNothing) {
    for (const bool pickRandom : {false, true}) {
        freshScene();
        Node* node = make("hub");
        // The list has one entry, the empty name, which must count as nothing to send in both
        // modes.
        mux(node, "go", {""}, pickRandom);
        record(node, "go", "go");
        startScene(node);
        send(node, "go");
        EXPECT_EQ(labels(), std::vector<std::string>{"go"}) << "only the listened event itself";
    }
}

TEST_F(EventRoutingTest, DelegateSendsItsEventOnTheTarget) {
    struct Case {
        const char* event;
        const char* target;   // full name, "" for none
        const char* sentOn;   // node the listened event is sent on
        const char* expected; // label of the record that hears the re-send
    };
    // The event name is resolved twice, once from the delegate's node to listen and once from the
    // target to send. With "parent.E" the delegate on self listens on room, and the re-send on
    // target goes to its parent, world. Without a target a plain name goes to the global event,
    // while a name with a "parent" or "root" prefix goes nowhere. A target name that finds no node
    // counts as none.
    const Case cases[] = {
        {"E", "world.target", "self", "target E"},
        {"parent.E", "world.target", "room", "world E"},
        {"E", "", "self", "global E"},
        {"parent.E", "", "room", ""},
        {"root.E", "", "world", ""},
        {"", "world.target", "self", ""},
        {"E", "world.missing", "self", "global E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " to " + c.target);
        freshScene();
        Node* world = make("world");
        Node* room = make("room", world);
        Node* self = make("self", room);
        Node* target = make("target", world);
        EventDelegate* d = delegate(self, c.event, c.target);
        record(target, "E", "target E");
        record(world, "E", "world E");
        record(nullptr, "E", "global E");
        startScene(world);
        const std::string on = c.sentOn;
        Node* sentOn = on == "self" ? self : on == "room" ? room : world;
        send(sentOn, "E", &payloadA);
        // A delegate with an empty event listens to nothing, so only the trigger can show that it
        // sends nothing either.
        if (c.event[0] == '\0') d->trigger();
        std::vector<std::string> expected;
        if (c.expected[0] != '\0') expected.push_back(c.expected);
        // The listened event's own records hear the original send too.
        std::vector<std::string> heard;
        for (const DeliveredSend& s : sends)
            if (s.what == c.expected) {
                heard.push_back(s.what);
                EXPECT_EQ(s.sender, &payloadA);
            }
        EXPECT_EQ(heard, expected);
        // In the "root.E" case the original send lands on world, where "world E" records it
        // although nothing is re-sent: heard is 0 and the total is 1. Comparing the total also
        // catches a re-send that reached a wrong recorder.
        const size_t original = on == "world" ? 1u : 0u; // the world's own E
        EXPECT_EQ(sends.size(), heard.size() + original);
    }
}

TEST_F(EventRoutingTest, DelegateFindsALaterTargetOnlyWhenItsNodeIsSetAgain) {
    Node* self = make("self");
    EventDelegate* d = delegate(self, "E", "late");
    startScene(self);
    EXPECT_EQ(d->targetNode(), nullptr);
    Node* late = make("late");
    startScene(late);
    record(late, "E", "late E");
    send(self, "E");
    // The delegate has not looked for its target again, and the global event has no recorder yet,
    // so nothing is heard.
    EXPECT_TRUE(sends.empty());

    // Setting the name it already has must still repeat the lookup.
    d->setNode(Symbol("late"));
    EXPECT_EQ(d->targetNode(), late);
    send(self, "E");
    EXPECT_EQ(labels(), std::vector<std::string>{"late E"});

    // A target that dies leaves the delegate without one: the plain name
    // goes global.
    Node::destroy(late, false);
    record(nullptr, "E", "global E");
    send(self, "E");
    EXPECT_EQ(d->targetNode(), nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"late E", "global E"}));
}

TEST_F(EventRoutingTest, TrackEventHoldsItsConnectionAndItsName) {
    Node* node = make("node");
    TrackEvent::Def def;
    def.event = Symbol("go");
    def.eventName = FixedSymbol("tracked");
    TrackEvent* t = load<TrackEvent>(node, def);
    record(node, "go", "go");
    startScene(node);
    EXPECT_TRUE(t->isConnected());
    send(node, "go");
    EXPECT_EQ(labels(), std::vector<std::string>{"go"});
    // createDef hands over ownership, so the result is held in a unique_ptr.
    std::unique_ptr<Component::Def> written(t->createDef());
    EXPECT_EQ(static_cast<TrackEvent::Def*>(written.get())->eventName, FixedSymbol("tracked"));
    EXPECT_EQ(static_cast<TrackEvent::Def*>(written.get())->event, Symbol("go"));
}

// The records a demultiplexer and a multiplexer send to may be deleted
// meanwhile (a renamed event is removed with all its slots); the next send
// finds the record again, or none.
TEST_F(EventRoutingTest, SendsFindTheirRecordAfterItWasRemoved) {
    Node* node = make("hub");
    demux(node, {"A"}, "C");
    mux(node, "B", {"C"});
    record(node, "C", "removed");
    startScene(node);
    // Comes after startScene, when both components have been set up against the record that is now
    // deleted.
    EventManager::instance().removeNodeEvent(node, "C");
    send(node, "A");
    send(node, "B");
    EXPECT_TRUE(sends.empty());
    // Creates the event anew under the same name; neither component is told about it.
    record(node, "C", "C");
    send(node, "A");
    send(node, "B");
    EXPECT_EQ(labels(), (std::vector<std::string>{"C", "C"}));
}

// A component reached again by its own send ignores that firing; the
// outer send still reaches every other listener once.
TEST_F(EventRoutingTest, RoutingLoopsAreCutAtTheirOwnSend) {
    enum class Kind { Delegate, Mux, Demux };
    for (const Kind kind : {Kind::Delegate, Kind::Mux, Kind::Demux}) {
        SCOPED_TRACE(static_cast<int>(kind));
        freshScene();
        // freshScene is not relied on for this: the loop report of the previous kind would
        // otherwise be counted again.
        TUL::GwenManager::instance().notifications.clear();
        Node* node = make("loop");
        record(node, "E", "E");
        if (kind == Kind::Delegate) delegate(node, "E", "loop");
        if (kind == Kind::Mux) mux(node, "E", {"E"});
        if (kind == Kind::Demux) demux(node, {"E"}, "E");
        startScene(node);
        testing::internal::CaptureStdout();
        send(node, "E");
        send(node, "E");
        const std::string log = testing::internal::GetCapturedStdout();
        // Each outer send: the recorder once, plus once from the re-send.
        EXPECT_EQ(sends.size(), 4u);
        // Both outer sends run into the loop, but it is reported once.
        EXPECT_EQ(loopReports(), 1u);
        EXPECT_NE(log.find("routing loop"), std::string::npos);
    }
}

} // namespace KestraneTest
