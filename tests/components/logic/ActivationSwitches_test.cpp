// The activator, activation on events, the on/off switch, the object state
// events and the counter, on the engine's task manager and a test clock.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "EventLogicTestSupport.h"
#include "components/logic/ActivateOnEvent.h"
#include "components/logic/Activator.h"
#include "components/logic/Counter.h"
#include "components/logic/DelayedEventSender.h"
#include "components/logic/ObjectStateEvent.h"
#include "components/logic/OnOff.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "core/UniqueObjectManager.h"

namespace KestraneTest {

namespace {

// With the default empty name the counter can't be picked by instance name, so tests that select
// or exclude by name pass one.
Counter::Def counting(const char* event, const char* name = "") {
    Counter::Def def;
    def.event = Symbol(event);
    def.name = Symbol(name);
    return def;
}

FixedSymbolArray names(std::initializer_list<const char*> texts) {
    FixedSymbolArray out;
    for (const char* text : texts) out.push_back(FixedSymbol(text));
    return out;
}

} // namespace

class ActivationSwitchesTest : public EventLogicFixture {
protected:
    // The unique object manager is a singleton, so an object consumed in one test would still
    // count as consumed in the next. It is cleared while the fixture is still up.
    void TearDown() override {
        UniqueObjectManager::instance().clear();
        EventLogicFixture::TearDown();
    }
};

// ---- Activator ------------------------------------------------------------------

TEST_F(ActivationSwitchesTest, AutoDeactivatedNodeWakesOnItsEventUnlessItsUniqueObjectIsConsumed) {
    for (const bool consumed : {false, true}) {
        SCOPED_TRACE(consumed);
        freshScene();
        // The second round builds the same nodes again, so both the scene and the consumed objects
        // must start empty here.
        UniqueObjectManager::instance().clear();
        Node* node = make("door");
        Node* child = make("hinge", node);
        Counter* counter = load<Counter>(node, counting("tick"));
        Activator::Def def;
        def.activationEvent = Symbol("open");
        def.autoDeactivation = true;
        Activator* activator = load<Activator>(node, def);
        // The first round has no unique object at all, so it shows the plain wake-up; the second
        // adds one that is consumed before the event.
        UniqueObject* unique = consumed ? load<UniqueObject>(node, UniqueObject::Def()) : nullptr;
        startScene(node);
        // No event has been sent yet: starting the scene is what switches the node off, with its
        // child and its components. The activator goes inactive too, and must still hear "open"
        // below.
        EXPECT_FALSE(node->isActive());
        EXPECT_FALSE(child->isActive());
        EXPECT_FALSE(counter->isActive());
        EXPECT_FALSE(activator->isActive());
        // Consuming after the start keeps the inactive state above the same in both rounds, so the
        // consumed object can affect nothing but the wake-up.
        if (unique) UniqueObjectManager::instance().consume(unique);
        send(node, "open");
        EXPECT_EQ(node->isActive(), !consumed);
        EXPECT_EQ(child->isActive(), !consumed);
        EXPECT_EQ(counter->isActive(), !consumed);
    }
}

TEST_F(ActivationSwitchesTest, SelectionByNameTypesOrExclusions) {
    struct Case {
        const char* what;
        const char* componentName;
        FixedSymbolArray types;
        bool recursive;
        FixedSymbolArray excluded;
        // Which of: own counter "a", own delayed sender "b", child counter "c"
        // end inactive after "off"; true for the node itself.
        std::vector<bool> off;
        // Tells a switched node from switched components. An unknown name and the recursive
        // "OnEvent" case both leave a, b and c inactive, but the node itself goes inactive just in
        // the first.
        bool nodeOff;
    };
    // The order of precedence shows in the first case: the types would take both a and b and the
    // exclusion would drop b, yet the name "b" wins and b alone goes off. A name or type that
    // finds nothing falls back to the node, which takes the child's counter down with it.
    const std::vector<Case> cases = {
        {"name", "b", names({"Counter", "OnEvent"}), false, names({"b"}), {false, true, false}, false},
        {"unknown name switches the node", "zz", {}, false, {}, {true, true, true}, true},
        {"derived types", "", names({"OnEvent"}), false, {}, {true, true, false}, false},
        {"derived types in the subtree", "", names({"OnEvent"}), true, {}, {true, true, true}, false},
        {"unregistered type selects nothing", "", names({"NoSuchType"}), false, {}, {true, true, true}, true},
        {"exclusions by instance name", "", {}, false, names({"a"}), {false, true, false}, false},
        {"type names are no instance names", "", {}, false, names({"Counter"}), {true, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshScene();
        Node* node = make("switchboard");
        Node* child = make("lamp", node);
        Component* a = load<Counter>(node, counting("x", "a"));
        // The sender gets no event, since it is here as a second type derived from OnEvent, beside
        // Counter. That is why "OnEvent" switches both a and b while "Counter" as an excluded name
        // spares neither.
        DelayedEventSender::Def senderDef;
        senderDef.name = Symbol("b");
        Component* b = load<DelayedEventSender>(node, senderDef);
        Component* cc = load<Counter>(child, counting("x", "c"));
        Activator::Def def;
        def.deactivationEvent = Symbol("off");
        def.componentName = Symbol(c.componentName);
        def.components = c.types;
        def.recursive = c.recursive;
        def.excludeComponents = c.excluded;
        load<Activator>(node, def);
        startScene(node);
        send(node, "off");
        EXPECT_EQ(!a->isActive(), c.off[0]);
        EXPECT_EQ(!b->isActive(), c.off[1]);
        EXPECT_EQ(!cc->isActive(), c.off[2]);
        EXPECT_EQ(!node->isActive(), c.nodeOff);
    }
}

TEST_F(ActivationSwitchesTest, OneNameForBothEventsOnlyDeactivatesAndCallbacksNeedNoEvents) {
    Node* node = make("gate");
    Counter* counter = load<Counter>(node, counting("x", "a"));
    Activator::Def def;
    def.activationEvent = Symbol("flip");
    def.deactivationEvent = Symbol("flip");
    def.componentName = Symbol("a");
    Activator* activator = load<Activator>(node, def);
    startScene(node);
    // The counter starts inactive so that an activation by "flip" would show; from the active
    // state, a toggle would look the same as a deactivation.
    counter->applyActive(false);
    send(node, "flip");
    EXPECT_FALSE(counter->isActive());
    // The direct calls also prove that the activator reaches the counter. Without them the check
    // above would pass even if the name "a" had selected nothing.
    activator->activateAll();
    EXPECT_TRUE(counter->isActive());
    activator->deactivateAll();
    EXPECT_FALSE(counter->isActive());
}

TEST_F(ActivationSwitchesTest, ExcludingEveryOtherComponentChangesNothing) {
    Node* node = make("gate");
    Counter* counter = load<Counter>(node, counting("x", "a"));
    Activator::Def def;
    def.deactivationEvent = Symbol("off");
    def.excludeComponents = names({"a"});
    Activator* activator = load<Activator>(node, def);
    startScene(node);
    // One target is left after the exclusion, so the selection isn't empty and the fallback that
    // switches the whole node must not apply. "off" then leaves the counter, the activator and the
    // node active.
    ASSERT_EQ(activator->targets().size(), 1u);
    send(node, "off");
    EXPECT_TRUE(counter->isActive());
    EXPECT_TRUE(activator->isActive());
    EXPECT_TRUE(node->isActive());
}

TEST_F(ActivationSwitchesTest, ATargetThatWentBackToItsPoolIsSkipped) {
    Node* node = make("gate");
    Counter* gone = load<Counter>(node, counting("x", "gone"));
    Counter* kept = load<Counter>(node, counting("x", "kept"));
    Activator::Def def;
    def.deactivationEvent = Symbol("off");
    def.components = names({"Counter"});
    load<Activator>(node, def);
    startScene(node);
    // The removal must follow the start of the scene, when the counter was still there to be a
    // target, and come before "off". From here on the pointer "gone" must not be used.
    node->removeComponent(gone, true);
    // The freed record is reused by a component of another node.
    Node* other = make("elsewhere");
    // If the record is handed out again, a target kept by address alone would now lead to this
    // counter on another node, and "off" would wrongly switch it.
    Counter* reused = load<Counter>(other, counting("x"));
    startScene(other);
    send(node, "off");
    EXPECT_FALSE(kept->isActive());
    EXPECT_TRUE(reused->isActive());
}

TEST_F(ActivationSwitchesTest, RenamingTheActivationEventMovesItAndAnEmptyNameKeepsIt) {
    Node* node = make("gate");
    Counter* counter = load<Counter>(node, counting("x", "a"));
    Activator::Def def;
    def.activationEvent = Symbol("first");
    def.componentName = Symbol("a");
    Activator* activator = load<Activator>(node, def);
    startScene(node);
    activator->setActivationEvent(Symbol());
    EXPECT_EQ(activator->activationEvent(), Symbol("first"));
    // Set before the rename because renaming acts on it: the counter is found inactive right after
    // the call, with no event sent in between.
    activator->autoDeactivation = true;
    activator->setActivationEvent(Symbol("second"));
    EXPECT_FALSE(counter->isActive());
    // The old name must have lost its connection, otherwise the counter would wake here and the
    // check on "second" would prove nothing.
    send(node, "first");
    EXPECT_FALSE(counter->isActive());
    send(node, "second");
    EXPECT_TRUE(counter->isActive());
}

// ---- Activation on events -----------------------------------------------------------

TEST_F(ActivationSwitchesTest, DieOnTheRootDeactivatesTwoLevelsDownAtTheEndOfTheFrame) {
    Node* root = make("world");
    Node* middle = make("shelf", root);
    Node* node = make("vase", middle);
    // The default definition listens for "die", and on the root's event: the same name sent to the
    // vase itself does nothing.
    load<DeactivateOnEvent>(node, DeactivateOnEvent::Def());
    startScene(root);
    send(node, "die");
    // Deactivation waits for the end of the frame, so without this call the check would pass even
    // if the node had heard the event.
    endFrame();
    EXPECT_TRUE(node->isActive());
    send(root, "die");
    EXPECT_TRUE(node->isActive());
    endFrame();
    EXPECT_FALSE(node->isActive());
    EXPECT_TRUE(middle->isActive());
}

TEST_F(ActivationSwitchesTest, ActivateAndDeactivateComponentsSwitchTheNodeBackAndForth) {
    Node* root = make("world");
    Node* node = make("lamp", root);
    DeactivateOnEvent::Def off;
    off.event = Symbol("dark");
    ActivateOnEvent::Def on;
    on.event = Symbol("light");
    load<DeactivateOnEvent>(node, off);
    // The activating component sits on the node it has to wake, so it must keep hearing the root's
    // event while that node is inactive.
    load<ActivateOnEvent>(node, on);
    startScene(root);
    for (int round = 0; round < 3; ++round) {
        send(root, "dark");
        // Sent twice in one frame on purpose: a second request must leave the node off, where a
        // toggle would bring it back.
        send(root, "dark");
        endFrame();
        EXPECT_FALSE(node->isActive());
        send(root, "light");
        endFrame();
        EXPECT_TRUE(node->isActive());
    }
}

TEST_F(ActivationSwitchesTest, ANodeDestroyedBeforeTheEndOfTheFrameIsLeftAlone) {
    Node* root = make("world");
    Node* doomed = make("vase", root);
    load<DeactivateOnEvent>(doomed, DeactivateOnEvent::Def());
    startScene(root);
    send(root, "die");
    // The deactivation asked for by "die" is still pending here. When the frame ends it must
    // notice that its node is gone and not act on whatever took its place.
    Node::destroy(doomed, false);
    // The freed node record goes to a new node, which must stay active.
    Node* fresh = make("newcomer", root);
    startScene(root);
    endFrame();
    EXPECT_TRUE(fresh->isActive());
}

TEST_F(ActivationSwitchesTest, RenamingTheEventAfterStageThreeKeepsTheOldConnection) {
    Node* root = make("world");
    Node* node = make("vase", root);
    DeactivateOnEvent* off = load<DeactivateOnEvent>(node, DeactivateOnEvent::Def());
    startScene(root);
    // Writing the field moves no connection; the one made when the scene started stays on "die". A
    // new name has to be set before that.
    off->event = Symbol("crash");
    send(root, "crash");
    endFrame();
    EXPECT_TRUE(node->isActive());
    send(root, "die");
    endFrame();
    EXPECT_FALSE(node->isActive());
}

// ---- OnOff ---------------------------------------------------------------------------

TEST_F(ActivationSwitchesTest, OnOffTogglesTheFirstSiblingOfExactlyTheTargetType) {
    Node* root = make("world");
    Node* node = make("switch", root);
    Counter* first = load<Counter>(node, counting("x"));
    // A second counter shows that the search stops at the first match in load order: it stays
    // active throughout.
    Counter* second = load<Counter>(node, counting("x"));
    DelayedEventSender* base = load<DelayedEventSender>(node, DelayedEventSender::Def());
    OnOff::Def def;
    def.event = Symbol("flip");
    def.target = FixedSymbol("Counter");
    OnOff* onOff = load<OnOff>(node, def);
    startScene(root);
    // A plain name is the root's event.
    send(node, "flip");
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(onOff->isOn());
    send(root, "flip");
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    // isOn() is true while the target is switched off, and false at the start with the target
    // active.
    EXPECT_TRUE(onOff->isOn());
    send(root, "flip");
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(onOff->isOn());
    // An empty name disconnects the switch, unlike Activator::setActivationEvent, which ignores
    // one.
    onOff->setEvent(Symbol());
    send(root, "flip");
    EXPECT_TRUE(first->isActive());
    // A derived type is not the target; no match switches nothing.
    onOff->target = FixedSymbol("OnEvent");
    onOff->setEvent(Symbol("flip"));
    send(root, "flip");
    EXPECT_TRUE(first->isActive());
    // Counter and DelayedEventSender both match "OnEvent" in the activator's selection, but here
    // the type must be exact. With no match, isOn() doesn't flip either.
    EXPECT_TRUE(base->isActive());
    EXPECT_FALSE(onOff->isOn());
}

// ---- Object state events and the counter ------------------------------------------------

TEST_F(ActivationSwitchesTest, ObjectStateEventsAreTheNodesOwn) {
    Node* node = make("crate");
    Node* other = make("barrel");
    Counter* starts = load<Counter>(node, counting("levelStarts"));
    Counter* unloads = load<Counter>(node, counting("unloadLevel"));
    Counter* elsewhere = load<Counter>(other, counting("levelStarts"));
    ObjectStateEvent* state = load<ObjectStateEvent>(node, ObjectStateEvent::Def());
    // A second component of the type makes each event arrive twice, which is where the counts of 2
    // come from.
    load<ObjectStateEvent>(node, ObjectStateEvent::Def());
    record(node, "levelStarts", "starts");
    record(node, "ownerLoaded", "loaded");
    startScene(other);
    startScene(node);
    // A counter goes back to zero when its scene starts, so a value of 2 also shows that
    // "levelStarts" is sent after that reset.
    EXPECT_EQ(starts->value(), 2u);
    EXPECT_EQ(elsewhere->value(), 0u);
    // Both components send "ownerLoaded" before either sends "levelStarts", so the events follow
    // the stages of the start and not one component after the other.
    EXPECT_EQ(labels(), (std::vector<std::string>{"loaded", "loaded", "starts", "starts"}));
    // Which of the two components sends first is left open, so either position will do.
    EXPECT_TRUE(sends[2].sender == state || sends[3].sender == state);
    sendGlobal("unloadLevel");
    EXPECT_EQ(unloads->value(), 2u);
    node->removeComponent(state, true);
    sendGlobal("unloadLevel");
    // One component remains after the removal, so the count goes from 2 to 3 and not to 4.
    EXPECT_EQ(unloads->value(), 3u);
}

TEST_F(ActivationSwitchesTest, CounterCountsWrapsAndStartsTheLevelAtZero) {
    Node* node = make("abacus");
    Counter::Def def = counting("bead");
    // The value from the definition holds until the scene starts, which resets it to 0.
    def.value = 5;
    Counter* counter = load<Counter>(node, def);
    EXPECT_EQ(counter->value(), 5u);
    startScene(node);
    EXPECT_EQ(counter->value(), 0u);
    send(node, "bead");
    send(node, "bead");
    counter->trigger();
    // Two events and one trigger() make 3; count() then adds one more.
    EXPECT_EQ(counter->value(), 3u);
    counter->count();
    EXPECT_EQ(counter->value(), 4u);
    // This is the largest 32-bit unsigned value, so the next event wraps the counter to 0 without
    // stopping at the limit.
    counter->setValue(4294967295u);
    send(node, "bead");
    EXPECT_EQ(counter->value(), 0u);
    counter->deactivateable = true;
    counter->applyActive(false);
    send(node, "bead");
    counter->count();
    EXPECT_EQ(counter->value(), 1u);
    counter->reset();
    EXPECT_EQ(counter->value(), 0u);
}

} // namespace KestraneTest
