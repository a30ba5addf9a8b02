// The spawners: what one spawn makes and where, the limits of a handle
// list, the timer, event and collision kinds, on the engine's real action
// and task managers driven by a test clock, and a real world for the
// collision spawner.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "components/box2d/CollisionEvent.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Spawner.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "support/TempDir.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

const char* const kSpawnTemplates = R"(<root>
	<node templateName="Coin" />
	<node templateName="Crate"><Box2dBody /></node>
	<node templateName="Relic" persistent="true" />
	<node templateName="Bomb"><Spawner templateName="Bomb" amount="2" interval="0.1" /></node>
	<node templateName="Ping"><Spawner templateName="Pong" amount="2" interval="0.1" /></node>
	<node templateName="Pong"><Spawner templateName="Ping" amount="2" interval="0.1" /></node>
	<node templateName="Loop"><Spawner templateName="Loop" amount="3" autoStart="true" /></node>
</root>)";

class SpawnerTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        ActionManager::instance().clear();
        ActionManager::instance().init();
        TaskManager& tasks = TaskManager::instance();
        tasks.setTimeSource([this] { return clock; });
        tasks.clear();
        tasks.update();
        TemplateManager::instance().clear();
        document.Parse(kSpawnTemplates);
        ASSERT_FALSE(document.Error());
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Sym::level);
        ASSERT_NE(TemplateManager::instance().getNodeTemplate(Symbol("Coin")), nullptr);
    }
    void TearDown() override {
        ActionManager::instance().clear();
        TaskManager::instance().clear();
        TaskManager::instance().update();
        // The time source reads this fixture's clock: a later test must not.
        TaskManager::instance().setTimeSource(nullptr);
        Node::destroyAll();
        TemplateManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // Actions and tasks for that long, in ticks of 1/20 s; each tick's
    // spawned-root count is kept with its time.
    void tick(f64 seconds) {
        const int ticks = static_cast<int>(std::lround(seconds * 20.0));
        for (int i = 0; i < ticks; ++i) {
            clock += 0.05;
            ActionManager::instance().update(0.05f, 0.05f);
            TaskManager::instance().update();
            const size_t count = Node::spawnedRootNodes().size();
            if (count != lastCount) spawnTimes.push_back(clock);
            lastCount = count;
        }
    }

    template <class C> C* spawner(typename C::Def def, V2f at = V2f(0.0f, 0.0f), const char* name = "spawner") {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        if (def.templateName.empty()) def.templateName = Symbol("Coin");
        return attach<C>(node, def);
    }
    static size_t spawnedCount() { return Node::spawnedRootNodes().size(); }

    TiXmlDocument document;
    f64 clock = 0.0;
    size_t lastCount = 0;
    std::vector<f64> spawnTimes;
};

TEST_F(SpawnerTest, AHandleListHoldsAtMostPoolSizeLiveActiveNodes) {
    Spawner::Def def;
    def.amount = 3;
    def.poolSize = 5;
    Spawner* s = spawner<Spawner>(def);
    s->spawnTurn(3);
    EXPECT_EQ(s->spawned().size(), 3u);
    s->spawnTurn(3);
    EXPECT_EQ(s->spawned().size(), 5u);
    s->spawnTurn(3);
    EXPECT_EQ(s->spawned().size(), 5u);
    EXPECT_EQ(spawnedCount(), 5u);

    // A destroyed node and a deactivated one free their places.
    Node::destroy(Node::get(s->spawned()[1]), false);
    Node::get(s->spawned()[3])->setActive(false);
    s->spawnTurn(3);
    EXPECT_EQ(s->spawned().size(), 5u);
    for (PoolHandle handle : s->spawned()) EXPECT_NE(Node::get(handle), nullptr);
    EXPECT_EQ(spawnedCount(), 6u);
}

TEST_F(SpawnerTest, PoolSizeIsRaisedToTheAmountAtStageFour) {
    Spawner::Def def;
    def.amount = 4;
    def.poolSize = 2;
    EXPECT_EQ(spawner<Spawner>(def)->poolSize, 4u);
}

TEST_F(SpawnerTest, OffsetsAccumulateFromNodeToNode) {
    Spawner::Def def;
    def.offset = V2f(10.0f, 0.0f);
    Spawner* s = spawner<Spawner>(def);
    std::vector<PoolHandle> list;
    s->poolSize = 10;
    V2f at(0.0f, 0.0f);
    s->spawnAt(3, &list, at);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Node::get(list[i])->position(), V2f(10.0f * (i + 1), 0.0f)) << i;
    // The operations pass a copy: the spawner's own place is untouched.
    s->spawnAtPosition(V2f(0.0f, 0.0f));
    EXPECT_EQ(s->getNode()->position(), V2f(0.0f, 0.0f));
}

TEST_F(SpawnerTest, RandomOffsetsStayWithinTheBoundsAndAddUp) {
    Spawner::Def def;
    def.randomOffset = true;
    def.amount = 40;
    def.poolSize = 40;
    Spawner* s = spawner<Spawner>(def);
    addPath(s->getNode(), {V2f(-50.0f, -20.0f), V2f(50.0f, -20.0f), V2f(50.0f, 20.0f), V2f(-50.0f, 20.0f)});
    s->getNode()->markLocalBoundsChanged();
    const Rect2f bounds = s->getNode()->getWorldBounds();
    ASSERT_FLOAT_EQ(bounds.width(), 100.0f);
    ASSERT_FLOAT_EQ(bounds.height(), 40.0f);
    std::vector<PoolHandle> list;
    V2f at(0.0f, 0.0f);
    s->spawnAt(0, &list, at);
    ASSERT_EQ(list.size(), 40u);
    V2f previous(0.0f, 0.0f);
    bool moved = false;
    for (PoolHandle handle : list) {
        const V2f p = Node::get(handle)->position();
        EXPECT_LE(std::fabs(p.x - previous.x), 50.0f);
        EXPECT_LE(std::fabs(p.y - previous.y), 20.0f);
        moved = moved || p != previous;
        previous = p;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(at, previous);
}

TEST_F(SpawnerTest, ABodyIsTeleportedAndTurnedAndAPlainNodeScaled) {
    Spawner::Def def;
    def.templateName = Symbol("Crate");
    def.setRotation = true;
    def.setScale = true;
    Spawner* s = spawner<Spawner>(def, V2f(3.0f, 4.0f));
    s->getNode()->setRotation(0.5f);
    s->getNode()->setScale(V2f(2.0f, 2.0f));
    s->getNode()->invalidateTransform();
    std::vector<PoolHandle> list;
    s->spawnTurn(1);
    ASSERT_EQ(s->spawned().size(), 1u);
    Node* crate = Node::get(s->spawned().front());
    Box2dBody* body = crate->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    const V2f physics = Box2dManager::fromPhysics(body->b2body()->GetPosition());
    EXPECT_NEAR(physics.x, 3.0f, 1e-4f);
    EXPECT_NEAR(physics.y, 4.0f, 1e-4f);
    EXPECT_NEAR(body->b2body()->GetAngle(), 0.5f, 1e-5f);
    EXPECT_EQ(crate->scale(), V2f(2.0f, 2.0f));

    s->templateName = Symbol("Coin");
    s->spawnTurn(1);
    ASSERT_EQ(s->spawned().size(), 1u);  // poolSize 1: the crate holds the place
    s->poolSize = 2;
    s->spawnTurn(1);
    Node* coin = Node::get(s->spawned().back());
    EXPECT_NEAR(coin->rotation(), 0.5f, 1e-6f);
    EXPECT_EQ(coin->position(), V2f(3.0f, 4.0f));
}

TEST_F(SpawnerTest, ALifeTimeEndsTheNodeWithNodeDestroyedEvenAfterTheSpawnerWent) {
    Spawner::Def def;
    def.lifeTime = 2.0f;
    def.poolSize = 2;
    def.amount = 2;
    Spawner* s = spawner<Spawner>(def);
    s->spawnTurn(1);
    const PoolHandle first = s->spawned().front();
    std::vector<void*>& heard = listen(Node::get(first), "nodeDestroyed");
    tick(1.9);
    EXPECT_NE(Node::get(first), nullptr);
    tick(0.2);
    EXPECT_EQ(Node::get(first), nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front(), s);

    // The spawner goes before its node's time is up: the event carries null.
    s->spawnTurn(1);
    const PoolHandle second = s->spawned().back();
    std::vector<void*>& later = listen(Node::get(second), "nodeDestroyed");
    s->getNode()->removeComponent(s, true);
    tick(2.1);
    EXPECT_EQ(Node::get(second), nullptr);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later.front(), nullptr);
}

TEST_F(SpawnerTest, TheTimerSpawnsAfterTheDelayThenEveryInterval) {
    Spawner::Def def;
    def.interval = 2.0f;
    def.initialDelay = 0.5f;
    def.poolSize = 10;
    Spawner* s = spawner<Spawner>(def);
    tick(5.0);
    ASSERT_EQ(spawnTimes.size(), 3u);
    EXPECT_NEAR(spawnTimes[0], 0.5, 0.051);
    EXPECT_NEAR(spawnTimes[1], 2.5, 0.051);
    EXPECT_NEAR(spawnTimes[2], 4.5, 0.051);
    EXPECT_EQ(s->spawned().size(), 3u);
}

TEST_F(SpawnerTest, AutoStartSpawnsOnceWithoutTheListAndAnEmptyTemplateStopsTheTimer) {
    Spawner::Def def;
    def.autoStart = true;
    Spawner* s = spawner<Spawner>(def);
    EXPECT_EQ(spawnedCount(), 1u);
    EXPECT_TRUE(s->spawned().empty());
    tick(3.0);
    EXPECT_EQ(spawnedCount(), 1u);

    Spawner::Def none;
    none.interval = 1.0f;
    Node* node = Node::create("empty", Symbol());
    Spawner* idle = attach<Spawner>(node, none);
    EXPECT_EQ(idle->interval, 0.0f);
    EXPECT_TRUE(idle->action().isNull());
}

// Negative rests count as none: the turns come every initialDelay.
TEST_F(SpawnerTest, ADelayAboveTheIntervalRepeatsEveryDelay) {
    Spawner::Def def;
    def.interval = 0.5f;
    def.initialDelay = 1.0f;
    def.poolSize = 10;
    spawner<Spawner>(def);
    tick(3.0);
    ASSERT_EQ(spawnTimes.size(), 3u);
    EXPECT_NEAR(spawnTimes[0], 1.0, 0.051);
    EXPECT_NEAR(spawnTimes[1], 2.0, 0.051);
    EXPECT_NEAR(spawnTimes[2], 3.0, 0.051);
}

TEST_F(SpawnerTest, AnInactiveSpawnerSkipsItsTurnsAndResumes) {
    Spawner::Def def;
    def.interval = 1.0f;
    def.initialDelay = 0.5f;
    def.poolSize = 10;
    Spawner* s = spawner<Spawner>(def);
    tick(1.0);
    EXPECT_EQ(spawnedCount(), 1u);
    s->setActive(false);
    tick(2.0);
    EXPECT_EQ(spawnedCount(), 1u);
    s->setActive(true);
    tick(1.0);
    EXPECT_EQ(spawnedCount(), 2u);
}

// A second start, a re-initialising Def or the release end the running
// repetition instead of leaving it to spawn on.
TEST_F(SpawnerTest, RestartsAndReleaseLeaveNoRepetitionBehind) {
    Spawner::Def def;
    def.interval = 1.0f;
    def.initialDelay = 0.5f;
    def.poolSize = 100;
    def.amount = 1;
    def.templateName = Symbol("Coin");
    Spawner* s = spawner<Spawner>(def);
    s->start();
    s->start();
    tick(3.0);
    EXPECT_EQ(spawnedCount(), 3u);

    s->readDef(&def, true);
    s->setInitStage(4);
    tick(3.0);
    EXPECT_EQ(spawnedCount(), 6u);

    s->getNode()->removeComponent(s, true);
    tick(3.0);
    EXPECT_EQ(spawnedCount(), 6u);
    // Another spawner in the freed slot is not driven by the old action.
    Spawner::Def quiet;
    attach<Spawner>(Node::create("quiet", Symbol()), quiet);
    tick(3.0);
    EXPECT_EQ(spawnedCount(), 6u);
}

TEST_F(SpawnerTest, SpawnOnEventWithOnceSpawnsOnTheFirstEventOnly) {
    for (const bool once : {true, false}) {
        SCOPED_TRACE(once);
        SpawnOnEvent::Def def;
        def.event = Symbol("go");
        def.once = once;
        SpawnOnEvent* s = spawner<SpawnOnEvent>(def);
        const size_t before = spawnedCount();
        for (int i = 0; i < 3; ++i) EventManager::instance().send(s->getNode(), "go", nullptr);
        EXPECT_EQ(spawnedCount() - before, once ? 1u : 3u);
        EXPECT_TRUE(s->done);

        // Moving the event moves the listener.
        s->setEvent(Symbol("again"));
        s->done = false;
        EventManager::instance().send(s->getNode(), "go", nullptr);
        EventManager::instance().send(s->getNode(), "again", nullptr);
        EXPECT_EQ(spawnedCount() - before, once ? 2u : 4u);
        Node::destroy(s->getNode(), false);
    }
}

// While a save-game user plays, a persistent node joins the saved roots
// of the level; otherwise it is a spawned root, as with reorderZ.
TEST_F(SpawnerTest, APersistentNodeJoinsTheSavedLevelRootsWhileAUserPlays) {
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    Spawner::Def def;
    def.templateName = Symbol("Relic");
    def.poolSize = 3;
    Spawner* s = spawner<Spawner>(def);
    s->spawnTurn(1);
    s->templateName = Symbol("Coin");
    s->spawnTurn(1);
    SavegameManager::instance().setUser(Symbol());
    ASSERT_EQ(s->spawned().size(), 2u);
    Node* relic = Node::get(s->spawned()[0]);
    Node* coin = Node::get(s->spawned()[1]);
    EXPECT_TRUE(relic->persistent());
    EXPECT_EQ(relic->scope(), Symbol(Sym::level));
    EXPECT_EQ(std::count(Node::rootNodes().begin(), Node::rootNodes().end(), relic), 1);
    EXPECT_TRUE(coin->scope().empty());
    EXPECT_EQ(std::count(Node::rootNodes().begin(), Node::rootNodes().end(), coin), 0);
    EXPECT_EQ(spawnedCount(), 0u);
}

TEST_F(SpawnerTest, WithoutCamera1AScreenSpaceSpawnerUsesItsPivotUnconverted) {
    SpawnOnEvent::Def def;
    def.event = Symbol("go");
    SpawnOnEvent* s = spawner<SpawnOnEvent>(def, V2f(5.0f, 6.0f));
    s->getNode()->setLayer(Layer::firstScreenUiLayer);
    ASSERT_TRUE(s->getNode()->isInScreenSpace());
    EventManager::instance().send(s->getNode(), "go", nullptr);
    EventManager::instance().send(s->getNode(), "go", nullptr);
    ASSERT_EQ(spawnedCount(), 2u);
    EXPECT_EQ(Node::spawnedRootNodes().back()->position(), V2f(5.0f, 6.0f));
}

TEST_F(SpawnerTest, CollisionSpawnersBindOnlyASingleMatchingComponentAndIgnoreAnEmptyPayload) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    Node* node = crate->getNode();
    CollisionEvent::Def first;
    first.name = Symbol("hits");
    attach<CollisionEvent>(node, first);
    SpawnAtCollision::Def def;
    def.templateName = Symbol("Coin");
    SpawnAtCollision* only = attach<SpawnAtCollision>(node, def);
    CollisionImpact impact;
    impact.point = V2f(7.0f, 8.0f);

    // A null payload spawns nothing and leaves done.
    EventManager::instance().send(node, "collision", nullptr);
    EXPECT_EQ(spawnedCount(), 0u);
    EXPECT_FALSE(only->done);
    EventManager::instance().send(node, "collision", &impact);
    ASSERT_EQ(spawnedCount(), 1u);
    EXPECT_EQ(Node::spawnedRootNodes().back()->position(), V2f(7.0f, 8.0f));
    EXPECT_TRUE(only->done);

    // Two collision-event components and an empty name: none is bound.
    CollisionEvent::Def second;
    second.name = Symbol("bumps");
    second.event = Symbol("bump");
    attach<CollisionEvent>(node, second);
    SpawnAtCollision* none = attach<SpawnAtCollision>(node, def);
    EXPECT_FALSE(EventManager::instance().getNodeEvent(node, "bump")->isConnected(none));
    EXPECT_FALSE(EventManager::instance().getNodeEvent(node, "collision")->isConnected(none));
    def.collisionEventComponent = Symbol("bumps");
    SpawnAtCollision* named = attach<SpawnAtCollision>(node, def);
    EXPECT_TRUE(EventManager::instance().getNodeEvent(node, "bump")->isConnected(named));
}

TEST_F(SpawnerTest, ARealCollisionSpawnsAtTheContactPoint) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    CollisionEvent::Def hits;
    attach<CollisionEvent>(crate->getNode(), hits);
    SpawnAtCollision::Def def;
    def.templateName = Symbol("Coin");
    def.once = true;
    attach<SpawnAtCollision>(crate->getNode(), def);
    ASSERT_TRUE(runUntil([] { return !Node::spawnedRootNodes().empty(); }, 3.0));
    run(1.0);
    ASSERT_EQ(spawnedCount(), 1u);
    const V2f at = Node::spawnedRootNodes().front()->position();
    EXPECT_NEAR(at.y, 1.0f, 0.02f);
    EXPECT_LE(std::fabs(at.x), 0.51f);
}

// The lines of the log text that hold the phrase.
std::size_t spawnerTestLines(const std::string& text, const char* phrase) {
    std::size_t lines = 0;
    for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) ++lines;
    return lines;
}

// A template whose timer spawns the template again (itself, or through a
// second template) would double its nodes on every turn until the pools
// are full. The spawns of a spawned node know the templates that made it:
// one that would go on such a template spawns nothing, said once.
TEST_F(SpawnerTest, ATemplateThatSpawnsItselfOnATimerIsCutAtItsFirstTurnWithOneLine) {
    for (const char* first : {"Bomb", "Ping"}) {
        SCOPED_TRACE(first);
        EventManager::instance().clear();
        Spawner::Def def;
        def.templateName = Symbol(first);
        def.amount = 2;
        def.interval = 0.1f;
        testing::internal::CaptureStderr();
        Spawner* s = spawner<Spawner>(def);
        tick(5.0);
        const std::string said = testing::internal::GetCapturedStderr();
        // The level's spawner keeps its two; theirs make their first two
        // where the loop goes through a second template.
        EXPECT_EQ(s->spawned().size(), 2u);
        EXPECT_LE(spawnedCount(), std::string(first) == "Bomb" ? 2u : 6u);
        EXPECT_EQ(spawnerTestLines(said, "Spawn loop cut"), 1u) << said;
        EXPECT_NE(said.find("which its node was spawned from"), std::string::npos) << said;
        EXPECT_EQ(said.find("Pool is full"), std::string::npos);
        Node::destroyAll();
    }
    // A template that spawns another on a timer spawns on.
    Spawner::Def coins;
    coins.amount = 2;
    coins.poolSize = 8;
    coins.interval = 0.1f;
    Spawner* s = spawner<Spawner>(coins);
    tick(1.0);
    EXPECT_EQ(s->spawned().size(), 8u);
}

// A template that spawns itself as it starts nests: the sixteenth nested
// spawn is cut and, while the cut unwinds, no spawn around it makes its
// remaining nodes. Without that the three of each spawn would be made all
// the way back out.
TEST_F(SpawnerTest, ALoopOfSpawnersCutAtItsNestingBoundMakesNoMoreOnTheWayOut) {
    EventManager::instance().clear();
    Spawner::Def def;
    def.templateName = Symbol("Loop");
    def.amount = 3;
    def.autoStart = true;
    testing::internal::CaptureStderr();
    spawner<Spawner>(def);
    tick(1.0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(spawnedCount(), 16u);
    EXPECT_LE(spawnedCount(), 17u);
    EXPECT_EQ(spawnerTestLines(said, "Spawn loop cut"), 1u) << said;
    EXPECT_NE(said.find("deeper than 16 nested spawns"), std::string::npos) << said;
}

// "-1" read as a count is 4294967295: the spawner takes its default, and
// the editor's save writes that, not the wrapped value.
TEST_F(SpawnerTest, ARefusedAmountOrPoolSizeIsSavedAsTheValueTheSpawnerTook) {
    TiXmlDocument level;
    level.Parse(R"(<Spawner templateName="Coin" amount="-1" poolSize="-1" interval="1" />)");
    ASSERT_FALSE(level.Error());
    Node* node = Node::create("spawner", Symbol());
    testing::internal::CaptureStderr();
    auto* s = static_cast<Spawner*>(
        ComponentManager::createComponent(Spawner::s_componentType.id, node, nullptr));
    ASSERT_NE(s, nullptr);
    s->loadDef(level.RootElement());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("amount 4294967295 is above 4096"), std::string::npos) << said;
    EXPECT_EQ(s->amount, 1u);
    EXPECT_EQ(s->poolSize, 1u);
    TiXmlElement saved("root");
    ASSERT_TRUE(s->saveXml(&saved, true));
    const TiXmlElement* element = saved.FirstChildElement();
    ASSERT_NE(element, nullptr);
    for (const char* property : {"amount", "poolSize"}) {
        const char* value = element->Attribute(property);
        EXPECT_TRUE(!value || std::string(value) == "1") << property << "=" << value;
    }
    // Loaded again, it is taken without a line.
    testing::internal::CaptureStderr();
    s->loadDef(element);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s->amount, 1u);
}

} // namespace
