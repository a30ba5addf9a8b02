// The walking creatures' ground ray on a real world: which fixtures count
// as ground, the record it leaves, and rays that must never reach Box2D.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "support/UnusableValues.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/creatures/TerrainRaycaster.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"
#include "components/motion/MotionTestSupport.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::TerrainHit;
using TulvarGames::TerrainRaycaster;

// Rays are cast down through small Box2D scenes, and the TerrainHit record each leaves is compared
// with the fixture that should count as ground. solid() builds the bodies, and makeCaster() must
// run before a ray is made, since the rays take their filter bits, tags and node filters from the
// caster. Most tests go through cast(), which takes game units; others call castPhysics() or
// ReportFixture() directly to control what Box2D would see or report. noDistance is the distance a
// record holds after a cast that found no ground.
constexpr f32 noDistance = 3.4028235e38f;
// A fixture of this category is never kept as ground; crossing it only sets the record's water
// flag.
constexpr u16 waterBit = 1024;

class TerrainRaycasterTest : public CollisionWorldFixture {
public:  // the scenes of the case tables build through these
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity the caster and the dynamic crates stay where a scene puts them.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A body of the kind with one box fixture (category 1, meeting all) of
    // that mass; with refusesMammals the fixture binds a node filter that
    // refuses nodes tagged "mammal".
    static Box2dFixture* solid(const char* name, V2f at, V2f half, b2BodyType type, f32 mass = 1.0f,
                               bool refusesMammals = false) {
        // The body is given no size of its own; its shape comes from the path node below.
        Box2dBody* body = makeBody(name, at, V2f(0.0f, 0.0f));
        body->setBodyType(type);
        Node* node = body->getNode();
        if (refusesMammals) refuseMammals(node, "picky");
        Node* holder = Node::create("shape", Symbol());
        node->addChild(holder->handle());
        addPath(holder, {V2f(-half.x, -half.y), V2f(half.x, -half.y), V2f(half.x, half.y), V2f(-half.x, half.y)});
        auto* fixture = add<Box2dFixture>(node);
        Box2dFixture::Def def;
        const f32 scale = Box2dManager::physicsScale();
        // Box2D's mass is density times area, and the area grows with the square of the physics
        // scale. Half extents of 0.5 and a mass of 5 need a density of 5 at scale 1 but 1.25 at
        // scale 2.
        def.density = mass / (4.0f * half.x * half.y * scale * scale);
        def.pathNode = Symbol("shape");
        fixture->readDef(&def, false);
        // The fixture takes the name given to the filter above, which is how the two are bound.
        if (refusesMammals) fixture->setName(Symbol("picky"));
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        // The fixture's shape comes from the path, so the path is refreshed before the fixture
        // starts.
        refreshPaths(node);
        fixture->setInitStage(2);
        return fixture;
    }
    static Box2dFixture* ground(const char* name = "ground", f32 top = 0.0f) {
        // The centre lies half a unit below the wanted surface: top = -3 gives a slab from -4 to
        // -3.
        return solid(name, V2f(0.0f, top - 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
    }
    // A node filter on the node that refuses nodes tagged "mammal".
    static NodeFilter* refuseMammals(Node* node, const char* name) {
        NodeFilter::Def def;
        // The exclude setting stays at its default, under which the listed tags are refused; the
        // pass filter further down turns it off to admit them.
        def.tags = {FixedSymbol("mammal")};
        auto* filter = attach<NodeFilter>(node, def);
        filter->setName(Symbol(name));
        return filter;
    }

    // The creature: its torso fixture well above the rays.
    Box2dFixture* caster = nullptr;
    Node* mammal() const { return caster->getNode(); }
    // "mammal" is only the node's name here. Scenes that need the tag add it themselves, so a
    // filter against mammals does not refuse this caster by default.
    void makeCaster(bool refusesMammals = false) {
        caster = solid("mammal", V2f(0.0f, 20.0f), V2f(0.5f, 0.5f), b2_dynamicBody, 1.0f, refusesMammals);
    }
    // The ray every scene casts: straight down through the origin.
    bool castDown(TerrainRaycaster& ray) { return ray.cast(V2f(0.0f, 5.0f), V2f(0.0f, -10.0f)); }
};

TEST_F(TerrainRaycasterTest, DecidesFixtureByFixtureWhatIsGround) {
    struct Case {
        const char* what;
        // Builds the scene below the caster; returns the fixture that must
        // be kept (null: none).
        std::function<Box2dFixture*(TerrainRaycasterTest&)> scene;
        // The raycaster keeps the first three. 0 stands for no group: fixtures whose group was
        // never set have index 0, so matching it would pass through ordinary ground.
        std::vector<i16> groups;
        f32 minMass;
        bool soft;
        // The caster's fixture binds a filter that refuses "mammal" nodes.
        bool pickyCaster = false;
    };
    // Scenes where the top surface must be refused put a second ground beneath it. The ray then
    // has to go on and find that one, which tells a skipped fixture from a cast that simply ended.
    const std::vector<Case> cases = {
        {"plain ground", [](TerrainRaycasterTest&) { return ground(); }, {}, 0.0f, false},
        {"a sensor is passed",
         [](TerrainRaycasterTest&) {
             Box2dFixture* lower = ground("lower", -3.0f);
             ground()->setSensor(true);
             return lower;
         },
         {}, 0.0f, false},
        {"a listed group is passed",
         [](TerrainRaycasterTest&) {
             Box2dFixture* lower = ground("lower", -3.0f);
             ground()->setGroupIndex(7);
             return lower;
         },
         {3, 7}, 0.0f, false},
        {"group 0 never matches",
         [](TerrainRaycasterTest&) { return ground(); }, {0, 0, 0}, 0.0f, false},
        {"a fourth listed group is not kept",
         [](TerrainRaycasterTest&) {
             // 9 comes fourth in the list and is dropped, so this ground still holds.
             Box2dFixture* top = ground();
             top->setGroupIndex(9);
             return top;
         },
         {1, 2, 3, 9}, 0.0f, false},
        {"the caster's own group is not the contact rule's to refuse",
         [](TerrainRaycasterTest& t) {
             // Caster and ground share group 5, yet the list of ignored groups is empty, so the
             // ground is kept.
             t.caster->setGroupIndex(5);
             Box2dFixture* top = ground();
             top->setGroupIndex(5);
             return top;
         },
         {}, 0.0f, false},
        {"ground outside the caster's mask",
         [](TerrainRaycasterTest& t) {
             Box2dFixture* lower = ground("lower", -3.0f);
             ground()->setCollisionCategoryBits(4);
             // Clearing bit 4 leaves 0xFFFB, which no longer meets the ground's category 4.
             // Contact needs both masks to agree; the next scene breaks the other one.
             t.caster->setCollisionMaskBits(0xFFFF & ~4);
             return lower;
         },
         {}, 0.0f, false},
        {"a caster outside the ground's mask",
         [](TerrainRaycasterTest&) {
             Box2dFixture* lower = ground("lower", -3.0f);
             // 0xFFFE lacks bit 1, the caster's category.
             ground()->setCollisionMaskBits(0xFFFF & ~1);
             return lower;
         },
         {}, 0.0f, false},
        {"ground the caster excludes",
         [](TerrainRaycasterTest& t) {
             Box2dFixture* lower = ground("lower", -3.0f);
             ground()->setCollisionCategoryBits(8);
             // The caster's ordinary mask still admits category 8, so only the exclude bits can
             // refuse this ground.
             t.caster->setExcludeMaskBits(8);
             return lower;
         },
         {}, 0.0f, false},
        {"ground that excludes the caster",
         [](TerrainRaycasterTest&) {
             Box2dFixture* lower = ground("lower", -3.0f);
             ground()->setExcludeMaskBits(1);
             return lower;
         },
         {}, 0.0f, false},
        {"an underwater caster passes static ground and stands on a heavy body",
         [](TerrainRaycasterTest& t) {
             // The tag makes the caster pass static bodies. The rock is dynamic and its mass of 5
             // is above the minimum of 2, so the ray stops there.
             t.mammal()->addTags(TulvarGames::GameTag::underwater, false);
             ground();
             return solid("rock", V2f(0.0f, -3.0f), V2f(1.0f, 0.5f), b2_dynamicBody, 5.0f);
         },
         {}, 2.0f, false},
        {"a light crate is not ground",
         [](TerrainRaycasterTest&) {
             // Box2D gives static bodies a mass of 0, yet this one is kept with a minimum of 2:
             // the limit does not apply to static ground.
             Box2dFixture* below = ground("lower", -3.0f);
             solid("crate", V2f(0.0f, -0.5f), V2f(0.5f, 0.5f), b2_dynamicBody, 1.0f);
             return below;
         },
         {}, 2.0f, false},
        {"a soft light crate is ground for a semipermeable caster",
         [](TerrainRaycasterTest& t) {
             // Both halves are needed, this tag on the caster and SoftCollision on the crate.
             // Together they make a crate of mass 1 ground despite the minimum of 2, and the
             // record is marked soft.
             t.mammal()->addTags(SoftCollision::useSemipermeabilityTag, false);
             ground("lower", -3.0f);
             Box2dFixture* crate = solid("crate", V2f(0.0f, -0.5f), V2f(0.5f, 0.5f), b2_dynamicBody, 1.0f);
             attach<SoftCollision>(crate->getNode(), SoftCollision::Def());
             return crate;
         },
         {}, 2.0f, true},
        {"a soft crate is hard for a caster without semipermeability",
         [](TerrainRaycasterTest&) {
             // The same soft crate without the caster's tag falls under the mass limit again, so
             // the ground beneath it is found.
             Box2dFixture* below = ground("lower", -3.0f);
             Box2dFixture* crate = solid("crate", V2f(0.0f, -0.5f), V2f(0.5f, 0.5f), b2_dynamicBody, 1.0f);
             attach<SoftCollision>(crate->getNode(), SoftCollision::Def());
             return below;
         },
         {}, 2.0f, false},
        {"the caster's node filter refuses the ground",
         [](TerrainRaycasterTest&) {
             Box2dFixture* lower = ground("lower", -3.0f);
             // The filter sits on the caster's fixture in this scene, so it is the ground that
             // carries the refused tag.
             ground()->getNode()->addTags(TulvarGames::GameTag::mammal, false);
             return lower;
         },
         {}, 0.0f, false, true},
        {"the ground's node filter refuses the caster",
         [](TerrainRaycasterTest& t) {
             t.mammal()->addTags(TulvarGames::GameTag::mammal, false);
             Box2dFixture* lower = ground("lower", -3.0f);
             solid("ground", V2f(0.0f, -0.5f), V2f(5.0f, 0.5f), b2_staticBody, 1.0f, true);
             return lower;
         },
         {}, 0.0f, false},
        {"a node filter that admits the caster keeps the ground",
         [](TerrainRaycasterTest&) {
             ground("lower", -3.0f);
             // The same refusing filter as in the scene before, but this caster has no mammal tag.
             return solid("ground", V2f(0.0f, -0.5f), V2f(5.0f, 0.5f), b2_staticBody, 1.0f, true);
         },
         {}, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the scene, because several scenes change the caster's bits, group or tags.
        makeCaster(c.pickyCaster);
        Box2dFixture* expected = c.scene(*this);
        TerrainHit hit;
        TerrainRaycaster ray(&hit, caster, c.groups, c.minMass);
        EXPECT_EQ(castDown(ray), expected != nullptr);
        EXPECT_EQ(hit.hit, expected != nullptr);
        ASSERT_NE(expected, nullptr);
        // front() on an empty list is undefined, so the list is checked first.
        ASSERT_FALSE(expected->fixtures().empty());
        EXPECT_EQ(hit.fixture(), expected->fixtures().front());
        EXPECT_EQ(hit.soft, c.soft);
        EXPECT_FALSE(hit.water);
        Node::destroyAll();
    }
}

TEST_F(TerrainRaycasterTest, ASemipermeablePlatformIsGroundOnlyFromAboveAndUnlessItLetsTheCasterPass) {
    struct Case {
        const char* what;
        // Compared with the upward part of the surface normal, 0.8 here: 0.85 refuses the
        // platform, and 0.75 accepts it even where the platform's own threshold of 0.9 would not.
        // A value outside [0, 1] hands the choice to the platform, where 0.6 accepts and 0.9
        // refuses.
        f32 casterAngle;      // the caster body's semipermeabilityAngle
        f32 platformThreshold;
        bool semipermeable;
        bool passes;          // the platform's pass filter admits the caster
        bool onPlatform;
    };
    // The platform's top has the normal (0.6, 0.8) where the ray meets it.
    const Case cases[] = {
        {"the caster's angle is steeper than the slope", 0.85f, 0.6f, true, false, false},
        {"the caster's angle allows the slope", 0.75f, 0.9f, true, false, true},
        {"outside [0, 1] the platform decides: allowed", -1.0f, 0.6f, true, false, true},
        {"outside [0, 1] the platform decides: refused", -1.0f, 0.9f, true, false, false},
        {"above 1 the platform decides too", 1.5f, 0.6f, true, false, true},
        {"a platform that is not semipermeable holds at any slope", 0.85f, 0.6f, false, false, true},
        {"the pass filter lets the caster through", -1.0f, 0.6f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeCaster();
        // The first tag switches the semipermeable rules on for this caster; the second is what
        // the pass filter looks for.
        mammal()->addTags(SoftCollision::useSemipermeabilityTag | TulvarGames::GameTag::mammal, false);
        mammal()->getComponent<Box2dBody>()->semipermeabilityAngle = c.casterAngle;
        // Lies below the platform's underside at -2, so a ray let through the platform lands here.
        Box2dFixture* below = ground("lower", -4.0f);
        Box2dBody* platform = makeBody("platform", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
        platform->setBodyType(b2_staticBody);
        Node* node = platform->getNode();
        // The top edge falls from (-2, 1.5) to (2, -1.5), 3 down over 4 across, which gives the
        // normal (3, 4) / 5 = (0.6, 0.8). It crosses x = 0 at y = 0, where the ray meets it.
        Box2dFixture* top = addPolygon(node, {V2f(-2.0f, -2.0f), V2f(2.0f, -2.0f), V2f(2.0f, -1.5f), V2f(-2.0f, 1.5f)}, 1.0f);
        if (c.passes) {
            NodeFilter::Def admit;
            admit.tags = {FixedSymbol("mammal")};
            // With exclude off the filter admits the tagged nodes, and being admitted by a pass
            // filter means going through the platform.
            admit.exclude = false;
            attach<NodeFilter>(node, admit)->setName(Symbol("ghosts"));
        }
        SoftCollision::Def def;
        def.semipermeableThreshold = c.platformThreshold;
        def.isSemiPermeable = c.semipermeable;
        if (c.passes) def.passFilterName = Symbol("ghosts");
        attach<SoftCollision>(node, def);
        TerrainHit hit;
        TerrainRaycaster ray(&hit, caster, {}, 0.0f);
        ASSERT_TRUE(castDown(ray));
        EXPECT_EQ(hit.fixture(), (c.onPlatform ? top : below)->fixtures().front());
        // Soft is expected even in the row where the platform is not semipermeable, since it still
        // has a SoftCollision.
        EXPECT_EQ(hit.soft, c.onPlatform);
        if (c.onPlatform) {
            EXPECT_TRUE(near2(hit.normal, V2f(0.6f, 0.8f), 1e-5f));
        }
        Node::destroyAll();
    }
}

TEST_F(TerrainRaycasterTest, LeavesTheNearestHitInTheRecordInPhysicsUnitsAndTheWaterCrossedAfterIt) {
    // Set before the bodies are made, as their sizes and places are converted with this scale.
    Box2dManager::setPhysicsScale(2.0f);
    makeCaster();
    // The farther ground is created first, so a raycaster that kept the first body made would
    // fail.
    Box2dFixture* far = ground("far", -3.0f);
    Box2dFixture* near = ground("near", 0.0f);
    TerrainHit hit;
    TerrainRaycaster ray(&hit, caster, {}, 0.0f);
    ASSERT_TRUE(castDown(ray));
    EXPECT_EQ(hit.fixture(), near->fixtures().front());
    EXPECT_TRUE(near2(hit.point, V2f(0.0f, 0.0f)));
    // 5 game units down at scale 2.
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_TRUE(near2(hit.normal, V2f(0.0f, 1.0f)));
    (void)far;

    // A ray through nothing but water: no ground, the water noted, a
    // clean record.
    EXPECT_FALSE(ray.cast(V2f(20.0f, 5.0f), V2f(20.0f, -10.0f)));
    // x = 20 is beyond the grounds, which reach only 5 to each side. This miss must also wipe the
    // earlier hit from the record.
    EXPECT_FALSE(hit.water);
    EXPECT_EQ(hit.fixture(), nullptr);
    EXPECT_EQ(hit.distance, noDistance);
    // The pond spans y = -2 to 2 across the ray and would be solid ground but for its category.
    Box2dFixture* pond = solid("pond", V2f(20.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody);
    pond->setCollisionCategoryBits(waterBit);
    EXPECT_FALSE(ray.cast(V2f(20.0f, 5.0f), V2f(20.0f, -10.0f)));
    EXPECT_TRUE(hit.water);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.distance, noDistance);
}

// Box2D reports fixtures in the order of its tree, not along the ray:
// water counts only when it comes after the last hit kept.
TEST_F(TerrainRaycasterTest, WaterReportedBeforeANearerHitIsForgottenAndAfterItKept) {
    makeCaster();
    Box2dFixture* pond = solid("pond", V2f(0.0f, 3.0f), V2f(2.0f, 1.0f), b2_staticBody);
    pond->setCollisionCategoryBits(waterBit);
    Box2dFixture* floor = ground();
    b2Fixture* water = pond->fixtures().front();
    b2Fixture* solidGround = floor->fixtures().front();
    const b2Vec2 up(0.0f, 1.0f);
    for (bool waterFirst : {true, false}) {
        SCOPED_TRACE(waterFirst ? "water first" : "water after the ground");
        TerrainHit hit;
        TerrainRaycaster ray(&hit, caster, {}, 0.0f);
        // The test fills in by hand what a cast would set, so that it can choose the order of the
        // reports. The best distance starts at noDistance so that the first ground reported counts
        // as nearer.
        ray.from = b2Vec2(0.0f, 5.0f);
        ray.to = b2Vec2(0.0f, -10.0f);
        ray.bestDistanceSquared = noDistance;
        if (waterFirst) {
            // To Box2D, -1 means ignore this fixture and go on with the ray at its full length.
            EXPECT_EQ(ray.ReportFixture(water, b2Vec2(0.0f, 4.0f), up, 0.1f), -1.0f);
        }
        // Returning the hit's own fraction shortens the ray to it; 5 of 15 units is about 0.33.
        EXPECT_EQ(ray.ReportFixture(solidGround, b2Vec2(0.0f, 0.0f), up, 0.33f), 0.33f);
        if (!waterFirst) {
            EXPECT_EQ(ray.ReportFixture(water, b2Vec2(0.0f, 4.0f), up, 0.1f), -1.0f);
        }
        EXPECT_TRUE(hit.hit);
        // Keeping a nearer hit clears the water flag, so only water reported afterwards remains.
        EXPECT_EQ(hit.water, !waterFirst);
        // A farther hit is not kept, yet clips the ray where it is.
        EXPECT_EQ(ray.ReportFixture(solidGround, b2Vec2(0.0f, -1.0f), up, 0.4f), 0.4f);
        EXPECT_EQ(hit.fixture(), solidGround);
    }
}

// Box2D asserts that a ray's squared length is above zero, and a NaN fails that comparison, so
// such segments have to be stopped before the world is asked.
TEST_F(TerrainRaycasterTest, ASegmentThatCannotBeMeasuredKeepsTheRecordAndNeverReachesBox2d) {
    makeCaster();
    Box2dFixture* floor = ground();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case {
        const char* what;
        b2Vec2 from, to;
    };
    const Case cases[] = {
        {"shorter than the epsilon", b2Vec2(0.0f, 1.0f), b2Vec2(1e-8f, 1.0f - 1e-8f)},
        {"a NaN end", b2Vec2(0.0f, 5.0f), b2Vec2(0.0f, nan)},
        {"a NaN start", b2Vec2(nan, 5.0f), b2Vec2(0.0f, -10.0f)},
        {"an infinite end", b2Vec2(0.0f, 5.0f), b2Vec2(0.0f, -inf)},
        {"both ends NaN", b2Vec2(nan, nan), b2Vec2(nan, nan)},
    };
    // A ray that is no number (a creature at such a place) is said once
    // a level, naming the caster; a short one is no fault.
    const std::vector<std::string> lines = errorLinesOf([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TerrainHit hit;
            TerrainRaycaster ray(&hit, caster, {}, 0.0f);
            // A good cast comes first, so that there is a filled record for the bad one to leave
            // alone.
            ASSERT_TRUE(castDown(ray));
            const TerrainHit before = hit;
            // Takes physics units and thus hands the segment on without scaling.
            EXPECT_FALSE(ray.castPhysics(c.from, c.to));
            EXPECT_TRUE(hit.hit);
            EXPECT_EQ(hit.fixture(), floor->fixtures().front());
            EXPECT_TRUE(near2(hit.point, before.point));
            EXPECT_EQ(hit.distance, before.distance);
        }
    });
    // Four of the five segments are not finite and each has its own raycaster, yet a single line
    // may appear.
    EXPECT_TRUE(reportedOnce(lines, "Box2dFixture", caster->getNode()->fullName().c_str(), "position"));
    // Without a world no cast is made.
    TerrainHit hit;
    // A mark that differs from noDistance, to show that the record is not even reset when there is
    // no world.
    hit.distance = 1.0f;
    TerrainRaycaster ray(&hit, caster, {}, 0.0f);
    Node::destroyAll();
    Box2dManager::shutdown();
    // The caster went with the nodes, so the missing world has to be noticed before the fixture is
    // used.
    EXPECT_FALSE(ray.cast(V2f(0.0f, 5.0f), V2f(0.0f, -10.0f)));
    EXPECT_EQ(hit.distance, 1.0f);
}

TEST_F(TerrainRaycasterTest, KeepsTheFirstThreeGroupsAndStartsEveryCastClean) {
    makeCaster();
    TerrainHit hit;
    const TerrainRaycaster none;
    EXPECT_EQ(none.fixture, nullptr);
    EXPECT_EQ(none.result, nullptr);
    EXPECT_EQ(none.minMass, 0.0f);
    EXPECT_EQ(none.bestDistanceSquared, 0.0f);
    const TerrainRaycaster two(&hit, caster, {4, 5}, 3.0f);
    EXPECT_EQ(two.ignoredGroups[0], 4);
    EXPECT_EQ(two.ignoredGroups[1], 5);
    // The slot left over holds 0, which matches no group.
    EXPECT_EQ(two.ignoredGroups[2], 0);
    EXPECT_EQ(two.minMass, 3.0f);
    EXPECT_FALSE(hit.hit);

    Box2dFixture* floor = ground();
    TerrainRaycaster ray(&hit, caster, {}, 0.0f);
    ASSERT_TRUE(castDown(ray));
    EXPECT_EQ(hit.fixture(), floor->fixtures().front());
    // Misses the ground, which ends at x = 5; nothing of the hit before it may survive in the
    // shared record.
    EXPECT_FALSE(ray.cast(V2f(30.0f, 5.0f), V2f(30.0f, -10.0f)));
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.fixture(), nullptr);
    EXPECT_EQ(hit.distance, noDistance);
}

} // namespace
} // namespace KestraneTest
