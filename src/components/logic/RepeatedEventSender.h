#pragma once
// Sends one named event of its node again and again, at an interval that
// may vary at random, a given number of times or without end. Started and
// stopped by events of its node, by the "start" and "stop" callbacks, or by
// itself at stage 3 ("autostart"). Its timing is one task on the engine's
// game clock, so its intervals follow the time scale.
//
// A run sends repeatCount + 1 times (without end for a negative count); a
// send that finds the component inactive is skipped and ends the run, and
// an interval of 0 or less schedules nothing further.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class RepeatedEventSender : public Component {
    TUL_COMPONENT(RepeatedEventSender, Component)
public:
    struct Def : Component::Def {
        f32 interval = 1.0f;
        f32 intervalRange = 0.0f;
        Symbol event;
        bool autostart = false;
        bool delayFirst = true;
        i32 repeatCount = -1;
        Symbol startEvent;
        Symbol stopEvent;
    };

    RepeatedEventSender() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // A new run: the count starts again; the first send comes after one
    // interval, or at once without delayFirst.
    void start();
    // Ends the run; the count stays.
    void stop();
    // The task's job: one send and the scheduling of the next.
    void fire();

    f32 interval() const { return m_interval; }
    // From stage 4 on, restarts an autostart sender.
    void setInterval(f32 interval);
    Symbol startEvent() const { return m_startEvent; }
    // Moves the start handler; from stage 3 on, restarts an autostart sender.
    void setStartEvent(Symbol name);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol name);
    PoolHandle repeatTask() const { return m_repeatTask; }

    f32 intervalRange = 0.0f;
    bool autostart = false;
    bool delayFirst = true;
    i32 repeatCount = -1;
    u32 sentCount = 0;
    // Resolved relative to the node at each send; empty sends nothing and
    // keeps the schedule.
    Symbol event;

private:
    static void startThunk(void* listener, void* payload);
    static void stopThunk(void* listener, void* payload);
    void scheduleNext();
    // The task, made anew when a level unload has taken the former one.
    bool ensureTask();

    f32 m_interval = 1.0f;
    Symbol m_startEvent;
    Symbol m_stopEvent;
    PoolHandle m_repeatTask;
    EventConnections m_connections;
};

} // namespace TUL
