// Random flight and zig-zag escape of a bird creature: where each target
// lies, when the speed factor is set, and which events draw a new one.
#include <cmath>
#include <cstdlib>
#include "../creatures/FlightTestSupport.h"
#include "GrabbingCreatureSupport.h"
#include "Kestrane/behaviours/RandomFlightBehaviours.h"
#include "components/ai/WorldView.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// One of `roam` and `zigZag` stays null, depending on the kind that `flyer` was asked for.
struct RandomFlyer {
    BodyBird bird;
    FlyToPosition* fly = nullptr;
    TestSwitchedBrain* brain = nullptr;
    WorldView* view = nullptr;
    FlyToRandomPositionBehaviour* roam = nullptr;
    ZigZagFromTargetBehaviour* zigZag = nullptr;

    // The offset is taken from where the bird is now. It equals the drawn vector only while no
    // step has moved the bird since the draw.
    V2f offset() const { return fly->target() - bird.node->position(); }
    void enter(const char* state) const { brain->setState(Symbol(state)); }
    void send(const char* event) const { EventManager::instance().send(bird.node, event, fly); }
};

class RandomFlightBehavioursTest : public CreatureFlightFixture {
protected:
    // A flying bird whose behaviour of the kind (roaming, or else the
    // zig-zag) is bound to "alarm"; the brain starts in "routine".
    RandomFlyer flyer(bool roaming, f32 speed, V2f angles, V2f distances) {
        // The struct is filled from inside the build: `flyingBird` sets `fly`, and the lambda sets
        // the rest through its reference to `f`.
        RandomFlyer f;
        FlyToPosition::Def flight = straightFlight();
        // The saved factor is 1, so in tests that configure another speed a check can tell whether
        // the behaviour has written it.
        flight.speedFactor = 1.0f;
        flight.targetReachedDistance = 2.0f;
        testing::internal::CaptureStderr();
        f.bird = flyingBird(flight, f.fly, BirdBodyParts(), [&](Node* node, std::vector<Component*>& made) {
            f.brain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
            f.view = part<WorldView>(node, WorldView::Def(), made);
            if (roaming) {
                FlyToRandomPositionBehaviour::Def def;
                def.state = Symbol("alarm");
                def.speed = speed;
                def.curveAngleRange = angles;
                def.targetDistanceRange = distances;
                f.roam = part<FlyToRandomPositionBehaviour>(node, def, made);
            } else {
                ZigZagFromTargetBehaviour::Def def;
                def.state = Symbol("alarm");
                def.speed = speed;
                def.curveAngleRange = angles;
                def.targetDistanceRange = distances;
                f.zigZag = part<ZigZagFromTargetBehaviour>(node, def, made);
            }
        });
        testing::internal::GetCapturedStderr();
        return f;
    }
    // A node with a position is enough for an intruder here; it needs neither a body nor
    // initialization.
    static Node* intruderAt(V2f at) {
        Node* node = Node::create("intruder", Symbol());
        node->setPosition(at);
        return node;
    }
};

TEST_F(RandomFlightBehavioursTest, TargetsLieAlongTheTurnedReferenceDirectionAtTheDrawnDistance) {
    // Equal bounds take the chance out of each draw. Velocity (3, 4) has the direction (0.6, 0.8);
    // turned by -90 degrees it is (0.8, -0.6), and times 10 that gives (8, -6). An intruder at
    // (-10, 0) makes "away" +x, and 30 degrees at 10 units gives (8.66, 5).
    struct Row {
        const char* what;
        bool roaming;
        V2f velocity;  // roaming: the body's velocity
        V2f intruder;  // zig-zag: the intruder's offset from the bird
        V2f angles, distances, expected;
    } rows[] = {
        {"ahead along the velocity", true, {0.0f, 10.0f}, {}, {0.0f, 0.0f}, {7.0f, 7.0f}, {0.0f, 7.0f}},
        {"at rest from +x", true, {0.0f, 0.0f}, {}, {90.0f, 90.0f}, {5.0f, 5.0f}, {0.0f, 5.0f}},
        {"clockwise for a negative angle", true, {3.0f, 4.0f}, {}, {-90.0f, -90.0f}, {10.0f, 10.0f}, {8.0f, -6.0f}},
        {"straight away from the intruder", false, {}, {0.0f, -10.0f}, {0.0f, 0.0f}, {6.0f, 6.0f}, {0.0f, 6.0f}},
        {"the zig-zag at 30 degrees", false, {}, {-10.0f, 0.0f}, {30.0f, 30.0f}, {10.0f, 10.0f}, {8.660254f, 5.0f}},
        {"an intruder on the bird: from +x", false, {}, {0.0f, 0.0f}, {0.0f, 0.0f}, {5.0f, 5.0f}, {5.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RandomFlyer f = flyer(row.roaming, 2.5f, row.angles, row.distances);
        // Velocity and intruder are set before the state is entered, because entering draws the
        // first target from them at once.
        f.bird.body->setVelocity(row.velocity);
        if (!row.roaming) f.view->setIntruder(intruderAt(f.bird.node->position() + row.intruder), nullptr);
        f.enter("alarm");
        EXPECT_NEAR(f.offset().x, row.expected.x, 1e-3f);
        EXPECT_NEAR(f.offset().y, row.expected.y, 1e-3f);
        EXPECT_EQ(f.fly->speedFactor(), 2.5f) << "a straight route reaches its target";
        // The behaviour changes the current factor only; the saved one stays as it was built.
        EXPECT_EQ(f.fly->savedSpeedFactor(), 1.0f);
        resetScene();
    }
}

TEST_F(RandomFlightBehavioursTest, RangesDrawnEitherWayRoundStayBetweenTheirBounds) {
    for (bool roaming : {true, false}) {
        SCOPED_TRACE(roaming ? "roaming" : "zig-zag");
        // Both ranges are given with the larger bound first. The draw must still land between the
        // bounds, whichever comes first.
        RandomFlyer f = flyer(roaming, 1.0f, V2f(40.0f, -40.0f), V2f(20.0f, 10.0f));
        // The reference direction is +x for both kinds: the roaming bird flies that way, and the
        // intruder sits on the other side. The angle of the offset is then the drawn angle itself.
        f.bird.body->setVelocity(V2f(10.0f, 0.0f));
        if (!roaming) f.view->setIntruder(intruderAt(f.bird.node->position() - V2f(10.0f, 0.0f)), nullptr);
        f.enter("alarm");
        // Each round checks one target and asks for the next, so 40 draws are tested without a
        // physics step moving the bird.
        for (int i = 0; i < 40; ++i) {
            const V2f d = f.offset();
            const f32 r = std::sqrt(d.x * d.x + d.y * d.y);
            EXPECT_GE(r, 10.0f - 1e-3f);
            EXPECT_LE(r, 20.0f + 1e-3f);
            EXPECT_LE(std::fabs(std::atan2(d.y, d.x)) * 57.295776f, 40.0f + 1e-2f);
            f.send("stopMoving");
        }
        resetScene();
    }
}

TEST_F(RandomFlightBehavioursTest, EachStopMovingDrawsExactlyOneTargetUntilTheStateIsLeft) {
    for (bool roaming : {true, false}) {
        SCOPED_TRACE(roaming ? "roaming" : "zig-zag");
        RandomFlyer f = flyer(roaming, 1.0f, V2f(-90.0f, 90.0f), V2f(5.0f, 20.0f));
        if (!roaming) f.view->setIntruder(intruderAt(f.bird.node->position() - V2f(10.0f, 0.0f)), nullptr);
        // The routes are counted through the "routed" event, one for each target set. The listener
        // is in place before the state is entered, or the first would be missed.
        std::vector<void*>& routes = listen(f.bird.node, "routed");
        f.enter("alarm");
        ASSERT_EQ(routes.size(), 1u) << "one target on entering";
        V2f last = f.fly->target();
        for (int i = 0; i < 3; ++i) {
            f.send("stopMoving");
            // One route came from entering, so after the first event there are 2, then 3 and 4.
            EXPECT_EQ(routes.size(), 2u + i);
            EXPECT_NE(f.fly->target(), last);
            last = f.fly->target();
        }
        // Entering again does not join the events twice.
        f.enter("routine");
        f.enter("alarm");
        // The count is taken after the second entry, which draws a target of its own. A handler
        // joined twice would add two routes to the next event instead of one.
        const size_t entered = routes.size();
        f.send("stopMoving");
        EXPECT_EQ(routes.size(), entered + 1);

        f.enter("routine");
        // The target is read after leaving and again after the event, so neither the leave's
        // aftermath nor the event may replace it.
        last = f.fly->target();
        f.send("stopMoving");
        EXPECT_EQ(routes.size(), entered + 1) << "left: no more targets";
        EXPECT_EQ(f.fly->target(), last) << "leaving keeps the target";
        resetScene();
    }
}

TEST_F(RandomFlightBehavioursTest, ARoamingBirdThatArrivesFliesOnToANewTarget) {
    // The distance is fixed at 6, well beyond the reach distance of 2, so the bird has to fly
    // before it arrives.
    RandomFlyer f = flyer(true, 1.0f, V2f(-30.0f, 30.0f), V2f(6.0f, 6.0f));
    f.bird.body->setVelocity(V2f(5.0f, 0.0f));
    std::vector<void*>& stops = listen(f.bird.node, "stopMoving");
    f.enter("alarm");
    const V2f first = f.fly->target();
    // Here the flight itself sends "stopMoving" on arrival; the other tests send it by hand.
    ASSERT_TRUE(runUntil([&] { return !stops.empty(); }, 10.0)) << "the bird never arrived";
    EXPECT_NE(f.fly->target(), first);
}

TEST_F(RandomFlightBehavioursTest, RoamingSetsTheSpeedFactorOnlyForAReachableRouteAndLeavingKeepsIt) {
    RandomFlyer f = flyer(true, 2.0f, V2f(0.0f, 0.0f), V2f(10.0f, 10.0f));
    f.enter("alarm");
    ASSERT_EQ(f.fly->speedFactor(), 2.0f);

    // A route that does not reach its target, as a path finder reports it.
    f.fly->setSpeedFactor(0.7f);
    // The flag is set by hand and "routed" is sent directly. Asking for a real new target could
    // compute a route and change the flag again.
    f.fly->targetReachable = false;
    f.send("routed");
    // 0.7 is neither the configured 2 nor the saved 1, so it shows that the factor was left alone
    // and not reset.
    EXPECT_EQ(f.fly->speedFactor(), 0.7f);
    f.fly->targetReachable = true;
    f.send("routed");
    EXPECT_EQ(f.fly->speedFactor(), 2.0f);

    f.enter("routine");
    EXPECT_EQ(f.fly->speedFactor(), 2.0f) << "leaving keeps the speed factor";
    EXPECT_EQ(f.fly->savedSpeedFactor(), 1.0f);
}

TEST_F(RandomFlightBehavioursTest, AZigZagEnteredWithoutIntruderWaitsForTheNextStopMovingAfterItGainsOne) {
    RandomFlyer f = flyer(false, 3.0f, V2f(-30.0f, 30.0f), V2f(10.0f, 10.0f));
    std::vector<void*>& routes = listen(f.bird.node, "routed");
    // The angle the second draw of the seed gives.
    std::srand(7);
    // The first number is thrown away, as entering will use it up. The second is scaled to the
    // range: a fraction of 0.5 would give 0 degrees, the middle of -30 to 30.
    std::rand();
    const double angle = -30.0 + 60.0 * (static_cast<double>(std::rand()) / 2147483647.0);
    // The same seed makes the behaviour repeat the sequence. Any other call of `rand` from here to
    // the second draw would shift it and break the expected angle.
    std::srand(7);
    f.enter("alarm");
    EXPECT_TRUE(routes.empty());
    // Without a target there is no route, so the speed factor keeps its saved value.
    EXPECT_EQ(f.fly->speedFactor(), 1.0f);

    f.view->setIntruder(intruderAt(f.bird.node->position() - V2f(10.0f, 0.0f)), nullptr);
    EXPECT_TRUE(routes.empty()) << "gaining an intruder draws nothing";

    // The entering drew its angle although it had no intruder: this target
    // takes the second draw.
    f.send("stopMoving");
    ASSERT_EQ(routes.size(), 1u);
    const V2f d = f.offset();
    // "Away" is +x, so the angle of the offset is the drawn one. It also shows that entering used
    // a single number: had it drawn a distance as well, the angle would come later in the
    // sequence.
    EXPECT_NEAR(std::atan2(d.y, d.x) * 57.295776, angle, 1e-2);
    EXPECT_EQ(f.fly->speedFactor(), 3.0f);
    f.enter("routine");
    EXPECT_EQ(f.fly->speedFactor(), 3.0f) << "leaving keeps the speed factor";
}

TEST_F(RandomFlightBehavioursTest, WithoutAFlyToPositionNoTargetIsSetAndItIsLoggedOnce) {
    // The body has what the two behaviours need except the FlyToPosition, so that is the one thing
    // they can miss.
    Box2dBody* body = makeBody("plain", V2f(0.0f, 50.0f));
    std::vector<Component*> made;
    auto* brain = part<TestSwitchedBrain>(body->getNode(), TestSwitchedBrain::Def(), made);
    part<WorldView>(body->getNode(), WorldView::Def(), made);
    FlyToRandomPositionBehaviour::Def roam;
    roam.state = Symbol("alarm");
    part<FlyToRandomPositionBehaviour>(body->getNode(), roam, made);
    ZigZagFromTargetBehaviour::Def zig;
    zig.state = Symbol("alarm");
    auto* zigZag = part<ZigZagFromTargetBehaviour>(body->getNode(), zig, made);
    testing::internal::CaptureStderr();
    for (u32 stage : {2u, 3u, 4u})
        for (Component* component : made) component->setInitStage(stage);
    // The zig-zag gets an intruder, so that the missing intruder cannot be what stops it before it
    // looks for the flight. The view is reached through the behaviour, hence after the init
    // stages.
    zigZag->worldView()->setIntruder(Node::create("intruder", Symbol()), nullptr);
    brain->setState(Symbol("alarm"));
    // Entering is the first chance to log and this event the second, so a message written at each
    // attempt would appear twice.
    EventManager::instance().send(body->getNode(), "stopMoving", nullptr);
    brain->setState(Symbol("routine"));
    const std::string logged = testing::internal::GetCapturedStderr();
    for (const char* line : {"FlyToRandomPositionBehaviour on plain: no FlyToPosition",
                             "ZigZagFromTargetBehaviour on plain: no FlyToPosition"}) {
        ASSERT_NE(logged.find(line), std::string::npos) << logged;
        EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once";
    }
}

} // namespace
} // namespace KestraneTest
