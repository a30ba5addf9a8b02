#pragma once
// Instant actions of the core set: a log line, a named event and a task of
// the task manager, each executed once per run (and again after a reset).
#include <string>
#include "core/Symbol.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class TaskBase;
}

namespace TUL::Actions {

// Logs "<text> <game time>". The text is copied.
class Print : public Oneshot {
public:
    explicit Print(const char* text) : text(text ? text : "") {}
    void execute() override;

    std::string text;
};

// Sends a named event. The event path is resolved relative to the node when
// the action is built, so it reaches the event named then even if the node
// is renamed or deleted afterwards.
class SendEvent : public Oneshot {
public:
    SendEvent(Node* node, const char* eventPath, void* data);
    void execute() override;

    Symbol eventName;
    void* data;
};

// Runs a task of the task manager directly (not through its schedule); a
// task that no longer exists runs as nothing. Deleting the action cancels
// the task, and with destroyTask destroys it.
class Task : public Oneshot {
public:
    Task(TaskBase* task, bool destroyTask);
    ~Task() override;
    void execute() override;

    PoolHandle task;
    bool destroyTask;
};

} // namespace TUL::Actions
