// A magpie guarding its team's protected member: the circle point nearest
// to itself, kept away from the player and from the first team member too
// near, the point facing a player who holds a shard, and the shard query
// that decides it.
#include <cmath>
#include <cstdlib>
#include "GrabbingCreatureSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/behaviours/GuardBehaviour.h"
#include "Kestrane/creatures/MagpieObserver.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Degrees from a to b, both seen from `from`, in [0, 180].
f32 guardTestAngle(V2f from, V2f a, V2f b) {
    const V2f u = a - from, v = b - from;
    const f32 c = (u.x * v.x + u.y * v.y) / (std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y));
    return std::acos(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c)) * 57.295776f;
}

V2f guardTestAt(f32 degrees, f32 distance) {
    const f32 a = degrees * 0.017453292f;
    return V2f(std::cos(a) * distance, std::sin(a) * distance);
}

class GuardBehaviourTest : public GrabbingCreatureFixture {
protected:
    // A guarding magpie at `at` whose GuardBehaviour (defaults) is bound to
    // "alarm"; the brain starts in "routine".
    void makeGuard(V2f at) {
        guardNode = Node::create("guard", Symbol());
        guardNode->setPosition(at);
        std::vector<Component*> made;
        brain = part<TestSwitchedBrain>(guardNode, TestSwitchedBrain::Def(), made);
        part<PilotBase>(guardNode, PilotBase::Def(), made);
        Navigate::Def straight;
        straight.useRouter = straight.usePathFinder = false;
        navigation = part<Navigate>(guardNode, straight, made);
        own = part<MagpieObserver>(guardNode, MagpieObserver::Def(), made);
        GuardBehaviour::Def def;
        def.state = Symbol("alarm");
        guard = part<GuardBehaviour>(guardNode, def, made);
        testing::internal::CaptureStderr();
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
        testing::internal::GetCapturedStderr();
        own->magpies = {own};
    }
    // Another magpie of the team at `at`.
    static MagpieObserver* magpieAt(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        return attach<MagpieObserver>(node, MagpieObserver::Def());
    }
    static Node* playerAt(V2f at) {
        Node* node = Node::create("player", Symbol());
        node->setPosition(at);
        return node;
    }
    // The target after one guard step; `before` marks a target untouched.
    V2f guardStep() {
        guard->update(UpdatePhase::FixedMotion);
        return navigation->target();
    }

    Node* guardNode = nullptr;
    TestSwitchedBrain* brain = nullptr;
    Navigate* navigation = nullptr;
    MagpieObserver* own = nullptr;
    GuardBehaviour* guard = nullptr;
};

TEST_F(GuardBehaviourTest, TheHeldShardIsTheShardNodeOfTheGrabberOnlyWhileItHoldsIt) {
    EXPECT_EQ(heldShardNode(nullptr), nullptr);
    EXPECT_EQ(heldShardNode(Node::create("noGrabber", Symbol())), nullptr);

    BodyBird b = grabbingBird();
    Grabable* box = crate("box", V2f(1.2f, 50.0f), V2f(0.3f, 0.3f));
    oneStep();
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
    ASSERT_EQ(grabbedNodeOf(b.node), box->getNode());
    EXPECT_EQ(heldShardNode(b.node), nullptr) << "a crate is no shard";
    b.pilot->setGrabbing(false);
    Node::destroy(box->getNode(), false);
    oneStep();

    Grabable* shard = crate("shard", V2f(-1.2f, 50.0f), V2f(0.3f, 0.3f));
    shard->getNode()->addTags(Grabber::shardTag, false);
    oneStep();
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
    EXPECT_EQ(heldShardNode(b.node), shard->getNode());
    b.pilot->setGrabbing(false);
    EXPECT_EQ(heldShardNode(b.node), nullptr) << "released";
}

TEST_F(GuardBehaviourTest, TheGuardKeepsToTheCircleAwayFromThePlayerAndTheFirstTeamMemberTooNear) {
    struct Row {
        const char* what;
        bool player;
        f32 playerAngle;  // seen from the guarded magpie, the guard at 0
        std::vector<f32> team;
        f32 expectedAngle;
    } rows[] = {
        {"nobody near: the nearest circle point", false, 0.0f, {}, 0.0f},
        {"a team member 40 degrees off: no effect", false, 0.0f, {40.0f}, 0.0f},
        {"a player 45 degrees off: 60 from the player", true, 45.0f, {}, -15.0f},
        {"a player -45 degrees off: 60 the other way", true, -45.0f, {}, 15.0f},
        {"a player 60 degrees off: no effect", true, 60.0f, {}, 0.0f},
        {"a player 75 degrees off: no effect", true, 75.0f, {}, 0.0f},
        {"the player rule moved it: no team spacing", true, 45.0f, {-5.0f}, -15.0f},
        {"two team members near: the first counts", false, 0.0f, {10.0f, -15.0f}, -10.0f},
        {"a team member near when the player is far", true, 120.0f, {-15.0f}, 5.0f},
        {"on the ray toward the player", true, 0.0f, {}, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        makeGuard(V2f(40.0f, 0.0f));
        MagpieObserver* guarded = magpieAt("guarded", V2f(0.0f, 0.0f));
        own->closest = guarded;
        own->magpies = {own, guarded};
        int n = 0;
        for (f32 angle : row.team) {
            const std::string name = "member" + std::to_string(n++);
            own->magpies.push_back(magpieAt(name.c_str(), guardTestAt(angle, 10.0f)));
        }
        if (row.player) own->player = playerAt(guardTestAt(row.playerAngle, 20.0f));
        brain->setState(Symbol("alarm"));
        ASSERT_TRUE(guard->isActive());
        const V2f T = guardStep();
        EXPECT_NEAR(std::sqrt(T.x * T.x + T.y * T.y), 30.0f, 1e-3f) << "on the circle";
        const V2f expected = guardTestAt(row.expectedAngle, 30.0f);
        EXPECT_NEAR(T.x, expected.x, 1e-2f);
        EXPECT_NEAR(T.y, expected.y, 1e-2f);
        Node::destroyAll();
    }
}

TEST_F(GuardBehaviourTest, APlayerHoldingAShardIsFacedTurnedByTheOffsetDrawnAtEnterWithoutTeamSpacing) {
    // The player: a grabbing bird at (0, 50) holding a shard.
    BodyBird player = grabbingBird();
    Grabable* shard = crate("shard", V2f(1.2f, 50.0f), V2f(0.3f, 0.3f));
    shard->getNode()->addTags(Grabber::shardTag, false);
    oneStep();
    player.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(player, Grabber::Pulling));

    makeGuard(V2f(20.0f, 90.0f));
    MagpieObserver* guarded = magpieAt("guarded", V2f(20.0f, 50.0f));
    own->closest = guarded;
    // Straight between guard and guarded: it would pull the target to
    // itself if team spacing applied.
    own->magpies = {own, guarded, magpieAt("member", V2f(20.0f, 60.0f))};
    own->player = player.node;

    std::srand(5);
    const f32 offset = static_cast<f32>(static_cast<double>(std::rand()) / 2147483647.0 * 40.0 - 20.0);
    std::srand(5);
    brain->setState(Symbol("alarm"));
    EXPECT_EQ(guard->shardAngleOffset, offset);
    EXPECT_LE(std::fabs(offset), 20.0f);
    const V2f L(20.0f, 50.0f);
    const V2f P = player.node->worldPosition();
    const V2f T = guardStep();
    const V2f fromL = T - L;
    EXPECT_NEAR(std::sqrt(fromL.x * fromL.x + fromL.y * fromL.y), 30.0f, 1e-3f);
    EXPECT_NEAR(guardTestAngle(L, T, P), std::fabs(offset), 1e-2f) << "facing the player, turned by the offset";
    // The turn is counter-clockwise: a positive offset turns the point
    // facing the player that way round.
    const V2f facing = P - L;
    const f32 cross = facing.x * fromL.y - facing.y * fromL.x;
    EXPECT_EQ(cross > 0.0f, offset > 0.0f);

    // Released: the nearest circle point again (the player is then far
    // enough away from the guard's side).
    player.pilot->setGrabbing(false);
    guardNode->setPosition(V2f(20.0f, 10.0f));
    const V2f released = guardStep();
    EXPECT_NEAR(released.x, 20.0f, 1e-2f);
    EXPECT_NEAR(released.y, 20.0f, 1e-2f);
}

TEST_F(GuardBehaviourTest, AGuardOnTheGuardedMagpieTargetsItAndTheGuardedMagpieItselfDoesNothing) {
    makeGuard(V2f(5.0f, 5.0f));
    MagpieObserver* guarded = magpieAt("guarded", V2f(5.0f, 5.0f));
    // A claim: the observer's own periodic update, which runs in the step
    // below and sees no shard, leaves it for 1 s.
    own->claimShard(guarded);
    own->magpies = {own, guarded, magpieAt("member", V2f(15.0f, 5.0f))};
    own->player = playerAt(V2f(-15.0f, 5.0f));
    brain->setState(Symbol("alarm"));
    // The engine's fixed step runs the guard.
    oneStep();
    EXPECT_EQ(navigation->target(), V2f(5.0f, 5.0f));

    // Guarded itself, or nobody guarded: the last target stays.
    guardNode->setPosition(V2f(40.0f, 5.0f));
    own->closest = own;
    EXPECT_EQ(guardStep(), V2f(5.0f, 5.0f));
    own->closest = nullptr;
    EXPECT_EQ(guardStep(), V2f(5.0f, 5.0f));
}

TEST_F(GuardBehaviourTest, WithoutAMagpieObserverTheStepDoesNothingAndItIsLoggedOnce) {
    Node* node = Node::create("lone", Symbol());
    std::vector<Component*> made;
    auto* lonelyBrain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
    part<PilotBase>(node, PilotBase::Def(), made);
    Navigate::Def straight;
    straight.useRouter = straight.usePathFinder = false;
    auto* nav = part<Navigate>(node, straight, made);
    GuardBehaviour::Def def;
    def.state = Symbol("alarm");
    auto* lonely = part<GuardBehaviour>(node, def, made);
    testing::internal::CaptureStderr();
    for (u32 stage : {2u, 3u, 4u})
        for (Component* component : made) component->setInitStage(stage);
    lonelyBrain->setState(Symbol("alarm"));
    const V2f before = nav->target();
    lonely->update(UpdatePhase::FixedMotion);
    lonely->update(UpdatePhase::FixedMotion);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nav->target(), before);
    const std::string line = "GuardBehaviour on lone: no MagpieObserver";
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once";
}

} // namespace
} // namespace KestraneTest
