// The rider attacker on a real dashing bird with a creature brain, a
// FlyToPosition and a CatchTarget: the one-step dash request that the
// bird state machine takes up, the pause, and the retargets it makes or
// leaves out.
#include <cstdlib>
#include "FlightTestSupport.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CatchTarget.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/RiderAttacker.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class RiderAttackerTest : public CreatureFlightFixture {
protected:
    // A dashing bird at (0, 50) attacking "prey" (a body at `preyAt`).
    BodyBird attacker(const RiderAttacker::Def& def, V2f preyAt = V2f(0.6f, 50.0f)) {
        Box2dBody* prey = makeBody("prey", preyAt);
        prey->setSavedGravityScale(0.0f);
        makeBody("other", V2f(0.0f, 80.0f))->setSavedGravityScale(0.0f);
        BirdBodyParts parts;
        parts.dash = true;
        FlyToPosition* fly = nullptr;
        BodyBird b = flyingBird(straightFlight(), fly, parts, [&](Node* node, std::vector<Component*>& made) {
            brain = part<CreatureBrain>(node, CreatureBrain::Def(), made);
            catcher = part<CatchTarget>(node, CatchTarget::Def(), made);
            rider = part<RiderAttacker>(node, def, made);
        });
        // In flight under the pilot, as a chasing bird is; a slow bird
        // flutters.
        b.steer(V2f(1.0f, 0.0f));
        oneStep();
        return b;
    }
    static RiderAttacker::Def pausing(V2f pause, bool randomize = false) {
        RiderAttacker::Def def;
        def.target = Symbol("prey");
        def.dashPauseRange = pause;
        def.randomizeTarget = randomize;
        return def;
    }
    void enter(const char* state) const { brain->setCurrentStateName(Symbol(state)); }

    CreatureBrain* brain = nullptr;
    CatchTarget* catcher = nullptr;
    RiderAttacker* rider = nullptr;
};

TEST_F(RiderAttackerTest, TheDashRequestLastsOneStepAndTheBirdDashesAtTheTarget) {
    BodyBird b = attacker(pausing(V2f(5.0f, 5.0f)));
    enter("alarm");
    EXPECT_EQ(Symbol("prey"), catcher->target());
    EXPECT_EQ(0.0f, b.node->getComponent<FlyToPosition>()->targetReachedDistance());
    oneStep();
    EXPECT_TRUE(b.pilot->isDashing);
    EXPECT_FALSE(rider->readyToDash());
    // The unit offset to the prey (the bird drifted a little while it
    // settled into flight).
    const V2f direction = b.pilot->direction();
    EXPECT_NEAR(1.0f, direction.x * direction.x + direction.y * direction.y, 1e-4f);
    EXPECT_GT(direction.x, 0.99f);
    EXPECT_TRUE(b.machine->isInState(Symbol("dash")));
    // While building up the catcher lets go; the flag is down again.
    EXPECT_EQ(Symbol(), catcher->target());
    oneStep();
    EXPECT_FALSE(b.pilot->isDashing);
}

TEST_F(RiderAttackerTest, NoNewDashWhileStillInTheDashState) {
    BodyBird b = attacker(pausing(V2f(0.0f, 0.0f)));
    enter("alarm");
    oneStep();
    ASSERT_TRUE(b.machine->isInState(Symbol("dash")));
    tick();
    ASSERT_TRUE(rider->readyToDash());
    // Ready and in reach again, but the dash is not over.
    catcher->setTarget(Symbol("prey"));
    oneStep();
    if (b.machine->isInState(Symbol("dash"))) {
        EXPECT_FALSE(b.pilot->isDashing);
        EXPECT_TRUE(rider->readyToDash());
    }
}

TEST_F(RiderAttackerTest, APauseEndingOutsideAlarmLeavesTheBirdReady) {
    BodyBird b = attacker(pausing(V2f(0.5f, 0.5f)));
    enter("alarm");
    oneStep();
    ASSERT_FALSE(rider->readyToDash());
    enter("routine");
    EXPECT_EQ(Symbol(), catcher->target());
    for (int i = 0; i < 120 && !rider->readyToDash(); ++i) tick();
    EXPECT_TRUE(rider->readyToDash());
    // In routine nothing is asked of the pilot.
    b.pilot->isDashing = true;
    oneStep();
    EXPECT_TRUE(b.pilot->isDashing);
}

TEST_F(RiderAttackerTest, RetargetsOnIntruderChangesAndDashEndsOnlyWhereTheyApply) {
    struct Row {
        bool randomize;
        const char* brainState;
        const char* event;
        bool retargets;
    };
    for (const Row& row : {Row{false, "alarm", "intruderTargetChanged", true},
                           Row{true, "alarm", "intruderTargetChanged", false},
                           Row{false, "alarm", "exitDash", true}, Row{false, "routine", "exitDash", false}}) {
        SCOPED_TRACE(std::string(row.event) + " " + row.brainState);
        BodyBird b = attacker(pausing(V2f(5.0f, 5.0f), row.randomize), V2f(0.0f, 70.0f));
        enter(row.brainState);
        rider->setTarget(Symbol("other"));
        // Storing the name alone does not redirect the catcher.
        EXPECT_NE(Symbol("other"), catcher->target());
        b.send(row.event);
        EXPECT_EQ(row.retargets, catcher->target() == Symbol("other"));
        resetScene();
    }
}

} // namespace
} // namespace KestraneTest
