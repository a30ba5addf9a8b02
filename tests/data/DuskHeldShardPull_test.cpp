// The dusk's two shards west of the pedestal and the bird that grabs one
// there without steering: the grab key held, perhaps with Up or Space as
// well, and no arrow to either side. The pedestal's pull reaches the ground
// a little east of the shards; a shard the bird holds is pulled but never
// stored, and that pull does not tow the bird into the ring or throw it
// past the pedestal. A shard let go in the pull is still taken. Loaded from
// the game's own data/ and stepped by the engine's frame loop, the keys
// read as the program's input pass reads them; places come from the
// level's own nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;
using KestraneTest::componentOf;

// The keys a player holds: the grab key always, Up and Space as well.
struct DuskHeldShardKeys {
    bool up;
    bool space;
};

class DuskHeldShardPullTest : public KestraneTest::DemoLevelFixture {
protected:
    // The keys are let go however the test ends.
    void TearDown() override {
        press({false, false}, false);
        KestraneTest::DemoLevelFixture::TearDown();
    }
    static void press(DuskHeldShardKeys keys, bool grab) {
        TUL::InputManager& input = TUL::InputManager::instance();
        input.setKeyState(TUL::Key::Q, grab);
        input.setKeyState(TUL::Key::UP, keys.up);
        input.setKeyState(TUL::Key::SPACE, keys.space);
    }
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    // The bird set down above the place and left until it has come to
    // rest there (on the ground, or on the shards it lies on).
    bool standAt(float x, float groundY) {
        auto* bird = componentOf<TUL::Box2dBody>(player());
        if (!bird) return false;
        bird->teleport(V2f(x, groundY + 25.0f));
        bird->setVelocity(V2f(0.0f, 0.0f));
        int still = 0;
        return runUntil([&] { return (still = bird->velocityLength() < 2.0f ? still + 1 : 0) >= 15; }, 4.0);
    }
    static Node* column() { return node("pedestal") ? node("pedestal")->findDescendant("column") : nullptr; }
};

// Where the bird stands, east of the western shard: 0 between the two
// shards, 1 over the eastern one, more a little east of it by that share
// of the gap between them.
struct DuskBesideTheShards {
    float along;
    DuskHeldShardKeys keys;
};
void PrintTo(const DuskBesideTheShards& place, std::ostream* os) {
    *os << "at " << place.along << " of the way, the grab key" << (place.keys.up ? ", Up" : "")
        << (place.keys.space ? ", Space" : "");
}
class DuskUnsteeredGrabBesideTheShardsTest : public DuskHeldShardPullTest,
                                             public ::testing::WithParamInterface<DuskBesideTheShards> {};

TEST_P(DuskUnsteeredGrabBesideTheShardsTest, TheBirdIsNotTowedToThePedestalNorThrownPastIt) {
    Node* west = node("shard0");
    Node* east = node("shard1");
    ASSERT_TRUE(west && east && column() && componentOf<Game::ShardDropZone>(node("pedestal")));
    const V2f w = west->worldPosition(), e = east->worldPosition();
    const float at = (w.x + e.x) * 0.5f + GetParam().along * (e.x - w.x) * 0.5f;
    ASSERT_TRUE(standAt(at, e.y));
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    const float start = bird->position().x;
    // The column's west face: a bird that comes to it was carried there.
    const float pedestalWest = column()->worldPosition().x - 20.0f;
    const std::string levelAt = level();
    press(GetParam().keys, true);
    float farthest = start;
    for (int i = 0; i < 8 * 60 && level() == levelAt; ++i) {
        keyFrame();
        if (auto* now = componentOf<TUL::Box2dBody>(player())) farthest = std::max(farthest, now->position().x);
    }
    EXPECT_EQ(levelAt, level()) << "the bird left the level";
    EXPECT_LT(farthest, pedestalWest) << "the bird that stood at " << start << " was carried east to " << farthest
                                      << " (the pedestal's column begins at " << pedestalWest << ")";
}

INSTANTIATE_TEST_SUITE_P(
    KeysHeld, DuskUnsteeredGrabBesideTheShardsTest,
    ::testing::Values(DuskBesideTheShards{0.0f, {false, false}}, DuskBesideTheShards{0.0f, {true, false}},
                      DuskBesideTheShards{0.0f, {false, true}}, DuskBesideTheShards{0.0f, {true, true}},
                      DuskBesideTheShards{1.0f, {false, false}}, DuskBesideTheShards{1.0f, {true, false}},
                      DuskBesideTheShards{1.0f, {false, true}}, DuskBesideTheShards{1.0f, {true, true}},
                      DuskBesideTheShards{2.2f, {false, false}}, DuskBesideTheShards{2.2f, {true, false}},
                      DuskBesideTheShards{2.2f, {false, true}}, DuskBesideTheShards{2.2f, {true, true}},
                      DuskBesideTheShards{3.0f, {false, false}}, DuskBesideTheShards{3.0f, {true, false}},
                      DuskBesideTheShards{3.0f, {false, true}}, DuskBesideTheShards{3.0f, {true, true}}));

// The bird standing on the ground inside the pull, a shard at its side:
// the grab key seizes it, and while the key is held the shard is pulled
// but not taken, and the bird stays standing where it was. The key let go,
// the shard is drawn up into the ring and stored.
TEST_F(DuskHeldShardPullTest, AShardHeldInThePullLeavesTheBirdStandingAndLetGoIsStored) {
    auto* zone = componentOf<Game::ShardDropZone>(node("pedestal"));
    auto* grabber = componentOf<Game::Grabber>(player());
    auto* shard = componentOf<TUL::Box2dBody>(node("shard1"));
    ASSERT_TRUE(zone && grabber && shard && column());
    const float groundY = shard->position().y;
    // 60 units west of the column, inside the pull that reaches 90 to
    // either side of it.
    const float at = column()->worldPosition().x - 60.0f;
    auto* bird = componentOf<TUL::Box2dBody>(player());
    ASSERT_NE(nullptr, bird);
    shard->teleport(V2f(at - 60.0f, groundY));
    shard->setVelocity(V2f(0.0f, 0.0f));
    ASSERT_TRUE(standAt(at, groundY));
    shard->teleport(V2f(at + 25.0f, groundY));
    shard->setVelocity(V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return !zone->attracted().empty(); }, 1.0)) << "the shard at the bird's side is not in the pull";
    const V2f from = bird->position();
    press({false, false}, true);
    ASSERT_TRUE(runUntil([&] { return keyFrame(), grabber->isGrabbing(); }, 1.0)) << "the grab key seized nothing";
    ASSERT_EQ(shard->getNode(), grabber->heldGrabable()->getNode());
    float farthest = 0.0f;
    for (int i = 0; i < 3 * 60; ++i) {
        keyFrame();
        const V2f way = bird->position() - from;
        farthest = std::max(farthest, std::hypot(way.x, way.y));
    }
    EXPECT_TRUE(grabber->isGrabbing()) << "the bird let the shard go";
    EXPECT_EQ(0u, zone->numShardsStored()) << "a held shard was stored";
    EXPECT_LT(farthest, 30.0f) << "the pull on the held shard towed the bird";
    press({false, false}, false);
    EXPECT_TRUE(runUntil([&] { return keyFrame(), zone->numShardsStored() == 1; }, 4.0)) << "the shard let go was not taken";
    EXPECT_FALSE(shard->getNode()->isActive());
}

} // namespace
