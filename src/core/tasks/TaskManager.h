#pragma once
// Runs tasks when engine game time reaches their due time. The engine
// sizes the manager at start-up and runs its update pass as the very last
// step of every complete frame; the scene unload clears it.
//
// Due times are kept in double precision, and a task runs at most once per
// pass: a repeating task with interval 0 (or one below the clock's
// resolution) runs once in each pass instead of hanging the frame. A delay
// that is not a number is refused with a log line: its due time would
// compare with no other and stop every task behind it.
//
// A full pool is reported once per level. The tasks it refused are deleted
// at the next pass and reported there by kind and count (the first pass
// after the report, then in a total when the level is cleared), so that
// nothing a full pool drops goes unsaid.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "core/tasks/TaskBase.h"
#include "memory/IdPool.h"

namespace TUL {

class TaskManager {
public:
    // Engine game time in seconds: the scaled time at the start of the
    // current frame. The engine object installs its clock; until then (and
    // in tests) any function may stand in.
    using TimeSource = std::function<f64()>;

    static TaskManager& instance();

    // Sizes the slot table; the engine passes 65000 once at start-up. A task
    // created before init sizes it with that default. Tasks alive when it
    // is sized again are deleted (their handles go stale).
    void init(u32 capacity);
    static constexpr u32 defaultCapacity = 65000;

    void setTimeSource(TimeSource source);
    f64 now() const;

    // Schedules the live task `delay` seconds from now (moving it when it is
    // scheduled already) and returns the handle given. Stale handles do
    // nothing.
    PoolHandle schedule(PoolHandle task, bool deleteWhenDone, bool repeat, f32 delay);
    void cancel(PoolHandle task, bool destroy);
    // Queues the task for deletion at the next pass; it never runs again
    // from the schedule.
    void destroy(PoolHandle task);
    void runNow(PoolHandle task, bool destroy);

    bool isValid(PoolHandle task) const { return getTask(task) != nullptr; }
    TaskBase* getTask(PoolHandle task) const;
    bool isScheduled(PoolHandle task) const;
    // Seconds until the due time; 0 for an idle or stale task.
    f32 timeLeft(PoolHandle task) const;
    // The time of the schedule call (or of the last repeat); -1 when idle.
    f32 scheduledAt(PoolHandle task) const;
    // Seconds since scheduledAt; 0 when idle.
    f32 timeElapsed(PoolHandle task) const;
    // The task's interval; -1 when idle.
    f32 interval(PoolHandle task) const;

    // The per-frame pass: deletes the tasks queued for deletion, then runs
    // every task due at the current engine time.
    void update();
    // Scene unload: logs "******* max tasks: %i *******" and queues every
    // live task for deletion.
    void clear();
    void shutdown() {}

    // Counts update calls; a task that ran holds its slot until the next.
    u64 updateCount() const { return m_updates; }
    // Tasks refused for want of a slot since the level began.
    u32 refusedCount() const { return m_refused; }

    u32 liveCount() const { return m_ids.usedCount(); }
    u32 highWater() const { return m_ids.highWater(); }
    u32 capacity() const { return m_ids.capacity(); }

private:
    friend class TaskBase;
    TaskManager() = default;

    void registerTask(TaskBase* task);
    void removeEntry(TaskBase* task);
    // A schedule entry, made from a kept one when there is one, and its
    // removal, which keeps it: tasks are scheduled again and again, and
    // an entry allocated afresh each time is a heap allocation a frame.
    TaskBase::Schedule::iterator addEntry(f64 due, TaskBase* task);
    void dropEntry(TaskBase::Schedule::iterator entry);
    // Deletes the refused tasks, counting them by kind.
    void dropOrphans();
    // "3 Task0<void, Timer>, 1 LifeTimeTask" for the refused tasks.
    std::string refusedKinds() const;

    TaskBase::Schedule m_schedule;
    std::vector<TaskBase::Schedule::node_type> m_spareEntries;
    IdPool m_ids;
    std::vector<TaskBase*> m_slots;
    u32 m_serial = 0;
    std::vector<PoolHandle> m_deletions;
    // The deletions being walked by update; kept so both lists keep their
    // room from pass to pass.
    std::vector<PoolHandle> m_deleting;
    // Tasks that found no free slot; deleted at the next pass.
    std::vector<TaskBase*> m_orphans;
    u64 m_pass = 0;
    u64 m_updates = 0;
    TimeSource m_time;
    // The full pool's report and the refused tasks by kind, per level.
    bool m_reportedFull = false;
    bool m_reportedRefused = false;
    bool m_reportedNotANumber = false;
    u32 m_refused = 0;
    std::map<std::string, u32> m_refusedKinds;
};

} // namespace TUL
