// The life of slivers on a real world stepped by the engine's frame loop,
// with the task manager on the engine's game clock: emission by a real
// dispenser toward the next goal, the homing to the player, an altar's
// sensor, trigger and container, a save in flight, and the collection.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <tinyxml.h>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/collectibles/Sliver.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
namespace Game = TulvarGames;

namespace {

// A square of side 0.4 with the smallest set of components a sliver needs here. The fixture's name
// becomes the prefix of its contact events, so a touch is heard as "environment_onBeginContact".
// Its mask names the player alone; meeting an altar has to be added at the emission, which the
// first test checks.
const char* const kSliverTemplates = R"(<root>
	<node templateName="Sliver">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="sliver" collisionMask="player" />
		<UniqueObject />
		<Sliver />
	</node>
</root>)";

// Each test builds its scene from the helpers below, dispenses slivers, and steps frames and tasks
// together. A sliver under test is found again by its node's name, which comes from the last part
// of the identity the dispenser takes back. Since nodes go away during a run, tests that wait for
// this keep a PoolHandle and ask Node::get instead of trusting a pointer.
class SliverTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a velocity changes only when a sliver steers or something sets it, so
        // the speeds and directions checked right after an emission are exact.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Tasks run on engine time, so a delay of 0.8 s passes with the stepped frames and not
        // with the wall clock. The lambda captures this fixture, hence TearDown must take it out
        // again before the fixture is gone.
        tasks.setTimeSource([this] { return static_cast<double>(engine.currentTime()); });
        SavegameManager::instance().setUser(Symbol());
        UniqueObjectManager::instance().clear();
        TemplateManager::instance().clear();
        document.Parse(kSliverTemplates);
        ASSERT_FALSE(document.Error());
        // Loads the first node below the root, the "Sliver" template, which both the dispenser and
        // createFromTemplate look up by name.
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Symbol());
        Game::resetPlayers();
        Game::clearRegisteredPlayers();
        // A fixed seed keeps whatever is drawn from std::rand the same from run to run.
        std::srand(11);
    }
    // The order matters: the taps go first, while the nodes they listen on still exist, then the
    // nodes, and only then the tasks, templates and registries that those nodes may use while
    // being destroyed.
    void TearDown() override {
        taps.clear();
        TUL::Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TemplateManager::instance().clear();
        UniqueObjectManager::instance().clear();
        Game::clearRegisteredPlayers();
        Game::resetPlayers();
        CollisionWorldFixture::TearDown();
    }

    // One frame, then the task manager's run at its end.
    void tick() {
        // The frame advances the engine's clock first, so a task that falls due within this frame
        // runs in the same tick.
        frame();
        TaskManager::instance().update();
    }
    // The condition is asked before each tick and once more after the last, so something already
    // true costs no tick and something reached by the last one still counts. The limit is counted
    // in steps of 1/60 s: 2.0 seconds are about 120 ticks.
    bool tickUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    void tickFor(double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) tick();
    }

    // The player's bird: a kinematic body with one solid box of category
    // "player", a Health, a PlayableCharacter in slot 0 and a Grabber.
    Node* player(V2f at, V2f velocity = V2f(0.0f, 0.0f)) {
        Box2dBody* body = box("thePlayer", at, V2f(0.5f, 0.5f), b2_kinematicBody);
        Node* node = body->getNode();
        // The tags are set by hand here; they mark the node as a player that is alive.
        node->addTags(Game::Dispensible::playerTag | Game::Dispensible::aliveTag, false);
        attach<Game::Health>(node, Game::Health::Def());
        auto* character = attach<Game::PlayableCharacter>(node, Game::PlayableCharacter::Def());
        attach<Game::Grabber>(node, Game::Grabber::Def());
        // The character is registered before slot 0 is assigned, so that the assignment has an
        // entry to refer to.
        Game::registerPlayer(character);
        Game::assignPlayer(0, 0);
        // Set last; a living player's velocity is added to that of a sliver at its emission, so
        // tests pass one in to see it carried over.
        body->setVelocity(velocity);
        return node;
    }
    static Node* shardAt(V2f at) {
        Node* node = Node::create("shard", Symbol());
        node->setPosition(at);
        attach<Game::Shard>(node, Game::Shard::Def());
        return node;
    }
    // An altar: a static sensor zone of category "altar" with a trigger, a
    // unique object and a sliver container, and its "sliverCollisionPath".
    static Game::SliverContainer* altarAt(V2f at, u32 capacity, V2f half = V2f(3.0f, 3.0f)) {
        Box2dBody* body = box("altar", at, half, b2_staticBody);
        Node* node = body->getNode();
        node->getComponent<Box2dFixture>()->setCollisionCategoryBits(Game::Sliver::altarCategory);
        // The altar's sliver steers to this child, which is looked up by its name. It is added
        // before the components are attached, and refreshPaths brings the nodes' paths up to date
        // after the change of parent.
        Node* path = Node::create("sliverCollisionPath", Symbol());
        node->addChild(path->handle());
        refreshPaths(node);
        UniqueObject::Def unique;
        unique.originalLevel = FixedSymbol("K.a");
        unique.originalPath = FixedSymbol("altar");
        attach<UniqueObject>(node, unique);
        attach<Trigger>(node, Trigger::Def());
        Game::SliverContainer::Def def;
        def.templateName = Symbol("Sliver");
        def.capacity = capacity;
        return attach<Game::SliverContainer>(node, def);
    }
    // A dispenser of the template at the position, with `count` slivers
    // collected before.
    static Game::SliverDispenser* dispenserAt(V2f at, int count) {
        // Marks identities "meadow.sliver0", "meadow.sliver1" and so on as consumed, which is the
        // stock the dispenser draws from. It gives back the latest first: with a count of 2 the
        // first emission is named "sliver1" and the second "sliver0".
        for (int i = 0; i < count; ++i) {
            UniqueObjectIdentity taken;
            taken.levelName = FixedSymbol("K.a");
            taken.path = FixedSymbol(("meadow.sliver" + std::to_string(i)).c_str());
            taken.templateName = FixedSymbol("Sliver");
            UniqueObjectManager::instance().consume(taken);
        }
        Node* node = Node::create("dispenser", Symbol());
        node->setPosition(at);
        // The position was written directly, so the transform is marked as changed for the
        // dispenser to emit from the new place.
        node->invalidateTransform();
        node->markTransformChanged(true, true);
        Game::SliverDispenser::Def def;
        def.templateName = Symbol("Sliver");
        return attach<Game::SliverDispenser>(node, def);
    }
    // Gives null both when no node has the name and when the node has no Sliver, so callers assert
    // on it before use.
    static Game::Sliver* lastSliver(const char* name) {
        Node* node = Node::lookup(Symbol(name));
        return node ? node->getComponent<Game::Sliver>() : nullptr;
    }
    // Takes the angle from the dot product over the two lengths: (0.6, 0.8) and (0.8, 0.6) give
    // 0.96, about 16.3 degrees. The clamp is needed because rounding can push the quotient of
    // parallel vectors just above 1, where acos has no value. The sign of the turn is lost, so the
    // result lies between 0 and 180.
    static f32 degreesBetween(V2f a, V2f b) {
        const f32 c = (a.x * b.x + a.y * b.y) / (std::sqrt(a.x * a.x + a.y * a.y) * std::sqrt(b.x * b.x + b.y * b.y));
        return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c))) * 57.29578f;
    }
    // Adds a line to the shared list for each sending of the event on this node, so events of
    // several nodes end up in one order. The tap lives until TearDown clears it.
    void record(Node* node, const char* name) {
        const std::string line = name;
        taps.push_back(std::make_unique<KestraneTest::CollisionEventTap>(
            node, name, [this, line](void* payload) { heard.emplace_back(line, payload); }));
    }
    // Counts by event name alone; if the same event is recorded on two nodes, both are added up.
    int heardCount(const char* name) const {
        int n = 0;
        for (const auto& h : heard) n += h.first == name ? 1 : 0;
        return n;
    }

    TiXmlDocument document;
    // Event names and payloads in the order of sending. A payload may point to something destroyed
    // since, so it is good for comparing addresses but not for reading.
    std::vector<std::pair<std::string, void*>> heard;
};

// The goal is seen from the player, not from the dispenser. From (0, 0) the shard at (30, 40) lies
// along (0.6, 0.8), while from the dispenser at (0, -20) it would lie about 10 degrees off, more
// than the spread of 5 degrees allows. With a shard in the grabber the expected direction is
// straight left, though the same shard still stands there.
TEST_F(SliverTest, ADispensedSliverLeavesTowardTheGoalAtItsSpeedPlusThePlayersAndHomesAfterItsTimeout) {
    struct Row {
        const char* what;
        bool holdsShard;
        V2f goal;
    };
    for (const Row& row : {Row{"toward the nearest shard", false, V2f(0.6f, 0.8f)},
                           Row{"while the player holds a shard", true, V2f(-1.0f, 0.0f)}}) {
        SCOPED_TRACE(row.what);
        const V2f carried(3.0f, -1.0f);
        Node* bird = player(V2f(0.0f, 0.0f), carried);
        shardAt(V2f(30.0f, 40.0f));
        if (row.holdsShard) {
            Node* held = Node::create("held", Symbol());
            auto* grabable = attach<Game::Grabable>(held, Game::Grabable::Def());
            bird->getComponent<Game::Grabber>()->grab(grabable, V2f(0.0f, 0.0f));
        }
        Game::SliverDispenser* dispenser = dispenserAt(V2f(0.0f, -20.0f), 1);
        dispenser->dispense();
        Game::Sliver* sliver = lastSliver("sliver0");
        ASSERT_NE(nullptr, sliver);
        EXPECT_TRUE(sliver->wasDispensed);
        // Taking off the player's velocity leaves the emission itself. Sent exactly along (0.6,
        // 0.8) at speed 50, the sliver would move at (30, 40) + (3, -1) = (33, 39).
        const V2f emitted = sliver->body()->velocity() - carried;
        EXPECT_NEAR(50.0f, std::sqrt(emitted.x * emitted.x + emitted.y * emitted.y), 1e-3f);
        EXPECT_LE(degreesBetween(emitted, row.goal), 5.0f + 1e-3f);
        // The emission meets altars besides what its definition meets.
        EXPECT_EQ(Game::Dispensible::playerCategory | Game::Sliver::altarCategory,
                  sliver->fixture()->collisionMaskBits());

        // The timeout is 0.8 s of engine time. The lower bound allows for rounding in the clock,
        // the upper one for two frames of 1/60 s, since homing can begin only at a tick.
        const double start = engine.currentTime();
        ASSERT_TRUE(tickUntil([&] { return sliver->homing; }, 2.0));
        const double homedAfter = engine.currentTime() - start;
        EXPECT_GE(homedAfter, 0.8 - 1e-4);
        EXPECT_LT(homedAfter, 0.8 + 1.0 / 30.0);
        EXPECT_EQ(bird, sliver->collector());
        // The second row builds its own player, shard and dispenser, so nothing of the first may
        // be left to be found as the nearest shard or as the registered player.
        TUL::Node::destroyAll();
        TaskManager::instance().clear();
        Game::clearRegisteredPlayers();
    }
}

// The player moves at 4 along x, yet the speed must be 50 with nothing taken off: a dead player's
// velocity is not added.
TEST_F(SliverTest, WithThePlayerDeadASliverFliesOffInARandomDirectionAndNeverHomes) {
    Node* bird = player(V2f(0.0f, 0.0f), V2f(4.0f, 0.0f));
    bird->getComponent<Game::Health>()->kill();
    Game::SliverDispenser* dispenser = dispenserAt(V2f(0.0f, -20.0f), 2);
    std::vector<V2f> directions;
    for (const char* name : {"sliver1", "sliver0"}) {
        dispenser->dispense();
        Game::Sliver* sliver = lastSliver(name);
        ASSERT_NE(nullptr, sliver);
        const V2f v = sliver->body()->velocity();
        EXPECT_NEAR(50.0f, std::sqrt(v.x * v.x + v.y * v.y), 1e-3f);
        directions.push_back(v);
    }
    // Any visible difference will do, as the point is that each emission draws its own direction.
    EXPECT_GT(degreesBetween(directions[0], directions[1]), 1e-2f);
    // Two seconds are well past the 0.8 s after which a sliver would home to a living player.
    tickFor(2.0);
    for (const char* name : {"sliver1", "sliver0"}) {
        Game::Sliver* sliver = lastSliver(name);
        ASSERT_NE(nullptr, sliver);
        EXPECT_FALSE(sliver->homing);
        EXPECT_EQ(nullptr, sliver->collector());
    }
}

// Follows one sliver from the dispenser to its end. The payload of "dispensibleCollected" is the
// collecting player, and it comes before "sliverCollected", which is sent once on the player and
// once on the sliver; the order between those two is left open.
TEST_F(SliverTest, AHomingSliverIsCollectedByThePlayerWithTwoAnnouncementsAndConsumed) {
    Node* bird = player(V2f(0.0f, 0.0f));
    shardAt(V2f(0.0f, 100.0f));
    dispenserAt(V2f(10.0f, 0.0f), 1)->dispense();
    Node* sliverNode = Node::lookup(Symbol("sliver0"));
    ASSERT_NE(nullptr, sliverNode);
    const PoolHandle handle = sliverNode->handle();
    record(bird, "sliverCollected");
    record(sliverNode, "sliverCollected");
    record(sliverNode, "dispensibleCollected");
    // The dispensing took the one consumed identity back out, so the count is 0 in flight and
    // returns to 1 with the collection.
    ASSERT_EQ(0u, UniqueObjectManager::instance().getConsumedCount("Sliver"));
    ASSERT_TRUE(tickUntil([&] { return Node::get(handle) == nullptr; }, 5.0));
    ASSERT_EQ(3u, heard.size());
    EXPECT_EQ("dispensibleCollected", heard[0].first);
    EXPECT_EQ(bird, heard[0].second);
    EXPECT_EQ("sliverCollected", heard[1].first);
    EXPECT_EQ("sliverCollected", heard[2].first);
    EXPECT_EQ(1u, UniqueObjectManager::instance().getConsumedCount("Sliver"));
}

TEST_F(SliverTest, AnAltarOnTheWayHomeTakesTheSliverAndTheCounterReadsTheContainer) {
    Node* bird = player(V2f(0.0f, 0.0f));
    Node* shard = shardAt(V2f(20.0f, 100.0f));
    // Emitted upward from (20, 0); after 0.8 s it turns home through the altar.
    Game::SliverContainer* container = altarAt(V2f(10.0f, 20.0f), 5);
    Node* altar = container->getNode();
    // At speed 50 the sliver covers about 40 units in 0.8 s. That takes it above the altar, whose
    // zone reaches from 7 to 13 in x and from 17 to 23 in y, before it turns back toward the
    // origin.
    dispenserAt(V2f(20.0f, 0.0f), 1)->dispense();
    Game::Sliver* sliver = lastSliver("sliver0");
    ASSERT_NE(nullptr, sliver);
    // The goal stays the shard while it is active.
    tick();
    // The emission already has its direction by now; from here on the shard no longer counts as a
    // goal.
    shard->getComponent<Game::Shard>()->setActive(false);

    bool homedFirst = false;
    bool steeringWhenStored = false;
    bool playerExcluded = false;
    // The sliver's state has to be read inside this event, since its node is gone one tick after
    // being stored. By then the altar has taken over: homing is off, the target is the path child,
    // and the player's category is excluded so that the bird cannot collect it on the way.
    taps.push_back(std::make_unique<KestraneTest::CollisionEventTap>(altar, "consumed", [&](void* payload) {
        auto* unique = static_cast<UniqueObject*>(payload);
        Game::Sliver* stored = unique->getNode()->getComponent<Game::Sliver>();
        Node* target = stored->collector();
        steeringWhenStored = !stored->homing && target && target->name() == Symbol("sliverCollisionPath");
        playerExcluded = (stored->fixture()->notExcludedBits() & Game::Dispensible::playerCategory) == 0;
    }));
    const PoolHandle handle = sliver->getNode()->handle();
    ASSERT_TRUE(tickUntil(
        [&] {
            // The handle is asked first, so the sliver is not touched once its node has gone.
            if (Node::get(handle) && sliver->homing && sliver->collector() == bird) homedFirst = true;
            return container->numStoredObjects() == 1;
        },
        5.0));
    EXPECT_TRUE(homedFirst);
    EXPECT_TRUE(steeringWhenStored);
    EXPECT_TRUE(playerExcluded);
    u32 stored = 0, capacity = 0;
    EXPECT_TRUE(altar->getComponentProperty("SliverContainer", "numStoredObjects", &stored));
    EXPECT_TRUE(altar->getComponentProperty("SliverContainer", "capacity", &capacity));
    EXPECT_EQ(1u, stored);
    EXPECT_EQ(5u, capacity);
    // Storing raises the container's count at once, but the node goes in the following tick. A
    // stored sliver is not a collected one, so the consumed count stays at 0.
    tick();
    EXPECT_EQ(nullptr, Node::get(handle));
    EXPECT_EQ(0u, UniqueObjectManager::instance().getConsumedCount("Sliver"));
}

// The altar has room for one of two slivers that arrive together. The other has been steered to
// the path and cut off from the player, so when the altar fills up it must be let go and sent
// home, or it would never be collected.
TEST_F(SliverTest, AFullAltarSendsTheSliversItDidNotStoreHome) {
    Node* bird = player(V2f(-30.0f, 0.0f));
    Game::SliverContainer* container = altarAt(V2f(0.0f, 0.0f), 1);
    // Both start inside the altar's sensor and touch it in the same step.
    Game::SliverDispenser* dispenser = dispenserAt(V2f(0.0f, 0.0f), 2);
    dispenser->dispense();
    dispenser->dispense();
    Game::Sliver* first = lastSliver("sliver1");
    Game::Sliver* second = lastSliver("sliver0");
    ASSERT_TRUE(first && second);
    const PoolHandle firstHandle = first->getNode()->handle();
    const PoolHandle secondHandle = second->getNode()->handle();
    record(bird, "sliverCollected");
    ASSERT_TRUE(tickUntil([&] { return container->numStoredObjects() == 1; }, 1.0));
    tick();
    // Which of the two gets stored is left open. If the first still lives this looks up the
    // second, otherwise it is the first's own empty result, so null means that one of them is
    // gone.
    Node* gone = Node::get(firstHandle) ? Node::get(secondHandle) : Node::get(firstHandle);
    EXPECT_EQ(nullptr, gone);
    Game::Sliver* left = Node::get(firstHandle) ? first : second;
    ASSERT_NE(nullptr, Node::get(left->getNode()->handle()));
    EXPECT_TRUE(left->homing);
    EXPECT_EQ(bird, left->collector());
    // The one left over really reaches the player, and the altar's count stays at 1 meanwhile.
    EXPECT_TRUE(tickUntil([&] { return heardCount("sliverCollected") == 1; }, 5.0));
    EXPECT_EQ(1u, container->numStoredObjects());
}

TEST_F(SliverTest, AnAltarWithoutAPathLeavesTheSliverDriftingUntilItFillsUp) {
    Node* bird = player(V2f(-30.0f, 0.0f));
    // Full from the start: its trigger leaves the sliver alone.
    Game::SliverContainer* container = altarAt(V2f(0.0f, 0.0f), 0);
    Node* altar = container->getNode();
    // Without the child there is nothing to steer to, so a touch of the altar leaves the sliver
    // with no target.
    Node::destroy(altar->findChild(Symbol("sliverCollisionPath"), false), false);
    UniqueObjectIdentity taken;
    taken.levelName = FixedSymbol("K.a");
    taken.path = FixedSymbol("meadow.stray");
    taken.templateName = FixedSymbol("Sliver");
    Game::SliverDispenser* dispenser = dispenserAt(V2f(0.0f, 0.0f), 0);
    // Consumed only after the dispenser was set up, and still given out: the dispenser finds it at
    // the time of dispensing. The node is named "stray" after the path's last part.
    UniqueObjectManager::instance().consume(taken);
    dispenser->dispense();
    Game::Sliver* sliver = lastSliver("stray");
    ASSERT_NE(nullptr, sliver);
    // Half a second is long enough for the touch but shorter than the 0.8 s timeout, so the second
    // wait, up to 1.5 s in all, is what shows that the homing does not come later.
    tickFor(0.5);
    // Touched the altar: no target, out of the player's reach, not homing.
    EXPECT_EQ(nullptr, sliver->collector());
    EXPECT_FALSE(sliver->homing);
    EXPECT_EQ(0, sliver->fixture()->notExcludedBits() & Game::Dispensible::playerCategory);
    // The homing it was given at its emission was called off.
    tickFor(1.0);
    EXPECT_FALSE(sliver->homing);
    // The event is sent by hand to stand for the altar filling up; one tick later the sliver is on
    // its way to the player again.
    EventManager::instance().send(altar, "consumerFilled", container);
    tick();
    EXPECT_TRUE(sliver->homing);
    EXPECT_EQ(bird, sliver->collector());
}

TEST_F(SliverTest, AnAltarIgnoresASliverWhileThePlayerIsDead) {
    Node* bird = player(V2f(-30.0f, 0.0f));
    // The player has to be dead before the emission, because the sliver's mask is chosen then.
    bird->getComponent<Game::Health>()->kill();
    // Full from the start: its trigger leaves the sliver alone.
    altarAt(V2f(0.0f, 0.0f), 0);
    dispenserAt(V2f(0.0f, 0.0f), 1)->dispense();
    Game::Sliver* sliver = lastSliver("sliver0");
    ASSERT_NE(nullptr, sliver);
    // A dead player's emission has no altar in its mask: give it one, so
    // that the altar's sensor is touched.
    sliver->fixture()->modifyCollisionMask(Game::Sliver::altarCategory, 0);
    record(sliver->getNode(), "environment_onBeginContact");
    tickFor(0.2);
    // Proves that the contact took place, so the missing target is the altar's decision and not a
    // missed touch.
    EXPECT_GT(heardCount("environment_onBeginContact"), 0);
    EXPECT_EQ(nullptr, sliver->collector());
}

// Both slivers move when the save is announced. The dispensed one is consumed on the spot, so that
// it is not lost from the saved state; the placed one is merely stopped and keeps its node.
TEST_F(SliverTest, ASaveConsumesADispensedSliverInFlightAndOnlySettlesAPlacedOne) {
    player(V2f(0.0f, 0.0f));
    shardAt(V2f(0.0f, 100.0f));
    dispenserAt(V2f(10.0f, 0.0f), 1)->dispense();
    Node* flying = Node::lookup(Symbol("sliver0"));
    ASSERT_NE(nullptr, flying);
    const PoolHandle flyingHandle = flying->handle();
    // Made straight from the template without a dispenser, so wasDispensed stays false, and that
    // is what the save tells the two apart by.
    Node* placed = Node::createFromTemplate("Sliver", "placed", Symbol());
    ASSERT_NE(nullptr, placed);
    placed->getComponent<Box2dBody>()->teleport(V2f(-10.0f, 0.0f));
    Game::Sliver* resting = placed->getComponent<Game::Sliver>();
    EXPECT_FALSE(resting->wasDispensed);
    resting->body()->setVelocity(V2f(0.0f, 5.0f));
    tick();

    // The handlers run within send, so the results are checked without another tick.
    if (Event* saving = EventManager::instance().findEvent(FixedSymbol("userDataSaved"))) saving->send(nullptr);
    EXPECT_EQ(nullptr, Node::get(flyingHandle));
    EXPECT_EQ(1u, UniqueObjectManager::instance().getConsumedCount("Sliver"));
    ASSERT_EQ(resting, placed->getComponent<Game::Sliver>());
    EXPECT_EQ(V2f(0.0f, 0.0f), resting->body()->velocity());
    // Still 1, the dispensed sliver alone: the placed one has not been added to the consumed ones.
    EXPECT_EQ(1u, UniqueObjectManager::instance().getConsumedCount("Sliver"));
}

} // namespace
