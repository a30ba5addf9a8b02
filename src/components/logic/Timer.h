#pragma once
// A countdown on the engine's game time: a start event when it starts, a
// warning alarmWarningDuration seconds before the end and an alarm at the
// end, all global events with the timer as payload. Level logic runs it by
// activating it and pauses it by deactivating it; it can also start by
// itself when its scene starts (autostart) and restart after each alarm
// (repeat).
//
// It has no update: the warning and the alarm are delayed sends (tasks run
// at the end of the frame in which the game clock reaches them), cancelled
// and scheduled again whenever the countdown changes.
#include <string>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Timer : public Component {
    TUL_COMPONENT(Timer, Component)
public:
    struct Def : Component::Def {
        f32 duration = 60.0f;
        f32 alarmWarningDuration = 3.0f;
        bool exceedDuration = true;
        Symbol startEventName;
        Symbol alarmEventName = FixedSymbol("alarm");
        Symbol alarmPostponedEventName = FixedSymbol("alarmPostponed");
        Symbol alarmWarningEventName = FixedSymbol("alarmWarning");
        bool repeat = false;
        bool autostart = false;
    };

    Timer() : Component(&s_componentType) {}

    // Stage 0: idle, nothing pending, and no event names, so the activation
    // that applying a definition performs starts nothing. Stage 4: autostart,
    // then the repeat connection.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Activating: an autostart timer starts anew, and above stage 3 the
    // countdown continues (resume). Deactivating stops it.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The countdown from zero, then the start event.
    void start();
    // Pauses, keeping the elapsed time; nothing stays pending.
    void stop();
    // Continues from the time kept by stop; an alarm (or warning) already
    // due goes out at the end of the frame.
    void resume();
    f32 elapsed() const;
    // Never below 0; stays 0 after the alarm while the timer runs on.
    f32 remaining() const;
    // remaining / span: 1 at the start, 0 at the alarm, and 0 for a span of
    // 0 or less.
    f32 remainingFraction() const;
    f32 duration() const { return m_duration; }
    // The new length; while running the countdown restarts from now,
    // without a start event.
    void setDuration(f32 seconds);
    // true connects the repeat handler to the global alarm event (once);
    // false leaves the connection, which then does nothing.
    void setRepeat(bool repeat);
    // Run by the global alarm event, whoever sent it: starts a repeating
    // active timer again.
    void onAlarmRepeat(void* payload);
    void restartCountdown();

    bool running() const { return m_running; }
    f32 alarmTime() const { return m_alarmTime; }
    f32 spanTime() const { return m_spanTime; }
    PoolHandle alarmTask() const { return m_alarmTask; }
    PoolHandle warningTask() const { return m_warningTask; }

    // Stored, copied and saved; the countdown does not read it.
    bool exceedDuration = true;
    Symbol startEventName;
    Symbol alarmEventName;
    // Stored, copied and saved; never sent.
    Symbol alarmPostponedEventName;
    Symbol alarmWarningEventName;
    f32 alarmWarningDuration = 3.0f;
    // Writing it directly only stores it: setRepeat connects.
    bool repeat = false;
    bool autostart = false;

private:
    static f64 now();
    void sendNow(Symbol name);
    // Cancels the pending send of the slot and schedules the named event
    // after the delay (nothing for an empty name).
    void reschedule(PoolHandle& task, Symbol name, f32 delay);
    void cancelPending();
    void disconnectRepeat();

    f32 m_duration = 60.0f;
    // Game time of the last start, kept in the task manager's precision so
    // that the remaining time reaches 0 when the alarm task runs.
    f64 m_startTime = 0.0;
    f32 m_alarmTime = 60.0f;
    f32 m_spanTime = 60.0f;
    f32 m_elapsedAtStop = 0.0f;
    bool m_running = false;
    PoolHandle m_alarmTask;
    PoolHandle m_warningTask;
    // The key of the global event the repeat handler joined; empty when it
    // joined none. Text, so a record gone with a level is never touched.
    std::string m_repeatKey;
};

} // namespace TUL
