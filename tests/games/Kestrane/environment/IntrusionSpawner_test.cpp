// Intrusion effects on a real world: a sensor zone with a trigger and its
// spawners, intruders that move through it at set speeds, the effects made
// from node templates, the stay effect's emission, and the removal tasks on
// the task pass.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "Kestrane/environment/IntrusionSpawner.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Spawner.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;
using TulvarGames::IntrusionSpawner;

namespace {

// Spawners refer to the templateName, while made() searches for the lower-case name. Splash and
// Ripple are bare nodes that are only counted and located. Wake carries the rate of 40 and the
// lifetimes 0.5 + 0.25 that the expected rates and removal delays are computed from.
const char* const kEffectTemplates = R"(<root>
	<node templateName="Splash" name="splash" />
	<node templateName="Ripple" name="ripple" />
	<node templateName="Wake" name="wake">
		<ParticleSystem emissionRate="40" lifetime="0.5" lifetimeRange="0.25" needsCamera="false" />
	</node>
	<node templateName="GlowWake" name="glowWake">
		<GpuParticleSystem lifetimeRange="0.7 1.5" />
	</node>
</root>)";

// Runs an IntrusionSpawner against real physics contacts. zone() builds the sensor with its
// trigger and spawners, intruder() sends a body into it, and tick() carries the contact through
// trigger and spawner to the spawned node. Tests then look at the result through made(), stayOf()
// and the editor row count.
class IntrusionSpawnerTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        ActionManager::instance().clear();
        ActionManager::instance().init();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Task delays are measured in game time, which advances with the steps and not with the
        // wall clock, so pass() can run them out exactly. The lambda captures the fixture, so
        // TearDown has to take it back.
        tasks.setTimeSource([this] { return engine.gameTime(); });
        TemplateManager::instance().clear();
        document.Parse(kEffectTemplates);
        // Stops here on a parse error, since the load below dereferences the root element.
        ASSERT_FALSE(document.Error());
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Sym::level);
        // Rows written by earlier tests stay in the count, so notifications() reports only the
        // difference from this point.
        notificationsBefore = KestraneTest::editorRowCount();
    }
    void TearDown() override {
        taps.clear();
        ActionManager::instance().clear();
        // Nodes go before the task manager is cleared, so that tasks queued while their components
        // are released are dropped as well.
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TemplateManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // One fixed step and the frame's phases, then the task pass.
    void tick() {
        // The order matters for removals: a task that falls due in this step runs before tick()
        // returns, so a test sees the node gone straight after.
        step();
        TaskManager::instance().update();
    }
    void pass(f64 seconds) {
        // The small margin keeps rounding in the summed step times from adding one step too many.
        // A duration that is no whole number of steps is rounded up.
        const f64 end = engine.gameTime() + seconds - 1e-9;
        while (engine.gameTime() < end) tick();
    }

    // Thresholds and the velocity range keep the Def's defaults. Several tests compute with the
    // default range of 5 to 100.
    static IntrusionSpawner::Def effects(const char* enter, const char* stay, const char* leave) {
        IntrusionSpawner::Def def;
        def.enterSpawnerName = Symbol(enter);
        def.staySpawnerName = Symbol(stay);
        def.leaveSpawnerName = Symbol(leave);
        return def;
    }
    // A static sensor zone of half size 100 around the origin, drawn in
    // layer 21, with a trigger and spawners of the templates.
    IntrusionSpawner* zone(const IntrusionSpawner::Def& def, const char* stayTemplate = "Wake",
                           f32 stayLifeTime = 0.0f) {
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(100.0f, 100.0f), b2_staticBody);
        zoneNode = body->getNode();
        zoneNode->setLayer(21);
        attach<Trigger>(zoneNode, Trigger::Def());
        const struct {
            const char* name;
            const char* templ;
            f32 lifeTime;
        } spawners[] = {{"enter", "Splash", 0.0f}, {"stay", stayTemplate, stayLifeTime}, {"leave", "Ripple", 0.0f}};
        // The spawners differ by name, which is how the IntrusionSpawner's Def refers to them.
        // Only the stay spawner's template and lifetime can be varied by a test.
        for (const auto& s : spawners) {
            Spawner::Def spawnerDef;
            spawnerDef.name = Symbol(s.name);
            spawnerDef.templateName = Symbol(s.templ);
            spawnerDef.lifeTime = s.lifeTime;
            attach<Spawner>(zoneNode, spawnerDef);
        }
        // Attached last, when the trigger it listens to and the spawners it names are already on
        // the node.
        return attach<IntrusionSpawner>(zoneNode, def);
    }
    // A dynamic body at the place moving with the velocity.
    static Node* intruder(const char* name, V2f at, V2f velocity) {
        Box2dBody* body = makeBody(name, at, V2f(0.5f, 0.5f));
        body->setVelocity(velocity);
        return body->getNode();
    }
    // The live spawned nodes of the template (named after it, a second one
    // after it, "_" and a number).
    static std::vector<Node*> made(const char* name) {
        // Matches "wake" and "wake_2" but not "wakeful". The handle lookup drops nodes that are
        // still listed though already destroyed. The result follows the list's order, so callers
        // should not take the last one for the newest.
        std::vector<Node*> found;
        const std::string prefix = name;
        for (Node* node : Node::spawnedRootNodes()) {
            const std::string own = node->name().c_str();
            if (Node::get(node->handle()) && own.compare(0, prefix.size(), prefix) == 0 &&
                (own.size() == prefix.size() || own[prefix.size()] == '_'))
                found.push_back(node);
        }
        return found;
    }
    // Also null for a node made from GlowWake, which has no ParticleSystem; the leave test relies
    // on that.
    static ParticleSystem* systemOf(Node* stay) { return stay ? stay->getComponent<ParticleSystem>() : nullptr; }
    // Null has two meanings here: the intruder is not tracked, or its stay node is gone. The
    // intruder itself must still be alive, as its handle is read.
    static Node* stayOf(IntrusionSpawner* s, Node* who) {
        auto it = s->intruders().find(who->handle());
        return it == s->intruders().end() ? nullptr : Node::get(it->second.stayNode);
    }
    u32 notifications() const { return KestraneTest::editorRowCount() - notificationsBefore; }

    TiXmlDocument document;
    Node* zoneNode = nullptr;
    u32 notificationsBefore = 0;
};

} // namespace

// With both thresholds at 3, a speed of exactly 3.0 gives no effect and 3.1 does. The same speed
// decides about the entry and the leave.
TEST_F(IntrusionSpawnerTest, EnterAndLeaveEffectsNeedASpeedStrictlyAboveTheirThresholds) {
    const struct {
        f32 speed;
        bool effect;
    } cases[] = {{3.0f, false}, {3.1f, true}, {0.5f, false}, {12.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // Clears the previous case's zone and effects, which would otherwise be counted by made().
        Node::destroyAll();
        IntrusionSpawner::Def def = effects("enter", "", "leave");
        def.velocityThresholdEnter = 3.0f;
        def.velocityThresholdLeave = 3.0f;
        zone(def);
        Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(c.speed, 0.0f));
        tick();
        ASSERT_EQ(c.effect ? 1u : 0u, made("splash").size());
        if (c.effect) {
            EXPECT_NEAR(bird->pivotWorldPosition().x, made("splash")[0]->position().x, 0.1f);
            EXPECT_EQ(21, made("splash")[0]->layer()) << "in the zone's layer";
        }
        // The zone ends at y = 100, so 300 is well outside. The teleport leaves the velocity as it
        // was, so the leave is judged by the case's speed.
        bird->getComponent<Box2dBody>()->teleport(V2f(0.0f, 300.0f));
        tick();
        tick();
        // Still exactly one after two ticks: the leave effect is not repeated in later frames.
        ASSERT_EQ(c.effect ? 1u : 0u, made("ripple").size());
        if (c.effect) {
            EXPECT_NEAR(300.0f, made("ripple")[0]->position().y, 0.1f) << "where it left";
        }
    }
    // A threshold of 0 lets every speed through, standing still too.
    Node::destroyAll();
    // Zero is not strictly above zero, so this shows that a threshold of 0 switches the comparison
    // off instead of taking part in it.
    zone(effects("enter", "", ""));
    intruder("still", V2f(0.0f, 10.0f), V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(1u, made("splash").size());
}

TEST_F(IntrusionSpawnerTest, TheStayEffectEmitsAShareOfItsRateThatFollowsTheIntrudersSpeed) {
    const struct {
        f32 minVelocity, maxVelocity, speed, share;
    } cases[] = {{5.0f, 100.0f, 52.5f, 0.5f}, {5.0f, 100.0f, 2.0f, 0.0f},  {5.0f, 100.0f, 150.0f, 1.0f},
                 {5.0f, 100.0f, 5.0f, 0.0f},  {5.0f, 100.0f, 24.0f, 0.2f}, {20.0f, 20.0f, 3.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Node::destroyAll();
        IntrusionSpawner::Def def = effects("", "stay", "");
        def.minVelocity = c.minVelocity;
        def.maxVelocity = c.maxVelocity;
        IntrusionSpawner* s = zone(def);
        EXPECT_EQ(0.0f, s->intruderSpeed()) << "nothing tracked";
        Node* bird = intruder("bird", V2f(-50.0f, 10.0f), V2f(c.speed, 0.0f));
        tick();
        ParticleSystem* wake = systemOf(stayOf(s, bird));
        ASSERT_NE(nullptr, wake);
        tick();
        EXPECT_NEAR(40.0f * c.share, wake->emissionRate(), 1e-3f);
        // The share has to be taken from this saved rate. Scaling the current rate instead would
        // compound: at a share of 0.2, 40 would become 8 and then 1.6.
        EXPECT_EQ(40.0f, wake->savedEmissionRate()) << "the configured rate stays";
        EXPECT_NEAR(c.speed, s->intruderSpeed(), 1e-3f);
        EXPECT_NEAR(bird->pivotWorldPosition().x, stayOf(s, bird)->position().x, 1e-3f) << "it follows";
    }
}

// The default range gives (81 - 5) / 95 = 0.8 and (24 - 5) / 95 = 0.2. Each wake follows its own
// intruder, while intruderSpeed() reports the largest speed.
TEST_F(IntrusionSpawnerTest, ASlowerIntruderLowersTheRateAndTheFastestSetsTheSpeed) {
    IntrusionSpawner* s = zone(effects("", "stay", ""));
    Node* fast = intruder("fast", V2f(-50.0f, 10.0f), V2f(81.0f, 0.0f));
    // Moves along y, so the length of the velocity must count and not just its x part.
    Node* slow = intruder("slow", V2f(-50.0f, -10.0f), V2f(0.0f, 24.0f));
    tick();
    tick();
    EXPECT_NEAR(81.0f, s->intruderSpeed(), 1e-3f);
    EXPECT_NEAR(40.0f * 0.8f, systemOf(stayOf(s, fast))->emissionRate(), 1e-3f);
    EXPECT_NEAR(40.0f * 0.2f, systemOf(stayOf(s, slow))->emissionRate(), 1e-3f);
    // Speed 5 equals the lower bound, so this share falls to 0. The slower intruder is now the
    // fastest, which shows that the maximum is worked out anew and not kept from earlier frames.
    fast->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 5.0f));
    tick();
    EXPECT_NEAR(0.0f, systemOf(stayOf(s, fast))->emissionRate(), 1e-3f);
    EXPECT_NEAR(24.0f, s->intruderSpeed(), 1e-3f);
}

TEST_F(IntrusionSpawnerTest, OnlyTheLastEnterOrLeaveOfAFrameGetsItsEffect) {
    zone(effects("enter", "", "leave"));
    Node* first = intruder("first", V2f(-20.0f, 0.0f), V2f(0.0f, 0.0f));
    Node* second = intruder("second", V2f(20.0f, 0.0f), V2f(0.0f, 0.0f));
    // The expected place of the splash depends on this handle order, so it is checked before
    // anything else.
    ASSERT_LT(first->handle().value(), second->handle().value());
    tick();
    // The trigger announces entries by ascending handle: the second's came last.
    ASSERT_EQ(1u, made("splash").size());
    // At x = 20 is the second intruder; the first one's entry, at -20, was replaced before an
    // effect was made.
    EXPECT_NEAR(20.0f, made("splash")[0]->position().x, 1e-3f);

    // A leave and an entry of one step: leaves go out first.
    first->getComponent<Box2dBody>()->teleport(V2f(0.0f, 300.0f));
    // Entering in the same step as the first one leaves. The entry is announced later and replaces
    // the leave, so one more splash appears and no ripple.
    intruder("third", V2f(40.0f, 0.0f), V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(2u, made("splash").size());
    EXPECT_TRUE(made("ripple").empty());
}

TEST_F(IntrusionSpawnerTest, AGpuStayEffectIsReportedEveryFrameOnlyWhenItShouldFollowTheSpeed) {
    for (const bool dependent : {true, false}) {
        SCOPED_TRACE(dependent);
        Node::destroyAll();
        IntrusionSpawner::Def def = effects("", "stay", "");
        def.useVelocityDependence = dependent;
        IntrusionSpawner* s = zone(def, "GlowWake");
        // Taken after the zone is built, so only reports caused by the intruder are counted.
        const u32 before = notifications();
        Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
        tick();
        ASSERT_NE(nullptr, stayOf(s, bird));
        for (int k = 0; k < 5; ++k) tick();
        // The entry's own report, then one in each of the six frames.
        EXPECT_EQ(dependent ? 7u : 0u, notifications() - before);
        // Without velocity dependence no row was added, and the last row would be one left from
        // before.
        if (dependent) {
            EXPECT_EQ(1u, KestraneTest::lastEditorRowLevel());
            EXPECT_EQ("IntrusionSpawner: cannot adapt emissionrate of gpu particle system dynamically! zone",
                      KestraneTest::lastEditorRowText());
        }
    }
}

TEST_F(IntrusionSpawnerTest, AStayNodeGoesOnceItsParticlesHaveLivedOutAfterTheLeave) {
    const struct {
        const char* stayTemplate;
        const char* name;
        f64 delay;  // CPU: lifetime + lifetimeRange; GPU: the shortest life
    } cases[] = {{"Wake", "wake", 0.75}, {"GlowWake", "glowWake", 0.7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        IntrusionSpawner* s = zone(effects("", "stay", ""), c.stayTemplate);
        Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
        tick();
        // A handle is kept because the node is destroyed later: looking it up then gives null,
        // where a pointer would dangle.
        const PoolHandle stay = s->intruders().at(bird->handle()).stayNode;
        bird->getComponent<Box2dBody>()->teleport(V2f(0.0f, 300.0f));
        tick();
        ASSERT_TRUE(s->intruders().empty());
        // True only for the CPU wake. Disabling it stops new particles while those already out
        // live on, which is why the node must outlast the leave.
        if (ParticleSystem* wake = systemOf(Node::get(stay))) {
            EXPECT_FALSE(wake->enabled()) << "it stops emitting";
        }
        // Checks 0.05 s before the delay ends and then 0.05 s after it, so a removal that comes
        // too early fails as well as one that is too late.
        pass(c.delay - 0.05);
        EXPECT_NE(nullptr, Node::get(stay));
        pass(0.1);
        EXPECT_EQ(nullptr, Node::get(stay));
        EXPECT_EQ(0.0f, s->intruderSpeed());
    }
}

// No leave effect comes although a leave spawner is set up: the record is dropped because the
// intruder's node is gone.
TEST_F(IntrusionSpawnerTest, ADestroyedIntruderLosesItsStayEffectAtTheNextUpdateWithoutALeaveEffect) {
    IntrusionSpawner* s = zone(effects("", "stay", "leave"));
    Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
    tick();
    const PoolHandle stay = s->intruders().at(bird->handle()).stayNode;
    Node::destroy(bird, false);
    tick();
    EXPECT_TRUE(s->intruders().empty());
    EXPECT_TRUE(made("ripple").empty());
    EXPECT_NE(nullptr, Node::get(stay));
    // Longer than the wake's 0.5 + 0.25 = 0.75 s, so the removal task has run.
    pass(0.8);
    EXPECT_EQ(nullptr, Node::get(stay));
}

TEST_F(IntrusionSpawnerTest, AnIntruderEnteringAgainKeepsItsFirstStayEffect) {
    IntrusionSpawner* s = zone(effects("", "stay", ""));
    Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
    tick();
    Node* first = stayOf(s, bird);
    ASSERT_NE(nullptr, first);
    // Called directly to get a second entry without a leave in between, which the trigger would
    // not announce for a body that stays inside.
    s->onIntruderEnter(bird);
    ASSERT_EQ(2u, made("wake").size());
    // Picks whichever wake is not the first, without relying on the order of the spawned nodes.
    Node* second = made("wake")[0] == first ? made("wake")[1] : made("wake")[0];
    EXPECT_EQ(first, stayOf(s, bird));
    EXPECT_NEAR(bird->pivotWorldPosition().x, second->position().x, 1e-4f) << "placed once";
    // 40 * 25 / 95, about 10.5: the second wake gets its rate on entry, though no record refers to
    // it.
    EXPECT_NEAR(40.0f * (30.0f - 5.0f) / 95.0f, systemOf(second)->emissionRate(), 1e-3f) << "its rate set once";
    const V2f left = second->position();
    pass(0.2);
    // Compared exactly, since nothing may have moved this node, while the first wake went on with
    // the bird.
    EXPECT_EQ(left, second->position()) << "not followed";
    EXPECT_NEAR(bird->pivotWorldPosition().x, first->position().x, 1e-3f);
}

TEST_F(IntrusionSpawnerTest, ASpawnerWithoutRoomMakesNoStayEffect) {
    IntrusionSpawner* s = zone(effects("", "stay", ""));
    // The node carries three spawners, so the name is needed besides the type.
    auto* spawner = static_cast<Spawner*>(
        zoneNode->findComponent(static_cast<u16>(Spawner::s_componentType.id), false, Symbol("stay"), false, false));
    ASSERT_NE(nullptr, spawner);
    // Must be set before the intruder enters, as the spawner is asked for a node on entry. When it
    // makes none, no record is kept either.
    spawner->poolSize = 0;
    intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
    tick();
    EXPECT_TRUE(s->intruders().empty());
    EXPECT_TRUE(made("wake").empty());
}

TEST_F(IntrusionSpawnerTest, AStayNodeEndedByItsSpawnerDropsItsRecord) {
    // The spawner's lifetime of 0.3 s ends the wake while the bird is still inside.
    IntrusionSpawner* s = zone(effects("", "stay", ""), "Wake", 0.3f);
    Node* bird = intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
    tick();
    ASSERT_EQ(1u, s->intruders().size());
    // In 0.4 s the bird covers about 12 units of a zone reaching to 100, so the record cannot have
    // gone through a leave.
    pass(0.4);
    EXPECT_TRUE(made("wake").empty());
    EXPECT_TRUE(s->intruders().empty());
    EXPECT_EQ(0.0f, s->intruderSpeed());
    EXPECT_NE(nullptr, Node::get(bird->handle()));
}

TEST_F(IntrusionSpawnerTest, AReleaseEndsTheStayEffectsAsALeaveWould) {
    IntrusionSpawner* s = zone(effects("", "stay", ""));
    intruder("bird", V2f(0.0f, 10.0f), V2f(30.0f, 0.0f));
    intruder("bat", V2f(10.0f, 10.0f), V2f(30.0f, 0.0f));
    tick();
    ASSERT_EQ(2u, made("wake").size());
    // The wakes must be disabled at once, as no tick follows before the check. The component
    // pointer is not used after this.
    zoneNode->removeComponent(s, true);
    for (Node* wake : made("wake")) EXPECT_FALSE(systemOf(wake)->enabled());
    // The removals still have to run after the IntrusionSpawner has gone, so their tasks cannot
    // depend on it.
    pass(0.8);
    EXPECT_TRUE(made("wake").empty());
}

// The triggers are attached as lower (0), upper (1) and side (2). A matching name wins wherever it
// stands, an unknown name falls through to 2, and no name takes 0.
TEST_F(IntrusionSpawnerTest, ItListensToTheTriggerOfItsNameElseTheLastOrForNoNameTheFirst) {
    const struct {
        const char* spawnerName;
        int expected;  // index of the trigger it joins
    } cases[] = {{"upper", 1}, {"lower", 0}, {"unknown", 2}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawnerName);
        Node::destroyAll();
        Node* node = box("triggers", V2f(0.0f, 0.0f), V2f(5.0f, 5.0f), b2_staticBody)->getNode();
        std::vector<Trigger*> triggers;
        for (const char* name : {"lower", "upper", "side"}) {
            Trigger::Def def;
            def.name = Symbol(name);
            triggers.push_back(attach<Trigger>(node, def));
        }
        IntrusionSpawner::Def def = effects("", "", "");
        def.name = Symbol(c.spawnerName);
        IntrusionSpawner* s = attach<IntrusionSpawner>(node, def);
        for (int i = 0; i < 3; ++i) {
            // Checked for each trigger, so a connection to more than one would fail too. Enter and
            // leave must come from the same trigger.
            EXPECT_EQ(i == c.expected, triggers[i]->enterEvent()->isConnected(s)) << i;
            EXPECT_EQ(i == c.expected, triggers[i]->leaveEvent()->isConnected(s)) << i;
        }
    }
}
