// The meadow's way east to its gate, loaded from the game's own data/
// through the game's level states and stepped by the engine's frame loop
// on a clock the test moves: the first level gives a taste of the dusk's
// tour. The updraft lifts the bird, its coins are taken and counted, the
// campfire burns with its flame and the thorns scratch. Positions come from
// the level's own nodes, never from numbers copied here.
#include <vector>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/fire/Torch.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

using KestraneTest::componentOf;

class DemoMeadowTourTest : public KestraneTest::DemoLevelFixture {
protected:
    // The meadow, played: the main menu it opens on is left at once.
    void openFirstLevel() override {
        startStates("Singleplayer", "demo");
        TUL::Tulvar::instance().setPaused(false);
    }
    static TUL::Box2dBody* bird() { return componentOf<TUL::Box2dBody>(player()); }
};

TEST_F(DemoMeadowTourTest, TheUpdraftLiftsTheBirdToItsCoinsWhichAreCounted) {
    ASSERT_EQ("Singleplayer.demo", level());
    ASSERT_TRUE(bird() && node("updraft"));
    const V2f draft = node("updraft")->worldPosition();
    // Where the coins hang, read before the lift: the rising bird may take
    // some of them on its way up.
    std::vector<V2f> coins;
    for (int i = 0; i < 3; ++i) {
        Node* coin = node(("coin" + std::to_string(i)).c_str());
        ASSERT_NE(nullptr, coin) << i;
        coins.push_back(coin->worldPosition());
        EXPECT_GT(coins.back().y, -200.0f) << "coin " << i << " hangs in the air";
        EXPECT_LT(std::fabs(coins.back().x - draft.x), 100.0f) << "coin " << i << " lies over the updraft";
    }
    const TUL::i64 before = Game::progress.coins;
    // Standing in the updraft's foot, the bird is lifted well above it.
    bird()->teleport(V2f(draft.x, -215.0f));
    bird()->setVelocity(V2f(0.0f, 0.0f));
    float highest = -1000.0f;
    EXPECT_TRUE(runUntil([&] {
        highest = std::max(highest, bird()->position().y);
        return highest > -60.0f;
    }, 8.0)) << "the updraft never lifted the bird; highest " << highest;

    // Each coin still hanging is taken where it hangs; every one is counted.
    for (int i = 0; i < 3; ++i) {
        if (!node(("coin" + std::to_string(i)).c_str())) continue;
        EXPECT_TRUE(runUntil([&] {
            bird()->teleport(coins[i]);
            bird()->setVelocity(V2f(0.0f, 0.0f));
            return !node(("coin" + std::to_string(i)).c_str());
        }, 3.0)) << "coin " << i;
    }
    EXPECT_EQ(Game::progress.coins, before + 3);
}

TEST_F(DemoMeadowTourTest, TheCampfireBurnsAndTheThornsScratchTheBird) {
    ASSERT_EQ("Singleplayer.demo", level());
    auto* fire = componentOf<Game::Torch>(node("campfire"));
    ASSERT_NE(nullptr, fire);
    EXPECT_TRUE(fire->isBurning());
    Node* effect = node("campfire")->findChild(Symbol::find("fireEffect"), false);
    auto* flame = componentOf<TUL::ParticleSystem>(effect);
    ASSERT_NE(nullptr, flame);
    EXPECT_TRUE(flame->enabled());

    auto* health = componentOf<Game::Health>(player());
    ASSERT_TRUE(health && bird() && node("thorns"));
    const float full = health->health;
    bird()->teleport(node("thorns")->worldPosition() + V2f(0.0f, 10.0f));
    EXPECT_TRUE(runUntil([&] { return health->health < full; }, 3.0)) << "the thorns never hurt";
    EXPECT_GT(health->health, 0.0f) << "a scratch, not a death";
}

// The bird that has come down on the meadow stands at rest: its body
// neither turns nor shifts. A pose held with too strong a torque on the
// ground made it rock by a hair every frame, and the camera that follows
// it never stood still either.
TEST_F(DemoMeadowTourTest, TheBirdStandingOnTheMeadowComesToRest) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* machine = componentOf<Game::BirdStateMachine>(player());
    ASSERT_TRUE(bird && machine);
    ASSERT_TRUE(runUntil([&] { return std::string(machine->currentStateName().c_str()) == "landed"; }, 6.0))
        << "the bird never stood on the meadow";
    run(1.0);
    const float angle = bird->angle();
    const V2f at = bird->position();
    float turned = 0.0f, moved = 0.0f;
    for (int i = 0; i < 60; ++i) {
        frame();
        turned = std::max(turned, std::fabs(bird->angle() - angle));
        moved = std::max(moved, std::hypot(bird->position().x - at.x, bird->position().y - at.y));
    }
    EXPECT_LT(turned, 1e-5f) << "the standing bird rocked";
    EXPECT_LT(moved, 1e-3f) << "the standing bird shifted";
}

} // namespace
