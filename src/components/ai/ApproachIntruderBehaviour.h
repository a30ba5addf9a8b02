#pragma once
// Chasing and its breathing spells.
//
// ApproachIntruderBehaviour sends the node's Navigate after the WorldView's
// intruder while its brain state lasts: the aim is the intruder's pivot,
// blended toward the point where the chase would meet it, and a new route
// is planned only when the aim has drifted far enough from the current
// target, compared with the distance to the intruder. An aim buried in
// ground that the path finder cannot cross is lifted out of it.
//
// PauseApproachBehaviour switches the node's approach off whenever the
// Navigate stops or cannot reach its target, and on again after "pause"
// seconds (never, for 0 or less) while its own state lasts.
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Pathfinder;
class WorldView;

class ApproachIntruderBehaviour : public NavigateBehaviour {
    TUL_COMPONENT(ApproachIntruderBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {
        f32 lookAheadFactor = 3.0f;
        f32 newSearchFactor = 0.2f;
        f32 intersectionFactor = 0.0f;
        bool visible = false;
        bool stopOnLostIntruder = false;
        V2f targetOffset{0.0f, 0.0f};
    };

    ApproachIntruderBehaviour() : ApproachIntruderBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    // The node to chase: the WorldView's intruder; subclasses choose others.
    virtual Node* intruder();
    // Phase 8: the chase; phase 8192: the debug drawing.
    virtual void update(u32 phase);

    void onRouted(void* navigate);
    void onIntruderChanged(void* intruder);

    WorldView* worldView() const;
    Pathfinder* pathfinder() const;

    f32 lookAheadFactor = 3.0f;
    f32 newSearchFactor = 0.2f;
    f32 intersectionFactor = 0.0f;
    bool visible = false;
    bool stopOnLostIntruder = false;
    V2f targetOffset{0.0f, 0.0f};

    bool firstUpdate = false;
    bool pathBlocked = false;
    V2f lastTarget{0.0f, 0.0f};

protected:
    explicit ApproachIntruderBehaviour(const ComponentType* type) : NavigateBehaviour(type) {}

private:
    void chase();
    void draw();

    PoolHandle m_worldView;
    u32 m_worldViewType = 0;
    PoolHandle m_pathfinder;
    u32 m_pathfinderType = 0;
};

class PauseApproachBehaviour : public Behaviour {
    TUL_COMPONENT(PauseApproachBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        f32 pause = 2.0f;
    };

    PauseApproachBehaviour() : Behaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    f32 pause() const { return m_pause; }
    // Once set up, a running pause is cut short and a new one begins.
    void setPause(f32 seconds);
    // Switches the approach off and, for a positive pause, schedules its
    // return; only while this behaviour's state lasts.
    void pauseApproach();
    void onRouted(void* navigate);
    void onStopMoving(void*) { pauseApproach(); }

    // The bound approach while it lives.
    ApproachIntruderBehaviour* approach() const;
    PoolHandle resumeTask() const { return m_resumeTask; }

private:
    // The resume task's body: reaches the approach through its handle.
    void resume();

    f32 m_pause = 2.0f;
    PoolHandle m_approach;
    u32 m_approachType = 0;
    PoolHandle m_resumeTask;
};

} // namespace TUL
