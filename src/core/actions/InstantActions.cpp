#include "core/actions/InstantActions.h"
#include "core/EventManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TUL::Actions {

void Print::execute() {
    TUL_LOG("%s %3.3f", text.c_str(), static_cast<double>(static_cast<f32>(ActionManager::instance().gameTime())));
}

SendEvent::SendEvent(Node* node, const char* eventPath, void* data) : data(data) {
    if (Event* event = EventManager::instance().getNodeEvent(node, eventPath)) eventName = event->key();
}

void SendEvent::execute() {
    // Taken again by key: the record may have been removed and made anew
    // since the action was built.
    if (Event* event = EventManager::instance().getEvent(eventName)) event->send(data);
}

Task::Task(TaskBase* task, bool destroyTask) : task(task ? task->handle() : PoolHandle()), destroyTask(destroyTask) {}

Task::~Task() {
    TaskManager::instance().cancel(task, destroyTask);
}

void Task::execute() {
    if (TaskBase* live = TaskManager::instance().getTask(task)) live->run();
}

} // namespace TUL::Actions
