// Lightning bolts on a real world: what a strike's ray stops at, where the
// bolt and its graphics go, the script's events and fades on the action
// pass, the electric damage of the fire phase, and the rays that must not
// be cast.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Kestrane/GameState.h"
#include "Kestrane/environment/Water.h"
#include "LightningTestSupport.h"

using namespace TUL;
using KestraneTest::StormFixture;
using TulvarGames::Damage;
using TulvarGames::Lightning;

namespace {

constexpr f32 lightningPi = 3.14159265f;
// Each is a single bit, so they can be combined: player | environment is 3. By the tests below,
// environment and dynamic stop a bolt, while player, creature and water alone do not, and a player
// bit lets the ray through even beside environment.
constexpr u16 player = 1, environment = 2, creature = 8, dynamic = 32, water = 1024;

// Helpers that take the chance out of a strike. Tests fix the place and the angle with
// strikeFrom(), learn the random wait from nextWait(), and then compare the events the fixture
// logs with times worked out from the durations.
class LightningTest : public StormFixture {
protected:
    // The idle value is only the upper end of the random wait, so the default of 0 makes a strike
    // start without one. Load and fire are exact lengths.
    static Lightning::Def quick(f32 idle = 0.0f, f32 load = 1.6f, f32 fire = 0.3f) {
        Lightning::Def def;
        def.idleDuration = idle;
        def.loadDuration = load;
        def.fireDuration = fire;
        return def;
    }
    // Flat ground whose top lies at y = 0.
    static void ground() { solid("ground", V2f(0.0f, -1.0f), V2f(60.0f, 1.0f), environment); }
    // A strike from (x, 20) at exactly that angle, down to y = -5.
    static void strikeFrom(Lightning* l, f32 x, f32 angle, f32 bottom = -5.0f) {
        // Both x values and both angles are equal, so the ranges leave nothing open and only the
        // wait stays random.
        l->strike(x, bottom, x, 20.0f, angle, angle);
    }
    // The wait the next strike will draw: its first draw from the seed.
    static f32 nextWait(u32 seed, f32 idle) {
        setRandomSeed(seed);
        const f32 wait = randomRange(0.0f, idle);
        // Seeds a second time, because the draw above used up the number the strike is to get.
        // Nothing else may draw between this call and the strike.
        setRandomSeed(seed);
        return wait;
    }
};

void expectBoltNear(V2f expected, V2f actual, f32 tolerance, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
}

} // namespace

TEST_F(LightningTest, ARayThatMeetsOnlyPlayersAndCreaturesMissesAndOnlyFinishesAfterItsWait) {
    solid("bird", V2f(0.0f, 10.0f), V2f(60.0f, 1.0f), player);
    solid("lynx", V2f(0.0f, 4.0f), V2f(60.0f, 1.0f), creature);
    // Carries the environment bit and is still passed through, because it is a player too. The
    // slabs are 60 wide to each side, while the ray drifts only 25 x tan(10) = 4.4, so it crosses
    // all three.
    solid("both", V2f(0.0f, 2.0f), V2f(60.0f, 0.5f), player | environment);
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(2.0f));
    hearPhases(l->getNode());
    const V2f graphicsBefore = part(l, "graphics")->position();

    const f32 wait = nextWait(9, 2.0f);
    strikeFrom(l, 3.0f, 10.0f);
    // The bolt is free again immediately, although its finished event comes only after the wait.
    EXPECT_FALSE(l->striking()) << "a miss is over at once";
    EXPECT_EQ(V2f(40.0f, 40.0f), l->getNode()->position());
    EXPECT_EQ(graphicsBefore, part(l, "graphics")->position());
    pass(wait + 0.5);
    ASSERT_EQ(std::vector<std::string>{"finishedLightning"}, heardNames());
    // Events are sent on ticks, so a time can be off by about one tick; the half tick more covers
    // rounding.
    EXPECT_NEAR(wait, heard[0].time, 1.5 * tickSeconds);
    EXPECT_EQ(l, heard[0].payload);
    EXPECT_FALSE(l->isActive());
}

// Box2D aborts on a ray without length, and no ray reaches the lower edge at
// 90 degrees or from an edge without end: these strikes meet nothing.
TEST_F(LightningTest, ARayWithoutLengthOrEndIsAMissWithoutACast) {
    const struct {
        const char* what;
        f32 minY, maxY, angle;
    } cases[] = {{"an area without height", 20.0f, 20.0f, 0.0f},
                 {"straight right", -5.0f, 20.0f, 90.0f},
                 {"straight left", -5.0f, 20.0f, -90.0f},
                 {"an endless bottom", -INFINITY, 20.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        taps.clear();
        Node::destroyAll();
        ground();
        // The roof encloses the start (3, 20), so even a ray without length would have something
        // to touch.
        solid("roof", V2f(0.0f, 20.0f), V2f(60.0f, 0.5f), environment);
        // Walls a sideways ray would meet.
        solid("west", V2f(-100.0f, 5.0f), V2f(1.0f, 30.0f), environment);
        solid("east", V2f(100.0f, 5.0f), V2f(1.0f, 30.0f), environment);
        Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(0.0f));
        hearPhases(l->getNode());
        l->strike(3.0f, c.minY, 3.0f, c.maxY, c.angle, c.angle);
        EXPECT_FALSE(l->striking());
        // The bolt did not move, so none of the roof, the walls or the ground was taken for a hit.
        EXPECT_EQ(V2f(40.0f, 40.0f), l->getNode()->position());
        pass(0.05);
        EXPECT_EQ(std::vector<std::string>{"finishedLightning"}, heardNames());
    }
}

TEST_F(LightningTest, TheBoltFallsAlongItsAngleAndItsGraphicsRunFromTheTopEdgeToTheHit) {
    // The expected numbers are the same for both scales: positions and sizes are in world units,
    // whatever scale the physics runs at.
    for (const f32 scale : {1.0f, 2.0f}) {
        Box2dManager::setPhysicsScale(scale);
        for (const f32 angle : {0.0f, 20.0f, -35.0f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", angle " << angle);
            Node::destroyAll();
            ground();
            Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick());
            strikeFrom(l, 2.0f, angle);
            ASSERT_TRUE(l->striking());

            const f32 a = angle * lightningPi / 180.0f;
            // The direction of the fall, measured from straight down: angle 0 gives (0, -1), and a
            // positive angle leans towards +x.
            const V2f dir(std::sin(a), -std::cos(a));
            // For 20 degrees the hit is at x = 2 + 20 x 0.364 = 9.28. The slanted length is then
            // 21.28, and 21.28 x 0.342 gives the same 7.28 to the side.
            const V2f hit(2.0f + 20.0f * std::tan(a), 0.0f);
            // The lower end lies t sin(angle) to the side of the start, t the
            // slanted length down to the hit.
            const f32 t = std::hypot(hit.x - 2.0f, 20.0f);
            EXPECT_NEAR(t * std::sin(a), hit.x - 2.0f, 1e-4f);

            Node* node = l->getNode();
            // The node lies 125 back along the fall, not straight above the hit. For 20 degrees
            // that is (9.28 - 42.75, 117.46) = (-33.47, 117.46).
            expectBoltNear(V2f(hit.x - 125.0f * dir.x, hit.y - 125.0f * dir.y), node->position(), 2e-3f, "bolt node");
            EXPECT_NEAR(a, l->getNode()->getComponent<Box2dBody>()->b2body()->GetAngle(), 1e-5f);
            EXPECT_NEAR(a, node->rotation(), 1e-5f);
            // Laid out along the local y axis: the top edge is D = 20 above
            // the hit, the middle of the graphics halfway between.
            expectBoltNear(V2f(0.0f, -125.0f + 10.0f), part(l, "graphics")->position(), 2e-3f, "graphics");
            // Relative to the graphics node, which is at -115: -115 - 10 = -125 puts the impact on
            // the hit. The world positions below confirm it with the rotation included.
            expectBoltNear(V2f(0.0f, -10.0f), part(l, "impact")->position(), 1e-5f, "impact");
            expectBoltNear(V2f(0.5f, 0.5f), part(l, "impact")->scale(), 1e-6f, "impact scale");
            expectBoltNear(V2f(0.0f, -10.0f), part(l, "impactParticles")->position(), 1e-5f, "particles");
            expectBoltNear(hit, part(l, "impact")->worldPosition(), 5e-3f, "impact in the world");
            expectBoltNear(hit, part(l, "impactParticles")->worldPosition(), 5e-3f, "particles in the world");
            // The length is the height of 20 from the top edge to the hit for each angle, not the
            // slanted length. The width of 4 is what the sprite had before the strike, and the
            // preview is a tenth longer, 22.
            expectBoltNear(V2f(4.0f, 20.0f), spriteOf(l, "lightning")->size(), 1e-4f, "lightning size");
            expectBoltNear(V2f(4.0f, 1.1f * 20.0f), spriteOf(l, "preview")->size(), 1e-4f, "preview size");
            // No tick has run since the strike, so nothing may be visible yet; the fades belong to
            // the action pass.
            for (const char* sprite : {"preview", "lightning", "impact"})
                EXPECT_EQ(0.0f, spriteOf(l, sprite)->alpha()) << sprite;
        }
    }
    // The scale is static and outlives this test's nodes, so it is put back for the tests that
    // follow.
    Box2dManager::setPhysicsScale(1.0f);
}

TEST_F(LightningTest, OfTheSensorsOnlyWaterStopsABoltAndNothingStopsItOfAnotherBolt) {
    // Water stops a bolt only if its category also has the environment bit; with the water bit
    // alone the ray goes on to the ground. A sensor without a Water component and a solid whose
    // node carries a Lightning are passed as well.
    const struct {
        const char* what;
        u16 category;
        bool sensor;
        bool water;
        bool bolt;
        f32 expectedY;  // where the bolt ends; the obstacle's top is at 5
    } cases[] = {{"water", environment | water, true, true, false, 5.0f},
                 {"a plain sensor", environment, true, false, false, 0.0f},
                 {"a dynamic object", dynamic, false, false, false, 5.0f},
                 {"a solid of another bolt", environment, false, false, true, 0.0f},
                 {"a water-only category", water, true, true, false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        ground();
        // Centre 3 and half height 2 put the top at y = 5. The bolt itself waits at (40, 40),
        // beside the obstacle and off the ray's path.
        TUL::Box2dFixture* obstacle = solid("obstacle", V2f(0.0f, 3.0f), V2f(20.0f, 2.0f), c.category, c.sensor);
        if (c.water) attach<TulvarGames::Water>(obstacle->getNode(), TulvarGames::Water::Def());
        if (c.bolt) attach<Lightning>(obstacle->getNode(), quick());
        Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick());
        strikeFrom(l, 3.0f, 0.0f);
        ASSERT_TRUE(l->striking());
        expectBoltNear(V2f(3.0f, c.expectedY), part(l, "impact")->worldPosition(), 5e-3f, "the hit");
        // The sprite spans from the top edge at 20 to the hit: 15 for an obstacle that stops the
        // bolt, 20 for the ground.
        EXPECT_NEAR(20.0f - c.expectedY, spriteOf(l, "lightning")->size().y, 1e-4f);
    }
}

// The world's origin is a place like any other.
TEST_F(LightningTest, AHitAtTheWorldsOriginIsAHit) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick());
    hearPhases(l->getNode());
    // From 16 down to -16 the ground's top is met exactly halfway: at (0, 0)
    // to the last bit.
    l->strike(0.0f, -16.0f, 0.0f, 16.0f, 0.0f, 0.0f);
    // A hit point of (0, 0) must not be read as "nothing was hit".
    EXPECT_TRUE(l->striking());
    expectBoltNear(V2f(0.0f, 125.0f), l->getNode()->position(), 1e-3f, "bolt node");
    pass(0.05);
    EXPECT_EQ((std::vector<std::string>{"startedLightning", "loadLightning"}), heardNames());
}

TEST_F(LightningTest, TheScriptWaitsLoadsAndFiresWithThePreviewFlickerBetween) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(2.0f, 1.6f, 0.3f));
    hearPhases(l->getNode());
    SpriteRenderer* preview = spriteOf(l, "preview");
    SpriteRenderer* lightning = spriteOf(l, "lightning");
    SpriteRenderer* impact = spriteOf(l, "impact");
    Node* particles = part(l, "impactParticles");
    const f32 wait = nextWait(21, 2.0f);
    strikeFrom(l, 3.0f, 0.0f);
    ASSERT_TRUE(l->striking());

    // The preview peaks at 0.625 of the load time, 1.0 s of 1.6 s. The next two passes lead to
    // 0.875 of it, 1.4 s, where it is dark again, and then to 1.6 + 0.15 s, the middle of the fire
    // phase.
    pass(wait + 0.625 * 1.6);
    EXPECT_NEAR(0.2f, preview->alpha(), 0.01f) << "the preview's brightest";
    EXPECT_EQ(0.0f, lightning->alpha());
    EXPECT_FALSE(particles->isActive());
    pass(0.25 * 1.6);
    EXPECT_NEAR(0.0f, preview->alpha(), 0.01f);
    pass(0.125 * 1.6 + 0.15);
    EXPECT_TRUE(particles->isActive());
    EXPECT_NEAR(0.5f, lightning->alpha(), 0.03f) << "halfway through the fire phase";
    EXPECT_NEAR(0.4f, impact->alpha(), 0.03f);
    EXPECT_NEAR(0.8f, part(l, "impact")->scale().x, 1e-4f) << "grown within a third of it";
    // The impact was laid at -10 and has risen by 3 to -7, while its scale grew from 0.5 to 0.8.
    EXPECT_NEAR(-10.0f + 3.0f, part(l, "impact")->position().y, 1e-4f);
    EXPECT_TRUE(l->striking());
    // Half of the fire phase, 0.15 s, was left; the rest is margin for the finish.
    pass(0.3);

    ASSERT_EQ((std::vector<std::string>{"startedLightning", "loadLightning", "fireLightning", "finishedLightning"}),
              heardNames());
    // Started and load are both due when the wait ends, so the first two times are equal and only
    // their order tells them apart.
    const f64 expected[] = {wait, wait, wait + 1.6, wait + 1.6 + 0.3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(expected[i], heard[i].time, 1.5 * tickSeconds) << heard[i].event;
        EXPECT_EQ(l, heard[i].payload);
    }
    EXPECT_FALSE(l->striking());
    EXPECT_FALSE(l->isActive());
    for (SpriteRenderer* s : {preview, lightning, impact}) EXPECT_EQ(0.0f, s->alpha());
    EXPECT_TRUE(particles->isActive()) << "the particles stay on";
}

TEST_F(LightningTest, TheFirePhaseSendsElectricDamageToEveryNodeInsideInEveryStep) {
    for (const bool destructive : {true, false}) {
        SCOPED_TRACE(destructive);
        Node::destroyAll();
        heard.clear();
        taps.clear();
        ground();
        Lightning::Def def = quick(0.0f, 0.5f, 0.2f);
        def.destructive = destructive;
        def.stunImpulseFactor = V2f(0.25f, 2.0f);
        // The bolt node will sit 125 above the hit at (3, 0).
        Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), def, V2f(4.0f, 2.0f));
        hearPhases(l->getNode());
        struct Victim {
            Node* node;
            std::vector<Damage> records;
        };
        // A map, because the listeners below keep references to its entries, and adding another
        // entry does not move those already there.
        std::map<std::string, Victim> victims;
        // The sensor has half size (4, 2) and will stand at (3, 125), so it covers x from -1 to 7.
        // Both victims are inside, one on each side of its centre.
        for (const auto& [name, x] : {std::pair<const char*, f32>{"left", 1.0f}, {"right", 6.0f}}) {
            Box2dBody* body = makeBody(name, V2f(x, 125.0f), V2f(0.3f, 0.3f));
            fixtureOf(body)->setCollisionCategoryBits(creature);
            Victim& v = victims[name];
            v.node = body->getNode();
            // The record is copied, because the payload is only a pointer and nothing here says
            // that it outlives the call.
            onEvent(v.node, "damage", [&v](void* payload) { v.records.push_back(*static_cast<Damage*>(payload)); });
        }
        strikeFrom(l, 3.0f, 0.0f);
        ASSERT_TRUE(l->striking());

        int fireTick = -1, finishTick = -1;
        std::vector<int> perTick;  // damage records of both victims in each tick
        // The script takes 0.5 + 0.2 s, about 126 ticks. The limit of 180 only keeps a bolt that
        // never finishes from hanging the test.
        for (int tick = 0; tick < 180 && finishTick < 0; ++tick) {
            size_t before = victims["left"].records.size() + victims["right"].records.size();
            this->tick();
            perTick.push_back(static_cast<int>(victims["left"].records.size() + victims["right"].records.size() - before));
            if (fireTick < 0 && find("fireLightning")) fireTick = tick;
            if (find("finishedLightning")) finishTick = tick;
        }
        ASSERT_GE(fireTick, 0);
        ASSERT_GT(finishTick, fireTick);
        // A further 36 ticks, in which a bolt that went on damaging would be noticed by the total
        // below.
        pass(0.2);
        for (int tick = 0; tick < static_cast<int>(perTick.size()); ++tick) {
            // A tick steps the world before it runs the actions. The fire event therefore comes
            // after that tick's step, and damage begins one tick later, while the finishing tick
            // has already stepped and still counts.
            const bool firing = destructive && tick > fireTick && tick <= finishTick;
            EXPECT_EQ(firing ? 2 : 0, perTick[tick]) << "tick " << tick;
        }
        if (!destructive) {
            EXPECT_TRUE(victims["left"].records.empty());
            // There is no record to look at in this round, and the checks below read the last one.
            continue;
        }
        // A fire phase of 0.2 s at 180 steps a second is 36 steps, each with one record per
        // victim.
        EXPECT_NEAR(0.2 * 180.0, static_cast<double>(finishTick - fireTick), 1.5);
        const size_t total = victims["left"].records.size();
        EXPECT_EQ(static_cast<size_t>(finishTick - fireTick), total) << "nothing after the end";
        for (const auto& [name, v] : victims) {
            SCOPED_TRACE(name);
            ASSERT_EQ(total, v.records.size());
            const Damage& d = v.records.back();
            const f32 side = v.node->position().x - l->getNode()->position().x;
            // The sideways push grows with the distance from the bolt's centre: the left victim at
            // 1 - 3 = -2 gets -0.5, the right one at 6 - 3 = 3 gets 0.75. The vertical part is the
            // negated factor, -2, for both.
            EXPECT_NEAR(side * 0.25f, d.direction.x, 1e-4f);
            EXPECT_EQ(name == "left", d.direction.x < 0.0f);
            EXPECT_EQ(-2.0f, d.direction.y);
            EXPECT_EQ(20.0f, d.amount);
            EXPECT_EQ(Damage::Electric, d.type);
            EXPECT_EQ(0.8f, d.angularImpulse);
            EXPECT_EQ(0.5f, d.recoverDuration);
            EXPECT_EQ(0.75f, d.invincibleDuration);
            EXPECT_EQ(1.0f, d.linearDampingFactor);
            EXPECT_EQ(V2f(0.0f, 0.0f), d.point);
        }
    }
}

// A bolt reuses its script from the second strike on: every strike still
// waits, loads and fires on its own durations, and the impact's lift starts
// from where that strike laid the impact, not from where the last one left it.
TEST_F(LightningTest, EveryStrikeInARowRunsItsOwnScriptAsTheFirstDid) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(1.0f, 1.6f, 0.3f));
    hearPhases(l->getNode());
    SpriteRenderer* preview = spriteOf(l, "preview");
    Node* impact = part(l, "impact");
    const struct {
        u32 seed;
        f32 load;
        f32 fire;
    } strikes[] = {{21, 1.6f, 0.3f}, {22, 1.0f, 0.2f}, {23, 0.6f, 0.45f}, {24, 1.2f, 0.3f}};
    for (const auto& s : strikes) {
        SCOPED_TRACE(s.seed);
        heard.clear();
        // Set on the component between strikes; each strike has to take up the values it finds at
        // its start.
        l->loadDuration = s.load;
        l->fireDuration = s.fire;
        const f32 wait = nextWait(s.seed, 1.0f);
        // The clock runs on through all strikes, so event times are compared relative to this one.
        const f64 start = clock;
        strikeFrom(l, 3.0f, 0.0f);
        ASSERT_TRUE(l->striking());
        pass(wait + 0.625 * s.load);
        EXPECT_NEAR(0.2f, preview->alpha(), 0.01f);
        // The rest of the load phase and half of the fire phase. For the second strike that is
        // 0.375 + 0.1 s, ending at wait + 1.1 s.
        pass(0.375 * s.load + s.fire * 0.5);
        EXPECT_NEAR(0.8f, impact->scale().x, 1e-4f);
        // A lift that started from the last strike's end would give -4 in the second round instead
        // of -7.
        EXPECT_NEAR(-10.0f + 3.0f, impact->position().y, 1e-4f);
        pass(s.fire * 0.5 + 0.1);
        ASSERT_EQ((std::vector<std::string>{"startedLightning", "loadLightning", "fireLightning", "finishedLightning"}),
                  heardNames());
        const f64 expected[] = {wait, wait, wait + s.load, wait + s.load + s.fire};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(expected[i], heard[i].time - start, 1.5 * tickSeconds) << heard[i].event;
            EXPECT_EQ(l, heard[i].payload);
        }
        EXPECT_FALSE(l->striking());
    }
    // Misses in a row reuse theirs too, each finishing after its own wait.
    for (u32 seed : {31u, 32u, 33u}) {
        heard.clear();
        const f32 wait = nextWait(seed, 1.0f);
        const f64 start = clock;
        // An area without height is the simplest way to a certain miss, whatever stands in the
        // world.
        l->strike(3.0f, 20.0f, 3.0f, 20.0f, 0.0f, 0.0f);
        pass(wait + 2.0 * tickSeconds);
        ASSERT_EQ(std::vector<std::string>{"finishedLightning"}, heardNames()) << seed;
        EXPECT_NEAR(wait, heard[0].time - start, 1.5 * tickSeconds) << seed;
    }
}

// The reused script goes with the bolt, and a clear of every action (a
// scene unload) in its middle leaves the bolt able to strike again.
TEST_F(LightningTest, AReusedScriptClearedOrReleasedInItsMiddleSendsNothingMore) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(0.0f, 1.0f, 0.2f));
    Node* node = l->getNode();
    hearPhases(node);
    strikeFrom(l, 3.0f, 0.0f);
    // Longer than the whole script of 1.2 s, so the first run ends properly and the next strike
    // reuses it.
    pass(1.5);
    ASSERT_EQ(4u, heard.size());
    heard.clear();
    strikeFrom(l, 3.0f, 0.0f);
    pass(0.5);
    ActionManager::instance().clear();
    // With its script cleared the bolt would never hear that it had finished. This call frees it
    // by hand, and the list below shows that it sends no finished event of its own.
    l->onFinishedLightning();
    pass(2.0);
    EXPECT_EQ((std::vector<std::string>{"startedLightning", "loadLightning"}), heardNames());
    heard.clear();
    // Needs a working script again after the clear, so all four events must come as they did the
    // first time.
    strikeFrom(l, 3.0f, 0.0f);
    pass(1.5);
    ASSERT_EQ((std::vector<std::string>{"startedLightning", "loadLightning", "fireLightning", "finishedLightning"}),
              heardNames());
    heard.clear();
    strikeFrom(l, 3.0f, 0.0f);
    pass(0.5);
    // The handle is taken before the removal, as the component cannot be asked afterwards.
    const PoolHandle action = l->strikeAction();
    ASSERT_NE(nullptr, ActionManager::instance().getAction(action));
    node->removeComponent(l, true);
    pass(2.0);
    EXPECT_EQ((std::vector<std::string>{"startedLightning", "loadLightning"}), heardNames());
    // The action is gone along with its bolt, so it cannot run on and reach a component that no
    // longer exists.
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(action));
}

TEST_F(LightningTest, AReleaseInTheMiddleOfTheScriptSendsNothingMore) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(0.0f, 1.0f, 0.2f));
    Node* node = l->getNode();
    hearPhases(node);
    strikeFrom(l, 3.0f, 0.0f);
    // Stops in the middle of the load phase of a bolt's very first strike, so here the script has
    // not been reused yet.
    pass(0.5);
    ASSERT_EQ((std::vector<std::string>{"startedLightning", "loadLightning"}), heardNames());
    const PoolHandle action = l->strikeAction();
    node->removeComponent(l, true);
    pass(2.0);
    EXPECT_EQ((std::vector<std::string>{"startedLightning", "loadLightning"}), heardNames());
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(action));
}

TEST_F(LightningTest, AfterAMissTheNextStrikeStartsAtOnceAndTheLateFinishStillClearsTheBolt) {
    ground();
    Lightning* l = bolt("bolt", V2f(40.0f, 40.0f), quick(2.0f, 5.0f, 0.2f));
    hearPhases(l->getNode());
    // Seeds for the miss only. The strike after it draws its own wait from the same sequence,
    // somewhere between 0 and 2 s.
    const f32 missWait = nextWait(3, 2.0f);
    l->strike(3.0f, 20.0f, 3.0f, 20.0f, 0.0f, 0.0f);
    ASSERT_FALSE(l->striking());
    strikeFrom(l, 3.0f, 0.0f);
    ASSERT_TRUE(l->striking());
    pass(missWait + 2.0 * tickSeconds);
    // The finish does not tell which strike it belongs to: it ends the striking state although the
    // second strike is still under way.
    EXPECT_FALSE(l->striking()) << "the miss's finish came";
    const std::vector<std::string> names = heardNames();
    EXPECT_EQ(1, std::count(names.begin(), names.end(), std::string("finishedLightning")));
    // The new strike's script runs on.
    pass(2.5);
    EXPECT_NE(nullptr, find("startedLightning"));
    // The start is due within 2 s and has come by now. At most about 4.5 s have passed, less than
    // the load phase of 5 s alone, so the fire phase cannot have begun.
    EXPECT_EQ(nullptr, find("fireLightning"));
}

TEST_F(LightningTest, ABoltWithoutItsGraphicsSaysSoOnceAndMissesEveryStrike) {
    ground();
    std::string log;
    // Captured around the building of the bolt, because the missing layout is reported there and
    // not at a strike.
    testing::internal::CaptureStdout();
    Lightning* l = bolt("bare", V2f(40.0f, 40.0f), quick(0.0f), V2f(0.5f, 0.5f), false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("lacks child graphics")) << log;
    EXPECT_FALSE(l->layoutComplete());
    hearPhases(l->getNode());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2; ++i) {
        strikeFrom(l, 3.0f, 0.0f);
        // The ground lies right under the ray, so the miss comes from the missing graphics alone.
        EXPECT_FALSE(l->striking());
        pass(0.05);
    }
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, log.find("lacks")) << "said once";
    EXPECT_EQ(V2f(40.0f, 40.0f), l->getNode()->position());
    // Each strike still reports its end, so a listener that waits for the finish is not left
    // hanging.
    EXPECT_EQ((std::vector<std::string>{"finishedLightning", "finishedLightning"}), heardNames());
}

TEST_F(LightningTest, ABallLightningIsARegisteredTypeOfItsOwn) {
    const ComponentType& type = TulvarGames::BallLightning::s_componentType;
    EXPECT_STREQ("BallLightning", type.className);
    // Its parent is Component itself and not Lightning, so the two are separate types in spite of
    // the similar names.
    EXPECT_EQ(&Component::s_componentType, type.parentRecord);
    Node* node = Node::create("ball", Symbol());
    EXPECT_NE(nullptr, attach<TulvarGames::BallLightning>(node, TulvarGames::BallLightning::Def()));
}
