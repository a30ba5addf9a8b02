// The target grabber on a real grabbing bird with a creature brain, a
// FlyToPosition and a CatchTarget: when the chase starts, how it treats a
// prey someone else holds, its own grab, the intruder changes it ignores,
// the flight values it scales, and a prey destroyed mid-chase.
#include <cstdlib>
#include "../behaviours/GrabbingCreatureSupport.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/creatures/CatchTarget.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/creatures/TargetGrabber.h"
#include "Kestrane/environment/Grabable.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

struct HuntingBird {
    BodyBird bird;
    CreatureBrain* brain = nullptr;
    FlyToPosition* fly = nullptr;
    CatchTarget* catcher = nullptr;
    TargetGrabber* hunter = nullptr;

    void enter(const char* state) const { brain->setCurrentStateName(Symbol(state)); }
    std::string state() const { return brain->currentStateName().c_str(); }
    bool grabRequest() const { return bird.pilot->isGrabbing(); }
};

class TargetGrabberTest : public GrabbingCreatureFixture {
protected:
    void SetUp() override {
        GrabbingCreatureFixture::SetUp();
        std::srand(77);
    }

    HuntingBird hunter(const TargetGrabber::Def& def) {
        HuntingBird h;
        h.bird = grabbingBird(Grabber::Def(), [&](Node* node, std::vector<Component*>& made) {
            h.brain = part<CreatureBrain>(node, CreatureBrain::Def(), made);
            FlyToPosition::Def flight;
            flight.useRouter = false;
            flight.usePathFinder = false;
            h.fly = part<FlyToPosition>(node, flight, made);
            h.catcher = part<CatchTarget>(node, CatchTarget::Def(), made);
            h.hunter = part<TargetGrabber>(node, def, made);
        });
        return h;
    }
    static TargetGrabber::Def hunting(const char* target, V2f delay = V2f(0.0f, 0.0f)) {
        TargetGrabber::Def def;
        def.targetNodeName = Symbol(target);
        def.startDelayRange = delay;
        return def;
    }
    // Frames until the predicate holds, at most `seconds` of game time.
    bool until(const std::function<bool()>& done, f64 seconds) {
        const f64 end = engine.gameTime() + seconds;
        while (!done() && engine.gameTime() < end) tick();
        return done();
    }
};

TEST_F(TargetGrabberTest, TheChaseStartsAfterTheDrawnDelayAndNotOnceTheAlarmIsOver) {
    struct Row {
        V2f delay;
        f64 earliest, latest;
        bool leaveWhileWaiting;
    };
    for (const Row& row : {Row{V2f(0.0f, 0.0f), 0.0, 0.0, false}, Row{V2f(2.0f, 1.0f), 1.0, 2.0, false},
                           Row{V2f(1.0f, 1.0f), 1.0, 1.0, true}}) {
        SCOPED_TRACE(row.delay.x);
        crate("prey", V2f(30.0f, 50.0f));
        HuntingBird h = hunter(hunting("prey", row.delay));
        EXPECT_FALSE(h.hunter->isActive());
        const f64 start = engine.gameTime();
        h.enter("alarm");
        EXPECT_FALSE(h.hunter->isChasing());
        if (row.leaveWhileWaiting) {
            tick();
            h.enter("routine");
            EXPECT_FALSE(until([&] { return h.hunter->isChasing(); }, 2.0));
        } else {
            tick();
            ASSERT_TRUE(until([&] { return h.hunter->isChasing(); }, 3.0));
            const f64 waited = engine.gameTime() - start;
            EXPECT_GE(waited, row.earliest - 0.02);
            EXPECT_LE(waited, row.latest + 0.02);
            EXPECT_TRUE(h.hunter->isActive());
            EXPECT_EQ(Symbol("prey"), h.catcher->target());
            EXPECT_EQ(0.0f, h.fly->waitingDistance);
        }
        Node::destroyAll();
    }
}

TEST_F(TargetGrabberTest, AMeekBirdWaitsOffAPreyHeldByAnotherAnAggressiveOneGoesForIt) {
    for (bool aggressive : {false, true}) {
        SCOPED_TRACE(aggressive);
        Grabable* prey = crate("prey", V2f(30.0f, 50.0f));
        Node* other = Node::create("other", Symbol());
        prey->attach(other);
        TargetGrabber::Def def = hunting("prey");
        def.aggressive = aggressive;
        def.waitingDistance = 7.0f;
        HuntingBird h = hunter(def);
        h.hunter->startChase();
        ASSERT_TRUE(h.hunter->isChasing());
        EXPECT_EQ(aggressive ? 0.0f : 7.0f, h.fly->waitingDistance);
        h.enter("alarm");
        // Within reach the grab request follows the hold.
        h.bird.body->setPosition(V2f(30.0f, 50.0f));
        steps(3);
        ASSERT_TRUE(h.catcher->targetReached());
        EXPECT_EQ(aggressive, h.grabRequest());
        Node::destroyAll();
    }
}

TEST_F(TargetGrabberTest, TheOwnGrabGivesThePreyAOneSecondTimeoutAndRoutineKeepsTheHold) {
    Grabable::Def preyDef;
    preyDef.timeout = 5.0f;
    Grabable* prey = crate("prey", V2f(0.0f, 50.0f), V2f(0.5f, 0.5f), preyDef);
    HuntingBird h = hunter(hunting("prey"));
    h.enter("alarm");
    ASSERT_TRUE(until([&] { return h.hunter->hasTarget(); }, 2.0));
    EXPECT_EQ(1.0f, prey->timeout);
    EXPECT_TRUE(prey->restoreTimeoutOnAttach);
    // The next attach, by another, brings the saved timeout back.
    Node* other = Node::create("other", Symbol());
    prey->attach(other);
    EXPECT_EQ(5.0f, prey->timeout);
    prey->detach(other);
    // Routine stops the chase; the bird keeps what it holds.
    h.enter("routine");
    EXPECT_FALSE(h.hunter->isChasing());
    EXPECT_TRUE(h.grabRequest());
    EXPECT_TRUE(h.hunter->hasTarget());
}

TEST_F(TargetGrabberTest, IntruderChangesThatDoNotApplyChangeNothing) {
    Node* intruder = crate("intruder", V2f(10.0f, 50.0f))->getNode();
    crate("prey", V2f(30.0f, 50.0f));
    struct Row {
        bool grabIntruder, alarm;
        Node* payload;
    };
    for (const Row& row : {Row{true, true, nullptr}, Row{true, false, intruder}, Row{false, true, intruder}}) {
        TargetGrabber::Def def = hunting("prey", V2f(5.0f, 5.0f));
        def.grabIntruder = row.grabIntruder;
        HuntingBird h = hunter(def);
        h.hunter->setTargetNodeName(Symbol("prey"));
        if (row.alarm) h.brain->setCurrentStateName(Symbol("alarm"));
        h.hunter->setTargetNodeName(Symbol("prey"));
        h.hunter->startChase();
        EventManager::instance().send(h.bird.node, "intruderTargetChanged", row.payload);
        EXPECT_TRUE(h.hunter->isChasing());
        EXPECT_EQ(Symbol("prey"), h.hunter->targetNodeName());
        h.hunter->stopChase();
        Node::destroy(h.bird.node, false);
    }
    // The one that applies: stop, new target, a start delay before the chase.
    TargetGrabber::Def def = hunting("prey", V2f(0.0f, 0.0f));
    def.grabIntruder = true;
    HuntingBird h = hunter(def);
    h.enter("alarm");
    h.hunter->setTargetNodeName(Symbol("prey"));
    h.hunter->startChase();
    EventManager::instance().send(h.bird.node, "intruderTargetChanged", intruder);
    EXPECT_FALSE(h.hunter->isChasing());
    EXPECT_EQ(Symbol("intruder"), h.hunter->targetNodeName());
    tick();
    EXPECT_TRUE(h.hunter->isChasing());
}

TEST_F(TargetGrabberTest, TheAlarmFactorsActOncePerChaseAndStopChaseRestoresThem) {
    crate("prey", V2f(30.0f, 50.0f));
    TargetGrabber::Def def = hunting("prey");
    def.alarmedImpulseFactor = 2.0f;
    def.alarmedMaxVelocityFactor = 1.5f;
    HuntingBird h = hunter(def);
    BirdFlyingMovement* flight = h.bird.flight;
    const f32 impulse = flight->impulse(), speed = flight->maxVelocity(), glide = flight->maxGlideVelocity();
    const f32 thrust = flight->thrust();
    h.enter("alarm");
    tick();
    ASSERT_TRUE(h.hunter->isChasing());
    // The brain goes back and forth during one chase (the prey caught and
    // shaken off, again and again, which the brain's own transitions do
    // without a stopChase): the values hold. Multiplied at every return,
    // thirty such turns would raise the flap impulse 2^30-fold, far past
    // what a body takes, and the bird could never flap again; the values
    // checked at each turn catch that at the first return.
    for (int i = 0; i < 30; ++i) {
        EXPECT_FLOAT_EQ(impulse * 2.0f, flight->impulse());
        EXPECT_FLOAT_EQ(speed * 1.5f, flight->maxVelocity());
        EXPECT_FLOAT_EQ(glide * 1.5f, flight->maxGlideVelocity());
        EXPECT_FLOAT_EQ(thrust * 1.5f, flight->thrust());
        h.enter("accomplished");
        h.enter("alarm");
    }
    h.hunter->stopChase();
    EXPECT_FLOAT_EQ(impulse, flight->impulse());
    EXPECT_FLOAT_EQ(speed, flight->maxVelocity());
    EXPECT_FLOAT_EQ(glide, flight->maxGlideVelocity());
    EXPECT_FLOAT_EQ(thrust, flight->thrust());
    // The next chase scales them again.
    h.enter("routine");
    h.enter("alarm");
    EXPECT_FLOAT_EQ(impulse * 2.0f, flight->impulse());
}

TEST_F(TargetGrabberTest, ABirdThatLetGoOfThePreyLosesItsGrabRequestAtStopChase) {
    crate("prey", V2f(1.5f, 50.0f));
    HuntingBird h = hunter(hunting("prey"));
    h.hunter->startChase();
    h.bird.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(h.bird, Grabber::Holding));
    ASSERT_TRUE(h.hunter->hasTarget());
    // Shaken off: the grabber lets go while the pilot still asks to grab;
    // the detach stops the chase, and the request goes with it.
    h.bird.grabber->letGo(true);
    EXPECT_FALSE(h.hunter->hasTarget());
    EXPECT_FALSE(h.hunter->isChasing());
    EXPECT_FALSE(h.grabRequest());
}

TEST_F(TargetGrabberTest, APreyDestroyedMidChaseCountsAsNoTarget) {
    Grabable* prey = crate("prey", V2f(20.0f, 50.0f));
    TargetGrabber::Def def = hunting("prey");
    def.alarmedMaxVelocityFactor = 2.0f;
    HuntingBird h = hunter(def);
    const f32 speed = h.bird.flight->maxVelocity();
    h.enter("alarm");
    tick();
    ASSERT_TRUE(h.hunter->isChasing());
    Node::destroy(prey->getNode(), false);
    steps(3);
    EXPECT_FALSE(h.hunter->hasTarget());
    EXPECT_EQ(nullptr, h.hunter->target());
    h.hunter->stopChase();
    EXPECT_FLOAT_EQ(speed, h.bird.flight->maxVelocity());
    h.hunter->startChase();
    EXPECT_FALSE(h.hunter->isChasing());
}

TEST_F(TargetGrabberTest, ABirdInAlarmFliesToItsPreyGrabsItAndIsAccomplishedUntilItLetsGo) {
    Grabable* prey = crate("prey", V2f(12.0f, 50.0f));
    HuntingBird h = hunter(hunting("prey"));
    h.enter("alarm");
    ASSERT_TRUE(until([&] { return h.state() == "accomplished"; }, 10.0));
    EXPECT_TRUE(prey->isGrabbedBy(h.bird.node));
    EXPECT_EQ(Symbol(), h.catcher->target());
    h.bird.pilot->setGrabbing(false);
    ASSERT_TRUE(until([&] { return h.state() == "alarm"; }, 1.0));
    EXPECT_FALSE(prey->isGrabbedBy(h.bird.node));
    // The alarm starts the next chase: the same bird may seize the prey
    // again a second after it let go.
    EXPECT_EQ(1.0f, prey->timeout);
}

} // namespace
} // namespace KestraneTest
