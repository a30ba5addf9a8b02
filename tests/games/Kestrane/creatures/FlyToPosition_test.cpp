// The flying creatures' navigation on a real bird: which legs it flies
// straight, how it turns the offset into a steering vector, when points
// count as reached, its speed-factor settings, the stun recovery, and a
// flight on the real body.
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include "FlightTestSupport.h"
#include "components/ai/PathGridTestSupport.h"
#include "components/ai/Observer.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/WorldView.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "support/DebugDrawQueue.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Drives FlyToPosition on a real bird and checks the path it chooses, the direction it hands the
// pilot, and its hard-turn flag. Some tests call navigateTo, steer or isPointReached directly
// after setting velocity, path or settings; others step the world and watch the bird arrive or
// change state. Path-finding tests also need an open grid, which the fixture owns and which must
// outlive the bird searching it. Tables that build a new bird for each row clear the scene in
// between, so pointers from one row are not valid in the next.
class FlyToPositionTest : public CreatureFlightFixture {
protected:
    static std::vector<V2f> points(const FlyToPosition* fly) {
        std::vector<V2f> out;
        for (const PathPoint& p : fly->path) out.push_back(p.position);
        return out;
    }
    // Raises the global event that ends a save, with no payload, without writing any user data.
    static void saved() { EventManager::instance().getEvent(FixedSymbol("userDataSaved"))->send(nullptr); }
    void TearDown() override {
        // Without this the grid would live on until the fixture's destructor, after the base
        // TearDown has run.
        m_openGrid.reset();
        CreatureFlightFixture::TearDown();
    }
    // A bird that flies by its Pathfinder, on an open grid of cells of 10
    // whose centres lie on the tens, the bird's start (0, 50) among them:
    // the search finds the cells between it and the target. The grid of
    // an earlier call goes.
    FlyToPosition* pathFindingBird(FlyToPosition::Def def) {
        // Overrides the false that straightFlight puts in the Def; def is a copy, so the caller's
        // stays as it was.
        def.usePathFinder = true;
        // Needed as a separate step: a plain assignment would construct the new grid while the old
        // one still existed.
        m_openGrid.reset();
        // From the corner (-45, 5), the fifth cell each way has its centre at -45 + 45 = 0 and 5 +
        // 45 = 50, the bird's start.
        m_openGrid = std::make_unique<PathGridWorld>(V4f(-45.0f, 5.0f, 120.0f, 100.0f), 10.0f);
        m_openGrid->build();
        FlyToPosition* fly = nullptr;
        flyingBird(def, fly, BirdBodyParts(), [](Node* node, std::vector<Component*>& made) {
            part<Pathfinder>(node, Pathfinder::Def(), made);
        });
        return fly;
    }

private:
    std::unique_ptr<PathGridWorld> m_openGrid;
};

// Each leg starts at (0, 50). Without an Observer, a leg has sight if it is strictly shorter than
// 40 and no solid wall with the environment bit crosses it; 2 | 32 still has that bit, 32 alone
// does not. With checkVisibility the world view's answer replaces the ray, so a wall no longer
// matters and a missing view means no sight.
TEST_F(FlyToPositionTest, ShortFreeLegsAreFlownStraightAndOthersKeepTheirPath) {
    constexpr u16 environment = 2, dynamic = 32;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Row {
        const char* name;
        V2f end;
        // A wall across the leg halfway (category 0: none).
        u16 wallCategory;
        bool wallIsSensor;
        // With an Observer whose "checkVisibility" is set (and a WorldView
        // unless `noWorldView`), and what the view sees.
        bool checkVisibility, intruderVisible, noWorldView;
        bool sight;
    } rows[] = {
        {"exactly directSightDistance", V2f(40.0f, 50.0f), 0, false, false, false, false, false},
        {"just shorter", V2f(39.99f, 50.0f), 0, false, false, false, false, true},
        {"a sensor wall", V2f(20.0f, 50.0f), environment, true, false, false, false, true},
        {"a dynamic wall", V2f(20.0f, 50.0f), dynamic, false, false, false, false, true},
        {"an environment wall", V2f(20.0f, 50.0f), environment, false, false, false, false, false},
        {"a wall in the environment and more", V2f(20.0f, 50.0f), environment | dynamic, false, false, false, false,
         false},
        {"no ray up to 0.001", V2f(0.0009f, 50.0f), environment, false, false, false, false, true},
        {"a ray above 0.001", V2f(0.002f, 50.0f), environment, false, false, false, false, false},
        {"visibility: seen behind a wall", V2f(20.0f, 50.0f), environment, false, true, true, false, true},
        {"visibility: unseen on a free leg", V2f(20.0f, 50.0f), 0, false, true, false, false, false},
        {"visibility without a world view", V2f(20.0f, 50.0f), 0, false, true, true, true, false},
        {"an end that is no number", V2f(nan, 50.0f), 0, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FlyToPosition::Def def = straightFlight();
        def.directSightDistance = 40.0f;
        FlyToPosition* fly = nullptr;
        WorldView* view = nullptr;
        // The view is made before the Observer. The intruder is set only after flyingBird returns,
        // when the whole bird exists.
        flyingBird(def, fly, BirdBodyParts(), [&row, &view](Node* node, std::vector<Component*>& made) {
            if (!row.checkVisibility) return;
            if (!row.noWorldView) view = part<WorldView>(node, WorldView::Def(), made);
            Observer::Def observer;
            observer.checkVisibility = true;
            testing::internal::CaptureStderr();
            part<Observer>(node, observer, made);
            testing::internal::GetCapturedStderr();
        });
        if (view) {
            view->setIntruder(Node::create("intruder", Symbol()), nullptr);
            view->setIntruderVisible(row.intruderVisible);
        }
        if (row.wallCategory != 0) {
            // Across the leg's middle (also for the shortest legs).
            const f32 x = std::isfinite(row.end.x) ? row.end.x / 2.0f : 10.0f;
            // The edge runs from y 40 to 60 and the leg lies at y 50, so it is crossed in the
            // middle. For the end at 0.002 the wall stands at x = 0.001, and for 0.0009 at
            // 0.00045, where no ray is cast to find it.
            wall(V2f(x, 40.0f), V2f(x, 60.0f), row.wallCategory, row.wallIsSensor);
        }
        // Starts from the opposite of the expected value, so the check passes only if navigateTo
        // writes the flag itself.
        fly->lineOfSight = !row.sight;
        fly->navigateTo(row.end);
        EXPECT_EQ(fly->hasDirectSight(), row.sight);
        // With neither router nor path finder the path is just start and end, with or without
        // sight. Only the start is compared, because a NaN end would not equal itself.
        ASSERT_EQ(fly->path.size(), 2u);
        EXPECT_EQ(fly->path.front().position, V2f(0.0f, 50.0f));
        // The wall has to go as well as the bird, or it would block the legs of later rows.
        resetScene();
    }
}

TEST_F(FlyToPositionTest, APathFindersPathIsReplacedOnlyByASightedShortLeg) {
    for (const bool shortLeg : {true, false}) {
        SCOPED_TRACE(shortLeg ? "short" : "long");
        FlyToPosition::Def def = straightFlight();
        // The leg is 30 long. A limit of 60 gives sight and replaces the finder's path by two
        // points; a limit of 30 is not strictly greater than the leg, so the finder's four points,
        // one per cell, stay.
        def.directSightDistance = shortLeg ? 60.0f : 30.0f;
        FlyToPosition* fly = pathFindingBird(def);
        fly->navigateTo(V2f(30.0f, 50.0f));
        const std::vector<V2f> expected =
            shortLeg ? std::vector<V2f>{V2f(0.0f, 50.0f), V2f(30.0f, 50.0f)}
                     : std::vector<V2f>{V2f(0.0f, 50.0f), V2f(10.0f, 50.0f), V2f(20.0f, 50.0f), V2f(30.0f, 50.0f)};
        EXPECT_EQ(points(fly), expected);
        EXPECT_EQ(fly->hasDirectSight(), shortLeg);
        // Destroys the Pathfinder while its grid still exists; pathFindingBird and TearDown both
        // drop the grid first.
        resetScene();
    }
}

TEST_F(FlyToPositionTest, SteeringScalesTheDirectionByHowWellTheVelocityAgrees) {
    // A velocity at right angles to the offset counts as an alignment of 0.5. Below
    // fullSpeedFactor the direction is scaled by the square of alignment over that factor, here
    // (0.5 / 0.9)^2, about 0.309; speed factor 2 doubles it to about 0.617. Heading straight away
    // gives alignment 0 and so no steering at all.
    const f32 rightAngles = (0.5f / 0.9f) * (0.5f / 0.9f);
    // The rows pin the limits. Inside the waiting distance and with sight the bird backs off, but
    // at exactly that distance it still approaches. Alignment slows the bird only above minSpeed,
    // so flying backwards at 20 still gets the full direction. fullStopFactor affects only the
    // hard-turn flag: just above 0.5 it raises the flag while the direction stays the same. An
    // offset below 1e-6 is not normalised, so the direction stays near zero instead of gaining
    // length 1.
    struct Row {
        const char* name;
        V2f offset, velocity;
        bool sight;
        f32 waitingDistance, speedFactor, fullSpeedFactor, fullStopFactor;
        V2f direction;
        bool turningHard;
    } rows[] = {
        {"waiting distance 0", V2f(5.0f, 0.0f), V2f(0.0f, 0.0f), true, 0.0f, 1.0f, 0.9f, 0.2f, V2f(1.0f, 0.0f), false},
        {"no sight", V2f(5.0f, 0.0f), V2f(0.0f, 0.0f), false, 10.0f, 1.0f, 0.9f, 0.2f, V2f(1.0f, 0.0f), false},
        {"within the waiting distance", V2f(5.0f, 0.0f), V2f(0.0f, 0.0f), true, 10.0f, 1.0f, 0.9f, 0.2f,
         V2f(-1.0f, 0.0f), false},
        {"at the waiting distance", V2f(5.0f, 0.0f), V2f(0.0f, 0.0f), true, 5.0f, 1.0f, 0.9f, 0.2f, V2f(1.0f, 0.0f),
         false},
        {"backwards at minSpeed", V2f(5.0f, 0.0f), V2f(-20.0f, 0.0f), false, 0.0f, 1.0f, 0.9f, 0.2f, V2f(1.0f, 0.0f),
         false},
        {"right angles", V2f(0.0f, 5.0f), V2f(30.0f, 0.0f), false, 0.0f, 1.0f, 0.9f, 0.2f, V2f(0.0f, rightAngles),
         false},
        {"right angles, speed factor 2", V2f(0.0f, 5.0f), V2f(30.0f, 0.0f), false, 0.0f, 2.0f, 0.9f, 0.2f,
         V2f(0.0f, 2.0f * rightAngles), false},
        {"heading away", V2f(5.0f, 0.0f), V2f(-30.0f, 0.0f), false, 0.0f, 1.0f, 0.9f, 0.2f, V2f(0.0f, 0.0f), true},
        {"alignment exactly fullSpeedFactor", V2f(0.0f, 5.0f), V2f(30.0f, 0.0f), false, 0.0f, 1.0f, 0.5f, 0.2f,
         V2f(0.0f, 1.0f), false},
        {"alignment exactly fullStopFactor", V2f(0.0f, 5.0f), V2f(30.0f, 0.0f), false, 0.0f, 1.0f, 0.9f, 0.5f,
         V2f(0.0f, rightAngles), false},
        {"alignment just below fullStopFactor", V2f(0.0f, 5.0f), V2f(30.0f, 0.0f), false, 0.0f, 1.0f, 0.9f,
         0.5000001f, V2f(0.0f, rightAngles), true},
        {"an offset below 1e-6", V2f(5e-7f, 0.0f), V2f(-30.0f, 0.0f), false, 0.0f, 1.0f, 0.9f, 0.2f, V2f(5e-7f, 0.0f),
         false},
    };
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(straightFlight(), fly);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One bird serves all rows because each row sets again the velocity and the settings it
        // varies before steering.
        b.body->setVelocity(row.velocity);
        fly->lineOfSight = row.sight;
        fly->waitingDistance = row.waitingDistance;
        fly->setSpeedFactor(row.speedFactor);
        fly->fullSpeedFactor = row.fullSpeedFactor;
        fly->fullStopFactor = row.fullStopFactor;
        // Begins with the wrong value, so steer has to write the flag in both directions,
        // including clearing it for the tiny offset.
        fly->turningHard = !row.turningHard;
        fly->steer(row.offset);
        EXPECT_TRUE(nearVector(b.pilot->direction(), row.direction, 1e-6f));
        EXPECT_EQ(fly->isTurningHard(), row.turningHard);
    }
}

TEST_F(FlyToPositionTest, NoHardTurnWhileTheBirdLeavesItsHoverNorWithoutAFlight) {
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(straightFlight(), fly);
    StateMachine* machine = b.machine->stateMachine();
    // Passing through idleAir is what raises flyFromIdleAir on the change to fly; a bird that was
    // flying already would not have it.
    machine->changeState(Symbol("idleAir"));
    machine->changeState(Symbol("fly"));
    ASSERT_TRUE(b.flight->flyFromIdleAir());
    b.body->setVelocity(V2f(-30.0f, 0.0f));
    fly->steer(V2f(5.0f, 0.0f));
    EXPECT_FALSE(fly->isTurningHard());
    // Once the hover's flag has run out, the same heading turns hard.
    for (int i = 0; i < 60 && b.flight->flyFromIdleAir(); ++i) tick();
    ASSERT_FALSE(b.flight->flyFromIdleAir());
    // The ticks have changed the velocity, so it is set again to repeat the same heading.
    b.body->setVelocity(V2f(-30.0f, 0.0f));
    fly->steer(V2f(5.0f, 0.0f));
    EXPECT_TRUE(fly->isTurningHard());

    // Without a flight the flag keeps its value.
    resetScene();
    // resetScene has destroyed the first bird, so both b and fly are replaced before they are used
    // again.
    BirdBodyParts noFlight;
    noFlight.flight = false;
    b = flyingBird(straightFlight(), fly, noFlight);
    b.body->setVelocity(V2f(-30.0f, 0.0f));
    fly->steer(V2f(5.0f, 0.0f));
    EXPECT_FALSE(fly->isTurningHard());
    // Both cases are needed: heading away would normally raise the flag and heading towards the
    // offset would clear it, yet neither writes it here.
    fly->turningHard = true;
    b.body->setVelocity(V2f(30.0f, 0.0f));
    fly->steer(V2f(5.0f, 0.0f));
    EXPECT_TRUE(fly->isTurningHard());
}

TEST_F(FlyToPositionTest, TheLastPointIsReachedAtTargetReachedDistanceTheOthersOnlyInside) {
    FlyToPosition::Def def = straightFlight();
    def.targetReachedDistance = 2.0f;
    def.pointReachedDistance = 1.0f;
    FlyToPosition* fly = nullptr;
    flyingBird(def, fly);
    // The path is laid by hand, and the second field says whether a point is enabled.
    // currentPathPoint is an iterator into this container, so it has to be set after the
    // assignment.
    fly->path = {PathPoint{V2f(0.0f, 0.0f), true, 0}, PathPoint{V2f(5.0f, 0.0f), true, 0},
                 PathPoint{V2f(9.0f, 0.0f), false, 0}};
    // The first point, with an enabled one after it.
    fly->currentPathPoint = fly->path.begin();
    // The argument is the offset to the point. An intermediate point uses pointReachedDistance 1
    // and excludes the limit: 0.999 counts, 1.0 does not.
    EXPECT_FALSE(fly->isPointReached(V2f(1.0f, 0.0f)));
    EXPECT_TRUE(fly->isPointReached(V2f(0.0f, 0.999f)));
    EXPECT_FALSE(fly->isPointReached(V2f(2.0f, 0.0f)));
    // The last enabled point (a disabled one follows).
    fly->currentPathPoint = std::next(fly->path.begin());
    // The last enabled point uses targetReachedDistance 2 and includes the limit: 2.0 counts,
    // 2.001 does not.
    EXPECT_TRUE(fly->isPointReached(V2f(2.0f, 0.0f)));
    EXPECT_FALSE(fly->isPointReached(V2f(0.0f, 2.001f)));
    // With no current point the stricter rule for intermediate points applies.
    fly->currentPathPoint = fly->path.end();
    EXPECT_FALSE(fly->isPointReached(V2f(1.0f, 0.0f)));
    EXPECT_TRUE(fly->isPointReached(V2f(0.5f, 0.0f)));
}

TEST_F(FlyToPositionTest, SpeedFactorSettingsAndTheSaveEvents) {
    FlyToPosition::Def def = straightFlight();
    def.speedFactor = 2.0f;
    def.waitingDistance = 4.0f;
    def.targetReachedDistance = 3.0f;
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(def, fly);
    EXPECT_EQ(fly->speedFactor(), 2.0f);
    EXPECT_EQ(fly->savedSpeedFactor(), 2.0f);
    EXPECT_EQ(fly->savedWaitingDistance, 4.0f);

    const f32 override = 0.5f;
    // The override changes the factor in force and leaves the saved one at 2, which
    // resetSpeedFactor later returns to.
    ASSERT_TRUE(b.node->setComponentProperty("FlyToPosition", "overrideSpeedFactor", &override));
    EXPECT_EQ(fly->speedFactor(), 0.5f);
    EXPECT_EQ(fly->savedSpeedFactor(), 2.0f);
    const PropertyBase* overrideProperty = PropertyManager::instance().findProperty("FlyToPosition", "overrideSpeedFactor");
    ASSERT_NE(overrideProperty, nullptr);
    // The text starts non-empty to show that toText really clears it and does not merely leave it
    // alone.
    std::string text = "unchanged";
    EXPECT_TRUE(overrideProperty->toText(fly, text));
    EXPECT_EQ(text, "");

    // What a save writes holds the values in force.
    fly->waitingDistance = 7.0f;
    // createDef hands over a new Def, which the unique_ptr frees. It carries the overridden 0.5,
    // not the saved 2.
    std::unique_ptr<Component::Def> written(fly->createDef());
    EXPECT_EQ(static_cast<FlyToPosition::Def*>(written.get())->speedFactor, 0.5f);
    EXPECT_EQ(static_cast<FlyToPosition::Def*>(written.get())->waitingDistance, 7.0f);

    // The save events restore Navigate's settings only.
    fly->setTargetReachedDistance(9.0f);
    fly->setUsePathFinder(true);
    saved();
    EXPECT_EQ(fly->targetReachedDistance(), 3.0f);
    EXPECT_FALSE(fly->usePathFinder());
    EXPECT_EQ(fly->speedFactor(), 0.5f);
    EXPECT_EQ(fly->waitingDistance, 7.0f);

    ASSERT_TRUE(b.node->callComponentCallback("FlyToPosition", "resetSpeedFactor"));
    EXPECT_EQ(fly->speedFactor(), 2.0f);
    const f32 both = 3.0f;
    // Unlike the override, this property writes the factor in force and the saved one together.
    ASSERT_TRUE(b.node->setComponentProperty("FlyToPosition", "speedFactor", &both));
    EXPECT_EQ(fly->savedSpeedFactor(), 3.0f);
    ASSERT_TRUE(b.node->setComponentProperty("FlyToPosition", "waitingDistance", &both));
    EXPECT_EQ(fly->savedWaitingDistance, 3.0f);
    EXPECT_EQ(fly->waitingDistance, 3.0f);
    // The property itself is not serialised, although the Def from createDef does carry the
    // distance.
    EXPECT_FALSE(PropertyManager::instance().findProperty("FlyToPosition", "waitingDistance")->serialisable);
}

TEST_F(FlyToPositionTest, AfterAStunTheRouteEndsAtTheBird) {
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(straightFlight(), fly);
    fly->navigateTo(V2f(30.0f, 50.0f));
    // The bird must have left its start, or a target reset to the start would look the same as one
    // reset to the bird.
    run(0.25);
    const V2f here = b.node->pivotWorldPosition();
    ASSERT_NE(here, V2f(0.0f, 50.0f)) << "the bird has moved";
    // Sent by hand, without stunning the bird. No step follows, so its position is still the one
    // read above.
    b.send("exitStunned");
    EXPECT_EQ(fly->target(), here);
    ASSERT_FALSE(fly->route.empty());
    EXPECT_EQ(fly->route.back().position, here);
}

TEST_F(FlyToPositionTest, HeadingAwayFromItsTargetTheRealBirdTurnsIntoTheHover) {
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(straightFlight(), fly);
    ASSERT_EQ(b.state(), "fly");
    b.body->setVelocity(V2f(40.0f, 0.0f));
    fly->navigateTo(V2f(-20.0f, 50.0f));
    // Two steps are needed: the first lets the navigation see a velocity of +40 against a target
    // on the left and raise the flag, and by the end of the second the state has followed it.
    oneStep();
    EXPECT_TRUE(fly->isTurningHard());
    oneStep();
    EXPECT_EQ(b.state(), "idleAir");
}

TEST_F(FlyToPositionTest, ABirdOnARealBodyFliesToAPoint40Away) {
    FlyToPosition::Def def = straightFlight();
    def.targetReachedDistance = 2.0f;
    FlyToPosition* fly = nullptr;
    BodyBird b = flyingBird(def, fly);
    fly->navigateTo(V2f(40.0f, 50.0f));
    ASSERT_TRUE(fly->hasDirectSight());
    ASSERT_TRUE(runUntil([&] { return fly->targetReached(); }, 10.0));
    const V2f offset = b.node->pivotWorldPosition() - V2f(40.0f, 50.0f);
    // The target counts as reached within 2; the extra 1 leaves room for the bird's motion around
    // the step in which that is noticed.
    EXPECT_LE(std::sqrt(offset.x * offset.x + offset.y * offset.y), 2.0f + 1.0f);
    EXPECT_EQ(fly->route.back().position, V2f(40.0f, 50.0f));
    EXPECT_FALSE(b.pilot->enabled()) << "the route is done";
}

} // namespace
} // namespace KestraneTest

namespace KestraneTest {
namespace {

TEST_F(FlyToPositionTest, TheDebugDrawingShowsTheHeadingAndTheWaitingDistance) {
    FlyToPosition::Def def = straightFlight();
    def.visible = true;
    FlyToPosition* fly = nullptr;
    flyingBird(def, fly);
    fly->navigateTo(V2f(20.0f, 50.0f));
    // The first step switches the pilot on, the second passes the start.
    fly->update(UpdatePhase::FixedMotion);
    fly->update(UpdatePhase::FixedMotion);
    ASSERT_EQ(fly->currentPathPoint->position, V2f(20.0f, 50.0f));
    DebugDrawScene scene;
    scene.camera->viewBounds = V4f(-100.0f, 0.0f, 100.0f, 100.0f);
    for (const f32 waiting : {0.0f, 5.0f}) {
        SCOPED_TRACE(waiting);
        fly->waitingDistance = waiting;
        // Starts an empty frame, so the four draws counted below come from this update alone.
        scene.nextFrame();
        fly->update(UpdatePhase::DebugDraw);
        const std::vector<QueuedDebugDraw> draws = scene.queued();
        // Navigate's path and circle, then the heading and the circle in
        // the colour of the waiting distance.
        ASSERT_EQ(draws.size(), 4u);
        const QueuedDebugDraw& heading = draws[2];
        ASSERT_EQ(heading.vertexCount(), 2u);
        EXPECT_TRUE(nearVector(heading.point(0), V2f(0.0f, 50.0f), 1e-4f));
        EXPECT_TRUE(nearVector(heading.point(1), V2f(20.0f, 50.0f), 1e-4f));
        const QueuedDebugDraw& circle = draws[3];
        EXPECT_EQ(circle.layer, 52u);
        const color4f colour = circle.vertexColour(0);
        // Red marks a waiting distance in use, green one of 0.
        EXPECT_EQ(colour, waiting > 0.0f ? color4f(1.0f, 0.0f, 0.0f, 1.0f) : color4f(0.0f, 1.0f, 0.0f, 1.0f));
    }
}

// Flying the path finder's route out of sight of the target, the finder
// draws its own path in place of the heading line.
TEST_F(FlyToPositionTest, OutOfSightThePathFinderDrawsItsPathInPlaceOfTheHeading) {
    FlyToPosition::Def def = straightFlight();
    // Equal to the length of the leg, and the limit is strict, so there is no direct sight and the
    // finder's path is kept.
    def.directSightDistance = 30.0f;
    def.visible = true;
    FlyToPosition* fly = pathFindingBird(def);
    fly->navigateTo(V2f(30.0f, 50.0f));
    ASSERT_FALSE(fly->hasDirectSight());
    fly->update(UpdatePhase::FixedMotion);
    fly->update(UpdatePhase::FixedMotion);
    // The iterator is dereferenced below, so it must not be at the end.
    ASSERT_NE(fly->currentPathPoint, fly->path.end());
    const Pathfinder* finder = fly->getNode()->getComponent<Pathfinder>();
    ASSERT_TRUE(finder->hasPath());
    DebugDrawScene scene;
    scene.camera->viewBounds = V4f(-100.0f, 0.0f, 100.0f, 100.0f);
    scene.nextFrame();
    fly->update(UpdatePhase::DebugDraw);
    const V2f from = fly->getNode()->worldPosition();
    const V2f to = fly->currentPathPoint->position;
    int headings = 0, finderPaths = 0;
    for (const QueuedDebugDraw& draw : scene.queued()) {
        // The vertex count is tested first, so point(1) is read only where it exists.
        if (draw.vertexCount() == 2 && nearVector(draw.point(0), from, 1e-4f) && nearVector(draw.point(1), to, 1e-4f))
            ++headings;
        // Equal length is checked before the loop, which keeps the index inside the finder's path.
        // Green alone would not be enough, so every vertex is compared too.
        if (draw.vertexCount() == finder->path().size() && draw.vertexColour(0) == color4f(0.0f, 1.0f, 0.0f, 1.0f)) {
            bool same = true;
            for (u32 i = 0; i < draw.vertexCount(); ++i) same = same && nearVector(draw.point(i), finder->path()[i], 1e-4f);
            if (same) ++finderPaths;
        }
    }
    // Navigate's own drawing has the segment to the current point; no
    // heading line doubles it.
    EXPECT_EQ(headings, 1);
    EXPECT_EQ(finderPaths, 1);
    // As above, the bird with its Pathfinder has to go before TearDown releases the grid.
    resetScene();
}

} // namespace
} // namespace KestraneTest
