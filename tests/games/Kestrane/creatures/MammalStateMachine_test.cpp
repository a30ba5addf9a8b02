// The mammals' state machines: their states and transition lists as the
// node's parts decide them, the moves of one fixed step on the pilot's
// wishes and the movement's ground readings, the real stun, health,
// grabable and grabber, the idle-animation picker, and mammals that lack
// a part.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "../../../components/ai/AiTestSupport.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/behaviours/PickIdleAnimationBehaviour.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "Kestrane/creatures/MammalStateMachine.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "components/ai/PilotGround.h"
#include "components/animation/TransformationAnimator.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {

namespace {

using TulvarGames::EatingMammalStateMachine;
using TulvarGames::Grabable;
using TulvarGames::PickIdleAnimationBehaviour;
using TulvarGames::Grabber;
using TulvarGames::GrabbingMammalStateMachine;
using TulvarGames::Health;
using TulvarGames::MammalMovement;
using TulvarGames::MammalStateMachine;
using TulvarGames::Stunnable;
using Strings = std::vector<std::string>;

// Chooses which of the three machine classes mammal() loads. A kind doesn't bring its grabber
// along; that has its own flag in MammalParts.
enum class Kind { Plain, Grabbing, Eating };

// Filled by position in the tests, so the field order matters: MammalParts{Kind::Eating, true,
// true, true} turns on grabable, picker and grabber and leaves movement and neck at their default
// of true. Swapping two flags would still compile and silently build another mammal.
struct MammalParts {
    Kind kind = Kind::Plain;
    bool grabable = false, picker = false, grabber = false, movement = true, neck = true;
};

// Plain pointers into the scene that own nothing. A part that wasn't asked for stays null, and
// after Node::destroyAll() the whole struct is stale and has to be assigned anew before its next
// use.
struct TestMammal {
    Node* node = nullptr;
    MammalStateMachine* machine = nullptr;
    PilotGround* pilot = nullptr;
    MammalMovement* legs = nullptr;
    Stunnable* stun = nullptr;
    Health* health = nullptr;
    Grabable* grabable = nullptr;
    Grabber* grabber = nullptr;
    PickIdleAnimationBehaviour* picker = nullptr;
    TransformationAnimator* neck = nullptr;
    Node* holder = nullptr;
    Node* prey = nullptr;

    std::string state() const { return machine->currentStateName().c_str(); }
    // Lists the targets in the order of the state's transitions, because the tests check that
    // order too. An unknown state gives the single entry "<no state>", which keeps it apart from a
    // state that exists with no way out, such as "dead" with {}.
    Strings targets(const char* stateName) const {
        const State* state = machine->stateMachine()->getState(Symbol::find(stateName));
        if (!state) return {"<no state>"};
        Strings names;
        for (const Transition* transition : state->transitions)
            names.push_back(transition->target ? transition->target->name.c_str() : "<none>");
        return names;
    }
    // Writes only the two wheel sensors; nearGround and groundAhead keep their values, so a row
    // that wants open air must clear groundAhead itself. Needs a mammal built with movement, as
    // legs isn't tested for null.
    void sensors(bool front, bool rear) const {
        legs->nearGroundFront = front;
        legs->nearGroundRear = rear;
    }
    // Being in the water is nothing but a tag on the mammal's own node, so a row can change it
    // without touching the sensors.
    void water(bool in) const {
        if (in)
            node->addTags(TulvarGames::GameTag::underwater, false);
        else
            node->removeTags(TulvarGames::GameTag::underwater, false);
    }
};

class MammalStateMachineTest : public MotionFixture {
protected:
    // Builds the node tree without running its set-up, so a test can still add components before
    // start(). The machine is loaded after the parts on which its states and transitions depend.
    static TestMammal mammal(const MammalParts& parts = MammalParts()) {
        TestMammal m;
        m.node = make("fox");
        m.pilot = load<PilotGround>(m.node, PilotGround::Def());
        if (parts.movement) m.legs = load<MammalMovement>(m.node, MammalMovement::Def());
        m.stun = load<Stunnable>(m.node, Stunnable::Def());
        m.health = load<Health>(m.node, Health::Def());
        if (parts.grabber) m.grabber = load<Grabber>(m.node, Grabber::Def());
        if (parts.picker) m.picker = addTo<PickIdleAnimationBehaviour>(m.node);
        // The grabable sits below the node, the neck deeper still: both are
        // searched for.
        Node* torso = make("torso", m.node);
        if (parts.grabable) m.grabable = load<Grabable>(torso, Grabable::Def());
        // With neck off, no node of that name is created at all, which is the case the logging
        // test looks for.
        if (parts.neck) m.neck = load<TransformationAnimator>(make("neck", torso), TransformationAnimator::Def());
        // The pointer is kept as the base type for all three kinds, so the helpers work alike on
        // each; a test that cares about the exact class has to cast.
        if (parts.kind == Kind::Plain)
            m.machine = load<MammalStateMachine>(m.node, MammalStateMachine::Def());
        else if (parts.kind == Kind::Grabbing)
            m.machine = load<GrabbingMammalStateMachine>(m.node, GrabbingMammalStateMachine::Def());
        else
            m.machine = load<EatingMammalStateMachine>(m.node, EatingMammalStateMachine::Def());
        // The holder has a Grabber of its own, so the fox can be held by another creature while
        // its own grabber is empty or busy. The prey is a bare node that merely serves as
        // something to hold.
        m.holder = make("buzzard");
        load<Grabber>(m.holder, Grabber::Def());
        m.prey = make("vole");
        return m;
    }
    // Set-up stages 2 to 4, standing on flat ground; returns what was logged.
    static std::string start(TestMammal& m) {
        // Capture starts before the set-up, since parts that can't be found are logged there. It
        // has to be ended again by GetCapturedStderr() before the next capture may begin.
        testing::internal::CaptureStderr();
        startScene(m.node);
        startScene(m.holder);
        // The readings are written after the set-up and describe flat ground. With both sensors
        // clear instead, T16 would take the mammal from idle to fall in its first step.
        if (m.legs) {
            m.sensors(true, true);
            m.legs->nearGround = m.legs->groundAhead = true;
        }
        // Marks the neck's track as playing, as T15 leaves the jump once the track has ended. A
        // test ends the jump by calling neck->stop().
        if (m.neck) m.neck->playbackState = NodeAnimator::Playing;
        return testing::internal::GetCapturedStderr();
    }
    static TestMammal started(const MammalParts& parts = MammalParts()) {
        TestMammal m = mammal(parts);
        start(m);
        return m;
    }
    static void fixedStep() {
        // The phases are single bits, so doubling walks through them in order, up to and including
        // lastFixedPhase. Components of the fixed phases on all nodes take part, not just the
        // state machine.
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::lastFixedPhase; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
    }

    // One row of a scenario: act changes the inputs, then one fixed step runs, then the state must
    // equal expected. A null act lets a step pass with the inputs as the previous row left them.
    struct Step {
        const char* what;
        std::function<void(TestMammal&)> act;
        const char* expected;
    };
    // Rows build on each other: inputs and state carry over from one to the next, so moving or
    // removing a row changes what later ones test. A failed ASSERT_EQ leaves only this function,
    // and the calling test goes on after it.
    static void run(TestMammal& m, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            // Adds the row's text to a failure message, as the assertion itself sits on the same
            // line for all rows.
            SCOPED_TRACE(step.what);
            if (step.act) step.act(m);
            fixedStep();
            ASSERT_EQ(m.state(), step.expected);
        }
    }
};

// Checks the inheritance chain from AnimationStateMachine through the plain and the grabbing
// machine to the eating one, and that each type is updated in one phase only.
TEST_F(MammalStateMachineTest, RegistersThreeMachinesOfTheLogicPhaseEachOnItsBase) {
    const struct {
        u32 id;
        u32 parent;
        const char* name;
    } types[] = {
        {MammalStateMachine::s_componentType.id, AnimationStateMachine::s_componentType.id, "MammalStateMachine"},
        {GrabbingMammalStateMachine::s_componentType.id, MammalStateMachine::s_componentType.id,
         "GrabbingMammalStateMachine"},
        {EatingMammalStateMachine::s_componentType.id, GrabbingMammalStateMachine::s_componentType.id,
         "EatingMammalStateMachine"},
    };
    for (const auto& type : types) {
        SCOPED_TRACE(type.name);
        EXPECT_STREQ(ComponentManager::getTypeName(type.id).c_str(), type.name);
        EXPECT_TRUE(ComponentManager::isSubtypeOf(type.id, type.parent, false));
        int entries = 0;
        // Looks through the entire phase table, so a type registered twice or under a second phase
        // is caught: the first by the count of 1, the second by the phase comparison as well.
        for (const auto& [phase, entry] : ComponentManager::phaseTable())
            if (entry.typeId == type.id) {
                ++entries;
                EXPECT_EQ(phase, static_cast<i32>(UpdatePhase::FixedLogic));
            }
        EXPECT_EQ(entries, 1);
    }
    // Each machine's Def is its own type, with its base's properties.
    TestMammal m = mammal(MammalParts{Kind::Eating});
    // createDef() hands over a new object, which the unique_ptr deletes; the result of
    // defaultDef() is only looked at and stays with the machine.
    std::unique_ptr<Component::Def> def(m.machine->createDef());
    // The cast gives null if createDef() were inherited from a base and made that base's Def, so
    // an override forgotten in the most derived class shows up here.
    EXPECT_NE(dynamic_cast<EatingMammalStateMachine::Def*>(def.get()), nullptr);
    EXPECT_NE(dynamic_cast<const EatingMammalStateMachine::Def*>(m.machine->defaultDef()), nullptr);
    // The property is looked up under the base's name, where it is registered, and not under the
    // mammals' own types.
    EXPECT_NE(PropertyManager::instance().findProperty("AnimationStateMachine", "allStates"), nullptr);
}

TEST_F(MammalStateMachineTest, BuildsTheStatesAndTransitionListsThePartsAllow) {
    const Strings allStates = {"idle", "idle1", "idle2", "idle3", "move", "walk", "run", "duck", "jump", "fall",
                               "land", "swim", "stunned", "grabbed", "dead", "grab", "eating"};
    MammalParts full{Kind::Eating, true, true, true};
    TestMammal m = mammal(full);
    const std::string log = start(m);
    // With every part in place no line naming the machine may be logged; the counterpart is the
    // test of a mammal without movement and neck.
    EXPECT_EQ(log.find("MammalStateMachine"), std::string::npos) << log;
    EXPECT_EQ(m.state(), "idle");
    Strings names;
    for (Symbol name : m.machine->collectStateNames()) names.push_back(name.c_str());
    // Compares the order as well as the names, so adding a state in the middle of the machine's
    // list needs the same change here.
    EXPECT_EQ(names, allStates);
    // Children share their parent's transitions. That is why "stunned" or "eating" can be reached
    // from run although run's own list doesn't name them.
    const std::vector<std::pair<const char*, const char*>> parents = {
        {"idle1", "idle"}, {"idle3", "idle"}, {"walk", "move"}, {"land", "move"}, {"jump", "move"}};
    for (const auto& [child, parent] : parents) {
        const State* state = m.machine->stateMachine()->getState(Symbol::find(child));
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->parent, nullptr);
        EXPECT_STREQ(state->parent->name.c_str(), parent);
    }
    for (const char* top : {"idle", "move", "swim", "stunned", "grabbed", "dead", "grab", "eating"})
        EXPECT_EQ(m.machine->stateMachine()->getState(Symbol::find(top))->parent, nullptr) << top;

    // The order inside a list is its priority, as one step makes one change and an earlier entry
    // wins. A name that appears twice stands for two transitions with different conditions: fall
    // reaches land by T19 (ground ahead) or T20 (a sensor finds ground), and swim reaches idle by
    // T2 or T3.
    const std::vector<std::pair<const char*, Strings>> lists = {
        {"idle", {"idle1", "idle2", "idle3", "run", "walk", "jump", "fall", "stunned", "grabbed", "grab", "eating"}},
        {"idle1", {"idle"}},
        {"idle2", {"idle"}},
        {"idle3", {"idle"}},
        {"move", {"stunned", "grabbed", "grab", "eating"}},
        {"walk", {"idle", "run", "duck", "jump", "fall", "swim"}},
        {"run", {"idle", "walk", "duck", "jump", "fall", "swim"}},
        {"duck", {"idle", "run", "walk", "fall", "swim"}},
        {"jump", {"fall"}},
        {"fall", {"land", "land", "swim"}},
        {"land", {"idle", "fall", "swim"}},
        {"swim", {"idle", "idle"}},
        {"stunned", {"idle", "dead"}},
        {"grabbed", {"fall", "grab"}},
        {"dead", {}},
        {"grab", {"idle"}},
        {"eating", {"idle"}},
    };
    for (const auto& [state, targets] : lists) EXPECT_EQ(m.targets(state), targets) << state;
    // One object per row: T1 is shared by run and walk, T11 by idle, duck
    // and walk.
    auto first = [&](const char* state, std::size_t i) {
        // Returns the i-th transition as a pointer, so the comparisons below test identity and not
        // merely equal targets. It holds m by reference and may not be called once the nodes are
        // destroyed.
        return m.machine->stateMachine()->getState(Symbol::find(state))->transitions[i];
    };
    EXPECT_EQ(first("run", 0), first("walk", 0));
    // The indices count on the full mammal's lists: idle1, idle2 and idle3 take 0 to 2, so run is
    // entry 3 of idle but entry 1 of walk and duck. Without the picker idle's entries would all
    // move up by three.
    EXPECT_EQ(first("idle", 3), first("walk", 1));
    EXPECT_EQ(first("idle", 3), first("duck", 1));
    // Entry 9 of idle is grab, after stunned at 7 and grabbed at 8; in grabbed's list it follows
    // fall at 0.
    EXPECT_EQ(first("idle", 9), first("grabbed", 1));

    // Without the optional parts their rows are simply missing.
    struct Case {
        const char* what;
        MammalParts parts;
        std::vector<std::pair<const char*, Strings>> lists;
    };
    // A state can exist with nothing leading into it or out of it: without the picker idle2 is
    // still there with an empty list, whereas grabbed, grab and eating are left out as states when
    // their part or kind is absent.
    const std::vector<Case> cases = {
        {"a plain mammal",
         MammalParts{},
         {{"idle", {"run", "walk", "jump", "fall", "stunned"}},
          {"idle2", {}},
          {"move", {"stunned"}},
          {"grabbed", {"<no state>"}},
          {"grab", {"<no state>"}}}},
        {"a grabbing mammal without a grabable",
         MammalParts{Kind::Grabbing, false, false, true},
         {{"idle", {"run", "walk", "jump", "fall", "stunned", "grab"}},
          {"move", {"stunned", "grab"}},
          {"grab", {"idle"}},
          {"eating", {"<no state>"}}}},
        {"a grabable mammal with the picker",
         MammalParts{Kind::Plain, true, true},
         {{"idle", {"idle1", "idle2", "idle3", "run", "walk", "jump", "fall", "stunned", "grabbed"}},
          {"idle3", {"idle"}},
          {"grabbed", {"fall"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last mammal away before the next one is built, so two foxes never share the
        // scene or the events. All pointers in m are invalid from here on.
        Node::destroyAll();
        EventManager::instance().clear();
        TestMammal other = mammal(c.parts);
        start(other);
        EXPECT_EQ(other.state(), "idle");
        for (const auto& [state, targets] : c.lists) EXPECT_EQ(other.targets(state), targets) << state;
    }
}

// Walks one plain mammal through its movement states. The inputs are set by hand before every
// step, so each row shows a single transition or the reason why none is taken.
TEST_F(MammalStateMachineTest, MovesOnThePilotAndTheGroundReadingsOneChangePerStep) {
    TestMammal m = started();
    AiEventTrace trace;
    // Listening begins after start(), so the first entry into idle isn't in the trace.
    for (const char* event : {"enterRun", "exitRun", "enterFall", "enterIdle", "exitIdle", "stateChanged"})
        trace.listen(m.node, event);
    // Each row names the transition it expects. Where several could hold, the order of the current
    // state's list decides.
    run(m, {
               {"standing", nullptr, "idle"},
               {"steered: T11", [](TestMammal& t) { t.pilot->setDirection(V2f(1.0f, 0.0f)); }, "run"},
               {"walking: T12", [](TestMammal& t) { t.pilot->isWalking = true; }, "walk"},
               {"braking: T13", [](TestMammal& t) { t.legs->isBraking = true; }, "duck"},
               {"braking ends: T5 before T12",
                [](TestMammal& t) {
                    // isWalking stays on from an earlier row, yet idle comes before walk in duck's
                    // list. The next row then shows that isWalking without a direction doesn't
                    // lead out of idle.
                    t.legs->isBraking = false;
                    t.pilot->setDirection(V2f(0.0f, 0.0f));
                },
                "idle"},
               {"nothing asked", nullptr, "idle"},
               {"running again", [](TestMammal& t) { t.pilot->isWalking = false; t.pilot->setDirection(V2f(-1.0f, 0.0f)); },
                "run"},
               {"a jump without the movement's need stays on the ground", [](TestMammal& t) { t.pilot->isJumping = true; },
                "run"},
               {"T14", [](TestMammal& t) { t.legs->needsToJump = true; }, "jump"},
               {"in the air while the neck's track plays",
                [](TestMammal& t) {
                    // groundAhead must be cleared along with the sensors: left true, it would let
                    // T19 land the mammal right after T15, and the row "still falling" would fail.
                    t.sensors(false, false);
                    t.legs->groundAhead = false;
                    t.legs->nearGround = false;
                },
                "jump"},
               {"T15: the track ends", [](TestMammal& t) { t.neck->stop(); }, "fall"},
               {"still falling", nullptr, "fall"},
               {"T19: ground ahead", [](TestMammal& t) { t.legs->groundAhead = true; }, "land"},
               {"T4: a wheel on the ground",
                [](TestMammal& t) {
                    // Both jump inputs are dropped before the landing ends. If they stayed on,
                    // idle would take jump in the next step, since jump stands before fall in its
                    // list, and T16 would not be seen.
                    t.pilot->isJumping = false;
                    t.legs->needsToJump = false;
                    t.pilot->setDirection(V2f(0.0f, 0.0f));
                    // The rear wheel alone is enough for T4; the front sensor stays clear.
                    t.sensors(false, true);
                },
                "idle"},
               {"T16: both sensors clear",
                [](TestMammal& t) {
                    // groundAhead is still true from the T19 row. Clearing it here makes sure that
                    // the following landing comes from a sensor, by T20, and not from T19 again.
                    t.sensors(false, false);
                    t.legs->groundAhead = false;
                },
                "fall"},
               {"T20: a sensor finds ground", [](TestMammal& t) { t.sensors(true, false); }, "land"},
               {"T17: lost again, nothing ahead",
                [](TestMammal& t) {
                    t.sensors(false, false);
                    t.legs->groundAhead = false;
                },
                "fall"},
           });
    // Only whole lines are counted. Run is entered from idle twice, once before walking and once
    // before the jump, and left the same number of times, to walk and to jump.
    EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "enterRun"), 2);
    EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "exitRun"), 2);
    EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "enterFall"), 3);
    // Of the 17 rows, 5 expect the state to stay as it is, which leaves 12 changes; a step without
    // a change sends nothing.
    EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "stateChanged"), 12);
}

// Swim is reached only from walk, run, duck, fall and land, and where fall is listed ahead of it
// the mammal falls first and swims one step later.
TEST_F(MammalStateMachineTest, SwimsInTheWaterWithBothSensorsClearAndLeavesOnShoreOrGround) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"from a fall, back on leaving the water",
         {{"steered", [](TestMammal& t) { t.pilot->setDirection(V2f(1.0f, 0.0f)); }, "run"},
          {"into the water: T16 comes first in run",
           [](TestMammal& t) {
               // Tag and readings change in the same step, so T16 and the way into the water hold
               // together in run. Fall is listed before swim there and wins; with no ground ahead,
               // fall's two ways to land then fail and T21 follows.
               t.water(true);
               t.sensors(false, false);
               t.legs->groundAhead = false;
           },
           "fall"},
          {"T21", nullptr, "swim"},
          {"swimming", nullptr, "swim"},
          {"T2: out of the water", [](TestMammal& t) { t.water(false); }, "idle"}}},
        {"from a landing that sees ground ahead, back on ground",
         {{"T16", [](TestMammal& t) { t.sensors(false, false); }, "fall"},
          {"T19", nullptr, "land"},
          {"T21: landing in the water", [](TestMammal& t) { t.water(true); }, "swim"},
          {"T3: the rear wheel on the bottom", [](TestMammal& t) { t.sensors(false, true); }, "idle"}}},
        {"from a duck that keeps its rear on ground",
         {{"walking", [](TestMammal& t) { t.pilot->isWalking = true; t.pilot->setDirection(V2f(1.0f, 0.0f)); }, "walk"},
          {"braking to a halt",
           [](TestMammal& t) {
               // The brake has to be on while the direction is zero: T1 reads the brake too, and
               // without it walk would go to idle, the first entry of its list, instead of duck.
               t.legs->isBraking = true;
               t.pilot->setDirection(V2f(0.0f, 0.0f));
           },
           "duck"},
          {"T18: the rear loses ground first", [](TestMammal& t) { t.sensors(true, false); }, "fall"}}},
        {"never from idle",
         {{"in the water, on the bottom", [](TestMammal& t) { t.water(true); }, "idle"},
          {"both sensors clear: T16, not swim", [](TestMammal& t) { t.sensors(false, false); }, "fall"}}},
    };
    // Each case gets a fresh mammal on flat ground, as the tag and the readings of the previous
    // case would otherwise carry over. The second case relies on this: groundAhead is still true
    // from start(), so its fall turns into a landing by T19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        EventManager::instance().clear();
        TestMammal m = started();
        run(m, c.steps);
    }
}

// The conditions are met through the real components' own calls and fields, so the test also
// covers how the machine reads them.
TEST_F(MammalStateMachineTest, StunHealthAndGrabsMoveTheRealParts) {
    MammalParts parts;
    parts.grabable = true;
    TestMammal m = started(parts);
    run(m, {
               {"T22", [](TestMammal& t) { t.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f); }, "stunned"},
               {"T6", [](TestMammal& t) { t.stun->recover(); }, "idle"},
               {"T22 from a move state",
                [](TestMammal& t) {
                    // Brings the mammal into a child of move first, so the following stun has to
                    // be found through move's list and not through idle's.
                    t.pilot->setDirection(V2f(1.0f, 0.0f));
                },
                "run"},
               {"stunned while running", [](TestMammal& t) { t.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f); },
                "stunned"},
               {"T25", [](TestMammal& t) { t.health->health = 0.0f; }, "dead"},
               {"no way out",
                [](TestMammal& t) {
                    // Undoes both causes, the stun and the empty health, and the state still holds
                    // because dead has no transitions. Dead is itself reachable from stunned only,
                    // which is why the health is emptied during the stun.
                    t.stun->recover();
                    t.health->health = t.health->healthMax;
                },
                "dead"},
           });

    Node::destroyAll();
    EventManager::instance().clear();
    // Replaces all pointers at once. The rows take the mammal as an argument instead of capturing
    // it, so they work on the new one.
    m = started(parts);
    run(m, {
               {"T23: held by a grabber", [](TestMammal& t) { t.grabable->attach(t.holder); }, "grabbed"},
               {"held", nullptr, "grabbed"},
               {"T24: let go", [](TestMammal& t) { t.grabable->detach(t.holder); }, "fall"},
           });
}

TEST_F(MammalStateMachineTest, AGrabbingMammalGrabsWhenAskedWithNothingHeldAndAnEaterEatsWhatItHolds) {
    MammalParts grabbing{Kind::Grabbing, true, false, true};
    TestMammal m = started(grabbing);
    // G1 needs the wish to grab and an empty grabber; G2 ends the grab as soon as either fails.
    // While the fox holds the vole, being held by the buzzard has no effect, and only after
    // letting go does T23 move it to grabbed. From there G1 leads to grab even though the buzzard
    // still has it.
    run(m, {
               {"G1", [](TestMammal& t) { t.pilot->setGrabbing(true); }, "grab"},
               {"G2: no longer asked", [](TestMammal& t) { t.pilot->setGrabbing(false); }, "idle"},
               {"G1 again", [](TestMammal& t) { t.pilot->setGrabbing(true); }, "grab"},
               {"G2: something held", [](TestMammal& t) { t.grabber->hold(t.prey); }, "idle"},
               {"G1 holds nothing while holding", nullptr, "idle"},
               {"T23 waits for the grabber to let go", [](TestMammal& t) { t.grabable->attach(t.holder); }, "idle"},
               {"let go: T23", [](TestMammal& t) { t.grabber->hold(nullptr); t.pilot->setGrabbing(false); }, "grabbed"},
               {"G1 from grabbed", [](TestMammal& t) { t.pilot->setGrabbing(true); }, "grab"},
           });

    // A "grabberTrigger" without intruders keeps G1 from holding; a
    // trigger of another name is not read.
    for (const char* name : {"earTrigger", "grabberTrigger"}) {
        SCOPED_TRACE(name);
        Node::destroyAll();
        EventManager::instance().clear();
        MammalParts plain{Kind::Grabbing, false, false, true};
        m = mammal(plain);
        // The trigger is added and named between mammal() and start(), so that it is already in
        // place under its final name when the machine's set-up runs.
        load<Trigger>(m.node, Trigger::Def())->setName(Symbol(name));
        start(m);
        // Only the name differs between the two rounds; nothing ever enters either trigger.
        // "earTrigger" therefore ends in grab and "grabberTrigger" in idle.
        const bool blocks = std::string(name) == "grabberTrigger";
        run(m, {{"no intruders", [](TestMammal& t) { t.pilot->setGrabbing(true); }, blocks ? "idle" : "grab"}});
    }

    Node::destroyAll();
    EventManager::instance().clear();
    MammalParts eating{Kind::Eating, false, false, true};
    m = started(eating);
    // The direction stays set while eating, but eating's only way out is E1, so letting go leads
    // to idle first and to run one step later.
    run(m, {
               {"steered and holding: T11 before E2",
                [](TestMammal& t) {
                    // Makes T11 and E2 hold in the same step; run is entry 3 in the full list of
                    // idle and eating the last, so run comes first and E2 has to wait for the next
                    // step.
                    t.pilot->setDirection(V2f(1.0f, 0.0f));
                    t.grabber->hold(t.prey);
                },
                "run"},
               {"E2 through move's list", nullptr, "eating"},
               {"E1: nothing left", [](TestMammal& t) { t.grabber->hold(nullptr); }, "idle"},
               {"running", nullptr, "run"},
               {"stopped", [](TestMammal& t) { t.pilot->setDirection(V2f(0.0f, 0.0f)); }, "idle"},
               {"E2 from idle", [](TestMammal& t) { t.grabber->hold(t.prey); }, "eating"},
           });
}

// picked values 1, 2 and 3 lead to idle1, idle2 and idle3 through T8, T9 and T10. These stand in
// idle's list, so a change from idle2 to idle3 works without passing through idle.
TEST_F(MammalStateMachineTest, TheIdlePickerChoosesTheIdleStatesAndItsEventEndsThem) {
    MammalParts parts;
    parts.picker = true;
    TestMammal m = started(parts);
    AiEventTrace trace;
    trace.listen(m.node, "enterIdle2");
    run(m, {
               {"T9", [](TestMammal& t) { t.picker->picked = 2; }, "idle2"},
               {"T9 leads to the current state: passed over, not entered again", nullptr, "idle2"},
               {"T10 after it", [](TestMammal& t) { t.picker->picked = 3; }, "idle3"},
               {"T7: the picker changed", [](TestMammal& t) {
                    // picked goes to 0 before the event is sent, so none of T8 to T10 holds and
                    // the mammal rests in plain idle. The event arrives while idle3 is current; it
                    // must not be remembered and throw the mammal out of idle1 two rows later.
                    t.picker->picked = 0;
                    EventManager::instance().send(t.node, "idleChanged", nullptr);
                }, "idle"},
               {"T8", [](TestMammal& t) { t.picker->picked = 1; }, "idle1"},
               {"an event from before the state was entered does not count", nullptr, "idle1"},
           });
    // T9 held for two steps in a row, yet idle2 was entered once: a transition to the current
    // state is no change and sends no second event.
    EXPECT_EQ(trace.lines.size(), 1u);
}

TEST_F(MammalStateMachineTest, APartTheTransitionsReadButTheNodeLacksIsLoggedOnceAndNeverHolds) {
    MammalParts parts;
    // legs and neck stay null in this mammal, which start() allows for; sensors() must not be
    // called on it.
    parts.movement = false;
    parts.neck = false;
    TestMammal m = mammal(parts);
    const std::string log = start(m);
    EXPECT_NE(log.find("MammalStateMachine on fox: no MammalMovement"), std::string::npos) << log;
    EXPECT_NE(log.find("MammalStateMachine on fox: no neck node"), std::string::npos) << log;
    std::size_t lines = 0;
    // Counts every occurrence by searching on from one character past the last hit. Several
    // transitions need the movement, so logging per transition would give more than one line.
    for (std::size_t at = log.find("no MammalMovement"); at != std::string::npos; at = log.find("no MammalMovement", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    // Without ground readings nothing that needs them fires (T16 would
    // read both sensors as clear); T11 still does.
    run(m, {
               {"standing", nullptr, "idle"},
               {"steered", [](TestMammal& t) { t.pilot->setDirection(V2f(1.0f, 0.0f)); }, "run"},
               {"T1 reads the brake too", [](TestMammal& t) { t.pilot->setDirection(V2f(0.0f, 0.0f)); }, "run"},
           });
}

// The components are present during the set-up and go afterwards, so the machine can't rely on
// what it found then.
TEST_F(MammalStateMachineTest, ASiblingRemovedAfterSetUpLeavesItsTestsFalse) {
    TestMammal m = started();
    run(m, {{"steered", [](TestMammal& t) { t.pilot->setDirection(V2f(1.0f, 0.0f)); }, "run"}});
    // Leaves the readings in the very condition that T16 waits for. If the machine still used them
    // after the removal, the mammal would go from run to fall.
    m.legs->nearGroundFront = m.legs->nearGroundRear = false;
    m.node->removeComponent(m.legs, true);
    // The component is gone after the removal, so the pointer is cleared; nothing in the rows that
    // follow may reach for the legs.
    m.legs = nullptr;
    // T16 would now read the freed readings; it holds no longer.
    run(m, {{"sensors gone", nullptr, "run"},
            {"T1 gone with its brake test", [](TestMammal& t) { t.pilot->setDirection(V2f(0.0f, 0.0f)); }, "run"}});
    // Destroys the whole neck node and not just its animator. m.neck points to nothing valid after
    // this and isn't used again.
    Node::destroy(m.neck->getNode(), false);
    run(m, {{"the neck gone", nullptr, "run"}});
}

} // namespace
} // namespace KestraneTest
