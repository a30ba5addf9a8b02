#pragma once
// A deferred call that the task manager runs once engine game time has
// reached its due time, once or repeatedly. A task is created with `new`
// by its user and belongs to the task manager from its construction on:
// the user keeps only the handle and never deletes the task itself.
#include <map>
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class TaskManager;

class TaskBase : public PooledObject {
public:
    // Registers the task with the task manager (live, not scheduled). When
    // the manager has no free slot the handle stays null: every operation
    // ignores the task and the manager deletes it at its next pass.
    TaskBase();
    virtual ~TaskBase();
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    virtual void run() = 0;

    bool scheduled() const { return m_scheduled; }
    // The delay of the last schedule call; the period of a repeating task.
    f32 interval() const { return m_interval; }
    bool repeat() const { return m_repeat; }
    bool deleteWhenDone() const { return m_deleteWhenDone; }
    bool pendingDelete() const { return m_pendingDelete; }

private:
    friend class TaskManager;
    using Schedule = std::multimap<f64, TaskBase*>;

    bool m_scheduled = false;
    f32 m_interval = 0.0f;
    bool m_repeat = false;
    bool m_deleteWhenDone = true;
    bool m_pendingDelete = false;
    bool m_hasEntry = false;
    Schedule::iterator m_scheduleEntry;
    // The update pass that last took the task from the schedule; a task
    // runs at most once per pass.
    u64 m_lastPass = 0;
};

} // namespace TUL
