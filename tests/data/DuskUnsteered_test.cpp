// The dusk left to itself: a bird the player does not steer, in the places
// where the level's wind acts on it, loaded from the
// game's own data/ and stepped by the engine's frame loop with the keys read
// as the program's input pass reads them. The wind may lift it, but it does
// not carry it across the thorns or on to the east gate. Places come from
// the level's own nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "platform/MappingManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::V2f;
namespace Game = TulvarGames;
using KestraneTest::componentOf;

class DuskUnsteeredTest : public KestraneTest::DemoLevelFixture {
protected:
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    // What a stretch of play did to the bird: how far east and west it
    // came, how much health it lost, and whether the level changed.
    struct Drift {
        float west = 1e9f, east = -1e9f, lowestHealth = 1e9f;
        bool levelChanged = false;
    };
    Drift watch(double seconds, const std::function<void()>& step) {
        Drift drift;
        const std::string at = level();
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            step();
            if (level() != at) {
                drift.levelChanged = true;
                break;
            }
            auto* body = componentOf<TUL::Box2dBody>(player());
            auto* health = componentOf<Game::Health>(player());
            if (!body || !health) continue;
            drift.west = std::min(drift.west, body->position().x);
            drift.east = std::max(drift.east, body->position().x);
            drift.lowestHealth = std::min(drift.lowestHealth, health->health);
        }
        return drift;
    }
};

// A bird let go at rest in the updraft, low, halfway up and at its top, and
// left alone for a long while: the gusts lift it and it sinks again, but
// no wind carries it east to the thorns (let alone over them, or on to the
// gate), and nothing hurts it.
TEST_F(DuskUnsteeredTest, TheBirdLeftInTheUpdraftIsCarriedNeitherToTheThornsNorToTheGate) {
    Node* draft = node("updraft");
    Node* thorns = node("thorns");
    auto* bird = componentOf<TUL::Box2dBody>(player());
    auto* health = componentOf<Game::Health>(player());
    ASSERT_TRUE(draft && thorns && bird && health);
    const float thornsWest = thorns->worldPosition().x - 140.0f;
    for (const float up : {20.0f, 150.0f, 280.0f}) {
        SCOPED_TRACE(testing::Message() << up << " units up the updraft");
        bird = componentOf<TUL::Box2dBody>(player());
        ASSERT_NE(nullptr, bird);
        bird->teleport(V2f(draft->worldPosition().x, draft->worldPosition().y - 180.0f + up));
        bird->setVelocity(V2f(0.0f, 0.0f));
        const float before = componentOf<Game::Health>(player())->health;
        const Drift drift = watch(25.0, [&] { keyFrame(); });
        EXPECT_FALSE(drift.levelChanged) << "the unsteered bird left the level: now " << level();
        EXPECT_LT(drift.east, thornsWest - 20.0f) << "carried east to the thorns (they begin at " << thornsWest << ")";
        EXPECT_GE(drift.lowestHealth, before) << "hurt on the way";
    }
}

} // namespace
