// Homes, spawning, damage and the elder: a housing node whose real
// spawners make creatures from a template (brain, alarm, dweller and
// flight), the dwellers sent home by their brains, a brain state running
// a spawner, damage from events and from water, and the elder's states.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "components/box2d/CollisionTestSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/behaviours/SpawnBehaviour.h"
#include "Kestrane/creatures/AlarmedByIntruder.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureDamage.h"
#include "Kestrane/creatures/Dweller.h"
#include "Kestrane/creatures/Elder.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/environment/Water.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/Brain.h"
#include "components/logic/Spawner.h"
#include "components/logic/Trigger.h"
#include "core/Node.h"
#include "core/Symbol.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using TUL::Component;
using TUL::Node;
using TUL::PoolHandle;
using TUL::Spawner;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::AlarmedByIntruder;
using TulvarGames::CreatureBrain;
using TulvarGames::Damage;
using TulvarGames::DamageOnEvent;
using TulvarGames::Dweller;
using TulvarGames::Elder;
using TulvarGames::FlyToPosition;
using TulvarGames::Health;
using TulvarGames::Housing;
using TulvarGames::KilledByWater;
using TulvarGames::SpawnBehaviour;

// Finch has a brain, an alarm, a home and a flight that goes without router or path finder. Coin
// is an empty node, enough to be counted as spawned but never as a resident, since it has no
// Dweller.
const char* const kHousingTemplates = R"(<root>
	<node templateName="Finch">
		<PilotBase />
		<CreatureBrain />
		<AlarmedByIntruder />
		<Dweller />
		<FlyToPosition useRouter="false" usePathFinder="false" />
	</node>
	<node templateName="Coin" />
</root>)";

// Runs actions and tasks on a clock of its own, so delays and intervals of many seconds pass
// without waiting. The managers are shared by the whole program, so they are emptied before and
// after each test.
class HomeTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        // The task manager reads the fixture's clock through this lambda, so TearDown must take
        // the source away before the fixture is destroyed.
        tasks.setTimeSource([this] { return clock; });
        tasks.clear();
        tasks.update();
        TUL::TemplateManager::instance().clear();
        document.Parse(kHousingTemplates);
        // Checked before RootElement is used, because a failed parse may leave no root to take a
        // child from.
        ASSERT_FALSE(document.Error());
        TUL::TemplateManager::instance().load(document.RootElement()->FirstChildElement(), TUL::Sym::level);
    }
    void TearDown() override {
        TUL::ActionManager::instance().clear();
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().update();
        TUL::TaskManager::instance().setTimeSource(nullptr);
        Node::destroyAll();
        TUL::EventManager::instance().clear();
        TUL::TemplateManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }
    // Actions and tasks for that long in ticks of 1/20 s; the times at
    // which the number of spawned roots grew are kept.
    void advance(double seconds) {
        // Rounds instead of cutting off, so that a product just under a whole number does not lose
        // a tick. For 5 seconds this gives 100 ticks.
        const int ticks = static_cast<int>(std::lround(seconds * 20.0));
        for (int i = 0; i < ticks; ++i) {
            // The clock moves first, so a task that comes due within this tick runs in it and is
            // recorded with the time of the tick's end.
            clock += 0.05;
            TUL::ActionManager::instance().update(0.05f, 0.05f);
            TUL::TaskManager::instance().update();
            const std::size_t count = Node::spawnedRootNodes().size();
            // Records one time per tick however many nodes appeared in it. Roots of every template
            // count, and those made before the first advance show up in its first tick.
            if (count > lastCount) spawnTimes.push_back(clock);
            lastCount = count;
        }
    }
    // Sets no interval or delay, so tests that need timed spawning fill in those fields
    // themselves.
    static Spawner::Def finches(TUL::u32 amount, TUL::u32 poolSize) {
        Spawner::Def def;
        def.templateName = Symbol("Finch");
        def.amount = amount;
        def.poolSize = poolSize;
        return def;
    }
    // A housing node at (30, 40) (pivot there too) with the spawners; the
    // housing is set up last, as its node's last component.
    Node* housing(const std::vector<Spawner::Def>& spawners, const char* name = "nest",
                  std::function<void(Node*)> more = nullptr) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(V2f(30.0f, 40.0f));
        refreshPaths(node);
        for (const Spawner::Def& def : spawners) attach<Spawner>(node, def);
        // Runs before the Housing is attached, so whatever it adds to the node is already there
        // when the housing looks for its spawners.
        if (more) more(node);
        attach<Housing>(node, Housing::Def());
        return node;
    }
    // Picks the spawned roots that have a Dweller, whichever spawner made them.
    static std::vector<Node*> residents() {
        std::vector<Node*> found;
        for (Node* node : Node::spawnedRootNodes())
            if (node->getComponent<Dweller>()) found.push_back(node);
        return found;
    }
    // Read through the property system by name. The start value (0, 0) is neither the nest's place
    // nor the one awayFromHome sets, so it cannot pass for either.
    static V2f flightTarget(Node* creature) {
        V2f target(0.0f, 0.0f);
        creature->getComponentProperty("FlyToPosition", "target", &target);
        return target;
    }
    static bool flying(Node* creature) {
        const auto* fly = creature->getComponent<FlyToPosition>();
        return fly && fly->isActive();
    }
    // Sends the creature away from home, inactive, so that a trip home shows.
    static void awayFromHome(Node* creature) {
        // Needs a creature with a FlyToPosition. The new target is set while the flight is
        // inactive and does not start it, so a later active flight must come from the dweller.
        auto* fly = creature->getComponent<FlyToPosition>();
        fly->applyActive(false);
        fly->navigateTo(V2f(-5.0f, -5.0f));
    }

    TiXmlDocument document;
    double clock = 0.0;
    std::size_t lastCount = 0;
    std::vector<double> spawnTimes;
};

// ---- Dweller and housing ---------------------------------------------------------

TEST_F(HomeTest, TheHousingSpawnsItsCreaturesAndTellsThemWhereTheyLive) {
    // Worked through for the list below: the first spawner makes two, the one with amount 0 and
    // the inactive one make none, and the last wants two but has room for one in its pool of 3.
    // That gives three.
    Spawner::Def idle = finches(2, 5);
    idle.active = false;
    Spawner::Def empty = finches(0, 5);
    Node* nest = housing({finches(2, 3), empty, idle, finches(2, 3)}, "nest", [](Node* node) {
        // Spawners of other kinds are not the housing's.
        TUL::SpawnOnEvent::Def other;
        other.templateName = Symbol("Finch");
        other.event = Symbol("never");
        attach<TUL::SpawnOnEvent>(node, other);
    });
    // The second spawner's pool counts the first one's two: one more.
    const std::vector<Node*> finchesMade = residents();
    ASSERT_EQ(3u, finchesMade.size());
    for (Node* finch : finchesMade) {
        EXPECT_EQ(nest->fullName(), finch->getComponent<Dweller>()->housingName);
        EXPECT_EQ(nest, finch->getComponent<Dweller>()->housingNode());
        // The alarm is pointed at the same housing node, so a creature's home is also the node
        // whose trigger warns it.
        EXPECT_EQ(nest->fullName(), finch->getComponent<AlarmedByIntruder>()->triggerNodeName());
    }
    // A Def applied again reaches stage 1 only: nothing more is spawned.
    const Housing::Def again;
    nest->getComponent<Housing>()->readDef(&again, true);
    EXPECT_EQ(3u, residents().size());
}

TEST_F(HomeTest, ACreatureFliesHomeWhenItsRoutineResumesOrItsStunEndsInRoutine) {
    Node* nest = housing({finches(1, 1)});
    ASSERT_EQ(1u, residents().size());
    Node* finch = residents().front();
    auto* brain = finch->getComponent<CreatureBrain>();
    auto* dweller = finch->getComponent<Dweller>();
    ASSERT_EQ(Symbol("routine"), brain->currentStateName());

    awayFromHome(finch);
    brain->setCurrentStateName(Symbol("alarm"));
    // Asked directly and through the end of a stun, the dweller does nothing outside routine, so a
    // creature in alarm is not pulled away from what it is doing.
    dweller->goHome();
    TUL::EventManager::instance().send(finch, "exitStunned", nullptr);
    EXPECT_FALSE(flying(finch)) << "not home while alarmed";

    brain->setCurrentStateName(Symbol("routine"));
    EXPECT_TRUE(flying(finch));
    EXPECT_EQ(nest->pivotWorldPosition(), flightTarget(finch));

    awayFromHome(finch);
    // The brain is in routine already, so no entry into the state can explain this trip: the end
    // of the stun alone sends the creature home.
    TUL::EventManager::instance().send(finch, "exitStunned", nullptr);
    EXPECT_TRUE(flying(finch));
    EXPECT_EQ(nest->pivotWorldPosition(), flightTarget(finch));
}

TEST_F(HomeTest, GoingHomeOnAccomplishedFollowsItsFlagAtTheNextEntry) {
    housing({finches(1, 1)});
    Node* finch = residents().front();
    auto* brain = finch->getComponent<CreatureBrain>();
    auto* dweller = finch->getComponent<Dweller>();
    dweller->setGoHomeOnAccomplished(false);
    // Set twice on purpose, here and with true below: repeating a value must change nothing, and
    // one false at the end must be enough to disconnect the dweller.
    dweller->setGoHomeOnAccomplished(false);
    awayFromHome(finch);
    brain->setCurrentStateName(Symbol("accomplished"));
    EXPECT_FALSE(flying(finch));
    // On while already in the state: wait for the next entry.
    dweller->setGoHomeOnAccomplished(true);
    dweller->setGoHomeOnAccomplished(true);
    EXPECT_FALSE(flying(finch));
    std::vector<void*>& entered = listen(finch, "enterAccomplished");
    int trips = 0;
    onEvent(finch, "enterAccomplished", [&](void*) { trips += flying(finch) ? 1 : 0; });
    // The brain has to leave accomplished before it can enter it again, since the flag acts on the
    // entry event and not on being in the state.
    brain->setCurrentStateName(Symbol("alarm"));
    brain->setCurrentStateName(Symbol("accomplished"));
    EXPECT_EQ(1u, entered.size());
    EXPECT_TRUE(flying(finch));
    TUL::Event* event = TUL::EventManager::instance().getNodeEvent(finch, "enterAccomplished");
    ASSERT_NE(event, nullptr);
    // Asks the event itself whether the dweller is connected, which shows that the flag removes
    // the connection and does not merely make the handler ignore the event.
    EXPECT_TRUE(event->isConnected(dweller));
    dweller->setGoHomeOnAccomplished(false);
    EXPECT_FALSE(event->isConnected(dweller));
}

TEST_F(HomeTest, AHousingThatHasGoneOrIsRenamedAwayIsNoHome) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "housing destroyed" : "renamed away");
        Node* nest = housing({finches(1, 1)});
        Node* elsewhere = Node::create("elsewhere", Symbol());
        refreshPaths(elsewhere);
        Node* finch = residents().front();
        auto* dweller = finch->getComponent<Dweller>();
        auto* brain = finch->getComponent<CreatureBrain>();
        if (destroyed) {
            Node::destroy(nest, false);
            // Another nest takes the freed housing's place in the pool: it
            // is not this creature's home.
            Node* other = housing({}, "otherNest");
            // Moved away from where the first nest stood, so a flight to the wrong nest would show
            // in the target.
            other->setPosition(V2f(-30.0f, 10.0f));
        } else {
            // The new name belongs to a node that exists but has no Housing, and such a node is
            // not accepted as a home.
            dweller->setHousingName(elsewhere->fullName());
        }
        EXPECT_EQ(nullptr, dweller->housingNode());
        awayFromHome(finch);
        brain->setCurrentStateName(Symbol("alarm"));
        // Entering routine is what normally sends a creature home. Without a housing the flight
        // stays inactive and its target stays at (-5, -5).
        brain->setCurrentStateName(Symbol("routine"));
        EXPECT_FALSE(flying(finch));
        EXPECT_EQ(V2f(-5.0f, -5.0f), flightTarget(finch));
        // Both passes name their nest alike, so the first one's nodes and events have to go before
        // the second begins.
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

// ---- Spawn behaviour ---------------------------------------------------------------

TEST_F(HomeTest, ABrainStateRunsTheNodesSpawnerWhileItLasts) {
    Node* node = Node::create("hive", Symbol());
    refreshPaths(node);
    auto* brain = attach<TUL::Brain>(node, TUL::Brain::Def());
    Spawner::Def def;
    def.templateName = Symbol("Coin");
    def.interval = 10.0f;
    def.initialDelay = 2.0f;
    // Large enough that the pool never stops a spawn in this test, so the times depend on the
    // delay and the interval alone.
    def.poolSize = 20;
    auto* spawner = attach<Spawner>(node, def);
    SpawnBehaviour::Def behaviourDef;
    behaviourDef.state = Symbol("alarm");
    auto* behaviour = attach<SpawnBehaviour>(node, behaviourDef);
    EXPECT_EQ(spawner, behaviour->spawnerComponent()) << "an empty name binds the first spawner";

    // A spawner with an interval starts itself when set up; entering the
    // state starts it anew.
    // Spawn times are seen to the tick (1/20 s).
    advance(5.0);
    ASSERT_EQ(1u, spawnTimes.size());
    EXPECT_NEAR(spawnTimes.front(), 2.0, 0.06);
    spawnTimes.clear();
    const double entered = clock;
    // Entered at 5 seconds. The restarted spawner waits its delay of 2 again, then spawns every
    // 10, so spawns come 2, 12 and 22 seconds after entry. Had it kept its first schedule, the
    // next would have come after 7.
    brain->setState(Symbol("alarm"));
    EXPECT_TRUE(behaviour->isActive());
    advance(25.0);
    ASSERT_EQ(3u, spawnTimes.size());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(spawnTimes[i] - entered, 2.0 + 10.0 * i, 0.06) << i;
    const std::size_t before = Node::spawnedRootNodes().size();
    brain->setState(Symbol("routine"));
    EXPECT_FALSE(behaviour->isActive());
    // Longer than the delay and two intervals together, so a spawner still running would have
    // added nodes by now.
    advance(30.0);
    EXPECT_EQ(before, Node::spawnedRootNodes().size()) << "nothing after leaving; the spawned stay";

    // Named after no spawner: enter and leave only switch the behaviour.
    behaviour->setSpawner(Symbol("none"));
    EXPECT_EQ(nullptr, behaviour->spawnerComponent());
    brain->setState(Symbol("alarm"));
    EXPECT_TRUE(behaviour->isActive());
    advance(15.0);
    EXPECT_EQ(before, Node::spawnedRootNodes().size());
}

// ---- Damage ------------------------------------------------------------------------------

TEST_F(HomeTest, DamageOnEventHitsTheTopNodeWhileActive) {
    Node* top = Node::create("creature", Symbol());
    Node* wing = Node::create("wing", Symbol());
    // The component sits on the child while the Health and the damage listener sit on the parent,
    // which shows which node the damage is sent to.
    top->addChild(wing->handle());
    refreshPaths(top);
    Health::Def healthDef;
    healthDef.healthMax = 10.0f;
    auto* health = attach<Health>(top, healthDef);
    std::vector<Damage> onTop;
    // Copies the Damage while the event is being sent, because the pointer is not relied on
    // afterwards.
    onEvent(top, "damage", [&](void* p) { onTop.push_back(*static_cast<Damage*>(p)); });
    std::vector<void*>& onWing = listen(wing, "damage");
    DamageOnEvent::Def def;
    def.event = Symbol("hit");
    auto* hurt = attach<DamageOnEvent>(wing, def);

    TUL::EventManager::instance().send(wing, "hit", nullptr);
    ASSERT_EQ(1u, onTop.size());
    EXPECT_TRUE(onWing.empty());
    const Damage& d = onTop.front();
    EXPECT_FLOAT_EQ(d.amount, 1.0f);
    EXPECT_EQ(Damage::Ballistic, d.type);
    EXPECT_FLOAT_EQ(d.invincibleDuration, 0.5f);
    EXPECT_FLOAT_EQ(d.angularImpulse, 1.0f);
    EXPECT_FLOAT_EQ(d.recoverDuration, 0.0f);
    EXPECT_FLOAT_EQ(d.linearDampingFactor, 1.0f);
    EXPECT_FLOAT_EQ(d.angularDampingFactor, 1.0f);
    EXPECT_FLOAT_EQ(health->health, 9.0f);

    hurt->applyActive(false);
    TUL::EventManager::instance().send(wing, "hit", nullptr);
    // Calls the component directly, past the event, to show that being inactive stops the damage
    // itself and not just the listening.
    hurt->trigger();
    EXPECT_EQ(1u, onTop.size()) << "inactive, neither the event nor trigger hurts";

    // On a node without parent it hits that node itself.
    auto* self = attach<DamageOnEvent>(top, def);
    TUL::EventManager::instance().send(top, "hit", nullptr);
    EXPECT_EQ(2u, onTop.size());
    EXPECT_NE(self, nullptr);
}

// The amount is the health with its fraction cut off: 2.7 deals 2, and 0.5 deals 0. A hit is sent
// even when its amount is 0.
TEST_F(HomeTest, WaterDealsTheWholeHealthLeftTruncated) {
    const struct {
        float health;
        float amount;
    } rows[] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {2.7f, 2.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.health);
        Node* top = Node::create("creature", Symbol());
        Node* body = Node::create("body", Symbol());
        top->addChild(body->handle());
        refreshPaths(top);
        Health::Def def;
        def.healthMax = 3.0f;
        // Set after attaching, since the Def gives the maximum and not the current health. The
        // maximum of 3 leaves room for every row.
        attach<Health>(body, def)->health = row.health;
        attach<KilledByWater>(body, KilledByWater::Def());
        std::vector<Damage> hits;
        onEvent(body, "damage", [&](void* p) { hits.push_back(*static_cast<Damage*>(p)); });
        std::vector<void*>& onTop = listen(top, "damage");
        TUL::EventManager::instance().send(body, "waterEntered", nullptr);
        ASSERT_EQ(1u, hits.size());
        EXPECT_FLOAT_EQ(hits.front().amount, row.amount);
        EXPECT_EQ(Damage::Suffocation, hits.front().type);
        EXPECT_FLOAT_EQ(hits.front().angularImpulse, 1.0f);
        EXPECT_FLOAT_EQ(hits.front().recoverDuration, 1.3f);
        // Unlike DamageOnEvent, this damage goes to the component's own node and not to the top of
        // the tree.
        EXPECT_TRUE(onTop.empty());
        Node::destroyAll();
        TUL::EventManager::instance().clear();
        taps.clear();
    }
}

TEST_F(HomeTest, ACreatureFallingIntoRealWaterDrowns) {
    TUL::Box2dBody* pond = box("pond", V2f(0.0f, -5.0f), V2f(10.0f, 5.0f), b2_staticBody);
    pond->setUsePreSolveEvent(true);
    TUL::Trigger::Def triggerDef;
    triggerDef.sensorizeFixture = false;
    attach<TUL::Trigger>(pond->getNode(), triggerDef);
    attach<TulvarGames::Water>(pond->getNode(), TulvarGames::Water::Def());
    TUL::Box2dBody* creature = makeBody("creature", V2f(0.0f, 3.0f), V2f(0.4f, 0.4f));
    creature->setBodyType(b2_dynamicBody);
    Health::Def def;
    // A whole number, so that cutting off the fraction loses nothing: the water deals 1 to a
    // health of 1 and the creature dies.
    def.healthMax = 1.0f;
    auto* health = attach<Health>(creature->getNode(), def);
    attach<KilledByWater>(creature->getNode(), KilledByWater::Def());
    ASSERT_TRUE(health->alive());
    ASSERT_TRUE(runUntil([&] { return !health->alive(); }, 5.0));
    EXPECT_TRUE(creature->getNode()->hasAnyTag(TulvarGames::Water::underwaterTag));
}

// ---- Elder ----------------------------------------------------------------------------------

TEST_F(HomeTest, TheElderStartsAsleepAndChangesOnlyWhenAsked) {
    Node* node = Node::create("elder", Symbol());
    refreshPaths(node);
    std::vector<std::string> trace;
    // Connected before the Elder is attached, so the entry into its first state is heard as well.
    for (const char* name : {"enterIdle", "enterLook", "enterSleep", "enterWakeUp", "exitIdle", "exitLook",
                             "exitSleep", "exitWakeUp"})
        onEvent(node, name, [&trace, name](void*) { trace.push_back(name); });
    Elder::Def def;
    // Asks for idle to show that the Def's state is not used at the start: the elder sleeps all
    // the same.
    def.currentState = Symbol("idle");
    auto* elder = attach<Elder>(node, def);
    EXPECT_EQ(Symbol("sleep"), elder->currentStateName());
    EXPECT_EQ(Symbol("sleep"), elder->defaultStateName());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ("enterSleep", trace.back());
    trace.clear();

    const Symbol wake("wakeUp");
    node->setComponentProperty("Elder", "currentState", &wake);
    elder->changeState(Symbol("look"));
    // Names no state of the elder, so the request is ignored: it stays in look and sends no event.
    elder->changeState(Symbol("dance"));
    // The exit events are listened to as well, yet none appears here: these changes announce the
    // state entered and not the one left.
    EXPECT_EQ((std::vector<std::string>{"enterWakeUp", "enterLook"}), trace);
    EXPECT_EQ(Symbol("look"), elder->currentStateName());
    for (int i = 0; i < 30; ++i) elder->update(TUL::UpdatePhase::FixedLogic);
    EXPECT_EQ(Symbol("look"), elder->currentStateName()) << "no transitions of its own";
}

} // namespace
} // namespace KestraneTest
