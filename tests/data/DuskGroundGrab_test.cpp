// The bird standing on the dusk's ground by its two shards, and the player
// holding the grab key with Up, and perhaps Space, no arrow to either side.
// East of the shards, nothing in reach of the grab, with Space as well: The keys reach the bird in one frame,
// the flap's before the grab's: the flap takes the bird off and the grab
// cuts into its build-up on the ground. That grab seizes nothing, so the
// bird takes off as a flap from standing does, and it is not pushed along
// the ground the way it faces. On a shard or beside one, without Space:
// the grab seizes the shard and the bird stands holding it; Up alone is no
// flap, so it neither climbs off the ground nor runs along it. Loaded from the game's own data/ and
// stepped by the engine's frame loop, the keys read as the program's input
// pass reads them; places come from the level's own nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "Kestrane/bird/BirdCollision.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;
using KestraneTest::componentOf;

class DuskGroundGrabTest : public KestraneTest::DemoLevelFixture {
protected:
    // The keys are let go however the test ends.
    void TearDown() override {
        hold(false);
        KestraneTest::DemoLevelFixture::TearDown();
    }
    static void hold(bool down, bool flap = true) {
        TUL::InputManager& input = TUL::InputManager::instance();
        input.setKeyState(TUL::Key::Q, down);
        input.setKeyState(TUL::Key::UP, down);
        input.setKeyState(TUL::Key::SPACE, down && flap);
    }
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    // The bird set down above the place and left until it stands there (on
    // the ground, or on the shard it lies on), and at rest there for that
    // many frames.
    bool standAt(float x, float groundY, int restFrames = 15) {
        auto* bird = componentOf<TUL::Box2dBody>(player());
        auto* machine = componentOf<Game::BirdStateMachine>(player());
        if (!bird || !machine) return false;
        bird->teleport(V2f(x, groundY + 25.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        int still = 0;
        return runUntil(
            [&] {
                still = bird->velocityLength() < 2.0f ? still + 1 : 0;
                return still >= restFrames && machine->currentState() == Symbol("landed");
            },
            6.0);
    }
};

class DuskGroundGrabFlapTest : public DuskGroundGrabTest, public ::testing::WithParamInterface<float> {};

TEST_P(DuskGroundGrabFlapTest, GrabUpAndFlapTogetherSeizingNothingTakeTheBirdOffWithoutCarryingItAlongTheGround) {
    auto* shard = componentOf<TUL::Box2dBody>(node("shard1"));
    ASSERT_NE(nullptr, shard);
    ASSERT_TRUE(standAt(shard->position().x + GetParam(), shard->position().y)) << "the bird did not come to stand";
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* collision = componentOf<Game::BirdCollision>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    ASSERT_TRUE(bird && collision && grabber);
    const V2f start = bird->position();
    hold(true);
    // Along the ground: how far the bird came east or west while it still
    // stood on it.
    float alongTheGround = 0.0f;
    const bool rose = runUntil(
        [&] {
            keyFrame();
            if (collision->hasGroundCollision())
                alongTheGround = std::max(alongTheGround, std::fabs(bird->position().x - start.x));
            return bird->position().y > start.y + 60.0f;
        },
        2.0);
    EXPECT_TRUE(rose) << "the flap did not lift the bird: it is at " << bird->position().x << ", "
                      << bird->position().y << " in \""
                      << componentOf<Game::BirdStateMachine>(player())->currentState().c_str() << "\"";
    EXPECT_FALSE(grabber->hasTarget()) << "the grab seized something after all";
    EXPECT_LT(alongTheGround, 8.0f) << "the bird was carried " << alongTheGround << " units along the ground";
}

// How far east of the eastern shard the bird stands, in units: beyond the
// reach of its grab.
INSTANTIATE_TEST_SUITE_P(EastOfTheShards, DuskGroundGrabFlapTest, ::testing::Values(60.0f, 75.0f, 90.0f));

// Where the bird stands: on one of the shards, or on the ground beside the
// western one, west of it by that many units.
struct DuskGrabUpPlace {
    const char* shard;
    float west;
};
void PrintTo(const DuskGrabUpPlace& place, std::ostream* os) {
    *os << (place.west == 0.0f ? "on " : "beside ") << place.shard;
}
class DuskGroundGrabUpTest : public DuskGroundGrabTest, public ::testing::WithParamInterface<DuskGrabUpPlace> {};

TEST_P(DuskGroundGrabUpTest, GrabAndUpSeizeTheShardAndTheBirdStandsHoldingItWithoutClimbingOrRunning) {
    auto* shard = componentOf<TUL::Box2dBody>(node(GetParam().shard));
    ASSERT_NE(nullptr, shard);
    const float groundY = node("shard1")->worldPosition().y;
    // On a shard the keys come as soon as the bird stands: the loose body
    // under it may yet slip away from under it at rest.
    const bool onIt = GetParam().west == 0.0f;
    ASSERT_TRUE(standAt(shard->position().x - GetParam().west, onIt ? shard->position().y + 15.0f : groundY, onIt ? 0 : 15))
        << "the bird did not come to stand";
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    ASSERT_TRUE(bird && grabber);
    const V2f start = bird->position();
    hold(true, false);
    ASSERT_TRUE(runUntil([&] { return keyFrame(), grabber->isGrabbing(); }, 1.0)) << "the grab key seized nothing";
    float climbed = 0.0f, ran = 0.0f;
    for (int i = 0; i < 6 * 60; ++i) {
        keyFrame();
        climbed = std::max(climbed, bird->position().y - start.y);
        ran = std::max(ran, std::fabs(bird->position().x - start.x));
    }
    EXPECT_TRUE(grabber->isGrabbing()) << "the bird let the shard go";
    EXPECT_STREQ("landed", componentOf<Game::BirdStateMachine>(player())->currentState().c_str());
    EXPECT_LT(climbed, 10.0f) << "Up lifted the bird " << climbed << " units off where it stood";
    EXPECT_LT(ran, 10.0f) << "the bird ran " << ran << " units along the ground";
}

INSTANTIATE_TEST_SUITE_P(ByTheShards, DuskGroundGrabUpTest,
                         ::testing::Values(DuskGrabUpPlace{"shard0", 0.0f}, DuskGrabUpPlace{"shard1", 0.0f},
                                           DuskGrabUpPlace{"shard0", 30.0f}));

} // namespace
