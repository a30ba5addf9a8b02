// A creature's pace per brain state: the flight's speed factor and reach
// distance, and a mammal's walk speed, overridden while a state lasts and
// restored from the saved values when it ends.
#include <cmath>
#include <limits>
#include "../creatures/FlightTestSupport.h"
#include "GrabbingCreatureSupport.h"
#include "Kestrane/behaviours/MovementConfigurationBehaviours.h"
#include "Kestrane/behaviours/RandomFlightBehaviours.h"
#include "Kestrane/creatures/MammalMovement.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Any ordered comparison with NaN is false. A behaviour that overrides only on "not below zero"
// must therefore test for `>= 0`; the negated test `!(x < 0)` would let NaN through.
constexpr f32 configureNaN = std::numeric_limits<f32>::quiet_NaN();

// The tests keep three kinds of value apart: the saved one, a current one changed by somebody
// else, and the configured one. Each gets its own number, so a check shows which of them is in
// force.
class MovementConfigurationTest : public CreatureFlightFixture {
protected:
    // A flying bird with saved speed factor 1.5 and reach distance 2, a
    // test-switched brain, and what `more` adds.
    BodyBird configuredBird(std::function<void(Node*, std::vector<Component*>&)> more) {
        FlyToPosition::Def flight = straightFlight();
        flight.speedFactor = 1.5f;
        flight.targetReachedDistance = 2.0f;
        // Whatever building the bird logs is swallowed. gtest allows one stderr capture at a time,
        // so it has to end here before a test can start its own.
        testing::internal::CaptureStderr();
        // The call sets `fly`, and the lambda sets `brain`, so both members belong to the bird
        // built last.
        BodyBird b = flyingBird(flight, fly, BirdBodyParts(), [&](Node* node, std::vector<Component*>& made) {
            brain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
            if (more) more(node, made);
        });
        testing::internal::GetCapturedStderr();
        return b;
    }
    static ConfigureFlyToPositionBehaviour::Def flightIn(const char* state, f32 speed, f32 reach) {
        ConfigureFlyToPositionBehaviour::Def def;
        def.state = Symbol(state);
        def.speed = speed;
        def.targetReachedDistance = reach;
        return def;
    }
    // A plain node with a mammal movement of saved walk speed 8, a brain
    // and a configure behaviour in "alarm".
    ConfigureMammalMovementBehaviour* mammal(f32 walkSpeed, Node*& node, MammalMovement*& movement) {
        node = Node::create("mammal", Symbol());
        std::vector<Component*> made;
        brain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
        movement = part<MammalMovement>(node, MammalMovement::Def(), made);
        ConfigureMammalMovementBehaviour::Def def;
        def.state = Symbol("alarm");
        def.walkSpeed = walkSpeed;
        auto* configure = part<ConfigureMammalMovementBehaviour>(node, def, made);
        testing::internal::CaptureStderr();
        // The stages are the outer loop: every component finishes stage 2 before any starts stage
        // 3. Swapping the loops would start one component fully before its neighbours.
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
        testing::internal::GetCapturedStderr();
        const f32 saved = 8.0f;
        // Writing the property sets the saved speed that leaving restores, whereas `setWalkSpeed`
        // changes only the current one. Reading the property gives the current speed.
        EXPECT_TRUE(node->setComponentProperty("MammalMovement", "walkSpeed", &saved));
        return configure;
    }
    static f32 walkSpeedOf(Node* node) {
        // No row expects -100, so a read that leaves the variable alone cannot pass for a speed.
        f32 speed = -100.0f;
        EXPECT_TRUE(node->getComponentProperty("MammalMovement", "walkSpeed", &speed));
        return speed;
    }

    FlyToPosition* fly = nullptr;
    TestSwitchedBrain* brain = nullptr;
};

TEST_F(MovementConfigurationTest, TheFlightIsOverriddenByValuesNotBelowZeroAndAlwaysRestored) {
    // Speed and reach are decided separately: with NaN and 7 the speed stays at the current 3
    // while the reach becomes 7. Zero is a valid override, not a sign for "unset".
    struct Row {
        f32 speed, reach, speedWhile, reachWhile;
    } rows[] = {
        {-1.0f, -1.0f, 3.0f, 4.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        {-0.5f, configureNaN, 3.0f, 4.0f},
        {configureNaN, 7.0f, 3.0f, 7.0f},
        {2.5f, -0.5f, 2.5f, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " " << row.reach);
        BodyBird b = configuredBird([&](Node* node, std::vector<Component*>& made) {
            part<ConfigureFlyToPositionBehaviour>(node, flightIn("alarm", row.speed, row.reach), made);
        });
        // Current values that another component changed before.
        fly->setSpeedFactor(3.0f);
        fly->setTargetReachedDistance(4.0f);
        brain->setState(Symbol("alarm"));
        EXPECT_EQ(fly->speedFactor(), row.speedWhile);
        EXPECT_EQ(fly->targetReachedDistance(), row.reachWhile);
        // Overriding must leave the saved pair alone, since it is the source for the restore.
        EXPECT_EQ(fly->savedSpeedFactor(), 1.5f);
        EXPECT_EQ(fly->savedTargetReachedDistance(), 2.0f);
        brain->setState(Symbol("routine"));
        // Leaving restores the saved values even where nothing was overridden: in the first row 3
        // and 4 become 1.5 and 2, not the values found on entering.
        EXPECT_EQ(fly->speedFactor(), 1.5f);
        EXPECT_EQ(fly->targetReachedDistance(), 2.0f);
        resetScene();
        (void)b;
    }
}

TEST_F(MovementConfigurationTest, TheWalkSpeedIsOverriddenByValuesNotBelowZeroAndAlwaysRestored) {
    struct Row {
        f32 walkSpeed, whileInState;
    } rows[] = {{-1.0f, 5.0f}, {0.0f, 0.0f}, {-0.5f, 5.0f}, {configureNaN, 5.0f}, {4.0f, 4.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.walkSpeed);
        Node* node = nullptr;
        MammalMovement* movement = nullptr;
        // The returned behaviour is not needed; the brain's state changes drive it.
        mammal(row.walkSpeed, node, movement);
        // Written by another component before.
        movement->setWalkSpeed(5.0f);
        brain->setState(Symbol("alarm"));
        EXPECT_EQ(walkSpeedOf(node), row.whileInState);
        brain->setState(Symbol("routine"));
        // The speed returns to the saved 8, not to the 5 that was current when the state began.
        EXPECT_EQ(walkSpeedOf(node), 8.0f);
        Node::destroyAll();
    }
}

TEST_F(MovementConfigurationTest, OfTwoStatesInARowTheFirstRestoresBeforeTheSecondOverrides) {
    // The second behaviour leaves the speed alone (-1) but sets the reach. That tells the order:
    // the speed must show the restored 1.5, and the reach must be 6. If the restore came last, the
    // reach would be 2.
    BodyBird b = configuredBird([&](Node* node, std::vector<Component*>& made) {
        part<ConfigureFlyToPositionBehaviour>(node, flightIn("alert", 3.0f, 9.0f), made);
        part<ConfigureFlyToPositionBehaviour>(node, flightIn("alarm", -1.0f, 6.0f), made);
    });
    brain->setState(Symbol("alert"));
    ASSERT_EQ(fly->speedFactor(), 3.0f);
    ASSERT_EQ(fly->targetReachedDistance(), 9.0f);
    brain->setState(Symbol("alarm"));
    EXPECT_EQ(fly->speedFactor(), 1.5f) << "the first state's leave restored it";
    EXPECT_EQ(fly->targetReachedDistance(), 6.0f) << "the second state's enter came after";
    (void)b;
}

TEST_F(MovementConfigurationTest, ARandomFlightInTheSameStateSetsItsSpeedAtItsNextTargetAndLeavingRestores) {
    // Two behaviours share the state "alarm" and write the same speed factor: the roaming one
    // wants 0.5, the configured one 3.
    BodyBird b = configuredBird([&](Node* node, std::vector<Component*>& made) {
        FlyToRandomPositionBehaviour::Def roam;
        roam.state = Symbol("alarm");
        roam.speed = 0.5f;
        part<FlyToRandomPositionBehaviour>(node, roam, made);
        part<ConfigureFlyToPositionBehaviour>(node, flightIn("alarm", 3.0f, -1.0f), made);
    });
    brain->setState(Symbol("alarm"));
    // Whichever entered last, the configured speed is in force until then.
    fly->setSpeedFactor(3.0f);
    // The event makes the roaming behaviour pick a new target, and the route to it sets its own
    // speed over the configured one.
    EventManager::instance().send(b.node, "stopMoving", fly);
    EXPECT_EQ(fly->speedFactor(), 0.5f) << "the next target's route";
    brain->setState(Symbol("routine"));
    // Roaming does not reset the speed on leaving, so the return to 1.5 is the work of the
    // configuring behaviour.
    EXPECT_EQ(fly->speedFactor(), 1.5f);
}

TEST_F(MovementConfigurationTest, WithoutTheMovementComponentNothingIsConfiguredAndItIsLoggedOnce) {
    Node* node = Node::create("bare", Symbol());
    std::vector<Component*> made;
    auto* bareBrain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
    part<ConfigureFlyToPositionBehaviour>(node, flightIn("alarm", 2.0f, 2.0f), made);
    ConfigureMammalMovementBehaviour::Def walk;
    walk.state = Symbol("alarm");
    walk.walkSpeed = 2.0f;
    part<ConfigureMammalMovementBehaviour>(node, walk, made);
    // The capture starts before the init stages, so a message counts whether it is written during
    // setup or on entering the state.
    testing::internal::CaptureStderr();
    for (u32 stage : {2u, 3u, 4u})
        for (Component* component : made) component->setInitStage(stage);
    // The state is entered twice, since a single entry could not show a message that repeats with
    // each one.
    for (int i = 0; i < 2; ++i) {
        bareBrain->setState(Symbol("alarm"));
        bareBrain->setState(Symbol("routine"));
    }
    const std::string logged = testing::internal::GetCapturedStderr();
    for (const char* line : {"ConfigureFlyToPositionBehaviour on bare: no FlyToPosition",
                             "ConfigureMammalMovementBehaviour on bare: no MammalMovement"}) {
        ASSERT_NE(logged.find(line), std::string::npos) << logged;
        // The second search starts one character past the first hit, so any further copy of the
        // line is found.
        EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once";
    }
}

} // namespace
} // namespace KestraneTest
