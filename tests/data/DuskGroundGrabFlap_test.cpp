// The bird standing on the dusk's ground east of its two shards, nothing in
// reach of its grab, and the player holding the grab key, Up and Space
// together, no arrow to either side. The keys reach the bird in one frame,
// the flap's before the grab's: the flap takes the bird off and the grab
// cuts into its build-up on the ground. That grab seizes nothing, so the
// bird takes off as a flap from standing does, and it is not pushed along
// the ground the way it faces. Loaded from the game's own data/ and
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

class DuskGroundGrabFlapTest : public KestraneTest::DemoLevelFixture, public ::testing::WithParamInterface<float> {
protected:
    // The keys are let go however the test ends.
    void TearDown() override {
        hold(false);
        KestraneTest::DemoLevelFixture::TearDown();
    }
    static void hold(bool down) {
        TUL::InputManager& input = TUL::InputManager::instance();
        input.setKeyState(TUL::Key::Q, down);
        input.setKeyState(TUL::Key::UP, down);
        input.setKeyState(TUL::Key::SPACE, down);
    }
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    // The bird set down above the place and left until it stands there.
    bool standAt(float x, float groundY) {
        auto* bird = componentOf<TUL::Box2dBody>(player());
        auto* machine = componentOf<Game::BirdStateMachine>(player());
        if (!bird || !machine) return false;
        bird->teleport(V2f(x, groundY + 25.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        int still = 0;
        return runUntil(
            [&] {
                still = bird->velocityLength() < 2.0f ? still + 1 : 0;
                return still >= 15 && machine->currentState() == Symbol("landed");
            },
            6.0);
    }
};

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

} // namespace
