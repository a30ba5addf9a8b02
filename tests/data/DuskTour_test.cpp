// The dusk level's tour, loaded from the game's own data/ (copied into the
// test's working folder) through the game's level states, and stepped by
// the engine's frame loop on a clock the test moves: the wind lifts what
// lies in the updraft, the crate floats in the pond, the bush catches fire
// from the torch, lights the checkpoint and goes out in the pond, the
// thorns hurt and push the bird back, coins and slivers are counted, and
// the gate at the east end leads home into the meadow with the progress
// saved. Positions come from the level's own nodes, never from numbers
// copied here.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/CoinOrb.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/LightningArea.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "Kestrane/environment/ShardProgressCircle.h"
#include "Kestrane/environment/Water.h"
#include "Kestrane/environment/Wave.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/fire/Torch.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/SpawnPoint.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "Kestrane/wind/LocalWindGust.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/GradientRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/SoundManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/EngineFrameClock.h"
#include "support/TestPaths.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

using KestraneTest::componentOf;

class DuskTourTest : public KestraneTest::DemoLevelFixture {
protected:
    static TUL::Box2dBody* body(const char* name) { return componentOf<TUL::Box2dBody>(node(name)); }

    // The bush pushed from the torch to the checkpoint lights it.
    bool lightTheCheckpoint() {
        auto* bushBody = body("bush");
        auto* checkpoint = componentOf<Game::Burnable>(node("checkpoint"));
        if (!bushBody || !checkpoint) return false;
        for (const char* place : {"torch", "checkpoint"}) {
            bushBody->teleport(node(place)->worldPosition() + V2f(0.0f, 10.0f));
            run(0.5);
        }
        return checkpoint->isBurning();
    }

    // The bird dropped into the thorns dies; the death sequence plays out
    // (its fall, its fade), then the level starts again with a new bird,
    // looked up afresh each frame. True once it died and stands at `camp`.
    bool dieInTheThornsAndComeBackAt(V2f camp, bool& died) {
        died = false;
        auto* bird = componentOf<TUL::Box2dBody>(player());
        if (!bird) return false;
        bird->teleport(node("thorns")->worldPosition() + V2f(0.0f, 10.0f));
        return runUntil([&] {
            auto* now = componentOf<Game::Health>(player());
            auto* at = componentOf<TUL::Box2dBody>(player());
            died = died || (now && now->health <= 0.0f);
            return died && at && std::fabs(at->position().x - camp.x) < 1.0f &&
                   std::fabs(at->position().y - camp.y) < 40.0f;
        }, 60.0);
    }

    // The node of a slot of the pedestal's ring that its state machine and
    // its colour live on.
    static Node* slotAnimation(Node* slot) { return slot->findChild(Symbol::find("animation"), false); }
    // How many slots of the pedestal's ring show a stored shard.
    static int litSlots() {
        Node* ring = node("pedestal") ? node("pedestal")->findDescendant("attractTo.progressCircle") : nullptr;
        int full = 0;
        for (Node* slot : ring ? ring->children() : std::vector<Node*>{}) {
            auto* machine = componentOf<TUL::AnimationStateMachine>(slotAnimation(slot));
            full += machine && machine->currentStateName() == Symbol::find("full");
        }
        return full;
    }
};

// The pond: the crate comes to rest partly under the surface, carried by
// the water, and its fall sets the wave moving.
TEST_F(DuskTourTest, TheCrateFloatsInThePondAndStirsItsWave) {
    ASSERT_EQ("Singleplayer.dusk", level());
    auto* water = componentOf<Game::Water>(node("pond"));
    auto* wave = componentOf<TUL::Wave>(node("pond"));
    auto* crate = body("crate");
    auto* buoyancy = componentOf<Game::Buoyancy>(node("crate"));
    ASSERT_TRUE(water && wave && crate && buoyancy);
    const float surface = water->surfaceHeight(), bottom = surface - water->depth();
    ASSERT_GT(water->depth(), 0.0f);
    // Dropped from above the surface.
    crate->teleport(V2f(node("pond")->worldPosition().x, surface + 60.0f));
    float highestWave = 0.0f;
    for (int i = 0; i < 8 * 60; ++i) {
        frame();
        for (const TUL::Wave::Column& column : wave->columns())
            highestWave = std::max(highestWave, std::fabs(column.height));
    }
    EXPECT_TRUE(buoyancy->isInsideWater());
    // The crate is 48 high: it rides with its bottom under the surface and
    // its top above it, and neither sinks nor leaves.
    const float y = crate->massCenter().y;
    EXPECT_LT(y - 24.0f, surface - 4.0f) << "the crate's bottom lies under the surface";
    EXPECT_GT(y + 24.0f, surface) << "its top stays above: it floats";
    EXPECT_GT(y, bottom);
    EXPECT_LT(std::fabs(crate->velocity().y), 5.0f) << "at rest";
    EXPECT_GT(highestWave, 1.0f) << "the splash moved the surface";
}

// The updraft: while the gust blows, the leaf lying in it is lifted off
// the ground by the force grid's wind.
TEST_F(DuskTourTest, TheUpdraftLiftsTheLeafOffTheGround) {
    auto* leaf = body("leaf");
    auto* carried = componentOf<Game::CarriedByWind>(node("leaf"));
    ASSERT_TRUE(leaf && carried);
    ASSERT_NE(nullptr, carried->forceGrid()) << "the leaf finds the level's grid";
    const float ground = -240.0f;
    float highest = leaf->position().y, strongest = 0.0f;
    for (int i = 0; i < 10 * 60; ++i) {
        frame();
        highest = std::max(highest, leaf->position().y);
        strongest = std::max(strongest, carried->appliedForce().y);
    }
    EXPECT_GT(strongest, 0.0f) << "the gust's wind reached the leaf";
    EXPECT_GT(highest, ground + 60.0f) << "the leaf rose well above the ground";
}

// The fire: the torch burns from the start and shows its flame; the bush,
// carried into it, catches; carried on to the checkpoint it lights it,
// which becomes the spawn point; dipped into the pond it goes out.
TEST_F(DuskTourTest, TheBushCatchesAtTheTorchLightsTheCheckpointAndGoesOutInThePond) {
    auto* torch = componentOf<Game::Torch>(node("torch"));
    auto* bush = componentOf<Game::Burnable>(node("bush"));
    auto* checkpoint = componentOf<Game::Burnable>(node("checkpoint"));
    auto* bushBody = body("bush");
    ASSERT_TRUE(torch && bush && checkpoint && bushBody);
    EXPECT_TRUE(torch->isBurning());
    EXPECT_FALSE(bush->isBurning());
    EXPECT_FALSE(checkpoint->isBurning());

    auto into = [&](const char* place) {
        bushBody->teleport(node(place)->worldPosition() + V2f(0.0f, 10.0f));
        bushBody->setVelocity(V2f(0.0f, 0.0f));
    };
    into("torch");
    EXPECT_TRUE(runUntil([&] { return bush->isBurning(); }, 2.0)) << "the torch lit the bush";
    // The flames are particle systems the fire switches on (they emit
    // only where a camera looks).
    auto flame = [](const char* holder) {
        Node* effect = node(holder) ? node(holder)->findChild(Symbol::find("fireEffect"), false) : nullptr;
        return componentOf<TUL::ParticleSystem>(effect);
    };
    ASSERT_TRUE(flame("torch") && flame("bush") && flame("checkpoint"));
    EXPECT_TRUE(flame("torch")->enabled());
    EXPECT_TRUE(runUntil([&] { return flame("bush")->enabled(); }, 1.0)) << "the burning bush shows its flame";
    EXPECT_FALSE(flame("checkpoint")->enabled());

    into("checkpoint");
    EXPECT_TRUE(runUntil([&] { return checkpoint->isBurning(); }, 2.0)) << "the burning bush lit the checkpoint";
    EXPECT_EQ(node("checkpoint"), Game::SpawnPoint::currentSpawnNode());
    EXPECT_TRUE(runUntil([&] { return flame("checkpoint")->enabled(); }, 1.0));

    into("pond");
    EXPECT_TRUE(runUntil([&] { return !bush->isBurning(); }, 2.0)) << "the pond put the bush out";
    EXPECT_TRUE(runUntil([&] { return !flame("bush")->enabled(); }, 1.0));
    EXPECT_TRUE(checkpoint->isBurning()) << "the checkpoint burns on";
}

// The fire's row leads the player to the checkpoint: the bird that comes
// east from the pond along the ground pushes the bush through the torch's
// fire against the checkpoint's post, which the burning bush lights, and
// the bush stays out of the updraft and the pond. The sign over the row
// says so until the checkpoint burns.
TEST_F(DuskTourTest, TheBirdPushingTheBushEastCarriesTheTorchsFireToTheCheckpoint) {
    auto* bush = componentOf<Game::Burnable>(node("bush"));
    auto* checkpoint = componentOf<Game::Burnable>(node("checkpoint"));
    auto* bushBody = body("bush");
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_TRUE(bush && checkpoint && bushBody && bird && node("fireHint") && node("pond") && node("updraft"));
    const float pondEast = node("pond")->worldPosition().x + 220.0f;
    const float updraftWest = node("updraft")->worldPosition().x - 120.0f;
    const V2f from = node("bush")->worldPosition();
    // West to east: the pond, the bush, the torch, the checkpoint, the updraft.
    EXPECT_LT(pondEast, from.x);
    EXPECT_LT(from.x, node("torch")->worldPosition().x);
    EXPECT_LT(node("torch")->worldPosition().x, node("checkpoint")->worldPosition().x);
    EXPECT_LT(node("checkpoint")->worldPosition().x, updraftWest);
    EXPECT_TRUE(node("fireHint")->isActive()) << "the sign shows from the start";

    bird->teleport(V2f(from.x - 50.0f, from.y));
    bird->setVelocity(V2f(0.0f, 0.0f));
    EXPECT_TRUE(runUntil([&] {
        bird->setVelocity(V2f(100.0f, bird->velocity().y));
        return checkpoint->isBurning();
    }, 10.0)) << "the bush never lit the checkpoint; it stopped at " << bushBody->position().x;
    EXPECT_TRUE(bush->isBurning());
    EXPECT_EQ(node("checkpoint"), Game::SpawnPoint::currentSpawnNode());
    // Pushed on, the bush stays against the post: out of the updraft.
    run(1.0);
    EXPECT_LT(bushBody->position().x, updraftWest);
    EXPECT_GT(bushBody->position().x, pondEast);
    EXPECT_TRUE(runUntil([&] { return !node("fireHint")->isActive(); }, 1.0)) << "the sign goes out once it burns";
}

// Each particle of a triangle-drawn effect (the fires, the candle's glow)
// is drawn as the triangle of its node's path, scaled by the particle's
// size: without that path all three corners sit on the particle and the
// effect draws nothing.
TEST_F(DuskTourTest, EveryTriangleParticleEffectHasATriangleToDraw) {
    std::vector<TUL::Component*> found;
    for (Node* root : Node::rootNodes())
        root->getComponents(found, static_cast<TUL::u16>(TUL::TriangleParticleRenderer::s_componentType.id), true,
                            true, true);
    std::vector<std::string> drawn;
    for (TUL::Component* component : found) {
        const auto* renderer = static_cast<TUL::TriangleParticleRenderer*>(component);
        const V2f a = renderer->corners[1] - renderer->corners[0], b = renderer->corners[2] - renderer->corners[0];
        const std::string holder = component->getNode() && component->getNode()->parent()
                                       ? component->getNode()->parent()->name().c_str()
                                       : "?";
        EXPECT_GT(std::fabs(a.x * b.y - a.y * b.x) / 2.0f, 0.25f) << "the effect over " << holder << " draws nothing";
        drawn.push_back(holder);
    }
    for (const char* fire : {"torch", "checkpoint", "startCamp", "bush", "candle"})
        EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), fire)) << fire << " has no triangle-drawn effect";
}

// The camp's fire burns from the start: its flame's particles rise from
// where they are born and fade as they age, so the flame flickers upwards
// instead of standing as one still triangle.
TEST_F(DuskTourTest, TheCampFireRisesAndFades) {
    TUL::Node* effect = node("startCamp") ? node("startCamp")->findChild(TUL::Symbol("fireEffect"), false) : nullptr;
    ASSERT_NE(nullptr, effect);
    auto* flame = componentOf<TUL::ParticleSystem>(effect);
    ASSERT_NE(nullptr, flame);
    // No camera draws in the headless run, and a system emits only while a
    // camera sees it.
    flame->needsCamera = false;
    run(1.0);
    ASSERT_GT(flame->liveCount(), 5u);
    float lowest = 1e9f, highest = -1e9f, palest = 1.0f, fullest = 0.0f;
    // The live particles fill the first slots.
    for (TUL::u32 i = 0; i < flame->liveCount(); ++i) {
        const TUL::Particle& p = flame->particles()[i];
        lowest = std::min(lowest, p.position.y);
        highest = std::max(highest, p.position.y);
        palest = std::min(palest, p.color.a);
        fullest = std::max(fullest, p.color.a);
    }
    EXPECT_GT(highest - lowest, 10.0f) << "the particles stay where they were born";
    EXPECT_LT(palest, fullest * 0.6f) << "the older particles do not fade";
}

// The thorns: the bird that lands in them loses health and is pushed away.
TEST_F(DuskTourTest, TheThornsTakeHealthAndPushTheBirdBack) {
    auto* health = componentOf<Game::Health>(player());
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_TRUE(health && bird);
    const float before = health->health;
    ASSERT_GT(before, 0.0f);
    bird->teleport(node("thorns")->worldPosition() + V2f(0.0f, 10.0f));
    bird->setVelocity(V2f(0.0f, 0.0f));
    float fastest = 0.0f;
    EXPECT_TRUE(runUntil([&] {
        fastest = std::max(fastest, std::hypot(bird->velocity().x, bird->velocity().y));
        return health->health < before;
    }, 2.0)) << "no hit";
    for (int i = 0; i < 60; ++i) {
        frame();
        fastest = std::max(fastest, std::hypot(bird->velocity().x, bird->velocity().y));
    }
    EXPECT_GT(fastest, 100.0f) << "the hit pushes the bird";
}

// Coins and slivers: the bird that flies to them collects them, and the
// HUD shows the new counts.
TEST_F(DuskTourTest, CoinsAndSliversAreCollectedAndCountedByTheHud) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    auto hud = [](const char* part) {
        Node* label = node("modeHUD")->findDescendant((std::string("HUD.") + part + ".label").c_str());
        auto* text = componentOf<TUL::BitmapFontLabel>(label);
        return text ? std::string(text->text()) : std::string("(no label)");
    };
    const TUL::i64 coinsBefore = Game::progress.coins;
    TUL::UniqueObjectManager& uniques = TUL::UniqueObjectManager::instance();
    // The bird goes to each place in turn (put there each frame) until the
    // count has grown; what lies near enough flies to it on its own.
    std::vector<V2f> places;
    for (const char* name : {"coin0", "coin1", "coin2", "sliver0", "sliver1"}) {
        ASSERT_NE(nullptr, node(name)) << name;
        places.push_back(node(name)->worldPosition());
    }
    auto collect = [&](V2f at, const std::function<bool()>& counted) {
        return runUntil([&] {
            bird->teleport(at);
            bird->setVelocity(V2f(0.0f, 0.0f));
            return counted();
        }, 3.0);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(collect(places[i], [&] { return Game::progress.coins >= coinsBefore + i + 1; })) << "coin " << i;
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(collect(places[3 + i], [&] { return uniques.getConsumedCount("sliver") >= i + 1; })) << "sliver " << i;
    EXPECT_EQ(coinsBefore + 3, Game::progress.coins);
    EXPECT_EQ(2u, uniques.getConsumedCount("sliver"));
    run(0.2);
    EXPECT_EQ(std::to_string(coinsBefore + 3), hud("coins"));
    EXPECT_EQ("2", hud("slivers"));
}

// The way home: the gate at the east end leads back into the meadow, and
// the progress saved on the way names it, so that a new start goes on
// there.
TEST_F(DuskTourTest, TheGateAtTheEastEndLeadsHomeWithTheProgressSaved) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    bird->teleport(node("exitHome")->worldPosition() + V2f(-60.0f, 0.0f));
    EXPECT_TRUE(runUntil([&] { return level() == "Singleplayer.demo"; }, 5.0)) << level();
    ASSERT_NE(nullptr, player());
    EXPECT_EQ(nullptr, node("exitHome"));
    const std::string saved = userFile("user.progress.xml");
    EXPECT_NE(std::string::npos, saved.find("lastLevelName=\"demo\"")) << saved;
}

// Death in the thorns: with the checkpoint lit by the burning bush, the
// bird that dies there comes back at the checkpoint, healed (the level
// starts again, the bird where the save puts it).
TEST_F(DuskTourTest, TheBirdThatDiesInTheThornsComesBackAtTheLitCheckpoint) {
    ASSERT_TRUE(componentOf<TUL::Box2dBody>(player()) && componentOf<Game::Health>(player()));
    ASSERT_TRUE(lightTheCheckpoint());
    const V2f camp = node("checkpoint")->pivotWorldPosition();

    bool died = false;
    EXPECT_TRUE(dieInTheThornsAndComeBackAt(camp, died)) << "the bird never came back at the checkpoint";
    EXPECT_TRUE(died);
    ASSERT_NE(nullptr, componentOf<Game::Health>(player()));
    EXPECT_GT(componentOf<Game::Health>(player())->health, 0.0f);
    EXPECT_EQ("Singleplayer.dusk", level());
    const std::string saved = userFile("user.progress.xml");
    char place[64];
    std::snprintf(place, sizeof place, "playerPosition=\"%f %f\"", static_cast<double>(camp.x),
                  static_cast<double>(camp.y));
    EXPECT_NE(std::string::npos, saved.find(place)) << saved;
}

// The shards: the bird grabs a shard, flies it to the pedestal and lets it
// go there; the pedestal pulls it in, files it and lights the first slot
// of its ring.
TEST_F(DuskTourTest, AShardCarriedToThePedestalLightsASlotOfItsRing) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* shard = componentOf<Game::Grabable>(node("shard0"));
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    auto* ring = componentOf<Game::ShardProgressCircle>(node("pedestal")->findDescendant("attractTo.progressCircle"));
    ASSERT_TRUE(bird && grabber && shard && zone && ring);
    ASSERT_EQ(3u, ring->getNode()->children().size()) << "one slot per shard the pedestal needs";
    auto slot = [&](std::size_t index) {
        return componentOf<TUL::AnimationStateMachine>(slotAnimation(ring->getNode()->children().at(index)));
    };
    auto slotColour = [&](std::size_t index) {
        auto* rect = componentOf<TUL::RectRenderer>(slotAnimation(ring->getNode()->children().at(index)));
        return rect ? rect->blendColor() : TUL::color4f(0.0f, 0.0f, 0.0f, 0.0f);
    };
    ASSERT_TRUE(slot(0) && slot(1));
    EXPECT_TRUE(ring->getNode()->children().at(0)->isActive()) << "the level's start shows the ring";
    const TUL::color4f empty = slotColour(0);
    EXPECT_EQ(0u, zone->numShardsStored());

    const V2f from = node("shard0")->worldPosition();
    bird->teleport(from + V2f(0.0f, 40.0f));
    bird->setVelocity(V2f(0.0f, 0.0f));
    run(0.1);
    grabber->grab(shard, node("shard0")->worldPosition(), true);
    ASSERT_TRUE(runUntil([&] { return grabber->isGrabbing(); }, 1.0));
    // Flown east above the pedestal at a steady speed, the shard in tow.
    const V2f to = node("pedestal")->worldPosition() + V2f(0.0f, 40.0f);
    EXPECT_TRUE(runUntil([&] {
        const V2f at = bird->position();
        const V2f way = to - at;
        const float left = std::hypot(way.x, way.y);
        bird->setVelocity(left < 8.0f ? V2f(0.0f, 0.0f) : V2f(way.x / left * 200.0f, way.y / left * 200.0f));
        return left < 8.0f && grabber->isGrabbing();
    }, 6.0)) << "the bird reached the pedestal with the shard";
    EXPECT_FALSE(zone->attracted().empty()) << "the carried shard came into the pedestal's pull";
    grabber->releaseUnforced();
    // The bird flies on out of the way; the pedestal draws the shard in.
    EXPECT_TRUE(runUntil([&] {
        bird->teleport(to + V2f(0.0f, 300.0f));
        return zone->numShardsStored() == 1;
    }, 15.0)) << "the shard was never stored";
    EXPECT_FALSE(node("shard0")->isActive()) << "the stored shard sits in its slot, switched off";
    EXPECT_EQ(Symbol::find("full"), slot(0)->currentStateName());
    EXPECT_NE(Symbol::find("full"), slot(1)->currentStateName());
    run(0.1);
    EXPECT_NE(empty, slotColour(0)) << "the first slot is lit";
    EXPECT_EQ(empty, slotColour(1));
    // Plainly told apart: drawn over the dusk's sky (either end of its
    // gradient), the lit slot's brightness and the empty one's differ by
    // a contrast of seven to one or more, the empty one stands apart from
    // the pedestal's column, and the lit one is the larger.
    auto* sky = componentOf<TUL::GradientRenderer>(node("duskSky"));
    auto* column = componentOf<TUL::RectRenderer>(node("pedestal")->findDescendant("column"));
    ASSERT_TRUE(sky && column);
    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    auto luminance = [&](const TUL::color4f& c, const TUL::color4f& under) {
        const float r = c.r * c.a + under.r * (1.0f - c.a), g = c.g * c.a + under.g * (1.0f - c.a),
                    b = c.b * c.a + under.b * (1.0f - c.a);
        return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
    };
    auto contrast = [](float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); };
    for (const TUL::color4f& under : {sky->blendcolorTop, sky->blendcolorBottom}) {
        EXPECT_GE(contrast(luminance(slotColour(0), under), luminance(slotColour(1), under)), 7.0f)
            << "lit and empty slots over the sky (" << under.r << ", " << under.g << ", " << under.b << ")";
        EXPECT_GE(contrast(luminance(column->blendColor(), under), luminance(slotColour(1), under)), 1.5f)
            << "an empty slot and the column over the sky (" << under.r << ", " << under.g << ", " << under.b << ")";
    }
    auto slotSize = [&](std::size_t index) {
        auto* rect = componentOf<TUL::RectRenderer>(slotAnimation(ring->getNode()->children().at(index)));
        return rect ? rect->size() : V2f(0.0f, 0.0f);
    };
    EXPECT_GT(slotSize(0).x, slotSize(1).x * 1.4f) << "the lit slot is drawn no larger than an empty one";
}

// The shard let go over the pedestal by the bird that brought it: the
// pull draws the shard to its point, which lies at the bird's feet, and the
// shard pushes the bird out of its way with the pull's force. That push
// must leave the bird about where it let go (a bird thrown across the
// ground went on east into the gate and left the level), and the shard is
// taken in a few seconds of the game's time, however it swings at the
// pull's point. One level per place: the bird over the column, the shard
// at its feet, above the column and to either side of it, as a player lets
// go there.
struct DuskLetGoPlace {
    float height; // the bird over the column's middle
    float side;   // east of it
};
class DuskPedestalLetGoTest : public DuskTourTest, public ::testing::WithParamInterface<DuskLetGoPlace> {};

TEST_P(DuskPedestalLetGoTest, TheShardIsTakenAndTheBirdStaysWhereItLetGo) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* grabable = componentOf<Game::Grabable>(node("shard0"));
    auto* shard = body("shard0");
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    ASSERT_TRUE(bird && grabber && grabable && shard && zone);
    const V2f at = node("pedestal")->findDescendant("column")->worldPosition() + V2f(GetParam().side, GetParam().height);
    auto hover = [&] {
        bird->teleport(at);
        bird->setVelocity(V2f(0.0f, 0.0f));
        return false;
    };
    shard->teleport(at + V2f(0.0f, -20.0f));
    shard->setVelocity(V2f(0.0f, 0.0f));
    runUntil(hover, 0.05);
    if (!grabber->isGrabbing()) grabber->grab(grabable, shard->position(), true);
    ASSERT_TRUE(runUntil([&] { return hover(), grabber->isGrabbing(); }, 1.0));
    // Held there a while, the shard in the pull.
    runUntil(hover, 0.5);
    ASSERT_EQ(0u, zone->numShardsStored());
    grabber->releaseUnforced();
    float farthest = 0.0f;
    EXPECT_TRUE(runUntil([&] {
        farthest = std::max(farthest, std::fabs(bird->position().x - at.x));
        return zone->numShardsStored() == 1;
    }, 4.0)) << "the shard let go was not taken";
    EXPECT_LT(farthest, 100.0f) << "the shard threw the bird off along the ground";
}

INSTANTIATE_TEST_SUITE_P(OverTheColumn, DuskPedestalLetGoTest,
                         ::testing::Values(DuskLetGoPlace{30.0f, -25.0f}, DuskLetGoPlace{30.0f, 0.0f},
                                           DuskLetGoPlace{30.0f, 25.0f}, DuskLetGoPlace{70.0f, -25.0f},
                                           DuskLetGoPlace{70.0f, 0.0f}, DuskLetGoPlace{70.0f, 25.0f},
                                           DuskLetGoPlace{110.0f, -25.0f}, DuskLetGoPlace{110.0f, 0.0f},
                                           DuskLetGoPlace{110.0f, 25.0f}, DuskLetGoPlace{150.0f, -25.0f},
                                           DuskLetGoPlace{150.0f, 0.0f}, DuskLetGoPlace{150.0f, 25.0f}));

// Two shards into the pedestal: one pushed into the pull on its own while
// the bird still holds another there, then the held one let go. Each lights
// a slot of its own.
TEST_F(DuskTourTest, TwoShardsIntoThePedestalLightTwoSlots) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* grabable = componentOf<Game::Grabable>(node("shard0"));
    auto* held = body("shard0");
    auto* loose = body("shard1");
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    auto* ring = componentOf<Game::ShardProgressCircle>(node("pedestal")->findDescendant("attractTo.progressCircle"));
    ASSERT_TRUE(bird && grabber && grabable && held && loose && zone && ring);
    const V2f at = node("pedestal")->findDescendant("column")->worldPosition() + V2f(-20.0f, 80.0f);
    auto hover = [&] {
        bird->teleport(at);
        bird->setVelocity(V2f(0.0f, 0.0f));
        return false;
    };
    held->teleport(at + V2f(0.0f, -20.0f));
    held->setVelocity(V2f(0.0f, 0.0f));
    runUntil(hover, 0.05);
    if (!grabber->isGrabbing()) grabber->grab(grabable, held->position(), true);
    ASSERT_TRUE(runUntil([&] { return hover(), grabber->isGrabbing(); }, 1.0));
    loose->teleport(node("pedestal")->worldPosition() + V2f(60.0f, -110.0f));
    loose->setVelocity(V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return hover(), zone->numShardsStored() == 1; }, 4.0)) << "the loose shard was not taken";
    grabber->releaseUnforced();
    ASSERT_TRUE(runUntil([&] { return zone->numShardsStored() == 2; }, 4.0)) << "the shard let go was not taken";
    run(0.1);
    EXPECT_EQ(2, litSlots()) << "two shards stored";
}

// A shard stored before the bird dies is stored once when the level starts
// again at the lit checkpoint: its slot alone is lit, and the shard is not
// back in play for the pedestal to take a second time.
TEST_F(DuskTourTest, AShardStoredBeforeADeathIsStoredOnceWhenTheLevelStartsAgain) {
    auto* loose = body("shard1");
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    ASSERT_TRUE(loose && zone);
    const V2f intoThePull = node("pedestal")->worldPosition() + V2f(60.0f, -110.0f);
    loose->teleport(intoThePull);
    loose->setVelocity(V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return zone->numShardsStored() == 1; }, 4.0)) << "the shard was not taken";
    ASSERT_TRUE(lightTheCheckpoint());
    bool died = false;
    ASSERT_TRUE(dieInTheThornsAndComeBackAt(node("checkpoint")->pivotWorldPosition(), died));
    run(0.5);

    zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(1u, zone->numShardsStored());
    EXPECT_EQ(1, litSlots()) << "one shard stored before the death";
    // Whatever of the stored shard the level holds again, put in the pull.
    if (auto* again = body("shard1"); again && again->getNode()->isActive()) {
        again->teleport(intoThePull);
        again->setVelocity(V2f(0.0f, 0.0f));
        run(4.0);
    }
    EXPECT_EQ(1u, zone->numShardsStored()) << "the stored shard was taken again";
    EXPECT_EQ(1, litSlots()) << "a slot lit for the stored shard taken again";
}

// The pedestal's ring has a slot for every shard the dusk lays out (the
// game's count when no setting gives one), the end board counts as many,
// and the last one stored fills the pedestal.
TEST_F(DuskTourTest, ThePedestalsRingHasASlotForEveryShardAndTheLastStoredFillsIt) {
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    auto* ring = componentOf<Game::ShardProgressCircle>(node("pedestal")->findDescendant("attractTo.progressCircle"));
    ASSERT_TRUE(zone && ring);
    unsigned shards = 0;
    while (node(("shard" + std::to_string(shards)).c_str())) ++shards;
    ASSERT_GE(shards, 1u);
    EXPECT_EQ(shards, ring->getNode()->children().size()) << "one slot per shard";
    EXPECT_EQ(shards, zone->shardsInArea()) << "the pedestal is full with the last shard";

    TiXmlDocument board;
    const std::string boardPath = KestraneTest::sourceDir() + "/data/Kestrane/levels/sp_credits.sync.xml";
    ASSERT_TRUE(board.LoadFile(boardPath.c_str())) << boardPath;
    const TiXmlElement* pedestal = board.RootElement() ? board.RootElement()->FirstChildElement("node") : nullptr;
    const TiXmlElement* container = pedestal ? pedestal->FirstChildElement("SliverContainer") : nullptr;
    ASSERT_NE(nullptr, container);
    int capacity = -1;
    container->QueryIntAttribute("capacity", &capacity);
    EXPECT_EQ(static_cast<int>(shards), capacity) << "the end board counts the shards the dusk has";
    const TiXmlElement* label = nullptr;
    for (const TiXmlElement* child = pedestal->FirstChildElement("node"); child && !label;
         child = child->NextSiblingElement("node"))
        label = child->FirstChildElement("BitmapFontLabel");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("0/" + std::to_string(shards), std::string(label->Attribute("text") ? label->Attribute("text") : ""));

    // Leaves the event however the test ends: a failed assertion returns
    // early, and the listener lives on this frame only.
    struct Heard {
        int full = 0;
        ~Heard() { TUL::EventManager::instance().disconnectAll(this); }
    } heard;
    TUL::EventManager::instance().getEvent(Symbol("pedestalFull"))->connect(&heard, [](void* self, void*) {
        ++static_cast<Heard*>(self)->full;
    });
    for (unsigned i = 0; i < shards; ++i) {
        ASSERT_NE(nullptr, body(("shard" + std::to_string(i)).c_str())) << i;
        EXPECT_TRUE(storeShardUnderTheRing(zone, i)) << "shard " << i << " was never stored";
        if (i + 1 < shards) {
            EXPECT_EQ(0, heard.full) << "full before the last shard";
        }
    }
    EXPECT_TRUE(runUntil([&] { return heard.full > 0; }, 10.0)) << "the last shard never filled the pedestal";
}

// The coin box: the bird that comes to it gets its handful of coin orbs,
// which fly to it and are counted; a second visit gives nothing more.
TEST_F(DuskTourTest, TheCoinBoxGivesItsOrbsOnceAndTheyAreCounted) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_TRUE(bird && node("coinBox"));
    const V2f box = node("coinBox")->worldPosition();
    const TUL::i64 before = Game::progress.coins;
    // Into the box, then about where the orbs come out above it.
    bird->teleport(box);
    bird->setVelocity(V2f(0.0f, 0.0f));
    run(0.2);
    EXPECT_TRUE(runUntil([&] {
        bird->teleport(box + V2f(0.0f, 60.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        return Game::progress.coins >= before + 5;
    }, 10.0)) << "coins counted: " << Game::progress.coins - before;
    // Away and back again.
    bird->teleport(box + V2f(-400.0f, 200.0f));
    run(1.0);
    for (int i = 0; i < 120; ++i) {
        bird->teleport(box);
        frame();
    }
    EXPECT_EQ(before + 5, Game::progress.coins);
}

// What lies placed in the level stays there: coins and slivers float at
// their places until the bird comes for them.
TEST_F(DuskTourTest, PlacedCoinsAndSliversFloatAtTheirPlaces) {
    std::vector<std::pair<const char*, V2f>> placed;
    for (const char* name : {"coin0", "coin1", "coin2", "sliver0", "sliver1"}) {
        ASSERT_NE(nullptr, body(name)) << name;
        placed.emplace_back(name, body(name)->position());
    }
    run(5.0);
    for (const auto& [name, at] : placed) {
        const V2f now = body(name)->position();
        EXPECT_LT(std::hypot(now.x - at.x, now.y - at.y), 1.0f) << name << " moved to " << now.x << " " << now.y;
    }
}

// The storm cloud: its bolts strike the ground beneath it, and a bird
// standing there is hurt by one sooner or later.
TEST_F(DuskTourTest, TheStormCloudsBoltsHurtTheBirdBeneathIt) {
    auto* area = componentOf<Game::LightningArea>(node("storm"));
    auto* health = componentOf<Game::Health>(player());
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_TRUE(area && health && bird);
    EXPECT_EQ(2u, area->bolts().size());
    const float before = health->health;
    // On the ground: the top of the level's floor, under the cloud.
    ASSERT_NE(nullptr, node("meadowTop"));
    const V2f under(node("storm")->worldPosition().x, node("meadowTop")->worldPosition().y + 25.0f);
    EXPECT_TRUE(runUntil([&] {
        bird->teleport(under);
        bird->setVelocity(V2f(0.0f, 0.0f));
        return health->health < before;
    }, 40.0)) << "no bolt struck the bird";
}

// The updraft and the bird: the gust's wind reaches the bird through its
// own CarriedByWind and lifts it, where the same bird beside the updraft
// only sinks.
TEST_F(DuskTourTest, TheUpdraftLiftsTheBirdThatBesideItSinks) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* wind = componentOf<Game::CarriedByWind>(player());
    ASSERT_TRUE(bird && wind);
    ASSERT_NE(nullptr, wind->forceGrid()) << "the bird finds the level's grid";
    const V2f draft = node("updraft")->worldPosition();
    // The highest climb over a while, the bird let go at rest each time it
    // has sunk out of reach.
    auto climb = [&](V2f at) {
        float fastest = -1e9f, strongest = 0.0f;
        bird->teleport(at);
        bird->setVelocity(V2f(0.0f, 0.0f));
        for (int i = 0; i < 4 * 60; ++i) {
            frame();
            fastest = std::max(fastest, bird->velocity().y);
            strongest = std::max(strongest, wind->appliedForce().y);
            if (bird->position().y < at.y - 80.0f) {
                bird->teleport(at);
                bird->setVelocity(V2f(0.0f, 0.0f));
            }
        }
        return std::make_pair(fastest, strongest);
    };
    const auto inside = climb(draft + V2f(0.0f, 60.0f));
    const auto beside = climb(draft + V2f(-400.0f, 60.0f));
    EXPECT_GT(inside.second, 0.0f) << "the gust's wind reached the bird";
    EXPECT_GT(inside.first, 20.0f) << "the updraft lifted the bird";
    EXPECT_LT(beside.first, 5.0f) << "beside it the bird only sank";
    EXPECT_FLOAT_EQ(0.0f, beside.second);
}

// The wind and what the bird carries: a shard the bird flies across the
// updraft while the gust blows meets the wind through its own
// CarriedByWind (a held body is pushed like a loose one) and climbs with
// the bird; on the same flight beside the updraft it meets none and sinks
// with the bird.
TEST_F(DuskTourTest, TheUpdraftLiftsTheShardTheBirdCarriesAcrossIt) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* shard = body("shard0");
    auto* grabable = componentOf<Game::Grabable>(node("shard0"));
    auto* gust = componentOf<Game::LocalWindGust>(node("updraft"));
    ASSERT_TRUE(bird && grabber && shard && grabable && gust);
    auto* wind = componentOf<Game::CarriedByWind>(node("shard0"));
    ASSERT_NE(nullptr, wind) << "the shard the bird carries has no CarriedByWind";
    ASSERT_NE(nullptr, wind->forceGrid()) << "the shard finds the level's grid";
    const V2f draft = node("updraft")->worldPosition();
    struct Carry {
        float rise = 0.0f;      // how far the shard climbed over the flight
        float strongest = 0.0f; // the strongest upward wind the shard met
        bool held = true;
    };
    // Across 200 at a steady 100 a second, the bird's height left to the
    // flight; before it the bird is kept at the start until it holds the
    // shard, the shard has settled and a blow has just reached its full
    // strength (a blow lasts three seconds or more).
    auto carry = [&](float middle) {
        Carry out;
        const V2f start(middle - 100.0f, draft.y + 160.0f);
        auto holdUntil = [&](const std::function<bool()>& done, double seconds) {
            return runUntil([&] {
                bird->teleport(start);
                bird->setVelocity(V2f(0.0f, 0.0f));
                return done();
            }, seconds);
        };
        shard->teleport(start + V2f(0.0f, -20.0f));
        shard->setVelocity(V2f(0.0f, 0.0f));
        holdUntil([] { return false; }, 0.05);
        if (!grabber->isGrabbing()) grabber->grab(grabable, shard->position(), true);
        if (!holdUntil([&] { return grabber->isGrabbing(); }, 1.0)) return out.held = false, out;
        holdUntil([] { return false; }, 0.5);
        holdUntil([&] { return !gust->blowing(); }, 6.0);
        holdUntil([&] { return gust->blowing() && gust->blowLevel() >= 1.0f; }, 6.0);
        const float from = shard->position().y;
        for (int step = 0; bird->position().x < middle + 100.0f && out.held && step < 10 * 60; ++step) {
            bird->setVelocity(V2f(100.0f, bird->velocity().y));
            frame();
            out.held = grabber->isGrabbing();
            out.strongest = std::max(out.strongest, wind->appliedForce().y);
        }
        out.rise = shard->position().y - from;
        return out;
    };
    const Carry inside = carry(draft.x);
    const Carry beside = carry(draft.x + 400.0f);
    ASSERT_TRUE(inside.held && beside.held) << "the bird kept the shard";
    EXPECT_GT(inside.strongest, 0.0f) << "the gust's wind reached the carried shard";
    EXPECT_FLOAT_EQ(0.0f, beside.strongest) << "beside the updraft no wind";
    EXPECT_GT(inside.rise, beside.rise + 100.0f)
        << "in the updraft the shard climbs with the bird: " << inside.rise << " against " << beside.rise;
}

// Standing on a shard: the shard is a light loose body, so the bird
// standing on it keeps touching it anew, and each touch is checked for
// ground a moment later. The player's flap (the up key held) takes the bird
// up off the shard all the same: a ground check that comes while the flap
// is under way does not stand it down again. With the grab key held the
// bird first seizes the shard under its feet and is in flight with it,
// turned up by the up key; its flap, a few frames after the seizure or
// later, then lifts bird and shard. The shard, a sixth of the bird's weight on the grab rope, takes
// its share of the flap's push, so the pair may rise only two thirds as high
// as the bare bird.
TEST_F(DuskTourTest, AFlapTakesTheBirdStandingOnAShardUpAgain) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* machine = componentOf<Game::BirdStateMachine>(player());
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* shard = componentOf<TUL::Box2dBody>(node("shard0"));
    ASSERT_TRUE(bird && machine && grabber && shard);
    // The dusk's shards and where they lie: the bird may seize any that lie
    // by it.
    std::vector<std::pair<TUL::Box2dBody*, V2f>> shardsAt;
    for (const char* name : {"shard0", "shard1", "shard2"})
        if (auto* body = componentOf<TUL::Box2dBody>(node(name))) shardsAt.emplace_back(body, body->position());
    TUL::InputManager& input = TUL::InputManager::instance();
    // The keys are let go however the test ends.
    struct DuskBirdKeysReleased {
        ~DuskBirdKeysReleased() {
            for (const TUL::u32 key : {TUL::u32(TUL::Key::UP), TUL::u32(TUL::Key::Q), TUL::u32(TUL::Key::SPACE)})
                TUL::InputManager::instance().setKeyState(key, false);
        }
    } keysReleased;
    auto state = [&] { return std::string(machine->currentStateName().c_str()); };
    // The frame loop here has no window: the key mappings are read as the
    // program's input pass reads them, before each frame.
    auto keyFrame = [&] {
        TUL::MappingManager::instance().update();
        frame();
    };
    // The bird's touches, as its landing hears them.
    static int duskBirdTouches = 0;
    TUL::Event* touched = TUL::EventManager::instance().getNodeEvent(player(), "touched");
    ASSERT_NE(nullptr, touched);
    touched->connect(&duskBirdTouches, [](void* count, void*) { ++*static_cast<int*>(count); });
    // The flap comes that many frames after a touch: with a wait of a
    // quarter second or less the touch's ground check comes during it.
    struct Flap {
        int wait;
        bool grab;
    };
    const Flap flaps[] = {{4, false}, {9, false}, {12, false}, {15, false},
                          {4, true},  {9, true},  {12, true},  {15, true}};
    for (const auto [wait, grab] : flaps) {
        SCOPED_TRACE(std::string(grab ? "the grab key held" : "no grab key") + ", the flap " + std::to_string(wait) +
                     (grab ? " frames after the seizure" : " frames after a touch"));
        bird->teleport(node("shard0")->worldPosition() + V2f(0.0f, 40.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        ASSERT_TRUE(runUntil([&] { return state() == "landed"; }, 4.0)) << "the bird never stood: " << state();
        input.setKeyState(TUL::Key::UP, true);
        input.setKeyState(TUL::Key::Q, grab);
        // The shard the flap is to lift: the one under the bird, or with the
        // grab key whichever of the shards by it the bird seized (the
        // nearest, which the two builds' arithmetic may tell apart).
        TUL::Box2dBody* lifted = shard;
        if (grab) {
            lifted = nullptr;
            for (int i = 0; i < 60 && !lifted; ++i) {
                keyFrame();
                if (!grabber->isGrabbing() || !grabber->heldGrabable()) continue;
                for (auto& [body, at] : shardsAt)
                    if (grabber->heldGrabable()->getNode() == body->getNode()) lifted = body;
            }
            ASSERT_NE(nullptr, lifted) << "the grab key never seized a shard by the bird: " << state();
        } else {
            // The bird at rest on the shard touches it no more: it is set
            // down on it again from a little above, and the flap is timed
            // from that touch.
            bird->teleport(bird->position() + V2f(0.0f, 12.0f));
            bird->setVelocity(V2f(0.0f, 0.0f));
            const int before = duskBirdTouches;
            bool stood = true;
            for (int i = 0; i < 3 * 60 && duskBirdTouches == before; ++i) {
                keyFrame();
                stood = stood && state() == "landed";
            }
            ASSERT_GT(duskBirdTouches, before) << "the bird standing on the shard touched it no more";
            ASSERT_TRUE(stood) << "the bird left the shard before the flap: " << state();
        }
        for (int i = 0; i < wait; ++i) keyFrame();
        const float from = bird->position().y, shardFrom = lifted->position().y;
        float highest = from, shardHighest = shardFrom;
        std::string seen = state(), last = state();
        input.setKeyState(TUL::Key::SPACE, true);
        for (int i = 0; i < 90; ++i) {
            if (i == 2) input.setKeyState(TUL::Key::SPACE, false);
            keyFrame();
            highest = std::max(highest, bird->position().y);
            shardHighest = std::max(shardHighest, lifted->position().y);
            if (state() != last) seen += " " + (last = state());
        }
        const bool held = grabber->isGrabbing();
        input.setKeyState(TUL::Key::UP, false);
        input.setKeyState(TUL::Key::Q, false);
        keyFrame();
        if (!grab) {
            EXPECT_GT(highest, from + 40.0f) << "the flap never lifted the bird: " << seen;
        } else {
            EXPECT_TRUE(held) << "the bird let the shard go on the flap: " << seen;
            EXPECT_GT(highest, from + 20.0f) << "the flap never lifted the bird with the shard: " << seen;
            EXPECT_GT(shardHighest, shardFrom + 20.0f) << "the shard stayed on the ground: " << seen;
        }
        // A shard seized was carried off with the bird: the shards go back to
        // where they lay for the next row.
        for (int i = 0; i < 30; ++i) keyFrame();
        for (auto& [body, at] : shardsAt) {
            body->teleport(at);
            body->setVelocity(V2f(0.0f, 0.0f));
        }
        // Settled before the bird comes down on them: a shard still moving
        // is no ground to stand on.
        run(1.0);
    }
    touched->disconnect(&duskBirdTouches);
}

// A wind component switched off carries nothing: the bird whose
// CarriedByWind is switched off while the updraft blows on it reads no
// wind and does not climb in it; switched on again, it climbs.
TEST_F(DuskTourTest, TheBirdWhoseWindIsSwitchedOffDoesNotClimbInTheUpdraft) {
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* wind = componentOf<Game::CarriedByWind>(player());
    auto* gust = componentOf<Game::LocalWindGust>(node("updraft"));
    ASSERT_TRUE(bird && wind && gust);
    const V2f at = node("updraft")->worldPosition() + V2f(0.0f, 60.0f);
    auto holdUntil = [&](const std::function<bool()>& done, double seconds) {
        return runUntil([&] {
            bird->teleport(at);
            bird->setVelocity(V2f(0.0f, 0.0f));
            return done();
        }, seconds);
    };
    // The fastest climb over the next second of the blow, let go at rest.
    auto climb = [&] {
        float fastest = -1e9f;
        for (int i = 0; i < 60; ++i) {
            frame();
            fastest = std::max(fastest, bird->velocity().y);
        }
        return fastest;
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on again" : "switched off");
        wind->setActive(true);
        holdUntil([&] { return !gust->blowing(); }, 6.0);
        ASSERT_TRUE(holdUntil([&] { return gust->blowing() && gust->blowLevel() >= 1.0f && wind->appliedForce().y > 0.0f; }, 8.0))
            << "the blow never reached the bird";
        // Off and on again in the blow, or off for the flight.
        wind->setActive(false);
        if (on) wind->setActive(true);
        holdUntil([] { return false; }, 0.05);
        if (on) {
            EXPECT_GT(wind->appliedForce().y, 0.0f);
            EXPECT_GT(climb(), 20.0f) << "the bird carried by the wind again climbs";
        } else {
            EXPECT_FLOAT_EQ(0.0f, wind->appliedForce().x);
            EXPECT_FLOAT_EQ(0.0f, wind->appliedForce().y) << "a wind component switched off reports no wind";
            EXPECT_LT(climb(), 5.0f) << "the bird without its wind climbed in the updraft";
            EXPECT_FLOAT_EQ(0.0f, wind->appliedForce().y);
        }
        EXPECT_TRUE(gust->blowing()) << "the blow ended during the flight";
    }
}

} // namespace
