// The trigger volume on a real world stepped by the engine's fixed step:
// who enters, stays and leaves, and when. Cases Box2D can't make on its own
// (two contacts in one step, a node dying without an end of contact) send
// the fixtures' contact events by hand with real fixture components.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "core/NodeUtils.h"
#include "core/properties/Property.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// These tests put a trigger on a static box, bring other boxes into contact with it and check the
// enter, stay and exit events it sends. Contacts come about in two ways: by moving bodies and
// letting Box2D find the overlap, or by touch, which sends a contact event directly. In either
// case the trigger only records the contact at first and announces the result at its update in a
// step, so a test has to step before it looks. Events gather in one log, and take empties it, so
// each check covers what happened since the last one.
class TriggerTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Keeps the dynamic visitors in place, so that they enter or leave when a test moves them
        // and not because they fall.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A static zone of half size 2 around the origin, with a trigger.
    Trigger* zone(Trigger::Def def = Trigger::Def()) {
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
        return attach<Trigger>(body->getNode(), def);
    }
    // A dynamic box of half size 0.25.
    static Node* visitor(const char* name, V2f at) {
        return box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    }
    // Places the body somewhere else at once; the contacts that follow from it are found in the
    // steps after.
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }

    // Every send of the trigger events on the node, in order: the name and
    // the intruder's name ("null" for a null node).
    void record(Node* node, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const std::string event = name;
            onEvent(node, name, [this, event](void* payload) {
                auto* intruder = static_cast<Node*>(payload);
                // The intruder can be null when the node died inside, so the name is read only
                // after a check. It is copied, because the node may be gone by the time the log is
                // compared.
                log.emplace_back(event, intruder ? std::string(intruder->name().c_str()) : std::string("null"));
            });
        }
    }
    using Log = std::vector<std::pair<std::string, std::string>>;
    // Hands out the log and leaves an empty one, so an expected log lists just the events since
    // the previous call.
    Log take() { return std::exchange(log, Log()); }

    // The contact events of a fixture pair, as the world's listener sends them.
    static void touch(Box2dFixture* own, Node* other, bool begin, int fixture = 0) {
        std::vector<Component*> all;
        // Collects all fixture components of the other node, so a test can choose by index which
        // of them touches.
        other->getComponents(all, static_cast<u16>(Box2dFixture::s_componentType.id), false, false, true);
        auto* theirs = static_cast<Box2dFixture*>(all.at(static_cast<size_t>(fixture)));
        // On the stack and valid only during the send below, which runs its listeners before it
        // returns.
        ContactInfo info(own->fixtures().front(), theirs->fixtures().front());
        EventManager::instance().sendKey(begin ? own->beginContactEventKey() : own->endContactEventKey(), &info,
                                         PayloadKind::Contact);
    }
    static Box2dFixture* fixtureOfTrigger(Trigger* trigger) { return trigger->fixtures().front(); }

    Log log;
};

TEST_F(TriggerTest, AFreshTriggerHasNobodyInsideAndWithoutFixturesContainsNothing) {
    Node* bare = Node::create("bare", Symbol());
    Trigger::Def def;
    Trigger* trigger = attach<Trigger>(bare, def);
    EXPECT_EQ(trigger->numNodesInside(), 0u);
    EXPECT_FALSE(trigger->hasIntruders());
    EXPECT_EQ(trigger->firstNodeInside(), nullptr);
    EXPECT_TRUE(trigger->fixtures().empty());
    Node* other = visitor("other", V2f(0.0f, 0.0f));
    // Without fixtures there is no shape to test against, so the answer is no for a node at any
    // position.
    EXPECT_FALSE(trigger->containsCenterOf(other));
    run(0.1);
    EXPECT_EQ(trigger->numNodesInside(), 0u);
}

TEST_F(TriggerTest, StageTwoSensorizesTheFixturesAndSwitchesOnTheirContactEvents) {
    Trigger* trigger = zone();
    ASSERT_EQ(trigger->fixtures().size(), 1u);
    Box2dFixture* own = trigger->fixtures().front();
    EXPECT_TRUE(own->sensor());
    EXPECT_TRUE(own->useBeginContactEvent());
    EXPECT_TRUE(own->useEndContactEvent());
    // The zone reaches from -2 to 2 on both axes, so a centre at (1, 1) lies inside it and one at
    // (3, 0) does not.
    EXPECT_TRUE(trigger->containsCenterOf(visitor("in", V2f(1.0f, 1.0f))));
    EXPECT_FALSE(trigger->containsCenterOf(visitor("out", V2f(3.0f, 0.0f))));
}

// A level that opens paused asks before the world's first step: what
// overlaps the zone then is what that step lets in, and asking sends
// nothing. Outside, resting with the zone (both static), a sensor, and a
// category the zone's mask leaves out never count.
TEST_F(TriggerTest, WhatOverlapsBeforeTheFirstStepIsWhatThatStepLetsIn) {
    Trigger* trigger = zone();
    // The zone accepts category 1 alone, which is what shuts out the stranger below with its
    // category 2.
    fixtureOfTrigger(trigger)->setCollisionMaskBits(1);
    record(trigger->getNode(), {"onEnter"});
    visitor("inside", V2f(0.5f, 0.0f));
    // With its half size of 0.25 this box starts at x = 2.1 - 0.25 = 1.85, inside the zone's edge
    // at 2, although its centre is outside. The next one starts at 2.75 and misses.
    visitor("edge", V2f(2.1f, -1.0f));
    visitor("outside", V2f(3.0f, 0.0f));
    box("resting", V2f(0.0f, 0.5f), V2f(0.25f, 0.25f), b2_staticBody);
    fixtureOf(box("ghost", V2f(-0.5f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody))->setSensor(true);
    fixtureOf(box("stranger", V2f(0.0f, -0.5f), V2f(0.25f, 0.25f), b2_dynamicBody))->setCollisionCategoryBits(2);

    std::vector<std::string> overlapping;
    for (Node* node : trigger->overlappingNodes()) overlapping.emplace_back(node->name().c_str());
    // The order of the overlapping nodes is not part of what is checked, so both lists are sorted
    // before they are compared.
    std::sort(overlapping.begin(), overlapping.end());
    EXPECT_EQ(overlapping, (std::vector<std::string>{"edge", "inside"}));
    EXPECT_TRUE(take().empty());
    // Asking for overlaps does not record anybody as inside; that happens in the steps below.
    EXPECT_EQ(trigger->numNodesInside(), 0u);

    run(0.1);
    std::vector<std::string> entered;
    for (const auto& [event, name] : take()) entered.push_back(name);
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, overlapping);
}

TEST_F(TriggerTest, ANodeTouchingWithTwoFixturesEntersOnceAndLeavesOnce) {
    Trigger* trigger = zone();
    record(trigger->getNode(), {"onEnter", "onExit"});
    Node* bird = visitor("bird", V2f(10.0f, 0.0f));
    // A second fixture on the same node, so one move brings about two contacts.
    addBox(bird, V2f(0.2f, 0.4f), 1.0f);
    run(0.1);
    EXPECT_TRUE(take().empty());

    moveTo(bird, V2f(0.5f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));
    ASSERT_EQ(trigger->contacts().size(), 1u);
    // The contacts are kept per node with a count of touching fixtures. The enter belongs to the
    // count leaving 0 and the exit to its return to 0, not to each single contact.
    EXPECT_EQ(trigger->contacts().begin()->second.touchCount, 2u);
    EXPECT_EQ(trigger->numNodesInside(), 1u);
    EXPECT_EQ(trigger->firstNodeInside(), bird);

    moveTo(bird, V2f(10.0f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onExit", "bird"}}));
    EXPECT_EQ(trigger->numNodesInside(), 0u);
    EXPECT_TRUE(trigger->contacts().empty());
}

TEST_F(TriggerTest, EnterAndLeaveInOneStepSendNothingAndEntriesComeLeavesFirstByHandle) {
    Trigger* trigger = zone();
    Box2dFixture* own = fixtureOfTrigger(trigger);
    record(trigger->getNode(), {"onEnter", "onExit"});
    // Far away: Box2D itself reports nothing of them.
    Node* a = visitor("a", V2f(50.0f, 0.0f));
    Node* b = visitor("b", V2f(60.0f, 0.0f));
    Node* c = visitor("c", V2f(70.0f, 0.0f));
    // The expected order below rests on the handles rising in order of creation, so this is
    // checked first.
    ASSERT_LT(a->handle(), b->handle());
    ASSERT_LT(b->handle(), c->handle());

    touch(own, a, true);
    touch(own, a, false);
    step();
    EXPECT_TRUE(take().empty());

    // Touched in the order b, a, but announced as a, b: entries go by handle, not by the order of
    // the contacts.
    touch(own, b, true);
    touch(own, a, true);
    step();
    EXPECT_EQ(take(), (Log{{"onEnter", "a"}, {"onEnter", "b"}}));

    // A leave and an entry of the same step: the leave goes first.
    touch(own, c, true);
    // Reported after the entry of c, yet sent before it.
    touch(own, b, false);
    step();
    EXPECT_EQ(take(), (Log{{"onExit", "b"}, {"onEnter", "c"}}));

    // A leave and a renewed touch in one step cancel out as well.
    touch(own, a, false);
    touch(own, a, true);
    step();
    EXPECT_TRUE(take().empty());
    // a and c are inside; b has left.
    EXPECT_EQ(trigger->numNodesInside(), 2u);
}

TEST_F(TriggerTest, TheFirstStayComesTheUpdateAfterTheEnterThenOnePerStep) {
    Trigger::Def def;
    def.sendStayEvent = true;
    Trigger* trigger = zone(def);
    std::vector<std::pair<std::string, u32>> heard;
    for (const char* name : {"onEnter", "onStay", "onExit"}) {
        const std::string event = name;
        onEvent(trigger->getNode(), name,
                [this, &heard, event](void*) { heard.emplace_back(event, engine.stepCount()); });
    }
    Node* a = visitor("a", V2f(50.0f, 0.0f));
    touch(fixtureOfTrigger(trigger), a, true);
    // The touch is announced in the next step. Starting from a count of 10, the enter comes at 11
    // and the stays at 12, 13 and 14. The end of contact then gives the exit at 15 without another
    // stay, and two further steps bring nothing.
    const u32 first = engine.stepCount() + 1;
    while (engine.stepCount() < first + 3) step();
    touch(fixtureOfTrigger(trigger), a, false);
    const u32 last = engine.stepCount() + 1;
    while (engine.stepCount() < last + 2) step();
    const std::vector<std::pair<std::string, u32>> expected = {{"onEnter", first},   {"onStay", first + 1},
                                                               {"onStay", first + 2}, {"onStay", first + 3},
                                                               {"onExit", last}};
    EXPECT_EQ(heard, expected);
}

TEST_F(TriggerTest, ReactOnCenterCountsThePositionNotTheTouch) {
    Trigger::Def def;
    def.reactOnCenter = true;
    Trigger* trigger = zone(def);
    record(trigger->getNode(), {"onEnter", "onExit"});
    Node* bird = visitor("bird", V2f(10.0f, 0.0f));
    run(0.1);

    // Touching the edge with its centre outside.
    moveTo(bird, V2f(2.2f, 0.0f));
    run(0.1);
    EXPECT_EQ(trigger->contacts().size(), 1u);
    EXPECT_TRUE(take().empty());

    moveTo(bird, V2f(1.5f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));

    // Out again while still touching.
    moveTo(bird, V2f(2.2f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onExit", "bird"}}));
    EXPECT_EQ(trigger->contacts().size(), 1u);

    // The contact ends while the centre is inside.
    moveTo(bird, V2f(1.5f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));
    // Sent by hand while the box still lies in the zone: once the contact record is gone the node
    // is out, wherever its centre is.
    touch(fixtureOfTrigger(trigger), bird, false);
    step();
    EXPECT_EQ(take(), (Log{{"onExit", "bird"}}));
}

TEST_F(TriggerTest, ContactsWithSensorsAreIgnored) {
    Trigger* trigger = zone();
    record(trigger->getNode(), {"onEnter", "onExit"});
    Node* ghost = visitor("ghost", V2f(50.0f, 0.0f));
    // Set before any contact, and then tried both ways, with a contact sent by hand and with a
    // real overlap. Neither leaves a record in the trigger.
    ghost->getComponent<Box2dFixture>()->setSensor(true);
    touch(fixtureOfTrigger(trigger), ghost, true);
    step();
    moveTo(ghost, V2f(0.0f, 0.0f));
    run(0.1);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(trigger->contacts().empty());
}

TEST_F(TriggerTest, ATagThatTheFilterRefusesSendsALeaveAndItsRemovalAnEnter) {
    Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
    Node* zoneNode = body->getNode();
    NodeFilter::Def filterDef;
    filterDef.name = Symbol("area");
    filterDef.tags = {FixedSymbol("robin")};
    attach<NodeFilter>(zoneNode, filterDef);
    Trigger::Def def;
    // The same name as the filter's, which is how the trigger finds it. The name also becomes the
    // prefix of the events, so they are heard as area_onEnter and area_onExit.
    def.name = Symbol("area");
    Trigger* trigger = attach<Trigger>(zoneNode, def);
    ASSERT_NE(trigger->nodeFilter(), nullptr);
    record(zoneNode, {"area_onEnter", "area_onExit"});

    Node* bird = visitor("bird", V2f(0.5f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"area_onEnter", "bird"}}));

    const u64 robin = NodeUtils::tagBit(FixedSymbol("robin"));
    ASSERT_NE(robin, 0u);
    // The bird does not move and its contact does not change. The trigger asks its filter again at
    // each update, so a new tag is enough to send a node out, and taking it off lets the node back
    // in.
    bird->addTags(robin, false);
    step();
    EXPECT_EQ(take(), (Log{{"area_onExit", "bird"}}));
    EXPECT_EQ(trigger->numNodesInside(), 0u);

    bird->removeTags(robin, false);
    step();
    EXPECT_EQ(take(), (Log{{"area_onEnter", "bird"}}));

    // A node the filter refuses from the start never enters.
    Node* robinNode = visitor("robin", V2f(50.0f, 0.0f));
    robinNode->addTags(robin, false);
    touch(fixtureOfTrigger(trigger), robinNode, true);
    step();
    EXPECT_TRUE(take().empty());
}

// The filter that the reporting fixture bound for itself narrows the
// intruders too, unless the trigger is told not to use it.
TEST_F(TriggerTest, TheFixturesOwnFilterAppliesWithUseFixtureFilter) {
    for (const bool useFixtureFilter : {true, false}) {
        SCOPED_TRACE(useFixtureFilter);
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
        Node* zoneNode = body->getNode();
        NodeFilter::Def filterDef;
        filterDef.name = Symbol("skin");
        filterDef.tags = {FixedSymbol("robin")};
        attach<NodeFilter>(zoneNode, filterDef);
        Box2dFixture* skin = zoneNode->getComponent<Box2dFixture>();
        skin->setName(Symbol("skin"));
        // Sets the stage after the name is in place, so that the fixture binds the filter that has
        // the same name.
        skin->setInitStage(2);
        ASSERT_NE(skin->nodeFilter(), nullptr);
        // The trigger gets no name of its own here; the filter at work is the fixture's.
        Trigger::Def def;
        def.useFixtureFilter = useFixtureFilter;
        Trigger* trigger = attach<Trigger>(zoneNode, def);
        record(zoneNode, {"onEnter"});
        Node* robin = visitor("robin", V2f(50.0f, 0.0f));
        robin->addTags(NodeUtils::tagBit(FixedSymbol("robin")), false);
        Node* wren = visitor("wren", V2f(60.0f, 0.0f));
        touch(skin, robin, true);
        touch(skin, wren, true);
        step();
        if (useFixtureFilter) {
            EXPECT_EQ(take(), (Log{{"onEnter", "wren"}}));
        } else {
            EXPECT_EQ(take(), (Log{{"onEnter", "robin"}, {"onEnter", "wren"}}));
        }
        // The refused robin still has a contact record: the filter decides who counts as inside,
        // not whose contact is kept.
        EXPECT_EQ(trigger->contacts().size(), 2u);
        // The listeners are dropped and the nodes destroyed before the second pass builds a zone,
        // a robin and a wren again.
        taps.clear();
        for (Node* node : {zoneNode, robin, wren}) Node::destroy(node, false);
    }
}

// Where each trigger sends: its own node's default names, or, with an
// enter event name, the root's event of that name.
TEST_F(TriggerTest, EventNamesFollowTheTriggerNameAndTheEnterEventName) {
    struct Case {
        const char* name;
        const char* enterEventName;
        const char* heardOnOwnNode;
        const char* heardOnRoot;
    };
    const Case cases[] = {
        {"", "", "onEnter", nullptr},
        {"gate", "", "gate_onEnter", nullptr},
        {"", "arrived", nullptr, "arrived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.enterEventName);
        Node* level = Node::create("level", Symbol());
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
        level->addChild(body->getNode()->handle());
        // The enter event name is looked up from the root, so the paths must be current after the
        // zone has been hung below the level.
        refreshPaths(level);
        Trigger::Def def;
        def.name = Symbol(c.name);
        def.enterEventName = Symbol(c.enterEventName);
        Trigger* trigger = attach<Trigger>(body->getNode(), def);
        // Listens for the default name even in the case with an enter event name, to show that the
        // event then goes to the root instead of to both.
        std::vector<void*>& own = listen(body->getNode(), c.name[0] ? "gate_onEnter" : "onEnter");
        std::vector<void*>& root = listen(level, "arrived");
        Node* bird = visitor("bird", V2f(50.0f, 0.0f));
        touch(fixtureOfTrigger(trigger), bird, true);
        step();
        EXPECT_EQ(own.size(), c.heardOnOwnNode ? 1u : 0u);
        EXPECT_EQ(root.size(), c.heardOnRoot ? 1u : 0u);
        if (!root.empty()) {
            // The payload is the intruder on the root as well, the same as on the trigger's own
            // node.
            EXPECT_EQ(root.front(), bird);
        }
        taps.clear();
        Node::destroy(level, false);
        Node::destroy(bird, false);
    }
}

TEST_F(TriggerTest, DeactivatingSendsTheLeavesNextAndReactivatingTheEntries) {
    Trigger* trigger = zone();
    record(trigger->getNode(), {"onEnter", "onExit"});
    visitor("bird", V2f(0.5f, 0.0f));
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));

    // The bird stays where it is, so this exit comes from the deactivation alone. The enter after
    // reactivation needs no move either.
    trigger->setActive(false);
    EXPECT_FALSE(trigger->isActive());
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onExit", "bird"}}));
    EXPECT_EQ(trigger->numNodesInside(), 0u);

    trigger->setActive(true);
    run(0.1);
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));
}

// A node destroyed without an end of contact: its record goes at the next
// update, with a leave carrying no node, and a new node in its slot is not
// taken for it.
TEST_F(TriggerTest, AnIntruderThatDiesWithoutAnEndOfContactLeavesWithANullNode) {
    Trigger* trigger = zone();
    record(trigger->getNode(), {"onEnter", "onExit"});
    Node* bird = visitor("bird", V2f(50.0f, 0.0f));
    touch(fixtureOfTrigger(trigger), bird, true);
    step();
    EXPECT_EQ(take(), (Log{{"onEnter", "bird"}}));

    Node::destroy(bird, false);
    // Created straight after the death so that it can take over the freed slot; it must neither
    // inherit the record nor show up in the exit.
    Node* successor = visitor("successor", V2f(60.0f, 0.0f));
    step();
    EXPECT_EQ(take(), (Log{{"onExit", "null"}}));
    EXPECT_EQ(trigger->numNodesInside(), 0u);
    EXPECT_TRUE(trigger->contacts().empty());
    run(0.1);
    EXPECT_TRUE(take().empty());
    (void)successor;

    // One that dies before its entry was announced is simply forgotten.
    Node* brief = visitor("brief", V2f(70.0f, 0.0f));
    // Contact and death fall between two steps. No enter was ever sent for this node, so no exit
    // with a null node is due either.
    touch(fixtureOfTrigger(trigger), brief, true);
    Node::destroy(brief, false);
    step();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(trigger->contacts().empty());
}

TEST_F(TriggerTest, TouchCountsGoBeyondEightBits) {
    Trigger* trigger = zone();
    record(trigger->getNode(), {"onEnter", "onExit"});
    Node* swarm = visitor("swarm", V2f(50.0f, 0.0f));
    // 300 begins and 299 ends leave one open touch, so the node counts as entered. A count stopped
    // at 255 would run out with 45 touches still open. The last end brings it to 0 and sends the
    // exit.
    for (int i = 0; i < 300; ++i) touch(fixtureOfTrigger(trigger), swarm, true);
    for (int i = 0; i < 299; ++i) touch(fixtureOfTrigger(trigger), swarm, false);
    step();
    EXPECT_EQ(take(), (Log{{"onEnter", "swarm"}}));
    touch(fixtureOfTrigger(trigger), swarm, false);
    step();
    EXPECT_EQ(take(), (Log{{"onExit", "swarm"}}));
}

TEST_F(TriggerTest, DefAndPropertiesRoundTrip) {
    Trigger::Def def;
    def.fixture = Symbol("shape");
    def.reactOnCenter = true;
    // The other way round from the default, under which the trigger turns its fixtures into
    // sensors, so a def that was not read back would show.
    def.sensorizeFixture = false;
    def.useFixtureFilter = false;
    def.sendStayEvent = true;
    def.enterEventName = Symbol("in");
    def.leaveEventName = Symbol("out");
    // The node has no fixture called shape, nor any other. The name must come back all the same,
    // because the def keeps what was asked for and not what was found.
    Node* node = Node::create("holder", Symbol());
    Trigger* trigger = attach<Trigger>(node, def);
    // createDef returns a new object that the caller owns.
    std::unique_ptr<Component::Def> back(trigger->createDef());
    const auto& copy = static_cast<const Trigger::Def&>(*back);
    EXPECT_EQ(copy.fixture, def.fixture);
    EXPECT_TRUE(copy.reactOnCenter);
    EXPECT_FALSE(copy.sensorizeFixture);
    EXPECT_FALSE(copy.useFixtureFilter);
    EXPECT_TRUE(copy.sendStayEvent);
    EXPECT_EQ(copy.enterEventName, Symbol("in"));
    EXPECT_EQ(copy.leaveEventName, Symbol("out"));
    PropertyBase* inside = trigger->findProperty("numNodesInside");
    ASSERT_NE(inside, nullptr);
    // The number of nodes inside can be read as a property, but it is state of the running game
    // and must not be saved with the level.
    EXPECT_FALSE(inside->serialisable);
}

} // namespace
