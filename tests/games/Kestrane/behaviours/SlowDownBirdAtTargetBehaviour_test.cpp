// A bird creature brakes near its navigation target: the scale by the
// distance, what is written, and the saved values after the state ends.
#include "../bird/BirdBodyTestSupport.h"
#include "Kestrane/behaviours/SlowDownBirdAtTargetBehaviour.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/Brain.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Checks how the behaviour scales a bird's flight values by the distance to its navigation target,
// and that they return when its state ends. braking() builds the bird with the behaviour bound to
// "alarm" and enters that state; a test places the target with navigateTo() and calls the early
// fixed update itself. What is written is computed from the flight's saved values, so repeated
// updates give the same result, and leaving the state puts those values back.
class SlowDownBirdAtTargetTest : public BirdBodyFixture {
protected:
    // A bird with a straight flight, an engine brain and the behaviour
    // bound to "alarm".
    BodyBird braking(const SlowDownBirdAtTargetBehaviour::Def& def) {
        BirdBodyParts parts;
        parts.extras = [this, def](Node* node, std::vector<Component*>& made) {
            FlyToPosition::Def straight;
            straight.useRouter = straight.usePathFinder = false;
            fly = part<FlyToPosition>(node, straight, made);
            brain = part<Brain>(node, Brain::Def(), made);
            // The caller's Def is copied before the state is set, so a test describes the ramp
            // alone.
            SlowDownBirdAtTargetBehaviour::Def bound = def;
            bound.state = Symbol("alarm");
            slow = part<SlowDownBirdAtTargetBehaviour>(node, bound, made);
        };
        testing::internal::CaptureStderr();
        BodyBird b = bird(parts);
        testing::internal::GetCapturedStderr();
        brain->setState(Symbol("alarm"));
        return b;
    }
    static SlowDownBirdAtTargetBehaviour::Def ramp(f32 start, f32 target, f32 factor) {
        SlowDownBirdAtTargetBehaviour::Def def;
        def.startDistance = start;
        def.targetDistance = target;
        def.factor = factor;
        return def;
    }

    FlyToPosition* fly = nullptr;
    Brain* brain = nullptr;
    SlowDownBirdAtTargetBehaviour* slow = nullptr;
};

TEST_F(SlowDownBirdAtTargetTest, TheScaleFallsFromStartToTargetDistanceAndIsWrittenFromTheSavedValues) {
    struct Row {
        f32 start, target, factor, distance, scale;
    } rows[] = {
        {10.0f, 3.0f, 0.2f, 10.0f, 1.0f}, {10.0f, 3.0f, 0.2f, 25.0f, 1.0f}, {10.0f, 3.0f, 0.2f, 6.5f, 0.6f},
        {10.0f, 3.0f, 0.2f, 3.0f, 0.2f},  {10.0f, 3.0f, 0.2f, 1.0f, 0.2f},  {5.0f, 5.0f, 0.5f, 40.0f, 0.5f},
        {5.0f, 5.0f, 0.5f, 0.0f, 0.5f},   {3.0f, 10.0f, 0.2f, 2.0f, 1.0f},  {3.0f, 10.0f, 0.2f, 20.0f, 0.2f},
        {10.0f, 3.0f, 1.0f, 1.0f, 1.0f},  {10.0f, 3.0f, 1.5f, 1.0f, 1.5f},  {10.0f, 3.0f, 0.0f, 2.0f, 0.0f},
    };
    // Between the two distances the scale runs in a straight line. At 6.5, halfway from 10 to 3,
    // it is 0.2 + 0.5 * 0.8 = 0.6; outside them it stays at 1 or at the factor. Equal distances
    // leave no ramp to divide by and give the factor everywhere. With the distances swapped, near
    // is 1 and far is the factor. A factor above 1 comes through as the scale, but is not written.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " " << row.target << " " << row.factor << " at "
                                        << row.distance);
        BodyBird b = braking(ramp(row.start, row.target, row.factor));
        ASSERT_TRUE(slow->isActive());
        // Straight above the bird, so the distance is the row's number itself.
        fly->navigateTo(b.node->position() + V2f(0.0f, row.distance));
        // Something the behaviour must not touch when the scale is 1.
        b.flight->setMaxVelocity(50.0f);
        // Three updates would show a scale applied to its own result: at 0.6, the 85 has to become
        // 51 and stay there, not sink to about 18. The 50 set above must not serve as the base
        // either, which would give 30.
        for (int i = 0; i < 3; ++i) slow->update(UpdatePhase::FixedEarly);
        EXPECT_NEAR(slow->scaleAt(row.distance), row.scale, 1e-5f);
        if (row.scale < 1.0f) {
            EXPECT_NEAR(b.flight->maxVelocity(), 85.0f * row.scale, 1e-3f) << "no compounding";
            EXPECT_NEAR(b.flight->maxGlideVelocity(), 60.0f * row.scale, 1e-3f);
            EXPECT_NEAR(b.flight->impulse(), 70.0f * row.scale, 1e-3f);
            // The thrust is derived from the scaled top speed: 51 / 3 * 1.25 = 21.25 at a scale of
            // 0.6.
            EXPECT_NEAR(b.flight->thrust(), 85.0f * row.scale / 3.0f * 1.25f, 1e-3f);
        } else {
            EXPECT_EQ(b.flight->maxVelocity(), 50.0f) << "nothing written";
            EXPECT_EQ(b.flight->impulse(), 70.0f);
        }
        Node::destroyAll();
    }
}

TEST_F(SlowDownBirdAtTargetTest, LeavingRestoresTheSavedValuesAndTheBirdSpeedsUpAgain) {
    BodyBird b = braking(ramp(10.0f, 3.0f, 0.0f));
    // The target is the bird's own place, so the distance is 0 and the factor of 0 applies in
    // full.
    fly->navigateTo(b.node->position());
    slow->update(UpdatePhase::FixedEarly);
    ASSERT_EQ(b.flight->maxVelocity(), 0.0f);
    ASSERT_EQ(b.flight->thrust(), 0.0f);
    brain->setState(Symbol("routine"));
    EXPECT_FALSE(slow->isActive());
    EXPECT_EQ(b.flight->maxVelocity(), b.flight->savedMaxVelocity());
    EXPECT_EQ(b.flight->maxGlideVelocity(), b.flight->savedMaxGlideVelocity());
    EXPECT_EQ(b.flight->impulse(), b.flight->savedImpulse());
    // The thrust has no saved value to compare with, so it is worked out again from the saved top
    // speed.
    EXPECT_EQ(b.flight->thrust(), b.flight->savedMaxVelocity() / b.flight->timeToFullspeed() * 1.25f);

    // Flown on its own pilot (the navigation off), the bird speeds up.
    fly->applyActive(false);
    b.steer(V2f(1.0f, 0.0f));
    // More than 40 within five seconds is out of reach for a bird whose thrust and top speed were
    // left at 0.
    EXPECT_TRUE(runUntil([&] { return b.speed() > 40.0f; }, 5.0)) << b.speed();
}

TEST_F(SlowDownBirdAtTargetTest, WithoutAFlightNothingIsWrittenAndItIsLoggedOnce) {
    Box2dBody* body = makeBody("plain", V2f(0.0f, 50.0f));
    std::vector<Component*> made;
    part<PilotBase>(body->getNode(), PilotBase::Def(), made);
    FlyToPosition::Def straight;
    straight.useRouter = straight.usePathFinder = false;
    part<FlyToPosition>(body->getNode(), straight, made);
    auto* plain = part<SlowDownBirdAtTargetBehaviour>(body->getNode(), SlowDownBirdAtTargetBehaviour::Def(), made);
    // All components reach one stage before the first of them goes on to the next, so each finds
    // its neighbours equally far along.
    for (u32 stage : {2u, 3u, 4u})
        for (Component* component : made) component->setInitStage(stage);
    // The node has no brain to enter a state, so the behaviour is made active by hand. Naming the
    // base class calls its version directly and passes over an override.
    plain->Component::applyActive(true);
    testing::internal::CaptureStderr();
    plain->update(UpdatePhase::FixedEarly);
    plain->update(UpdatePhase::FixedEarly);
    // Leaving would restore flight values, so it too has to cope without a flight, and must not
    // log a second line.
    plain->leave(nullptr);
    const std::string logged = testing::internal::GetCapturedStderr();
    const std::string line = "SlowDownBirdAtTargetBehaviour on plain: no BirdFlyingMovement";
    // This has to be an ASSERT: if the line were missing, npos + 1 would wrap to 0 and the search
    // below would start from the beginning and pass.
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once";
}

} // namespace
} // namespace KestraneTest
