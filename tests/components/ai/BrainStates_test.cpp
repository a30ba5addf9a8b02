// Level-made brain states and transitions: registering, connecting only
// when named, rebuilding without doubles, firing on events, and tearing
// down in any order (brain first, components first, a state renamed while
// transitions lead into it) without touching anything deleted.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "AiTestSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/Brain.h"
#include "components/ai/BrainStates.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {

using TulvarGames::Health;

// A brain of a derived class, which offers level states no place.
class DerivedTestBrain : public Brain {
    TUL_COMPONENT(DerivedTestBrain, Brain)
public:
    // Hands the base this class's own component type, so the brain does not count as one of
    // exactly the type Brain. The "derived brain" case further down rests on that difference.
    DerivedTestBrain() : Brain(&s_componentType) {}
};
TUL_REGISTER_COMPONENT(DerivedTestBrain, UpdatePhase::None)
void DerivedTestBrain::registerProperties() {}

// The helpers load components but start nothing. The order in which a test calls them before
// startScene is part of what it checks, because it decides where a level transition lands among
// the defaults. Several counts below build on the default lists: three transitions in "routine"
// and two in "alert".
class BrainStatesTest : public MotionFixture {
protected:
    // A creature that is idle in "routine" unless a level transition moves it.
    static Node* creature(const char* name = "creature") {
        Node* node = make(name);
        return node;
    }
    // Loads the brain first and then the components its default transitions read. A test that
    // wants a level component connected ahead of the brain loads it before calling this.
    static Brain* senses(Node* node) {
        Brain* brain = load<Brain>(node, Brain::Def());
        load<WorldView>(node, WorldView::Def());
        load<Health>(node, Health::Def());
        load<Navigate>(node, Navigate::Def());
        return brain;
    }
    static BrainState* levelState(Node* node, const char* name) {
        BrainState::Def def;
        def.state = Symbol(name);
        return load<BrainState>(node, def);
    }
    // A transition on "Health.low" (true at 0.5 of 3, where nothing else fires).
    static BrainStateTransition* onLowHealth(Node* node, const char* origin, const char* target) {
        // The property value keeps the default of the Def, with which the transition fires while
        // "low" reads true.
        BrainStateTransition::Def def;
        def.origin = Symbol(origin);
        def.target = Symbol(target);
        def.propertyClass = Symbol("Health");
        def.property = Symbol("low");
        return load<BrainStateTransition>(node, def);
    }
    // Leaves the property names unset, so the event alone is the condition.
    static BrainStateEventTransition* onEvent(Node* node, const char* origin, const char* target, const char* event) {
        BrainStateEventTransition::Def def;
        def.origin = Symbol(origin);
        def.target = Symbol(target);
        def.event = Symbol(event);
        return load<BrainStateEventTransition>(node, def);
    }
    // The lookup goes by the type id of Health, which is what the unchecked downcast relies on.
    // Callers dereference the result at once, so the node must have been given a Health.
    static Health* health(Node* node) {
        return static_cast<Health*>(
            node->findComponent(static_cast<u16>(Health::s_componentType.id), false, Symbol(), false, false));
    }
    static std::string state(const Brain* brain) { return brain->currentStateName().c_str(); }
    // Releases the component as a node removing it does, freeing its slot.
    static void free(Component* component) {
        // The component must not be used through its old pointer after this, so each test frees a
        // component once and reads what it needs beforehand.
        ComponentManager::destroyComponent(component->getType()->id, component->handle());
    }
    // A missing state counts as zero transitions, so the result of getState can be passed straight
    // in.
    static std::size_t count(const State* state) { return state ? state->transitions.size() : 0; }
};

TEST_F(BrainStatesTest, LevelStateIsReachedByALevelTransition) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainState* hunt = levelState(node, "hunt");
    BrainStateTransition* toHunt = onLowHealth(node, "routine", "hunt");
    AiEventTrace trace;
    // The entry into "routine" at the start is not listened to, so the trace holds just the lines
    // of the later change.
    for (const char* name : {"enterHunt", "exitHunt", "exitRoutine", "exitConscious"}) trace.listen(node, name);
    startScene(node);
    State* made = brain->getState("hunt");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(hunt->state(), made);
    EXPECT_EQ(made->parent, nullptr) << "a top-level state";
    EXPECT_TRUE(toHunt->isConnected());
    EXPECT_EQ(brain->routine->transitions.back(), toHunt->transition()) << "appended after the defaults";

    // Health is still full here, so "low" is false and the update must leave the state alone. This
    // shows that the change below comes from the condition and not from the connecting.
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine");
    health(node)->health = 0.5f;
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "hunt");
    // "hunt" has no parent, so going there leaves "conscious" as well as "routine". A level state
    // below "conscious" would not cause the second exit.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"exitRoutine", "exitConscious", "enterHunt"}));
}

// The counterpart of the test above: with the level components loaded ahead of the brain, the
// transition is in the list before the three defaults are added. The list then holds 1 + 3 = 4
// entries with the level one in front, where it takes precedence over the defaults.
TEST_F(BrainStatesTest, TransitionConnectedBeforeTheBrainsStageTwoComesFirst) {
    Node* node = creature();
    levelState(node, "hunt");
    BrainStateTransition* first = onLowHealth(node, "routine", "hunt");
    Brain* brain = senses(node);
    startScene(node);
    ASSERT_EQ(count(brain->routine), 4u);
    EXPECT_EQ(brain->routine->transitions.front(), first->transition());
}

// Renaming replaces the state object: the old one is deleted and a new one is registered under the
// new name. The brain may be standing in the old one, and transitions may start or end there, so
// both have to be dealt with before it goes.
TEST_F(BrainStatesTest, RenamingTheCurrentStateSendsTheBrainToRoutineFirst) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainState* hunt = levelState(node, "hunt");
    BrainStateTransition* toHunt = onLowHealth(node, "routine", "hunt");
    BrainStateTransition* fromHunt = onLowHealth(node, "hunt", "accomplished");
    fromHunt->setPropertyValue(false);
    startScene(node);
    // Entered before the trace listens, so the lines below begin with the rename.
    brain->setState(Symbol("hunt"));
    AiEventTrace trace;
    for (const char* name : {"exitHunt", "enterRoutine", "enterConscious", "enterChase"}) trace.listen(node, name);

    hunt->setStateName(Symbol("chase"));
    // The new state is registered but not entered, so no "enterChase" appears until a transition
    // leads there.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"exitHunt", "enterRoutine", "enterConscious"}));
    EXPECT_EQ(brain->getState("hunt"), nullptr);
    ASSERT_NE(brain->getState("chase"), nullptr);
    EXPECT_EQ(hunt->state(), brain->getState("chase"));
    EXPECT_FALSE(toHunt->isConnected()) << "its target went";
    EXPECT_FALSE(fromHunt->isConnected()) << "its origin went";
    // The list held 3 defaults plus the one into "hunt", and losing that one brings it back to 3.
    EXPECT_EQ(count(brain->routine), 3u) << "the transition into the old state is gone";

    // Nothing left leads to a deleted state; the components connect again
    // at their next setter.
    health(node)->health = 0.5f;
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine");
    // The component still named "hunt" as its target up to here. Its sibling keeps "hunt" as its
    // origin, a name the brain no longer knows, and so stays unconnected to the end.
    toHunt->setTargetStateName(Symbol("chase"));
    EXPECT_TRUE(toHunt->isConnected());
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "chase");
    EXPECT_EQ(trace.lines.back(), "enterChase");

    // Releasing the components that lost their transitions, then the
    // brain, touches nothing deleted.
    free(fromHunt);
    free(toHunt);
    EXPECT_EQ(count(brain->routine), 3u);
    free(brain);
    // With no brain left the rename has nowhere to register a state, and the component must end up
    // holding none instead of its old pointer.
    hunt->setStateName(Symbol("gone"));
    EXPECT_EQ(hunt->state(), nullptr);
}

// A transition is reachable from the brain's state as well as from the component that made it, so
// whichever goes first has to leave the other without a dangling pointer. Each case builds the
// same connected creature and takes it apart in a different order.
TEST_F(BrainStatesTest, ReleaseOrdersAreBothSafe) {
    struct Case {
        const char* name;
        bool brainFirst;
        bool destroyNode;
    };
    const Case cases[] = {
        {"brain first", true, false}, {"components first", false, false}, {"node destroyed", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse one node name, so the nodes and the event listeners of the previous pass
        // have to go first.
        Node::destroyAll();
        EventManager::instance().clear();
        Node* node = creature();
        Brain* brain = senses(node);
        BrainState* hunt = levelState(node, "hunt");
        BrainStateTransition* toHunt = onLowHealth(node, "routine", "hunt");
        BrainStateEventTransition* onCall = onEvent(node, "hunt", "routine", "called");
        startScene(node);
        ASSERT_TRUE(toHunt->isConnected());
        ASSERT_TRUE(onCall->isConnected());
        // Nothing is left to inspect once the node is gone, so this case checks that the teardown
        // itself gets through.
        if (c.destroyNode) {
            Node::destroyAll();
            continue;
        }
        if (c.brainFirst) {
            free(brain);
            // The release of the brain has to reach the connected components and clear their
            // pointer, since their own release below would otherwise go to a deleted brain.
            EXPECT_EQ(toHunt->brain(), nullptr);
            free(toHunt);
            free(onCall);
            // The state component outlives its brain in this branch, so a setter on it must cope
            // with having none.
            hunt->setStateName(Symbol("renamed"));
            // The event the transition listened to may still be sent.
            EventManager::instance().send(node, "called", nullptr);
        } else {
            free(toHunt);
            free(onCall);
            // With the brain still alive each component must take its own transition out again:
            // "routine" falls from 4 to its 3 defaults, and "hunt", which has no defaults, from 1
            // to 0.
            EXPECT_EQ(count(brain->routine), 3u);
            EXPECT_EQ(count(brain->getState("hunt")), 0u);
            EventManager::instance().send(node, "called", nullptr);
            free(brain);
            free(hunt);
        }
    }
}

// Sets the names one at a time through the property system, as an editor or loader would, and
// counts after each step. A connected transition that is changed must be replaced, so the old one
// has to leave its origin's list before the new one enters.
TEST_F(BrainStatesTest, PropertyTransitionConnectsWhenAllFourNamesAreSetAndNeverTwice) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainStateTransition* transition = load<BrainStateTransition>(node, BrainStateTransition::Def());
    startScene(node);
    EXPECT_FALSE(transition->isConnected());
    struct Step {
        const char* property;
        const char* value;
        bool connected;
    };
    // The first three names leave the transition unconnected and the fourth connects it. The last
    // three steps each change one field of a connected transition: its target, its value and its
    // origin.
    const Step steps[] = {
        {"target", "accomplished", false}, {"origin", "routine", false}, {"propertyClass", "Health", false},
        {"property", "low", true},         {"target", "panic", true},    {"propertyValue", "", true},
        {"origin", "alert", true},
    };
    const PropertyManager& pm = PropertyManager::instance();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.property);
        const PropertyBase* property = pm.findProperty("BrainStateTransition", s.property);
        ASSERT_NE(property, nullptr);
        // The empty text marks the step whose property is a bool. The setter gets a bare address,
        // so the variable behind it must have the type of the property.
        if (*s.value) {
            const Symbol value(s.value);
            property->set(transition, &value);
        } else {
            const bool value = false;
            property->set(transition, &value);
        }
        EXPECT_EQ(transition->isConnected(), s.connected);
        // Subtracts the 3 defaults of "routine" and the 2 of "alert". After the last step this is
        // 3 - 3 + 3 - 2 = 1, so the transition moved from one list to the other and left no copy
        // behind.
        const std::size_t owned = count(brain->routine) - 3 + count(brain->alert) - 2;
        EXPECT_EQ(owned, s.connected ? 1u : 0u) << "one transition at most";
    }
    EXPECT_EQ(transition->transition()->target, brain->panic);
    EXPECT_EQ(brain->alert->transitions.back(), transition->transition());
}

// An event is remembered until the next update of the brain, which is where transitions are
// tested. The second half shows the limit of that memory: entering the origin state clears it, so
// an old event cannot throw the brain out of a state it has just reached.
TEST_F(BrainStatesTest, EventTransitionFiresAtTheUpdateAfterItsEvent) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainStateEventTransition* call = onEvent(node, "conscious", "accomplished", "called");
    startScene(node);
    ASSERT_TRUE(call->isConnected()) << "no property is needed";
    EventManager::instance().send(node, "called", nullptr);
    EXPECT_EQ(state(brain), "routine") << "nothing changes before the update";
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "accomplished") << "heard in a sub-state of its origin";

    // An event received before the origin was entered is forgotten.
    BrainStateEventTransition* back = onEvent(node, "", "", "");
    back->setInitStage(2);
    back->setTargetStateName(Symbol("routine"));
    back->setOriginStateName(Symbol("unconscious"));
    back->setEvent(Symbol("wake"));
    ASSERT_TRUE(back->isConnected());
    // Zero health keeps the default way out of "unconscious" closed, so a return to "routine" can
    // come from the "wake" event alone.
    health(node)->health = 0.0f;
    // The brain is in "accomplished" at this moment, so this event comes before the origin is
    // entered and must not count.
    EventManager::instance().send(node, "wake", nullptr);
    brain->setState(Symbol("unconscious"));
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "unconscious");
    EventManager::instance().send(node, "wake", nullptr);
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine");
}

// Tries the event without the property, the property without the event, and then both. An event
// that meets a false property at the update is used up, which is why the low health set afterwards
// does not complete the pair.
TEST_F(BrainStatesTest, EventTransitionWithAPropertyNeedsBoth) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainStateEventTransition::Def def;
    def.origin = Symbol("routine");
    def.target = Symbol("accomplished");
    def.event = Symbol("called");
    def.propertyClass = Symbol("Health");
    def.property = Symbol("low");
    load<BrainStateEventTransition>(node, def);
    startScene(node);
    EventManager::instance().send(node, "called", nullptr);
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine") << "the event alone is not enough, and it is lost";
    health(node)->health = 0.5f;
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine");
    EventManager::instance().send(node, "called", nullptr);
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "accomplished");
}

TEST_F(BrainStatesTest, ReleasedTransitionLeavesTheBrainAsBefore) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainStateTransition* transition = onLowHealth(node, "routine", "accomplished");
    startScene(node);
    // The level transition was appended behind the defaults, so leaving out the last entry gives
    // the list as the brain made it. Comparing the pointers below checks identity and order, which
    // a count would not.
    const std::vector<Transition*> defaults(brain->routine->transitions.begin(), brain->routine->transitions.end() - 1);
    free(transition);
    EXPECT_EQ(brain->routine->transitions, defaults);
    health(node)->health = 0.5f;
    brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(brain), "routine");
}

// Each row spoils one name or the brain type and looks for the matching message. A failure must
// leave the transition lists untouched, so "routine" has to keep its 3 defaults.
TEST_F(BrainStatesTest, MissingPiecesLeaveTheComponentsUnconnectedAndLogged) {
    struct Case {
        const char* name;
        bool derivedBrain;
        const char* origin;
        const char* target;
        const char* propertyClass;
        const char* property;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown origin", false, "nowhere", "alert", "Health", "low", "origin or target state not registered"},
        {"unknown target", false, "routine", "nowhere", "Health", "low", "origin or target state not registered"},
        {"unknown class", false, "routine", "alert", "Nothing", "low", "no such property class"},
        {"unknown property", false, "routine", "alert", "Health", "nothing", "no such property class"},
        {"empty property", false, "routine", "alert", "", "", "no such property class"},
        {"derived brain", true, "routine", "alert", "Health", "low", "no brain of exactly the type Brain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        // Capturing starts before anything is loaded, because the message may come while loading
        // or while starting. It ends before the first check, so each pass closes its own capture
        // before the next one opens.
        testing::internal::CaptureStderr();
        Node* node = creature();
        Brain* brain = c.derivedBrain ? load<DerivedTestBrain>(node, Brain::Def()) : load<Brain>(node, Brain::Def());
        load<Health>(node, Health::Def());
        // The derived brain refuses new states but takes transitions between the ones it has. The
        // expected message therefore comes from this extra state component, while the transition
        // from "routine" to "alert" connects as usual.
        BrainState* extra = c.derivedBrain ? levelState(node, "hunt") : nullptr;
        BrainStateTransition::Def def;
        def.origin = Symbol(c.origin);
        def.target = Symbol(c.target);
        def.propertyClass = Symbol(c.propertyClass);
        def.property = Symbol(c.property);
        BrainStateTransition* transition = load<BrainStateTransition>(node, def);
        startScene(node);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (extra) {
            EXPECT_EQ(extra->state(), nullptr);
            EXPECT_EQ(brain->getState("hunt"), nullptr);
            EXPECT_TRUE(transition->isConnected()) << "a derived brain takes level transitions";
        } else {
            EXPECT_FALSE(transition->isConnected());
            EXPECT_EQ(count(brain->routine), 3u);
        }
    }
}

// A component whose name was taken owns no state. That has to be remembered, because the later
// rename must not remove the state of the same name, which belongs to another component or to the
// brain itself.
TEST_F(BrainStatesTest, StateOfATakenNameAddsAndRemovesNothing) {
    Node* node = creature();
    Brain* brain = senses(node);
    BrainState* first = levelState(node, "hunt");
    BrainState* twin = levelState(node, "hunt");
    BrainState* routine = levelState(node, "routine");
    testing::internal::CaptureStderr();
    startScene(node);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("registered already"), std::string::npos) << log;
    EXPECT_EQ(twin->state(), nullptr);
    EXPECT_EQ(routine->state(), nullptr);
    // The new names are free, so both components now get a state of their own, while "hunt" and
    // the built-in "routine" stay where they were.
    twin->setStateName(Symbol("other"));
    routine->setStateName(Symbol("else"));
    EXPECT_EQ(brain->getState("hunt"), first->state()) << "the first state of the name stays";
    EXPECT_EQ(brain->getState("routine"), brain->routine);
    EXPECT_NE(brain->getState("other"), nullptr);
    EXPECT_NE(brain->getState("else"), nullptr);
}

// Looks the property up on the Def, which is registered under a name of its own apart from the
// component's.
TEST_F(BrainStatesTest, PropertyValueTextIsTrueOnlyForExactlyTrue) {
    const PropertyBase* property = PropertyManager::instance().findProperty("BrainStateTransition::Def", "propertyValue");
    ASSERT_NE(property, nullptr);
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"True", false}, {"1", false}, {"false", false}};
    for (const auto& [text, expected] : cases) {
        // A fresh Def for each row, so no row sees the value the one before it left behind.
        BrainStateTransition::Def def;
        property->fromText(&def, text);
        EXPECT_EQ(def.propertyValue, expected) << text;
    }
}

} // namespace KestraneTest
