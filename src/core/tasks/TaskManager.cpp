#include "core/tasks/TaskManager.h"
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include "platform/Logger.h"

namespace TUL {

namespace {

// The class of a task as the reports name it ("TUL::Task0<void,
// TUL::Timer>").
std::string taskKind(const TaskBase& task) {
    const char* mangled = typeid(task).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string kind = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return kind;
}

} // namespace

TaskBase::TaskBase() { TaskManager::instance().registerTask(this); }

TaskBase::~TaskBase() = default;

TaskManager& TaskManager::instance() {
    static TaskManager* manager = new TaskManager();
    return *manager;
}

void TaskManager::init(u32 capacity) {
    // Sizing again drops the slot table: tasks still in it are deleted
    // here rather than left behind unreachable.
    m_schedule.clear();
    m_deletions.clear();
    for (TaskBase*& task : m_slots) {
        delete task;
        task = nullptr;
    }
    m_ids.init(capacity);
    m_slots.assign(capacity, nullptr);
}

void TaskManager::setTimeSource(TimeSource source) { m_time = std::move(source); }

f64 TaskManager::now() const { return m_time ? m_time() : 0.0; }

void TaskManager::registerTask(TaskBase* task) {
    if (m_ids.capacity() == 0 && m_slots.empty())
        init(defaultCapacity);
    if (m_ids.usedCount() >= m_ids.capacity()) {
        // The id pool reports itself full when asked; it is asked once per
        // level, as a storm of tasks would repeat the report for each. The
        // task stays unregistered with a null handle; nobody else will
        // delete it, so we do, and say what it was.
        if (!m_reportedFull) {
            m_reportedFull = true;
            m_ids.fetchId();
        }
        ++m_refused;
        m_orphans.push_back(task);
        return;
    }
    m_serial = (m_serial == 0xFFFFFFFFu) ? 1u : m_serial + 1u;
    const u32 id = m_ids.fetchId();
    task->setHandle(PoolHandle(static_cast<u16>(id), 0, m_serial));
    m_slots[id] = task;
    task->m_hasEntry = false;
}

TaskBase* TaskManager::getTask(PoolHandle handle) const {
    const u32 index = handle.index();
    if (handle.serial() == 0 || index >= m_slots.size())
        return nullptr;
    TaskBase* task = m_slots[index];
    if (!task || task->handle().serial() != handle.serial())
        return nullptr;
    return task;
}

void TaskManager::removeEntry(TaskBase* task) {
    if (task->m_hasEntry) {
        dropEntry(task->m_scheduleEntry);
        task->m_hasEntry = false;
    }
}

TaskBase::Schedule::iterator TaskManager::addEntry(f64 due, TaskBase* task) {
    if (m_spareEntries.empty()) return m_schedule.emplace(due, task);
    TaskBase::Schedule::node_type entry = std::move(m_spareEntries.back());
    m_spareEntries.pop_back();
    entry.key() = due;
    entry.mapped() = task;
    // Among equal due times it goes last, as emplace puts it.
    return m_schedule.insert(std::move(entry));
}

void TaskManager::dropEntry(TaskBase::Schedule::iterator entry) {
    m_spareEntries.push_back(m_schedule.extract(entry));
}

PoolHandle TaskManager::schedule(PoolHandle handle, bool deleteWhenDone, bool repeat, f32 delay) {
    TaskBase* task = getTask(handle);
    if (!task)
        return handle;
    if (std::isnan(delay)) {
        if (!m_reportedNotANumber) {
            m_reportedNotANumber = true;
            TUL_LOG_ERROR("Task %s not scheduled: its delay is not a number", taskKind(*task).c_str());
        }
        // Nobody would ever delete a one-off task that never runs.
        if (deleteWhenDone && !repeat)
            destroy(handle);
        return handle;
    }
    if (task->m_scheduled || task->m_hasEntry)
        cancel(handle, false);
    task->m_scheduleEntry = addEntry(now() + static_cast<f64>(delay), task);
    task->m_hasEntry = true;
    task->m_scheduled = true;
    task->m_repeat = repeat;
    task->m_interval = delay;
    task->m_deleteWhenDone = deleteWhenDone;
    return handle;
}

void TaskManager::cancel(PoolHandle handle, bool destroyTask) {
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    task->m_scheduled = false;
    removeEntry(task);
    if (destroyTask)
        destroy(handle);
}

void TaskManager::destroy(PoolHandle handle) {
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    task->m_scheduled = false;
    if (!task->m_pendingDelete) {
        task->m_pendingDelete = true;
        m_deletions.push_back(task->handle());
    }
}

void TaskManager::runNow(PoolHandle handle, bool destroyTask) {
    TaskBase* task = getTask(handle);
    if (!task)
        return;
    task->run();
    if (destroyTask)
        destroy(handle);
}

bool TaskManager::isScheduled(PoolHandle handle) const {
    const TaskBase* task = getTask(handle);
    return task && task->m_scheduled;
}

f32 TaskManager::timeLeft(PoolHandle handle) const {
    const TaskBase* task = getTask(handle);
    if (!task || !task->m_scheduled || !task->m_hasEntry)
        return 0.0f;
    return static_cast<f32>(task->m_scheduleEntry->first - now());
}

f32 TaskManager::scheduledAt(PoolHandle handle) const {
    const TaskBase* task = getTask(handle);
    if (!task || !task->m_scheduled || !task->m_hasEntry)
        return -1.0f;
    return static_cast<f32>(task->m_scheduleEntry->first - static_cast<f64>(task->m_interval));
}

f32 TaskManager::timeElapsed(PoolHandle handle) const {
    const TaskBase* task = getTask(handle);
    if (!task || !task->m_scheduled || !task->m_hasEntry)
        return 0.0f;
    return static_cast<f32>(now() - (task->m_scheduleEntry->first - static_cast<f64>(task->m_interval)));
}

f32 TaskManager::interval(PoolHandle handle) const {
    const TaskBase* task = getTask(handle);
    if (!task || !task->m_scheduled)
        return -1.0f;
    return task->m_interval;
}

void TaskManager::update() {
    // Deletions first. A task's destructor may create or destroy tasks, so
    // the list is taken out before it is walked.
    m_deleting.swap(m_deletions);
    for (PoolHandle handle : m_deleting) {
        TaskBase* task = getTask(handle);
        if (!task)
            continue;
        cancel(handle, false);
        m_slots[handle.index()] = nullptr;
        m_ids.releaseId(handle.index());
        delete task;
    }
    m_deleting.clear();
    ++m_updates;
    dropOrphans();

    if (m_schedule.empty())
        return;
    const f64 time = now();
    const u64 pass = ++m_pass;
    for (;;) {
        // The earliest entry due now whose task has not run in this pass;
        // equal due times come in the order they were scheduled.
        auto it = m_schedule.begin();
        while (it != m_schedule.end() && it->first <= time && it->second->m_lastPass == pass)
            ++it;
        if (it == m_schedule.end() || !(it->first <= time))
            break;
        TaskBase* task = it->second;
        task->m_lastPass = pass;
        if (task->m_repeat) {
            task->m_scheduleEntry = addEntry(time + static_cast<f64>(task->m_interval), task);
            task->m_hasEntry = true;
        } else {
            task->m_hasEntry = false;
            task->m_scheduled = false;
        }
        // The task's own entry is detached before the call, so run may
        // cancel, destroy or reschedule its own task.
        if (!task->m_pendingDelete)
            task->run();
        dropEntry(it);
        if (!task->m_repeat && task->m_deleteWhenDone)
            destroy(task->handle());
    }
}

void TaskManager::dropOrphans() {
    if (m_orphans.empty())
        return;
    // A task's destructor may create tasks: the list is taken out first.
    std::vector<TaskBase*> orphans;
    orphans.swap(m_orphans);
    for (TaskBase* task : orphans) {
        ++m_refusedKinds[taskKind(*task)];
        delete task;
    }
    if (!m_reportedRefused) {
        m_reportedRefused = true;
        TUL_LOG_ERROR("Tasks not scheduled, the task pool is full: %s", refusedKinds().c_str());
    }
}

std::string TaskManager::refusedKinds() const {
    std::string text;
    for (const auto& [kind, count] : m_refusedKinds) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + " " + kind;
    }
    return text;
}

void TaskManager::clear() {
    TUL_LOG("******* max tasks: %i *******", static_cast<i32>(m_ids.highWater()));
    dropOrphans();
    if (m_refused > 0)
        TUL_LOG_ERROR("Tasks not scheduled in this level, the task pool was full: %u in all (%s)", m_refused,
                      refusedKinds().c_str());
    m_reportedFull = false;
    m_reportedRefused = false;
    m_reportedNotANumber = false;
    m_refused = 0;
    m_refusedKinds.clear();
    // Collect first: destroy only queues, but keep the walk independent of it.
    std::vector<PoolHandle> live;
    live.reserve(m_ids.usedCount());
    for (u32 position = 0; position < m_ids.usedCount(); ++position) {
        const TaskBase* task = m_slots[m_ids.idAt(position)];
        if (task)
            live.push_back(task->handle());
    }
    for (PoolHandle handle : live)
        destroy(handle);
}

} // namespace TUL
