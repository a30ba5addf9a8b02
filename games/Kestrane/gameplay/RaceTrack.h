#pragma once
// A closed track read from the path on the same node: segment k runs from
// point k to point k + 1, the last one from the last point back to point 0.
// It answers where on the track a world point lies, searching only a window
// of segments around an earlier answer, so a follower that asks every step
// pays the same however long the track is.
//
//   <Path points="..."/><RaceTrack searchDistance="5"/>
//
// Indices wrap both ways, so any window width stays inside the points (a
// window wider than the track visits some segments twice). A track of fewer
// than two points has no segment: the search answers the earlier position
// unchanged.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Path;
}

namespace TulvarGames {

// A place on a closed track: the segment from path point `segment` to the
// next, and the parameter along it, 0 at its first point and 1 at its
// second. Not clamped: below 0 or above 1 when the nearest point of the
// segment is one of its ends.
struct TrackPosition {
    TUL::u32 segment = 0;
    TUL::f32 t = 0.0f;
};

class RaceTrack : public TUL::Component {
    TUL_COMPONENT(RaceTrack, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::u16 searchDistance = 5;
        TUL::u16 startIndex = 0;
        TUL::f32 maxZoomDistance = 100.0f;
    };

    // The parameter along a segment and the distance to it.
    struct SegmentDistance {
        TUL::f32 t = 0.0f;
        TUL::f32 distance = 0.0f;
    };

    RaceTrack() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets the path; stage 2 binds the node's path.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The nearest place on the track to the world point among the segments
    // within the window around last.segment: `searchDistance` segments on
    // either side, or half the point count with fullSearch. Of equally near
    // segments the first visited wins.
    TrackPosition findNearestSegment(const TUL::V2f& worldPoint, const TrackPosition& last, bool fullSearch);
    // The world point at the position's parameter along its segment (on the
    // segment's line beyond its ends for t outside 0..1).
    TUL::V2f pointOnSegment(const TrackPosition& position);
    // Point `startIndex` in world units (wrapping past the last point).
    TUL::V2f startPosition();
    TUL::u32 pointCount() const;

    // t of p's foot on a..b, unclamped, and p's distance to the segment. A
    // segment of length 0 counts as its first point (t 0).
    static SegmentDistance segmentDistance(const TUL::V2f& p, const TUL::V2f& a, const TUL::V2f& b);

    // The bound path while it lives, else null.
    TUL::Path* path() const;
    static RaceTrack* fromHandle(TUL::PoolHandle handle);

    TUL::u16 searchDistance = 5;
    TUL::u16 startIndex = 0;
    // Stored and saved; nothing reads it.
    TUL::f32 maxZoomDistance = 100.0f;

private:
    TUL::PoolHandle m_path;
};

} // namespace TulvarGames
