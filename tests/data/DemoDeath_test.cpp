// Deaths in the demo, played headless from the game's own data/: the bird
// is scratched to death by a level's thorns as a player who stays in them
// is, the death plays out on the frame loop and the level loads again in
// the same process. After it the game goes on where the level says (its
// lit camp or checkpoint), what the game did before stays done (a lit
// checkpoint burns, a taken coin is gone and counts once, the pedestal's
// ring shows the shards stored), and the camera shows the whole bird
// through the whole of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/SpawnPoint.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "data/DemoLevelFixture.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

using KestraneTest::componentOf;

class DemoDeathTest : public KestraneTest::DemoLevelFixture {
protected:
    void openFirstLevel() override {
        TUL::Camera2D::setEngine(&engine);
        startStates("Singleplayer", firstLevel);
        TUL::Tulvar::instance().setPaused(false);
    }
    void TearDown() override {
        TUL::Camera2D::setEngine(nullptr);
        KestraneTest::DemoLevelFixture::TearDown();
    }

    static TUL::Box2dBody* bird() { return componentOf<TUL::Box2dBody>(player()); }
    static Game::Health* health() { return componentOf<Game::Health>(player()); }
    static float distance(V2f a, V2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

    // One frame with the camera placed as the frame's drawing places it;
    // counts the frames whose view does not hold the whole picture of the
    // bird (a view inside it shows a patch of feathers, or the sky).
    void drawnFrame() {
        frame();
        TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
        Node* bird = player();
        auto* picture = componentOf<TUL::SpriteRenderer>(bird);
        if (!camera || !bird || !picture) return;
        camera->update();
        const V2f at = bird->worldPosition();
        const V2f half = picture->size() * 0.5f;
        const TUL::V4f view = camera->viewBounds;
        if (at.x - half.x < view.x || at.x + half.x > view.z || at.y - half.y < view.y || at.y + half.y > view.w)
            ++framesWithoutTheBird;
    }

    // The bird stays in the level's thorns, as a player who does not steer
    // out of them, until it dies; then the death plays out until the level
    // has loaded again (a new bird). False when either does not happen.
    bool dieInTheThornsAndComeBack() {
        Node* thorns = node("thorns");
        if (!thorns || !bird() || !health()) return false;
        const TUL::PoolHandle before = player()->handle();
        const V2f in = thorns->worldPosition() + V2f(0.0f, 10.0f);
        for (double t = 0.0; health() && health()->health > 0.0f; t += 1.0 / 60.0) {
            if (t > 60.0) return false;
            if (distance(bird()->position(), in) > 20.0f) bird()->teleport(in);
            drawnFrame();
        }
        for (double t = 0.0; !player() || player()->handle() == before; t += 1.0 / 60.0) {
            if (t > 40.0) return false;
            drawnFrame();
        }
        // The first frames of the new start.
        for (int i = 0; i < 30; ++i) drawnFrame();
        return true;
    }

    // The bird takes the coin where it hangs; false when it is not gone.
    bool take(const char* coin) {
        Node* node = DemoDeathTest::node(coin);
        if (!node) return false;
        const V2f at = node->worldPosition();
        return runUntil([&] {
            bird()->teleport(at);
            bird()->setVelocity(V2f(0.0f, 0.0f));
            return !DemoDeathTest::node(coin);
        }, 3.0);
    }

    const char* firstLevel = "demo";
    int framesWithoutTheBird = 0;
};

class DuskDeathTest : public DemoDeathTest {
protected:
    DuskDeathTest() { firstLevel = "dusk"; }
};

// The meadow has no checkpoint level of the campaign to go back to: its
// death starts the meadow again at its camp, which burns from the start.
// A coin taken before the death stays taken, and the count keeps it once.
TEST_F(DemoDeathTest, ADeathInTheMeadowStartsItAgainAtItsCampAndATakenCoinStaysTaken) {
    ASSERT_EQ("Singleplayer.demo", level());
    ASSERT_NE(nullptr, node("startCamp"));
    const V2f camp = node("startCamp")->worldPosition();
    const TUL::i64 before = Game::progress.coins;
    // The coins hang in the updraft: on its way to one the bird may take
    // another. Every coin gone has counted once.
    const auto gone = [&] {
        TUL::i64 count = 0;
        for (const char* coin : {"coin0", "coin1", "coin2"}) count += node(coin) ? 0 : 1;
        return count;
    };
    ASSERT_TRUE(take("coin0"));
    const TUL::i64 taken = gone();
    ASSERT_LT(taken, 3) << "the test needs a coin left to take after the death";
    EXPECT_EQ(before + taken, Game::progress.coins);

    ASSERT_TRUE(dieInTheThornsAndComeBack()) << "the bird did not die, or the meadow did not start again";
    EXPECT_EQ("Singleplayer.demo", level());
    ASSERT_NE(nullptr, bird());
    EXPECT_LT(distance(bird()->position(), camp), 60.0f)
        << "the bird came back at " << bird()->position().x << " " << bird()->position().y;
    EXPECT_GT(health()->health, 0.0f);
    EXPECT_EQ(nullptr, node("coin0")) << "the taken coin came back";
    EXPECT_EQ(taken, gone()) << "a taken coin came back";
    EXPECT_EQ(before + taken, Game::progress.coins);
    ASSERT_TRUE(take("coin2"));
    const TUL::i64 takenNow = gone();
    EXPECT_EQ(before + takenNow, Game::progress.coins);
    // From the bird's death to its return the view holds it.
    EXPECT_EQ(0, framesWithoutTheBird) << "frames of the death and the new start without the bird in view";

    // A second death comes back at the camp again.
    ASSERT_TRUE(dieInTheThornsAndComeBack());
    EXPECT_EQ("Singleplayer.demo", level());
    EXPECT_LT(distance(bird()->position(), camp), 60.0f);
    EXPECT_EQ(takenNow, gone());
    EXPECT_EQ(before + takenNow, Game::progress.coins);
}

// The dusk's checkpoint, once lit, burns for the rest of the game: after a
// death the level loads with the post burning and its sign gone, and the
// bird comes back there after the next death too, never at the start camp.
TEST_F(DuskDeathTest, ALitCheckpointBurnsAfterEveryDeathAndTheBirdComesBackThere) {
    ASSERT_EQ("Singleplayer.dusk", level());
    ASSERT_TRUE(node("checkpoint") && node("fireHint"));
    const V2f checkpoint = node("checkpoint")->worldPosition();
    // The fire the bird brings to the post lights it.
    const bool burning = true;
    node("checkpoint")->setComponentProperty("Burnable", "isBurning", &burning);
    run(0.2);
    ASSERT_EQ(node("checkpoint"), Game::SpawnPoint::currentSpawnNode());
    EXPECT_FALSE(node("fireHint")->isActive());

    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE("death " + std::to_string(death));
        ASSERT_TRUE(dieInTheThornsAndComeBack());
        EXPECT_EQ("Singleplayer.dusk", level());
        ASSERT_TRUE(node("checkpoint") && node("fireHint") && bird());
        auto* post = componentOf<Game::Burnable>(node("checkpoint"));
        ASSERT_NE(nullptr, post);
        EXPECT_TRUE(post->isBurning()) << "the checkpoint is unlit again";
        EXPECT_EQ(node("checkpoint"), Game::SpawnPoint::currentSpawnNode());
        EXPECT_FALSE(node("fireHint")->isActive()) << "the sign is back";
        EXPECT_LT(distance(bird()->position(), checkpoint), 60.0f)
            << "the bird came back at " << bird()->position().x << " " << bird()->position().y;
    }
    EXPECT_EQ(0, framesWithoutTheBird) << "frames of the deaths and the new starts without the bird in view";
}

// The coin box gives its coins again after a death (the level loads anew),
// but taking them again adds nothing to the count.
TEST_F(DuskDeathTest, TheCoinBoxsCoinsCountOnceAcrossADeath) {
    ASSERT_EQ("Singleplayer.dusk", level());
    const auto emptyTheBox = [&] {
        Node* box = node("coinBox");
        if (!box) return false;
        const V2f at = box->worldPosition();
        // The bird comes to the box and stays by it while the coins fly
        // out and are taken.
        for (int i = 0; i < 240; ++i) {
            bird()->teleport(at);
            bird()->setVelocity(V2f(0.0f, 0.0f));
            frame();
        }
        return true;
    };
    const TUL::i64 before = Game::progress.coins;
    ASSERT_TRUE(emptyTheBox());
    const TUL::i64 first = Game::progress.coins;
    ASSERT_GT(first, before) << "no coin of the box was taken";
    ASSERT_TRUE(dieInTheThornsAndComeBack());
    EXPECT_EQ(first, Game::progress.coins);
    ASSERT_TRUE(emptyTheBox());
    EXPECT_EQ(first, Game::progress.coins) << "the box's coins counted again";
}

// The pedestal's ring shows what the game stores, after a death too: the
// level loads again with every shard stored before it in its slot, lit,
// while the pedestal counts them.
TEST_F(DuskDeathTest, AfterADeathThePedestalsRingShowsEveryStoredShard) {
    ASSERT_EQ("Singleplayer.dusk", level());
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    ASSERT_NE(nullptr, zone);
    const auto litSlots = [&] {
        Node* ring = node("pedestal") ? node("pedestal")->findDescendant("attractTo.progressCircle") : nullptr;
        int lit = 0;
        for (Node* slot : ring ? ring->children() : std::vector<Node*>{}) {
            Node* shown = slot->findChild(Symbol::find("animation"), false);
            auto* machine = componentOf<TUL::AnimationStateMachine>(shown);
            lit += slot->isActive() && machine && machine->currentStateName() == Symbol::find("full");
        }
        return lit;
    };
    // Each shard let go under the ring; the pull draws it into its slot.
    for (const unsigned shards : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(shards) + " stored");
        for (unsigned i = zone->numShardsStored(); i < shards; ++i)
            ASSERT_TRUE(storeShardUnderTheRing(zone, i)) << "shard " << i << " was never stored";
        run(0.5);
        ASSERT_EQ(static_cast<int>(shards), litSlots());

        ASSERT_TRUE(dieInTheThornsAndComeBack());
        EXPECT_EQ("Singleplayer.dusk", level());
        zone = componentOf<Game::ShardDropZone>(node("pedestal"));
        ASSERT_NE(nullptr, zone);
        EXPECT_EQ(shards, zone->numShardsStored());
        // The slots the player sees: one per shard the pedestal needs, each
        // lit for a stored shard (none hidden under an unlit slot).
        Node* ring = node("pedestal")->findDescendant("attractTo.progressCircle");
        ASSERT_NE(nullptr, ring);
        EXPECT_EQ(3u, ring->children().size()) << "the ring has more slots than the pedestal needs";
        EXPECT_EQ(static_cast<int>(shards), litSlots()) << "the ring does not show the stored shards";
    }
}

} // namespace
