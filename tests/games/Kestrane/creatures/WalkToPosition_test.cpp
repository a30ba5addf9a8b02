// The walking route follower on the real mammal rig, stepped by the
// engine's fixed step: how it lays a path onto small terrains and picks
// take-off points, its reach test, the jump cycle, stall watch, recovery
// and obstacle probe, and walks on real ground.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include "../../../components/ai/PathGridTestSupport.h"
#include "../../../components/box2d/CollisionTestSupport.h"
#include "../../../support/DebugDrawQueue.h"
#include "../../../support/MammalWorld.h"
#include "Kestrane/creatures/WalkToPosition.h"
#include "components/ai/PilotGround.h"
#include "components/logic/NodeFilter.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::MammalMovement;
using TulvarGames::WalkToPosition;

bool walkTestNear(V2f a, V2f b, f32 tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

class WalkToPositionTest : public MammalWorldFixture {
protected:
    // Static ground from x0 to x1 whose top lies at the height.
    static Box2dBody* ground(f32 x0, f32 x1, f32 top, f32 depth = 1.0f) {
        static int made = 0;
        const std::string name = "ground" + std::to_string(made++);
        return box(name.c_str(), V2f((x0 + x1) * 0.5f, top - depth * 0.5f), V2f((x1 - x0) * 0.5f, depth * 0.5f),
                   b2_staticBody);
    }
    // A static polygon of world points.
    static Box2dBody* solid(const std::vector<V2f>& points) {
        static int made = 0;
        const std::string name = "solid" + std::to_string(made++);
        Box2dBody* body = makeBody(name.c_str(), V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
        body->setBodyType(b2_staticBody);
        addPolygon(body->getNode(), points, 1.0f);
        return body;
    }
    static WalkToPosition::Def straight() {
        WalkToPosition::Def def;
        def.useRouter = false;
        def.usePathFinder = false;
        return def;
    }
    // The rig at the origin with its walker; probed once, so that it knows
    // whether it stands.
    MammalRig walkerRig(const WalkToPosition::Def& def = straight(), MammalRigOptions options = MammalRigOptions()) {
        MammalRig r = buildMammalRig(options);
        r.body->setAllowSleep(false);
        walker = attach<WalkToPosition>(r.node, def);
        r.legs->update(UpdatePhase::FixedMotion);
        return r;
    }
    void setPath(const std::vector<V2f>& points) {
        walker->path.clear();
        for (const V2f& p : points) walker->path.push_back(PathPoint{p, true, 0});
        walker->currentPathPoint = walker->path.begin();
    }
    PathPoint& point(int i) { return *std::next(walker->path.begin(), i); }
    std::vector<int> kinds() const {
        std::vector<int> out;
        for (const PathPoint& p : walker->path) out.push_back(p.kind);
        return out;
    }
    std::vector<bool> enabled() const {
        std::vector<bool> out;
        for (const PathPoint& p : walker->path) out.push_back(p.enabled);
        return out;
    }
    void clearWorld() {
        taps.clear();
        payloads.clear();
        Node::destroyAll();
        run(0.05);
        walker = nullptr;
    }

    WalkToPosition* walker = nullptr;
};

// ---- Set-up ----

TEST_F(WalkToPositionTest, ThirteenSettingsOnDefAndComponentAndTheGroundPilotBound) {
    PropertyManager& properties = PropertyManager::instance();
    for (const char* owner : {"WalkToPosition::Def", "WalkToPosition"})
        for (const char* name : {"optimalJumpAngle", "routeLostTimeout", "attemptJumpTimeout", "pointReachedY",
                                 "jumpDistanceYFactor", "apexMaxHeight", "minJumpVectorLength", "ignoreDownJumps",
                                 "routeDownCastFactor", "routeUpCastFactor", "onlyVerticalCasts", "apexFactorRange",
                                 "upFactorRange"}) {
            const PropertyBase* found = properties.findProperty(owner, name);
            ASSERT_NE(found, nullptr) << owner << "." << name;
            EXPECT_TRUE(found->serialisable) << owner << "." << name;
        }
    EXPECT_NE(ComponentManager::findProperty(Symbol("WalkToPosition"), "targetReachable"), nullptr)
        << "Navigate's, inherited";

    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    WalkToPosition::Def def = straight();
    def.optimalJumpAngle = 60.0f;
    def.apexFactorRange = V2f(0.2f, 0.7f);
    def.onlyVerticalCasts = false;
    def.pointReachedDistance = 2.0f;
    const MammalRig r = walkerRig(def);
    auto* written = static_cast<WalkToPosition::Def*>(walker->createDef());
    EXPECT_FLOAT_EQ(written->optimalJumpAngle, 60.0f);
    EXPECT_EQ(written->apexFactorRange, V2f(0.2f, 0.7f));
    EXPECT_FALSE(written->onlyVerticalCasts);
    EXPECT_FLOAT_EQ(written->pointReachedDistance, 2.0f);
    EXPECT_FLOAT_EQ(written->routeLostTimeout, 0.6f);
    EXPECT_EQ(written->upFactorRange, V2f(1.0f, 0.25f));
    delete written;
    EXPECT_EQ(walker->movement(), r.legs);
    EXPECT_EQ(walker->groundPilot(), r.pilot);
    EXPECT_EQ(walker->pilot(), r.pilot);
    // The stall watch starts with the scene, as if a point had just been left.
    EXPECT_GT(walker->closestDistance, 1e30f);
    EXPECT_EQ(walker->closestTime, engine.currentTime());
    EXPECT_GT(walker->closestTime, 0.0f);
}

TEST_F(WalkToPositionTest, WithoutItsSiblingsItSaysSoOnceAndOnlyNavigates) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Node* node = makeBody("bare", V2f(0.0f, 0.0f))->getNode();
    PilotGround* ground = attach<PilotGround>(node, PilotGround::Def());
    walker = attach<WalkToPosition>(node, straight());
    EXPECT_EQ(walker->movement(), nullptr);
    walker->navigateTo(V2f(5.0f, 0.0f));
    EXPECT_TRUE(walker->castSegments.empty()) << "no shaping";
    walker->update(UpdatePhase::FixedMotion);
    walker->update(UpdatePhase::FixedMotion);
    EXPECT_TRUE(ground->enabled()) << "Navigate's steering runs";
    EXPECT_GT(ground->direction().x, 0.9f);
}

// ---- Path shaping ----

TEST_F(WalkToPositionTest, PathsAreLaidOntoSmallTerrains) {
    struct Case {
        const char* what;
        std::function<void()> terrain;
        std::vector<V2f> points;
        std::vector<int> kinds;
        std::vector<bool> enabled;
    };
    const f32 top = mammalRigGroundTop;
    const f32 tan20 = std::tan(20.0f * 0.017453292f);
    const f32 tan10 = std::tan(10.0f * 0.017453292f);
    const std::vector<Case> cases = {
        {"a flat path stays walk points",
         [=] { ground(-5.0f, 20.0f, top); },
         {V2f(0, 0), V2f(2, 0), V2f(4, 0), V2f(6, 0)},
         {0, 0, 0, 0},
         {true, true, true, true}},
        {"a point over a hole is dropped, and its far side needs a take-off",
         [=] {
             ground(-5.0f, 3.0f, top);
             ground(5.0f, 20.0f, top);
         },
         {V2f(0, 0), V2f(2, 0), V2f(4, 0), V2f(6, 0)},
         {0, 1, 4, 0},
         {true, true, false, true}},
        {"the last point over a hole stays and gets a take-off",
         [=] { ground(-5.0f, 3.0f, top); },
         {V2f(0, 0), V2f(2, 0), V2f(4, 0)},
         {0, 1, 0},
         {true, true, true}},
        {"a repeated ground point is dropped and keeps continuity",
         [=] { ground(-5.0f, 20.0f, top); },
         {V2f(0, 0), V2f(2, 0), V2f(2, 1), V2f(4, 0)},
         {0, 0, 5, 0},
         {true, true, false, true}},
        {"equal normals connect at any height",
         [=] {
             ground(-5.0f, 3.0f, top);
             ground(5.0f, 20.0f, top + 3.0f);
         },
         {V2f(0, 0), V2f(2, 0), V2f(6, 3), V2f(8, 3)},
         {0, 0, 0, 0},
         {true, true, true, true}},
        {"a slope whose tangent crosses the flat between the points connects",
         [=] {
             ground(-5.0f, 4.0f, top);
             solid({V2f(4, top), V2f(10, top + 6 * tan20), V2f(10, top - 1), V2f(4, top - 1)});
         },
         {V2f(0, 0), V2f(3, 0), V2f(6, 2)},
         {0, 0, 0},
         {true, true, true}},
        {"a sloped ledge whose tangent crosses elsewhere needs a take-off",
         [=] {
             ground(-5.0f, 4.0f, top);
             solid({V2f(5, 3), V2f(9, 3 + 4 * tan20), V2f(9, 2), V2f(5, 2)});
         },
         {V2f(0, 0), V2f(3, 0), V2f(6, 4)},
         {0, 1, 0},
         {true, true, true}},
        {"a landing 10 above and 1 beside moves the take-off back towards 70 degrees",
         [=] {
             ground(-5.0f, 6.5f, top);
             solid({V2f(6.6f, top + 10), V2f(8, top + 10 + 1.4f * tan10), V2f(8, top), V2f(6.6f, top)});
         },
         {V2f(0, 0), V2f(2, 0), V2f(4, 0), V2f(6, 0), V2f(7, 10)},
         {0, 0, 1, 2, 0},
         {true, true, true, false, true}},
        {"a start off the ground is dropped",
         [=] { ground(1.5f, 20.0f, top); },
         {V2f(0, 0), V2f(2, 0), V2f(4, 0)},
         {4, 1, 0},
         {false, true, true}},
    };
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.terrain();
        walkerRig();
        setPath(c.points);
        walker->shapePath();
        EXPECT_EQ(kinds(), c.kinds);
        EXPECT_EQ(enabled(), c.enabled);
        // Casts from 5 above to 10 below each point after the first.
        ASSERT_EQ(walker->castSegments.size(), c.points.size() - 1);
        for (std::size_t i = 1; i < c.points.size(); ++i) {
            EXPECT_TRUE(walkTestNear(walker->castSegments[i - 1].start, c.points[i] + V2f(0.0f, 5.0f)));
            EXPECT_TRUE(walkTestNear(walker->castSegments[i - 1].end, c.points[i] - V2f(0.0f, 10.0f)));
        }
        clearWorld();
    }
}

TEST_F(WalkToPositionTest, GroundPointsTakeTheHitAndAPlannedPathIsShaped) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    ground(-5.0f, 20.0f, mammalRigGroundTop);
    walkerRig();
    setPath({V2f(0, 0), V2f(2, 3), V2f(4, -1)});
    walker->shapePath();
    EXPECT_TRUE(walkTestNear(point(1).position, V2f(2.0f, mammalRigGroundTop)));
    EXPECT_TRUE(walkTestNear(point(2).position, V2f(4.0f, mammalRigGroundTop)));
    EXPECT_TRUE(walkTestNear(point(0).position, V2f(0, 0))) << "the start is not cast";

    // Planning shapes the leg it builds.
    std::vector<void*>& routed = listen(walker->getNode(), "routed");
    walker->navigateTo(V2f(8.0f, 2.0f));
    ASSERT_EQ(routed.size(), 1u);
    ASSERT_EQ(walker->path.size(), 2u);
    EXPECT_TRUE(walkTestNear(walker->path.back().position, V2f(8.0f, mammalRigGroundTop)));
    EXPECT_EQ(walker->castSegments.size(), 1u);
}

TEST_F(WalkToPositionTest, WithoutVerticalCastsTheCastsGoAcrossTheSegment) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    ground(-5.0f, 30.0f, mammalRigGroundTop);
    WalkToPosition::Def def = straight();
    def.onlyVerticalCasts = false;
    walkerRig(def);
    // Up and right, level, of no length, and straight down.
    setPath({V2f(0, 0), V2f(4, 4), V2f(6, 4), V2f(6, 4), V2f(6, 1)});
    walker->shapePath();
    ASSERT_EQ(walker->castSegments.size(), 4u);
    const f32 h = std::sqrt(0.5f);
    const V2f across(h, -h);
    EXPECT_TRUE(walkTestNear(walker->castSegments[0].start, V2f(4, 4) - across * 5.0f));
    EXPECT_TRUE(walkTestNear(walker->castSegments[0].end, V2f(4, 4) + across * 10.0f));
    // Where that cast meets the ground.
    const f32 t = (4.0f + 5.0f * h - mammalRigGroundTop) / h;
    EXPECT_TRUE(walkTestNear(point(1).position, V2f(4.0f - 5.0f * h + t * h, mammalRigGroundTop), 1e-2f));
    EXPECT_TRUE(walkTestNear(walker->castSegments[1].start, V2f(6, 9)));
    EXPECT_TRUE(walkTestNear(walker->castSegments[1].end, V2f(6, -6)));
    // A segment of no length has no across: its point is cast down.
    EXPECT_TRUE(walkTestNear(walker->castSegments[2].start, V2f(6, 9)));
    EXPECT_TRUE(walkTestNear(walker->castSegments[2].end, V2f(6, -6)));
    // Straight down, the cast goes sideways and starts 0.5 × 3 behind.
    EXPECT_TRUE(walkTestNear(walker->castSegments[3].start, V2f(7.5f, 1)));
    EXPECT_TRUE(walkTestNear(walker->castSegments[3].end, V2f(-7.5f, 1)));
    for (const auto& cast : walker->castSegments) {
        EXPECT_TRUE(std::isfinite(cast.start.x) && std::isfinite(cast.end.y));
    }
}

TEST_F(WalkToPositionTest, TheDebugDrawingMarksTheKindsTheCastsAndAFailedJump) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    DebugDrawScene scene;
    ground(-5.0f, 6.5f, mammalRigGroundTop);
    WalkToPosition::Def def = straight();
    def.visible = true;
    walkerRig(def);
    walker->navigateTo(V2f(20.0f, 0.0f));
    // Walk, take-off, jumped over, no ground, and a repeated point.
    setPath({V2f(0, 0), V2f(2, 0), V2f(4, 0), V2f(6, 0), V2f(6, 0), V2f(8, 0), V2f(9, 0)});
    walker->shapePath();
    point(1).kind = 1;
    point(2).kind = 2;
    point(2).enabled = false;
    walker->replanRequested = true;
    scene.nextFrame();
    walker->update(UpdatePhase::DebugDraw);
    int red = 0, green = 0, grey = 0, cyan = 0, white = 0, blue = 0, yellow = 0;
    for (const QueuedDebugDraw& draw : scene.queued()) {
        const color4f c = draw.vertexColour(0);
        if (c == color4f(1, 0, 0, 1)) ++red;
        if (c == color4f(0.5f, 0.5f, 0.5f, 1)) ++grey;
        if (c == color4f(0, 1, 1, 1)) ++cyan;
        if (c == color4f(1, 1, 1, 1)) ++white;
        if (c == color4f(0, 0, 1, 1)) ++blue;
        if (c == color4f(1, 1, 0, 1)) ++yellow;
        if (c == color4f(0, 1, 0, 1)) ++green;
    }
    EXPECT_EQ(white, 6) << "one line per cast";
    EXPECT_EQ(grey, 1) << "the repeated point";
    EXPECT_EQ(cyan, 1) << "the jumped-over point";
    EXPECT_EQ(blue, 1) << "where the failed jump started";
    EXPECT_EQ(red, 3) << "the take-offs and the current point of the failed jump";
    EXPECT_GE(yellow, 2) << "where it was aimed, and Navigate's circle round the current point";
    EXPECT_GE(green, 3) << "walk points, and Navigate's lines";
    // Nothing is steered in a drawn debug phase.
    EXPECT_TRUE(walker->replanRequested);
}

// ---- Reach ----

TEST_F(WalkToPositionTest, TheLastPointIsJudgedOnTheWholeDistanceTheOthersPerAxis) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    WalkToPosition::Def def = straight();
    def.targetReachedDistance = 2.0f;
    walkerRig(def);
    struct Case {
        int current;
        bool lastDisabled;
        V2f offset;
        bool reached;
    };
    for (const Case& c : {Case{1, false, V2f(0.9f, 4.9f), true}, Case{1, false, V2f(-0.9f, -4.9f), true},
                          Case{1, false, V2f(1.0f, 0.0f), false}, Case{1, false, V2f(0.0f, 5.0f), false},
                          Case{2, false, V2f(1.5f, 1.2f), true}, Case{2, false, V2f(1.9f, 0.7f), false},
                          Case{2, false, V2f(0.5f, 0.0f), true}, Case{1, true, V2f(1.5f, 1.2f), true},
                          Case{1, true, V2f(0.9f, 4.9f), false}}) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.offset.x << "," << c.offset.y);
        setPath({V2f(0, 0), V2f(5, 0), V2f(10, 0)});
        point(2).enabled = !c.lastDisabled;
        walker->currentPathPoint = std::next(walker->path.begin(), c.current);
        EXPECT_EQ(walker->isPointReached(c.offset), c.reached);
    }
}

// ---- The step ----

class WalkStepTest : public WalkToPositionTest {
protected:
    // On flat ground, settled; the walker updated by hand, the movement
    // switched off and the rig pinned unless asked for, so that it stays
    // where it stands to the last digit.
    MammalRig standing(WalkToPosition::Def def = straight(), bool moving = false, f32 groundEnd = 40.0f) {
        ground(-40.0f, groundEnd, mammalRigGroundTop);
        MammalRig r = walkerRig(def);
        walker->applyActive(false);
        if (!moving) r.legs->applyActive(false);
        run(0.5);
        if (!moving) {
            r.body->setBodyType(b2_staticBody);
            for (Box2dBody* wheel : r.wheelBodies) wheel->setBodyType(b2_staticBody);
        }
        here = r.node->position();
        return r;
    }
    // What the movement's look-ahead reports: the wall's face at x, level
    // with the rig.
    void faceAhead(const MammalRig& r, Box2dBody* wall, f32 x) const {
        r.legs->preview.valid = false;
        r.legs->preview.hit.hit = true;
        r.legs->preview.hit.point = V2f(x, here.y);
        r.legs->preview.hit.setFixture(wall->b2body()->GetFixtureList());
    }
    // One update of the walker, drawn while the debug stage is on (when
    // asked); the probe casts it drew.
    int probeCasts(DebugDrawScene& drawn, bool debugStage = true) {
        Tulvar::instance().setDebugStageActive(debugStage);
        drawn.nextFrame();
        walker->update(UpdatePhase::FixedMotion);
        Tulvar::instance().setDebugStageActive(false);
        int casts = 0;
        for (const QueuedDebugDraw& draw : drawn.queued())
            if (walkTestNear(V2f(draw.vertexColour(0).b, draw.vertexColour(0).a), V2f(0.8f, 0.7f), 1e-4f)) ++casts;
        return casts;
    }
    V2f here;
};

TEST_F(WalkStepTest, ApexesFollowTheFactorRanges) {
    standing();
    struct Case {
        V2f offset, apex;
    };
    for (const Case& c : {Case{V2f(10, 0), V2f(5, 5)}, Case{V2f(20, 20), V2f(18, 22.5f)},
                          Case{V2f(-8, 0), V2f(-4, 4)}, Case{V2f(10, -20), V2f(5, 1.25f)}}) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        const V2f apex = walker->jumpApex(here + c.offset) - here;
        EXPECT_NEAR(apex.x, c.apex.x, 1e-4f);
        EXPECT_NEAR(apex.y, c.apex.y, 1e-4f);
    }
}

TEST_F(WalkStepTest, AJumpGoesToThePilotThroughThePlannedVelocity) {
    MammalRig r = standing();
    ASSERT_TRUE(r.legs->nearGround());
    walker->navigateTo(here + V2f(20.0f, 0.0f));
    // Targets are ground points; the root is aimed as high above them as it
    // stands above the ground under its wheels.
    const V2f stand(0.0f, here.y - mammalRigGroundTop);
    const V2f target(here.x + 4.0f, mammalRigGroundTop + 1.0f);
    ASSERT_TRUE(walker->attemptJump(target, true, true));
    EXPECT_TRUE(walker->jumping);
    EXPECT_TRUE(r.pilot->isJumping);
    V2f expected;
    V2f apex = walker->jumpApex(target + stand);
    ASSERT_TRUE(r.legs->jumpVelocityTo(apex, expected, r.legs->apexJumpAngle(apex)));
    EXPECT_TRUE(walkTestNear(r.pilot->requestedJump, expected, 1e-4f));
    EXPECT_TRUE(walkTestNear(walker->jumpAim, apex));
    EXPECT_TRUE(walkTestNear(walker->jumpStart, here));

    // Level ground beyond a gap lies below the root, yet the jump to it is
    // a level one, through the apex, not a flat one downwards.
    walker->jumping = false;
    const V2f level(here.x + 4.0f, mammalRigGroundTop);
    ASSERT_TRUE(walker->attemptJump(level, false, false));
    apex = walker->jumpApex(level + stand);
    EXPECT_TRUE(walkTestNear(walker->jumpAim, apex));
    EXPECT_NEAR(walker->jumpAim.y, here.y + 2.0f, 1e-3f) << "half-way, half the distance up";
    ASSERT_TRUE(r.legs->jumpVelocityTo(apex, expected, r.legs->apexJumpAngle(apex)));
    EXPECT_TRUE(walkTestNear(r.pilot->requestedJump, expected, 1e-4f));
    EXPECT_GT(r.pilot->requestedJump.y, r.pilot->requestedJump.x) << "steeper than 45 degrees";

    // Downwards: 0.3 rad first, to where the root stands over the target.
    walker->jumping = false;
    const V2f below(here.x - 3.0f, mammalRigGroundTop - 1.0f);
    ASSERT_TRUE(walker->attemptJump(below, true, false));
    ASSERT_TRUE(r.legs->jumpVelocityTo(below + stand, expected, 3.14159265f - 0.3f));
    EXPECT_TRUE(walkTestNear(r.pilot->requestedJump, expected, 1e-4f));
    EXPECT_TRUE(walkTestNear(walker->jumpAim, below + stand));

    // Too far for the legs: no jump, no request.
    r.pilot->isJumping = false;
    walker->jumping = false;
    EXPECT_FALSE(walker->attemptJump(here + V2f(60.0f, 0.0f), false, false));
    EXPECT_FALSE(walker->attemptJump(here + V2f(60.0f, -2.0f), false, false));
    EXPECT_FALSE(walker->jumping);
    EXPECT_FALSE(r.pilot->isJumping);

    // In the air there is no ground to stand on: the point is taken as it is.
    r.legs->probes[MammalMovement::Rear].valid = r.legs->probes[MammalMovement::Front].valid = false;
    ASSERT_TRUE(walker->attemptJump(target, true, true));
    EXPECT_TRUE(walkTestNear(walker->jumpAim, walker->jumpApex(target)));
}

TEST_F(WalkStepTest, DownJumpsCanBeIgnoredAndShortVelocitiesAreNotHandedOn) {
    WalkToPosition::Def def = straight();
    def.ignoreDownJumps = true;
    def.minJumpVectorLength = 1000.0f;
    const MammalRig r = standing(def);
    walker->navigateTo(here + V2f(20.0f, 0.0f));
    EXPECT_TRUE(walker->attemptJump(here + V2f(5.0f, -3.0f), true, true));
    EXPECT_FALSE(walker->jumping) << "a lower target is reached without a jump";
    EXPECT_FALSE(r.pilot->isJumping);

    EXPECT_TRUE(walker->attemptJump(here + V2f(4.0f, 0.0f), true, true));
    EXPECT_TRUE(walker->jumping) << "counts as a jump";
    EXPECT_FALSE(r.pilot->isJumping);
    EXPECT_EQ(r.pilot->requestedJump, V2f(0.0f, 0.0f)) << "nothing written";
    walker->update(UpdatePhase::FixedMotion);
    EXPECT_FALSE(walker->jumping) << "over at the next step";
    EXPECT_FALSE(walker->jumpPending);
}

TEST_F(WalkStepTest, TheDebugPhaseStepsUnlessThePathIsDrawn) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "not visible");
        WalkToPosition::Def def = straight();
        def.visible = visible;
        const MammalRig r = standing(def);
        r.pilot->setEnabled(false);
        walker->navigateTo(here + V2f(10.0f, 0.0f));
        walker->update(UpdatePhase::DebugDraw);
        EXPECT_EQ(r.pilot->enabled(), !visible);
        clearWorld();
    }
}

TEST_F(WalkStepTest, AStallAboveThePointAsksForAPassableFloorOtherwiseForAJump) {
    struct Case {
        const char* what;
        f32 targetDy;
        bool above;
    };
    // The navigation position is the wheels' centre, a wheel's radius above
    // the ground it stands on.
    for (const Case& c : {Case{"point below", -3.0f, true}, Case{"point on a step up", 0.5f, false}}) {
        SCOPED_TRACE(c.what);
        // The ground the point lies on, beyond the ground the rig stands on.
        ground(2.0f, 40.0f, mammalRigGroundTop + c.targetDy);
        const MammalRig r = standing();
        std::vector<void*>& permeability = listen(r.node, "needPermeability");
        std::vector<void*>& routed = listen(r.node, "routed");
        walker->navigateTo(here + V2f(5.0f, 0.0f));
        routed.clear();
        ASSERT_TRUE(walker->targetReachable);
        // The start point is left at once; the watch measures from its
        // first look at the next one.
        walker->update(UpdatePhase::FixedMotion);
        ASSERT_EQ(&*walker->currentPathPoint, &walker->path.back());
        walker->update(UpdatePhase::FixedMotion);
        // Frames of at most 0.05 s: the engine takes no more per frame.
        frame(0.05);
        frame(0.04);
        walker->update(UpdatePhase::FixedMotion);
        EXPECT_TRUE(permeability.empty()) << "not yet stalled";
        EXPECT_FALSE(walker->jumpPending);
        frame(0.04);
        walker->update(UpdatePhase::FixedMotion);
        EXPECT_EQ(permeability.size(), c.above ? 1u : 0u);
        EXPECT_EQ(walker->jumpPending, !c.above);
        EXPECT_EQ(walker->jumping, !c.above) << "the pending jump is tried in the same step";
        EXPECT_EQ(r.pilot->isJumping, !c.above);
        walker->update(UpdatePhase::FixedMotion);
        EXPECT_EQ(permeability.size(), c.above ? 2u : 0u) << "every step of the stall";
        EXPECT_TRUE(routed.empty());
        // Planned again once the route counts as lost.
        run(0.5);
        walker->update(UpdatePhase::FixedMotion);
        EXPECT_EQ(routed.size(), 1u);
        clearWorld();
    }
}

TEST_F(WalkStepTest, AFailedJumpIsSplitAtTheNextJumpedOverPointOrThePathIsGivenUp) {
    for (bool jumpedOver : {true, false}) {
        SCOPED_TRACE(jumpedOver ? "with a jumped-over point" : "without one");
        const MammalRig r = standing();
        walker->navigateTo(here + V2f(20.0f, 0.0f));
        setPath({here, here + V2f(2, 0), here + V2f(4, 0), here + V2f(5, 10)});
        point(1).kind = 1;
        if (jumpedOver) {
            point(2).kind = 2;
            point(2).enabled = false;
        }
        walker->currentPathPoint = std::next(walker->path.begin(), 3);
        walker->jumpPending = true;
        walker->replanRequested = true;
        r.pilot->setEnabled(true);
        r.pilot->setDirection(V2f(1.0f, 0.0f));
        walker->update(UpdatePhase::FixedMotion);
        if (jumpedOver) {
            EXPECT_EQ(kinds(), (std::vector<int>{0, 0, 1, 0}));
            EXPECT_TRUE(point(2).enabled);
            EXPECT_EQ(&*walker->currentPathPoint, &point(2));
            EXPECT_FALSE(walker->jumpPending);
            EXPECT_FALSE(walker->replanRequested);
            EXPECT_TRUE(walker->targetReachable);
        } else {
            EXPECT_FALSE(walker->targetReachable);
            EXPECT_EQ(r.pilot->direction(), V2f(0.0f, 0.0f));
        }
        clearWorld();
    }
    // Without a pending jump the request is only dropped.
    standing();
    walker->navigateTo(here + V2f(20.0f, 0.0f));
    walker->replanRequested = true;
    walker->update(UpdatePhase::FixedMotion);
    EXPECT_FALSE(walker->replanRequested);
    EXPECT_TRUE(walker->targetReachable);
}

TEST_F(WalkStepTest, AnObstacleIsJumpedWhenThereIsGroundBeyondIt) {
    struct Case {
        const char* what;
        // How high the wall rises; where the ground beyond it starts.
        f32 wall;
        f32 beyond;
        f32 gravity;
        bool jumped;
        // Drawn probe casts.
        int casts;
    };
    for (const Case& c : {Case{"ground beyond", 1.0f, 2.5f, -10.0f, true, 1},
                          Case{"no ground within 10", 5.0f, 14.0f, -10.0f, false, 11},
                          Case{"no gravity", 1.0f, 2.5f, 0.0f, false, 0}}) {
        SCOPED_TRACE(c.what);
        DebugDrawScene drawn;
        // A crate-high wall ends the ground the rig stands on.
        const MammalRig r = standing(straight(), false, 1.8f);
        ground(c.beyond, 40.0f, mammalRigGroundTop);
        Box2dBody* wall = ground(1.8f, 2.5f, mammalRigGroundTop + c.wall, 3.0f + c.wall);
        walker->navigateTo(V2f(16.0f, here.y));
        ASSERT_EQ(kinds(), (std::vector<int>{0, 0})) << "no take-off on the way";
        Box2dManager::setGravity(V2f(0.0f, c.gravity));
        faceAhead(r, wall, 2.0f);
        ASSERT_TRUE(r.legs->hasObstacleAhead());
        EXPECT_EQ(probeCasts(drawn, c.gravity != 0.0f), c.casts);
        EXPECT_EQ(walker->jumping, c.jumped);
        EXPECT_EQ(r.pilot->isJumping, c.jumped);
        EXPECT_EQ(walker->replanRequested, !c.jumped);
        if (c.jumped) {
            EXPECT_GT(walker->jumpAim.y, mammalRigGroundTop + 1.0f) << "aimed above the wall";
        } else {
            EXPECT_EQ(r.pilot->direction(), V2f(0.0f, 0.0f));
        }
        clearWorld();
    }
}

// The look-ahead point at the body's own x gives the probe no step: it
// casts once there and, without a landing, gives up.
TEST_F(WalkStepTest, AProbeWithoutAStepCastsOnceAndGivesUp) {
    DebugDrawScene drawn;
    const MammalRig r = standing();
    Box2dBody* wall = ground(here.x + 0.6f, here.x + 1.0f, mammalRigGroundTop + 1.0f, 4.0f);
    walker->navigateTo(here + V2f(8.0f, 0.0f));
    r.pilot->setEnabled(true);
    r.pilot->setDirection(V2f(1.0f, 0.0f));
    faceAhead(r, wall, r.body->position().x);
    ASSERT_TRUE(r.legs->hasObstacleAhead());
    // No ground counts as walkable, so that the one cast finds no landing.
    r.legs->setGroundInclination(1.5f);
    EXPECT_EQ(probeCasts(drawn), 1);
    EXPECT_FALSE(walker->jumping);
    EXPECT_TRUE(walker->replanRequested);
    EXPECT_EQ(r.pilot->direction(), V2f(0.0f, 0.0f));
}

// Far from the origin a float no longer moves by one unit: the probe
// still makes its eleven casts and ends.
TEST_F(WalkStepTest, AProbeFarFromTheOriginMakesElevenCastsAndEnds) {
    for (f32 far : {-16777216.0f, -33554432.0f, 1.0e9f}) {
        SCOPED_TRACE(far);
        DebugDrawScene drawn;
        const MammalRig r = standing();
        Box2dBody* wall = ground(here.x + 0.6f, here.x + 1.0f, mammalRigGroundTop + 1.0f, 4.0f);
        // The point lies on the far side of the body from the look-ahead
        // point, so the probe runs.
        walker->navigateTo(here + V2f(far < 0.0f ? 8.0f : -8.0f, 0.0f));
        faceAhead(r, wall, far);
        ASSERT_TRUE(r.legs->hasObstacleAhead());
        EXPECT_EQ(probeCasts(drawn), 11);
        EXPECT_FALSE(walker->jumping);
        EXPECT_TRUE(walker->replanRequested);
        clearWorld();
    }
}

TEST_F(WalkStepTest, TheProbeLeavesAPointBetweenTheObstacleAndTheBodyAlone) {
    const MammalRig r = standing();
    Box2dBody* wall = ground(here.x + 2.0f, here.x + 2.5f, mammalRigGroundTop + 1.0f, 4.0f);
    walker->navigateTo(here + V2f(1.5f, 0.0f));
    faceAhead(r, wall, here.x + 2.0f);
    walker->update(UpdatePhase::FixedMotion);
    EXPECT_FALSE(walker->jumping);
    EXPECT_FALSE(walker->replanRequested);
}

// ---- On real legs ----

// The whole chain on real legs: the walker steers, the movement sees the
// obstacle ahead, the walker finds a landing beyond it and asks for the
// jump, the state machine jumps, falls and lands, and the walk goes on.
TEST_F(WalkToPositionTest, OnRealLegsItGetsOntoALedgeAndBeyondAHeavyCrate) {
    enum Terrain { Ledge, Crate };
    struct Case {
        const char* what;
        Terrain terrain;
        V2f target;
    };
    for (const Case& c : {Case{"a ledge above", Ledge, V2f(8.0f, mammalRigGroundTop + 1.2f)},
                          Case{"beyond a heavy crate", Crate, V2f(9.0f, mammalRigGroundTop)}}) {
        SCOPED_TRACE(c.what);
        ground(-20.0f, 30.0f, mammalRigGroundTop);
        if (c.terrain == Crate) {
            Box2dBody* crate = box("crate", V2f(4.0f, mammalRigGroundTop + 0.6f), V2f(0.6f, 0.6f), b2_dynamicBody);
            fixtureOf(crate)->setDensity(20.0f);
        } else if (c.terrain == Ledge) {
            ground(4.0f, 30.0f, mammalRigGroundTop + 1.2f, 3.0f);
        }
        MammalRigOptions options;
        options.movement.walkSpeed = 4.0f;
        WalkToPosition::Def def = straight();
        def.targetReachedDistance = 1.0f;
        const MammalRig r = walkerRig(def, options);
        run(0.3);
        std::vector<void*>& jumps = listen(r.node, "enterJump");
        std::vector<void*>& landings = listen(r.node, "enterLand");
        walker->navigateTo(c.target);
        // The rig has no animations: what the jump animation does is played
        // here. Its event performs the requested jump, and its end (the
        // neck's track finishing) lets the machine fall.
        const bool arrived = tickUntil(
            [&] {
                if (r.legs->jumpRequested) r.legs->jump();
                if (r.state() == "jump" && !r.legs->jumpRequested && r.body->velocity().y < 0.0f)
                    r.machine->changeState(Symbol("fall"));
                return walker->targetReached();
            },
            12.0);
        EXPECT_TRUE(arrived) << "at " << r.body->position().x << ", " << r.body->position().y << " in " << r.state();
        EXPECT_NEAR(r.body->position().x, c.target.x, 1.5f);
        EXPECT_GT(r.body->position().y, c.target.y);
        EXPECT_FALSE(jumps.empty()) << "it jumped";
        EXPECT_FALSE(landings.empty()) << "and landed";
        clearWorld();
    }
}

// Across a gap on the level's path finder: the path of cell centres is laid
// onto the ground, the points over the gap are dropped and the last ground
// point before it becomes the take-off; there the walker asks for the jump,
// the rig flies over the gap, lands on the far side and walks on to the
// target.
TEST_F(WalkToPositionTest, OnRealLegsItCrossesAGapOnThePathFindersRoute) {
    for (int gap : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "a gap " << gap << " wide");
        // Cells of one unit; the ground's top (rows 0 to 5) lies where the
        // rig stands as built, the rig's root in row 6.
        PathGridWorld world(V4f(-10.05f, mammalRigGroundTop - 5.95f, 40.0f, 16.0f));
        const int gapFrom = 13;
        world.block(0, 0, gapFrom - 1, 5);
        world.block(gapFrom + gap, 0, 39, 5);
        world.build();
        const f32 gapX0 = -10.05f + static_cast<f32>(gapFrom);
        const f32 gapX1 = gapX0 + static_cast<f32>(gap);

        MammalRigOptions options;
        options.movement.walkSpeed = 4.0f;
        WalkToPosition::Def def;
        def.useRouter = false;
        def.targetReachedDistance = 1.0f;
        MammalRig r = buildMammalRig(options);
        r.body->setAllowSleep(false);
        r.node->raiseComponentStage(world.finderOn(r.node));
        walker = attach<WalkToPosition>(r.node, def);
        run(0.3);
        std::vector<void*>& jumps = listen(r.node, "enterJump");
        std::vector<void*>& landings = listen(r.node, "enterLand");
        std::vector<void*>& routed = listen(r.node, "routed");
        const V2f target(gapX1 + 5.0f, 0.0f);
        walker->navigateTo(target);
        ASSERT_TRUE(tickUntil([&] { return !routed.empty(); })) << "the path finder answered";
        ASSERT_TRUE(walker->targetReachable) << "the path finder found the way";
        ASSERT_GT(walker->path.size(), 6u) << "a point per cell";
        // Over the gap no ground, just before it the take-off.
        int takeOffs = 0;
        for (const PathPoint& p : walker->path) {
            const bool over = p.position.x > gapX0 + 0.05f && p.position.x < gapX1 - 0.05f;
            if (over) {
                EXPECT_FALSE(p.enabled) << p.position.x;
                EXPECT_EQ(p.kind, 4) << p.position.x;
            } else {
                EXPECT_TRUE(p.enabled) << p.position.x;
            }
            if (p.kind == 1) {
                ++takeOffs;
                EXPECT_LT(p.position.x, gapX0);
                EXPECT_GT(p.position.x, gapX0 - 1.0f) << "the last ground point before the gap";
            }
        }
        EXPECT_EQ(takeOffs, 1);

        f32 lowest = r.body->position().y;
        const bool arrived = tickUntil(
            [&] {
                if (r.legs->jumpRequested) r.legs->jump();
                if (r.state() == "jump" && !r.legs->jumpRequested && r.body->velocity().y < 0.0f)
                    r.machine->changeState(Symbol("fall"));
                lowest = std::min(lowest, r.body->position().y);
                return walker->targetReached();
            },
            12.0);
        EXPECT_TRUE(arrived) << "at " << r.body->position().x << ", " << r.body->position().y << " in " << r.state();
        EXPECT_GT(lowest, mammalRigGroundTop) << "it never sank into the gap";
        EXPECT_NEAR(r.body->position().x, target.x, 1.5f);
        EXPECT_FALSE(jumps.empty()) << "it jumped";
        EXPECT_FALSE(landings.empty()) << "and landed";
        clearWorld();
    }
}

TEST_F(WalkToPositionTest, PathPointReachedTurnsTheSoftCollisionFilterOff) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    ground(-5.0f, 20.0f, mammalRigGroundTop);
    const MammalRig r = walkerRig();
    std::vector<void*>& reached = listen(r.node, "pathPointReached");
    auto soft = [&] {
        const std::vector<FixedSymbol> tags = r.torso->nodeFilter()->tags();
        return std::find(tags.begin(), tags.end(), FixedSymbol("softcollision")) != tags.end();
    };
    r.legs->setSoftCollisionFilter(true, 5.0f);
    ASSERT_TRUE(soft());
    walker->navigateTo(V2f(5.0f, 0.0f));
    walker->closestDistance = 0.0f;
    walker->nextPathPoint();
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0], walker);
    EXPECT_FALSE(soft());
    EXPECT_GT(walker->closestDistance, 1e30f) << "the stall watch starts again";
}

} // namespace
} // namespace KestraneTest
