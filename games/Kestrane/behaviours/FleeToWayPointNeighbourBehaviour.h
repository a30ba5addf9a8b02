#pragma once
// Flees from the intruder along the way-point graph: from the way point the
// creature is at (its from way point) to the neighbour in its group that
// lies farthest from the intruder, or with preferHeight to the highest one
// while that lies farther from the intruder than the from way point does.
// A neighbour whose route was unreachable, or at which the creature stopped
// short, is remembered and passed over until the creature arrives at a way
// point. A new choice follows every stop (in the next phase 2048), every
// unreachable route, and every researchDelay seconds (never when it is
// negative).
//
//   <FleeToWayPointNeighbourBehaviour state="alarm" group="ledges" researchDelay="0.5" preferHeight="true" />
//
// The Navigate, every way point it keeps (the group's, the from, target and
// visited ones) and its replan task are held by handle: a way point deleted
// under it is passed over as if it had never been there, and a dead from
// way point counts as none, so the nearest one is looked for again. Without
// a WorldView or a Navigate no plan is made.
#include <vector>
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Navigate;
class WayPoint;
} // namespace TUL

namespace TulvarGames {

class FleeToWayPointNeighbourBehaviour : public TUL::IntruderBehaviour {
    TUL_COMPONENT(FleeToWayPointNeighbourBehaviour, TUL::IntruderBehaviour)
public:
    struct Def : TUL::IntruderBehaviour::Def {
        bool visible = true;
        TUL::f32 targetPreviewFactor = 0.0f;
        TUL::Symbol group;
        TUL::f32 researchDelay = 0.5f;
        bool preferHeight = false;
    };

    // Farther than this from its from way point, in x or in y, the creature
    // starts again from the way point nearest to it.
    static constexpr TUL::f32 startBox = 7.0f;

    FleeToWayPointNeighbourBehaviour() : TUL::IntruderBehaviour(&s_componentType) {}

    // Stage 0 forgets the way points and makes the replan task; stage 3
    // collects the group, finds the nearest way point and binds the
    // Navigate (derived types count).
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Switches on, routes without the Router, listens to "stopMoving" and
    // "routed", and plans.
    void enter(void* previousState) override;
    // Switches off, gives the Navigate its saved router setting back, and
    // starts the next time from the last target.
    void leave(void* nextState) override;
    // Phase 2048: a plan asked for by a stop; phase 8192: the debug circles.
    void update(TUL::u32 phase) override;

    // The live way points of the group, appended in the WayPoint pool's order.
    void collectWayPoints();
    // Makes the way point nearest to the creature's pivot the from way point
    // (the earlier one on ties); a change empties the visited list.
    void findNearestWayPoint();
    void plan();
    void onRouted(void*);
    void onStopMoving(void*);

    TUL::Navigate* navigate() const;
    TUL::WayPoint* fromWayPoint() const;
    TUL::WayPoint* targetWayPoint() const;
    // The live way points of the visited list.
    std::vector<TUL::WayPoint*> visitedWayPoints() const;
    TUL::PoolHandle replanTask() const { return m_replanTask; }
    bool replanRequested() const { return m_replanRequested; }
    // The intruder's pivot, led by targetPreviewFactor seconds of its body's
    // velocity (debug drawing only).
    TUL::V2f intruderPreview();

    bool preferHeight = false;
    bool visible = true;
    TUL::f32 targetPreviewFactor = 0.0f;
    TUL::Symbol group;
    TUL::f32 researchDelay = 0.5f;

private:
    bool isVisited(const TUL::WayPoint* point) const;
    void visitTarget();
    void scheduleReplan(TUL::f32 delay);
    void draw();

    TUL::PoolHandle m_navigate;
    TUL::u32 m_navigateType = 0;
    TUL::PoolHandle m_replanTask;
    TUL::PoolHandle m_from;
    TUL::PoolHandle m_target;
    std::vector<TUL::PoolHandle> m_wayPoints;
    std::vector<TUL::PoolHandle> m_visited;
    bool m_replanRequested = false;
};

} // namespace TulvarGames
