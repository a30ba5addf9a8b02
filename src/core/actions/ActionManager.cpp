#include "core/actions/ActionManager.h"
#include <algorithm>
#include <cstdarg>
#include "core/actions/Composites.h"
#include "platform/Logger.h"

namespace TUL {

using Actions::ActionBase;

namespace {

bool actionManagerContains(const std::vector<ActionBase*>& list, const ActionBase* action) {
    return std::find(list.begin(), list.end(), action) != list.end();
}

// Enough for the actions a frame starts and ends; beyond it entries go.
constexpr std::size_t maxSpareHandles = 64;

void eraseFirst(std::vector<ActionBase*>& list, const ActionBase* action) {
    auto it = std::find(list.begin(), list.end(), action);
    if (it != list.end()) list.erase(it);
}

} // namespace

ActionManager& ActionManager::instance() {
    // Never deleted: actions may be destroyed during static destruction and
    // still ask it to forget them.
    static ActionManager* manager = new ActionManager();
    return *manager;
}

void ActionManager::init() {
    typeCounter = 0;
    runCounter = 0;
    running.clear();
    pending.clear();
    finished.clear();
    handles.clear();
}

PoolHandle ActionManager::makeHandle() {
    // Index from the run counter; the serial counts runs from 1 and skips 0,
    // so no run ever gets the all-zero handle, and a handle still in use is
    // never given out again.
    const u16 index = static_cast<u16>(runCounter & 0xFFFFu);
    PoolHandle handle;
    do {
        serialCounter = serialCounter == 0xFFFFFFFFu ? 1u : serialCounter + 1u;
        handle = PoolHandle(index, 0, serialCounter);
    } while (handles.count(handle.value()) != 0);
    return handle;
}

PoolHandle ActionManager::runAction(ActionBase* action) {
    if (!action) {
        TUL_LOG_ERROR("runAction: no action given");
        return PoolHandle();
    }
    // One action never stands twice in the lists: a second run of an action
    // that waits or runs keeps the first.
    if (actionManagerContains(pending, action)) return action->handle;
    if (actionManagerContains(running, action)) {
        if (!action->pendingRemoval) return action->handle;
        // It finished or was removed and waits to be taken out: take it out
        // now, so it can run again.
        eraseHandle(action->handle, action);
        eraseFirst(finished, action);
        takeOutOfRunning(action);
    }
    // An action that has been run before starts over.
    if (!action->handle.isNull()) action->reset();
    action->pendingRemoval = false;

    const PoolHandle handle = makeHandle();
    action->handle = handle;
    if (!spareHandles.empty()) {
        auto entry = std::move(spareHandles.back());
        spareHandles.pop_back();
        entry.key() = handle.value();
        entry.mapped() = action;
        handles.insert(std::move(entry));
    } else {
        handles[handle.value()] = action;
    }
    pending.push_back(action);
    ++runCounter;
    return handle;
}

PoolHandle ActionManager::runActionUnscaled(ActionBase* action) {
    if (action) action->realTime = true;
    return runAction(action);
}

PoolHandle ActionManager::runSequence(ActionBase* first, ...) {
    va_list rest;
    va_start(rest, first);
    Actions::Sequence* sequence = new Actions::Sequence(Actions::Sequence::ArgumentList(), first, rest);
    va_end(rest);
    return runAction(sequence);
}

PoolHandle ActionManager::runSequenceUnscaled(ActionBase* first, ...) {
    va_list rest;
    va_start(rest, first);
    Actions::Sequence* sequence = new Actions::Sequence(Actions::Sequence::ArgumentList(), first, rest);
    va_end(rest);
    sequence->realTime = true;
    return runAction(sequence);
}

ActionBase* ActionManager::getAction(PoolHandle handle) const {
    auto it = handles.find(handle.value());
    return it == handles.end() ? nullptr : it->second;
}

bool ActionManager::isRunning(PoolHandle handle) const {
    const ActionBase* action = getAction(handle);
    return action && !action->needsStart && !action->done;
}

void ActionManager::removeAction(PoolHandle handle) {
    if (ActionBase* action = getAction(handle)) removeAction(action);
}

void ActionManager::removeAction(ActionBase* action) {
    if (!action) return;
    if (actionManagerContains(running, action)) {
        markForRemoval(action);
        return;
    }
    auto it = std::find(pending.begin(), pending.end(), action);
    if (it == pending.end()) return;
    eraseHandle(action->handle, action);
    pending.erase(it);
    if (!action->keepAlive) delete action;
}

void ActionManager::markForRemoval(ActionBase* action) {
    if (action->pendingRemoval) return;
    action->pendingRemoval = true;
    finished.push_back(action);
}

void ActionManager::eraseHandle(PoolHandle handle, const ActionBase* action) {
    auto it = handles.find(handle.value());
    if (it == handles.end() || it->second != action) return;
    if (spareHandles.capacity() == 0) spareHandles.reserve(maxSpareHandles);
    if (spareHandles.size() < maxSpareHandles)
        spareHandles.push_back(handles.extract(it));
    else
        handles.erase(it);
}

void ActionManager::takeOutOfRunning(ActionBase* action) {
    auto it = std::find(running.begin(), running.end(), action);
    if (it == running.end()) return;
    // While update walks the list, a hole keeps the positions; it is closed
    // at the end of the update.
    if (updating)
        *it = nullptr;
    else
        running.erase(it);
}

void ActionManager::update(f32 scaledDelta, f32 frameDelta) {
    if (updating) {
        TUL_LOG_ERROR("ActionManager::update called from within its own update");
        return;
    }
    running.insert(running.end(), pending.begin(), pending.end());
    pending.clear();

    updating = true;
    // Actions run now go to `pending` and removed ones are only marked (or
    // leave a hole), so the list keeps its length during the pass.
    const size_t count = running.size();
    for (size_t i = 0; i < count; ++i) {
        ActionBase* action = running[i];
        if (!action || action->pendingRemoval) continue;
        action->step(action->realTime ? frameDelta : scaledDelta);
        // Its owner may have deleted it in the meantime.
        if (running[i] != action) continue;
        if (action->isDone()) markForRemoval(action);
    }

    // Removal pass, then deletion pass.
    for (ActionBase* action : finished) {
        takeOutOfRunning(action);
        eraseHandle(action->handle, action);
    }
    std::vector<ActionBase*> removed;
    removed.swap(finished);
    for (ActionBase* action : removed)
        if (!action->keepAlive) delete action;
    // Keep the capacity for the next frame (unless a destructor has marked
    // something meanwhile, which then waits for the next update).
    removed.clear();
    if (finished.empty()) finished.swap(removed);

    running.erase(std::remove(running.begin(), running.end(), nullptr), running.end());
    updating = false;
}

void ActionManager::clear() {
    if (updating) {
        TUL_LOG_ERROR("ActionManager::clear called during its update; ignored");
        return;
    }
    handles.clear();
    std::vector<ActionBase*> doomed;
    doomed.swap(running);
    doomed.insert(doomed.end(), pending.begin(), pending.end());
    pending.clear();
    // Finished actions also stand in `running`.
    finished.clear();
    for (ActionBase* action : doomed) delete action;
}

void ActionManager::forget(ActionBase* action) {
    if (!action) return;
    takeOutOfRunning(action);
    eraseFirst(pending, action);
    eraseFirst(finished, action);
    eraseHandle(action->handle, action);
}

void ActionManager::testTasking(const char* text) {
    TUL_LOG("tasking works: %s", text ? text : "");
}

void ActionManager::limitFrameTimeScale(f32 factor) const {
    if (timeScaleLimiter) timeScaleLimiter(factor);
}

f64 ActionManager::gameTime() const {
    return gameTimeSource ? gameTimeSource() : 0.0;
}

u32 ActionManager::runningCount() const {
    return static_cast<u32>(std::count_if(running.begin(), running.end(), [](const ActionBase* a) { return a; }));
}

} // namespace TUL
