// The brain: its eight states, the default transitions in their order, the
// events of a change, the spread update, and creatures that lack one of
// the components the transitions read.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "AiTestSupport.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"

namespace KestraneTest {

using TulvarGames::Health;
using TulvarGames::Stunnable;

// The tests set the inputs of the default transitions by hand and call the brain's update
// directly, so one call is one decision. The test of the update period goes through the
// ComponentManager instead.
class BrainTest : public MotionFixture {
protected:
    // The Health and Stunnable pointers stay null when the creature is built without them, and
    // whoever uses them has to check.
    struct Creature {
        Node* node = nullptr;
        Brain* brain = nullptr;
        WorldView* view = nullptr;
        Health* health = nullptr;
        Navigate* navigate = nullptr;
        Stunnable* stun = nullptr;
        Node* intruder = nullptr;
    };
    // The flags a step sets before one brain update.
    struct Flags {
        bool suspicious = false, critical = false, targetReached = false, visible = false, dead = false,
             stunned = false;
    };

    // Builds the creature without starting it, so a test can attach listeners before the first
    // state is entered. The caller has to call startScene before any update.
    static Creature creature(bool withHealth = true, bool withStunnable = false) {
        Creature c;
        c.node = make("creature");
        c.brain = load<Brain>(c.node, Brain::Def());
        c.view = load<WorldView>(c.node, WorldView::Def());
        if (withHealth) c.health = load<Health>(c.node, Health::Def());
        c.navigate = load<Navigate>(c.node, Navigate::Def());
        if (withStunnable) c.stun = load<Stunnable>(c.node, Stunnable::Def());
        c.intruder = make("intruder");
        return c;
    }
    // Writes each input anew from the flags, so a step inherits nothing from the one before: a
    // flag left out is switched off.
    static void apply(Creature& c, const Flags& f) {
        c.view->suspicious = f.suspicious;
        c.view->setIntruder(f.visible ? c.intruder : nullptr, nullptr);
        // Written once more after the intruder is set, so the flag has the value of the step
        // whatever that call does to it.
        c.view->suspicious = f.suspicious;
        c.view->setIntruderVisible(f.visible);
        if (c.health) {
            // Death wins over critical when both flags are set. Of a full 3, a value of 0.25 is
            // low enough for the panic condition.
            c.health->health = f.dead ? 0.0f : f.critical ? 0.25f : 3.0f;
        }
        // The tests plan no route, so this flag alone decides whether the brain takes its target
        // as reached.
        c.navigate->targetReachable = f.targetReached;
        if (c.stun && f.stunned) c.stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
        if (c.stun && !f.stunned) c.stun->recover();
    }
    static std::string state(const Brain* brain) { return brain->currentStateName().c_str(); }
};

// Compares the states in the order they were registered. An empty parent name stands for a
// top-level state, of which there are two, "conscious" and "unconscious".
TEST_F(BrainTest, StatesAreMadeInOrderWithTheirParents) {
    Creature c = creature();
    startScene(c.node);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"conscious", ""},   {"resting", "conscious"},      {"routine", "conscious"}, {"alert", "conscious"},
        {"alarm", "conscious"}, {"accomplished", "conscious"}, {"panic", "conscious"},   {"unconscious", ""},
    };
    const auto& order = c.brain->machine->registrationOrder();
    ASSERT_EQ(order.size(), expected.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(order[i]->name.c_str(), expected[i].first);
        EXPECT_STREQ(order[i]->parent ? order[i]->parent->name.c_str() : "", expected[i].second);
    }
    // In the order of the states above. The lists hold ten entries, and the transition shared by
    // "alert" and "panic" counts in both, so deleting transitions list by list would delete that
    // one twice.
    const std::vector<std::size_t> counts = {1, 1, 3, 2, 1, 0, 1, 1};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i]->transitions.size(), counts[i]) << order[i]->name.c_str();
    EXPECT_EQ(c.brain->alert->transitions[1], c.brain->panic->transitions[0]) << "transition 6 is shared";
    EXPECT_EQ(state(c.brain), "routine");
}

// Each row walks through a few updates and names the state after each. An update makes one change
// at most, so "resting" under suspicion goes to "routine" first and reaches "alert" one update
// later.
TEST_F(BrainTest, DefaultTransitionsTakeTheirTurns) {
    struct Step {
        Flags flags;
        const char* expected;
    };
    // An empty start name leaves the brain in "routine", where it begins.
    struct Scenario {
        const char* name;
        bool stunnable;
        const char* start;
        std::vector<Step> steps;
    };
    Flags idle, suspicious, panicking, suspiciousAtTarget, atTarget, dyingInView, inView, stunned, dead;
    suspicious.suspicious = true;
    panicking.suspicious = panicking.critical = true;
    suspiciousAtTarget.suspicious = suspiciousAtTarget.targetReached = true;
    atTarget.targetReached = true;
    inView.suspicious = inView.visible = true;
    // Copied after the two flags of the view are set, so it differs from that step in death alone.
    dyingInView = inView;
    dyingInView.dead = true;
    stunned.stunned = true;
    dead.dead = true;
    Flags criticalOnly;
    criticalOnly.critical = true;
    // Where two conditions hold together, the order decides. In "alert before resting" both
    // transitions of "routine" could fire and the one to "alert" comes first. In "dying in view"
    // the step from "alert" to "alarm" beats the fall to "unconscious", because the state's own
    // transitions are tested before those of its parent; the fall follows at the next update.
    const Scenario scenarios[] = {
        {"idle", false, "", {{idle, "routine"}, {idle, "routine"}}},
        {"panic and back", false, "", {{panicking, "panic"}, {panicking, "panic"}, {criticalOnly, "routine"}}},
        {"alert before resting", false, "", {{suspiciousAtTarget, "alert"}}},
        {"resting, then routine, then alert", false, "",
         {{atTarget, "resting"}, {suspicious, "routine"}, {suspicious, "alert"}}},
        {"dying in view", false, "", {{suspicious, "alert"}, {dyingInView, "alarm"}, {dyingInView, "unconscious"}}},
        {"alarm loses sight", false, "", {{inView, "alert"}, {inView, "alarm"}, {suspicious, "alert"}}},
        {"stunned", true, "", {{stunned, "unconscious"}, {stunned, "unconscious"}, {idle, "routine"}}},
        {"stun counts only with a Stunnable", false, "", {{stunned, "routine"}}},
        {"accomplished left only by dying", false, "accomplished",
         {{suspicious, "accomplished"}, {atTarget, "accomplished"}, {dead, "unconscious"}, {idle, "routine"}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Node::destroyAll();
        EventManager::instance().clear();
        Creature c = creature(true, s.stunnable);
        startScene(c.node);
        ASSERT_EQ(state(c.brain), "routine");
        if (*s.start) c.brain->setCurrentStateName(Symbol(s.start));
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            apply(c, s.steps[i].flags);
            c.brain->update(UpdatePhase::FixedLogic);
            EXPECT_EQ(state(c.brain), s.steps[i].expected) << "after step " << i;
            // Starts as the opposite of the right answer, so a getter that wrote nothing would be
            // noticed.
            bool resting = !c.brain->isResting();
            PropertyManager::instance().findProperty("Brain", "isResting")->get(c.brain, &resting);
            EXPECT_EQ(resting, state(c.brain) == "resting");
        }
    }
}

// The listeners are attached before the scene starts, so the very first entry is traced too.
TEST_F(BrainTest, ChangesFireTheirEventsOnTheBrainsNode) {
    Creature c = creature(true, true);
    AiEventTrace trace;
    for (const char* name : {"enterRoutine", "exitRoutine", "enterConscious", "exitConscious", "enterUnconscious",
                             "exitUnconscious"})
        trace.listen(c.node, name);
    startScene(c.node);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"enterRoutine"})) << "the first entry enters no parent";

    trace.lines.clear();
    Flags stunned;
    stunned.stunned = true;
    apply(c, stunned);
    c.brain->update(UpdatePhase::FixedLogic);
    // Leaving goes from the inner state outwards, and the new state is entered after that.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"exitRoutine", "exitConscious", "enterUnconscious"}));

    trace.lines.clear();
    apply(c, Flags());
    c.brain->update(UpdatePhase::FixedLogic);
    // Entering also begins with the inner state: "enterRoutine" is sent before "enterConscious",
    // so a handler of the first cannot count on the second having run.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"exitUnconscious", "enterRoutine", "enterConscious"}));

    trace.lines.clear();
    const PropertyBase* current = PropertyManager::instance().findProperty("Brain", "currentState");
    ASSERT_NE(current, nullptr);
    const Symbol routine("routine");
    // Setting the state the brain is already in leaves and enters it again. The parent is shared
    // by both ends and sends nothing.
    current->set(c.brain, &routine);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"exitRoutine", "enterRoutine"}));

    trace.lines.clear();
    // An unknown and an empty name must be ignored without a single event, leaving the brain where
    // it is.
    for (const char* name : {"nowhere", ""}) {
        const Symbol unknown(name);
        current->set(c.brain, &unknown);
    }
    EXPECT_TRUE(trace.lines.empty());
    EXPECT_EQ(state(c.brain), "routine");
}

TEST_F(BrainTest, EnterHandlersSeeTheNewStateAlready) {
    Creature c = creature();
    startScene(c.node);
    // The handler captures nothing, so it reports through a static, which is cleared because it
    // outlives the test.
    static std::string seen;
    seen.clear();
    EventManager::instance().getNodeEvent(c.node, "enterAlert")->connect(c.brain, [](void* brain, void*) {
        seen = static_cast<Brain*>(brain)->currentStateName().c_str();
    });
    Flags suspicious;
    suspicious.suspicious = true;
    apply(c, suspicious);
    c.brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(seen, "alert");
}

TEST_F(BrainTest, UpdatedAboutOncePerPeriodOfFixedSteps) {
    bool registered = false;
    for (const auto& [phase, entry] : ComponentManager::phaseTable())
        if (entry.typeId == Brain::s_componentType.id) {
            EXPECT_EQ(phase, static_cast<i32>(UpdatePhase::FixedLogic));
            EXPECT_FLOAT_EQ(entry.period, 0.015f);
            registered = true;
        }
    EXPECT_TRUE(registered);

    // Each brain update flips the brain between "routine" and "alert";
    // count the flips over one second of fixed steps.
    Creature c = creature();
    startScene(c.node);
    int flips = 0;
    std::string last = state(c.brain);
    for (int step = 0; step < 180; ++step) {
        // Makes a change due in either state: suspicion leads out of "routine", and its absence
        // leads back from "alert". Each update of the brain therefore shows as one flip.
        c.view->suspicious = last == "routine";
        ComponentManager::update(UpdatePhase::FixedLogic);
        const std::string now = state(c.brain);
        if (now != last) ++flips;
        last = now;
    }
    // One second of 180 steps with a period of 0.015 s gives about 66.7 updates, one every 2.7
    // steps. A timer that dropped the remainder each time would update at every third step and
    // reach just 60.
    EXPECT_GE(flips, 65);
    EXPECT_LE(flips, 68);
}

// A condition on a missing component must be false, not read as zero: zero health would put the
// creature into "unconscious" at the first update.
TEST_F(BrainTest, AMissingClassMakesItsConditionsNeverHold) {
    testing::internal::CaptureStderr();
    Creature c = creature(false);
    startScene(c.node);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Brain on creature: no Health component"), std::string::npos) << log;
    EXPECT_EQ(log.find("no WorldView"), std::string::npos) << log;
    const std::size_t first = log.find("no Health");
    EXPECT_EQ(log.find("no Health", first + 1), std::string::npos) << "logged once";

    for (int i = 0; i < 3; ++i) c.brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(c.brain), "routine") << "a creature without health does not fall unconscious";
    Flags suspicious;
    suspicious.suspicious = true;
    // Suspicion would normally lead to "alert", but that transition also tests the health, so
    // without the component it cannot fire.
    apply(c, suspicious);
    c.brain->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(state(c.brain), "routine") << "transition 1 needs the health test too";
}

TEST_F(BrainTest, ReleaseDeletesTheMachine) {
    Creature c = creature();
    startScene(c.node);
    Brain* brain = c.brain;
    // Called on the component itself and not through the manager, so the object stays in place and
    // its members can be read afterwards.
    brain->release();
    EXPECT_EQ(brain->machine, nullptr);
    EXPECT_EQ(brain->currentStateName(), Symbol());
}

} // namespace KestraneTest
