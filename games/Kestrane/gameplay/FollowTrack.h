#pragma once
// Drives the body of its node round a closed track: in every fixed step,
// before the physics step, it asks the track's RaceTrack for the nearest
// track point, pulls the body towards it (never further than the distance),
// pushes it towards the end of the current segment at `speed` and corrects
// its velocity towards that direction. The body goes in the order of the
// path's points and from the last point back to the first.
//
//   <Path .../><RaceTrack/>                       (the node "level.track")
//   <Box2dBody/><FollowTrack pathNodeName="level.track" speed="12"/>
//
// The first step after set-up searches the whole track, so a body may start
// anywhere on it; later steps search the race track's window around the
// last segment, which moves only when the nearest segment changes.
// `clockwise`, `orient`, `rotationSpeed` and `rotationInertia` are stored
// and saved for the editor; the motion does not read them.
#include "Kestrane/gameplay/RaceTrack.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
class Path;
}

namespace TulvarGames {

class FollowTrack : public TUL::Component {
    TUL_COMPONENT(FollowTrack, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol pathNodeName;
        TUL::f32 speed = 10.0f;
        TUL::f32 directionalStrength = 0.1f;
        bool clockwise = true;
        bool orient = true;
        TUL::f32 rotationSpeed = 150.0f;
        TUL::f32 rotationInertia = 0.8f;
    };

    FollowTrack() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets the bindings; stage 3 binds the path node, its path
    // and race track, the own body, and makes the placing task.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and destroys the placing task, then the base's release.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // One fixed step (phase 8).
    void update(TUL::u32 phase);

    // The run of the placing task: body and node onto `trackPoint`. Made at
    // stage 3; nothing schedules it.
    void placeOnTrack();

    TUL::V2f lastSpeed() const { return m_lastSpeed; }
    TUL::V2f trackPoint() const { return m_trackPoint; }
    const TrackPosition& lastPosition() const { return m_lastPosition; }
    TUL::PoolHandle placeTask() const { return m_placeTask; }

    TUL::Symbol pathNodeName;
    TUL::f32 speed = 10.0f;
    TUL::f32 directionalStrength = 0.1f;
    bool clockwise = true;
    bool orient = true;
    TUL::f32 rotationSpeed = 150.0f;
    TUL::f32 rotationInertia = 0.8f;

private:
    // Logs once per binding what the component lacks to move its body.
    void reportMissing(const char* what);

    TUL::PoolHandle m_pathNode;
    TUL::PoolHandle m_path;
    TUL::PoolHandle m_raceTrack;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_placeTask;
    TrackPosition m_lastPosition;
    TUL::V2f m_trackPoint{0.0f, 0.0f};
    TUL::V2f m_lastSpeed{0.0f, 0.0f};
    // Until a step has stored its answer the search covers the whole track.
    bool m_searchWhole = true;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
