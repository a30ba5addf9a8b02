// The bird's state machine: its states and transitions as the node's
// siblings decide them, the moves of one fixed step on the pilot's flags,
// the siblings' readings and the node's events, the events of a change, the
// Def, and birds that lack a sibling.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "../../../components/ai/AiTestSupport.h"
#include "Kestrane/GameTags.h"
#include "support/CreatureDoubles.h"
#include "Kestrane/bird/BirdCollision.h"
#include "Kestrane/bird/BirdDashMovement.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/creatures/RiderGrabber.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "components/ai/Brain.h"
#include "components/animation/AnimationController.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "resources/AnimationManager.h"

namespace KestraneTest {

namespace {

using TulvarGames::BirdCollision;
using TulvarGames::BirdDashMovement;
using TulvarGames::BirdFlyingMovement;
using TulvarGames::BirdFoldMovement;
using TulvarGames::BirdStateMachine;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::Health;
using TulvarGames::Pilot;
using TulvarGames::RiderGrabber;
using TulvarGames::Stunnable;
using Strings = std::vector<std::string>;

// The tag that stands for being under water. setWater() puts it on the bird's node or takes it
// off, which is enough to move the machine into swim or out again, so no water body is needed in
// the scene.
constexpr u64 underwaterTag = TulvarGames::GameTag::underwater;

// Which siblings a test bird carries besides the ones every bird has.
struct BirdParts {
    // The defaults describe a plain bird with a Stunnable, a Health and a wing. Its machine has 25
    // states, because the four grab states, grabbed and biting are built only with further
    // siblings.
    bool grabber = false, dash = false, stunnable = true, grabable = false, rider = false, flyTo = false,
         brain = false, health = true, wing = true;
    // Turns on the six parts that are off by default, so together with the defaults every flag is
    // true. A new flag that defaults to false has to be added here as well, or the bird "with
    // every sibling" would lack it.
    static BirdParts all() {
        BirdParts parts;
        parts.grabber = parts.dash = parts.grabable = parts.rider = parts.flyTo = parts.brain = true;
        return parts;
    }
};

// A handle on one built bird. The pointers own nothing, and those of parts that weren't asked for
// stay null. After Node::destroyAll() a handle is worthless, which is why the tests build a fresh
// bird each time they clear the scene.
struct TestBird {
    Node* node = nullptr;
    BirdStateMachine* machine = nullptr;
    Pilot* pilot = nullptr;
    BirdCollision* collision = nullptr;
    Box2dBody* body = nullptr;
    BirdFlyingMovement* flight = nullptr;
    BirdFoldMovement* fold = nullptr;
    Health* health = nullptr;
    Stunnable* stun = nullptr;
    Grabber* grabber = nullptr;
    BirdDashMovement* dash = nullptr;
    Grabable* grabable = nullptr;
    FlyToPosition* flyTo = nullptr;
    TransformationAnimator* wing = nullptr;
    TransformationAnimator* head = nullptr;
    Node* prey = nullptr;

    std::string state() const { return machine->currentStateName().c_str(); }
    // The event goes to the bird's node alone. It doesn't change the state at once: a transition
    // that waits for it remembers it, and the next fixed step makes the move.
    void send(const char* event) const { EventManager::instance().send(node, event, nullptr); }
    // The targets of a state's own transitions, in the order it tests them.
    Strings targets(const char* stateName) const {
        Strings names;
        const State* state = machine->stateMachine()->getState(Symbol::find(stateName));
        // An absent state gives a marker name instead of an empty list, so it can't be taken for a
        // state that has no transitions of its own, such as hurt.
        if (!state) return {"<no state>"};
        // Only the state's own transitions are listed, not those it gets from its parent. Swim,
        // for example, shows just "buildupWaterflap", although underWater's transitions apply to
        // it too.
        for (const Transition* transition : state->transitions)
            names.push_back(transition->target ? transition->target->name.c_str() : "<none>");
        return names;
    }
    // Fast enough to glide (above the flight's maximum velocity), or at rest.
    void setGliding(bool on) const { body->setVelocity(on ? V2f(100.0f, 0.0f) : V2f(0.0f, 0.0f)); }
    // Steering straight into the ground below, or not steering at all.
    void setHardHeaded(bool on) const {
        // The ground's normal is the same in both cases, so only the steering decides. Straight
        // down (0, -1) is directly opposed to the normal (0, 1), and a zero direction is opposed
        // to nothing.
        collision->groundNormal = V2f(0.0f, 1.0f);
        pilot->setDirection(on ? V2f(0.0f, -1.0f) : V2f(0.0f, 0.0f));
    }
    void setWater(bool in) const {
        if (in)
            node->addTags(underwaterTag, false);
        else
            node->removeTags(underwaterTag, false);
    }
    // The wing's track runs (not finished) or has ended.
    void wingPlaying(bool playing) const {
        // Playing is written straight into the animator, so no track has to exist, and nothing
        // ends it until the test calls this again with false. The bird must have been built with a
        // wing.
        if (playing)
            wing->playbackState = NodeAnimator::Playing;
        else
            wing->stop();
    }
};

// Builds birds from chosen siblings and moves their state machine one fixed step at a time. bird()
// only assembles the node, start() runs the set-up stages and then fixes the readings the tests
// want to control, and started() does both in one go. run() plays a table of steps on such a bird:
// each row changes flags, readings or events, runs one fixed step and compares the state reached.
class BirdStateMachineTest : public MotionFixture {
protected:
    // The bird isn't started yet when this returns. Tests use that gap to add event listeners,
    // further nodes or a Def, all of which have to be there before start() runs the set-up stages.
    static TestBird bird(const BirdParts& parts = BirdParts()) {
        TestBird b;
        b.node = make("bird");
        b.pilot = load<Pilot>(b.node, Pilot::Def());
        b.body = load<Box2dBody>(b.node, Box2dBody::Def());
        b.collision = load<BirdCollision>(b.node, BirdCollision::Def());
        b.flight = load<BirdFlyingMovement>(b.node, BirdFlyingMovement::Def());
        b.fold = load<BirdFoldMovement>(b.node, BirdFoldMovement::Def());
        if (parts.health) b.health = load<Health>(b.node, Health::Def());
        if (parts.stunnable) b.stun = load<Stunnable>(b.node, Stunnable::Def());
        if (parts.grabber) b.grabber = load<Grabber>(b.node, Grabber::Def());
        if (parts.dash) b.dash = load<BirdDashMovement>(b.node, BirdDashMovement::Def());
        if (parts.grabable) b.grabable = load<Grabable>(b.node, Grabable::Def());
        if (parts.flyTo) b.flyTo = addTo<FlyToPosition>(b.node);
        if (parts.rider) {
            addTo<RiderGrabber>(b.node);
            b.head = load<TransformationAnimator>(make("head", b.node), TransformationAnimator::Def());
        }
        if (parts.brain) load<Brain>(b.node, Brain::Def());
        // Deeper than the body's direct children: the wing is searched for.
        if (parts.wing)
            b.wing = load<TransformationAnimator>(make("wingFront", make("body", b.node)), TransformationAnimator::Def());
        // The machine looks for its siblings and the wing during the set-up stages, not while it
        // is loaded here. A wingFront node added between bird() and start() is therefore still
        // found.
        b.machine = load<BirdStateMachine>(b.node, BirdStateMachine::Def());
        // The prey is a node of its own and not a child of the bird. It has no components and
        // serves only as something for the grabber to hold.
        b.prey = make("prey");
        return b;
    }
    // Set-up stages 2 to 4; returns what was logged.
    static std::string start(const TestBird& b) {
        // The capture has to begin before the set-up, because that is when the machine reports
        // siblings it lacks. GoogleTest allows one stderr capture at a time, so a test must not
        // open its own around this call.
        testing::internal::CaptureStderr();
        startScene(b.node);
        // The tests write the ground readings themselves: no ray overwrites them.
        b.collision->applyActive(false);
        // Nor does a navigation steer the pilot or clear its turning flag.
        if (b.flyTo) b.flyTo->applyActive(false);
        // Fast enough to glide: slower, "fly" gives way to "flutter".
        b.setGliding(true);
        return testing::internal::GetCapturedStderr();
    }
    static TestBird started(const BirdParts& parts = BirdParts()) {
        TestBird b = bird(parts);
        start(b);
        return b;
    }
    // The fixed-step phases as the engine's fixed step runs them (the
    // physics step has nothing to move here).
    static void fixedStep() {
        // The phases are single bits in running order, so doubling the value steps from one to the
        // next, as in 1, 2, 4. The last fixed phase is included in the loop.
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::lastFixedPhase; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
    }

    // One row of a test table. A null act means that nothing is touched and only time passes;
    // expected is the state after exactly one fixed step.
    struct Step {
        const char* what;
        std::function<void(TestBird&)> act;
        const char* expected;
    };
    // The rows share one bird, so each starts with the state, flags and readings the rows before
    // it left behind. Moving, adding or removing a row can change what the later ones need to
    // expect.
    static void run(TestBird& b, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.act) step.act(b);
            fixedStep();
            // Stops at the first wrong state, since the rows after it would start from the wrong
            // place. The assertion leaves only this function, so a caller that loops over several
            // cases still goes on to the next one.
            ASSERT_EQ(b.state(), step.expected);
        }
    }
};

TEST_F(BirdStateMachineTest, RegistersAsABirdAnimationStateMachineOfTheLogicPhase) {
    const u32 id = BirdStateMachine::s_componentType.id;
    EXPECT_STREQ(ComponentManager::getTypeName(id).c_str(), "BirdStateMachine");
    EXPECT_TRUE(ComponentManager::isSubtypeOf(id, AnimationStateMachine::s_componentType.id, false));
    int entries = 0;
    // The whole table is searched instead of one phase, so that a second entry for the same type
    // is noticed wherever it stands: it would give a count of 2 or fail the check of the phase.
    for (const auto& [phase, entry] : ComponentManager::phaseTable())
        if (entry.typeId == id) {
            ++entries;
            EXPECT_EQ(phase, static_cast<i32>(UpdatePhase::FixedLogic));
            EXPECT_FLOAT_EQ(entry.period, -1.0f);
        }
    EXPECT_EQ(entries, 1);

    PropertyManager& pm = PropertyManager::instance();
    // The flag has to be known under both owners, because it is read from a Def into the component
    // and written back into a Def when the bird is saved.
    for (const char* owner : {"BirdStateMachine::Def", "BirdStateMachine"}) {
        const PropertyBase* property = pm.findProperty(owner, "isInGame");
        ASSERT_NE(property, nullptr) << owner;
    }
    const PropertyBase* canFly = pm.findProperty("BirdStateMachine", "canFly");
    ASSERT_NE(canFly, nullptr);
    EXPECT_TRUE(canFly->readOnly);
    EXPECT_EQ(canFly->hint, " readonly=true ");

    TestBird b = started();
    EXPECT_TRUE(b.machine->isInGame) << "in the game unless told otherwise";
    // Starts as the opposite of the expected value, so a getter that reports success without
    // writing anything would still fail. The bird is in fly at this point, where canFly is true.
    bool value = false;
    ASSERT_TRUE(canFly->getValue(b.machine, value));
    EXPECT_TRUE(value);
}

TEST_F(BirdStateMachineTest, StatesAreBuiltInOrderWithTheirParents) {
    TestBird b = bird(BirdParts::all());
    const std::string log = start(b);
    // The machine's messages begin with its type name, so not finding that name anywhere in the
    // log means it had nothing to report about any sibling.
    EXPECT_EQ(log.find("BirdStateMachine"), std::string::npos) << "a bird with every sibling lacks nothing: " << log;
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"alive", ""},
        {"activeFlight", "alive"},
        {"fly", "activeFlight"},
        {"buildupFlap", "activeFlight"},
        {"doTheFlap", "activeFlight"},
        {"finishFlap", "activeFlight"},
        {"flutter", "activeFlight"},
        {"nosedive", "alive"},
        {"skydive", "alive"},
        {"dash", "alive"},
        {"buildupDash", "dash"},
        {"stunned", "alive"},
        {"hurt", "stunned"},
        {"idleAir", "alive"},
        {"idleGround", "alive"},
        {"springLocked", "alive"},
        {"burn", "alive"},
        {"underWater", "alive"},
        {"swim", "underWater"},
        {"bath", "underWater"},
        {"swimDragging", "underWater"},
        {"waterflap", "underWater"},
        {"buildupWaterflap", "underWater"},
        {"waterDamage", "underWater"},
        {"grab", "alive"},
        {"skygrab", "alive"},
        {"watergrab", "underWater"},
        {"grabbed", "alive"},
        {"grabbedGrab", "grabbed"},
        {"biting", ""},
        {"dead", ""},
    };
    // The 31 states of a bird with every sibling are expected in the order they are built,
    // followed by the placeholder as the 32nd. collectStateNames() leaves the placeholder out and
    // gives 31.
    const auto& order = b.machine->stateMachine()->registrationOrder();
    ASSERT_EQ(order.size(), expected.size() + 1) << "and the editor's placeholder";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(order[i]->name.c_str(), expected[i].first);
        EXPECT_STREQ(order[i]->parent ? order[i]->parent->name.c_str() : "", expected[i].second);
    }
    EXPECT_STREQ(order.back()->name.c_str(), "AnimationEditor");
    EXPECT_EQ(b.machine->collectStateNames().size(), expected.size());

    // What the animation controller reads.
    auto* nosedive = static_cast<AnimationState*>(b.machine->stateMachine()->getState(Symbol::find("nosedive")));
    // These are the states from which the dive's animation may start. activeFlight stands for its
    // children too: the change from fly to nosedive plays the track although fly itself isn't
    // named here.
    Strings entries;
    for (FixedSymbol name : nosedive->allowedPreviousStates) entries.push_back(name.c_str());
    EXPECT_EQ(entries, (Strings{"activeFlight", "idleAir", "grab"}));
    for (const auto& [state, shows] : {std::pair{"skydive", "nosedive"}, std::pair{"dead", "stunned"}}) {
        auto* aliased = static_cast<AnimationState*>(b.machine->stateMachine()->getState(Symbol::find(state)));
        // Exactly one redirect is required before the first is dereferenced. It maps the state
        // left and the state entered to the pair to be shown; here both "left" entries are null
        // and only the state to show is set.
        ASSERT_EQ(aliased->animationRedirects.size(), 1u) << state;
        const auto& redirect = *aliased->animationRedirects.begin();
        EXPECT_EQ(redirect.first, nullptr) << state << ": from any state";
        EXPECT_EQ(redirect.second.first, nullptr) << state << ": no state to play as coming from";
        ASSERT_NE(redirect.second.second, nullptr);
        EXPECT_STREQ(redirect.second.second->name.c_str(), shows);
    }

    // The grab sub-states send the grab state's events.
    AiEventTrace trace;
    for (const char* event : {"enterGrab", "exitGrab", "enterSkygrab", "enterWatergrab", "enterGrabbedGrab"})
        trace.listen(b.node, event);
    for (const char* state : {"grab", "skygrab", "watergrab", "grabbedGrab", "fly"}) b.machine->switchToState(Symbol(state));
    // Four grab states are entered and left in turn, which gives four pairs. The names
    // enterSkygrab, enterWatergrab and enterGrabbedGrab are listened for as well, so their absence
    // proves that those states send only the shared events.
    EXPECT_EQ(trace.lines, (Strings{"enterGrab", "exitGrab", "enterGrab", "exitGrab", "enterGrab", "exitGrab",
                                    "enterGrab", "exitGrab"}));
}

// Each state's own transitions by their targets, in the order tested.
TEST_F(BirdStateMachineTest, EachStateHoldsTheTransitionsOfItsSiblingsInOrder) {
    using Table = std::vector<std::pair<const char*, Strings>>;
    // A target listed twice is reached by two transitions with different tests, as idleAir and fly
    // are from grab. The order counts, since the first transition that holds is the one taken. A
    // state's list leaves out what it gets from its parent.
    const Table everySibling = {
        {"alive", {"dead"}},
        {"activeFlight",
         {"idleAir", "idleAir", "buildupDash", "nosedive", "idleGround", "idleGround", "buildupFlap", "grab", "burn",
          "swim", "stunned", "grabbed", "biting"}},
        {"fly", {"flutter", "skydive"}},
        {"buildupFlap", {"fly", "buildupFlap", "doTheFlap"}},
        {"doTheFlap", {"fly", "finishFlap", "skydive"}},
        {"finishFlap", {"fly", "fly", "skydive"}},
        {"flutter", {"fly", "skydive"}},
        {"nosedive",
         {"springLocked", "idleAir", "buildupDash", "fly", "grab", "burn", "skydive", "swim", "stunned", "grabbed"}},
        {"skydive", {"nosedive", "fly", "skygrab", "burn", "stunned"}},
        {"dash", {"fly", "stunned"}},
        {"buildupDash", {"dash", "grabbed"}},
        {"stunned", {"fly", "burn", "grabbed"}},
        {"hurt", {}},
        {"idleAir",
         {"buildupDash", "nosedive", "idleGround", "idleGround", "fly", "buildupFlap", "grab", "burn", "skydive",
          "bath", "stunned", "grabbed", "biting"}},
        {"idleGround", {"springLocked", "idleAir", "fly", "grab", "burn", "swim", "stunned", "grabbed", "biting"}},
        {"springLocked", {"nosedive", "idleGround", "fly", "grab", "burn", "grabbed"}},
        {"burn", {"fly"}},
        {"underWater", {"fly", "watergrab", "burn", "waterDamage", "grabbed"}},
        {"swim", {"buildupWaterflap"}},
        {"bath", {"swim"}},
        {"swimDragging", {"swim", "buildupWaterflap"}},
        {"waterflap", {"watergrab", "swim", "swimDragging"}},
        {"buildupWaterflap", {"watergrab", "waterflap"}},
        {"waterDamage", {"swim"}},
        {"grab", {"idleAir", "idleAir", "fly", "fly", "skydive", "swim", "stunned", "grabbed"}},
        {"skygrab", {"skydive", "skydive", "skydive", "stunned"}},
        {"watergrab", {"swim", "swimDragging"}},
        {"grabbed", {"fly", "stunned", "grabbedGrab"}},
        {"grabbedGrab", {"grabbed", "grabbed"}},
        {"biting", {"fly"}},
        {"dead", {"fly"}},
    };
    // Without a dash component the dash and buildupDash states still exist but have no
    // transitions, and nothing leads to them. The grab states, grabbed and biting aren't built at
    // all, and every transition to them is gone from the other lists.
    const Table onlyStunnable = {
        {"alive", {"dead"}},
        {"activeFlight", {"idleAir", "nosedive", "idleGround", "buildupFlap", "burn", "swim", "stunned"}},
        {"fly", {"flutter", "skydive"}},
        {"buildupFlap", {"fly", "buildupFlap", "doTheFlap"}},
        {"doTheFlap", {"fly", "finishFlap", "skydive"}},
        {"finishFlap", {"fly", "fly", "skydive"}},
        {"flutter", {"fly", "skydive"}},
        {"nosedive", {"springLocked", "idleAir", "fly", "burn", "skydive", "swim", "stunned"}},
        {"skydive", {"nosedive", "fly", "burn", "stunned"}},
        {"dash", {}},
        {"buildupDash", {}},
        {"stunned", {"fly", "burn"}},
        {"hurt", {}},
        {"idleAir", {"nosedive", "idleGround", "fly", "buildupFlap", "burn", "skydive", "bath", "stunned"}},
        {"idleGround", {"springLocked", "idleAir", "fly", "burn", "swim", "stunned"}},
        {"springLocked", {"nosedive", "idleGround", "fly", "burn"}},
        {"burn", {"fly"}},
        {"underWater", {"fly", "burn", "waterDamage"}},
        {"swim", {"buildupWaterflap"}},
        {"bath", {"swim"}},
        {"swimDragging", {}},
        {"waterflap", {"swim"}},
        {"buildupWaterflap", {"waterflap"}},
        {"waterDamage", {"swim"}},
        {"dead", {"fly"}},
    };
    const struct {
        const char* name;
        BirdParts parts;
        const Table& table;
    } configurations[] = {{"every sibling", BirdParts::all(), everySibling}, {"only a Stunnable", BirdParts(), onlyStunnable}};
    for (const auto& configuration : configurations) {
        SCOPED_TRACE(configuration.name);
        // The bird of the configuration before and whatever it registered for events are cleared
        // first, so that only one bird reacts while the next table is checked.
        Node::destroyAll();
        EventManager::instance().clear();
        TestBird b = started(configuration.parts);
        EXPECT_EQ(b.machine->collectStateNames().size(), configuration.table.size());
        for (const auto& [state, targets] : configuration.table) EXPECT_EQ(b.targets(state), targets) << state;
        // Nothing else leads anywhere: every state is in the table.
        std::size_t listed = 0;
        // The loop over the table finds wrong lists but not a state the table forgot. Counting the
        // states actually registered, without the editor's placeholder, closes that gap.
        for (const State* state : b.machine->stateMachine()->registrationOrder())
            if (state->name != Symbol::find("AnimationEditor")) ++listed;
        EXPECT_EQ(listed, configuration.table.size());
    }

    // One transition object shared by its origins, with one event flag.
    TestBird b = started();
    StateMachine* machine = b.machine->stateMachine();
    const auto own = [machine](const char* state, std::size_t index) {
        return machine->getState(Symbol::find(state))->transitions.at(index);
    };
    // The indices fit the plain bird built just above: buildupFlap is fourth for activeFlight and
    // idleAir, and second for itself. With every sibling it would be at index 6 of activeFlight,
    // so these numbers depend on the parts chosen.
    EXPECT_EQ(own("activeFlight", 3), own("buildupFlap", 1)) << "the build-up's one event transition";
    EXPECT_EQ(own("activeFlight", 3), own("idleAir", 3));
    // One reference for each of its three origins. Because the transition is shared, the event is
    // remembered in one place, whichever of the three states the bird is in when it arrives.
    EXPECT_EQ(own("activeFlight", 3)->refCount, 3);
}

// One long flight of a single bird through most of its states. Flags and readings stay as they
// were set until a later row changes them: the fold, for example, is still held while the bird
// stands springLocked, and the ground reading stays on across several changes.
TEST_F(BirdStateMachineTest, OneFixedStepMovesOnFlagsReadingsAndEvents) {
    TestBird b = started(BirdParts::all());
    ASSERT_EQ(b.state(), "fly");
    ASSERT_TRUE(b.pilot->enabled());
    const std::vector<Step> steps = {
        {"nothing happens", nullptr, "fly"},
        {"T38: too slow to glide", [](TestBird& t) { t.setGliding(false); }, "flutter"},
        {"T25: gliding again", [](TestBird& t) { t.setGliding(true); }, "fly"},
        // A flap, as flight and animator report it.
        {"build-up starts", [](TestBird& t) { t.send("buildupFlap"); }, "buildupFlap"},
        {"build-up ends", [](TestBird& t) { t.send("buildupFlapFinished"); }, "doTheFlap"},
        {"stroke ends", [](TestBird& t) { t.send("doTheFlapFinished"); }, "finishFlap"},
        {"flap ends", [](TestBird& t) { t.send("finishFlapFinished"); }, "fly"},
        {"a flap begun in the idle air", [](TestBird& t) { t.send("buildupFlap"); }, "buildupFlap"},
        {"T33: flies on", [](TestBird& t) { t.flight->idleAirFlapOn = true; }, "fly"},
        // Diving and landing.
        {"folding dives",
         [](TestBird& t) {
             // The flag that cut the last build-up short is withdrawn in the same act, so that
             // from here on the fold alone decides.
             t.flight->idleAirFlapOn = false;
             t.pilot->setIsFolding(true);
         },
         "nosedive"},
        {"ground below locks the wings", [](TestBird& t) { t.collision->groundCollision = true; }, "springLocked"},
        {"T24: fold released, pilot on", [](TestBird& t) { t.pilot->setIsFolding(false); }, "fly"},
        {"folding again", [](TestBird& t) { t.pilot->setIsFolding(true); }, "nosedive"},
        {"on the ground", nullptr, "springLocked"},
        {"T16: fold released, pilot off",
         [](TestBird& t) {
             // Both change within one step. springLocked tests idleGround before fly, and with the
             // pilot off the former holds; when only the fold was released, three rows earlier,
             // the pilot was still on and the bird flew.
             t.pilot->setIsFolding(false);
             t.pilot->setEnabled(false);
         },
         "idleGround"},
        {"T21: pilot on", [](TestBird& t) { t.pilot->setEnabled(true); }, "fly"},
        // Idling.
        {"T3: pilot off in flight",
         [](TestBird& t) {
             // The ground reading has been on since the wings were locked. It didn't bring the
             // bird down while the pilot was enabled, but has to go now so that switching the
             // pilot off leads to idleAir and not to the ground.
             t.collision->groundCollision = false;
             t.pilot->setEnabled(false);
         },
         "idleAir"},
        {"T15: ground", [](TestBird& t) { t.collision->groundCollision = true; }, "idleGround"},
        {"hard-headed: the pilot alone does not lift off",
         [](TestBird& t) {
             // The pilot is switched on while it steers straight into the ground, so the bird
             // stays down. In the next row only the steering changes to zero, and the same enabled
             // pilot lifts it off.
             t.setHardHeaded(true);
             t.pilot->setEnabled(true);
         },
         "idleGround"},
        {"T21: no longer hard-headed", [](TestBird& t) { t.setHardHeaded(false); }, "fly"},
        // Above the clouds.
        {"above the clouds",
         [](TestBird& t) {
             // Both readings are written by hand. Being above the clouds is enough for skydive;
             // the fold isn't needed, and when it is added in the next row it doesn't turn the
             // skydive into a nosedive.
             t.collision->groundCollision = false;
             t.fold->isAboveClouds = true;
         },
         "skydive"},
        {"folding up there", [](TestBird& t) { t.pilot->setIsFolding(true); }, "skydive"},
        {"below the clouds, the fold held", [](TestBird& t) { t.fold->isAboveClouds = false; }, "nosedive"},
        {"T19: fold released", [](TestBird& t) { t.pilot->setIsFolding(false); }, "fly"},
        // Fire.
        {"set on fire while stunned",
         [](TestBird& t) {
             // Fire and stun arrive in the same step, and activeFlight tests burn before stunned.
             // The bird then keeps burning for as long as the stun lasts, since the only way out
             // of burn waits for the stun to end.
             t.send("burn");
             t.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
         },
         "burn"},
        {"burning while stunned", nullptr, "burn"},
        {"T23: the stun ends", [](TestBird& t) { t.stun->recover(); }, "fly"},
        // Water.
        {"into the water", [](TestBird& t) { t.setWater(true); }, "swim"},
        {"a stroke under water",
         [](TestBird& t) {
             // The track has to be running before the build-up is entered, because the build-up
             // lasts as long as the wing's track. If the wing were at rest, the next row could not
             // show the bird waiting.
             t.wingPlaying(true);
             t.pilot->setFlapping(true);
         },
         "buildupWaterflap"},
        {"the wing's track runs", nullptr, "buildupWaterflap"},
        {"the wing's track ends",
         [](TestBird& t) {
             t.pilot->setFlapping(false);
             t.wingPlaying(false);
         },
         "waterflap"},
        {"T50: stroke done", nullptr, "swim"},
        {"T28: out of the water", [](TestBird& t) { t.setWater(false); }, "fly"},
        // Death and revival.
        {"dies", [](TestBird& t) { t.health->health = 0.0f; }, "dead"},
        {"stays dead", nullptr, "dead"},
        {"T22: alive again", [](TestBird& t) { t.health->health = t.health->healthMax; }, "fly"},
        // Grabbing.
        {"grab without a target", [](TestBird& t) { t.pilot->setGrabbing(true); }, "grab"},
        {"holding on", nullptr, "grab"},
        {"T30: letting go", [](TestBird& t) { t.pilot->setGrabbing(false); }, "fly"},
        {"grabStarted with a target in reach",
         [](TestBird& t) {
             // The prey is held before the wish to grab begins, so there is nothing left to reach
             // for and the bird keeps flying. The same wish with empty claws led to grab a few
             // rows earlier.
             t.grabber->hold(t.prey);
             t.pilot->setGrabbing(true);
         },
         "fly"},
        // Dashing.
        {"dash ordered",
         [](TestBird& t) {
             // The wish and the prey of the row before are taken back first, so that the dash is
             // the only thing asked for in this step.
             t.pilot->setGrabbing(false);
             t.grabber->hold(nullptr);
             t.pilot->isDashing = true;
         },
         "buildupDash"},
        {"build-up over",
         [](TestBird& t) {
             // The order is withdrawn while the build-up is still under way. Left on, it would
             // still stand as a request for another dash once the bird is back in fly.
             t.pilot->isDashing = false;
             t.send("buildupDashFinished");
         },
         "dash"},
        {"dash over", [](TestBird& t) { t.send("dashFinished"); }, "fly"},
        {"no dash while it can't",
         [](TestBird& t) {
             // A build-up under way takes canDash away; the build-up
             // dropped at once leaves it away until the dash state ends.
             t.send("enterBuildupDash");
             // Sending these events by hand doesn't move the machine, which stays in fly; only
             // those who listen for them react. The flight is then switched on again directly,
             // since no real change of state does it.
             t.send("exitBuildupDash");
             if (t.flight) t.flight->applyActive(true);
             // The end of the dash stopped the bird; it glides again.
             t.setGliding(true);
             t.pilot->isDashing = true;
         },
         "fly"},
    };
    run(b, steps);
}

// The states in which the bird reaches out need the wish to grab and empty claws. With a target
// held, skygrab falls back to skydive and watergrab goes on to swimDragging, while losing the
// target above the clouds brings skygrab back because the wish is still there. swimDragging needs
// both the wish and the target and ends when either is gone, which the rows show one at a time.
TEST_F(BirdStateMachineTest, GrabbingTakesTheGrabStatesOfAirSkyAndWater) {
    TestBird b = started(BirdParts::all());
    const std::vector<Step> steps = {
        {"above the clouds", [](TestBird& t) { t.fold->isAboveClouds = true; }, "skydive"},
        {"T40: grabbing there", [](TestBird& t) { t.pilot->setGrabbing(true); }, "skygrab"},
        {"T46: a target", [](TestBird& t) { t.grabber->hold(t.prey); }, "skydive"},
        {"T40 waits for no target", nullptr, "skydive"},
        {"target lost", [](TestBird& t) { t.grabber->hold(nullptr); }, "skygrab"},
        {"T47: below the clouds", [](TestBird& t) { t.fold->isAboveClouds = false; }, "skydive"},
        {"T27: out of the dive", nullptr, "fly"},
        {"still wishing to grab: T30 and T31 don't apply outside grab", nullptr, "fly"},
        {"into the water", [](TestBird& t) { t.setWater(true); }, "swim"},
        {"T41 is underWater's, swim tries its own first", nullptr, "watergrab"},
        {"T54: a target", [](TestBird& t) { t.grabber->hold(t.prey); }, "swimDragging"},
        {"still grabbing and holding", nullptr, "swimDragging"},
        {"T53: the wish alone ends it", [](TestBird& t) { t.pilot->setGrabbing(false); }, "swim"},
        {"a stroke, wishing to grab again",
         [](TestBird& t) {
             t.wingPlaying(true);
             t.pilot->setFlapping(true);
             t.pilot->setGrabbing(true);
             // The grabber let go when the wish ended; it holds again.
             t.grabber->hold(t.prey);
         },
         "buildupWaterflap"},
        {"T58: no T41 with the target held",
         [](TestBird& t) {
             // The wish is still on and the prey is held. watergrab comes first in both stroke
             // states but doesn't hold with full claws, so the build-up goes on to waterflap, and
             // one step later waterflap ends in swimDragging instead of swim.
             t.pilot->setFlapping(false);
             t.wingPlaying(false);
         },
         "waterflap"},
        {"T55: done with the target held", nullptr, "swimDragging"},
        {"T53: the target alone ends it", [](TestBird& t) { t.grabber->hold(nullptr); }, "swim"},
    };
    run(b, steps);
}

TEST_F(BirdStateMachineTest, AtTheStartOnlyFlyIsEnteredAndADiveLeavesOnlyTheFlight) {
    TestBird b = bird();
    AiEventTrace trace;
    for (const char* event : {"enterAlive", "exitAlive", "enterActiveFlight", "exitActiveFlight", "enterFly",
                              "exitFly", "stateChanged", "enterNosedive"})
        trace.listen(b.node, event);
    start(b);
    EXPECT_EQ(b.state(), "fly");
    // The bird starts inside alive and activeFlight as well, but their enter events are not sent.
    // A listener that waits for enterActiveFlight hears nothing at the start.
    EXPECT_EQ(trace.lines, (Strings{"stateChanged", "enterFly"}));

    trace.lines.clear();
    b.pilot->setIsFolding(true);
    fixedStep();
    // Leaving goes from the inside out, up to the first parent both states share. nosedive is also
    // a child of alive, so activeFlight is left but alive is not, and stateChanged comes between
    // the exits and the enter event.
    EXPECT_EQ(trace.lines, (Strings{"exitFly", "exitActiveFlight", "stateChanged", "enterNosedive"}));
}

// An event only marks its transition as ready; the mark counts in a later step if the state that
// owns the transition is then being tested. Entering a state clears the marks of its transitions,
// so an old event can't carry the bird through a state it has just reached.
TEST_F(BirdStateMachineTest, EventTransitionsRestartTheBuildUpAndForgetEventsSentBeforeTheirState) {
    TestBird b = started();
    AiEventTrace trace;
    for (const char* event : {"enterBuildupFlap", "exitBuildupFlap", "enterFly"}) trace.listen(b.node, event);

    // The flap's end sent while still flying: forgotten once the build-up is
    // entered, which resets its transitions.
    b.send("buildupFlapFinished");
    // Both events are waiting when the step runs. Only this one belongs to a transition that
    // applies in flight; had the earlier one survived the entry, the second step would have led to
    // doTheFlap.
    b.send("buildupFlap");
    fixedStep();
    ASSERT_EQ(b.state(), "buildupFlap");
    fixedStep();
    EXPECT_EQ(b.state(), "buildupFlap");

    // A new build-up leaves and enters the state again.
    trace.lines.clear();
    // The build-up has a transition to itself, so the event leaves the state and enters it again,
    // with both events sent. Anything tied to entering the state therefore begins anew.
    b.send("buildupFlap");
    fixedStep();
    EXPECT_EQ(b.state(), "buildupFlap");
    EXPECT_EQ(trace.lines, (Strings{"exitBuildupFlap", "enterBuildupFlap"}));

    // Unless T33 holds first.
    trace.lines.clear();
    // The flag and the event are both ready in this step. buildupFlap tests its way to fly before
    // the one to itself, so the flag wins.
    b.flight->idleAirFlapOn = true;
    b.send("buildupFlap");
    fixedStep();
    EXPECT_EQ(b.state(), "fly");
    EXPECT_EQ(trace.lines, (Strings{"exitBuildupFlap", "enterFly"}));
}

// A state's own transitions are tested before its parent's, and a parent's before those above it.
// One fixed step makes at most one move, so what loses in one step can still win in the next if it
// still holds, as death does after the dive.
TEST_F(BirdStateMachineTest, TheFirstTransitionInTestingOrderWins) {
    struct Case {
        const char* name;
        BirdParts parts;
        std::vector<Step> steps;
    };
    BirdParts withDash;
    withDash.dash = true;
    // Copied from the bird with a dash, so the two differ only in the Stunnable. That sibling adds
    // the dash's transition to stunned, and the dash has to work without it too.
    BirdParts dashWithoutStun = withDash;
    dashWithoutStun.stunnable = false;
    const Case cases[] = {
        {"fold and death in one step: the flight's T12 before alive's T43",
         BirdParts(),
         {{"both",
           [](TestBird& t) {
               t.pilot->setIsFolding(true);
               t.health->health = 0.0f;
           },
           "nosedive"},
          {"then death", nullptr, "dead"}}},
        {"dashFinished during the build-up: the dash's T11",
         withDash,
         {{"dash", [](TestBird& t) { t.pilot->isDashing = true; }, "buildupDash"},
          {"finished early", [](TestBird& t) { t.send("dashFinished"); }, "fly"}}},
        {"stunned during the build-up: the dash's T60",
         withDash,
         {{"dash", [](TestBird& t) { t.pilot->isDashing = true; }, "buildupDash"},
          {"stunned", [](TestBird& t) { t.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f); }, "stunned"}}},
        {"a dash without a Stunnable is not stunned",
         dashWithoutStun,
         {{"dash", [](TestBird& t) { t.pilot->isDashing = true; }, "buildupDash"},
          {"build-up over", [](TestBird& t) { t.send("buildupDashFinished"); }, "dash"}}},
        {"leaving the water while flapping: swim's T57 before underWater's T28",
         BirdParts(),
         {{"in", [](TestBird& t) { t.setWater(true); }, "swim"},
          {"out and flapping",
           [](TestBird& t) {
               // The water is left and the stroke begins within the same step. swim's own
               // transition is tried first; one step later the running track keeps the build-up's
               // own way out closed, so underWater's way out takes its turn.
               t.setWater(false);
               t.wingPlaying(true);
               t.pilot->setFlapping(true);
           },
           "buildupWaterflap"},
          {"T28 from there", nullptr, "fly"}}},
        {"leaving the water: T28", BirdParts(), {{"in", [](TestBird& t) { t.setWater(true); }, "swim"},
                                                {"out", [](TestBird& t) { t.setWater(false); }, "fly"}}},
        {"fire in the water: underWater's T42, then out of the fire and back in the water",
         BirdParts(),
         {{"in", [](TestBird& t) { t.setWater(true); }, "swim"},
          {"burn", [](TestBird& t) { t.send("burn"); }, "burn"},
          {"T23", nullptr, "fly"},
          {"T48", nullptr, "swim"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        TestBird b = started(c.parts);
        run(b, c.steps);
    }
}

// The value depends on the exact state and not on its parents: hurt is a child of stunned and acts
// like it, yet canFly is true there. Code that reads it can't use it as a general test for a
// stunned bird.
TEST_F(BirdStateMachineTest, CanFlyIsFalseOnlyInTheStunnedAndBurningStatesThemselves) {
    TestBird b = started(BirdParts::all());
    const struct {
        const char* state;
        bool canFly;
    } cases[] = {
        {"stunned", false}, {"burn", false},  {"hurt", true},       {"dead", true}, {"fly", true},
        {"nosedive", true}, {"swim", true},   {"buildupDash", true}, {"grab", true}, {"grabbed", true},
    };
    const PropertyBase* property = PropertyManager::instance().findProperty("BirdStateMachine", "canFly");
    ASSERT_NE(property, nullptr);
    for (const auto& c : cases) {
        // Changing by name skips every transition's test, and no fixed step follows, so the bird
        // stays in the state even though nothing about it is stunned, burning or dead.
        b.machine->switchToState(Symbol(c.state));
        ASSERT_EQ(b.state(), c.state);
        // Starts as the opposite of what is expected, so the comparison can succeed only if the
        // getter really wrote the value.
        bool value = !c.canFly;
        ASSERT_TRUE(property->getValue(b.machine, value));
        EXPECT_EQ(value, c.canFly) << c.state;
    }
}

// No transition leads to hurt and it has none of its own, so it is entered by name and left
// through those of its parent stunned: to burn by the event, or to fly once the stun is over.
TEST_F(BirdStateMachineTest, HurtIsReachedByNameAndActsAsStunned) {
    TestBird b = started();
    // The stun has to be running before hurt is entered by name. On a bird that isn't stunned, the
    // first step would already lead back to fly.
    b.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
    b.machine->switchToState(Symbol("hurt"));
    fixedStep();
    EXPECT_EQ(b.state(), "hurt") << "nothing leads back while stunned";
    b.send("burn");
    fixedStep();
    EXPECT_EQ(b.state(), "burn") << "the stun's T42";
    b.machine->switchToState(Symbol("hurt"));
    b.stun->recover();
    fixedStep();
    EXPECT_EQ(b.state(), "fly") << "the stun's T26";
}

TEST_F(BirdStateMachineTest, AGrabbedBirdWithoutAGrabberHasNoGrabbedGrab) {
    const struct {
        const char* name;
        bool stunnable;
        Strings grabbed;
    } cases[] = {{"without Stunnable", false, {"fly"}}, {"with Stunnable", true, {"fly", "stunned"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        BirdParts parts;
        parts.grabable = true;
        parts.stunnable = c.stunnable;
        // grabbed comes with the Grabable, but grabbedGrab needs a Grabber as well, and this bird
        // has none. Its absence also shortens the list of grabbed, which would otherwise end with
        // that state.
        TestBird b = bird(parts);
        const std::string log = start(b);
        EXPECT_EQ(b.machine->stateMachine()->getState(Symbol::find("grabbedGrab")), nullptr);
        EXPECT_NE(b.machine->stateMachine()->getState(Symbol::find("grabbed")), nullptr);
        EXPECT_EQ(b.targets("grabbed"), c.grabbed);
        // Compares two truths, so it fails both when the message is absent and when it appears for
        // a bird that has a Stunnable.
        EXPECT_EQ(log.find("no Stunnable") != std::string::npos, !c.stunnable) << log;

        Node* holder = make("holder");
        b.grabable->attach(holder);
        fixedStep();
        EXPECT_EQ(b.state(), "grabbed");
        // The pilot's wish has no state to lead to, so the held bird stays in grabbed until its
        // holder lets go.
        b.pilot->setGrabbing(true);
        fixedStep();
        EXPECT_EQ(b.state(), "grabbed");
        b.grabable->detach(holder);
        fixedStep();
        EXPECT_EQ(b.state(), "fly") << "T29";
    }
}

TEST_F(BirdStateMachineTest, TheDefNeverChangesTheStartButALaterOneSwitches) {
    TestBird b = bird();
    BirdStateMachine::Def def;
    def.currentState = Symbol("dead");
    def.isInGame = false;
    // Of what is read before the start, the flag is kept but the current state is not: the bird
    // begins in fly, not dead. A Def therefore can't start a bird in another state.
    b.machine->readDef(&def, true);
    start(b);
    EXPECT_EQ(b.state(), "fly");
    EXPECT_FALSE(b.machine->isInGame);
    EXPECT_STREQ(b.machine->defaultStateName().c_str(), "fly");

    BirdStateMachine::Def later;
    later.defaultState = Symbol("idleAir");
    later.currentState = Symbol("swim");
    // Once the bird is started, the same call takes effect immediately, without a fixed step. The
    // default state and the current state are set apart from each other, and isInGame returns to
    // true because this Def leaves it at its default.
    b.machine->readDef(&later, false);
    EXPECT_STREQ(b.machine->defaultStateName().c_str(), "idleAir");
    EXPECT_EQ(b.state(), "swim");
    EXPECT_TRUE(b.machine->isInGame);

    BirdStateMachine::Def unknown;
    unknown.defaultState = Symbol("hovering");
    unknown.currentState = Symbol("soaring");
    // Names that no state has are passed over. The default and the current state stay as they
    // were, instead of being emptied or falling back to fly.
    b.machine->readDef(&unknown, false);
    EXPECT_STREQ(b.machine->defaultStateName().c_str(), "idleAir");
    EXPECT_EQ(b.state(), "swim");

    // What a saved bird holds: every state but the editor's, the default,
    // the current state and the flag.
    b.machine->isInGame = false;
    // The flag was set to false just before, because true is its default and would not show
    // whether it had been copied. The Def belongs to the caller, which deletes it below.
    auto* saved = static_cast<BirdStateMachine::Def*>(b.machine->createDef());
    EXPECT_EQ(saved->allStates.size(), 25u);
    for (Symbol name : saved->allStates) EXPECT_STRNE(name.c_str(), "AnimationEditor");
    EXPECT_STREQ(saved->defaultState.c_str(), "idleAir");
    EXPECT_STREQ(saved->currentState.c_str(), "swim");
    EXPECT_FALSE(saved->isInGame);
    EXPECT_FALSE(saved->useDynamicStates);
    delete saved;
    // The type's default Def still says true, although this bird's own flag is false. Changing or
    // saving one bird doesn't touch the shared defaults.
    EXPECT_TRUE(static_cast<const BirdStateMachine::Def*>(b.machine->defaultDef())->isInGame);
}

TEST_F(BirdStateMachineTest, ALevelsDynamicStateOfABirdStateNameTakesThatStatesPlace) {
    TestBird b = bird();
    BirdStateMachine::Def def;
    def.useDynamicStates = true;
    // The level names a state that the bird also builds for itself. The level's one is there
    // first, so the bird reports its own as a duplicate, and the number of states stays 25 because
    // there is still a single fly.
    def.allStates = {Symbol("fly")};
    b.machine->readDef(&def, true);
    const std::string log = start(b);
    EXPECT_NE(log.find("BirdStateMachine on bird: state fly already exists"), std::string::npos) << log;
    EXPECT_EQ(b.state(), "fly");
    EXPECT_EQ(b.machine->collectStateNames().size(), 25u);
    EXPECT_EQ(b.targets("fly"), (Strings{"flutter", "skydive"}));
    // The way to nosedive belongs to activeFlight and not to fly. That it works shows that the
    // level's state was also given its place below activeFlight.
    b.pilot->setIsFolding(true);
    fixedStep();
    EXPECT_EQ(b.state(), "nosedive") << "the flight's transitions apply to it";
}

TEST_F(BirdStateMachineTest, AMissingSiblingIsLoggedOnceAndItsTestsNeverHold) {
    BirdParts noHealth;
    noHealth.health = false;
    TestBird b = bird(noHealth);
    const std::string log = start(b);
    EXPECT_NE(log.find("BirdStateMachine on bird: no Health"), std::string::npos) << log;
    const std::size_t first = log.find("no Health");
    // Searches on from just behind the first message. Several transitions ask for the Health, but
    // the lack of it must be reported a single time.
    EXPECT_EQ(log.find("no Health", first + 1), std::string::npos) << "logged once: " << log;
    EXPECT_EQ(log.find("no Stunnable"), std::string::npos) << log;
    for (int i = 0; i < 3; ++i) fixedStep();
    EXPECT_EQ(b.state(), "fly") << "never dead";
    // Put there by name, since without a Health nothing leads to dead. The way back to fly needs a
    // living Health, so this bird stays where it was put.
    b.machine->switchToState(Symbol("dead"));
    fixedStep();
    EXPECT_EQ(b.state(), "dead") << "and never revived either";

    // Without a wing the stroke under water never ends.
    Node::destroyAll();
    EventManager::instance().clear();
    BirdParts noWing;
    noWing.wing = false;
    TestBird w = bird(noWing);
    const std::string wingLog = start(w);
    EXPECT_NE(wingLog.find("BirdStateMachine on bird: no wingFrontRagdoll or wingFront node"), std::string::npos)
        << wingLog;
    // Into the water first: a flap started in the air begins an air flap.
    w.setWater(true);
    fixedStep();
    w.pilot->setFlapping(true);
    fixedStep();
    EXPECT_EQ(w.state(), "buildupWaterflap");
    w.pilot->setFlapping(false);
    // A wing that doesn't exist isn't taken for one whose track has ended. The build-up waits for
    // good, though swim's step into it worked as usual.
    for (int i = 0; i < 3; ++i) fixedStep();
    EXPECT_EQ(w.state(), "buildupWaterflap");

    // A wing node without an animator is named.
    Node::destroyAll();
    EventManager::instance().clear();
    TestBird bare = bird(noWing);
    // Added after the bird was built but before it starts, directly below the bird. The search
    // finds the node, so the message names the animator it lacks and not the node.
    make("wingFront", bare.node);
    const std::string bareLog = start(bare);
    EXPECT_NE(bareLog.find("BirdStateMachine on bird: no NodeAnimator on wingFront"), std::string::npos) << bareLog;
}

TEST_F(BirdStateMachineTest, TheRagdollWingGoesBeforeTheWingAndTheHeadEndsABite) {
    TestBird b = bird(BirdParts::all());
    // A ragdoll wing anywhere below the bird is taken before the wing.
    Node* ragdoll = make("wingFrontRagdoll", make("ragdoll", make("skeleton", b.node)));
    auto* ragdollAnimator = load<TransformationAnimator>(ragdoll, TransformationAnimator::Def());
    start(b);
    b.setWater(true);
    fixedStep();
    ASSERT_EQ(b.state(), "swim");
    // Only the ragdoll's track is running here. The usual wing is stopped further down, and the
    // build-up still waits, so it must be following the ragdoll's animator.
    ragdollAnimator->playbackState = NodeAnimator::Playing;
    b.pilot->setFlapping(true);
    fixedStep();
    b.pilot->setFlapping(false);
    b.wingPlaying(false);
    fixedStep();
    EXPECT_EQ(b.state(), "buildupWaterflap") << "the wing's track doesn't count";
    ragdollAnimator->stop();
    fixedStep();
    EXPECT_EQ(b.state(), "waterflap");

    b.setWater(false);
    b.machine->switchToState(Symbol("fly"));
    // The head's track has to run before the bite begins, because biting ends as soon as that
    // track isn't playing.
    b.head->playbackState = NodeAnimator::Playing;
    b.send("bite");
    fixedStep();
    ASSERT_EQ(b.state(), "biting");
    fixedStep();
    EXPECT_EQ(b.state(), "biting");
    // biting has no parent, so the test for death that alive passes on to its children never runs
    // here. The bird finishes the bite first and only afterwards can be found dead, in a step of
    // its own.
    b.health->health = 0.0f;
    fixedStep();
    EXPECT_EQ(b.state(), "biting") << "alive's transitions don't apply";
    b.head->stop();
    fixedStep();
    EXPECT_EQ(b.state(), "fly");
}

TEST_F(BirdStateMachineTest, TurningHardAndARestingBrainHoldingPreyIdle) {
    TestBird b = bird(BirdParts::all());
    start(b);
    // The pilot is still enabled and there is no ground below, so the hard turn alone sends the
    // bird to idleAir. Once the turn is over the enabled pilot brings it back to fly.
    b.flyTo->turningHard = true;
    fixedStep();
    EXPECT_EQ(b.state(), "idleAir") << "T4";
    b.flyTo->turningHard = false;
    fixedStep();
    EXPECT_EQ(b.state(), "fly") << "T20";
    // A brain at rest with prey in its claws sits down (T18), and doesn't
    // lift off without ground below while it rests (T5).
    auto* brain = static_cast<Brain*>(
        b.node->findComponent(static_cast<u16>(Brain::s_componentType.id), true, Symbol(), false, false));
    ASSERT_NE(brain, nullptr);
    // Sitting down takes both the prey in the claws and a resting brain. Neither is set before
    // this point, and the bird was flying until now.
    b.grabber->hold(b.prey);
    brain->setCurrentStateName(Symbol("resting"));
    ASSERT_TRUE(brain->isResting());
    fixedStep();
    EXPECT_EQ(b.state(), "idleGround");
    // With the pilot off and no ground, an idle bird would normally change to idleAir. The resting
    // brain holds it back, and as soon as the brain leaves that state in the next part, the same
    // readings let it go.
    b.pilot->setEnabled(false);
    fixedStep();
    EXPECT_EQ(b.state(), "idleGround") << "neither T5 nor T21";
    brain->setCurrentStateName(Symbol("routine"));
    fixedStep();
    EXPECT_EQ(b.state(), "idleAir") << "T5 without ground";
}

// The bird's animation controller with a bundle of one wing track per
// state; the tracks are emptied again after the test.
class BirdAnimationTest : public BirdStateMachineTest {
protected:
    // The nodes go first, because their animators may still be playing tracks of the bundle that
    // is cleared right after. The base class comes last, as usual for a fixture.
    void TearDown() override {
        Node::destroyAll();
        AnimationManager::instance().clear();
        BirdStateMachineTest::TearDown();
    }
    // Makes a track that moves the wing in one state and enters it in the bundle by state, node
    // and type, where the controller looks for it. The node's name is the path below the bird,
    // matching the tree that bird() builds.
    static Animation* wingTrack(Animation* bundle, const char* state) {
        Animation::Definition definition;
        definition.type = AnimationType::Transformation;
        definition.frameRate = 10.0f;
        definition.state = FixedSymbol(state);
        definition.nodeName = FixedSymbol("body.wingFront");
        // Two keyframes at 0 and 100, at 10 frames a second, make a track of 10 seconds. It can't
        // have run out by the time the test asks what is playing.
        for (i32 index : {0, 100}) {
            Animation::Keyframe keyframe = Animation::defaultKeyframe(AnimationType::Transformation);
            keyframe.index = index;
            definition.keyframes.push_back(keyframe);
        }
        Animation* made = AnimationManager::instance().createBundleEntry(*bundle, definition);
        if (made) bundle->entries[made->state][made->nodeName][AnimationType::Transformation].push_back(made);
        return made;
    }
};

TEST_F(BirdAnimationTest, TheDiveStartsOnlyFromFlightIdleAirOrGrabAndTheAliasesShowTheirStates) {
    TestBird b = bird(BirdParts::all());
    Animation::Definition bundleDefinition;
    bundleDefinition.bundle = FixedSymbol("birdWings");
    Animation* bundle = AnimationManager::instance().create(FixedSymbol("birdWings"), bundleDefinition);
    ASSERT_NE(bundle, nullptr);
    // Only two states get a track. Whatever plays in skydive or dead can therefore come only from
    // the state each of them is redirected to.
    const std::string dive = wingTrack(bundle, "nosedive")->name().c_str();
    const std::string stun = wingTrack(bundle, "stunned")->name().c_str();
    auto* controller = addTo<AnimationController>(b.node);
    AnimationController::Def controllerDef;
    controllerDef.bundleName = Symbol("birdWings");
    controller->readDef(&controllerDef, true);
    start(b);

    const struct {
        const char* from;
        const char* to;
        std::string plays;
    } cases[] = {
        {"fly", "nosedive", dive},
        {"idleAir", "nosedive", dive},
        {"grab", "nosedive", dive},
        {"skydive", "nosedive", "stopped"},  // the running track goes on
        {"idleGround", "nosedive", "stopped"},
        {"fly", "skydive", dive},
        {"idleAir", "skydive", dive},
        {"nosedive", "skydive", "stopped"},  // the dive's own entry states still count
        {"fly", "dead", stun},
        {"swim", "dead", stun},
        {"fly", "stunned", stun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        b.machine->switchToState(Symbol(c.from));
        // Entering the first state may itself have started a track, as stunned or nosedive would.
        // Stopping the wing in between makes sure that anything playing afterwards was started by
        // the second change.
        b.wing->stop();
        b.machine->switchToState(Symbol(c.to));
        ASSERT_EQ(b.state(), c.to);
        // "stopped" stands for any wing that isn't playing, since an animator may still name its
        // last track. A dive entered from a state outside its list starts nothing, whereas dead
        // has no such list and shows the stunned track even when entered from swim.
        EXPECT_EQ(b.wing->playbackState == NodeAnimator::Playing ? b.wing->currentAnimationName().c_str() : "stopped",
                  c.plays);
    }
}

} // namespace
} // namespace KestraneTest
