#pragma once
// Behaviours that move a creature between the way points of a level while
// its brain is in the behaviour's state, through the node's Navigate.
// WayPointBehaviour keeps the way points of one group ("group"; empty: the
// way points without groups), refilled at stage 3, by readDef and by
// setGroup. PickRandomWayPointBehaviour sends the creature to a random
// passable way point of the group on entry, again after an unreachable
// route and, with pickOnStopMoving, after each stop; targetVariance spreads
// the target around the way point. WayPointHoppingBehaviour starts at the
// group's way point nearest to the creature and hops from neighbour to
// neighbour at random, whatever the neighbours' groups.
//
//   <PickRandomWayPointBehaviour state="routine" group="meadow" pickOnStopMoving="true" targetVariance="2" />
//
// Way points are held by handle: one deleted in the editor drops out of the
// lists as if it had never been there, and a dead current way point or
// target counts as none.
#include <vector>
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class WayPoint;

class WayPointBehaviour : public NavigateBehaviour {
    TUL_ABSTRACT_COMPONENT(WayPointBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {
        Symbol group;
    };

    explicit WayPointBehaviour(const ComponentType* type) : NavigateBehaviour(type) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    Symbol group() const { return m_group; }
    void setGroup(Symbol name);
    // The live way points of the group, in the WayPoint pool's order.
    void collectWayPoints();
    std::vector<WayPoint*> liveWayPoints() const;

protected:
    Symbol m_group;
    std::vector<PoolHandle> m_wayPoints;
};

class PickRandomWayPointBehaviour : public WayPointBehaviour {
    TUL_COMPONENT(PickRandomWayPointBehaviour, WayPointBehaviour)
public:
    struct Def : WayPointBehaviour::Def {
        bool pickOnStopMoving = false;
        f32 targetVariance = 0.0f;
    };

    // Tries of one pick before it waits, and the wait.
    static constexpr u32 pickTries = 4;
    static constexpr f32 pickDelay = 0.05f;

    PickRandomWayPointBehaviour() : WayPointBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    void pickWayPoint();
    void onRouted(void* sender);
    void onStopMoving(void* sender);
    PoolHandle pickTask() const { return m_pickTask; }

    bool pickOnStopMoving = false;
    f32 targetVariance = 0.0f;

private:
    void schedulePick();
    PoolHandle m_pickTask;
};

class WayPointHoppingBehaviour : public WayPointBehaviour {
    TUL_COMPONENT(WayPointHoppingBehaviour, WayPointBehaviour)
public:
    struct Def : WayPointBehaviour::Def {};

    WayPointHoppingBehaviour() : WayPointBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    void findStartWayPoint();
    void hopToNeighbour();
    void onStopMoving(void* sender);
    // Full names of the current way point's node and of the target node,
    // empty for none.
    Symbol startWayPoint() const;
    Symbol targetNode() const;
    WayPoint* currentWayPoint() const;

private:
    PoolHandle m_currentWayPoint;
    PoolHandle m_targetNode;
};

} // namespace TUL
