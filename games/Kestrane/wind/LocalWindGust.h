#pragma once
// A local, repeating gust: the grid cells inside the node's fixture blow in
// one fixed direction for a while, fall still for a while and start again,
// with lengths drawn at random. A gust can instead follow its activation
// (on when activated, off when deactivated) or start with the level. It
// sends its node's events "blowStarted" and "blowStopped".
//
//   <node name="draught"><Box2dBody type="static" /><Box2dFixture sensor="true" ... />
//     <LocalWindGust blowDirection="1 0" blowStrength="5" blowDuration="1 2" blowPause="2 3" /></node>
//
// A timed cycle: a blow stops at T; the next starts at T + pause -
// startUpDuration, ramps quadratically to full strength at T + pause, stays
// there for the drawn length and stops. A negative minimum pause ends the
// cycle after a stop. The gust writes only the cells' dynamic force, so the
// grid's fading leaves its wind alone.
//
// Its cells are collected once, at stage 3, from the place it has then,
// and again when the grid lays its cells out anew. Without the grid or a
// fixture it says so once and blows into no cell, but still keeps its
// cycle and sends its events.
#include <set>
#include "Kestrane/wind/WindCells.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class LocalWindGust : public TUL::Component {
    TUL_COMPONENT(LocalWindGust, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f blowDirection{0.0f, 0.0f};
        TUL::f32 blowStrength = 5.0f;
        TUL::V2f blowDuration{1.0f, 1.0f};
        TUL::V2f blowPause{2.0f, 2.0f};
        TUL::f32 startUpDuration = 0.2f;
        bool blowOnActivate = false;
        bool blowOnLevelStart = false;
    };

    LocalWindGust() : TUL::Component(&s_componentType) {}
    ~LocalWindGust() override = default;

    // Stage 0 makes the two tasks and clears the blow; stage 3 looks up the
    // events, binds the grid and collects the cells; stage 4 schedules the
    // first blow (unless blowOnActivate) and starts one with
    // blowOnLevelStart.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and destroys both tasks.
    void release() override;
    // With blowOnActivate, from stage 3 on: activation starts a blow,
    // deactivation stops it and leaves nothing scheduled.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048: the start-up ramp of a blow.
    void update(TUL::u32 phase);

    void startBlow();
    // Zeroes the cells, schedules the next blow, sends "blowStopped".
    void stopBlow();
    // The cells inside the node's first fixture, sampled one world unit
    // apart over the node's world bounds.
    void collectCells();

    TUL::ForceGrid* forceGrid() const { return m_grid.grid(); }
    const std::set<TUL::u32>& gustCells() const { return m_gustCells; }
    TUL::PoolHandle startTask() const { return m_startTask; }
    TUL::PoolHandle stopTask() const { return m_stopTask; }
    TUL::V2f blowForce() const { return m_blowForce; }
    TUL::f32 blowLevel() const { return m_blowLevel; }
    bool blowing() const { return m_blowing; }
    TUL::f32 blowStart() const { return m_blowStart; }
    TUL::f32 blowLength() const { return m_blowLength; }

    TUL::V2f blowDirection{0.0f, 0.0f};
    TUL::f32 blowStrength = 5.0f;
    TUL::V2f blowDuration{1.0f, 1.0f};
    TUL::V2f blowPause{2.0f, 2.0f};
    TUL::f32 startUpDuration = 0.2f;
    bool blowOnActivate = false;
    bool blowOnLevelStart = false;

private:
    // The grid for this use, with the cells collected anew when it was
    // rebuilt, and none kept when it is gone.
    TUL::ForceGrid* currentGrid();
    void writeForce(const TUL::V2f& force);
    // The task after that many seconds; a delay that is no number counts
    // as none.
    void scheduleTask(TUL::PoolHandle task, TUL::f32 delay);
    // The next blow after a pause drawn from blowPause, less the start-up.
    void scheduleNextBlow();
    void dropTasks();
    TUL::f32 startUp();
    const char* nodeName() const;

    TUL::V2f m_blowForce{0.0f, 0.0f};
    TUL::f32 m_blowLevel = 0.0f;
    bool m_blowing = false;
    TUL::f32 m_blowStart = 0.0f;
    TUL::f32 m_blowLength = 0.0f;
    WindGridBinding m_grid;
    // Cell indices, ordered as the cells lie in memory.
    std::set<TUL::u32> m_gustCells;
    TUL::PoolHandle m_startTask;
    TUL::PoolHandle m_stopTask;
    // Keys of the node's two events, looked up at stage 3.
    TUL::Symbol m_blowStartedEvent;
    TUL::Symbol m_blowStoppedEvent;
    bool m_toldNoFixture = false;
    bool m_toldStartUp = false;
};

} // namespace TulvarGames
