#pragma once
// Lets a walking creature stroll around the spot where it stood when its
// brain state began: after a random pause it picks a point a random
// distance to its left or right (lifted up to twice by 2.5 when that point
// is not passable ground), walks there through the node's Navigate, rests,
// and repeats; farther than maxDistance from that spot, or with no
// passable point, it walks back. While it runs the node's ground pilot is
// in its walking gait ("isWalking" of "PilotGround").
//
//   <WalkAroundBehaviour state="routine" maxDistance="30" pauseRange="3 8" distanceRange="4 20"/>
//
// The walk timer is made once and kept across later Defs (a template
// change, an undo), and destroyed at release, so no walk outlives the
// component. The Pathfinder is held by handle; without one every point
// counts as passable, as the Navigate itself treats a node without one.
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Pathfinder;
} // namespace TUL

namespace TulvarGames {

class WalkAroundBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(WalkAroundBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        TUL::f32 maxDistance = 30.0f;
        TUL::V2f pauseRange{3.0f, 8.0f};
        TUL::V2f distanceRange{4.0f, 20.0f};
        bool visible = false;
    };

    // How far each refused candidate is lifted, and how many are tried.
    static constexpr TUL::f32 liftStep = 2.5f;
    static constexpr int candidateCount = 3;

    WalkAroundBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    // Stages 0 and 1 make the timer when none is held; stage 1 clears home;
    // stage 2 binds the Pathfinder.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Destroys the timer.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Listens to the Navigate, takes home here, walks in its gait and
    // schedules the first step after a pause.
    void enter(void* previousState) override;
    // The gait off, the timer stopped, the Navigate no longer heard; its
    // target stays.
    void leave(void* nextState) override;

    // One step: home when too far, else a random point to the left or right.
    void walk();
    void onStopMoving(void* navigate);
    void onRouted(void* navigate);
    // Phase 8192: the home circle and the walking range.
    void update(TUL::u32 phase);

    TUL::V2f home() const { return m_home; }
    TUL::PoolHandle walkTask() const { return m_walkTask; }
    // The bound Pathfinder while it lives.
    TUL::Pathfinder* pathfinder() const;

    TUL::f32 maxDistance = 30.0f;
    TUL::V2f pauseRange{3.0f, 8.0f};
    TUL::V2f distanceRange{4.0f, 20.0f};
    bool visible = false;

private:
    void makeTask();
    void scheduleWalk();
    void setWalking(bool on);
    bool passable(const TUL::V2f& point) const;

    TUL::V2f m_home{0.0f, 0.0f};
    TUL::PoolHandle m_walkTask;
    TUL::PoolHandle m_pathfinder;
};

} // namespace TulvarGames
