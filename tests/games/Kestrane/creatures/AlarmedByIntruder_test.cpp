// What a simple creature is alarmed by, with bodies entering and leaving a
// real trigger stepped by the engine's fixed step: the priority list, the
// nodes that turn invincible or vincible, the brain's alarm, the binding of
// the trigger and the draw of a random intruder.
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Kestrane/creatures/AlarmedByIntruder.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"
#include "utils/Random.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::AlarmedByIntruder;
using TulvarGames::CreatureBrain;
using TulvarGames::Grabable;
using TulvarGames::Health;

namespace {

// Two registered type names that rank the visitors; neither does anything
// on its own.
constexpr const char* rankA = "Grabable";
constexpr const char* rankB = "Prioritizer";

// A test puts a zone at the origin, attaches the component under test with alarm(), and moves
// visitors in from x = 40 by teleporting them. Each change of target is kept by name in the
// changes list, so tests can check the order of announcements as well as the target at the end.
class AlarmedByIntruderTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A static zone of half size 2 at the origin whose box is the sensor of
    // its trigger "alarmTrigger"; with a creature brain unless told not to.
    Node* zone(const char* name = "creature", bool withBrain = true) {
        Node* node = box(name, V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        Trigger::Def def;
        // alarm() finds the trigger by this name unless it is told another one.
        def.name = Symbol("alarmTrigger");
        attach<Trigger>(node, def);
        if (withBrain) brain = attach<CreatureBrain>(node, CreatureBrain::Def());
        return node;
    }
    // The priorities go from highest rank to lowest, and an empty list lets any node qualify. The
    // listener is connected after the component is attached, so changes holds what is announced
    // from then on and nothing from the set-up itself.
    AlarmedByIntruder* alarm(Node* node, std::vector<const char*> priorities = {}, const char* trigger = "alarmTrigger") {
        AlarmedByIntruder::Def def;
        def.triggerNode = Symbol(trigger);
        for (const char* type : priorities) def.priorityList.push_back(FixedSymbol(type));
        AlarmedByIntruder* made = attach<AlarmedByIntruder>(node, def);
        // Names as sent: a node may be gone by the time the test reads them.
        onEvent(node, "intruderTargetChanged",
                [this](void* sent) { changes.push_back(nameOf(static_cast<Node*>(sent))); });
        return made;
    }
    // A small body far outside with a Health, and the ranking components.
    static Node* visitor(const char* name, bool a = false, bool b = false) {
        // Starts at x = 40, far beyond the zone's edge at 2, so creating a visitor does not count
        // as an entry. The order of creation matters, as the trigger keeps its nodes in that
        // order.
        Node* node = box(name, V2f(40.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        attach<Health>(node, Health::Def());
        if (a) attach<Grabable>(node, Grabable::Def());
        if (b) attach<Prioritizer>(node, Prioritizer::Def());
        return node;
    }
    // Into the zone (and the trigger's report of it).
    void enter(Node* node, f32 x = 1.0f) {
        // The teleport alone reports nothing; the 0.05 s of stepping lets the trigger notice the
        // body, so the selection is done when this returns. The x sets visitors apart within the
        // zone.
        node->getComponent<Box2dBody>()->teleport(V2f(x, 0.0f));
        run(0.05);
    }
    void leave(Node* node) {
        node->getComponent<Box2dBody>()->teleport(V2f(40.0f, 0.0f));
        run(0.05);
    }
    static void setInvincible(Node* node, bool on) { node->getComponent<Health>()->setInvincible(on); }
    // Turns null into "none", so a cleared target can be compared and listed like any other.
    static std::string nameOf(const Node* node) { return node ? node->name().c_str() : "none"; }
    std::string brainState() const { return brain->currentStateName().c_str(); }

    // Set by zone(), or by a test that attaches its own; brainState() needs it to be set. The node
    // owns the brain, so the pointer is of no use once that node is destroyed.
    CreatureBrain* brain = nullptr;
    std::vector<std::string> changes;
};

// Each row is one scene. In the first, X matches only the second name of the list and Y the first,
// so Y wins although X was there before it; the second row swaps the entries and gets the same
// result. With equal ranks X wins over Z because it was created first, even if Z entered first.
TEST_F(AlarmedByIntruderTest, TheHighestRankWinsAndAmongEqualsTheTriggersOrder) {
    struct Visitor {
        const char* name;
        bool a, b;
    };
    struct Case {
        const char* what;
        std::vector<const char*> list;
        // Created in this order, so the trigger keeps them in this order.
        std::vector<Visitor> visitors;
        // The names in order of entry, which differs from the order of creation where a row has to
        // tell the two apart.
        std::vector<const char*> entries;
        const char* target;
    };
    const Case cases[] = {
        {"A before B, B entering first", {rankA, rankB}, {{"X", false, true}, {"Y", true, false}}, {"X", "Y"}, "Y"},
        {"A before B, A entering first", {rankA, rankB}, {{"X", false, true}, {"Y", true, false}}, {"Y", "X"}, "Y"},
        {"equal ranks: the trigger's order", {rankA, rankB}, {{"X", false, true}, {"Z", false, true}}, {"Z", "X"}, "X"},
        {"a node matching nothing", {rankA, rankB}, {{"N", false, false}}, {"N"}, "none"},
        {"a node matching nothing and one that matches", {rankA, rankB},
         {{"N", false, false}, {"X", false, true}}, {"N", "X"}, "X"},
        {"an unregistered name never matches", {"NoSuchComponent"}, {{"Y", true, true}}, {"Y"}, "none"},
        {"empty list: the first in the trigger's order", {}, {{"N", false, false}, {"X", true, false}},
         {"X", "N"}, "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* creature = zone();
        AlarmedByIntruder* picker = alarm(creature, c.list);
        std::vector<Node*> made;
        for (const Visitor& v : c.visitors) made.push_back(visitor(v.name, v.a, v.b));
        for (const char* name : c.entries)
            for (Node* node : made)
                if (nameOf(node) == name) enter(node);
        EXPECT_EQ(nameOf(picker->selectedTarget()), c.target);
        EXPECT_EQ(picker->hasIntruder(), std::string(c.target) != "none");
        // With no target the component's own name is empty, unlike the "none" of nameOf.
        EXPECT_EQ(std::string(picker->selectedTargetName().c_str()), std::string(c.target) == "none" ? "" : c.target);
        // Nodes of one row must not be found inside the next row's zone, which stands at the same
        // place; the short run lets the world settle after the destruction.
        for (Node* node : made) Node::destroy(node, false);
        Node::destroy(creature, false);
        run(0.05);
    }
}

// Steps through one selection after another with T ranked by the first name and U and V by the
// second. T is taken first, and the entries of U and V announce nothing because the target stays
// the same.
TEST_F(AlarmedByIntruderTest, InvincibleAndVincibleNodesInside) {
    Node* creature = zone();
    AlarmedByIntruder* picker = alarm(creature, {rankA, rankB});
    Node* t = visitor("T", true, false);
    Node* u = visitor("U", false, true);
    Node* v = visitor("V", false, true);
    for (Node* node : {t, u, v}) enter(node);
    ASSERT_EQ(changes, std::vector<std::string>{"T"}) << "sent only when the target changes";

    // Fields written directly select nothing by themselves.
    picker->priorityList = {FixedSymbol(rankB), FixedSymbol(rankA)};
    picker->ignoreInvincible = false;
    // By the new order U would already win over T, yet T stays: turning invincible leads to a new
    // selection only for the current target.
    setInvincible(u, true);
    EXPECT_EQ(nameOf(picker->selectedTarget()), "T") << "a node that is not the target: no selection";
    // Turning vincible does select again, since a node that becomes available may outrank the
    // target. The swapped list now puts U and V before T, and U was created before V.
    setInvincible(u, false);
    EXPECT_EQ(nameOf(picker->selectedTarget()), "U") << "a vincible node: a selection";

    picker->ignoreInvincible = true;
    setInvincible(u, true);
    EXPECT_EQ(nameOf(picker->selectedTarget()), "V") << "the target turned invincible: the next at once";
    // V drops out and leaves T, the last one that is still vincible; when T turns invincible too,
    // the target is cleared and "none" is announced.
    setInvincible(v, true);
    setInvincible(t, true);
    EXPECT_EQ(changes, (std::vector<std::string>{"T", "U", "V", "T", "none"}));
    EXPECT_FALSE(picker->hasIntruder());
}

// The ghost is created first, so it is the target whenever it counts at all. With ignoreDead the
// target goes from other to ghost and back to other; without it the ghost is kept throughout, dead
// or alive.
TEST_F(AlarmedByIntruderTest, DeadNodesAreLeftOutAndTheirReturnSelectsAgain) {
    for (bool ignoreDead : {true, false}) {
        SCOPED_TRACE(ignoreDead ? "ignoreDead" : "dead ones taken");
        Node* creature = zone();
        AlarmedByIntruder* picker = alarm(creature);
        // Written before anyone enters, so the first selection already follows it.
        picker->ignoreDead = ignoreDead;
        Node* ghost = visitor("ghost");
        Node* other = visitor("other");
        ghost->getComponent<Health>()->health = 0.0f;
        enter(ghost);
        enter(other);
        EXPECT_EQ(nameOf(picker->selectedTarget()), ignoreDead ? "other" : "ghost");
        // The health is written before the event is sent, because the selection made on that event
        // has to see the new value. The check follows directly, without stepping the world.
        ghost->getComponent<Health>()->health = 1.0f;
        EventManager::instance().send(ghost, "exitDead", ghost);
        EXPECT_EQ(nameOf(picker->selectedTarget()), "ghost") << "back to life: the first in order";
        ghost->getComponent<Health>()->health = 0.0f;
        EventManager::instance().send(ghost, "enterDead", ghost);
        EXPECT_EQ(nameOf(picker->selectedTarget()), ignoreDead ? "other" : "ghost");
        for (Node* node : {ghost, other, creature}) Node::destroy(node, false);
        run(0.05);
    }
}

// While one intruder replaces another the alarm must hold: bird leaves, fox takes its place, and
// no "none" is announced in between.
TEST_F(AlarmedByIntruderTest, TheBrainIsAlarmedWhileATargetIsThereAndBackInRoutineAfterTheLastLeave) {
    Node* creature = zone();
    AlarmedByIntruder* picker = alarm(creature);
    Node* bird = visitor("bird");
    Node* fox = visitor("fox");
    run(0.2);
    EXPECT_EQ(brainState(), "routine") << "no target, no alarm";
    enter(bird);
    enter(fox, -1.0f);
    EXPECT_EQ(brainState(), "alarm");
    leave(bird);
    EXPECT_EQ(nameOf(picker->selectedTarget()), "fox");
    EXPECT_EQ(brainState(), "alarm");

    std::string stateWhenCleared;
    // Looks at the brain at the moment the target is cleared. It is still in alarm then, as the
    // event does not switch it; the state changes within the steps that leave() runs afterwards.
    onEvent(creature, "intruderTargetChanged", [&](void* sent) {
        if (!sent) stateWhenCleared = brainState();
    });
    leave(fox);
    EXPECT_EQ(changes, (std::vector<std::string>{"bird", "fox", "none"}));
    EXPECT_EQ(stateWhenCleared, "alarm") << "the brain learns it at its next update";
    EXPECT_EQ(brainState(), "routine");
}

// The selection is driven by events, so a node already inside at the set-up raises no alarm,
// however long the world runs. The next entry selects among everyone inside, not just the
// newcomer, and early wins because it was created first.
TEST_F(AlarmedByIntruderTest, NodesInsideAtSetUpWaitForAnEvent) {
    Node* creature = zone();
    Node* early = visitor("early");
    enter(early);
    AlarmedByIntruder* picker = alarm(creature);
    run(0.5);
    EXPECT_FALSE(picker->hasIntruder());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(brainState(), "routine");
    enter(visitor("late"), -1.0f);
    EXPECT_EQ(nameOf(picker->selectedTarget()), "early") << "the first in the trigger's order";
}

// The name "pond" fits two things: a trigger on the creature itself and a separate node at x =
// 100. The binding has to prefer the node's path over the trigger's name.
TEST_F(AlarmedByIntruderTest, ThePathOfANodeWinsAndABindingAfterTheStartConnectsNothing) {
    Node* creature = zone();
    Trigger::Def named;
    named.name = Symbol("pond");
    Trigger* ownPond = attach<Trigger>(creature, named);
    Node* pond = box("pond", V2f(100.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
    Trigger* pondTrigger = attach<Trigger>(pond, Trigger::Def());
    AlarmedByIntruder* picker = alarm(creature);
    ASSERT_NE(picker->boundTrigger(), nullptr);

    picker->setTriggerNodeName(Symbol("pond"));
    EXPECT_EQ(picker->boundTrigger(), pondTrigger) << "the node of that path, not the trigger of that name";
    EXPECT_NE(picker->boundTrigger(), ownPond);
    Node* swimmer = visitor("swimmer");
    // Teleported directly, as enter() leads to the zone at the origin.
    swimmer->getComponent<Box2dBody>()->teleport(V2f(100.5f, 0.0f));
    run(0.05);
    // Makes sure that the pond's trigger did see the swimmer, so that the silence of the component
    // is due to the late binding.
    ASSERT_EQ(pondTrigger->numNodesInside(), 1u);
    EXPECT_FALSE(picker->hasIntruder()) << "the new trigger's entries are not heard";
    EXPECT_TRUE(changes.empty());

    // A name that leads nowhere clears the bound trigger but is kept as written, so writeDef gives
    // it back.
    picker->setTriggerNodeName(Symbol("nowhere"));
    EXPECT_EQ(picker->boundTrigger(), nullptr);
    AlarmedByIntruder::Def written;
    picker->writeDef(&written);
    EXPECT_EQ(std::string(written.triggerNode.c_str()), "nowhere");
}

// With the binding gone there are no candidates left. The next selection drops the bird and
// announces it once; a further one finds nothing changed and announces nothing.
TEST_F(AlarmedByIntruderTest, WithoutATriggerNothingIsSelectedOrDrawn) {
    Node* creature = zone();
    AlarmedByIntruder* picker = alarm(creature);
    enter(visitor("bird"));
    ASSERT_TRUE(picker->hasIntruder());
    picker->setTriggerNodeName(Symbol("nowhere"));
    EXPECT_EQ(picker->randomIntruder(), nullptr);
    picker->selectTarget();
    EXPECT_FALSE(picker->hasIntruder());
    EXPECT_EQ(changes, (std::vector<std::string>{"bird", "none"}));
    picker->selectTarget();
    EXPECT_EQ(changes.size(), 2u);
}

// The creature stands among the possible intruders, so it must be passed over both in the draw and
// in the selection. The steps add one kind of node at a time: nobody, the creature, an invincible
// node, and at last two that may be drawn.
TEST_F(AlarmedByIntruderTest, ARandomIntruderIsNeverTheOwnNodeOrInvincible) {
    // The creature stands inside a zone of its own.
    Node* field = zone("field", false);
    Node* creature = box("creature", V2f(40.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    brain = attach<CreatureBrain>(creature, CreatureBrain::Def());
    // Bound by the path of another node, since the creature carries no trigger of its own.
    AlarmedByIntruder* picker = alarm(creature, {}, "field");
    ASSERT_EQ(picker->boundTrigger(), field->getComponent<Trigger>());
    EXPECT_EQ(picker->randomIntruder(), nullptr) << "nobody inside";
    enter(creature, 0.0f);
    EXPECT_EQ(picker->randomIntruder(), nullptr) << "only the own node";
    Node* shielded = visitor("shielded");
    setInvincible(shielded, true);
    enter(shielded, -1.0f);
    EXPECT_EQ(picker->randomIntruder(), nullptr) << "only the own node and an invincible one";
    enter(visitor("a"), 1.0f);
    enter(visitor("b"), 1.5f);
    // All four are inside, so the two that are never drawn are left out by the component and not
    // by the trigger.
    ASSERT_EQ(field->getComponent<Trigger>()->numNodesInside(), 4u);

    setRandomSeed(7);
    std::set<std::string> drawn;
    // Two hundred draws are plenty for both names to turn up, and the seed makes them repeatable.
    // An empty draw would add "none" and fail the comparison.
    for (int i = 0; i < 200; ++i) drawn.insert(nameOf(picker->randomIntruder()));
    EXPECT_EQ(drawn, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(nameOf(picker->selectedTarget()), "a") << "the own node is never the target either";
}

// The target is destroyed without leaving first. Until the trigger reports it, the component must
// already read as having no target, and it must not take the node now in the pool for the bird.
TEST_F(AlarmedByIntruderTest, ATargetThatHasGoneReadsAsNoneAndItsLeaveAnnouncesIt) {
    Node* creature = zone();
    AlarmedByIntruder* picker = alarm(creature);
    Node* bird = visitor("bird");
    enter(bird);
    ASSERT_EQ(picker->selectedTarget(), bird);
    ASSERT_EQ(brainState(), "alarm");

    // Nodes live in a pool: the record stays, and the next node takes it.
    Node::destroy(bird, false);
    Node* stranger = Node::create("stranger", Symbol());
    EXPECT_FALSE(picker->hasIntruder());
    EXPECT_EQ(picker->selectedTarget(), nullptr);
    EXPECT_TRUE(picker->selectedTargetName().empty());
    // Starts as true, so the false below can only come from the property.
    bool read = true;
    ASSERT_TRUE(creature->getComponentProperty("AlarmedByIntruder", "hasIntruder", &read));
    EXPECT_FALSE(read);

    // The trigger reports the leave with no node; the selection finds none.
    run(0.05);
    // The clearing is announced once, with the trigger's report and not at the destruction, and
    // the brain goes back to its routine.
    EXPECT_EQ(changes, (std::vector<std::string>{"bird", "none"}));
    EXPECT_EQ(brainState(), "routine");
    Node::destroy(stranger, false);
}

// The brain is optional: its absence is logged while the component is attached, which is why the
// output is captured around that call alone, and the selection works as usual afterwards.
TEST_F(AlarmedByIntruderTest, WithoutACreatureBrainTheTriggerIsWatchedAndTheLackLogged) {
    Node* creature = zone("lonely", false);
    testing::internal::CaptureStdout();
    AlarmedByIntruder* picker = alarm(creature);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no CreatureBrain"), std::string::npos) << log;
    enter(visitor("bird"));
    EXPECT_EQ(nameOf(picker->selectedTarget()), "bird");
}

// The component is attached directly because alarm() fills in only the trigger and the list, while
// here the two flags must make the way in and out as well. The list is in the opposite order to
// the other tests, and that order has to survive.
TEST_F(AlarmedByIntruderTest, TheDefIsReadAndWrittenAlike) {
    Node* creature = zone();
    AlarmedByIntruder::Def def;
    def.triggerNode = Symbol("alarmTrigger");
    def.priorityList = {FixedSymbol(rankB), FixedSymbol(rankA)};
    def.ignoreInvincible = false;
    def.ignoreDead = false;
    auto* picker = attach<AlarmedByIntruder>(creature, def);
    // The trigger is bound as part of attaching, with no step of the world needed.
    EXPECT_EQ(picker->boundTrigger(), creature->getComponent<Trigger>());
    AlarmedByIntruder::Def written;
    picker->writeDef(&written);
    EXPECT_EQ(written.triggerNode, def.triggerNode);
    EXPECT_EQ(written.priorityList, def.priorityList);
    EXPECT_FALSE(written.ignoreInvincible);
    EXPECT_FALSE(written.ignoreDead);
}

} // namespace
