// The simple creatures' flat brain, run by the engine's fixed step: where it
// starts, how its state changes by name, states that other components add,
// and the pause while it is inactive.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Kestrane/creatures/CreatureBrain.h"
#include "components/box2d/CollisionTestSupport.h"
#include "core/NodeUtils.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::CreatureBrain;

namespace {

// Attaches a brain to one node and records the node's enter and exit events in trace, so that a
// test can check the order of state changes as well as the final state. States change in two ways:
// a write of the property acts at once, while an event's transition is taken in a later step.
// Tests clear the trace after the start to drop the first "enterRoutine".
class CreatureBrainTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        node = Node::create("finch", Symbol());
        // The listeners are registered before any brain exists, otherwise the entry into "routine"
        // at its start would be missed. Each copies its name pointer, which stays valid because it
        // points to a string literal.
        for (const char* name : {"enterRoutine", "exitRoutine", "enterAlarm", "exitAlarm", "enterAccomplished",
                                 "exitAccomplished", "enterFollow", "exitFollow"})
            onEvent(node, name, [this, name](void*) { trace.push_back(name); });
    }
    std::string state() const { return brain->currentStateName().c_str(); }
    // Writes "currentState" as a level script or the editor does.
    void writeState(const char* name) {
        const Symbol value(name);
        const PropertyBase* property = PropertyManager::instance().findProperty("CreatureBrain", "currentState");
        // A fatal failure in a helper leaves the helper alone, not the test that called it.
        ASSERT_NE(property, nullptr);
        property->set(brain, &value);
    }

    Node* node = nullptr;
    CreatureBrain* brain = nullptr;
    std::vector<std::string> trace;
};

TEST_F(CreatureBrainTest, StartsInRoutineTaggedAsACreatureAndStaysThereAlone) {
    brain = attach<CreatureBrain>(node, CreatureBrain::Def());
    EXPECT_EQ(state(), "routine");
    EXPECT_EQ(trace, std::vector<std::string>{"enterRoutine"});
    EXPECT_TRUE(node->hasAnyTag(NodeUtils::tagBit(FixedSymbol("creature"))));
    // The inverted mask covers every tag bit but "creature", so one stray tag fails the check.
    EXPECT_FALSE(node->hasAnyTag(~NodeUtils::tagBit(FixedSymbol("creature")))) << "that tag only";
    run(1.0);
    EXPECT_EQ(state(), "routine");
    // The count proves that "routine" was not left and entered again during that second, which the
    // state name alone would not show.
    EXPECT_EQ(trace.size(), 1u);
    for (const char* name : {"routine", "alarm", "accomplished"}) EXPECT_NE(brain->getState(name), nullptr) << name;
}

TEST_F(CreatureBrainTest, TheStateChangesByNameAndIgnoresUnknownNames) {
    brain = attach<CreatureBrain>(node, CreatureBrain::Def());
    trace.clear();
    writeState("accomplished");
    // No step has run since the write, so both events must be sent within it, the exit first.
    EXPECT_EQ(trace, (std::vector<std::string>{"exitRoutine", "enterAccomplished"}));
    EXPECT_EQ(brain->currentStateObject(), brain->getState("accomplished"));
    trace.clear();
    // "Routine" differs from a real state by its capital alone, so names are matched by case. The
    // empty trace below shows that a refused name doesn't even leave the current state.
    for (const char* name : {"panic", "", "Routine"}) writeState(name);
    EXPECT_EQ(state(), "accomplished");
    EXPECT_TRUE(trace.empty());

    CreatureBrain::Def written;
    // The Def receives the state the brain is in now, not the one it started in.
    brain->writeDef(&written);
    EXPECT_EQ(std::string(written.currentState.c_str()), "accomplished");
}

TEST_F(CreatureBrainTest, AStateAddedBeforeTheStartIsReachedByATransitionAndByName) {
    // Loaded, not yet started: another component extends it at its set-up.
    brain = static_cast<CreatureBrain*>(node->addComponent(CreatureBrain::s_componentType.id, nullptr));
    const CreatureBrain::Def def;
    brain->readDef(&def, true);
    // Made on the heap, because the brain keeps the state once addState has accepted it.
    auto* follow = new State("follow", true, node);
    ASSERT_TRUE(brain->addState("follow", follow));
    EXPECT_EQ(brain->getState("follow"), follow);
    State* routine = brain->getState("routine");
    routine->addTransition(new EventTransition(follow, node, "goFollow"));
    follow->addTransition(new EventTransition(routine, node, "goHome"));
    // This starts the brain, so the state and its transitions have to be in place before it.
    node->raiseComponentStage(brain);
    ASSERT_EQ(state(), "routine");

    trace.clear();
    EventManager::instance().send(node, "goFollow", nullptr);
    // The event alone doesn't change the state; the transition is taken in this step.
    step();
    EXPECT_EQ(state(), "follow");
    EXPECT_EQ(trace, (std::vector<std::string>{"exitRoutine", "enterFollow"}));
    // Goes by way of "alarm", because writing "follow" while already in it would prove nothing.
    writeState("alarm");
    writeState("follow");
    EXPECT_EQ(state(), "follow");

    // A second state of a name already taken stays the caller's.
    State duplicate("alarm", false, nullptr);
    EXPECT_FALSE(brain->addState("alarm", &duplicate));
}

TEST_F(CreatureBrainTest, AnInactiveBrainKeepsItsStateUntilItIsActiveAgain) {
    brain = attach<CreatureBrain>(node, CreatureBrain::Def());
    State* routine = brain->getState("routine");
    routine->addTransition(new EventTransition(brain->getState("alarm"), node, "alarmed"));
    brain->setActive(false);
    // The event arrives while the brain is inactive. It is neither acted on during the half second
    // nor lost, as the first step after reactivation takes the transition.
    EventManager::instance().send(node, "alarmed", nullptr);
    run(0.5);
    EXPECT_EQ(state(), "routine");
    // As the fire's burn effect gives the control back.
    bool on = true;
    // The value is passed by address, so it needs a variable of exactly the property's type.
    ASSERT_TRUE(node->setComponentProperty("CreatureBrain", "active", &on));
    step();
    EXPECT_EQ(state(), "alarm");
}

} // namespace
