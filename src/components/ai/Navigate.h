#pragma once
// Moves a creature's node to a target point: plans a route (the straight
// pair of its position and the target, or a way-point route from the
// node's Router), walks it segment by segment, gets each segment's points
// from the node's Pathfinder or takes the segment as a straight line, and
// steers the node's pilot toward the current point. It does not move the
// body: the movement components read the pilot. It reports "routed" after
// every path build and "startMoving" / "stopMoving" when it switches the
// pilot on or off.
//
// useRouter, usePathFinder and targetReachedDistance exist twice: the
// current value, which behaviours override for a while, and the saved one
// from the Def, which the save events put back before anything is written.
#include <list>
#include "components/ai/PathPoint.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Pathfinder;
class PilotBase;

class Navigate : public Component {
    TUL_COMPONENT(Navigate, Component)
public:
    struct Def : Component::Def {
        f32 targetReachedDistance = 0.0f;
        V2f target{0.0f, 0.0f};
        bool useRouter = true;
        bool usePathFinder = true;
        f32 newTargetMinOffset = 0.0f;
        f32 pointReachedDistance = 1.0f;
        bool neverGoBack = false;
        bool checkMissedPathPoints = false;
        bool visible = false;
    };

    using PointList = std::list<PathPoint>;

    Navigate() : Navigate(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual void computePath();
    virtual PointList::iterator nextPathPoint();
    virtual void steer(const V2f& offset);
    virtual bool isPointReached(const V2f& offset);
    virtual V2f position();
    virtual void update(u32 phase);

    void navigateTo(const V2f& target);
    void navigateToNode();
    void setTarget(V2f target) { navigateTo(target); }

    bool isReachable(const V2f& point) const;
    bool isReachable(const V2f& point, bool checkSurrounding) const;
    // True without a path finder on the node; else its test of the point
    // (with the 3×3 block around it when asked) against its unpassable cost
    // in force. Asked before any route, so the node's finder stands in for
    // the one bound at planning.
    bool isPassable(const V2f& point, bool checkSurrounding) const;

    bool isTargetReachable() const { return targetReachable; }
    bool targetReached() const { return currentRoutePoint == route.end() && targetReachable; }
    bool done() const { return currentRoutePoint == route.end() || !targetReachable; }
    bool isNearTarget() const;

    V2f target() const { return m_target; }
    bool useRouter() const { return m_useRouter; }
    bool usePathFinder() const { return m_usePathFinder; }
    f32 targetReachedDistance() const { return m_targetReachedDistance; }
    bool savedUseRouter() const { return m_savedUseRouter; }
    bool savedUsePathFinder() const { return m_savedUsePathFinder; }
    f32 savedTargetReachedDistance() const { return m_savedTargetReachedDistance; }

    void setSavedUseRouter(bool on) { m_savedUseRouter = m_useRouter = on; }
    void setSavedUsePathFinder(bool on) { m_savedUsePathFinder = m_usePathFinder = on; }
    void setSavedTargetReachedDistance(f32 d) { m_savedTargetReachedDistance = m_targetReachedDistance = d; }
    // Current value only: behaviours change these for as long as they run.
    void setUseRouter(bool on) { m_useRouter = on; }
    void setUsePathFinder(bool on) { m_usePathFinder = on; }
    void setTargetReachedDistance(f32 d) { m_targetReachedDistance = d; }
    void resetUsePathFinder() { m_usePathFinder = m_savedUsePathFinder; }
    void resetTargetReachedDistance() { m_targetReachedDistance = m_savedTargetReachedDistance; }
    void resetOverrides();

    void planSegment();
    // False when the route is finished.
    bool advanceRoutePoint();
    void buildPath();

    // The bound pilot and path finder while they live.
    PilotBase* pilot() const;
    Pathfinder* pathfinder() const;

    bool checkMissedPathPoints = false;
    bool visible = false;
    bool neverGoBack = false;
    f32 newTargetMinOffset = 0.0f;
    f32 pointReachedDistance = 1.0f;
    PointList route;
    PointList::iterator currentRoutePoint = route.end();
    PointList path;
    PointList::iterator currentPathPoint = path.end();
    V2f plannedFrom{0.0f, 0.0f};
    bool pendingTarget = false;
    bool targetReachable = false;

protected:
    explicit Navigate(const ComponentType* type) : Component(type) {}
    // A subclass that drives a pilot of one exact kind binds it in place of
    // the one stage 2 found.
    void bindPilot(const Component* driven) {
        m_pilot = driven ? driven->handle() : PoolHandle();
        m_pilotType = driven ? driven->getType()->id : 0;
    }

private:
    // The nearest enabled point before the current route point, or the
    // first route point.
    PointList::iterator segmentStart();
    void draw();
    void onSaved(void*) { resetOverrides(); }
    void onPathAnswer(void*) { buildPath(); }

    V2f m_target{0.0f, 0.0f};
    bool m_useRouter = true;
    bool m_savedUseRouter = true;
    bool m_usePathFinder = true;
    bool m_savedUsePathFinder = true;
    f32 m_targetReachedDistance = 0.0f;
    f32 m_savedTargetReachedDistance = 0.0f;
    PoolHandle m_pathfinder;
    PoolHandle m_pilot;
    u32 m_pilotType = 0;
    bool m_reportedNoPilot = false;
};

} // namespace TUL
