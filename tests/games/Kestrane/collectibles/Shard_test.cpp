// Shards and the nodes that react to them, on a real world without gravity
// and a game clock the test moves: the announcement, the tag, the player's
// grabs, water on a burning shard, the shard's collision groups, and the
// collision and fire reports of ShardCollision.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/fire/Burnable.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/JointTestSupport.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
using TulvarGames::Burnable;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::PlayableCharacter;
using TulvarGames::Shard;
using TulvarGames::ShardCollision;

namespace {

// Keeps the node events it listens to, with the clock at each send and a
// copy of the direction of "stunByFire".
struct ShardEventLog {
    // One event as it was heard. The payload is kept as a bare address for comparison, while the
    // direction is copied because the vector behind it need not outlive the send.
    struct Line {
        std::string name;
        double time;
        void* payload;
        V2f direction;
    };
    // A connection passes a single pointer to its callback, so the log and the event's name travel
    // together in one of these.
    struct Hook {
        ShardEventLog* log;
        std::string name;
    };
    std::vector<Line> lines;
    // Held by pointer so that a hook keeps its address when the list grows; the event manager
    // stores that address.
    std::vector<std::unique_ptr<Hook>> hooks;
    const double* clock = nullptr;

    // The clock must be set before a listened event is sent, since each line reads the time
    // through it.
    void listen(Node* node, const char* name) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, name}));
        EventManager::instance().getNodeEvent(node, name)->connect(hooks.back().get(), [](void* self, void* payload) {
            auto* hook = static_cast<Hook*>(self);
            Line line{hook->name, *hook->log->clock, payload, V2f(0.0f, 0.0f)};
            // The name decides the cast: the other events carry payloads of other types, such as
            // the component that sent them.
            if (hook->name == "stunByFire" && payload) line.direction = *static_cast<const V2f*>(payload);
            hook->log->lines.push_back(line);
        });
    }
    int count(const char* name) const {
        int n = 0;
        for (const Line& line : lines) n += line.name == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Line& line : lines) out.push_back(line.name);
        return out;
    }
    // Breaks the connections before the hooks are freed, so that no event calls into a log that is
    // gone.
    ~ShardEventLog() {
        for (auto& hook : hooks) EventManager::instance().disconnectAll(hook.get());
    }
};

// Runs shards on a world without gravity and with a task clock that moves only in passTime().
// Components added with attach() are raised at once, while addShard() stops after the definition,
// so a test can look at a shard before startScene() brings it further.
class ShardTest : public KestraneTest::JointFixture {
protected:
    void SetUp() override {
        JointFixture::SetUp();
        s_clock = 0.0;
        TaskManager& tasks = TaskManager::instance();
        // Tasks left over from an earlier test are dropped before the clock changes under them.
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([] { return s_clock; });
        log.clock = &s_clock;
        // A fixed seed makes the numbers drawn from std::rand the same in each run.
        std::srand(7);
    }
    void TearDown() override {
        // The nodes go first, while the task manager still has this clock and the log can still
        // take their last events.
        TUL::Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        log.lines.clear();
        JointFixture::TearDown();
    }
    // Moves the clock in one jump followed by a single update. A test that needs the moment of a
    // task has to call it in small steps.
    static void passTime(double seconds) {
        s_clock += seconds;
        TaskManager::instance().update();
    }
    template <class C> static C* attach(Node* node) {
        auto* component = add<C>(node);
        component->readDef(component->defaultDef(), true);
        node->raiseComponentStage(component);
        return component;
    }
    // A shard node at the position with a body, a box and a Grabable; the
    // Shard comes when the test adds it.
    static Node* shardNode(const char* name, V2f at) { return bodyAt(name, at)->getNode(); }
    static Shard* addShard(Node* node) {
        auto* shard = add<Shard>(node);
        shard->readDef(shard->defaultDef(), true);
        return shard;
    }

    // Static because the time source is a lambda without captures. It therefore carries over
    // between tests and is reset in SetUp().
    static inline double s_clock = 0.0;
    ShardEventLog log;
};

TEST_F(ShardTest, AnnouncesOnActivationAndOnceMoreShortlyAfterTheStartAndAgainOnEveryReactivation) {
    Node* node = shardNode("shard", V2f(0.0f, 0.0f));
    Node* child = Node::create("glow", Symbol());
    node->addChild(child->handle());
    log.listen(node, "shardCreated");
    Shard* shard = addShard(node);
    EXPECT_TRUE(node->hasAllTags(Shard::shardTag));
    EXPECT_FALSE(child->hasAnyTag(Shard::shardTag));
    // The first announcement comes while the definition is read, before the scene starts. The tag
    // goes to the shard's own node and not to its children.
    ASSERT_EQ(1, log.count("shardCreated"));
    EXPECT_EQ(shard, log.lines[0].payload);

    startScene();
    EXPECT_EQ(1, log.count("shardCreated"));
    while (s_clock < 0.6 && log.count("shardCreated") < 2) passTime(0.001);
    ASSERT_EQ(2, log.count("shardCreated"));
    EXPECT_GE(log.lines[1].time, 0.01 - 1e-9);
    // The delay lies between 0.01 and 0.5 s. The loop advances by 1 ms, so the task can be seen up
    // to one step late.
    EXPECT_LE(log.lines[1].time, 0.5 + 1e-3);
    passTime(1.0);
    EXPECT_EQ(2, log.count("shardCreated"));

    shard->setActive(false);
    EXPECT_EQ(2, log.count("shardCreated"));
    shard->setActive(true);
    shard->setActive(true);
    // Both calls announce, although the shard was already active at the second one: 2 + 2 = 4.
    EXPECT_EQ(4, log.count("shardCreated"));
}

TEST_F(ShardTest, AShardReleasedBeforeItsAnnouncementNeverSendsIt) {
    Node* node = shardNode("shard", V2f(0.0f, 0.0f));
    Shard* shard = addShard(node);
    startScene();
    // Listening starts after the first announcement, so a line in this log could only come from
    // the delayed one.
    log.listen(node, "shardCreated");
    ASSERT_TRUE(TaskManager::instance().isScheduled(shard->announceTask()));
    node->removeComponent(shard, true);
    // Twice the longest delay, so the task would have run by now if it had survived the removal.
    passTime(1.0);
    EXPECT_EQ(0, log.count("shardCreated"));
}

// The bird and the fox differ only in the PlayableCharacter on the bird's node, and that alone
// decides whether a grab is reported.
TEST_F(ShardTest, OnlyAGrabberWithAPlayableCharacterTakesAndReleasesTheShard) {
    Node* node = shardNode("shard", V2f(0.0f, 0.0f));
    auto* grabable = attach<Grabable>(node);
    addShard(node);
    Node* bird = Node::create("bird", Symbol());
    auto* player = attach<Grabber>(bird);
    add<PlayableCharacter>(bird);
    Node* fox = Node::create("fox", Symbol());
    auto* creature = attach<Grabber>(fox);
    startScene();
    for (const char* name : {"shardTaken", "shardReleased"}) log.listen(node, name);

    creature->grab(grabable, V2f(0.0f, 0.0f));
    creature->letGo(false);
    EXPECT_TRUE(log.lines.empty());
    // In each round the fox grabs and lets go while the player's grab lasts. Neither adds a line
    // or disturbs the pairing of taken and released, and the second round shows that the shard can
    // be taken again.
    for (int round = 0; round < 2; ++round) {
        player->grab(grabable, V2f(0.0f, 0.0f));
        creature->grab(grabable, V2f(0.0f, 0.0f));
        creature->letGo(false);
        player->letGo(false);
    }
    EXPECT_EQ((std::vector<std::string>{"shardTaken", "shardReleased", "shardTaken", "shardReleased"}), log.names());
}

TEST_F(ShardTest, WaterPutsABurningShardOutOnceAndIgnoresOneThatDoesNotBurn) {
    Node* node = shardNode("shard", V2f(0.0f, 0.0f));
    addShard(node);
    auto* fire = attach<Burnable>(node);
    Node* bare = shardNode("bare", V2f(5.0f, 0.0f));
    addShard(bare);
    startScene();
    for (const char* name : {"waterExtinguish", "onExtinction"}) {
        log.listen(node, name);
        log.listen(bare, name);
    }
    fire->setBurning(true);
    EventManager::instance().send(node, "onWaterEntered", nullptr);
    EXPECT_FALSE(fire->isBurning());
    // The fire goes out first, and the shard tells of the water afterwards.
    EXPECT_EQ((std::vector<std::string>{"onExtinction", "waterExtinguish"}), log.names());
    EventManager::instance().send(node, "onWaterEntered", nullptr);
    EventManager::instance().send(node, "onWaterfallEntered", nullptr);
    EventManager::instance().send(bare, "onWaterEntered", nullptr);
    // Still the two lines from before: a shard that is already out ignores both kinds of water,
    // and the bare one has no Burnable to put out.
    EXPECT_EQ(2u, log.lines.size());

    // Lit again, it can be put out again, this time by a waterfall.
    fire->setBurning(true);
    EventManager::instance().send(node, "onWaterfallEntered", nullptr);
    EXPECT_EQ(2, log.count("waterExtinguish"));
}

TEST_F(ShardTest, TheShardsPartsShareAFreshCollisionGroupUnlessTheFirstFixtureHasOne) {
    // A body at the top of its tree takes a group of its own when the scene
    // completes; a shard below a holder node has none until it starts.
    struct Row {
        const char* what;
        bool underHolder;
    };
    for (const Row& row : {Row{"below a holder: no group yet", true}, Row{"a root: grouped already", false}}) {
        SCOPED_TRACE(row.what);
        Node* holder = row.underHolder ? Node::create("holder", Symbol()) : nullptr;
        Box2dBody* body = bodyAt("shard", V2f(0.0f, 0.0f), holder);
        Box2dBody* part = bodyAt("part", V2f(1.0f, 0.0f), body->getNode());
        addShard(body->getNode());
        completeScene();
        // A group index of 0 means no group in Box2D. Taken before the last stage, so the later
        // value can be compared with it.
        const i16 before = body->b2body()->GetFixtureList()->GetFilterData().groupIndex;
        EXPECT_EQ(row.underHolder, before == 0);
        // The shard settles the group in this stage, for its own body and for the part on its
        // child node.
        TUL::Node::setStageForAllNodes(4);
        const i16 own = body->b2body()->GetFixtureList()->GetFilterData().groupIndex;
        const i16 other = part->b2body()->GetFixtureList()->GetFilterData().groupIndex;
        EXPECT_NE(0, own);
        EXPECT_EQ(own, other);
        if (!row.underHolder) {
            // A group that exists already is passed on to the parts and not replaced.
            EXPECT_EQ(before, own);
        }
        TUL::Node::destroyAll();
    }
    // A shard without a body only says so.
    Node* loose = Node::create("loose", Symbol());
    // Nothing is expected afterwards: the start only has to get through without a body.
    addShard(loose);
    startScene();
}

// The burn setting has no say over collision reports, so the row with burn off counts the same as
// the one with it on. A plain box gives none.
TEST_F(ShardTest, EverySolvedContactWithAShardIsReportedWhateverBurnSays) {
    struct Row {
        const char* what;
        bool isShard;
        bool burn;
    };
    for (const Row& row : {Row{"a shard, burn on", true, true}, Row{"a shard, burn off", true, false},
                           Row{"a plain box", false, true}}) {
        SCOPED_TRACE(row.what);
        Box2dBody* wall = bodyAt("creature", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        // Without this the wall's body sends no onPostSolveCollision, which the reaction depends
        // on.
        wall->setUsePostSolveEvent(true);
        auto* reacting = add<ShardCollision>(wall->getNode());
        ShardCollision::Def def;
        def.burn = row.burn;
        reacting->readDef(&def, true);
        wall->getNode()->raiseComponentStage(reacting);
        Box2dBody* stone = bodyAt("stone", V2f(2.0f, 0.0f));
        if (row.isShard) addShard(stone->getNode());
        startScene();
        log.listen(wall->getNode(), "onPostSolveCollision");
        log.listen(wall->getNode(), "shardCollision");
        stone->setVelocity(V2f(-30.0f, 0.0f));
        for (int i = 0; i < 120; ++i) {
            // Pushing the stone anew at each step keeps the contact under load, so it is solved
            // many times. A sleeping body is left alone, because setting a velocity would wake it.
            if (stone->b2body()->IsAwake()) stone->setVelocity(V2f(-30.0f, 0.0f));
            step();
        }
        const int solved = log.count("onPostSolveCollision");
        // More than one solved contact is needed to tell a report for each from a report for the
        // first alone.
        EXPECT_GT(solved, 1);
        EXPECT_EQ(row.isShard ? solved : 0, log.count("shardCollision"));
        for (const auto& line : log.lines)
            if (line.name == "shardCollision") {
                EXPECT_EQ(reacting, line.payload);
            }
        log.lines.clear();
        log.hooks.clear();
        TUL::Node::destroyAll();
    }
}

TEST_F(ShardTest, ABurningShardInTheFireTriggerStunsWithTheDirectionFromShardToNode) {
    struct Row {
        const char* what;
        V2f shardAt;
        bool isShard;
        bool burning;
        bool burn;
        bool stuns;
        V2f direction;
    };
    // The direction is the unit vector from the shard to the node at the origin: from (-3, -4) it
    // is (3, 4) / 5 = (0.6, 0.8). At the same spot there is no direction, and the stun is sent
    // with a zero vector.
    const Row rows[] = {
        {"from the lower left", V2f(-3.0f, -4.0f), true, true, true, true, V2f(0.6f, 0.8f)},
        {"from the right", V2f(10.0f, 0.0f), true, true, true, true, V2f(-1.0f, 0.0f)},
        {"at the node itself", V2f(0.0f, 0.0f), true, true, true, true, V2f(0.0f, 0.0f)},
        {"burn off", V2f(1.0f, 0.0f), true, true, false, false, V2f()},
        {"an unlit shard", V2f(1.0f, 0.0f), true, false, true, false, V2f()},
        {"a burning box that is no shard", V2f(1.0f, 0.0f), false, true, true, false, V2f()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* creature = Node::create("creature", Symbol());
        auto* reacting = add<ShardCollision>(creature);
        ShardCollision::Def def;
        def.burn = row.burn;
        reacting->readDef(&def, true);
        creature->raiseComponentStage(reacting);
        Node* intruder = shardNode("intruder", row.shardAt);
        if (row.isShard) addShard(intruder);
        // Each intruder has a Burnable and only its state differs, so the unlit row tests the
        // flame and not a missing component.
        attach<Burnable>(intruder)->setBurning(row.burning);
        startScene();
        log.listen(creature, "stunByFire");
        EventManager::instance().send(creature, "fireTrigger_onEnter", intruder);
        // Asserted and not just expected, since the lines below read the first entry of the log.
        ASSERT_EQ(row.stuns ? 1 : 0, log.count("stunByFire"));
        if (row.stuns) {
            EXPECT_NEAR(row.direction.x, log.lines[0].direction.x, 1e-6f);
            EXPECT_NEAR(row.direction.y, log.lines[0].direction.y, 1e-6f);
        }
        log.lines.clear();
        log.hooks.clear();
        TUL::Node::destroyAll();
    }
}

} // namespace
