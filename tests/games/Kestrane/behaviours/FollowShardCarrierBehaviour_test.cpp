// Following the shard carrier: re-aiming after the player's real body has
// moved far enough, the unreachable flag and its timer across leave and
// re-entry, and a carrier or a route that is not there.
#include <string>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "Kestrane/behaviours/FollowShardCarrierBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/ai/Router.h"

namespace KestraneTest {

using namespace TUL;
namespace {

using TulvarGames::FollowShardCarrierBehaviour;
using TulvarGames::GameBrain;

class FollowShardCarrierBehaviourTest : public ShardFollowFixture {
protected:
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        FollowShardCarrierBehaviour* follow = nullptr;
        void enter() const { brain->setCurrentStateName(Symbol("follow")); }
        void leave() const { brain->setCurrentStateName(Symbol("routine")); }
    };
    // A game brain without follow wiring: the test moves it into and out of
    // "follow" by name.
    Creature creature(bool useRouter = false, bool wireLost = false) {
        Creature c;
        GameBrain::Def brain;
        brain.wireLost = wireLost;
        static_cast<CreatureParts&>(c) =
            creatureParts(V2f(0.0f, 0.0f), [&](Node* node) { c.brain = part<GameBrain>(node, brain); });
        if (useRouter) part<TUL::Router>(c.node, TUL::Router::Def());
        FollowShardCarrierBehaviour::Def def;
        def.state = Symbol("follow");
        def.useRouter = useRouter;
        c.follow = part<FollowShardCarrierBehaviour>(c.node, def);
        c.node->initialize(nullptr);
        c.pilot->setEnabled(false);
        routes = &listen(c.node, "routed");
        return c;
    }
    // Moves the player's kinematic body along x by `perStep` in each of the
    // fixed steps, stepped by the engine.
    void walk(const Player& p, f32 perStep, int steps) {
        // A first step takes up what the clock has left over, so that each
        // step of the walk is one fixed step.
        step();
        p.body->setVelocity(V2f(perStep * 180.0f, 0.0f));
        for (int i = 0; i < steps; ++i) step();
        p.body->setVelocity(V2f(0.0f, 0.0f));
    }
    f32 clearLeft(const Creature& c) const { return TUL::TaskManager::instance().timeLeft(c.follow->clearTask()); }

    std::vector<void*>* routes = nullptr;
};

TEST_F(FollowShardCarrierBehaviourTest, ThePlayerIsFollowedOnceItMovesMoreThanTenFromTheTarget) {
    Player p = player(V2f(20.0f, 0.0f));
    Creature c = creature();
    c.enter();
    ASSERT_TRUE(c.follow->active());
    EXPECT_EQ(c.follow->carrier(), p.node);
    EXPECT_EQ(c.navigate->target(), V2f(20.0f, 0.0f));
    const std::size_t planned = routes->size();
    walk(p, 1.1f, 9);
    tick();
    ASSERT_NEAR(p.node->position().x, 29.9f, 1e-3f);
    EXPECT_EQ(c.navigate->target(), V2f(20.0f, 0.0f)) << "9.9 away keeps the target";
    EXPECT_EQ(routes->size(), planned);
    walk(p, 0.2f, 1);
    tick();
    EXPECT_TRUE(near2(c.navigate->target(), p.node->position(), 1e-3f)) << "10.1 away moves it";
    EXPECT_NEAR(c.navigate->target().x, 30.1f, 1e-3f);

    c.leave();
    walk(p, 1.0f, 20);
    tick();
    EXPECT_NEAR(c.navigate->target().x, 30.1f, 1e-3f) << "no re-aiming outside the state";
}

TEST_F(FollowShardCarrierBehaviourTest, AnUnreachablePlayerRaisesTheFlagUntilFiveSecondsAfterTheLastReport) {
    Player p = player(V2f(20.0f, 0.0f));
    Creature c = creature();
    setReachable(c, false);
    c.enter();
    EXPECT_TRUE(c.follow->targetUnreachable()) << "the first unreachable route";
    EXPECT_NEAR(clearLeft(c), 5.0f, 1e-3f);
    tickFor(3.0);
    EXPECT_TRUE(c.follow->targetUnreachable());
    // A further report starts the five seconds anew.
    routeTo(c, V2f(25.0f, 0.0f), false);
    EXPECT_NEAR(clearLeft(c), 5.0f, 1e-3f);
    // No re-aiming while it lasts.
    walk(p, 1.0f, 20);
    tick();
    EXPECT_EQ(c.navigate->target(), V2f(25.0f, 0.0f));
    tickFor(4.7);
    EXPECT_TRUE(c.follow->targetUnreachable());
    setReachable(c, true);
    tickFor(0.4);
    EXPECT_FALSE(c.follow->targetUnreachable());
    tick();
    EXPECT_TRUE(near2(c.navigate->target(), p.node->position(), 1e-3f)) << "re-aiming resumes";
}

TEST_F(FollowShardCarrierBehaviourTest, AReachableStopLeavesTheFlagAndAnUnreachableStopRaisesIt) {
    player(V2f(20.0f, 0.0f));
    Creature c = creature();
    c.enter();
    ASSERT_FALSE(c.follow->targetUnreachable());
    tick();  // under way: the pilot is on
    ASSERT_TRUE(c.pilot->enabled());
    // The Navigate gives up on a target out of reach: "routed" then
    // "stopMoving", both unreachable; the flag rises with the first.
    std::vector<void*>& stops = listen(c.node, "stopMoving");
    setReachable(c, false);
    c.navigate->navigateTo(V2f(21.0f, 0.0f));
    ASSERT_TRUE(c.follow->targetUnreachable());
    tickFor(2.0);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NEAR(clearLeft(c), 5.0f - 2.0f + 1.0f / 60.0f, 0.05f) << "restarted by the stop in the next step";

    // A reachable stop at the target changes nothing.
    routeTo(c, V2f(3.0f, 0.0f), true);
    tick();
    walkPath(c);
    c.node->setPosition(V2f(3.0f, 0.0f));
    for (int i = 0; i < 10 && stops.size() == 1u; ++i) tick();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_TRUE(c.navigate->targetReached());
    EXPECT_TRUE(c.follow->targetUnreachable());
    EXPECT_LT(clearLeft(c), 3.0f);
}

TEST_F(FollowShardCarrierBehaviourTest, TheFlagAndItsTimerOutliveLeavingAndReEntering) {
    player(V2f(20.0f, 0.0f));
    Creature c = creature();
    setReachable(c, false);
    c.enter();
    ASSERT_TRUE(c.follow->targetUnreachable());
    tickFor(1.0);
    c.leave();
    EXPECT_FALSE(c.follow->active());
    EXPECT_TRUE(c.follow->targetUnreachable());
    EXPECT_TRUE(TUL::TaskManager::instance().isScheduled(c.follow->clearTask()));
    // Left, it hears no more reports.
    const f32 left = clearLeft(c);
    routeTo(c, V2f(30.0f, 0.0f), false);
    EXPECT_NEAR(clearLeft(c), left, 1e-3f);
    tickFor(1.0);
    setReachable(c, true);
    c.enter();
    EXPECT_TRUE(c.follow->targetUnreachable()) << "re-entered: still up";
    tickFor(3.2);
    EXPECT_FALSE(c.follow->targetUnreachable()) << "only the timer clears it";
}

TEST_F(FollowShardCarrierBehaviourTest, ACarrierThatGoesOrNeverWasIsNotFollowed) {
    Creature c = creature();
    c.enter();
    EXPECT_EQ(c.follow->carrier(), nullptr);
    EXPECT_TRUE(routes->empty()) << "no player: no steering";
    c.leave();

    Player p = player(V2f(20.0f, 0.0f));
    c.enter();
    ASSERT_EQ(c.follow->carrier(), p.node);
    Node::destroy(p.node, false);
    ticks(5);
    EXPECT_EQ(c.follow->carrier(), nullptr);
    EXPECT_EQ(c.navigate->target(), V2f(20.0f, 0.0f));

    // Release destroys the timer.
    const TUL::PoolHandle task = c.follow->clearTask();
    ASSERT_TRUE(TUL::TaskManager::instance().isValid(task));
    Node::destroy(c.node, false);
    ticks(1);
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(task));
}

// A router that finds no route gives no "routed" from the landed Navigate,
// so such a failure neither raises the flag nor counts as stuck.
TEST_F(FollowShardCarrierBehaviourTest, ARouterWithoutARouteReportsNothing) {
    player(V2f(20.0f, 0.0f));
    Creature c = creature(true, true);
    c.enter();
    EXPECT_FALSE(c.navigate->isTargetReachable());
    EXPECT_TRUE(routes->empty());
    EXPECT_FALSE(c.follow->targetUnreachable());
    EXPECT_EQ(c.brain->stuckCount, 0u);
}

} // namespace
} // namespace KestraneTest
