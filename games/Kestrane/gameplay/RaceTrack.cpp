/*
 * Does the geometry of a closed track in the local space of the path's node: world points are
 * converted on the way in and results on the way out. findNearestSegment measures a window of
 * segments with segmentDistance and returns the best as a TrackPosition, which pointOnSegment
 * turns back into a world point. The caller keeps that position and passes it in again as the next
 * window's centre. The track stores nothing about its followers, so several can share it.
 */
#include "Kestrane/gameplay/RaceTrack.h"

#include <cfloat>
#include <cmath>

#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(RaceTrack, UpdatePhase::None)

namespace {

// i modulo n in 0..n-1, for negative i too.
u32 raceTrackWrapIndex(i64 i, u32 n) {
    // The % operator keeps the sign of i, hence the second step: for i = -2 and n = 10 it gives
    // -2, then 8, then 8. For i = 12 it gives 2, 12 and 2. n must not be 0; both callers return
    // early for fewer than two points.
    const i64 m = static_cast<i64>(n);
    return static_cast<u32>(((i % m) + m) % m);
}

} // namespace

void RaceTrack::registerProperties() {
    const PropertyRegistrar<Def> defs{"RaceTrack::Def"};
    defs.field<u16>(ValueType::U16, "searchDistance", "", &Def::searchDistance, 5);
    defs.field<u16>(ValueType::U16, "startIndex", "", &Def::startIndex, 0);
    defs.field<f32>(ValueType::F32, "maxZoomDistance", "", &Def::maxZoomDistance, 100.0f);
    const PropertyRegistrar<RaceTrack> own{"RaceTrack"};
    own.field<u16>(ValueType::U16, "searchDistance", "", &RaceTrack::searchDistance, 5);
    own.field<u16>(ValueType::U16, "startIndex", "", &RaceTrack::startIndex, 0);
    own.field<f32>(ValueType::F32, "maxZoomDistance", "", &RaceTrack::maxZoomDistance, 100.0f);
}

RaceTrack* RaceTrack::fromHandle(PoolHandle handle) {
    return Actions::liveComponent<RaceTrack>(handle);
}

void RaceTrack::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_path = PoolHandle();
    } else if (stage == 2) {
        const Path* own = m_node ? m_node->getComponent<Path>() : nullptr;
        m_path = own ? own->handle() : PoolHandle();
    }
}

void RaceTrack::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    searchDistance = def->searchDistance;
    startIndex = def->startIndex;
    maxZoomDistance = def->maxZoomDistance;
    // Stage 1 leaves m_path alone, so new values do not unbind the path.
    if (reinit) onInitStage(nullptr, 1);
}

void RaceTrack::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->searchDistance = searchDistance;
    def->startIndex = startIndex;
    def->maxZoomDistance = maxZoomDistance;
}

Component::Def* RaceTrack::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RaceTrack::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Path* RaceTrack::path() const { return Path::fromHandle(m_path); }

u32 RaceTrack::pointCount() const {
    const Path* p = path();
    return p ? static_cast<u32>(p->points.size()) : 0u;
}

RaceTrack::SegmentDistance RaceTrack::segmentDistance(const V2f& p, const V2f& a, const V2f& b) {
    const V2f d = b - a;
    const f32 lengthSquared = d.x * d.x + d.y * d.y;
    SegmentDistance out;
    // A segment of no length would divide by 0: its only point is a.
    out.t = lengthSquared > 0.0f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared : 0.0f;
    V2f nearest;
    // The distance is measured to the clamped point while t stays as computed. For a = (0,0), b =
    // (10,0) and p = (13,4), t is 130 / 100 = 1.3, the nearest point is b and the distance is 5.
    if (out.t < 0.0f)
        nearest = a;
    else if (out.t > 1.0f)
        nearest = b;
    else
        nearest = V2f(a.x + out.t * d.x, a.y + out.t * d.y);
    out.distance = std::sqrt((nearest.x - p.x) * (nearest.x - p.x) + (nearest.y - p.y) * (nearest.y - p.y));
    return out;
}

TrackPosition RaceTrack::findNearestSegment(const V2f& worldPoint, const TrackPosition& last, bool fullSearch) {
    const Path* p = path();
    const u32 n = pointCount();
    if (!p || n < 2 || !m_node) return last;
    // The window covers 2w + 1 segments. A full search of 9 points has w = 4 and visits each
    // segment once; with 10 points w = 5 makes 11 visits, one of them a repeat that cannot change
    // the answer.
    const i64 w = fullSearch ? static_cast<i64>(n / 2) : static_cast<i64>(searchDistance);
    const V2f local = m_node->worldToLocal(worldPoint);
    // Signed, because the window may start below 0: segment 1 with w = 5 starts at -4, which is
    // segment 16 of 20.
    const i64 centre = static_cast<i64>(last.segment);
    f32 best = FLT_MAX;
    // Stays the answer if no distance compares below FLT_MAX, as with a NaN point.
    TrackPosition answer = last;
    for (i64 i = centre - w; i <= centre + w; ++i) {
        const u32 k = raceTrackWrapIndex(i, n);
        const u32 k2 = raceTrackWrapIndex(i + 1, n);
        const SegmentDistance s = segmentDistance(local, p->points[k], p->points[k2]);
        // Beyond an outer corner two neighbours share the same nearest point. The strict
        // comparison keeps the earlier one, with t above 1.
        if (s.distance < best) {
            best = s.distance;
            answer.segment = k;
            answer.t = s.t;
        }
    }
    return answer;
}

V2f RaceTrack::pointOnSegment(const TrackPosition& position) {
    const Path* p = path();
    const u32 n = pointCount();
    if (!p || !m_node) return m_node ? m_node->localToWorld(V2f(0.0f, 0.0f)) : V2f(0.0f, 0.0f);
    if (n < 2) return m_node->localToWorld(p->pointAt(0));
    // Wrapping also keeps a position inside the points if it was found while the path had more of
    // them.
    const V2f a = p->points[raceTrackWrapIndex(position.segment, n)];
    const V2f b = p->points[raceTrackWrapIndex(static_cast<i64>(position.segment) + 1, n)];
    return m_node->localToWorld(V2f(a.x + (b.x - a.x) * position.t, a.y + (b.y - a.y) * position.t));
}

V2f RaceTrack::startPosition() {
    const Path* p = path();
    if (!m_node) return V2f(0.0f, 0.0f);
    return m_node->localToWorld(p ? p->pointAt(static_cast<i32>(startIndex)) : V2f(0.0f, 0.0f));
}

} // namespace TulvarGames
