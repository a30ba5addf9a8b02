// Thunderstorm areas on a real world with bolts made from a node template:
// the pace of the attempts on the task pass, bolts that are busy, what a
// new amount does, the bounds the bolts strike in, and what a release
// leaves behind.
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "Kestrane/environment/LightningArea.h"
#include "LightningTestSupport.h"
#include "core/TemplateManager.h"

using namespace TUL;
using KestraneTest::StormFixture;
using TulvarGames::Lightning;
using TulvarGames::LightningArea;

namespace {

// One strike of this bolt takes 0 + 1 + 0.2 = 1.2 s, a length the tests below count with. The
// names under "graphics" matter: a bolt that lacks its graphics children misses every strike.
const char* const kBoltTemplates = R"(<root>
	<node templateName="StormBolt">
		<Box2dBody bodyType="kinematic" />
		<Path points="-0.5 -0.5,0.5 -0.5,0.5 0.5,-0.5 0.5" />
		<Box2dFixture sensor="true" />
		<Trigger />
		<Lightning idleDuration="0" loadDuration="1" fireDuration="0.2" />
		<node name="graphics">
			<node name="preview"><SpriteRenderer /></node>
			<node name="lightning"><SpriteRenderer /></node>
			<node name="impact"><SpriteRenderer /></node>
			<node name="impactParticles" />
		</node>
	</node>
</root>)";

// Adds the bolt template and a ground to the storm world. A test puts an area on a region node and
// then either lets tick() and pass() run its task or calls strikeNext() itself.
class LightningAreaTest : public StormFixture {
protected:
    // The base comes first, as it sets up the world that the ground is placed in. Templates left
    // by another test are dropped before the new one is loaded, so a lookup can only find this
    // one.
    void SetUp() override {
        StormFixture::SetUp();
        TemplateManager::instance().clear();
        document.Parse(kBoltTemplates);
        ASSERT_FALSE(document.Error());
        // The loader gets the node element below the root, not the root itself.
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Sym::level);
        ASSERT_NE(nullptr, TemplateManager::instance().getNodeTemplate(Symbol("StormBolt")));
        // Flat ground whose top lies at y = 0.
        solid("ground", V2f(0.0f, -1.0f), V2f(80.0f, 1.0f), 2);
    }
    // The base destroys the nodes first, so the templates go only when no area is left.
    void TearDown() override {
        StormFixture::TearDown();
        TemplateManager::instance().clear();
    }

    // Both angles are 0, so bolts fall straight down and a bolt's x is also the x of its hit. The
    // two parts of idle are the shortest and the longest delay between attempts.
    static LightningArea::Def storm(u32 amount, V2f idle, const char* templateName = "StormBolt") {
        LightningArea::Def def;
        def.amount = amount;
        def.templateName = Symbol(templateName);
        def.minAngle = 0.0f;
        def.maxAngle = 0.0f;
        def.idleDuration = idle;
        return def;
    }
    // A node whose world bounds run from (-10, -5) to (10, 20).
    static Node* region(const char* name = "region") {
        Node* node = Node::create(name, Symbol());
        node->setPosition(V2f(0.0f, 7.5f));
        auto* s = attach<SpriteRenderer>(node, SpriteRenderer::Def());
        // Half of 20 by 25 around the centre (0, 7.5) gives x from -10 to 10 and y from 7.5 - 12.5
        // = -5 to 7.5 + 12.5 = 20. The lower edge is below the ground's top, so a bolt from the
        // upper edge meets the ground.
        s->setSize(V2f(20.0f, 25.0f));
        return node;
    }
    static LightningArea* area(Node* node, const LightningArea::Def& def) { return attach<LightningArea>(node, def); }
    static Lightning* lightningOf(PoolHandle bolt) {
        Node* node = Node::get(bolt);
        return node ? node->getComponent<Lightning>() : nullptr;
    }
    // The times at which the area's task ran (and scheduled itself anew).
    std::vector<f64> attempts(LightningArea* a, f64 seconds) {
        std::vector<f64> times;
        const TaskManager& tasks = TaskManager::instance();
        // A run of the task is recognised by its new due time, not by a strike, so turns that find
        // their bolt busy are counted as well. The recorded time is that of the tick, up to one
        // tick after the task was due.
        f32 last = tasks.scheduledAt(a->strikeTask());
        const f64 end = clock + seconds;
        while (clock < end) {
            tick();
            const f32 at = tasks.scheduledAt(a->strikeTask());
            if (at != last) times.push_back(clock);
            last = at;
        }
        return times;
    }

    TiXmlDocument document;
};

} // namespace

TEST_F(LightningAreaTest, AttemptsComeAtRandomTimesWithinTheIdleRangeAndExactlyApartForEqualEnds) {
    const struct {
        V2f idle;
        bool exact;
    } cases[] = {{V2f(1.0f, 3.0f), false}, {V2f(2.0f, 2.0f), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idle.x);
        Node* node = region(c.exact ? "exact" : "spread");
        const f64 start = clock;
        LightningArea* a = area(node, storm(3, c.idle));
        ASSERT_EQ(3u, a->bolts().size());
        std::vector<f64> times = attempts(a, 40.0);
        // Even if every delay were the longest, 3 s plus a tick, 40 s would hold 13 attempts, so
        // the floor of 12 holds for any draw.
        ASSERT_GE(times.size(), 12u);
        EXPECT_EQ(times.size() % 3, a->nextBolt()) << "the bolts take their turns in order";
        // With the start in front, the delay before the first attempt is checked like the others.
        times.insert(times.begin(), start);
        f64 shortest = 1e9, longest = 0.0;
        for (size_t i = 1; i < times.size(); ++i) {
            const f64 gap = times[i] - times[i - 1];
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
            // An attempt may not come early, but it may come up to one tick late, because tasks
            // run only on ticks.
            EXPECT_GE(gap, c.idle.x - 1e-6) << i;
            EXPECT_LE(gap, c.idle.y + tickSeconds + 1e-6) << i;
        }
        if (c.exact) {
            EXPECT_NEAR(2.0, shortest, tickSeconds + 1e-6);
            EXPECT_NEAR(2.0, longest, tickSeconds + 1e-6);
        } else {
            // A fixed delay of 2 s would pass the range checks above but fail both of these. The
            // fixture's seed keeps the draws the same on each run.
            EXPECT_LT(shortest, 1.6) << "the delays are drawn, not fixed";
            EXPECT_GT(longest, 2.4);
        }
        Node::destroy(node, false);
    }
}

TEST_F(LightningAreaTest, ABusyBoltLetsItsTurnsPassUntilItHasFinished) {
    LightningArea* a = area(region(), storm(1, V2f(0.1f, 0.1f)));
    ASSERT_EQ(1u, a->bolts().size());
    Node* bolt = Node::get(a->bolts()[0]);
    hearPhases(bolt);
    const std::vector<f64> turns = attempts(a, 4.0);
    // Nominally 4 / 0.1 = 40 turns. Each can slip by a tick, which leaves about 4 / 0.1056 = 37,
    // so 35 leaves some room.
    EXPECT_GE(turns.size(), 35u) << "a turn every 0.1 s";
    std::vector<std::string> phases;
    for (const std::string& name : heardNames())
        if (name == "startedLightning" || name == "finishedLightning") phases.push_back(name);
    // A strike lasts 1.2 s: three of them at least, each after the one
    // before ended.
    ASSERT_GE(phases.size(), 6u);
    // Starts fall near 0.1, 1.4 and 2.7 s and the third strike ends near 3.9 s. That makes six
    // events, and a fourth start just before 4 s may add a seventh.
    EXPECT_LE(phases.size(), 7u);
    for (size_t i = 0; i < phases.size(); ++i)
        EXPECT_EQ(i % 2 == 0 ? "startedLightning" : "finishedLightning", phases[i]) << i;
    // Every strike ended on the ground inside the area.
    const V2f at = bolt->position();
    EXPECT_GE(at.x, -10.0f);
    EXPECT_LE(at.x, 10.0f);
    // The bolt's node rests 125 above its hit, so y = 125 means that the hit was at the ground's
    // top, y = 0.
    EXPECT_NEAR(125.0f, at.y, 1e-3f);
}

TEST_F(LightningAreaTest, AmountZeroKeepsTheBoltsAndStopsTheStrikesAndANewAmountReplacesThem) {
    LightningArea* a = area(region(), storm(2, V2f(0.2f, 0.2f)));
    const std::vector<PoolHandle> first = a->bolts();
    ASSERT_EQ(2u, first.size());
    for (PoolHandle h : first) hearPhases(Node::get(h));
    pass(1.0);
    ASSERT_FALSE(heard.empty()) << "striking before";

    a->setAmount(0);
    // The handles are the same, not merely as many: amount 0 pauses the area without touching its
    // bolts.
    EXPECT_EQ(first, a->bolts());
    pass(1.3);  // the running strikes end
    // Forgets the end of strikes that were running when the amount changed. The 1.3 s before it
    // outlast a whole strike of 1.2 s.
    heard.clear();
    pass(3.0);
    EXPECT_TRUE(heard.empty()) << "no strike while the amount is 0";
    for (PoolHandle h : first) EXPECT_NE(nullptr, Node::get(h));

    a->setAmount(3);
    ASSERT_EQ(3u, a->bolts().size());
    // The turn starts over with the new list, so it cannot point past its end.
    EXPECT_EQ(0u, a->nextBolt());
    for (PoolHandle h : first) EXPECT_EQ(nullptr, Node::get(h)) << "the old bolts are gone";
    for (PoolHandle h : a->bolts()) {
        ASSERT_NE(nullptr, lightningOf(h));
        // Having no parent, the bolts do not go with the area's node by themselves; the area has
        // to release them.
        EXPECT_EQ(nullptr, Node::get(h)->parent()) << "bolts are roots of the scene";
    }
    EXPECT_EQ(3u, a->amount());
}

TEST_F(LightningAreaTest, TheFirstReadingOfADefMakesNoBoltsAndALaterOneMakesThemAgain) {
    Node* node = region();
    // The component is added without a Def and taken through its stages by hand, so that the
    // reading of the Def and the making of the bolts can be seen apart.
    auto* a = static_cast<LightningArea*>(node->addComponent(static_cast<u16>(LightningArea::s_componentType.id), nullptr));
    const LightningArea::Def def = storm(2, V2f(1.0f, 1.0f));
    a->readDef(&def, true);
    EXPECT_TRUE(a->bolts().empty());
    EXPECT_EQ(2u, a->amount());
    node->raiseComponentStage(a);
    ASSERT_EQ(2u, a->bolts().size()) << "stage 3 makes them";
    const std::vector<PoolHandle> first = a->bolts();

    const LightningArea::Def more = storm(4, V2f(1.0f, 1.0f));
    // The flag is true in both readings. What differs is the stage: before it the amount is only
    // stored, after it the old bolts are replaced at once.
    a->readDef(&more, true);
    EXPECT_EQ(4u, a->bolts().size());
    for (PoolHandle h : first) EXPECT_EQ(nullptr, Node::get(h));
}

TEST_F(LightningAreaTest, AChildOutsideTheAreaWidensWhereBoltsStrike) {
    Node* node = region();
    Node* outrider = Node::create("outrider", Symbol());
    node->addChild(outrider->handle());
    refreshPaths(outrider);
    outrider->setPosition(V2f(30.0f, 0.0f));
    attach<SpriteRenderer>(outrider, SpriteRenderer::Def())->setSize(V2f(2.0f, 2.0f));
    // With a delay of 100 s and no ticks, the area's own task stays out of the way and the loop
    // below makes every strike.
    LightningArea* a = area(node, storm(1, V2f(100.0f, 100.0f)));
    const Rect2f bounds = node->getWorldBounds();
    // The child's centre is at x = 0 + 30 and its half width is 1, hence 31.
    ASSERT_NEAR(31.0f, bounds.maxX, 1e-4f) << "the child reaches to x = 31";
    Lightning* l = lightningOf(a->bolts()[0]);
    ASSERT_NE(nullptr, l);
    f32 rightmost = -1e9f, leftmost = 1e9f;
    // Strikes spread over -10 to 31 pass x = 10 about half the time, so 60 of them that all stay
    // left of it would mean the child is ignored.
    for (int i = 0; i < 60; ++i) {
        a->strikeNext();
        ASSERT_TRUE(l->striking());
        rightmost = std::max(rightmost, l->getNode()->position().x);
        leftmost = std::min(leftmost, l->getNode()->position().x);
        // Ends the strike by hand, since a bolt that is still striking would let the next turn
        // pass.
        l->onFinishedLightning();
    }
    EXPECT_GT(rightmost, 10.0f) << "beyond the area's own width";
    EXPECT_LE(rightmost, bounds.maxX);
    EXPECT_GE(leftmost, bounds.minX);
}

TEST_F(LightningAreaTest, WithoutATemplateTheAreaOnlyReschedules) {
    for (const char* name : {"NoSuchBolt", ""}) {
        SCOPED_TRACE(name);
        Node* node = region(*name ? "missing" : "unnamed");
        LightningArea* a = area(node, storm(3, V2f(0.5f, 0.5f), name));
        EXPECT_TRUE(a->bolts().empty());
        // Counted once the area exists, so that any node a later attempt spawned would show.
        const size_t roots = Node::spawnedRootNodes().size();
        pass(2.0);
        // Four delays of 0.5 s have gone by, so a task that is still scheduled must have set
        // itself again after running without bolts.
        EXPECT_TRUE(TaskManager::instance().isScheduled(a->strikeTask()));
        EXPECT_NEAR(0.5f, TaskManager::instance().timeLeft(a->strikeTask()) + 0.0f, 0.5f);
        EXPECT_EQ(roots, Node::spawnedRootNodes().size());
        Node::destroy(node, false);
    }
}

TEST_F(LightningAreaTest, AReleaseTakesTheBoltsAlongExceptWhileTheSceneUnloads) {
    for (const bool unloading : {false, true}) {
        SCOPED_TRACE(unloading);
        Node* node = region();
        LightningArea* a = area(node, storm(2, V2f(0.5f, 0.5f)));
        const std::vector<PoolHandle> bolts = a->bolts();
        const PoolHandle task = a->strikeTask();
        ASSERT_EQ(2u, bolts.size());
        if (unloading) SceneState::setLoadState(SceneState::Unloading);
        Node::destroy(node, false);
        // Set back at once, so that only the release itself sees the unloading state.
        if (unloading) SceneState::setLoadState(SceneState::Running);
        TaskManager::instance().update();
        EXPECT_FALSE(TaskManager::instance().isValid(task));
        // In a normal release the bolts go with the area. During an unload it leaves them alone,
        // and the loop below has to remove them before the next area is made.
        for (PoolHandle h : bolts) EXPECT_EQ(unloading, Node::get(h) != nullptr);
        for (PoolHandle h : bolts)
            if (Node* left = Node::get(h)) Node::destroy(left, false);
        // The same pool slot, used again, starts with no bolts.
        LightningArea* again = area(region(), storm(0, V2f(0.5f, 0.5f), ""));
        EXPECT_TRUE(again->bolts().empty());
        Node::destroy(again->getNode(), false);
    }
}
