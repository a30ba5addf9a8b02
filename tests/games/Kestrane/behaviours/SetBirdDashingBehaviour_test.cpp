// A bird creature's dash at its intruder: the reach, the one-step pulse,
// the pause between dashes, the water, and the dash target while the dash
// lasts.
#include <cstdlib>
#include "../bird/BirdBodyTestSupport.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/behaviours/SetBirdDashingBehaviour.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "core/stateMachine/StateMachine.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Sets a bird and an intruder into one scene and checks when the behaviour raises the pilot's dash
// flag and which target the dash gets. dasher() builds the bird first, then the intruder, shows it
// to the world view and switches the brain to "alarm" last, so the behaviour becomes active with
// its intruder in sight. Tests then take single steps with dashStep(), or run whole frames where
// the pause timer or the flight matters. The member pointers belong to the bird built last and are
// stale once the nodes are destroyed.
class SetBirdDashingTest : public BirdBodyFixture {
protected:
    // A dashing bird at (0, 50) with a straight flight, an engine brain in
    // "alarm", a world view that sees the intruder at `intruderAt`, and the
    // behaviour bound to "alarm".
    BodyBird dasher(V2f intruderAt, V2f pauses = V2f(1.0f, 1.0f)) {
        std::srand(116);
        BirdBodyParts parts;
        parts.dash = true;
        // Runs inside bird() below, so the member pointers are filled when that call returns. The
        // pauses are captured by value.
        parts.extras = [this, pauses](Node* node, std::vector<Component*>& made) {
            FlyToPosition::Def straight;
            // With both off, the flight heads straight for its target and needs no router or path
            // finder in the scene.
            straight.useRouter = straight.usePathFinder = false;
            fly = part<FlyToPosition>(node, straight, made);
            view = part<WorldView>(node, WorldView::Def(), made);
            brain = part<Brain>(node, Brain::Def(), made);
            SetBirdDashingBehaviour::Def def;
            def.state = Symbol("alarm");
            def.dashPauseRange = pauses;
            behaviour = part<SetBirdDashingBehaviour>(node, def, made);
        };
        // Whatever building the bird logs is swallowed here. To see a message from the set-up,
        // take out the capture.
        testing::internal::CaptureStderr();
        BodyBird b = bird(parts);
        testing::internal::GetCapturedStderr();
        intruder = makeBody("intruder", intruderAt)->getNode();
        view->setIntruder(intruder, nullptr);
        view->setIntruderVisible(true);
        brain->setState(Symbol("alarm"));
        return b;
    }
    // One step of the behaviour alone: no time passes, so the pause timer stands still between two
    // calls.
    void dashStep() { behaviour->update(UpdatePhase::FixedMotion); }
    // Frames with their task passes until the predicate holds.
    bool ticksUntil(const std::function<bool()>& done, int frames) {
        // The predicate is asked before each frame and once more after the last, so a condition
        // that already holds costs no frame.
        for (int i = 0; i < frames && !done(); ++i) tick();
        return done();
    }

    FlyToPosition* fly = nullptr;
    WorldView* view = nullptr;
    Brain* brain = nullptr;
    SetBirdDashingBehaviour* behaviour = nullptr;
    Node* intruder = nullptr;
};

TEST_F(SetBirdDashingTest, ADashStartsOnlyStrictlyWithinReachOnceThePauseIsOver) {
    struct Row {
        const char* name;
        V2f intruderAt;
        bool allowed, underwater;
        bool dashes;
    } rows[] = {
        {"exactly at maxDistance", V2f(10.0f, 50.0f), true, false, false},
        {"just inside", V2f(9.99f, 50.0f), true, false, true},
        {"pause not over", V2f(5.0f, 50.0f), false, false, false},
        {"under water", V2f(5.0f, 50.0f), true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyBird b = dasher(row.intruderAt);
        ASSERT_TRUE(behaviour->isActive());
        // Set by hand, because a new bird is still in its first pause and could not dash in any
        // row.
        behaviour->setDashAllowed(row.allowed);
        if (row.underwater) b.node->addTags(GameTag::underwater, false);
        // canDash() covers the pause and the water but not the reach: in the first row it is true,
        // yet 10 away is not strictly within reach and no dash follows.
        EXPECT_EQ(behaviour->canDash(), row.allowed && !row.underwater);
        dashStep();
        EXPECT_EQ(b.pilot->isDashing, row.dashes);
        if (row.dashes) {
            // Starting a dash uses up the permission, which is why the next step can end the pulse
            // without starting another.
            EXPECT_FALSE(behaviour->dashAllowed);
            dashStep();
            EXPECT_FALSE(b.pilot->isDashing) << "a pulse of one step";
        }
        Node::destroyAll();
    }

    // No intruder: never.
    BodyBird b = dasher(V2f(1.0f, 50.0f));
    view->setIntruder(nullptr, nullptr);
    // Allowed and active, so the missing intruder is the one thing left to hold the dash back.
    behaviour->setDashAllowed(true);
    dashStep();
    EXPECT_FALSE(b.pilot->isDashing);
}

TEST_F(SetBirdDashingTest, ThePauseRunsFromSetUpAndFromEachStartAlsoWhileInactive) {
    BodyBird b = dasher(V2f(5.0f, 50.0f));
    TaskManager& tasks = TaskManager::instance();
    EXPECT_FALSE(behaviour->dashAllowed) << "the first dash one pause after set-up";
    EXPECT_TRUE(tasks.isScheduled(behaviour->dashPauseTask()));
    EXPECT_NEAR(tasks.timeLeft(behaviour->dashPauseTask()), 1.0f, 1e-4f);
    brain->setState(Symbol("routine"));
    ASSERT_FALSE(behaviour->isActive());
    const f32 start = engine.currentTime();
    // Up to 120 frames, well above the one-second pause, so a timer that stopped with the state
    // fails the assertion below instead of looping on.
    for (int i = 0; i < 120 && !behaviour->dashAllowed; ++i) tick();
    ASSERT_TRUE(behaviour->dashAllowed) << "the pause ran while inactive";
    EXPECT_GE(engine.currentTime() - start, 1.0f - 1e-4f);

    brain->setState(Symbol("alarm"));
    dashStep();
    ASSERT_TRUE(b.pilot->isDashing);
    EXPECT_NEAR(tasks.timeLeft(behaviour->dashPauseTask()), 1.0f, 1e-4f) << "counted from the start";
    // The pulse ends here although almost the whole new pause is still to run: the flag and the
    // timer do not wait for each other.
    dashStep();
    EXPECT_FALSE(b.pilot->isDashing);
}

TEST_F(SetBirdDashingTest, DuringADashTheTargetFollowsTheNavigationUntilTheIntruderChanges) {
    BodyBird b = dasher(V2f(5.0f, 50.0f));
    fly->navigateTo(V2f(8.0f, 55.0f));
    // An intruder change outside the dash counts for nothing.
    EventManager::instance().send(b.node, "intruderChanged", nullptr);
    EXPECT_FALSE(behaviour->intruderChangedDuringDash);
    // The machine is put into "dash" directly, without a pulse from the behaviour, since what
    // counts here is the state the body is in.
    b.machine->stateMachine()->changeState(Symbol("dash"));
    ASSERT_TRUE(b.machine->isInState(Symbol("dash")));
    dashStep();
    EXPECT_EQ(b.dash->dashTarget, V2f(8.0f, 55.0f));
    // The same event as before, now inside the dash, sets the flag. From then on the step stops
    // copying the navigation target, so (-8, 45) does not replace (8, 55).
    EventManager::instance().send(b.node, "intruderChanged", nullptr);
    EXPECT_TRUE(behaviour->intruderChangedDuringDash);
    fly->navigateTo(V2f(-8.0f, 45.0f));
    dashStep();
    EXPECT_EQ(b.dash->dashTarget, V2f(8.0f, 55.0f)) << "the running dash keeps its target";
}

TEST_F(SetBirdDashingTest, TheRealBirdDashesTowardTheNavigationTarget) {
    BodyBird b = dasher(V2f(6.0f, 50.0f));
    // Fast to the right (a slow bird flutters, whose own transitions come
    // first); the navigation's target lies behind it.
    fly->applyActive(false);
    // The flight is inactive but still holds a target, which the behaviour can read while the test
    // steers the bird itself.
    fly->navigateTo(V2f(-30.0f, 50.0f));
    behaviour->setDashAllowed(true);
    b.steer(V2f(1.0f, 0.0f));
    b.body->setVelocity(V2f(100.0f, 0.0f));
    ASSERT_TRUE(ticksUntil([&] { return b.machine->isInState(Symbol("dash")); }, 60)) << b.state();
    // The bird starts at 100 to the right, towards the intruder's side, so a clear speed to the
    // left shows that the dash went for the navigation target.
    ASSERT_TRUE(ticksUntil([&] { return b.velocity().x < -5.0f; }, 120)) << b.state();
    EXPECT_EQ(b.dash->dashTarget, V2f(-30.0f, 50.0f));
}

} // namespace
} // namespace KestraneTest
