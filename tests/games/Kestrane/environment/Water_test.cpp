// Water volumes on a real world stepped by the engine's fixed step, at
// physics scale 1 and 2: what the contacts displace, the pushes of the next
// step, and what entering and leaving change.
#include <algorithm>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/environment/Water.h"
#include "components/logic/Trigger.h"
#include "core/Tulvar.h"
#include "support/DebugDrawQueue.h"
#include "support/UnusableValues.h"

using namespace TUL;
using TulvarGames::Water;

namespace {

// Runs a pool of water in a live Box2D world and checks it in two ways. The first group of tests
// pins a body in place, runs single fixed steps, and reads both the record the water made from its
// contacts and the speed the body gained. Because a record gathered in one step pushes in the
// next, a reading after a change of place still shows the old record, and many tests step twice
// for that reason. The clip, area and mass functions are also called directly with plain points.
// The later tests add a trigger and follow events, tags and dampings as bodies enter and leave.
constexpr f32 waterPi = 3.14159265f;
constexpr f32 waterStepSeconds = 1.0f / 180.0f;

class WaterTest : public KestraneTest::CollisionWorldFixture, public testing::WithParamInterface<f32> {
protected:
    // The scale and gravity are set after the base fixture is up and before a test makes its first
    // body, so pool and crates are built at the same scale.
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setPhysicsScale(GetParam());
        Box2dManager::setGravity(V2f(0.0f, -9.81f));
    }
    // The scale is static state that outlives this fixture, so it goes back to 1 here; otherwise a
    // later test in the same process would inherit a scale of 2.
    void TearDown() override {
        Box2dManager::setPhysicsScale(1.0f);
        CollisionWorldFixture::TearDown();
    }
    static f32 scale() { return GetParam(); }

    // A static pool 20 wide and 10 deep whose surface lies at y = 0; with
    // a trigger on it, it also reports who comes and goes.
    Water* pool(bool withTrigger, Water::Def def = Water::Def(), b2BodyType type = b2_staticBody) {
        // The second vector holds half extents: the pool spans x from -10 to 10 and y from -10 to
        // 0, which puts the surface at 0.
        Box2dBody* body = box("pool", V2f(0.0f, -5.0f), V2f(10.0f, 5.0f), type);
        // The water works on contacts before they are solved. Box2D honours a contact switched off
        // at that point for the current step only, so the event has to come in every step.
        body->setUsePreSolveEvent(true);
        if (type != b2_staticBody) body->setAllowSleep(false);
        if (withTrigger) {
            Trigger::Def triggerDef;
            // The fixture has to stay solid: Box2D computes no manifold for a sensor and makes no
            // pre-solve call for it, so the water would get no contacts to weigh.
            triggerDef.sensorizeFixture = false;
            attach<Trigger>(body->getNode(), triggerDef);
        }
        return attach<Water>(body->getNode(), def);
    }
    // Without drag from the water, the speed a held body gains in one step comes from gravity and
    // the push alone, which lets the tests compare it with exact accelerations.
    static Water::Def calm(f32 density) {
        Water::Def def;
        def.density = density;
        def.linearDamping = 0.0f;
        def.angularDamping = 0.0f;
        return def;
    }
    // A dynamic box of unit size and density 1 with its centre there.
    static Box2dBody* crate(const char* name, V2f at, f32 density = 1.0f) {
        Box2dBody* body = makeBody(name, at, V2f(0.0f, 0.0f));
        // These are half extents as well, so the box measures 1 by 1 and its mass in game units
        // equals its density.
        addBox(body->getNode(), V2f(0.5f, 0.5f), density);
        body->setBodyType(b2_dynamicBody);
        return body;
    }
    // Puts the body back where it was held, at rest.
    static void hold(Box2dBody* body, V2f at, f32 angle = 0.0f) {
        // This goes straight to the Box2D body, past the component, so the position must be
        // converted to physics units by hand.
        body->b2body()->SetTransform(Box2dManager::toPhysics(at), angle);
        // Starting from rest is what allows the speed after one step to be read as an
        // acceleration.
        body->b2body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        body->b2body()->SetAngularVelocity(0.0f);
        // Box2D does not integrate a sleeping body, so a body that had dozed off would read as
        // zero acceleration.
        body->b2body()->SetAwake(true);
    }
    // Exactly one fixed step as the engine runs it: phases 1 to 8, the
    // world's step, phase 16.
    static void oneStep() {
        // The phases are single bits, so the shift visits 1, 2, 4 and 8 in that order.
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::FixedLogic; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(waterStepSeconds);
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
    }
    // The vertical acceleration (game units) of the next step, held.
    f32 heldAcceleration(Box2dBody* body, V2f at, f32 angle = 0.0f) {
        hold(body, at, angle);
        oneStep();
        // Box2D adds acceleration times step to the velocity, so from rest the division gives the
        // acceleration back: gravity alone leaves -9.81 / 180 = -0.0545, which reads as -9.81.
        return body->velocity().y / waterStepSeconds;
    }
    // Records are keyed by body handle. The result is null when the water holds no record for the
    // body, so callers assert on it before reading; the pointer leads into the water's own map and
    // is fetched again after further steps.
    static const Water::SubmergedPart* partOf(const Water* water, const Box2dBody* body) {
        auto it = water->submergedParts().find(body->handle());
        return it == water->submergedParts().end() ? nullptr : &it->second;
    }
};

// Scale 2 exposes a missed conversion, since lengths double while areas and displaced masses grow
// fourfold; at scale 1 such a slip would not show.
INSTANTIATE_TEST_SUITE_P(PhysicsScales, WaterTest, testing::Values(1.0f, 2.0f));

// ---- Displaced water and its push ------------------------------------------------------

TEST_P(WaterTest, AHalfSunkBoxGetsTheWeightOfHalfItsAreaAtThatHalfsCentroidOneStepLate) {
    // Water twice as dense as the box: half of it under carries it whole.
    Water* water = pool(false, calm(2.0f));
    Box2dBody* held = crate("held", V2f(3.0f, 0.0f));
    const f32 s = scale();

    // The first step finds the contact: gravity alone moves the box yet.
    EXPECT_NEAR(heldAcceleration(held, V2f(3.0f, 0.0f)), -9.81f, 0.01f);
    const Water::SubmergedPart* part = partOf(water, held);
    ASSERT_NE(part, nullptr);
    // Density 2 times half a unit square gives 1 at scale 1 and 4 at scale 2. Box2D updates
    // contacts before it moves bodies, so the record matches the held position and not the one
    // after the fall.
    EXPECT_NEAR(part->displacedMass, 2.0f * 0.5f * s * s, 1e-4f);
    // The moments are mass times position, so dividing by the mass yields the centroid in physics
    // units.
    EXPECT_NEAR(part->momentX / part->displacedMass, 3.0f * s, 1e-4f);
    // The part under water reaches from -0.5 to 0, so its centroid lies at -0.25 and not at the
    // box's centre.
    EXPECT_NEAR(part->momentY / part->displacedMass, -0.25f * s, 1e-4f);

    // From the next step on the push holds it up, without a turn.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(heldAcceleration(held, V2f(3.0f, 0.0f)), 0.0f, 0.01f) << i;
        // The centroid of the sunken half lies straight below the centre of mass, so the vertical
        // push has no lever arm.
        EXPECT_NEAR(held->angularVelocity(), 0.0f, 1e-5f);
    }
    // Wholly under, the whole area counts, at the box's centre.
    EXPECT_NEAR(heldAcceleration(held, V2f(3.0f, -2.0f)), -9.81f + 9.81f, 0.01f);
    hold(held, V2f(3.0f, -2.0f));
    oneStep();
    part = partOf(water, held);
    ASSERT_NE(part, nullptr);
    EXPECT_NEAR(part->displacedMass, 2.0f * s * s, 1e-4f);
    EXPECT_NEAR(part->momentY / part->displacedMass, -2.0f * s, 1e-4f);
    // The full area now counts: a push of 2 weights less the box's own leaves one g upwards.
    EXPECT_NEAR(heldAcceleration(held, V2f(3.0f, -2.0f)), 9.81f, 0.01f) << "twice the box's weight";
}

TEST_P(WaterTest, FreeBoxesFloatAsDeepAsTheirShareOfTheWatersDensity) {
    // A unit box sinks by its density divided by the water's, so with water of density 1 its
    // centre rests at 0.5 minus its density: 0.25 rests at 0.25, and 0.75 at -0.25.
    struct Case {
        f32 boxDensity;
        f32 centreHeight;  // where the centre comes to rest, surface at 0
    } cases[] = {{0.5f, 0.0f}, {0.25f, 0.25f}, {0.75f, -0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxDensity);
        // The previous pool and floater have to go first, or two pools would lift the next box.
        Node::destroyAll();
        pool(false, calm(1.0f));
        Box2dBody* floater = crate("floater", V2f(0.0f, 1.0f), c.boxDensity);
        // The calm water takes no energy out, so the box's own damping must end the bobbing within
        // the eight seconds.
        floater->setSavedLinearDamping(3.0f);
        // A square is unstable upright when s * (1 - s) exceeds 1/6, s being its sunken share.
        // Even 0.25 gives 0.1875, so a box free to turn would tip and rest at another height.
        floater->setFixedRotation(true);
        run(8.0);
        EXPECT_NEAR(floater->massCenter().y, c.centreHeight, 0.01f);
        EXPECT_NEAR(floater->velocity().y, 0.0f, 0.01f);
    }
    // As dense as the water, a box is carried only once wholly under: it
    // sinks below the surface and stays there.
    Node::destroyAll();
    pool(false, calm(1.0f));
    Box2dBody* neutral = crate("neutral", V2f(0.0f, 0.0f), 1.0f);
    neutral->setSavedLinearDamping(3.0f);
    neutral->setFixedRotation(true);
    run(8.0);
    // The net pull shrinks with the part still above the surface and is gone at a centre of -0.5;
    // the box arrives there with some speed left and coasts a little further.
    EXPECT_LT(neutral->massCenter().y, -0.49f);
    // Starting half sunk, it is slower than 0.5 * sqrt(9.81) = 1.57 when it goes under, and
    // damping of 3 stops that within about 0.52, so -2 leaves ample room.
    EXPECT_GT(neutral->massCenter().y, -2.0f) << "not sinking on";
}

TEST_P(WaterTest, ACircleCentredOnTheSurfaceDisplacesHalfItsAreaAtItsCentre) {
    Water* water = pool(false, calm(1.5f));
    Box2dBody* ball = makeBody("ball", V2f(-2.0f, 0.0f), V2f(0.0f, 0.0f));
    addCircle(ball->getNode(), 0.8f, 1.0f);
    ball->setBodyType(b2_dynamicBody);
    // Records are kept in physics units, so the radius is scaled before it is squared.
    const f32 r = 0.8f * scale();
    heldAcceleration(ball, V2f(-2.0f, 0.0f));
    const Water::SubmergedPart* part = partOf(water, ball);
    ASSERT_NE(part, nullptr);
    EXPECT_NEAR(part->displacedMass, 1.5f * waterPi * r * r / 2.0f, 1e-3f);
    EXPECT_NEAR(part->momentX / part->displacedMass, -2.0f * scale(), 1e-4f);
    // The centroid of the lower half disc would be 4r / (3 * pi), about 0.34 units, further down.
    // The record uses the circle's centre instead, which is where its push acts.
    EXPECT_NEAR(part->momentY / part->displacedMass, 0.0f, 1e-4f);
    // Offset sideways the circle still feels no turn: the push is at its centre.
    heldAcceleration(ball, V2f(-2.0f, 0.0f), 0.7f);
    EXPECT_NEAR(ball->angularVelocity(), 0.0f, 1e-5f);

    // The segment formula against the circle's area on both sides.
    struct Cut {
        f32 centreY;
        f32 expected;
    } cuts[] = {{0.0f, waterPi / 2.0f}, {-1.0f, waterPi}, {1.0f, 0.0f}, {2.0f, 0.0f}, {-3.0f, waterPi},
                {-0.5f, waterPi - (std::acos(0.5f) - 0.5f * std::sqrt(0.75f))},
                {0.5f, std::acos(0.5f) - 0.5f * std::sqrt(0.75f)}};
    // The arguments are centre height, radius and surface height. A centre at 0.5 leaves a segment
    // of acos(0.5) - 0.5 * sqrt(0.75) = 0.614 under water, and one at -0.5 leaves pi minus that,
    // 2.527. At a height of 1 or -1 the circle only touches the surface, where acos sits at the
    // edge of its range.
    for (const Cut& c : cuts)
        EXPECT_NEAR(Water::circleSubmergedArea(c.centreY, 1.0f, 0.0f), c.expected, 1e-5f) << c.centreY;
}

TEST_P(WaterTest, TheClipKeepsAVertexOnTheSurfaceAndAddsOnlyTrueCrossings) {
    // A vertex on the surface counts as kept, so the edges through it add no crossing there and no
    // point comes out twice. The expected points stay in the order of the input, which the mass
    // sum relies on for its sign.
    struct Case {
        const char* what;
        std::vector<b2Vec2> polygon;
        std::vector<b2Vec2> expected;
    } cases[] = {
        {"a vertex on the surface stays and adds nothing",
         {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}},
         {{0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}}},
        {"a box cut through its middle",
         {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}},
         {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}}},
        {"wholly above leaves nothing", {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 2.0f}}, {}},
        {"an edge lying on the surface has no area below", {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A line cuts a convex polygon at no more than two edges and then drops at least one
        // corner, so eight corners turn into nine points at most.
        b2Vec2 out[9];
        const int n = Water::clipBelow(c.polygon.data(), static_cast<int>(c.polygon.size()), 0.0f, out);
        // This has to stop the test on a mismatch, as the loop below indexes the expected points
        // by n.
        ASSERT_EQ(n, static_cast<int>(c.expected.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(out[i].x, c.expected[i].x) << i;
            EXPECT_FLOAT_EQ(out[i].y, c.expected[i].y) << i;
        }
    }
}

TEST_P(WaterTest, AnOctagonCutBelowItsTopVertexCountsAllNinePoints) {
    // A regular octagon of radius 1 with a vertex at the top, the surface
    // 0.2 below that vertex: seven corners and two crossings stay under.
    Water* water = pool(false, calm(1.0f));
    std::vector<V2f> octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at a quarter turn puts the first corner on top, and the growing angle gives the
        // counter-clockwise order the area sums need.
        const f32 a = waterPi / 2.0f + static_cast<f32>(i) * waterPi / 4.0f;
        octagon.emplace_back(std::cos(a), std::sin(a));
    }
    // Straight on the Box2D body, as a fixture component would split it
    // into parts; it borrows the filter of a small box far above the water.
    Box2dBody* held = makeBody("octagon", V2f(0.0f, -0.8f), V2f(0.0f, 0.0f));
    Box2dFixture* lender = addPolygon(held->getNode(), {V2f(-0.1f, 20.0f), V2f(0.1f, 20.0f), V2f(0.0f, 20.2f)}, 1.0f);
    b2Vec2 shapePoints[8];
    for (int i = 0; i < 8; ++i) shapePoints[i] = Box2dManager::toPhysics(octagon[i]);
    b2PolygonShape shape;
    shape.Set(shapePoints, 8);
    // Set welds points that lie too close together; a lost corner would quietly turn this into a
    // case with fewer than nine points.
    ASSERT_EQ(shape.m_count, 8);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    fixtureDef.density = 1.0f;
    // The filter is read while the lender's fixture is still the only one: Box2D puts a new
    // fixture at the head of the list, so after CreateFixture the first entry would be the octagon
    // itself.
    fixtureDef.filter = held->b2body()->GetFixtureList()->GetFilterData();
    // Code that goes from the Box2D fixture to its component through the user data finds the
    // lender.
    fixtureDef.userData.pointer = reinterpret_cast<uintptr_t>(lender);
    held->b2body()->CreateFixture(&fixtureDef);
    held->setBodyType(b2_dynamicBody);

    hold(held, V2f(0.0f, -0.8f));
    oneStep();
    const f32 whole = 2.0f * std::sqrt(2.0f);
    // The cap between the top corner and its two neighbours is a triangle 0.293 high and 1.414
    // wide. Cut 0.2 below the tip, it is 1.414 * 0.2 / 0.293 = 0.966 wide, so 0.097 of the 2.828
    // total stays dry and 2.732 is displaced.
    const f32 capHeight = 1.0f - std::sqrt(0.5f);
    const f32 cutBase = 2.0f * std::sqrt(0.5f) * 0.2f / capHeight;
    const f32 expected = whole - 0.5f * cutBase * 0.2f;
    const Water::SubmergedPart* part = partOf(water, held);
    ASSERT_NE(part, nullptr);
    const f32 s = scale();
    EXPECT_NEAR(part->displacedMass, expected * s * s, 1e-3f * s * s);
    EXPECT_NEAR(part->momentX / part->displacedMass, 0.0f, 1e-4f);
    // Losing the tip at the top moves the centroid of the rest downwards.
    EXPECT_LT(part->momentY / part->displacedMass, -0.8f * s) << "below the octagon's centre";

    b2Vec2 points[8];
    for (int i = 0; i < 8; ++i) points[i] = b2Vec2(octagon[i].x, octagon[i].y);
    b2Vec2 out[9];
    bool crossing[9] = {};
    // The same cut with plain points: the octagon is centred on 0 here, so a surface at 0.8 again
    // lies 0.2 below the top corner.
    ASSERT_EQ(Water::clipBelow(points, 8, 0.8f, out, crossing), 9);
    EXPECT_EQ(std::count(crossing, crossing + 9, true), 2);
}

TEST_P(WaterTest, ACornerDippingLessThanBox2dsWeldDistanceIsWeighedWithoutAPolygon) {
    // A box turned by 45 degrees whose lowest corner is a hair under the
    // surface: three points lie closer than Box2D keeps apart.
    Water* water = pool(false, calm(1.0f));
    const f32 s = scale();
    // Dividing by the scale keeps the physical depth at a fifth of the slop in both runs. The
    // tip's points are then 0.28 and 0.4 slops apart, less than the half slop at which
    // b2PolygonShape welds them.
    const f32 dip = 0.2f * b2_linearSlop / s;
    const f32 halfDiagonal = std::sqrt(0.5f);
    const V2f at(0.0f, halfDiagonal - dip);
    Box2dBody* corner = crate("corner", at);
    hold(corner, at, waterPi / 4.0f);
    oneStep();
    const Water::SubmergedPart* part = partOf(water, corner);
    ASSERT_NE(part, nullptr);
    const f32 depth = dip * s;
    // A right-angled tip of depth d is 2d wide at the surface, so its area is d * d; the tolerance
    // is relative because the value is about a millionth.
    EXPECT_NEAR(part->displacedMass, depth * depth, depth * depth * 0.05f) << "a right-angled triangle";
    EXPECT_NEAR(part->momentX / part->displacedMass, 0.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(heldAcceleration(corner, at, waterPi / 4.0f)));

    // The mass sums for shapes Box2D would not take.
    struct Shape {
        const char* what;
        std::vector<b2Vec2> points;
        bool usable;
        f32 area;
        b2Vec2 centroid;
    } shapes[] = {
        {"a sliver", {{0.0f, 0.0f}, {1e-4f, -1e-4f}, {2e-4f, 0.0f}}, true, 1e-8f, {1e-4f, -1e-4f / 3.0f}},
        {"two points", {{0.0f, 0.0f}, {1.0f, 0.0f}}, false, 0.0f, {0.0f, 0.0f}},
        {"clockwise", {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}}, false, 0.0f, {0.0f, 0.0f}},
        {"a unit square", {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}, true, 1.0f, {0.5f, 0.5f}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // Impossible start values make the checks below fail if the function reports success
        // without writing its results.
        f32 mass = -1.0f;
        b2Vec2 centroid(-9.0f, -9.0f);
        ASSERT_EQ(Water::polygonMass(shape.points.data(), static_cast<int>(shape.points.size()), 2.0f, mass, centroid),
                  shape.usable);
        // For shapes that are turned down only the return value matters here; their area and
        // centroid in the table are fillers.
        if (!shape.usable) continue;
        EXPECT_NEAR(mass, 2.0f * shape.area, 2.0f * shape.area * 1e-3f);
        EXPECT_NEAR(centroid.x, shape.centroid.x, 1e-6f);
        EXPECT_NEAR(centroid.y, shape.centroid.y, 1e-6f);
    }
}

TEST_P(WaterTest, MasslessWaterPushesNothingAndLetsBodiesThrough) {
    Water* water = pool(false, calm(0.0f));
    Box2dBody* sinking = crate("sinking", V2f(0.0f, 0.0f));
    for (int i = 0; i < 5; ++i) {
        const f32 a = heldAcceleration(sinking, V2f(0.0f, 0.0f));
        // Without density the displaced mass and the moments are zero, and a centroid taken from
        // them would be 0 / 0. One NaN in the push would spoil the body's position for good.
        ASSERT_TRUE(std::isfinite(a)) << i;
        EXPECT_NEAR(a, -9.81f, 0.01f) << i;
        EXPECT_TRUE(std::isfinite(sinking->angularVelocity()));
    }
    // Having no record and having one with zero mass are both acceptable here.
    EXPECT_EQ(partOf(water, sinking) ? partOf(water, sinking)->displacedMass : 0.0f, 0.0f);
    run(1.0);
    // A free fall of one second covers about 4.9 units, so passing -3 shows that the contact did
    // not carry the box, while the pool's bottom at -10 is still far off.
    EXPECT_LT(sinking->position().y, -3.0f) << "the contact never held it";
}

TEST_P(WaterTest, AFixtureTouchingTwoWaterFixturesCountsOnce) {
    Water* water = pool(false, calm(1.0f));
    // A second fixture on the water's node, right beside the first.
    addBox(water->getNode(), V2f(10.0f, 5.0f), 1.0f);
    Box2dBody* pool2 = water->getNode()->getComponent<Box2dBody>();
    // Without two live fixtures the single count below would prove nothing.
    ASSERT_EQ(liveFixtures(pool2), 2u);
    Box2dBody* held = crate("held", V2f(0.0f, -2.0f));
    hold(held, V2f(0.0f, -2.0f));
    oneStep();
    const Water::SubmergedPart* part = partOf(water, held);
    ASSERT_NE(part, nullptr);
    // Both water fixtures cover the crate at -2, so counting it once per contact would give twice
    // this mass.
    EXPECT_NEAR(part->displacedMass, scale() * scale(), 1e-4f);
    EXPECT_EQ(water->handledFixtureCount(), 1u);
}

TEST_P(WaterTest, ASleepingBodyGetsNothingButItsContactIsStillOff) {
    Water* water = pool(false, calm(1.0f));
    Box2dBody* sleeper = crate("sleeper", V2f(0.0f, -2.0f));
    hold(sleeper, V2f(0.0f, -2.0f));
    oneStep();
    b2ContactEdge* edge = sleeper->b2body()->GetContactList();
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(partOf(water, sleeper), nullptr);
    // Spends the record of the step above, so that whatever is found after the manual call below
    // was put there by that call.
    water->applyBuoyancy();

    sleeper->b2body()->SetAwake(false);
    b2Fixture* waterFixture = water->getNode()->getComponent<Box2dBody>()->b2body()->GetFixtureList();
    // The water's fixture comes first and the other body's second.
    ContactInfo info(waterFixture, sleeper->b2body()->GetFixtureList());
    info.contact = edge->contact;
    // The step may already have switched the contact off; turning it on first means the check
    // below can only pass through the call itself.
    info.contact->SetEnabled(true);
    water->accumulateContact(info);
    EXPECT_FALSE(info.contact->IsEnabled());
    EXPECT_EQ(partOf(water, sleeper), nullptr);
    EXPECT_EQ(water->handledFixtureCount(), 0u);
}

TEST_P(WaterTest, RecordsOfBodiesThatWentOrOfAWaterSwitchedOffAreNeverApplied) {
    Water* water = pool(false, calm(1.0f));
    Box2dBody* doomed = crate("doomed", V2f(0.0f, -2.0f));
    hold(doomed, V2f(0.0f, -2.0f));
    oneStep();
    ASSERT_EQ(water->submergedParts().size(), 1u);
    // Gone between the step that found it and the one that pushes it.
    Node::destroy(doomed->getNode(), false);
    // Destruction is deferred until here, so the next step meets a record whose body handle no
    // longer leads to a body.
    Node::processPendingChanges();
    oneStep();
    EXPECT_TRUE(water->submergedParts().empty());

    Box2dBody* other = crate("other", V2f(0.0f, -2.0f));
    hold(other, V2f(0.0f, -2.0f));
    oneStep();
    ASSERT_EQ(water->submergedParts().size(), 1u);
    water->applyActive(false);
    EXPECT_TRUE(water->submergedParts().empty()) << "forgotten at once";
    // While off it gathers nothing, yet bodies still pass through.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(heldAcceleration(other, V2f(0.0f, -2.0f)), -9.81f, 0.01f);
    EXPECT_TRUE(water->submergedParts().empty());
    water->applyActive(true);
    // The first step after switching on only has to gather a record again; nothing from before the
    // pause may come back.
    hold(other, V2f(0.0f, -2.0f));
    oneStep();
    EXPECT_EQ(water->submergedParts().size(), 1u);
}

TEST_P(WaterTest, DebugCirclesMarkTheKeptAndTheAddedPointsOfAClip) {
    KestraneTest::DebugDrawScene scene;
    Water::Def def = calm(1.0f);
    def.debugDraw = true;
    Water* water = pool(false, def);
    Box2dBody* held = crate("held", V2f(3.0f, 0.0f));
    const bool wasActive = Tulvar::instance().debugStageActive();
    // A box cut by the surface gives two kept corners and two crossings, hence four circles.
    // Wholly under, nothing is cut and nothing is drawn.
    struct Case {
        bool debugStage;
        V2f at;
        std::size_t circles;
    } cases[] = {{true, V2f(3.0f, 0.0f), 4}, {false, V2f(3.0f, 0.0f), 0}, {true, V2f(3.0f, -2.0f), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.debugStage << " at " << c.at.y);
        Tulvar::instance().setDebugStageActive(c.debugStage);
        hold(held, c.at);
        oneStep();
        // The debug stage is global, so it is put back before the assertions, which may leave the
        // test early.
        Tulvar::instance().setDebugStageActive(wasActive);
        const std::vector<KestraneTest::QueuedDebugDraw> draws = scene.queued();
        ASSERT_EQ(draws.size(), c.circles);
        if (c.circles == 0) {
            // Empties the queue before the next case, which would otherwise count these draws too.
            scene.nextFrame();
            continue;
        }
        // Grey at the two corners under water, red where the sides cross it.
        int grey = 0;
        int red = 0;
        for (const KestraneTest::QueuedDebugDraw& draw : draws) {
            EXPECT_EQ(draw.layer, 52u);
            V2f mean(0.0f, 0.0f);
            // The vertices of a circle average out to its centre, which recovers the marked point
            // from the queued triangles.
            for (u32 i = 0; i < draw.vertexCount(); ++i) mean = mean + draw.point(i);
            mean = mean * (1.0f / static_cast<f32>(draw.vertexCount()));
            // Grey has equal colour channels while red has little green, so the green channel
            // tells the two apart.
            const bool crossing = draw.vertexColour(0).g < 0.5f;
            (crossing ? red : grey) += 1;
            EXPECT_NEAR(mean.y, crossing ? 0.0f : -0.5f, 1e-3f) << "in game units";
            EXPECT_NEAR(std::fabs(mean.x - 3.0f), 0.5f, 1e-3f);
        }
        EXPECT_EQ(grey, 2);
        EXPECT_EQ(red, 2);
        scene.nextFrame();
    }
    EXPECT_NE(water, nullptr);
}

// ---- Entering and leaving -------------------------------------------------------------

TEST_P(WaterTest, EnteringGivesTheEventTheTagAndTheWatersDampingsExceptToThePlayer) {
    // The water's default dampings are 10 and replace the crate's own, while a player keeps 0.3
    // and 0.4. The gravity scale changes for both.
    struct Case {
        bool player;
        f32 linear;
        f32 angular;
    } cases[] = {{false, 10.0f, 10.0f}, {true, 0.3f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player ? "player" : "crate");
        Node::destroyAll();
        taps.clear();
        Water* water = pool(true);
        Box2dBody* diver = crate("diver", V2f(0.0f, 5.0f));
        diver->setSavedLinearDamping(0.3f);
        diver->setSavedAngularDamping(0.4f);
        // A scale other than 1 makes it visible whether leaving restores the body's own value or
        // merely leaves the 1 set under water.
        diver->setSavedGravityScale(0.5f);
        // The player's tag sits on the root of the diver's tree.
        Node* root = Node::create("model", Symbol());
        root->addChild(diver->getNode()->handle());
        if (c.player) root->addTags(Water::playerTag, false);
        std::vector<void*>& entered = listen(diver->getNode(), "waterEntered");
        std::vector<void*>& left = listen(diver->getNode(), "waterLeft");
        std::vector<bool> taggedAtEvent;
        // Looks at the tag while the event is being delivered; checked after the run, the order of
        // event and tag could no longer be told.
        onEvent(diver->getNode(), "waterEntered",
                [&](void*) { taggedAtEvent.push_back(diver->getNode()->hasAnyTag(Water::underwaterTag)); });

        diver->setPosition(V2f(0.0f, -1.0f));
        ASSERT_TRUE(runUntil([&] { return !entered.empty(); }, 1.0));
        EXPECT_EQ(entered, std::vector<void*>{water});
        EXPECT_EQ(taggedAtEvent, std::vector<bool>{false}) << "the event goes out before the tag";
        EXPECT_TRUE(diver->getNode()->hasAnyTag(Water::underwaterTag));
        EXPECT_FALSE(root->hasAnyTag(Water::underwaterTag)) << "on the entering node only";
        // The Box2D body shows the values in force, whereas the saved ones on the component stay
        // what the test set.
        b2Body* b2 = diver->b2body();
        EXPECT_FLOAT_EQ(b2->GetGravityScale(), 1.0f);
        EXPECT_FLOAT_EQ(b2->GetLinearDamping(), c.linear);
        EXPECT_FLOAT_EQ(b2->GetAngularDamping(), c.angular);

        // At x = 40 the diver is far outside the pool, which ends at 10.
        diver->setPosition(V2f(40.0f, 5.0f));
        ASSERT_TRUE(runUntil([&] { return !left.empty(); }, 1.0));
        EXPECT_EQ(left, std::vector<void*>{water});
        EXPECT_FALSE(diver->getNode()->hasAnyTag(Water::underwaterTag));
        EXPECT_FLOAT_EQ(b2->GetGravityScale(), 0.5f) << "the body's own scale, not 1";
        EXPECT_FLOAT_EQ(b2->GetLinearDamping(), 0.3f);
        EXPECT_FLOAT_EQ(b2->GetAngularDamping(), 0.4f);
    }
}

TEST_P(WaterTest, AnIntruderWithoutBodyStillGetsEventAndTag) {
    Water* water = pool(true);
    Node* ghost = Node::create("ghost", Symbol());
    std::vector<void*>& entered = listen(ghost, "waterEntered");
    std::vector<void*>& left = listen(ghost, "waterLeft");
    // The handlers are called directly, since a node without a body could not reach them through a
    // contact.
    water->onIntruderEntered(ghost);
    EXPECT_EQ(entered.size(), 1u);
    EXPECT_TRUE(ghost->hasAnyTag(Water::underwaterTag));
    water->onIntruderLeft(nullptr);
    EXPECT_TRUE(left.empty()) << "a leave without node is ignored";
    water->onIntruderLeft(ghost);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_FALSE(ghost->hasAnyTag(Water::underwaterTag));
}

TEST_P(WaterTest, TheDefsFourValuesRoundTrip) {
    Water::Def def;
    def.density = 1.7f;
    def.angularDamping = 2.0f;
    def.linearDamping = 3.0f;
    def.debugDraw = true;
    Water* water = pool(false, def);
    // The created def belongs to the caller and is deleted below; the default def is only
    // borrowed.
    auto* written = static_cast<Water::Def*>(water->createDef());
    EXPECT_FLOAT_EQ(written->density, 1.7f);
    EXPECT_FLOAT_EQ(written->angularDamping, 2.0f);
    EXPECT_FLOAT_EQ(written->linearDamping, 3.0f);
    EXPECT_TRUE(written->debugDraw);
    delete written;
    const auto* defaults = static_cast<const Water::Def*>(water->defaultDef());
    EXPECT_FLOAT_EQ(defaults->density, 1.0f);
    EXPECT_FLOAT_EQ(defaults->linearDamping, 10.0f);
}


// A density far past any water's would lift with a force the solver can't
// take: the water says so once, lifts nothing and the box falls as it
// would in air; water of the same body at density 2 lifts it again.
TEST_P(WaterTest, ALiftPastWhatThePhysicsTakesIsSaidOnceAndNotApplied) {
    // The lift of roughly 1e31 still fits into a float, but its square does not, so a test for a
    // finite force alone would let it through.
    Water* water = pool(false, calm(1e30f));
    Box2dBody* held = crate("held", V2f(3.0f, -2.0f));
    std::vector<f32> accelerations;
    const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
        for (int i = 0; i < 5; ++i) accelerations.push_back(heldAcceleration(held, V2f(3.0f, -2.0f)));
    });
    EXPECT_TRUE(KestraneTest::reportedOnce(lines, "Water", "pool", "density"));
    for (f32 a : accelerations) EXPECT_NEAR(a, -9.81f, 0.01f);
    EXPECT_TRUE(std::isfinite(held->position().y));
    // The density is read while gathering, so the held step that follows records with the new
    // value and the one after it shows the lift: two weights up, one down.
    water->density = 2.0f;
    heldAcceleration(held, V2f(3.0f, -2.0f));
    EXPECT_NEAR(heldAcceleration(held, V2f(3.0f, -2.0f)), 9.81f, 0.01f);
}

} // namespace
