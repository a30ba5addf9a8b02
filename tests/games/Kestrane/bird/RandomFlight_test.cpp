// The wandering of a bird creature: where its random targets lie, how long
// they hold, and how the trigger volume, being grabbed and unreachable
// routes steer the choice.
#include <cmath>
#include "BirdBodyTestSupport.h"
#include "Kestrane/bird/RandomFlight.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/PilotBase.h"

using namespace TUL;
using namespace TulvarGames;
using namespace KestraneTest;

namespace {

// Builds a wandering bird by hand, drives it with node events and a clock moved by the test, and
// reads the outcome from the fly-to's target and the scheduled tasks. crow() creates the parts and
// raises them through their stages, which already makes the first pick. send() plays the trigger,
// grab and follow events, advance() runs the timers and arrive() the movement. The pointers are
// null until crow() has run, and a test that builds several birds destroys all nodes before the
// next one.
class RandomFlightTest : public BirdBodyFixture {
protected:
    void SetUp() override {
        BirdBodyFixture::SetUp();
        // The source reads the clock member at each call, so advance() only has to change the
        // number. It holds this fixture's address and is valid only as long as the fixture lives.
        TaskManager::instance().setTimeSource([this] { return clock; });
    }
    // Task passes on a clock of its own, in steps of 1/32 s.
    void advance(f64 seconds) {
        // Rounds to the nearest whole step: 4.9 s becomes 157 steps (4.90625 s) and 0.2 s becomes
        // 6 (0.1875 s). A step of 1/32 is exact in binary, so the clock gathers no rounding error.
        const int frames = static_cast<int>(seconds * 32.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock += 1.0 / 32.0;
            TaskManager::instance().update();
        }
    }
    // A wandering crow at the position with the velocity; the zone (when
    // named) is a plain node whose trigger events the test sends. With
    // `unreachable` its path finder, with no grid in the level, answers
    // every request at once, in vain; the answers are counted.
    void crow(V2f at, V2f velocity = V2f(0.0f, 0.0f), const char* zoneName = nullptr, bool unreachable = false) {
        if (zoneName) {
            zone = Node::create(zoneName, Symbol());
            // A bird starting at (0, 50) is about 58 units from this centre, while a random target
            // lies at most 20 units away, so a pick made from the start can't be mistaken for a
            // return to the trigger.
            zone->setPosition(V2f(30.0f, 0.0f));
            zone->initialize(nullptr);
        }
        body = makeBody("crow", at, V2f(0.5f, 0.5f));
        body->setSavedGravityScale(0.0f);
        node = body->getNode();
        std::vector<Component*> made;
        part<PilotBase>(node, PilotBase::Def(), made);
        FlyToPosition::Def flyDef;
        flyDef.useRouter = false;
        flyDef.usePathFinder = unreachable;
        fly = part<FlyToPosition>(node, flyDef, made);
        if (unreachable) {
            finder = part<Pathfinder>(node, Pathfinder::Def(), made);
            // Connected before the stages are raised, because the first pick, and with it the
            // first answer, comes while they are.
            EventManager::instance().getNodeEvent(node, "pathNotFound")->connect(&answers, [](void* count, void*) {
                ++*static_cast<u32*>(count);
            });
        }
        RandomFlight::Def def;
        if (zoneName) def.keepInsideTrigger = Symbol(zoneName);
        wander = part<RandomFlight>(node, def, made);
        // Set before the stages too, since the first pick takes its direction from the velocity at
        // that moment.
        body->setVelocity(velocity);
        // All parts receive one stage before any of them receives the next.
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
    }
    void send(Node* on, const char* event, void* payload = nullptr) {
        EventManager::instance().send(on, event, payload);
    }
    // Walks the fly-to to the end of its route, standing on each point.
    void arrive() {
        // The bound of eight points ends the loop even when the route never does, so a failure
        // shows in the caller's expectations and not as a hang.
        for (int i = 0; i < 8 && !fly->targetReached(); ++i) {
            node->setPosition(fly->currentPathPoint != fly->path.end() ? fly->currentPathPoint->position
                                                                        : fly->target());
            fly->update(UpdatePhase::FixedMotion);
        }
    }
    f32 keepLeft() const { return TaskManager::instance().timeLeft(wander->newTargetTask()); }

    f64 clock = 100.0;
    Node* zone = nullptr;
    Node* node = nullptr;
    Box2dBody* body = nullptr;
    FlyToPosition* fly = nullptr;
    Pathfinder* finder = nullptr;
    u32 answers = 0;
    RandomFlight* wander = nullptr;
};

// The first target is random, so each case draws it 40 times with a new bird and checks bounds: 5
// to 20 units away, at most a quarter turn off the flight direction, held for 0.3 to 2 s.
TEST_F(RandomFlightTest, TargetsLieAheadWithinTheRangesAndHoldForADrawnTime) {
    struct Case {
        V2f velocity;
        V2f ahead;
    };
    // A speed of 1e-7 counts as standing still and faces (1, 0). Taken as a real upward direction
    // it would allow targets with a negative x, which the check below rejects.
    for (const Case& k : {Case{V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)}, Case{V2f(0.0f, 1e-7f), V2f(1.0f, 0.0f)},
                          Case{V2f(0.0f, -4.0f), V2f(0.0f, -1.0f)}}) {
        for (int i = 0; i < 40; ++i) {
            Node::destroyAll();
            crow(V2f(10.0f, 50.0f), k.velocity);
            const V2f offset = fly->target() - V2f(10.0f, 50.0f);
            const f32 distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            EXPECT_GE(distance, 5.0f - 1e-3f);
            EXPECT_LE(distance, 20.0f + 1e-3f);
            // The dot product with the unit direction is negative exactly when the target lies
            // more than 90 degrees off.
            EXPECT_GE(offset.x * k.ahead.x + offset.y * k.ahead.y, -1e-3f)
                << "at most 90 degrees off (" << offset.x << ", " << offset.y << ")";
            EXPECT_TRUE(TaskManager::instance().isScheduled(wander->newTargetTask()));
            EXPECT_GE(keepLeft(), 0.3f - 1e-4f);
            EXPECT_LE(keepLeft(), 2.0f + 1e-4f);
        }
    }
}

TEST_F(RandomFlightTest, ReachingATargetPicksTheNextAtOnceUnlessOutsideTheTrigger) {
    crow(V2f(0.0f, 50.0f), V2f(0.0f, 0.0f), "zone");
    const V2f first = fly->target();
    arrive();
    ASSERT_TRUE(fly->targetReached());
    // No time has passed since the first pick, so the new target comes from this update and not
    // from the timer.
    wander->update(UpdatePhase::FixedLogic);
    EXPECT_NE(fly->target(), first);

    send(zone, "onExit", node);
    EXPECT_TRUE(wander->outsideTrigger);
    EXPECT_EQ(fly->target(), V2f(30.0f, 0.0f)) << "heads to the trigger's centre";
    EXPECT_FALSE(TaskManager::instance().isScheduled(wander->newTargetTask()));
    arrive();
    wander->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(fly->target(), V2f(30.0f, 0.0f)) << "no pick while outside";

    send(zone, "onEnter", node);
    // The target still counts as reached, so being inside again is all the update needs to pick.
    // The new target is at least 5 units off and can't be the centre again.
    wander->update(UpdatePhase::FixedLogic);
    EXPECT_NE(fly->target(), V2f(30.0f, 0.0f)) << "at the centre, inside again: the next target";

    // Other nodes passing the trigger change nothing.
    Node* other = Node::create("sparrow", Symbol());
    const V2f before = fly->target();
    send(zone, "onExit", other);
    EXPECT_FALSE(wander->outsideTrigger);
    EXPECT_EQ(fly->target(), before);
}

// Letting the bird go is not enough: it becomes free at exitStunned. When it was grabbed outside
// the trigger, the held target is already the centre and stays so afterwards.
TEST_F(RandomFlightTest, AGrabbedBirdWaitsForTheEndOfItsStun) {
    for (bool outside : {false, true}) {
        Node::destroyAll();
        crow(V2f(0.0f, 50.0f), V2f(0.0f, 0.0f), "zone");
        if (outside) send(zone, "onExit", node);
        send(node, "enterGrabbed");
        EXPECT_FALSE(wander->isFree);
        EXPECT_FALSE(TaskManager::instance().isScheduled(wander->newTargetTask()));
        const V2f held = fly->target();
        send(node, "exitGrabbed");
        wander->pickTarget();
        // Longer than the 2 s a target can hold, so a pick still pending would have fired by now.
        advance(3.0);
        EXPECT_EQ(fly->target(), held) << "nothing but the stun's end frees it";

        send(node, "exitStunned");
        EXPECT_TRUE(wander->isFree);
        if (outside) {
            EXPECT_EQ(fly->target(), V2f(30.0f, 0.0f)) << "back to the trigger first";
        } else {
            EXPECT_NE(fly->target(), held);
            EXPECT_TRUE(TaskManager::instance().isScheduled(wander->newTargetTask()));
        }
    }
}

// Unlike a grab, following has no stun after it, so its end alone resumes the picking.
TEST_F(RandomFlightTest, FollowingStopsAndResumesThePicking) {
    crow(V2f(0.0f, 50.0f));
    send(node, "enterFollow");
    EXPECT_FALSE(wander->isFree);
    EXPECT_FALSE(TaskManager::instance().isScheduled(wander->newTargetTask()));
    send(node, "exitFollow");
    EXPECT_TRUE(wander->isFree);
    EXPECT_TRUE(TaskManager::instance().isScheduled(wander->newTargetTask()));
}

TEST_F(RandomFlightTest, AnUnreachableReportPicksAgainAndSendsTheBirdBackLater) {
    crow(V2f(0.0f, 50.0f), V2f(0.0f, 0.0f), "zone");
    const V2f first = fly->target();
    // The flag and the event are set by hand to play the fly-to's report of a failed route.
    fly->targetReachable = false;
    send(node, "routed", fly);
    EXPECT_NE(fly->target(), first) << "a new target at once";
    EXPECT_TRUE(TaskManager::instance().isScheduled(wander->returnTask()));
    // Reachable targets meanwhile do not call the return off.
    advance(4.9);
    EXPECT_NE(fly->target(), V2f(30.0f, 0.0f));
    // The two advances end at 4.90625 s and 5.09375 s after the report and so bracket the moment
    // of the return.
    advance(0.2);
    EXPECT_EQ(fly->target(), V2f(30.0f, 0.0f));
    EXPECT_FALSE(TaskManager::instance().isScheduled(wander->newTargetTask()));
}

// The answer arrives while the pick is still asking for its route. Picking again at once from
// there would ask again and nest without end, so the retry is left to the timer.
TEST_F(RandomFlightTest, ANavigationThatAnswersWithinTheRequestDoesNotRecurse) {
    crow(V2f(0.0f, 50.0f), V2f(0.0f, 0.0f), "zone", true);
    EXPECT_EQ(answers, 1u) << "one pick, one request";
    EXPECT_FALSE(fly->isTargetReachable());
    EXPECT_NEAR(keepLeft(), 0.3f, 1e-4f) << "an unreachable target holds the shortest time";
    EXPECT_TRUE(TaskManager::instance().isScheduled(wander->returnTask()));
    // Ten steps, just past the hold of 0.3 s and well short of a second one, so exactly one more
    // request is due.
    advance(0.3125);
    EXPECT_EQ(answers, 2u) << "the next pick comes from the timer";
}

// With no trigger named there is nowhere to return to, so the target stays while the timer is
// cancelled.
TEST_F(RandomFlightTest, TheReturnWithoutATriggerOnlyCancelsThePendingPick) {
    crow(V2f(0.0f, 50.0f));
    const V2f target = fly->target();
    ASSERT_TRUE(TaskManager::instance().isScheduled(wander->newTargetTask()));
    wander->returnIntoTrigger();
    EXPECT_FALSE(TaskManager::instance().isScheduled(wander->newTargetTask()));
    EXPECT_EQ(fly->target(), target);
}

} // namespace
