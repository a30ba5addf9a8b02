// The chase of one node: when it counts as reached, where the bird aims
// (leading by its intelligence, turned by its mood), following the player,
// the brain's coupling, and a target that is destroyed while chased.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include "FlightTestSupport.h"
#include "Kestrane/creatures/CatchTarget.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "utils/MathUtils.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Sets a prey body and a hawk into the world, runs single chase steps by hand and reads the aim
// back from the flight's target. The prey normally comes first, because the hawk looks its target
// up by name while it is set up. Each call of hawk() overwrites the shared pointers, so loops over
// several cases call resetScene() before building the next pair. Tests of random values seed
// std::rand after the hawk is built, since its set-up draws numbers too.
class CatchTargetTest : public CreatureFlightFixture {
protected:
    // A hawk at (0, 50) on a body with a pilot and a straight flight, and
    // the chase of that Def; with `brain` a CreatureBrain first.
    CatchTarget* hawk(const CatchTarget::Def& def, bool brain = false) {
        Box2dBody* body = makeBody("hawk", V2f(0.0f, 50.0f));
        // Without gravity the hawk stays at (0, 50), the point from which the tests work out
        // distances and angles.
        body->setSavedGravityScale(0.0f);
        node = body->getNode();
        std::vector<Component*> made;
        if (brain) creatureBrain = part<CreatureBrain>(node, CreatureBrain::Def(), made);
        part<PilotBase>(node, PilotBase::Def(), made);
        fly = part<FlyToPosition>(node, straightFlight(), made);
        catcher = part<CatchTarget>(node, def, made);
        // All parts go through one stage before any enters the next, so a part can count on its
        // siblings having finished the stage before.
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
        return catcher;
    }
    // A body named "prey" at the position with the velocity.
    Box2dBody* prey(V2f at, V2f velocity = V2f(0.0f, 0.0f), const char* name = "prey") {
        Box2dBody* body = makeBody(name, at);
        body->setSavedGravityScale(0.0f);
        body->setVelocity(velocity);
        return body;
    }
    // The defaults take chance out of the aim: intelligence 0 means no lead and angle range 0 no
    // mood, which leaves the target's own position.
    static CatchTarget::Def chasing(const char* target, V2f intelligence = V2f(0.0f, 0.0f), f32 angleRange = 0.0f) {
        CatchTarget::Def def;
        def.target = Symbol(target);
        def.intelligenceRange = intelligence;
        def.angleRange = angleRange;
        return def;
    }
    // One chase step, outside the frame loop (the frames run it too) so
    // that nothing moves in between; it takes the last frame's scaled time.
    void chase() { catcher->update(UpdatePhase::FixedEarly); }

    Node* node = nullptr;
    FlyToPosition* fly = nullptr;
    CatchTarget* catcher = nullptr;
    CreatureBrain* creatureBrain = nullptr;
};

TEST_F(CatchTargetTest, ReachedStrictlyInsideTheDistanceAndNoAimAtTheBirdsOwnPosition) {
    struct Row {
        V2f at;
        bool reached;
    } rows[] = {{V2f(1.0f, 50.0f), false}, {V2f(0.0f, 50.999f), true}, {V2f(0.0f, 50.0f), true}};
    // The distances are 1, 0.999 and 0: exactly 1 is not yet reached, anything below it is.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.x << ", " << row.at.y);
        prey(row.at);
        hawk(chasing("prey"));
        // A marker no chase would pick. In the last row the prey is at the hawk's own position, so
        // the chase must leave this aim as it was.
        fly->navigateTo(V2f(-7.0f, 3.0f));
        chase();
        EXPECT_EQ(catcher->targetReached(), row.reached);
        EXPECT_EQ(fly->target(), row.at == V2f(0.0f, 50.0f) ? V2f(-7.0f, 3.0f) : row.at);
        resetScene();
    }
}

TEST_F(CatchTargetTest, TheAimBlendsTargetAndInterceptionByIntelligence) {
    const V2f at(20.0f, 50.0f), velocity(0.0f, 10.0f);
    V2f meet;
    MathUtils::interceptPoint(meet, V2f(0.0f, 50.0f), V2f(30.0f, 30.0f), at, velocity, 3.0f);
    // Aims are compared to within 1e-4 below, so this gap of over 1 unit keeps the rows for
    // target, interception and midpoint distinct.
    ASSERT_GT(std::fabs(meet.y - at.y), 1.0f) << "the target can be led";
    struct Row {
        f32 intelligence, waitingDistance;
        V2f aim;
    } rows[] = {
        {0.0f, 0.0f, at},
        {1.0f, 0.0f, meet},
        {0.5f, 0.0f, at * 0.5f + meet * 0.5f},
        {1.0f, 5.0f, at},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.intelligence << " waiting " << row.waitingDistance);
        prey(at, velocity);
        // With both ends of the range equal the draw can give just that number, so no seed is
        // needed. The angle range of 15 must not show in the aim, because this prey moves.
        hawk(chasing("prey", V2f(row.intelligence, row.intelligence), 15.0f));
        EXPECT_EQ(catcher->intelligenceFactor, row.intelligence);
        // In the last row a waiting distance of 5 turns leading off, even at full intelligence.
        fly->waitingDistance = row.waitingDistance;
        chase();
        EXPECT_TRUE(nearVector(fly->target(), row.aim, 1e-4f));
        resetScene();
    }
}

TEST_F(CatchTargetTest, EveryWriteOfTheRangeDrawsANewIntelligence) {
    prey(V2f(20.0f, 50.0f));
    hawk(chasing("prey", V2f(0.0f, 1.0f)));
    // Takes the two numbers in advance, then seeds again so that the component draws the same
    // ones. One extra call of std::rand in between would shift the second.
    std::srand(5);
    const f32 first = static_cast<f32>(static_cast<f64>(std::rand()) / 2147483647.0);
    const f32 second = static_cast<f32>(static_cast<f64>(std::rand()) / 2147483647.0);
    std::srand(5);
    const std::unique_ptr<Component::Def> written(catcher->createDef());
    // The Def holds the values the component already has, so a write that changes nothing draws as
    // well: 0 + first * 1.
    catcher->readDef(written.get(), false);
    EXPECT_EQ(catcher->intelligenceFactor, first);
    const V2f range(2.0f, 4.0f);
    ASSERT_TRUE(node->setComponentProperty("CatchTarget", "intelligenceRange", &range));
    // The draw is spread over the range from 2 to 4; a draw of 0.5 would give 3.
    EXPECT_EQ(catcher->intelligenceFactor, 2.0f + second * 2.0f);
}

TEST_F(CatchTargetTest, TheMoodTurnsTheAimOnlyForATargetThatCannotBeLed) {
    const V2f at(20.0f, 50.0f);
    for (const bool still : {true, false}) {
        SCOPED_TRACE(still ? "at rest" : "moving");
        prey(at, still ? V2f(0.0f, 0.0f) : V2f(0.0f, 10.0f));
        hawk(chasing("prey", V2f(0.0f, 0.0f), 15.0f));
        std::srand(9);
        // Maps a draw from 0..1 to -15..15 degrees; 0.75 would give 7.5.
        const f32 angle = static_cast<f32>(2.0 * (static_cast<f64>(std::rand()) / 2147483647.0) - 1.0) * 15.0f;
        std::srand(9);
        chase();
        EXPECT_EQ(catcher->moodAngle, angle) << "the first angle at the first step";
        const f32 turn = angle * 0.017453292f;
        // The prey lies 20 units along the x axis from the hawk, so turning that offset needs just
        // cosine and sine. A turn of 90 degrees would put the aim at (0, 70).
        const V2f turned(20.0f * std::cos(turn), 50.0f + 20.0f * std::sin(turn));
        EXPECT_TRUE(nearVector(fly->target(), still ? turned : at, 1e-4f));
        resetScene();
    }

    // angleRange 0: never a mood.
    prey(at);
    hawk(chasing("prey", V2f(0.0f, 0.0f), 0.0f));
    for (int i = 0; i < 5; ++i) {
        chase();
        EXPECT_EQ(catcher->moodAngle, 0.0f);
        EXPECT_EQ(fly->target(), at);
    }
}

TEST_F(CatchTargetTest, TheMoodIsDrawnAgainOncePerInterval) {
    prey(V2f(20.0f, 50.0f));
    CatchTarget::Def def = chasing("prey", V2f(0.0f, 0.0f), 15.0f);
    def.moodIntervalTime = 0.1f;
    hawk(def);
    // Each step takes the frame's 1/60 s: a new angle every sixth step.
    chase();
    // The step that draws the angle also takes its own time off the fresh interval, leaving about
    // 0.083.
    EXPECT_NEAR(catcher->moodTimer, 0.1f - 1.0f / 60.0f, 1e-5f);
    const f32 first = catcher->moodAngle;
    for (int i = 0; i < 4; ++i) {
        chase();
        EXPECT_EQ(catcher->moodAngle, first) << i;
    }
    // The sixth step brings the timer to about zero, where rounding decides; the seventh makes
    // sure of the draw. About 0.083 remains after a draw in the last step, about 0.067 after one
    // in the step before, both above 0.05.
    chase();
    chase();
    EXPECT_NE(catcher->moodAngle, first);
    EXPECT_GT(catcher->moodTimer, 0.05f);

    // An interval shorter than a step draws at every step.
    catcher->moodIntervalTime = 0.001f;
    // Some of the old interval may still be running, so it is stepped away first. At most 0.083 is
    // left, about five steps, and the bound of ten keeps a timer that never runs out from hanging
    // the test.
    for (int i = 0; i < 10 && catcher->moodTimer >= 0.0f; ++i) chase();
    f32 last = catcher->moodAngle;
    for (int i = 0; i < 3; ++i) {
        chase();
        EXPECT_NE(catcher->moodAngle, last) << i;
        // 0.001 less one step of 1/60 leaves about -0.016, so the next step draws again.
        EXPECT_LT(catcher->moodTimer, 0.0f);
        last = catcher->moodAngle;
    }
}

TEST_F(CatchTargetTest, LettingGoClearsTheTargetAtOnce) {
    prey(V2f(0.5f, 50.0f));
    hawk(chasing("prey"));
    chase();
    ASSERT_TRUE(catcher->targetReached());
    // No step follows before the checks: the event's handler itself must clear both the name and
    // the reached flag.
    EventManager::instance().send(node, "exitFollow", nullptr);
    EXPECT_FALSE(catcher->targetReached());
    EXPECT_TRUE(catcher->target().empty());

    // Following without a player chases nobody.
    catcher->setTarget(Symbol("prey"));
    // The prey is set just before, so a null node shows that this event replaced it.
    EventManager::instance().send(node, "enterFollow", nullptr);
    EXPECT_EQ(catcher->targetNode(), nullptr);
}

TEST_F(CatchTargetTest, ATargetSetBeforeItsNodeExistedResolvesAtSetUp) {
    hawk(chasing("late"));
    EXPECT_EQ(catcher->targetNode(), nullptr);
    prey(V2f(10.0f, 50.0f), V2f(0.0f, 0.0f), "late");
    // Runs the set-up stage again, now that a node of that name exists.
    catcher->setInitStage(3);
    ASSERT_NE(catcher->targetNode(), nullptr);
    frame();
    chase();
    EXPECT_EQ(fly->target(), V2f(10.0f, 50.0f));
}

TEST_F(CatchTargetTest, ReachingTheTargetAccomplishesTheBrainsAlarmAndLosingItAlarmsAgain) {
    Box2dBody* target = prey(V2f(0.5f, 50.0f));
    CatchTarget::Def def = chasing("prey");
    def.accomplishOnTargetReached = true;
    hawk(def, true);
    creatureBrain->setCurrentStateName(Symbol("alarm"));
    chase();
    // The brain is updated by hand after the chase, so that it acts on what this chase step found.
    creatureBrain->update(UpdatePhase::FixedLogic);
    EXPECT_STREQ(creatureBrain->currentStateName().c_str(), "accomplished");
    target->setPosition(V2f(10.0f, 50.0f));
    // No frame runs here to carry the body's new position over to the node, so it is copied by
    // hand.
    target->syncNodeFromBody();
    chase();
    creatureBrain->update(UpdatePhase::FixedLogic);
    EXPECT_STREQ(creatureBrain->currentStateName().c_str(), "alarm");
}

TEST_F(CatchTargetTest, ADestroyedTargetCountsAsNoneUntilTheTargetIsSetAgain) {
    Box2dBody* target = prey(V2f(0.5f, 50.0f));
    hawk(chasing("prey"));
    chase();
    ASSERT_TRUE(catcher->targetReached());
    Node::destroy(target->getNode(), false);
    // Another node in the freed slot, somewhere else.
    prey(V2f(30.0f, 50.0f), V2f(0.0f, 0.0f), "newcomer");
    // The flag was true and the aim at the prey, so both have to change or hold for a reason: the
    // flag must fall, and this marker must survive the chase.
    fly->navigateTo(V2f(-7.0f, 3.0f));
    chase();
    EXPECT_FALSE(catcher->targetReached());
    EXPECT_EQ(fly->target(), V2f(-7.0f, 3.0f)) << "no aim at whatever took the slot";
    EXPECT_EQ(catcher->targetNode(), nullptr);
    // The newcomer is chased once it is named as the target, not for the place it took.
    catcher->setTarget(Symbol("newcomer"));
    frame();
    chase();
    EXPECT_EQ(fly->target(), V2f(30.0f, 50.0f));
}

} // namespace
} // namespace KestraneTest
