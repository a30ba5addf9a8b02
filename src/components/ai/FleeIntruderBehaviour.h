#pragma once
// Running away from the WorldView's intruder while the brain state lasts:
// the node's Navigate is sent "fleeDistance" straight away from it, swerved
// now and then by a 90 degree deviation to a random side that relaxes back
// within 1.5 s. When the flee point can't be reached (a wall behind the
// creature) it evacuates instead: it tries directions in widening angles
// around the flee direction for a spot the path finder rates cheap enough
// and runs there for at least "minimumEvacuateTime" seconds.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Navigate;
class Pathfinder;

class FleeIntruderBehaviour : public IntruderBehaviour {
    TUL_COMPONENT(FleeIntruderBehaviour, IntruderBehaviour)
public:
    struct Def : IntruderBehaviour::Def {
        V2f deviationPauseRange{5.0f, 20.0f};
        bool deviate = true;
        f32 fleeDistance = 40.0f;
        f32 minimumWeightEvacuate = 110.0f;
        f32 minimumEvacuateTime = 1.0f;
    };

    FleeIntruderBehaviour() : FleeIntruderBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    // Phase 8: the flee pass; phase 8192: the debug drawing.
    void update(u32 phase) override;

    // The deviation task's body: a fresh swerve to a random side, then the
    // next one after a random pause.
    void changeDeviation();

    Navigate* navigate() const;
    Pathfinder* pathfinder() const;
    PoolHandle deviationTask() const { return m_deviationTask; }

    V2f deviationPauseRange{5.0f, 20.0f};
    bool deviate = true;
    f32 fleeDistance = 40.0f;
    f32 minimumWeightEvacuate = 110.0f;
    f32 minimumEvacuateTime = 1.0f;

    f32 deviationAngle = 0.0f;
    i32 deviationSide = 1;
    V2f fleeVector{0.0f, 0.0f};
    u32 evacuateStep = 0;
    V2f evacuateTarget{0.0f, 0.0f};
    f32 evacuateStartTime = 0.0f;
    bool firstUpdate = false;

protected:
    explicit FleeIntruderBehaviour(const ComponentType* type) : IntruderBehaviour(type) {}

private:
    void flee(Node* from);
    void evacuate();
    void draw();
    void scheduleDeviation();

    PoolHandle m_deviationTask;
    PoolHandle m_navigate;
    u32 m_navigateType = 0;
    PoolHandle m_pathfinder;
};

} // namespace TUL
