// When a bird creature's wings beat: the requests by speed and by the flap
// impulse charge, what holds them back, and when the flag is cleared again.
#include "FlightTestSupport.h"
#include "Kestrane/creatures/Flap.h"
#include "Kestrane/environment/Grabable.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Checks when a Flap asks the pilot to beat the wings and when that request is withdrawn. Most
// tests build a bird with flapper, set its speed, charge or state, then run one FixedMotion update
// or send a state event by hand. The pilot's flapping flag links the steps: an update raises it,
// and the stroke or the end of active flight lowers it. After resetScene the fixture's flap
// pointer refers to a destroyed component until flapper runs again.
class FlapTest : public CreatureFlightFixture {
protected:
    // A bird with the flap impulse capacitor, a Grabable (so that it has
    // the state "grabbed") and a Flap of that Def; the pilot on.
    BodyBird flapper(const Flap::Def& def = Flap::Def(), bool flight = true) {
        BirdBodyParts parts;
        parts.capacitor = true;
        parts.flight = flight;
        // Runs inside bird() while the node is being put together, so flap is already set when
        // flapper returns.
        parts.extras = [this, def](Node* node, std::vector<Component*>& made) {
            part<Grabable>(node, Grabable::Def(), made);
            flap = part<Flap>(node, def, made);
        };
        BodyBird b = bird(parts);
        b.steer(V2f(1.0f, 0.0f));
        return b;
    }
    // Lowers the flag first, so the answer comes from this one update and not from a request still
    // held from before.
    bool requests(const BodyBird& b) {
        b.pilot->setFlapping(false);
        flap->update(UpdatePhase::FixedMotion);
        return b.pilot->isFlapping();
    }

    Flap* flap = nullptr;
};

TEST_F(FlapTest, AFlapIsRequestedWhenSlowOrLowOnChargeAndNeverWhenHeldBack) {
    struct Row {
        const char* name;
        // Relative to minVelocity, and the charge against minImuplseCapacity.
        f32 speedAbove, chargeAbove;
        bool grabbed, pilotOn;
        bool flaps;
    } rows[] = {
        {"fast and charged", 1.0f, 0.1f, false, true, false},
        {"exactly minVelocity", 0.0f, 0.1f, false, true, false},
        {"slower", -1.0f, 0.1f, false, true, true},
        {"exactly minImuplseCapacity", 1.0f, 0.0f, false, true, false},
        {"low charge", 1.0f, -0.01f, false, true, true},
        {"slow and grabbed", -1.0f, -0.01f, true, true, false},
        {"slow with the pilot off", -1.0f, -0.01f, false, false, false},
    };
    BodyBird b = flapper();
    const f32 minVelocity = flap->minVelocity();
    ASSERT_EQ(minVelocity, 1.2f * 85.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        b.body->setVelocity(V2f(60.0f, 60.0f));
        // The flight's maximum velocity set to the body's speed makes the
        // speed exactly minVelocity with the factor 1.
        const f32 speed = b.speed();
        // The subtraction turns the row's sign around: the speed is about 84.85, so speedAbove -1
        // puts the limit near 85.85 and the bird is too slow. The factor must be written after
        // this, because only that write recomputes minVelocity.
        b.flight->setSavedMaxVelocity(speed - row.speedAbove);
        flap->setMinVelocityFactor(1.0f);
        ASSERT_EQ(flap->minVelocity(), speed - row.speedAbove);
        flap->minImuplseCapacity = 0.5f;
        // 0.5 plus 0.0 is exactly the limit and asks for nothing; 0.5 - 0.01 = 0.49 is below it
        // and does.
        b.capacitor->charge = 0.5f + row.chargeAbove;
        b.machine->stateMachine()->changeState(Symbol(row.grabbed ? "grabbed" : "fly"));
        b.pilot->setEnabled(row.pilotOn);
        EXPECT_EQ(requests(b), row.flaps);
    }
}

TEST_F(FlapTest, MinVelocityFollowsOnlyWritesOfTheFactor) {
    BodyBird b = flapper();
    EXPECT_EQ(flap->minVelocity(), 1.2f * 85.0f);
    // The limit stays at 102 here; the factor written below picks up the new maximum, 0.5 * 40 =
    // 20.
    b.flight->setMaxVelocity(40.0f);
    EXPECT_EQ(flap->minVelocity(), 1.2f * 85.0f) << "a slowed flight moves nothing";
    const f32 factor = 0.5f;
    ASSERT_TRUE(b.node->setComponentProperty("Flap", "minVelocityFactor", &factor));
    EXPECT_EQ(flap->minVelocity(), 20.0f);

    resetScene();
    b = flapper(Flap::Def(), false);
    EXPECT_EQ(flap->minVelocity(), 0.0f) << "no flight";
    b.body->setVelocity(V2f(0.0f, 0.0f));
    // A full charge rules out the other reason to flap, leaving only speed 0 against limit 0,
    // which is not below it.
    b.capacitor->charge = 1.0f;
    EXPECT_FALSE(requests(b)) << "a bird at rest is not too slow without a flight";
}

TEST_F(FlapTest, OneRequestIsHeldUntilTheFlapIsOver) {
    BodyBird b = flapper();
    std::vector<void*>& started = listen(b.node, "flapStarted");
    b.body->setVelocity(V2f(0.0f, 0.0f));
    flap->update(UpdatePhase::FixedMotion);
    // The flag is still up from the first update, so this one sends no second flapStarted.
    flap->update(UpdatePhase::FixedMotion);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(b.pilot->isFlapping());

    // Without an animator the delay is 0: the next task pass clears it.
    b.send("enterDoTheFlap");
    EXPECT_TRUE(b.pilot->isFlapping());
    TaskManager& tasks = TaskManager::instance();
    EXPECT_TRUE(tasks.isScheduled(flap->clearFlapTask()));
    // A second start of the stroke schedules the clearing anew.
    frame();
    // The frame has moved the clock on, so the scheduled time can equal the current time only if
    // this event replaced the earlier schedule.
    b.send("enterDoTheFlap");
    EXPECT_FLOAT_EQ(tasks.scheduledAt(flap->clearFlapTask()), engine.currentTime());
    tasks.update();
    EXPECT_FALSE(b.pilot->isFlapping());

    // These two events lower the flag at once, with no task pass in between.
    for (const char* end : {"enterFlutter", "exitActiveFlight"}) {
        SCOPED_TRACE(end);
        flap->update(UpdatePhase::FixedMotion);
        ASSERT_TRUE(b.pilot->isFlapping());
        b.send(end);
        EXPECT_FALSE(b.pilot->isFlapping());
    }
}

TEST_F(FlapTest, TheRealBirdFlapsWhenSlowAndIsAskedAgainOnlyAfterTheFlap) {
    BodyBird b = flapper();
    std::string heard;
    onEvent(b.node, "flapStarted", [&heard](void*) { heard += 'S'; });
    onEvent(b.node, "flapStopped", [&heard](void*) { heard += 'E'; });
    b.body->setVelocity(V2f(0.0f, 0.0f));
    for (int i = 0; i < 180 && heard.size() < 3; ++i) tick();
    EXPECT_EQ(heard.substr(0, 3), "SES") << "a request held until its flap is over, then the next";
    EXPECT_GT(b.speed(), 0.0f) << "the flaps pushed the bird";
}

TEST_F(FlapTest, ReleasedItAsksForNothingAndItsTaskIsGone) {
    BodyBird b = flapper();
    // The handle is copied before the removal, since flap must not be used after it.
    const PoolHandle task = flap->clearFlapTask();
    ASSERT_TRUE(TaskManager::instance().isValid(task));
    b.node->removeComponent(flap, true);
    TaskManager::instance().update();
    EXPECT_FALSE(TaskManager::instance().isValid(task));
    b.body->setVelocity(V2f(0.0f, 0.0f));
    b.send("enterDoTheFlap");
    EXPECT_FALSE(b.pilot->isFlapping());
}

TEST_F(FlapTest, WithoutAPilotItLogsOnceAndDoesNothing) {
    Box2dBody* body = makeBody("lonely", V2f(0.0f, 50.0f));
    // Both streams are captured before attach, because the message is written while the component
    // starts.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto* lonely = attach<Flap>(body->getNode(), Flap::Def());
    const std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("no Pilot, BirdStateMachine"), std::string::npos) << logged;
    // Nothing is expected of these calls beyond returning without a pilot to act on.
    lonely->update(UpdatePhase::FixedMotion);
    EventManager::instance().send(body->getNode(), "enterDoTheFlap", nullptr);
    TaskManager::instance().update();
}

} // namespace
} // namespace KestraneTest
