// Approaching or fleeing a node the level gives: the spawner of a creature
// made by a real Spawner, a name looked up at set-up or when set, the
// current player at each "playersLoaded", and a given node that goes.
#include <string>
#include <tinyxml.h>
#include "../creatures/ShardFollowTestSupport.h"
#include "Kestrane/behaviours/GivenIntruderBehaviours.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/logic/Spawner.h"
#include "core/TemplateManager.h"

namespace KestraneTest {

using namespace TUL;

namespace {

using TulvarGames::ApproachGivenIntruderBehaviour;
using TulvarGames::FleeGivenIntruderBehaviour;
using TulvarGames::GameBrain;

// Creatures that act on their spawner while in their routine.
const char* const kGivenIntruderTemplates = R"(<root>
	<node templateName="ApproachingHare">
		<GameBrain />
		<WorldView />
		<Health />
		<PilotBase />
		<Navigate useRouter="false" usePathFinder="false" />
		<ApproachGivenIntruderBehaviour state="routine" setSpawnerAsTarget="true" />
	</node>
	<node templateName="FleeingHare">
		<GameBrain />
		<WorldView />
		<Health />
		<PilotBase />
		<Navigate useRouter="false" usePathFinder="false" />
		<FleeGivenIntruderBehaviour state="routine" setSpawnerAsIntruder="true" deviate="false" />
	</node>
</root>)";

// Loads the two hare templates for each test, so that a real Spawner can make a hare with its
// behaviour set from XML; approacher builds one by hand for tests that look at it before set-up.
// Both kinds navigate without router and path finder, so the navigation target can be compared
// directly with the side the spawner is on.
class GivenIntruderTest : public ShardFollowFixture {
protected:
    void SetUp() override {
        ShardFollowFixture::SetUp();
        TemplateManager::instance().clear();
        document.Parse(kGivenIntruderTemplates);
        ASSERT_FALSE(document.Error());
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Symbol());
    }
    void TearDown() override {
        // Nodes go before the templates they were made from, and both before the base fixture
        // takes down its own set-up.
        Node::destroyAll();
        TemplateManager::instance().clear();
        ShardFollowFixture::TearDown();
    }
    // Puts a Spawner on the given node, asks it for one creature and gives back the node behind
    // the handle it reports. Null means nothing was spawned, so callers assert on the result
    // before using it.
    Node* spawnFrom(Node* spawnerNode, const char* templ) {
        Spawner::Def def;
        def.templateName = Symbol(templ);
        def.poolSize = 4;
        auto* spawner = attach<Spawner>(spawnerNode, def);
        std::vector<PoolHandle> made;
        spawner->spawnAtNode(1, &made);
        return made.empty() ? nullptr : Node::get(made.back());
    }
    static Node* placed(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        node->initialize(nullptr);
        return node;
    }
    // A creature with the approach of the Def, set up by the caller.
    static Node* approacher(const ApproachGivenIntruderBehaviour::Def& def, ApproachGivenIntruderBehaviour*& made) {
        // The node is returned before initialize, so a test can look at the behaviour while its
        // name is stored but not yet looked up.
        Node* node = Node::create("hare", Symbol());
        part<GameBrain>(node, GameBrain::Def());
        part<TUL::WorldView>(node, TUL::WorldView::Def());
        part<TulvarGames::Health>(node, TulvarGames::Health::Def());
        part<TUL::PilotBase>(node, TUL::PilotBase::Def());
        TUL::Navigate::Def navigation;
        navigation.useRouter = navigation.usePathFinder = false;
        part<TUL::Navigate>(node, navigation);
        made = part<ApproachGivenIntruderBehaviour>(node, def);
        return node;
    }

    TiXmlDocument document;
};

TEST_F(GivenIntruderTest, ASpawnedCreatureApproachesOrFleesItsSpawner) {
    for (bool approach : {true, false}) {
        SCOPED_TRACE(approach ? "approach" : "flee");
        // The second pass starts without the first pass's nodes; otherwise two nodes would be
        // named "spawner".
        Node::destroyAll();
        Node* spawnerNode = placed("spawner", V2f(10.0f, 0.0f));
        Node* hare = spawnFrom(spawnerNode, approach ? "ApproachingHare" : "FleeingHare");
        ASSERT_NE(hare, nullptr);
        // The spawner is at x = 10 and the hare now at -10, so a target above -10 lies toward the
        // spawner and one below -10 away from it.
        hare->setPosition(V2f(-10.0f, 0.0f));
        for (int i = 0; i < 12; ++i) step();
        auto* navigate = hare->getComponent<TUL::Navigate>();
        if (approach) {
            auto* behaviour = hare->getComponent<ApproachGivenIntruderBehaviour>();
            EXPECT_EQ(behaviour->intruder(), spawnerNode);
            EXPECT_STREQ(behaviour->targetName().c_str(), "spawner");
            EXPECT_GT(navigate->target().x, -10.0f) << "heading for the spawner";
        } else {
            auto* behaviour = hare->getComponent<FleeGivenIntruderBehaviour>();
            EXPECT_EQ(behaviour->intruder(), spawnerNode);
            EXPECT_STREQ(behaviour->intruderName().c_str(), "spawner");
            EXPECT_LT(navigate->target().x, -10.0f) << "running away from it";
        }
    }
}

// No step runs in this test, so each change comes directly from initialize, the setter or the
// event. Nor does the test itself switch the brain to the behaviour's state, "alarm".
TEST_F(GivenIntruderTest, ANameIsLookedUpAtSetUpOrWhenSetAndASpawnReplacesIt) {
    Node* beacon = placed("beacon", V2f(5.0f, 0.0f));
    Node* other = placed("tower", V2f(-5.0f, 0.0f));
    ApproachGivenIntruderBehaviour::Def def;
    def.state = Symbol("alarm");
    def.target = Symbol("beacon");
    def.setSpawnerAsTarget = true;
    ApproachGivenIntruderBehaviour* approach = nullptr;
    Node* hare = approacher(def, approach);
    EXPECT_EQ(approach->intruder(), nullptr) << "a Def before stage 3 only stores the name";
    EXPECT_STREQ(approach->targetName().c_str(), "beacon");
    hare->initialize(nullptr);
    EXPECT_EQ(approach->intruder(), beacon);
    approach->setTargetName(Symbol("tower"));
    EXPECT_EQ(approach->intruder(), other) << "set at run time: looked up at once";
    // No node has this name: the failed lookup clears the tower instead of leaving the earlier
    // node in place.
    approach->setTargetName(Symbol("nowhere"));
    EXPECT_EQ(approach->intruder(), nullptr);

    Node* spawnerNode = placed("nest", V2f(0.0f, 8.0f));
    // Sent by hand in place of a Spawner, with the spawner's node as the event's data. It
    // overrides the name set before, and the name then follows the node.
    EventManager::instance().send(hare, "spawned", spawnerNode);
    EXPECT_EQ(approach->intruder(), spawnerNode);
    EXPECT_STREQ(approach->targetName().c_str(), "nest");

    // Without the flag a spawn changes nothing.
    approach->setSpawnerAsTarget = false;
    // The flag was true at set-up and is cleared only now, so it has to be read when the event
    // arrives. The beacon differs from the nest, so a replacement would show.
    EventManager::instance().send(hare, "spawned", beacon);
    EXPECT_EQ(approach->intruder(), spawnerNode);
}

TEST_F(GivenIntruderTest, ThePlayerFlagIgnoresTheNameAndTakesThePlayerAtEachPlayersLoaded) {
    // The beacon exists and could be found, so the null intruder after initialize comes from the
    // player flag and not from a failed lookup.
    placed("beacon", V2f(5.0f, 0.0f));
    ApproachGivenIntruderBehaviour::Def def;
    def.target = Symbol("beacon");
    def.setPlayerAsIntruder = true;
    ApproachGivenIntruderBehaviour* approach = nullptr;
    Node* hare = approacher(def, approach);
    hare->initialize(nullptr);
    EXPECT_EQ(approach->intruder(), nullptr) << "the name is not looked up";
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(approach->intruder(), nullptr) << "no player: nothing given";
    EXPECT_STREQ(approach->targetName().c_str(), "beacon") << "and the name kept";

    Player first = player(V2f(20.0f, 0.0f), "firstBird");
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(approach->intruder(), first.node);
    EXPECT_STREQ(approach->targetName().c_str(), "firstBird");
    // The first player's node is not destroyed, so the change below shows that the current player
    // is asked for again at the event, not just while nothing is given.
    Player second = player(V2f(-20.0f, 0.0f), "secondBird", 1);
    sendGlobalEvent("playersLoaded");
    EXPECT_EQ(approach->intruder(), second.node);
}

TEST_F(GivenIntruderTest, AGivenNodeThatGoesCountsAsNoIntruder) {
    for (bool approach : {true, false}) {
        SCOPED_TRACE(approach ? "approach" : "flee");
        Node::destroyAll();
        Node* spawnerNode = placed("spawner", V2f(10.0f, 0.0f));
        Node* hare = spawnFrom(spawnerNode, approach ? "ApproachingHare" : "FleeingHare");
        ASSERT_NE(hare, nullptr);
        hare->setPosition(V2f(-10.0f, 0.0f));
        for (int i = 0; i < 6; ++i) step();
        // The hare has to outlive its spawner's node, since it is stepped and read afterwards. The
        // steps before let the behaviour run with a live spawner, those after run it once the node
        // is gone.
        Node::destroy(spawnerNode, false);
        for (int i = 0; i < 12; ++i) step();
        Node* given = approach ? hare->getComponent<ApproachGivenIntruderBehaviour>()->intruder()
                               : hare->getComponent<FleeGivenIntruderBehaviour>()->intruder();
        EXPECT_EQ(given, nullptr);
    }
}

} // namespace
} // namespace KestraneTest
