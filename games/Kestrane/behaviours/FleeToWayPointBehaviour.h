#pragma once
// Flees from the intruder the creature's WorldView is suspicious of, to the
// way points of a group. Fifteen times a second, while its brain state
// lasts, it projects a point targetDistance away from the creature (along
// the body's own facing with projectToLookDirection, else straight away
// from the intruder) and sends the Navigate to the group's way point nearest
// to it; a way point it cannot reach, or the one it already stands at,
// gives way to that way point's reachable neighbour farthest from the
// intruder. While the Navigate still travels and the intruder has moved no
// more than 2 since the last plan, the route stays.
//
//   <FleeToWayPointBehaviour state="alert" group="hideouts" targetDistance="10" projectToLookDirection="false" />
//
// The WorldView, the way points and the chosen way point are held by
// handle: a way point deleted under the behaviour drops out as if it had
// never been there. Without a WorldView, or without a body while
// projectToLookDirection is set, no plan is made.
#include <vector>
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class WayPoint;
class WorldView;
} // namespace TUL

namespace TulvarGames {

class FleeToWayPointBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(FleeToWayPointBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        bool visible = true;
        bool projectToLookDirection = true;
        TUL::Symbol group;
        TUL::f32 targetDistance = 10.0f;
    };

    // How far the intruder may move before a travelling creature plans again.
    static constexpr TUL::f32 replanDistance = 2.0f;

    FleeToWayPointBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    // Stage 0 clears the plan and the way points; stage 3 binds the
    // WorldView and collects the way points.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;

    // Phase 8: the plan; phase 8192: the debug circles.
    void update(TUL::u32 phase);
    void plan();

    // The live way points of the group, in the WayPoint pool's order.
    void collectWayPoints();
    // The way point nearest to the point (the earlier one on ties); null
    // for a group without live way points.
    TUL::WayPoint* nearestWayPoint(const TUL::V2f& point);
    // The reachable neighbour farthest from the intruder; the way point
    // itself when none is reachable.
    TUL::WayPoint* farthestPassableNeighbour(TUL::WayPoint* from, const TUL::V2f& intruderAt);

    TUL::WorldView* worldView() const;
    TUL::WayPoint* chosenWayPoint() const;

    TUL::Symbol group;
    TUL::f32 targetDistance = 10.0f;
    bool visible = true;
    bool projectToLookDirection = true;
    TUL::V2f lastIntruderPosition{0.0f, 0.0f};
    TUL::V2f projectedPoint{0.0f, 0.0f};

private:
    void draw();

    TUL::PoolHandle m_worldView;
    TUL::PoolHandle m_chosen;
    std::vector<TUL::PoolHandle> m_wayPoints;
};

} // namespace TulvarGames
