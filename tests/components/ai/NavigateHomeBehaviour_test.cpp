// The go-home behaviour: where home is (a named node, the spawner, the
// initial position), how it is kept in the Def, and the retries while the
// brain state lasts.
#include <string>
#include "NavigationTestSupport.h"
#include "components/ai/Brain.h"
#include "components/ai/NavigateHomeBehaviour.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class NavigateHomeTest : public NavigationFixture {
protected:
    void SetUp() override {
        NavigationFixture::SetUp();
        m_now = 0.0;
        TaskManager::instance().init(64);
        TaskManager::instance().setTimeSource([this] { return m_now; });
    }
    void TearDown() override {
        fresh();
        SavegameManager::instance().setUser(Symbol());
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        NavigationFixture::TearDown();
    }
    static void fresh() {
        Node::destroyAll();
        EventManager::instance().clear();
    }
    // Frames of 1/32 s, exact in binary, so that due times fall on frames.
    void runFor(f64 seconds, f64 frame = 1.0 / 32.0) {
        const int frames = static_cast<int>(seconds / frame + 0.5);
        for (int i = 0; i < frames; ++i) {
            m_now += frame;
            TaskManager::instance().update();
        }
    }
    // A creature at `at` with brain, pilot and a Navigate; with
    // `unreachable` its path finder, with no grid in the level, answers every
    // request at once with no way.
    void creature(V2f at, bool unreachable = false) {
        node = placed("daw", at);
        brain = load<Brain>(node, Brain::Def());
        load<PilotBase>(node, PilotBase::Def());
        Navigate::Def def;
        def.useRouter = false;
        def.usePathFinder = unreachable;
        navigate = load<Navigate>(node, def);
        if (unreachable) load<Pathfinder>(node, Pathfinder::Def());
    }
    // The behaviour with the Def kept as its own, as a level load leaves it.
    NavigateHomeBehaviour* home(NavigateHomeBehaviour::Def def) {
        def.state = Symbol("alarm");
        auto* behaviour = addTo<NavigateHomeBehaviour>(node);
        behaviour->setOwnDef(new NavigateHomeBehaviour::Def(def));
        behaviour->readDef(&def, true);
        return behaviour;
    }
    void countRoutes() {
        EventManager::instance().getNodeEvent(node, "routed")->connect(this, [](void* self, void*) {
            ++static_cast<NavigateHomeTest*>(self)->routes;
        });
    }

    f64 m_now = 0.0;
    Node* node = nullptr;
    Brain* brain = nullptr;
    Navigate* navigate = nullptr;
    int routes = 0;
};

// In the editor (no player) the creature's home is where it stands, but its
// Def keeps the designer's value unmarked, so that a save from the editor
// writes back what the designer wrote.
TEST_F(NavigateHomeTest, TheEditorHomesAtThePlacedPositionButKeepsTheDesignersValueInTheDef) {
    const PropertyBase* property =
        PropertyManager::instance().findProperty("NavigateHomeBehaviour::Def", "initialPosition");
    ASSERT_NE(property, nullptr);
    for (bool editing : {true, false}) {
        fresh();
        SavegameManager::instance().setUser(editing ? Symbol() : Symbol("player"));
        creature(V2f(7.0f, 3.0f));
        NavigateHomeBehaviour::Def def;
        def.initialPosition = V2f(1.0f, 1.0f);
        NavigateHomeBehaviour* behaviour = home(def);
        // Made from a component template, as placed creatures are.
        auto* record = new TemplateInstanceRecord();
        record->kind = 1;
        TemplateManager::instance().addInstance(behaviour, record);
        startScene(node);
        const V2f expected = editing ? V2f(7.0f, 3.0f) : V2f(1.0f, 1.0f);
        EXPECT_EQ(behaviour->initialPosition, expected) << editing;
        EXPECT_EQ(static_cast<NavigateHomeBehaviour::Def*>(behaviour->ownDef())->initialPosition, V2f(1.0f, 1.0f))
            << editing;
        EXPECT_FALSE(TemplateManager::instance().isOverridden(behaviour, property)) << editing;
        brain->setState(Symbol("alarm"));
        EXPECT_EQ(navigate->target(), expected) << "home is the initial position without a node";
    }
}

TEST_F(NavigateHomeTest, ASpawnedCreatureGoesBackToItsSpawnerWhileItLives) {
    for (bool useSpawn : {true, false}) {
        fresh();
        creature(V2f(0.0f, 0.0f));
        Node* nest = placed("nest", V2f(20.0f, 5.0f));
        NavigateHomeBehaviour::Def def;
        def.useSpawnPosition = useSpawn;
        NavigateHomeBehaviour* behaviour = home(def);
        startScene(node);
        EventManager::instance().send(node, "spawned", nest);
        node->setPosition(V2f(3.0f, 0.0f));
        brain->setState(Symbol("alarm"));
        EXPECT_EQ(navigate->target(), useSpawn ? V2f(20.0f, 5.0f) : V2f(0.0f, 0.0f)) << useSpawn;
        NavigateHomeBehaviour::Def written;
        behaviour->writeDef(&written);
        EXPECT_EQ(std::string(written.home.c_str()), useSpawn ? "nest" : "") << useSpawn;
        if (!useSpawn) continue;

        // The level removes the spawner: home is the initial position again.
        Node::destroy(nest, false);
        EXPECT_EQ(behaviour->homeNode(), nullptr);
        EXPECT_EQ(behaviour->homePosition(), V2f(0.0f, 0.0f));
        brain->setState(Symbol("routine"));
        brain->setState(Symbol("alarm"));
        EXPECT_EQ(navigate->target(), V2f(0.0f, 0.0f));
    }
}

TEST_F(NavigateHomeTest, AHomeBelowAnotherNodeIsGivenByPathAndReadsBackItsOwnName) {
    creature(V2f(0.0f, 0.0f));
    Node* cliff = placed("cliff", V2f(10.0f, 0.0f));
    Node* ledge = placed("ledge", V2f(0.0f, 4.0f), cliff);
    startScene(cliff);
    ASSERT_EQ(std::string(ledge->fullName().c_str()), "cliff.ledge");
    NavigateHomeBehaviour::Def def;
    def.home = ledge->fullName();
    NavigateHomeBehaviour* behaviour = home(def);
    startScene(node);
    EXPECT_EQ(std::string(behaviour->home().c_str()), "ledge");
    brain->setState(Symbol("alarm"));
    EXPECT_EQ(navigate->target(), ledge->pivotWorldPosition());
    // Set while running: the creature turns at once.
    behaviour->setHome(cliff->fullName());
    EXPECT_EQ(navigate->target(), cliff->pivotWorldPosition());
}

TEST_F(NavigateHomeTest, AnUnreachableHomeIsPlannedAgainUntilTheStateIsLeft) {
    creature(V2f(0.0f, 0.0f), true);
    NavigateHomeBehaviour* behaviour = home(NavigateHomeBehaviour::Def());
    startScene(node);
    countRoutes();
    brain->setState(Symbol("alarm"));
    EXPECT_EQ(routes, 1);
    EXPECT_TRUE(TaskManager::instance().isScheduled(behaviour->retryTask()));
    runFor(0.5);
    EXPECT_EQ(routes, 5) << "one plan on entry and one on the first frame at least 0.1 s after each";
    EventManager::instance().send(node, "stopMoving", navigate);
    EXPECT_EQ(routes, 6) << "a stop short of home plans again";

    brain->setState(Symbol("routine"));
    EXPECT_FALSE(TaskManager::instance().isScheduled(behaviour->retryTask()));
    EventManager::instance().send(node, "stopMoving", navigate);
    runFor(1.0);
    EXPECT_EQ(routes, 6);
}

TEST_F(NavigateHomeTest, FollowingAMovingHomeReplansEveryFrame) {
    for (bool follow : {true, false}) {
        fresh();
        routes = 0;
        creature(V2f(0.0f, 0.0f));
        navigate->newTargetMinOffset = 0.0f;
        placed("nest", V2f(9.0f, 0.0f));
        NavigateHomeBehaviour::Def def;
        def.home = Symbol("nest");
        def.updateTarget = follow;
        home(def);
        startScene(node);
        countRoutes();
        brain->setState(Symbol("alarm"));
        for (int i = 0; i < 4; ++i) ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        EXPECT_EQ(routes, follow ? 5 : 1) << follow;
        brain->setState(Symbol("routine"));
        for (int i = 0; i < 2; ++i) ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        EXPECT_EQ(routes, follow ? 5 : 1) << "not outside the state";
    }
}

} // namespace
