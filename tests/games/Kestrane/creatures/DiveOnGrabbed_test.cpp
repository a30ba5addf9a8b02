// The held fish's zig-zag dive on a real world with real water volumes:
// where its targets lie, their lift out of obstacles, the depth checks and
// their bounded retries, timed and contact turns, the flip threshold while
// it zig-zags, the rise after the release, and a player that goes while it
// holds the fish.
#include <cmath>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "FishTestSupport.h"
#include "../../../components/ai/PathGridTestSupport.h"
#include "Kestrane/creatures/DiveOnGrabbed.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/Pathfinder.h"
#include "core/actions/ActionManager.h"

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::DiveOnGrabbed;

namespace {

// Builds a complete fish in a pool, switches its brain to the zigZag state as if it had been
// grabbed, and checks the targets and turns that DiveOnGrabbed then chooses. The brain's state
// switches the dive and the flight on, the dive picks a target from the pilot's heading, the water
// depth and the collision grid, and turns come from direct calls, a timed task or contacts. Most
// checks compare the target or the direction sign before and after such a turn. A target still at
// (0, 0) means that none was ever accepted.
constexpr f32 diveTestSin20 = 0.34202015f;
// Sine and cosine of 20 degrees, the slope on which the targets are expected: a target at distance
// 10 lies 9.40 to the side and 3.42 below the fish.
constexpr f32 diveTestCos20 = 0.9396926f;

// Keeps the collision grid next to the fish, since the finder works on a grid that it doesn't get
// as an object but looks up again on each call of setCollisionGrid.
class DiveOnGrabbedTest : public FishFixture {
protected:
    void TearDown() override {
        // As a member the grid would otherwise live on until the fixture is destroyed, after the
        // base has already torn down its world.
        grid.reset();
        FishFixture::TearDown();
    }
    // The pointers don't own anything. After Node::destroyAll they dangle, so the looping tests
    // build a new fish in each pass.
    struct HeldFish {
        Node* node = nullptr;
        Box2dBody* body = nullptr;
        TulvarGames::Pilot* pilot = nullptr;
        TulvarGames::CreatureBrain* brain = nullptr;
        TulvarGames::FishMovement* movement = nullptr;
        TulvarGames::FlyToPosition* fly = nullptr;
        Pathfinder* finder = nullptr;
        TulvarGames::Buoyancy* buoyancy = nullptr;
        DiveOnGrabbed* dive = nullptr;
        const char* state() const { return brain->currentStateName().c_str(); }
    };
    // A fish at the position, in a pool whose surface lies at `surface`
    // and that is `depth` deep; every cell is passable.
    HeldFish heldFish(V2f at, f32 surface, f32 depth, DiveOnGrabbed::Def def = DiveOnGrabbed::Def()) {
        // The pool is given by centre and half size: surface 0 and depth 100 make a centre at y
        // -50 and a half height of 50, so the water reaches from 0 down to -100.
        TulvarGames::Water* water = pool(V2f(0.0f, surface - depth / 2.0f), V2f(60.0f, depth / 2.0f));
        HeldFish f;
        f.body = makeBody("fish", at, V2f(0.5f, 0.25f));
        // Box2D doesn't simulate sleeping bodies, so a fish hanging still could otherwise drop out
        // of the step.
        f.body->setAllowSleep(false);
        f.node = f.body->getNode();
        std::vector<Component*> added;
        TulvarGames::Pilot::Def pilot;
        pilot.enabled = true;
        f.pilot = fishAdd<TulvarGames::Pilot>(f.node, pilot, added);
        f.brain = fishAdd<TulvarGames::CreatureBrain>(f.node, TulvarGames::CreatureBrain::Def(), added);
        f.movement = fishAdd<TulvarGames::FishMovement>(f.node, TulvarGames::FishMovement::Def(), added);
        f.fly = fishAdd<TulvarGames::FlyToPosition>(f.node, TulvarGames::FlyToPosition::Def(), added);
        f.finder = fishAdd<Pathfinder>(f.node, Pathfinder::Def(), added);
        f.buoyancy = fishAdd<TulvarGames::Buoyancy>(f.node, TulvarGames::Buoyancy::Def(), added);
        f.dive = fishAdd<DiveOnGrabbed>(f.node, def, added);
        // Each stage runs through all the components before the next one begins, so in a later
        // stage a component can count on its siblings having passed the earlier one.
        for (u32 stage = 2; stage <= 4; ++stage)
            for (Component* component : added) component->setInitStage(stage);
        openCells(f, -200, 200);
        // Called directly, so the buoyancy knows its water and the depth checks have a surface
        // before the first physics step.
        f.buoyancy->onWaterEntered(water);
        return f;
    }
    // A real collision grid of unit cells over x -80 … 81 and y -200 …
    // 201, solid below fromY, open above.
    void openCells(HeldFish& f, i32 fromY, i32 toY) {
        grid.reset();
        grid = std::make_unique<PathGridWorld>(
            V4f(-80.0f, -200.0f, 161.0f, static_cast<f32>(toY + 1 + 200)));
        // Rows count from y = -200, so fromY = -44 blocks the rows 0 to 155, whose top edge is y =
        // -44. With fromY = -200 nothing is blocked.
        if (fromY > -200) grid->block(0, 0, 160, fromY + 200 - 1);
        grid->build();
        // The grid before this one is gone, so the finder has to look it up anew after the build.
        f.finder->setCollisionGrid(Symbol());
    }
    // No grid in the level: nothing is passable.
    void noGrid(HeldFish& f) {
        grid.reset();
        f.finder->setCollisionGrid(Symbol());
    }
    std::unique_ptr<PathGridWorld> grid;
    // The target as distance ahead and height below the fish.
    static void expectTargetAhead(const HeldFish& f, f32 lift = 0.0f) {
        const V2f offset = f.dive->target() - f.node->position();
        const f32 d = std::fabs(offset.x) / diveTestCos20;
        EXPECT_GT(offset.x * static_cast<f32>(f.dive->directionSign()), 0.0f) << "on its side";
        EXPECT_GE(d, 5.0f - 1e-3f);
        EXPECT_LE(d, 10.0f + 1e-3f);
        EXPECT_NEAR(offset.y, lift - d * diveTestSin20, 1e-3f);
    }
};

TEST_F(DiveOnGrabbedTest, TargetsLieAheadAndBelowOnAlternatingSides) {
    HeldFish f = heldFish(V2f(0.0f, -30.0f), 0.0f, 100.0f);
    // The heading has to be set before the state changes, because entering zigZag takes the first
    // side from it.
    f.pilot->setDirection(V2f(-1.0f, 0.0f));
    f.brain->setCurrentStateName(Symbol("zigZag"));
    ASSERT_STREQ(f.state(), "zigZag");
    EXPECT_TRUE(f.dive->active());
    EXPECT_TRUE(f.fly->active());
    EXPECT_EQ(f.dive->directionSign(), -1) << "on in its own heading first";
    expectTargetAhead(f);
    // The dive raises just the live threshold, and the saved one keeps the value to return to.
    EXPECT_FLOAT_EQ(f.movement->flipThreshold(), 5.0f);
    EXPECT_FLOAT_EQ(f.movement->savedFlipThreshold(), 0.2f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const int before = f.dive->directionSign();
        // A forced turn ignores the 0.2 s lock, so six of them can follow each other without any
        // time passing.
        f.dive->turn(true);
        EXPECT_EQ(f.dive->directionSign(), -before);
        expectTargetAhead(f);
    }
    // No step has run since the last turn, so what is left is the whole pause drawn for the next
    // one.
    const f32 due = TaskManager::instance().timeLeft(f.dive->turnTask());
    EXPECT_GE(due, 3.0f - 1e-3f);
    EXPECT_LE(due, 5.0f);
}

TEST_F(DiveOnGrabbedTest, ATargetInAnObstacleRisesUntilFreeThenOnceMore) {
    // With the surface at 100 even the lifted target is more than 130 deep, so the depth checks
    // can't interfere with the lifts.
    HeldFish f = heldFish(V2f(0.0f, -50.0f), 100.0f, 200.0f);
    // Solid below y = -44; on the real grid the target counts as free from
    // y = -45 up (its surrounding cells are tested too).
    openCells(f, -44, 200);
    f.brain->setCurrentStateName(Symbol("zigZag"));
    // From 1.7 to 3.4 below the fish, two lifts of 6 to be free, one more.
    expectTargetAhead(f, 18.0f);
}

// None of the three scenes can yield a target, so entering the state and turning must both come to
// an end by themselves and leave the target as it was.
TEST_F(DiveOnGrabbedTest, LiftsAndRetriesEndWithTheCurrentTarget) {
    struct Case {
        const char* what;
        V2f at;
        f32 surface;
        f32 groundBuffer;
        bool grid;
    } cases[] = {{"too shallow for any target", V2f(0.0f, -1.0f), 0.0f, 6.0f, true},
                 {"no lift without a grid", V2f(0.0f, -30.0f), 0.0f, 0.0f, false},
                 {"no grid at all", V2f(0.0f, -30.0f), 0.0f, 6.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        EventManager::instance().clear();
        DiveOnGrabbed::Def def;
        def.groundBuffer = c.groundBuffer;
        HeldFish f = heldFish(c.at, c.surface, 100.0f, def);
        if (!c.grid) noGrid(f);
        const int sign = f.dive->directionSign();
        f.brain->setCurrentStateName(Symbol("zigZag"));
        ASSERT_STREQ(f.state(), "zigZag");
        EXPECT_EQ(f.dive->target(), V2f(0.0f, 0.0f)) << "no target was given";
        if (c.grid) {
            EXPECT_EQ(f.dive->directionSign(), -sign) << "one try on the other side";
        }
        f.dive->turn(false);
        EXPECT_EQ(f.dive->target(), V2f(0.0f, 0.0f));
    }
}

TEST_F(DiveOnGrabbedTest, TheDepthChecksTurnTheFishBeforeAndAfterItDivedDeepEnough) {
    DiveOnGrabbed::Def def;
    // Without a downward angle the target lies at the fish's own height, so the height of the fish
    // alone decides each depth check.
    def.lookDownAngle = 0.0f;
    // Surface 0, 40 deep: the buoyancy depth is 15, half the water 20.
    HeldFish f = heldFish(V2f(0.0f, -12.0f), 0.0f, 40.0f, def);
    f.brain->setCurrentStateName(Symbol("zigZag"));
    EXPECT_EQ(f.dive->target(), V2f(0.0f, 0.0f)) << "12 below is above the buoyancy depth";
    f.body->teleport(V2f(0.0f, -17.0f));
    // Forced, since no time has passed since the state was entered and the lock could swallow an
    // unforced turn.
    f.dive->turn(true);
    EXPECT_NEAR(f.dive->target().y, -17.0f, 1e-4f) << "17 below is deep enough before the dive";
    f.body->teleport(V2f(0.0f, -25.0f));
    // These steps at a depth of 25, below half the water, let the dive record that it was deep
    // enough. The record survives the teleport back up, which moves the limit from 15 to 20.
    fishSteps(3);
    ASSERT_STREQ(f.state(), "zigZag");
    EXPECT_TRUE(f.dive->deepEnough());
    f.body->teleport(V2f(0.0f, -17.0f));
    const V2f kept = f.dive->target();
    f.dive->turn(true);
    EXPECT_EQ(f.dive->target(), kept) << "after the dive, above half the depth is too shallow";
}

TEST_F(DiveOnGrabbedTest, TimedTurnsComeAfterTheirPauseAndUnforcedTurnsNotTwiceIn02Seconds) {
    for (V2f pause : {V2f(3.0f, 5.0f), V2f(0.2f, 1.0f)}) {
        SCOPED_TRACE(pause.x);
        Node::destroyAll();
        EventManager::instance().clear();
        DiveOnGrabbed::Def def;
        def.turnAroundPause = pause;
        HeldFish f = heldFish(V2f(0.0f, -30.0f), 0.0f, 100.0f, def);
        f.brain->setCurrentStateName(Symbol("zigZag"));
        // The pause of 0.2 to 1 schedules no turn although its upper end is a full second, so the
        // lower end matters here.
        EXPECT_EQ(TaskManager::instance().isScheduled(f.dive->turnTask()), pause.x > 0.3f);
    }
    // The last fish: two unforced turns in a row, then one 0.25 s later.
    Node* node = Node::find(Symbol("fish"));
    ASSERT_NE(node, nullptr);
    DiveOnGrabbed* dive = node->getComponent<DiveOnGrabbed>();
    const int sign = dive->directionSign();
    dive->turn(false);
    EXPECT_EQ(dive->directionSign(), -sign);
    dive->turn(false);
    EXPECT_EQ(dive->directionSign(), -sign) << "within 0.2 s nothing";
    fishRun(0.25);
    dive->turn(false);
    EXPECT_EQ(dive->directionSign(), sign);
}

TEST_F(DiveOnGrabbedTest, ContactsBelowGiveANewTargetAndHeadOnOnesTurnButNotWaterOrGrabbers) {
    struct Case {
        const char* what;
        V2f at;
        V2f half;
        int sign;  // +1 same side, -1 turned
        // The fish reaches 0.5 to the side and 0.25 down. The ground's top at -30.2 overlaps its
        // belly at -30.25, and a wall's near edge at 0.4 overlaps its nose at 0.5, so one step is
        // enough for a contact.
        bool newTarget;
    } cases[] = {{"ground", V2f(0.0f, -30.6f), V2f(5.0f, 0.4f), 1, true},
                 {"wall ahead", V2f(0.8f, -30.0f), V2f(0.4f, 3.0f), -1, true},
                 {"grabber ahead", V2f(0.8f, -30.0f), V2f(0.4f, 3.0f), 1, false},
                 {"water ahead", V2f(0.8f, -30.0f), V2f(0.4f, 3.0f), 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        EventManager::instance().clear();
        DiveOnGrabbed::Def def;
        // A pause of 0 keeps timed turns out, so a changed side or target can come only from the
        // contact.
        def.turnAroundPause = V2f(0.0f, 0.0f);
        HeldFish f = heldFish(V2f(0.0f, -30.0f), 0.0f, 100.0f, def);
        f.brain->setCurrentStateName(Symbol("zigZag"));
        const int sign = f.dive->directionSign();
        const V2f first = f.dive->target();
        Box2dBody* other = box("other", c.at, c.half, b2_staticBody);
        // Copied into a string because == on two char pointers would compare addresses.
        const std::string what = c.what;
        if (what == "grabber ahead")
            other->getNode()->addComponent(static_cast<u16>(ComponentManager::typeIdOrNone(Symbol("Grabber"))), nullptr);
        if (what == "water ahead") attach<TulvarGames::Water>(other->getNode(), TulvarGames::Water::Def());
        f.body->b2body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        fishStep();
        EXPECT_EQ(f.dive->directionSign(), sign * c.sign);
        EXPECT_EQ(f.dive->target() != first, c.newTarget);
    }
}

TEST_F(DiveOnGrabbedTest, AfterTheReleaseItRisesAndTheSavedFlipThresholdComesBack) {
    HeldFish f = heldFish(V2f(0.0f, -30.0f), 0.0f, 100.0f);
    f.brain->setCurrentStateName(Symbol("zigZag"));
    ASSERT_FLOAT_EQ(f.movement->flipThreshold(), 5.0f);
    EventManager::instance().send(f.node, "onFishReleased", nullptr);
    fishStep();
    ASSERT_STREQ(f.state(), "accomplished");
    EXPECT_FALSE(f.fly->active());
    EXPECT_TRUE(f.dive->active());
    // A pilot steering right (the flight, without a route, switched it off
    // in its last step).
    f.pilot->setEnabled(true);
    f.pilot->setDirection(V2f(1.0f, 0.0f));
    f.dive->update(UpdatePhase::FixedLogic);
    EXPECT_NEAR(f.pilot->direction().x, 0.98f, 1e-6f);
    EXPECT_NEAR(f.pilot->direction().y, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(f.movement->flipThreshold(), 5.0f) << "still sluggish until it is back";
    // The threshold comes back on the change to routine and not at the release itself.
    f.brain->setCurrentStateName(Symbol("routine"));
    EXPECT_FLOAT_EQ(f.movement->flipThreshold(), 0.2f);
    EXPECT_FALSE(f.dive->active());
    f.dive->setActive(true);
    EXPECT_FALSE(f.dive->active()) << "no activity in routine";
}

TEST_F(DiveOnGrabbedTest, APlayerThatGoesWhileHoldingTheFishReleasesIt) {
    Node* player = Node::create("thePlayer", Symbol());
    TulvarGames::Pilot::Def pilotDef;
    pilotDef.enabled = true;
    pilotDef.isGrabbing = true;
    auto* playerPilot = attach<TulvarGames::Pilot>(player, pilotDef);
    ASSERT_TRUE(playerPilot->isGrabbing());
    // The dive looks the player up by its name, so the node must be findable before the fish is
    // held.
    refreshPaths(player);
    ASSERT_EQ(Node::find(Symbol("thePlayer")), player);
    HeldFish f = heldFish(V2f(0.0f, -30.0f), 0.0f, 100.0f);
    EXPECT_FALSE(f.dive->playerReleased());
    f.brain->setCurrentStateName(Symbol("zigZag"));
    fishSteps(3);
    EXPECT_STREQ(f.state(), "zigZag") << "held";
    // The grabbing flag was never cleared; the release follows from the missing node alone.
    Node::destroy(player, false);
    ASSERT_EQ(Node::find(Symbol("thePlayer")), nullptr);
    fishSteps(3);
    EXPECT_STREQ(f.state(), "accomplished") << "a player that has gone holds nothing";
}

} // namespace
