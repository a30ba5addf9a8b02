// The animation state machine: dynamic states, the start at stage 4,
// requested states, "stateChanged", transitions in phase 4 and its Def.
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "AnimationTestSupport.h"
#include "components/animation/AnimationStateMachine.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Tests call machine() first, because trace() and the hand-built states use the node it creates.
// Calling trace() between machine() and start() means only events from stage 4 onwards are
// recorded; anything sent while the Def is applied goes unheard.
class AnimationStateMachineTest : public AnimationFixture {
protected:
    // A machine on a node of its own, its Def applied as a level load does
    // (stages 1 and 2); start() runs stages 3 and 4.
    AnimationStateMachine* machine(const AnimationStateMachine::Def& def, const char* nodeName = "creature") {
        // Each call replaces the fixture's node, so a test that builds two machines has the second
        // one's node here afterwards.
        node = make(nodeName);
        return load<AnimationStateMachine>(node, def);
    }
    // An empty list still gives a Def with useDynamicStates set, which is a different case from a
    // default-constructed Def.
    static AnimationStateMachine::Def dynamicDef(std::vector<const char*> names) {
        AnimationStateMachine::Def def;
        def.useDynamicStates = true;
        for (const char* name : names) def.allStates.push_back(Symbol(name));
        return def;
    }
    // Keeps the order and any duplicates, so comparing two results checks position and count as
    // well as spelling.
    static std::vector<std::string> texts(const SymbolArray& symbols) {
        std::vector<std::string> out;
        for (Symbol symbol : symbols) out.push_back(symbol.c_str());
        return out;
    }
    // Every named event of the node that a state change sends, in order:
    // "stateChanged(<left state or null>)" and the events of the names.
    void trace(std::vector<const char*> events) {
        for (const char* name : events) {
            // The address of this entry is handed to the event as a raw pointer. Adding at the end
            // of a deque leaves existing elements where they are; a vector could move them while
            // growing and leave earlier connections dangling.
            auto& entry = listeners.emplace_back(Listener{this, name});
            // The lambda captures nothing, so the test and the event's name both reach it through
            // the self pointer.
            EventManager::instance().getNodeEvent(node, name)->connect(&entry, [](void* self, void* payload) {
                auto* listener = static_cast<Listener*>(self);
                std::string line = listener->name;
                // The payload is read as a State for this event only; for the others it is ignored
                // and just the name is recorded. Leaving "run" gives "stateChanged(run)", and the
                // very first change, with no state to leave, gives "stateChanged(null)".
                if (line == "stateChanged")
                    line += payload ? "(" + std::string(static_cast<State*>(payload)->name.c_str()) + ")" : "(null)";
                listener->test->heard.push_back(line);
            });
        }
    }

    struct Listener {
        AnimationStateMachineTest* test;
        std::string name;
    };
    Node* node = nullptr;
    std::deque<Listener> listeners;
    // One list shared by all listeners, so the order between different events shows too. Tests
    // clear it between steps to look at one change at a time.
    std::vector<std::string> heard;
};

} // namespace

// The registered count is the distinct written names plus "AnimationEditor": three names give 4,
// "run" twice gives 2, and "AnimationEditor" with "run" also gives 2, because the editor state is
// not added a second time.
TEST_F(AnimationStateMachineTest, DynamicStatesFollowTheDefinitionInRegistrationOrder) {
    struct Case {
        const char* label;
        bool dynamic;
        std::vector<const char*> written;
        std::vector<std::string> listed;
        std::size_t registered;  // after stage 4, "AnimationEditor" included
    } cases[] = {
        {"names without useDynamicStates create nothing", false, {"run", "fly"}, {}, 1},
        {"the same name twice makes one state", true, {"run", "run"}, {"run"}, 2},
        {"registration order, not symbol order", true, {"zeta", "alpha", "mid"}, {"zeta", "alpha", "mid"}, 4},
        {"a dynamic AnimationEditor leaves one state of that name", true, {"AnimationEditor", "run"}, {"run"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnimationStateMachine::Def def = dynamicDef(c.written);
        def.useDynamicStates = c.dynamic;
        AnimationStateMachine* m = machine(def);
        ASSERT_NE(nullptr, m);
        // Checked before start() as well, so the dynamic states must already exist once the Def is
        // applied and not first appear at stage 4.
        EXPECT_EQ(c.listed, texts(m->collectStateNames()));
        start(m);
        EXPECT_EQ(c.listed, texts(m->collectStateNames())) << "\"AnimationEditor\" is never listed";
        EXPECT_EQ(c.registered, m->stateMachine()->states.size());
        // The table and the order list are counted separately; a name registered twice could be
        // merged in the one and still appear twice in the other.
        EXPECT_EQ(c.registered, m->stateMachine()->registrationOrder().size());
        // Written through the property, the same names again change nothing.
        SymbolArray read;
        const PropertyBase* allStates = m->findProperty("allStates");
        ASSERT_NE(nullptr, allStates);
        ASSERT_TRUE(allStates->getValue(m, read));
        EXPECT_EQ(c.listed, texts(read));
        // Writes back exactly what was read, so each name already has a state and the count must
        // stay the same.
        allStates->setValue(m, read);
        EXPECT_EQ(c.registered, m->stateMachine()->states.size());
        // The next case makes a node with the same name again, so this one is removed first; m
        // must not be used after this.
        Node::destroyAll();
    }
}

TEST_F(AnimationStateMachineTest, StatesAreListedInRegistrationOrderWhateverTheSymbolOrder) {
    // Written against the order of the names' identities, which the
    // machine's table follows. The machine makes its state names fixed
    // symbols for the whole run: texts no other test relies on staying
    // level symbols.
    std::vector<Symbol> names{Symbol("roost"), Symbol("soar"), Symbol("stoop"), Symbol("hover")};
    std::sort(names.begin(), names.end());
    // Descending symbol order is the exact opposite of a walk through the sorted table, so a
    // listing taken from the table would come out backwards and fail.
    std::reverse(names.begin(), names.end());
    AnimationStateMachine::Def def;
    def.useDynamicStates = true;
    def.allStates = names;
    AnimationStateMachine* m = machine(def);
    start(m);
    EXPECT_EQ(texts(names), texts(m->collectStateNames()));
    EXPECT_EQ(names.front(), m->currentStateName()) << "the first dynamic state is the first registered";
}

TEST_F(AnimationStateMachineTest, DynamicStatesSendTheEventOfTheirOwnNameOnly) {
    AnimationStateMachine* m = machine(dynamicDef({"run", "fly"}));
    // The enter and exit names are listened to so that their absence is tested: a dynamic state
    // that sent "enterRun" would add an extra line to the record.
    trace({"run", "fly", "enterRun", "exitRun", "enterFly", "stateChanged"});
    start(m);
    EXPECT_EQ((std::vector<std::string>{"stateChanged(null)", "run"}), heard);
    heard.clear();
    m->switchToState(Symbol("fly"));
    // Leaving "run" adds no event of its own; it shows only as the payload of "stateChanged",
    // which comes before the new state's event.
    EXPECT_EQ((std::vector<std::string>{"stateChanged(run)", "fly"}), heard);
}

TEST_F(AnimationStateMachineTest, StageFourEntersTheDefaultOrTheFirstDynamicState) {
    struct Case {
        const char* label;
        AnimationStateMachine::Def def;
        const char* current;
        const char* defaultState;
    };
    // "b" is registered before "a", so entering the default "a" cannot be confused with falling
    // back to the first registered state.
    AnimationStateMachine::Def withDefault = dynamicDef({"b", "a"});
    withDefault.defaultState = Symbol("a");
    AnimationStateMachine::Def unknownDefault = dynamicDef({"b", "a"});
    unknownDefault.defaultState = Symbol("nowhere");
    const Case cases[] = {
        {"no default: the first registered state", dynamicDef({"b", "a"}), "b", "b"},
        {"the default state", withDefault, "a", "a"},
        {"an unknown default changes nothing", unknownDefault, "b", "b"},
        {"no states: nothing", dynamicDef({}), "", ""},
        {"without dynamic states nothing is entered", AnimationStateMachine::Def(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnimationStateMachine* m = machine(c.def);
        start(m);
        EXPECT_EQ(Symbol(c.current), m->currentStateName());
        // The default is reported even when none was given: the first registered state takes that
        // role, so "b" is expected for both the missing and the unknown default.
        EXPECT_EQ(Symbol(c.defaultState), m->defaultStateName());
        Node::destroyAll();
    }
}

TEST_F(AnimationStateMachineTest, CurrentStateWrittenBeforeStartIsEnteredAtStageFourAfterwardsAtOnce) {
    AnimationStateMachine::Def def = dynamicDef({"idle", "run", "fly"});
    def.defaultState = Symbol("idle");
    AnimationStateMachine* m = machine(def);
    trace({"idle", "run", "fly", "stateChanged"});
    const PropertyBase* currentState = m->findProperty("currentState");
    ASSERT_NE(nullptr, currentState);
    // Before the start this only records a request. The machine already stands in "idle" from
    // applying the Def and stays there until stage 4.
    currentState->fromText(m, "run");
    EXPECT_EQ(Symbol("idle"), m->currentStateName()) << "nothing changes before the start";
    EXPECT_TRUE(heard.empty());
    start(m);
    EXPECT_EQ(Symbol("run"), m->currentStateName());
    // Stage 4: the default again, then the requested state.
    EXPECT_EQ((std::vector<std::string>{"stateChanged(idle)", "idle", "stateChanged(idle)", "run"}), heard);

    heard.clear();
    currentState->fromText(m, "fly");
    EXPECT_EQ(Symbol("fly"), m->currentStateName());
    EXPECT_EQ((std::vector<std::string>{"stateChanged(run)", "fly"}), heard);
    heard.clear();
    // A name without a state is ignored entirely: "fly" stays current and not even "stateChanged"
    // is sent.
    currentState->fromText(m, "nowhere");
    EXPECT_EQ(Symbol("fly"), m->currentStateName());
    EXPECT_TRUE(heard.empty());
}

TEST_F(AnimationStateMachineTest, ItsOwnNameLeavesAndEntersTheStateAgain) {
    AnimationStateMachine* m = machine(AnimationStateMachine::Def());
    StateMachine* sm = m->stateMachine();
    // States registered by hand send "enter" or "exit" followed by their name with a capital first
    // letter, unlike dynamic states, which send the bare name.
    sm->registerState(new AnimationState("flutter", node));
    sm->registerState(new AnimationState("dash", node));
    trace({"enterFlutter", "exitFlutter", "enterDash", "stateChanged"});
    start(m);
    EXPECT_TRUE(heard.empty()) << "a machine without dynamic states enters nothing by itself";
    m->switchToState(Symbol("flutter"));
    EXPECT_EQ((std::vector<std::string>{"stateChanged(null)", "enterFlutter"}), heard) << "the first change";
    heard.clear();
    m->switchToState(Symbol("flutter"));
    // Switching to the current state is a full change, not a no-op: exit event, then
    // "stateChanged" with the same state as the one left, then enter event.
    EXPECT_EQ((std::vector<std::string>{"exitFlutter", "stateChanged(flutter)", "enterFlutter"}), heard);
    EXPECT_TRUE(m->isInState(Symbol("flutter")));
    EXPECT_FALSE(m->isInState(Symbol("dash")));
}

TEST_F(AnimationStateMachineTest, TransitionsSwitchStatesInPhaseFour) {
    AnimationStateMachine* m = machine(AnimationStateMachine::Def());
    StateMachine* sm = m->stateMachine();
    auto* rest = new AnimationState("rest", node);
    auto* run = new AnimationState("run", node);
    auto* land = new AnimationState("land", node);
    sm->registerState(rest);
    sm->registerState(run);
    sm->registerState(land);
    // rest -> run when the machine's own useDynamicStates is set (a bool
    // property), run -> land on the node event "touchDown".
    auto* onProperty = new PropertyTransition(run);
    // The path names the component and its property, and the condition holds once that property
    // equals true. It is still false at the start, so entering "rest" does not lead straight on to
    // "run".
    onProperty->addPathCondition("AnimationStateMachine.useDynamicStates", true, m);
    // A transition is added to the state it leaves and constructed with the state it leads to.
    rest->addTransition(onProperty);
    run->addTransition(new EventTransition(land, node, "touchDown"));
    start(m);
    m->switchToState(Symbol("rest"));

    m->useDynamicStates = true;
    // With the condition already met, these phases must still leave "rest" current, which shows
    // that the property is not acted on outside phase 4.
    for (u32 phase : {UpdatePhase::FixedStart, UpdatePhase::FixedEarly, UpdatePhase::FixedLogic,
                      UpdatePhase::FrameAnimation}) {
        ComponentManager::update(static_cast<i32>(phase));
        EXPECT_EQ(Symbol("rest"), m->currentStateName()) << "phase " << phase;
    }
    ComponentManager::update(static_cast<i32>(UpdatePhase::FixedMotion));
    EXPECT_EQ(Symbol("run"), m->currentStateName());

    // Sent while "run" is current, the state that holds the transition for this event.
    EventManager::instance().send(node, "touchDown", nullptr);
    EXPECT_EQ(Symbol("run"), m->currentStateName()) << "the event only marks the transition";
    frame(0.01);  // one frame: fixed steps run phase 4
    EXPECT_EQ(Symbol("land"), m->currentStateName());
}

TEST_F(AnimationStateMachineTest, DefRoundTripsItsFourValues) {
    AnimationStateMachine::Def def = dynamicDef({"walk", "hop", "sit"});
    def.defaultState = Symbol("hop");
    def.currentState = Symbol("sit");
    // Default "hop", current "sit" and first registered "walk" all differ, so a value written to
    // the wrong field, or a fallback to the first state, would show.
    AnimationStateMachine* first = machine(def, "first");
    start(first);
    ASSERT_EQ(Symbol("sit"), first->currentStateName());

    // The caller owns the Def that createDef() returns. The reference taken from it below is used
    // until the end of the test, so this pointer has to live as long.
    std::unique_ptr<Component::Def> written(first->createDef());
    const auto& out = *static_cast<const AnimationStateMachine::Def*>(written.get());
    EXPECT_TRUE(out.useDynamicStates);
    // The "AnimationEditor" state registered at stage 4 is not written out, so loading the Def
    // again does not turn it into a dynamic state.
    EXPECT_EQ((std::vector<std::string>{"walk", "hop", "sit"}), texts(out.allStates));
    EXPECT_EQ(Symbol("hop"), out.defaultState);
    EXPECT_EQ(Symbol("sit"), out.currentState);

    AnimationStateMachine* second = machine(out, "second");
    start(second);
    std::unique_ptr<Component::Def> again(second->createDef());
    const auto& back = *static_cast<const AnimationStateMachine::Def*>(again.get());
    EXPECT_EQ(out.useDynamicStates, back.useDynamicStates);
    EXPECT_EQ(texts(out.allStates), texts(back.allStates));
    EXPECT_EQ(out.defaultState, back.defaultState);
    EXPECT_EQ(out.currentState, back.currentState);

    // An unknown default state changes nothing.
    AnimationStateMachine::Def unknown = out;
    unknown.defaultState = Symbol("nowhere");
    unknown.currentState = Symbol();
    // Applied to a machine that is already running: the unknown default leaves "hop" in place, and
    // with no current state requested the machine stays in "sit".
    second->readDef(&unknown, false);
    EXPECT_EQ(Symbol("hop"), second->defaultStateName());
    EXPECT_EQ(Symbol("sit"), second->currentStateName());
}
