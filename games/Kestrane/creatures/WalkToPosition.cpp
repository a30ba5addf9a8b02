/*
 * Makes a walking creature follow a navigated path over real ground and jump where that ground
 * breaks off. When Navigate has computed a path, shapePath drops its points onto the terrain,
 * switches off those that are no use and marks the take-offs. In each step watchAndRecover looks
 * for stalls and failed jumps first, then Navigate steers through the overridden virtual steps,
 * and then update starts a pending jump or probes beyond an obstacle. The flags jumping,
 * jumpPending and replanRequested carry a jump's state from one step to the next. Without its
 * movement, body and ground pilot the component only navigates.
 */
#include "Kestrane/creatures/WalkToPosition.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "Kestrane/creatures/TerrainRaycaster.h"
#include "components/ai/PilotGround.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(WalkToPosition, UpdatePhase::FixedMotion | UpdatePhase::DebugDraw)

namespace {

constexpr f32 walkPi = 3.14159265f;
constexpr f32 walkDegrees = 57.295776f;

f32 walkNow() { return MotionClock::engine().currentTime(); }

f32 walkLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

f32 walkClampUnit(f32 x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

} // namespace

// Each setting is registered twice under one name and default, for the Def and for the live
// component. A new setting also needs its line in readDef and in writeDef, or it is lost when a
// definition is read or written.
void WalkToPosition::registerProperties() {
    using W = WalkToPosition;
    const PropertyRegistrar<Def> defs{"WalkToPosition::Def"};
    defs.field<f32>(ValueType::F32, "optimalJumpAngle", "", &Def::optimalJumpAngle, 70.0f);
    defs.field<f32>(ValueType::F32, "routeLostTimeout", "", &Def::routeLostTimeout, 0.6f);
    defs.field<f32>(ValueType::F32, "attemptJumpTimeout", "", &Def::attemptJumpTimeout, 0.1f);
    defs.field<f32>(ValueType::F32, "pointReachedY", "", &Def::pointReachedY, 5.0f);
    defs.field<f32>(ValueType::F32, "jumpDistanceYFactor", "", &Def::jumpDistanceYFactor, 0.5f);
    defs.field<f32>(ValueType::F32, "apexMaxHeight", "", &Def::apexMaxHeight, 20.0f);
    defs.field<f32>(ValueType::F32, "minJumpVectorLength", "", &Def::minJumpVectorLength, 0.0f);
    defs.field<bool>(ValueType::Bool, "ignoreDownJumps", "", &Def::ignoreDownJumps, false);
    defs.field<f32>(ValueType::F32, "routeDownCastFactor", "", &Def::routeDownCastFactor, 3.0f);
    defs.field<f32>(ValueType::F32, "routeUpCastFactor", "", &Def::routeUpCastFactor, 1.0f);
    defs.field<bool>(ValueType::Bool, "onlyVerticalCasts", "", &Def::onlyVerticalCasts, true);
    defs.field<V2f>(ValueType::Vec2f, "apexFactorRange", "", &Def::apexFactorRange, V2f(0.1f, 0.9f));
    defs.field<V2f>(ValueType::Vec2f, "upFactorRange", "", &Def::upFactorRange, V2f(1.0f, 0.25f));

    const PropertyRegistrar<W> own{"WalkToPosition"};
    own.field<f32>(ValueType::F32, "optimalJumpAngle", "", &W::optimalJumpAngle, 70.0f);
    own.field<f32>(ValueType::F32, "routeLostTimeout", "", &W::routeLostTimeout, 0.6f);
    own.field<f32>(ValueType::F32, "attemptJumpTimeout", "", &W::attemptJumpTimeout, 0.1f);
    own.field<f32>(ValueType::F32, "pointReachedY", "", &W::pointReachedY, 5.0f);
    own.field<f32>(ValueType::F32, "jumpDistanceYFactor", "", &W::jumpDistanceYFactor, 0.5f);
    own.field<f32>(ValueType::F32, "apexMaxHeight", "", &W::apexMaxHeight, 20.0f);
    own.field<f32>(ValueType::F32, "minJumpVectorLength", "", &W::minJumpVectorLength, 0.0f);
    own.field<bool>(ValueType::Bool, "ignoreDownJumps", "", &W::ignoreDownJumps, false);
    own.field<f32>(ValueType::F32, "routeDownCastFactor", "", &W::routeDownCastFactor, 3.0f);
    own.field<f32>(ValueType::F32, "routeUpCastFactor", "", &W::routeUpCastFactor, 1.0f);
    own.field<bool>(ValueType::Bool, "onlyVerticalCasts", "", &W::onlyVerticalCasts, true);
    own.field<V2f>(ValueType::Vec2f, "apexFactorRange", "", &W::apexFactorRange, V2f(0.1f, 0.9f));
    own.field<V2f>(ValueType::Vec2f, "upFactorRange", "", &W::upFactorRange, V2f(1.0f, 0.25f));
}

void WalkToPosition::onInitStage(const Component::Def* def, u32 stage) {
    Navigate::onInitStage(def, stage);
    if (stage == 0) {
        replanRequested = jumping = jumpPending = false;
        lastOffset = V2f(0.0f, 0.0f);
        // A pool slot used again keeps its vector.
        castSegments.clear();
        m_movement = m_body = m_groundPilot = PoolHandle();
        m_lackReported = false;
    } else if (stage == 2) {
        if (!m_node) return;
        m_movement = siblingHandle<MammalMovement>(m_node);
        m_body = siblingHandle<Box2dBody>(m_node);
        m_groundPilot = siblingHandle<PilotGround>(m_node);
        // The ground pilot is the one the jumps go through, so it is the one
        // Navigate steers and switches too.
        if (const PilotGround* ground = groundPilot()) bindPilot(ground);
        siblingsReady();
    } else if (stage == 4) {
        // As if a point had just been left: the stall watch starts now.
        closestDistance = FLT_MAX;
        closestTime = walkNow();
    }
}

void WalkToPosition::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base must not reinitialise yet: stage 1 runs at the end of this method, after the
    // walking values are in place.
    Navigate::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    optimalJumpAngle = own->optimalJumpAngle;
    routeLostTimeout = own->routeLostTimeout;
    attemptJumpTimeout = own->attemptJumpTimeout;
    pointReachedY = own->pointReachedY;
    jumpDistanceYFactor = own->jumpDistanceYFactor;
    apexMaxHeight = own->apexMaxHeight;
    minJumpVectorLength = own->minJumpVectorLength;
    ignoreDownJumps = own->ignoreDownJumps;
    routeDownCastFactor = own->routeDownCastFactor;
    routeUpCastFactor = own->routeUpCastFactor;
    onlyVerticalCasts = own->onlyVerticalCasts;
    apexFactorRange = own->apexFactorRange;
    upFactorRange = own->upFactorRange;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void WalkToPosition::writeDef(Component::Def* def) const {
    if (!def) return;
    Navigate::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->optimalJumpAngle = optimalJumpAngle;
    own->routeLostTimeout = routeLostTimeout;
    own->attemptJumpTimeout = attemptJumpTimeout;
    own->pointReachedY = pointReachedY;
    own->jumpDistanceYFactor = jumpDistanceYFactor;
    own->apexMaxHeight = apexMaxHeight;
    own->minJumpVectorLength = minJumpVectorLength;
    own->ignoreDownJumps = ignoreDownJumps;
    own->routeDownCastFactor = routeDownCastFactor;
    own->routeUpCastFactor = routeUpCastFactor;
    own->onlyVerticalCasts = onlyVerticalCasts;
    own->apexFactorRange = apexFactorRange;
    own->upFactorRange = upFactorRange;
}

Component::Def* WalkToPosition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WalkToPosition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

MammalMovement* WalkToPosition::movement() const { return Actions::liveComponent<MammalMovement>(m_movement); }
Box2dBody* WalkToPosition::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
PilotGround* WalkToPosition::groundPilot() const { return Actions::liveComponent<PilotGround>(m_groundPilot); }

// Called at every step, so the lack is logged only once until stage 0 clears the flag. The handles
// are bound at stage 2 alone, which means that a sibling destroyed later stays missing until then.
bool WalkToPosition::siblingsReady() {
    const bool legs = movement() != nullptr;
    const bool own = body() != nullptr;
    const bool ground = groundPilot() != nullptr;
    if (legs && own && ground) return true;
    if (!m_lackReported && m_node)
        TUL_LOG_ERROR("WalkToPosition on %s: no %s; it only navigates", m_node->fullName().c_str(),
                      missingSiblings({{legs, "MammalMovement"}, {own, "Box2dBody"}, {ground, "PilotGround"}})
                          .c_str());
    m_lackReported = true;
    return false;
}

// Degrees from -90 to 90, negative for a target below: (3, 3) gives 45, (3, -3) gives -45 and (0,
// 4) gives 90. Left and right give the same angle, since only the size of x counts.
f32 WalkToPosition::elevationAngle(V2f v) {
    const f32 sign = v.y > 0.0f ? 1.0f : (v.y < 0.0f ? -1.0f : 0.0f);
    return std::acos(std::fabs(v.x) / walkLength(v)) * walkDegrees * sign;
}

// ---- Path shaping ---------------------------------------------------------------

void WalkToPosition::computePath() {
    Navigate::computePath();
    // These flags speak of points of the old path and would misfire on the new one. jumping is
    // left alone, because a jump in flight goes on whatever the path.
    replanRequested = false;
    jumpPending = false;
    jumpStart = jumpAim = V2f(0.0f, 0.0f);
    shapePath();
}

// Sets each point's kind: 0 plain, 1 take-off, 2 a take-off passed over for one further back, 3
// ground too steep to walk on, 4 no ground, 5 the same ground as the point before. Kinds 2 to 5 go
// with a disabled point, except that the last point of the path stays enabled.
void WalkToPosition::shapePath() {
    castSegments.clear();
    if (path.empty() || !siblingsReady()) return;
    MammalMovement& legs = *movement();
    std::vector<i16> groups;
    legs.collectIgnoredGroups(groups);

    const bool onGround = legs.nearGround();
    auto first = path.begin();
    // In the air the first point is no place to jump from, so it is disabled and the next walkable
    // point is treated as lying beyond a gap.
    first->enabled = onGround;
    first->kind = onGround ? 0 : 4;

    V2f prev = first->position;
    V2f lastPoint(FLT_MAX, FLT_MAX);
    V2f lastNormal(0.0f, 0.0f);
    f32 lastDistance = FLT_MAX;
    bool prevWalkable = onGround;
    auto anchor = first;

    for (auto it = std::next(first); it != path.end(); ++it) {
        const bool last = std::next(it) == path.end();
        const V2f p = it->position;
        V2f dir(0.0f, -1.0f);
        // With the default factors a vertical ray starts 5 above the point and is 15 long: a point
        // at y 20 is cast from 25 down to 10.
        f32 back = 5.0f * routeUpCastFactor;
        const V2f s = p - prev;
        // A segment of no length has no across: its point is cast down.
        if (!onlyVerticalCasts && (s.x != 0.0f || s.y != 0.0f)) {
            // The perpendicular of the segment that points downwards, whichever way the path runs.
            // For a segment straight up it is level, and the ray then starts only a little before
            // the point: for (0, 4) and a factor of 3 it goes along (1, 0) from 1.5 before the
            // point to 13.5 beyond.
            dir = s.x >= 0.0f ? V2f(s.y, -s.x) : V2f(-s.y, s.x);
            dir = dir / walkLength(dir);
            if (std::fabs(dir.y) < 0.01f) back = 0.5f * routeDownCastFactor;
        }
        const V2f start = p - dir * back;
        const V2f end = start + dir * (5.0f * routeDownCastFactor);
        castSegments.push_back(CastSegment{start, end});
        // Keeps the point as navigated, not as moved onto the ground below, so that the next ray's
        // direction follows the planned path.
        prev = p;

        TerrainHit hit;
        TerrainRaycaster ray(&hit, legs.torsoMain(), groups, legs.minObstacleMass);
        ray.cast(start, end);
        bool duplicate = false;
        if (hit.hit) {
            it->position = hit.point;
            duplicate = std::fabs(hit.point.x - lastPoint.x) <= 0.01f && std::fabs(hit.point.y - lastPoint.y) <= 0.01f;
            // The end of the leg stays, whatever its ground.
            if (duplicate && !last) {
                it->enabled = false;
                it->kind = 5;
            }
        }
        const bool walkable = hit.hit && legs.isWalkableNormal(hit.normal);
        if (!walkable) {
            lastPoint = hit.hit ? hit.point : V2f(0.0f, 0.0f);
            lastNormal = hit.hit ? hit.normal : V2f(0.0f, 0.0f);
            lastDistance = hit.hit ? hit.distance : FLT_MAX;
            if (!last) {
                it->enabled = false;
                it->kind = hit.hit ? 3 : 4;
                prevWalkable = false;
                continue;
            }
            // The end of the path stays enabled even on bad ground or none, so it still gets a
            // take-off: the creature tries to jump there.
            chooseTakeOff(it, anchor);
            break;
        }

        // Decides whether the creature can walk here from the previous ground. A break after an
        // unwalkable point is certain; otherwise both hits are taken as straight slopes and the
        // place where these meet is looked at.
        bool continuous = false;
        if (!prevWalkable) {
            continuous = false;
        } else if (duplicate || lastDistance == FLT_MAX) {
            continuous = true;
        } else {
            const V2f n = hit.normal;
            const V2f q = hit.point;
            const V2f m = lastNormal;
            const V2f r = lastPoint;
            const f32 c = m.x * n.y - m.y * n.x;
            // Parallel slopes never cross, so their normals are compared instead: the same
            // direction gives a difference of 0 and counts as continuous, opposite directions give
            // half a turn and count as a break.
            if (c == 0.0f) {
                const f32 twoPi = 2.0f * walkPi;
                f32 delta = std::fmod(std::atan2(n.y, n.x) - std::atan2(m.y, m.x), twoPi);
                if (delta > walkPi)
                    delta -= twoPi;
                else if (delta < -walkPi)
                    delta += twoPi;
                continuous = std::fabs(delta) < 5.0f * 0.017453292f;
            } else {
                const V2f qr = q - r;
                // The x where the two slopes cross; between the two hits it is a bend that can be
                // walked. From flat ground at (0, 0) to a hit at (4, 2) with normal (-0.6, 0.8), c
                // is 0.6 and x is 0.8 / 0.6 = 1.33, so the ground is continuous. With the hit at
                // (4, 5) x is -2.67, outside 0 to 4, and a jump is needed.
                const f32 x = r.x + m.y * (-(qr.x * n.x + qr.y * n.y) / c);
                continuous = std::min(r.x, q.x) <= x && x <= std::max(r.x, q.x);
            }
        }
        lastPoint = hit.point;
        lastNormal = hit.normal;
        lastDistance = hit.distance;
        prevWalkable = true;
        if (!continuous) chooseTakeOff(it, anchor);
    }
}

// Walks back from the landing to find the point whose view of it comes nearest to
// optimalJumpAngle, going on only while the candidate is too steep and the next one is better. For
// a landing at (10, 10) and 70 degrees, (9, 0) sees it at 84.3 and (6, 0) at 68.2. The second
// wins, (9, 0) becomes kind 2, and the search ends because 68.2 is no longer above 70.
void WalkToPosition::chooseTakeOff(PointList::iterator landing, PointList::iterator& anchor) {
    auto candidate = landing;
    f32 candidateDiff = FLT_MAX;
    f32 candidateElevation = FLT_MAX;
    auto it = landing;
    while (it != anchor && it != path.begin()) {
        --it;
        if (it->enabled) {
            const f32 e = elevationAngle(landing->position - it->position);
            const f32 d = std::fabs(optimalJumpAngle - e);
            if (!(candidateDiff > d && candidateElevation > optimalJumpAngle)) break;
            if (candidate != landing) {
                candidate->enabled = false;
                candidate->kind = 2;
            }
            candidate = it;
            candidateDiff = d;
            candidateElevation = e;
        }
    }
    // If no enabled point was found, the candidate is still the landing, which then becomes a
    // take-off itself.
    candidate->kind = 1;
    // Later searches go back no further than this landing, so they can't disable points before a
    // jump already planned. The landing itself may serve as the next take-off.
    anchor = landing;
}

// ---- Navigate's virtual steps -----------------------------------------------------

Navigate::PointList::iterator WalkToPosition::nextPathPoint() {
    // Must be read before Navigate moves on: the point being left is the take-off, and the one
    // after it becomes the jump's target.
    jumpPending = currentPathPoint != path.end() && currentPathPoint->kind == 1;
    closestDistance = FLT_MAX;
    closestTime = walkNow();
    if (m_node) EventManager::instance().send(m_node, "pathPointReached", this);
    return Navigate::nextPathPoint();
}

void WalkToPosition::steer(const V2f& offset) {
    Navigate::steer(offset);
    // update uses this to test whether the creature has arrived at the last point.
    lastOffset = offset;
}

bool WalkToPosition::isLastEnabled(PointList::iterator point) const {
    if (point == path.end()) return false;
    for (auto it = std::next(point); it != path.end(); ++it)
        if (it->enabled) return false;
    return true;
}

bool WalkToPosition::isPointReached(const V2f& offset) {
    // The last enabled point is measured as a circle with the target's own distance. Points on the
    // way use a box, so that height may be judged by a tolerance of its own.
    if (isLastEnabled(currentPathPoint)) return walkLength(offset) < targetReachedDistance();
    return std::fabs(offset.x) < pointReachedDistance && std::fabs(offset.y) < pointReachedY;
}

V2f WalkToPosition::position() {
    V2f at = Navigate::position();
    // Path points lie on the ground, so distances to them are taken from the movement's ground
    // position where there is one.
    if (const MammalMovement* legs = movement()) legs->groundPosition(at);
    return at;
}

// ---- The step ------------------------------------------------------------------

void WalkToPosition::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw && visible) {
        draw();
        return;
    }
    if (!siblingsReady()) {
        Navigate::update(phase);
        return;
    }
    MammalMovement& legs = *movement();
    if (!watchAndRecover()) return;

    Navigate::update(phase);
    if (currentRoutePoint == route.end() || !targetReachable) return;

    bool justLanded = false;
    if (jumping) {
        // No new decision is made in flight. The pilot's flag going false is what tells this
        // component that the jump is over.
        if (groundPilot()->isJumping) return;
        jumping = false;
        jumpPending = false;
        justLanded = true;
    } else if (jumpPending) {
        // On failure jumpPending stays set, and that is how watchAndRecover knows in the next step
        // to look for a nearer take-off.
        if (currentPathPoint != path.end() && !attemptJump(currentPathPoint->position, true, false))
            replanRequested = true;
        return;
    }

    if (legs.hasObstacleAhead()) {
        probeBeyondObstacle(legs, *body());
    } else if (isLastEnabled(currentPathPoint) && isPointReached(lastOffset)) {
        if (justLanded)
            replanRequested = true;
        else if (!attemptJump(currentPathPoint->position, true, true))
            replanRequested = true;
    }
}

// Returns false when the rest of the step must be left out. It runs before Navigate so that a
// changed path point is in place before steering starts again.
bool WalkToPosition::watchAndRecover() {
    if (currentRoutePoint != route.end() && targetReachable && currentPathPoint != path.end()) {
        const f32 now = walkNow();
        const V2f here = position();
        const f32 d = walkLength(here - currentPathPoint->position);
        // Only coming closer than ever before counts as progress, so pacing to and fro before a
        // point is a stall too.
        if (d < closestDistance) {
            closestDistance = d;
            closestTime = now;
        }
        const f32 stalled = now - closestTime;
        // With the default times, a stall of more than 0.1 asks to drop through the platform if
        // the point is lower, or else prepares a jump. Beyond 0.6 the way to the target is planned
        // anew.
        if (stalled > attemptJumpTimeout) {
            if (here.y > currentPathPoint->position.y) {
                if (m_node) EventManager::instance().send(m_node, "needPermeability", this);
            } else {
                jumpPending = true;
            }
        }
        if (stalled > routeLostTimeout) navigateTo(target());
    }

    if (!replanRequested || !targetReachable) return true;
    // Without a pending jump the request costs this one step and is then dropped.
    if (!jumpPending) {
        replanRequested = false;
        return false;
    }
    // The take-off before the point that could not be jumped to, and the
    // point after it: a jumped-over point there is a nearer take-off.
    auto takeOff = path.begin();
    for (auto it = currentPathPoint; it != path.begin();) {
        --it;
        if (it->enabled) {
            takeOff = it;
            break;
        }
    }
    auto nearer = takeOff == path.end() ? path.end() : std::next(takeOff);
    // In the example at chooseTakeOff, a failed jump from (6, 0) brings (9, 0) back as the
    // take-off. jumpPending is cleared because the creature has to walk there first; reaching that
    // point sets it again.
    if (nearer != path.end() && nearer->kind == 2) {
        takeOff->kind = 0;
        nearer->enabled = true;
        nearer->kind = 1;
        currentPathPoint = nearer;
        jumpPending = false;
        replanRequested = false;
    } else {
        // No nearer take-off is left: the creature stops and the target counts as out of reach.
        steer(V2f(0.0f, 0.0f));
        targetReachable = false;
    }
    return false;
}

// Places the top of the arc between the start and the target, nearer the target the higher that
// lies, and at least halfway. With the defaults and a start at (0, 0), a level target (10, 0)
// gives (5, 5). For (10, 10) h is 0.75 and f 0.7, o is 0.5 and u 0.625, which gives (7, 13.125).
V2f WalkToPosition::jumpApex(V2f target) const {
    const V2f from = m_node ? m_node->position() : V2f(0.0f, 0.0f);
    const V2f d = target - from;
    // An apexMaxHeight of 0 would divide by zero, so both shares are then taken as 1.
    const f32 h = apexMaxHeight == 0.0f ? 1.0f : walkClampUnit((d.y + apexMaxHeight) / (2.0f * apexMaxHeight));
    const f32 o = apexMaxHeight == 0.0f ? 1.0f : walkClampUnit(std::fabs(d.y) / apexMaxHeight);
    const f32 f = std::max(0.5f, apexFactorRange.x + (apexFactorRange.y - apexFactorRange.x) * h);
    const f32 u = upFactorRange.x + (upFactorRange.y - upFactorRange.x) * o;
    return V2f(from.x + f * d.x, std::max(from.y, target.y) + std::fabs(d.x) * jumpDistanceYFactor * u);
}

V2f WalkToPosition::standingOffset(const MammalMovement& legs, V2f point) const {
    const V2f from = m_node ? m_node->position() : V2f(0.0f, 0.0f);
    // The movement plans the flight of the root body, while a path point
    // lies on the ground. Taken as it is, the ground beyond a gap lies a
    // body's height below the root: the jump counted as one downwards, flew
    // at 0.3 rad, and the rig hit the far edge and fell in. So the root is
    // aimed as high above the point as it stands above the ground under its
    // wheels now; in the air there is no such ground and the point is taken
    // as it is.
    f32 ground = 0.0f;
    int standing = 0;
    for (const GroundProbe& probe : legs.probes)
        if (probe.valid) {
            ground += probe.hit.point.y;
            ++standing;
        }
    if (standing == 0) return point - from;
    // With the root at y 3, the wheels on ground at 1 and a point at 1, the offset's height is 0
    // instead of -2, so the jump counts as level.
    return V2f(point.x - from.x, point.y - ground / static_cast<f32>(standing));
}

bool WalkToPosition::attemptJump(V2f target, bool checkUp, bool checkDown) {
    MammalMovement* legs = movement();
    PilotGround* ground = groundPilot();
    if (!legs || !ground || !m_node) return false;
    const V2f from = m_node->position();
    const V2f d = standingOffset(*legs, target);
    target = from + d;
    V2f velocity(0.0f, 0.0f);
    bool found = false;
    if (elevationAngle(d) < 0.0f) {
        // Reported as success although nothing starts, so that the caller does not ask for another
        // plan.
        if (ignoreDownJumps) return true;
        auto tryAngle = [&](f32 angle) {
            return checkDown ? legs->checkedJumpVelocityTo(target, velocity, angle)
                             : legs->jumpVelocityTo(target, velocity, angle);
        };
        // A flat shot is tried first, then 45 degrees. To the left the angles are mirrored as pi
        // minus the angle, so 0.785 becomes 2.356.
        found = tryAngle(d.x > 0.0f ? 0.3f : walkPi - 0.3f);
        if (!found) found = tryAngle(d.x > 0.0f ? 0.7853982f : 2.3561945f);
        jumpAim = target;
    } else {
        // A level or rising jump is aimed at the top of its arc, not at the landing, so that the
        // creature comes down onto the point from above.
        const V2f apex = jumpApex(target);
        const f32 angle = legs->apexJumpAngle(apex);
        found = checkUp ? legs->checkedJumpVelocityTo(apex, velocity, angle)
                        : legs->jumpVelocityTo(apex, velocity, angle);
        jumpAim = apex;
    }
    // Recorded for failed attempts too, since draw shows start and aim while a replan is
    // requested.
    jumpStart = from;
    if (!found) return false;
    // A jump too short to be worth making is not passed to the pilot but still counts as begun. If
    // the pilot isn't jumping, the next step takes it as landed and walking goes on.
    if (walkLength(velocity) > minJumpVectorLength) {
        ground->requestedJump = velocity;
        ground->isJumping = true;
    }
    jumping = true;
    return true;
}

// Looks for a landing behind the obstacle by casting down at up to 11 places, one unit apart, away
// from the body. With the body at x 4 and the obstacle at 6, these are 6 to 16. The first walkable
// hit that a checked jump can reach is taken.
void WalkToPosition::probeBeyondObstacle(MammalMovement& legs, Box2dBody& own) {
    if (currentPathPoint == path.end()) return;
    const f32 g = legs.preview.hit.point.x;
    const f32 bx = own.position().x;
    const f32 pointX = currentPathPoint->position.x;
    // The current point lies between the body and the obstacle, so walking gets there first and no
    // jump is needed.
    if (std::min(g, bx) <= pointX && pointX <= std::max(g, bx)) return;
    const f32 step = g > bx ? 1.0f : (g < bx ? -1.0f : 0.0f);
    const f32 scale = own.b2body() ? own.b2body()->GetGravityScale() : own.gravityScale();
    // The height of the movement's highest jump; without gravity it is not
    // finite, and such casts never reach the world.
    const f32 height = std::fabs(legs.jumpVelocity * legs.jumpVelocity / (2.0f * Box2dManager::gravity().y * scale));
    std::vector<i16> groups;
    legs.collectIgnoredGroups(groups);
    const bool drawn = Tulvar::instance().debugStageActive();
    // The probes are counted, not stepped along a float: far from the
    // origin x + 1 rounds back to x, and the probe would never end.
    for (int i = 0; i <= 10; ++i) {
        const f32 x = g + static_cast<f32>(i) * step;
        const V2f at = own.position();
        const V2f from(x, at.y + 0.7f * height);
        const V2f to(x, at.y - height);
        TerrainHit hit;
        TerrainRaycaster ray(&hit, legs.torsoMain(), groups, legs.minObstacleMass);
        if (drawn) drawLine(from, to, color4f(0.0f, 0.0f, 0.8f, 0.7f));
        if (ray.cast(from, to) && legs.isWalkableNormal(hit.normal) && attemptJump(hit.point, true, true)) return;
        // No step to take when the preview point and the body share their x:
        // one cast, then the probe gives up.
        if (step == 0.0f) break;
    }
    steer(V2f(0.0f, 0.0f));
    replanRequested = true;
}

// ---- Debug drawing ---------------------------------------------------------------

void WalkToPosition::draw() {
    Navigate::update(UpdatePhase::DebugDraw);
    auto circle = [](V2f at, color4f colour, f32 radius) {
        drawCircle(at, colour, false, V2f(0.0f, 0.0f), 52, radius, 7.0f);
    };
    // After a failed jump: red for the point aimed for, blue for where the jump began and yellow
    // for its aim.
    if (replanRequested) {
        if (currentPathPoint != path.end()) circle(currentPathPoint->position, color4f(1.0f, 0.0f, 0.0f, 1.0f), 2.5f);
        circle(jumpStart, color4f(0.0f, 0.0f, 1.0f, 1.0f), 1.5f);
        circle(jumpAim, color4f(1.0f, 1.0f, 0.0f, 1.0f), 1.5f);
    }
    if (currentRoutePoint != route.end() && targetReachable) {
        // Take-offs are red and other enabled points green; repeated ground is grey and
        // passed-over take-offs are cyan. Disabled points without walkable ground are not drawn.
        for (const PathPoint& point : path) {
            if (point.enabled)
                circle(point.position,
                       point.kind == 1 ? color4f(1.0f, 0.0f, 0.0f, 1.0f) : color4f(0.0f, 1.0f, 0.0f, 1.0f), 1.0f);
            else if (point.kind == 5)
                circle(point.position, color4f(0.5f, 0.5f, 0.5f, 1.0f), 0.9f);
            else if (point.kind == 2)
                circle(point.position, color4f(0.0f, 1.0f, 1.0f, 1.0f), 0.9f);
        }
    }
    for (const CastSegment& cast : castSegments) drawLine(cast.start, cast.end, color4f(1.0f, 1.0f, 1.0f, 1.0f));
}

} // namespace TulvarGames
