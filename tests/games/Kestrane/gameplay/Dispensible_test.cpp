// The dispensed item on a real world: the launch by real spawners, the
// spawn phase against the player's fixtures, attraction by the sensor and
// collection by the solid body, the filters and their pass-through, the
// two flights, the sleep and save handling, and a collector that goes.
#include "DispensedItemTestSupport.h"

#include "core/EventManager.h"
#include "core/Node.h"

using namespace TUL;
namespace Game = TulvarGames;

namespace {

// Items are built from templates in a running world and watched over real ticks or single fixed
// steps. They enter either through a "spawned" event, which launches them and starts a spawn phase
// of one second, or through placedAt, which skips that phase. After that a player attracts them by
// its sensor, or flyTo names a collector directly. The outcome is read from the events that listen
// gathers, from the fixture's collision bits and from the body's velocity. Where a row builds its
// own nodes, the world is emptied before the next row, so that no leftover player or item acts on
// it.
class DispensibleTest : public KestraneTest::DispensedItemFixture {
protected:
    // The item is looked up as CoinOrb and handed on as its base Dispensible. A null node gives
    // null.
    static Game::Dispensible* itemOf(Node* node) { return node ? node->getComponent<Game::CoinOrb>() : nullptr; }
    // A placed item, out of its spawn phase.
    Game::Dispensible* placedAt(const char* templ, V2f at, Symbol scope = Symbol()) {
        // No "spawned" event is sent here, so there is no launch and the item can meet the player
        // from the first step. The scope matters to collection: without one the collected item is
        // destroyed, with a named one it can be kept.
        Node* node = Node::createFromTemplate(templ, "item", scope);
        EXPECT_NE(nullptr, node);
        node->getComponent<Box2dBody>()->teleport(at);
        return itemOf(node);
    }
};

TEST_F(DispensibleTest, TheLaunchSpeedFallsWithTheSpawnersOwnSpeed) {
    struct Row {
        const char* what;
        // The rows fit a launch range of 10 to 30 scaled by 1 - spawnerSpeed / factor and held at
        // 0 from below: 20 against 40 leaves half, 5 to 15, and 90 against 40 would be negative
        // but gives rest. The last row covers 0 / 0, which must not reach the velocity as a NaN.
        f32 spawnerSpeed;  // < 0: no body
        f32 factor;
        f32 low, high;
    };
    for (const Row& row : {Row{"no body: the range", -1.0f, 40.0f, 10.0f, 30.0f},
                           Row{"half the factor: half the range", 20.0f, 40.0f, 5.0f, 15.0f},
                           Row{"at the factor: at rest", 40.0f, 40.0f, 0.0f, 0.0f},
                           Row{"beyond the factor: at rest", 90.0f, 40.0f, 0.0f, 0.0f},
                           Row{"factor 0 with a body at rest: at rest", 0.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(row.what);
        Spawner* spawner = spawnerAt(V2f(50.0f, 50.0f), "Coin", row.spawnerSpeed);
        // The speed is picked from a range, so a single launch could land inside the limits by
        // chance; five make a wrong scale more likely to show.
        for (int i = 0; i < 5; ++i) {
            Node* node = Node::createFromTemplate("Coin", "probe", Symbol());
            Game::Dispensible* item = itemOf(node);
            item->spawnerSpeedFactor = row.factor;
            // The event is sent by hand instead of letting the spawner make the item, because
            // spawnerSpeedFactor has to be set between creation and launch.
            EventManager::instance().send(node, "spawned", spawner->getNode());
            const f32 speed = item->body()->velocityLength();
            EXPECT_GE(speed, row.low - 1e-4f);
            EXPECT_LE(speed, row.high + 1e-4f);
            // The spawn phase: light gravity, meets the level, avoids the player.
            EXPECT_FLOAT_EQ(0.1f, item->body()->b2body()->GetGravityScale());
            // Both level bits, 0x22, must be in the mask. The next check wants both player bits,
            // 0x81, excluded, so a single bit left open fails it.
            EXPECT_EQ(0x22, item->fixture()->collisionMaskBits() & 0x22);
            EXPECT_EQ(0, item->fixture()->notExcludedBits() & 0x81);
        }
        Node::destroyAll();
    }
}

TEST_F(DispensibleTest, NothingOfThePlayerTouchesTheItemInItsSpawnPhaseAndTheSensorAttractsAfterIt) {
    // A sensor wide enough to hold the item all through its spawn phase.
    Node* bird = player(V2f(0.0f, 0.0f), 1.0f, 60.0f);
    // Spawned where the bird is: inside its sensor and its solid box.
    Node* node = spawnOne(spawnerAt(V2f(0.0f, 0.0f), "Coin"));
    ASSERT_NE(nullptr, node);
    const double start = engine.currentTime();
    double touchedAt = -1.0;
    // Only the first contact is timed, hence the test for a negative touchedAt; later contacts,
    // such as the solid one, leave it alone.
    onEvent(node, "environment_onBeginContact", [&](void*) {
        if (touchedAt < 0.0) touchedAt = engine.currentTime() - start;
    });
    std::vector<void*>& collected = listen(node, "dispensibleCollected");
    // The item is destroyed on collection, so its end is watched through the handle, which can be
    // looked up after the node has gone.
    const PoolHandle handle = node->handle();
    ASSERT_TRUE(tickUntil([&] { return Node::get(handle) == nullptr; }, 3.0));
    // The touch may come no earlier than the end of the one-second phase and within two frames of
    // 1/60 s after it, before about 1.033 s. The bird has overlapped the item since the launch, so
    // this also shows that lifting the exclusion starts a contact between fixtures that already
    // overlap.
    EXPECT_GE(touchedAt, 1.0 - 1e-4);
    EXPECT_LT(touchedAt, 1.0 + 2.0 / 60.0);
    ASSERT_EQ(1u, collected.size());
    EXPECT_EQ(bird, collected[0]);
}

TEST_F(DispensibleTest, ASolidTouchBeforeAttractionCollectsNothing) {
    // With the sensor size at 0 nothing attracts the item, so the solid box is the first thing it
    // meets.
    player(V2f(0.0f, 0.0f), 1.0f, 0.0f);
    Game::Dispensible* item = placedAt("Coin", V2f(-3.0f, 0.0f));
    Node* node = item->getNode();
    std::vector<void*>& touches = listen(node, "environment_onBeginContact");
    std::vector<void*>& collected = listen(node, "dispensibleCollected");
    item->body()->setVelocity(V2f(10.0f, 0.0f));
    ASSERT_TRUE(tickUntil([&] { return !touches.empty(); }, 2.0));
    // The extra half second gives a late collection time to show up after the touch.
    tickFor(0.5);
    EXPECT_TRUE(collected.empty());
    EXPECT_NE(nullptr, Node::get(node->handle()));
    EXPECT_EQ(nullptr, item->collector());
}

TEST_F(DispensibleTest, ACollectedItemGoesAtTheEndOfTheFrameOrIsDeactivatedInANamedScopeWhileSavingIsDisabled) {
    struct Row {
        const char* what;
        Symbol scope;
        bool kept;
    };
    for (const Row& row : {Row{"no scope: destroyed", Symbol(), false}, Row{"named scope: kept inactive", Symbol("level"), true}}) {
        SCOPED_TRACE(row.what);
        Node* bird = player(V2f(0.0f, 0.0f));
        Game::Dispensible* item = placedAt("Coin", V2f(-6.0f, 0.0f), row.scope);
        Node* node = item->getNode();
        const PoolHandle handle = node->handle();
        // Starts as true so that a handler that is not called fails the check below as well.
        bool goneWhenHeard = true;
        // The event carries the collector as its payload and is sent while the item's node can
        // still be looked up, so listeners can read the item.
        onEvent(node, "dispensibleCollected", [&](void* payload) {
            EXPECT_EQ(bird, payload);
            goneWhenHeard = Node::get(handle) == nullptr;
        });
        std::vector<void*>& collected = listen(node, "dispensibleCollected");
        item->body()->setVelocity(V2f(3.0f, 0.0f));
        ASSERT_TRUE(tickUntil([&] { return !collected.empty(); }, 3.0));
        EXPECT_FALSE(goneWhenHeard);
        EXPECT_EQ(bird, item->collector());
        EXPECT_TRUE(item->homing);
        if (row.kept) {
            ASSERT_NE(nullptr, Node::get(handle));
            // The kept item still exists but is inactive, so it is out of play without being lost
            // from its scope.
            EXPECT_FALSE(node->isActive());
        } else {
            EXPECT_EQ(nullptr, Node::get(handle));
        }
        EXPECT_EQ(1u, collected.size());
        // The taps and the registered players outlive destroyAll, so they are cleared separately;
        // otherwise the next row would start with the old bird still registered.
        taps.clear();
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }
}

TEST_F(DispensibleTest, ADeadOrFullyHealedPlayerAttractsNothingAndAFullOnePassesThrough) {
    struct Row {
        const char* what;
        const char* templ;
        f32 health;
        // Set only where the item must also fly on through the player; for the dead one just the
        // missing attraction is checked.
        bool passes;
    };
    for (const Row& row : {Row{"dead", "Coin", 0.0f, false}, Row{"full, item ignores the fully healed", "ShyCoin", 3.0f, true}}) {
        SCOPED_TRACE(row.what);
        Node* bird = player(V2f(0.0f, 0.0f), row.health);
        // Zero health alone is not relied on: kill() puts the bird into its dead state.
        if (row.health <= 0.0f) bird->getComponent<Game::Health>()->kill();
        Game::Dispensible* item = placedAt(row.templ, V2f(-8.0f, 0.0f));
        std::vector<void*>& collected = listen(item->getNode(), "dispensibleCollected");
        item->body()->setVelocity(V2f(6.0f, 0.0f));
        // At 6 units per second from x = -8, three seconds carry an unhindered item to about x =
        // 10. That is well past the limit of 5 below, while an item stopped by the box would stay
        // on the left.
        tickFor(3.0);
        EXPECT_EQ(nullptr, item->collector());
        EXPECT_TRUE(collected.empty());
        if (row.passes) {
            // Through the solid box, not bounced back off it.
            EXPECT_GT(item->body()->position().x, 5.0f);
        }
        taps.clear();
        Node::destroyAll();
        Game::clearRegisteredPlayers();
    }
}

TEST_F(DispensibleTest, TheLivesFilterAloneFiltersNothingButListensBeforeTheSolve) {
    Node* bird = player(V2f(0.0f, 0.0f), 3.0f);
    // Shows that the bird is short of full lives at health 3, so the lives filter has no reason to
    // refuse it.
    EXPECT_FALSE(Game::hasFullLives(bird));
    Game::Dispensible* item = placedAt("LivesCoin", V2f(-6.0f, 0.0f));
    Node* node = item->getNode();
    // The filter needs both halves: the body must be told to report pre-solve events, and the item
    // must be connected to the event on its own node.
    EXPECT_TRUE(item->body()->usePreSolveEvent());
    const Event* preSolve = EventManager::instance().findEvent(EventManager::eventKey(node, "onPreSolveCollision"));
    ASSERT_NE(nullptr, preSolve);
    EXPECT_TRUE(preSolve->isConnected(item));
    // The plain coin is the counter-example without a filter, placed far to the left so that it
    // stays out of the other one's way.
    Game::Dispensible* plain = placedAt("Coin", V2f(-60.0f, 0.0f));
    EXPECT_FALSE(plain->body()->usePreSolveEvent());
    std::vector<void*>& collected = listen(node, "dispensibleCollected");
    item->body()->setVelocity(V2f(3.0f, 0.0f));
    EXPECT_TRUE(tickUntil([&] { return !collected.empty(); }, 3.0));
}

TEST_F(DispensibleTest, HomingTopsOutAtMaxSpeedPlusAccelerationAndSteeringNeverAimsBelowMaxSpeed) {
    Node* far = Node::create("far", Symbol());
    // Too far to reach: even if each of the 400 steps lasted a whole second, 150.8 units per
    // second would cover only 60,320.
    far->setPosition(V2f(100000.0f, 0.0f));
    // A bare node can serve as collector if it carries both tags; without aliveTag the item lets
    // it go.
    far->addTags(Game::Dispensible::playerTag | Game::Dispensible::aliveTag, false);
    Game::Dispensible* item = placedAt("Coin", V2f(0.0f, 0.0f));
    // The second argument picks the flight: true is homing, false is steering.
    item->flyTo(far, true);
    EXPECT_TRUE(item->isActive());
    // In flight the level bits are out of the mask, so walls do not stop the item on its way.
    EXPECT_EQ(0, item->fixture()->collisionMaskBits() & 0x22);
    f32 top = 0.0f;
    for (int i = 0; i < 400; ++i) {
        fixedStep();
        top = std::max(top, item->body()->velocityLength());
        // Speed can pass maxSpeed by one last acceleration, because the limit is met only after it
        // has been added. This line holds the ceiling in each step, and the check after the loop
        // shows that the ceiling is really reached.
        ASSERT_LE(item->body()->velocityLength(), 150.8f + 1e-3f);
    }
    EXPECT_NEAR(150.8f, top, 1e-3f);

    struct Row {
        const char* what;
        f32 speed;
    };
    for (const Row& row : {Row{"slower than maxSpeed", 10.0f}, Row{"faster than maxSpeed", 200.0f}}) {
        SCOPED_TRACE(row.what);
        item->flyTo(far, false);
        for (int i = 0; i < 5; ++i) {
            // The speed is set anew before each step, so five separate steering steps are tested
            // from the same start and no gain adds up. The target lies along +x, so x alone tells
            // whether the item was slowed.
            item->body()->setVelocity(V2f(row.speed, 0.0f));
            fixedStep();
            EXPECT_GE(item->body()->velocity().x, row.speed - 1e-3f);
        }
    }
}

TEST_F(DispensibleTest, ASecondSpawnRestartsThePhaseWithOneSleepListenerThatSleepEnds) {
    Node* node = Node::createFromTemplate("Coin", "twice", Symbol());
    Game::Dispensible* item = itemOf(node);
    Spawner* spawner = spawnerAt(V2f(0.0f, 0.0f), "Coin");
    EventManager::instance().send(node, "spawned", spawner->getNode());
    // Half a second in, the first phase is still running, so the second launch has to replace its
    // end time and not add another one.
    tickFor(0.5);
    EventManager::instance().send(node, "spawned", spawner->getNode());
    EXPECT_TRUE(item->listensForSleep());
    const Event* sleep = EventManager::instance().findEvent(EventManager::eventKey(node, "sleep"));
    ASSERT_NE(nullptr, sleep);
    // A second connection would make the item hear one sleep twice.
    EXPECT_EQ(1u, sleep->listenerCount());
    tickFor(0.8);
    // 1.3 s after the first launch, 0.8 s after the second: still spawning.
    EXPECT_EQ(0, item->fixture()->notExcludedBits() & 0x81);
    tickFor(0.3);
    // 1.1 s after the second launch the phase is over: the player's bits are open again and the
    // light gravity has gone to none.
    EXPECT_EQ(0x81, item->fixture()->notExcludedBits() & 0x81);
    EXPECT_FLOAT_EQ(0.0f, item->body()->b2body()->GetGravityScale());

    EXPECT_EQ(0x22, item->fixture()->collisionMaskBits() & 0x22);
    // Sleep takes the level bits out of the mask and ends the listening, so a later sleep finds no
    // listener of this item.
    EventManager::instance().send(node, "sleep", item->body());
    EXPECT_EQ(0, item->fixture()->collisionMaskBits() & 0x22);
    EXPECT_FALSE(item->listensForSleep());
}

TEST_F(DispensibleTest, ASaveSettlesAFlyingItemThatKeepsItsCollectorAndFlightMode) {
    Node* far = Node::create("far", Symbol());
    far->setPosition(V2f(1000.0f, 0.0f));
    far->addTags(Game::Dispensible::playerTag | Game::Dispensible::aliveTag, false);
    Game::Dispensible* item = placedAt("Coin", V2f(0.0f, 0.0f));
    // A null spawner is accepted. The event is needed to schedule the spawn-phase task, which is
    // checked after the save.
    EventManager::instance().send(item->getNode(), "spawned", nullptr);
    item->flyTo(far, true);
    for (int i = 0; i < 10; ++i) fixedStep();
    // The item must be moving first, or the zero velocity after the save would prove nothing.
    ASSERT_GT(item->body()->velocityLength(), 1.0f);
    // Switched off by hand so that the check below shows the save switching the fixture on again.
    item->fixture()->applyActive(false);
    EventManager::instance().send(nullptr, "userDataSaved", nullptr);
    EXPECT_EQ(V2f(0.0f, 0.0f), item->body()->velocity());
    // The whole mask is compared here: the player's category and nothing else, so the level bits
    // are gone too.
    EXPECT_EQ(Game::Dispensible::playerCategory, item->fixture()->collisionMaskBits());
    EXPECT_EQ(0x81, item->fixture()->notExcludedBits() & 0x81);
    EXPECT_TRUE(item->fixture()->isActive());
    EXPECT_EQ(far, item->collector());
    EXPECT_TRUE(item->homing);
    // The spawn-phase task stays due.
    EXPECT_TRUE(TaskManager::instance().isScheduled(item->spawnTask()));
    // Since collector and flight mode were kept, one step is enough to set the item moving again.
    fixedStep();
    EXPECT_GT(item->body()->velocityLength(), 0.0f);
}

TEST_F(DispensibleTest, ACollectorThatGoesOrDiesOnTheWayLeavesTheItemFloating) {
    struct Row {
        const char* what;
        bool destroy;
    };
    for (const Row& row : {Row{"collector destroyed", true}, Row{"collector no longer alive", false}}) {
        SCOPED_TRACE(row.what);
        Node* target = Node::create("target", Symbol());
        target->setPosition(V2f(500.0f, 0.0f));
        target->addTags(Game::Dispensible::playerTag | Game::Dispensible::aliveTag, false);
        Game::Dispensible* item = placedAt("Coin", V2f(0.0f, 0.0f));
        item->flyTo(target, true);
        fixedStep();
        ASSERT_TRUE(item->isActive());
        // Two ways to lose a collector: its node is gone, which must not leave a dangling pointer
        // in the item, or the node remains but has lost aliveTag.
        if (row.destroy)
            Node::destroy(target, false);
        else
            target->removeTags(Game::Dispensible::aliveTag, false);
        fixedStep();
        EXPECT_EQ(nullptr, item->collector());
        // The component no longer updates, and the mask is back to the player's category, so
        // another player can still attract the item.
        EXPECT_FALSE(item->isActive());
        EXPECT_EQ(Game::Dispensible::playerCategory, item->fixture()->collisionMaskBits());
        Node::destroyAll();
    }
}

} // namespace
