#pragma once
// Runs action trees: every action somebody has run is stepped once per
// frame with the scaled or the real frame time, and taken out (and
// deleted, unless kept alive) when it is done or removed.
//
// Owners keep the handle that runAction returns and stop their action with
// removeAction(handle) in their teardown; the all-zero handle means "no
// action". Every run gets a handle that no other run has had, so a stale
// handle never reaches somebody else's action.
//
// An action run during an update (from an action's step, for instance a
// sent event whose listener runs an action) is first stepped in the next
// update; an action removed during an update is not stepped again.
//
// The engine object creates it on first use, calls init at start-up,
// update once per frame after the fixed steps and shutdown at teardown; the
// scene manager clears it at every scene unload. Main thread only.
#include <functional>
#include <map>
#include <vector>
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

namespace Actions {
class ActionBase;
}

class ActionManager {
public:
    // What the actions need of the engine object, installed by the engine at
    // start-up (tests install fakes): the one-frame time-scale limit (the
    // smallest factor asked for in a frame slows the next frame) and the
    // engine's game time.
    using TimeScaleLimiter = std::function<void(f32 factor)>;
    using GameTimeSource = std::function<f64()>;

    static ActionManager& instance();

    // Sets both counters to 0 and empties the lists without deleting
    // anything. Called once at start-up, after the action types have been
    // registered.
    void init();

    // Hands the action to the manager (which owns it from now on unless it
    // is kept alive) and returns its new handle. It is first stepped in the
    // next update. Running an action that already runs or waits to run is
    // refused and returns its current handle; running again an action that
    // has been run before (a kept-alive tree after it finished, or one
    // removed before) resets it, so it starts over. Null gives the null
    // handle.
    PoolHandle runAction(Actions::ActionBase* action);
    // The same, stepping the action with the real frame time.
    PoolHandle runActionUnscaled(Actions::ActionBase* action);
    // Runs a new Sequence of the actions, up to the first null argument.
    PoolHandle runSequence(Actions::ActionBase* first, ...);
    PoolHandle runSequenceUnscaled(Actions::ActionBase* first, ...);

    // The action run under the handle, or null (never run, finished,
    // removed, or cleared).
    Actions::ActionBase* getAction(PoolHandle handle) const;
    // Whether the handle's action has started and is not done. An instant
    // action never counts as running.
    bool isRunning(PoolHandle handle) const;
    // A running action is marked and taken out at the end of the current
    // (or next) update; an action still waiting to run is taken out (and
    // deleted unless kept alive) at once. Unknown handles and actions do
    // nothing.
    void removeAction(PoolHandle handle);
    void removeAction(Actions::ActionBase* action);

    // The per-frame pass: the scaled frame time (0 while paused) and the
    // real frame time.
    void update(f32 scaledDelta, f32 frameDelta);

    // Deletes every action in the lists, kept alive or not; every handle
    // given out before becomes stale. Scene unload and shutdown; never
    // during update.
    void clear();
    void shutdown() { clear(); }

    // Diagnostic: logs "tasking works: <text>".
    void testTasking(const char* text);

    // The ids of the action type records, 1, 2, 3 ... in registration order.
    u32 nextTypeId() { return ++typeCounter; }

    void setTimeScaleLimiter(TimeScaleLimiter limiter) { timeScaleLimiter = std::move(limiter); }
    void setGameTimeSource(GameTimeSource source) { gameTimeSource = std::move(source); }
    // Asks the engine to run the next frame at most `factor` times its time
    // scale; nothing while no engine is installed.
    void limitFrameTimeScale(f32 factor) const;
    // The engine's game time in seconds; 0 while no engine is installed.
    f64 gameTime() const;

    // Diagnostics and tests.
    u32 runningCount() const;
    u32 pendingCount() const { return static_cast<u32>(pending.size()); }
    u32 handleCount() const { return static_cast<u32>(handles.size()); }
    u32 runCount() const { return runCounter; }

    // An action that is being deleted leaves every list (ActionBase's
    // destructor calls it for actions that have been run).
    void forget(Actions::ActionBase* action);

private:
    ActionManager() = default;

    PoolHandle makeHandle();
    void markForRemoval(Actions::ActionBase* action);
    // Erases the handle's entry when it still names the action.
    void eraseHandle(PoolHandle handle, const Actions::ActionBase* action);
    // Takes the action out of `running` (a hole while update walks it).
    void takeOutOfRunning(Actions::ActionBase* action);

    u32 typeCounter = 0;
    u32 runCounter = 0;
    // The serial of the last handle given out; never reset, so handles stay
    // unique across clears.
    u32 serialCounter = 0;
    std::vector<Actions::ActionBase*> running;
    std::vector<Actions::ActionBase*> pending;
    std::vector<Actions::ActionBase*> finished;
    std::map<u64, Actions::ActionBase*> handles;
    // Entries of `handles` taken out, kept for the next runs: an action run
    // again and again (a kept-alive script) then costs no allocation.
    std::vector<std::map<u64, Actions::ActionBase*>::node_type> spareHandles;
    bool updating = false;
    TimeScaleLimiter timeScaleLimiter;
    GameTimeSource gameTimeSource;
};

} // namespace TUL
