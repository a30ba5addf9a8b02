#pragma once
// Actions: small time-driven scripts. An action is advanced by a time
// step, turns the time that has passed into a progress value between 0 and
// 1, applies that progress to whatever it drives, and says when it is done.
// Cut scenes, death and menu transitions and the editor's undoable edits
// are trees of actions; the action manager steps the roots once per frame.
//
// Three bases:
//   ActionBase        the flags, the handle and the virtual operations
//   FiniteTimeAction  a timed action: progress = elapsed / duration
//   Oneshot           an instant action: execute() once per run
//
// An action tree is owned by its root. A root handed to the action manager
// belongs to the manager until it finishes or is removed, unless it is kept
// alive (setKeepAlive), in which case its creator keeps it.
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL::Actions {

class ActionBase {
public:
    ActionBase() = default;
    // An action that has been run and is deleted while it still stands in
    // the action manager's lists is taken out of them first, so the manager
    // never steps a deleted action.
    virtual ~ActionBase();
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;

    // Applies the progress t (0 to 1).
    virtual void update(f32 t) = 0;
    // Advances the action by dt seconds.
    virtual void step(f32 dt) = 0;
    // Undoes an instant edit (undo entries); nothing by default.
    virtual void revert() {}
    virtual bool isDone() { return done; }
    virtual void reverse() { reversed = !reversed; }
    virtual bool isReversed() const { return reversed; }
    virtual void start() = 0;
    // Jumps to the end without applying anything.
    virtual void skipToEnd() = 0;
    virtual void stop() { done = true; }
    // Makes the action start again at its next step.
    virtual void reset() {
        skipToEnd();
        done = false;
        needsStart = true;
    }
    virtual void setKeepAlive(bool keep) { keepAlive = keep; }
    virtual bool isKeptAlive() const { return keepAlive; }
    virtual bool isStarted() const { return !needsStart; }
    virtual f32 getDuration() const { return 0.0f; }
    // Logs one line "<name>  |  <duration>" after `indent` tabs; composites
    // add their children one level deeper. A null name prints as
    // "genericAction".
    virtual void dump(int indent, const char* name) const;

    // Written by the action manager when the action is run.
    PoolHandle handle;
    // The next step calls start() first.
    bool needsStart = true;
    // The manager's removal and the wrapping actions leave this action to
    // its creator (a composite parent and the manager's clear delete it all
    // the same).
    bool keepAlive = false;
    // Written only by the action manager: queued for removal.
    bool pendingRemoval = false;
    // Stepped with the real frame time instead of the scaled one.
    bool realTime = false;
    bool reversed = false;
    bool done = false;
};

class FiniteTimeAction : public ActionBase {
public:
    explicit FiniteTimeAction(f32 duration) : duration(duration) {}

    // Stops the action once t reaches 1. Subclasses apply their effect for
    // t and call this too.
    void update(f32 t) override {
        if (t >= 1.0f) stop();
    }
    // Starts when needed, advances elapsed (also backwards), and applies
    // the clamped progress for a step that moves forward.
    void step(f32 dt) override;
    bool isDone() override { return done || elapsed >= duration; }
    // Subclasses that override start() call this first.
    void start() override {
        elapsed = 0.0f;
        done = false;
        needsStart = false;
    }
    void skipToEnd() override { elapsed = duration; }
    f32 getDuration() const override { return duration; }

    // Moves to an absolute time of the action's own clock.
    virtual void seek(f32 time) {
        if (needsStart) start();
        step(time - elapsed);
    }
    virtual f32 getElapsed() const { return elapsed; }

    f32 duration;
    f32 elapsed = 0.0f;
};

class Oneshot : public ActionBase {
public:
    Oneshot() = default;

    void update(f32 /*t*/) override {
        if (!done) execute();
        done = true;
    }
    // Executes once; the time step is ignored.
    void step(f32 /*dt*/) override {
        if (!done) update(1.0f);
    }
    void revert() override {
        reverse();
        execute();
    }
    void reverse() override {}
    void start() override { done = false; }
    void skipToEnd() override { done = true; }

    // The instant effect.
    virtual void execute() = 0;
};

} // namespace TUL::Actions
