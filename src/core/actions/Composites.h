#pragma once
// The actions that run other actions: one after another (Sequence, Queue),
// at the same time (Parallel), repeated (Repeat, RepeatForever) or at
// another speed (Speed).
//
// Sequence, Parallel and Queue own their children unconditionally and
// delete them with themselves, kept alive or not. Repeat, RepeatForever and
// Speed own their inner action unless it is kept alive.
//
// The variadic constructors take actions until the first null argument:
//   new Sequence(new Delay(1.0f), new SendEvent(node, "opened", nullptr), nullptr);
#include <cstdarg>
#include <vector>
#include "core/actions/Actions.h"

namespace TUL::Actions {

class Sequence : public FiniteTimeAction {
public:
    explicit Sequence(ActionBase* first, ...);
    // The same with an argument list the caller has started. (The tag keeps
    // a call with one action and a null end from choosing this form.)
    struct ArgumentList {};
    Sequence(ArgumentList, ActionBase* first, va_list rest);
    ~Sequence() override;

    // The children one after another; a child that ends with time to spare
    // hands the rest to the next child in the same step. The step that
    // brings the sequence to its duration finishes every child left.
    void step(f32 dt) override;
    void reverse() override;
    void start() override;
    void skipToEnd() override;
    void stop() override { done = true; }
    void reset() override;
    void dump(int indent, const char* name) const override;

    // Appends a child and adds its duration; meant for building the tree
    // before it runs.
    virtual void add(ActionBase* child);

    const std::vector<ActionBase*>& getChildren() const { return children; }
    ActionBase* getCurrent() const { return current; }

private:
    void addList(ActionBase* first, va_list rest);
    // Runs every child from the current one on to its end, in order.
    void finishRemaining();

    std::vector<ActionBase*> children;
    ActionBase* current = nullptr;
    size_t cursor = 0;
    f32 consumed = 0.0f;
};

class Parallel : public FiniteTimeAction {
public:
    explicit Parallel(ActionBase* first, ...);
    ~Parallel() override;

    // The children side by side; done when the longest child's duration has
    // passed, whether or not endless children still run.
    void step(f32 dt) override;
    void reverse() override;
    void start() override;
    void skipToEnd() override;
    void reset() override;
    void dump(int indent, const char* name) const override;

    // Appends a child; the duration becomes the longest child's. A child
    // added while the parallel runs starts with its own first step.
    virtual void add(ActionBase* child);

    const std::vector<ActionBase*>& getChildren() const { return children; }

private:
    std::vector<ActionBase*> children;
};

// Children one after another, with more added at any time, also while it
// runs. A queue that runs out of children deletes them and is done; an
// empty queue waits.
class Queue : public ActionBase {
public:
    Queue() = default;
    explicit Queue(ActionBase* first, ...);
    ~Queue() override;

    void update(f32 /*t*/) override {}
    void step(f32 dt) override;
    bool isDone() override { return done; }
    void reverse() override;
    void start() override {
        done = false;
        needsStart = false;
    }
    void skipToEnd() override;
    // A queue ends only when it runs out of children.
    void stop() override {}
    void reset() override;
    f32 getDuration() const override { return 0.0f; }

    // Skips and deletes every child.
    virtual void clear();
    virtual void add(ActionBase* action);

    const std::vector<ActionBase*>& getChildren() const { return children; }
    ActionBase* getCurrent() const { return current; }

private:
    std::vector<ActionBase*> children;
    ActionBase* current = nullptr;
    size_t cursor = 0;
    f32 queueElapsed = 0.0f;
    f32 consumed = 0.0f;
};

// The inner action `times` times, following the repeat's own clock: the
// inner action never runs past the end of a repetition, and time that
// overshoots a repetition boundary is dropped. It lasts times x the inner
// duration. An inner action of duration 0 runs its remaining repetitions
// all at once.
class Repeat : public FiniteTimeAction {
public:
    Repeat(FiniteTimeAction* inner, u32 times);
    ~Repeat() override;

    void step(f32 dt) override;
    void reverse() override;
    void start() override;
    void skipToEnd() override;
    void stop() override;
    void reset() override;

    FiniteTimeAction* getInner() const { return inner; }
    u32 getCount() const { return count; }

private:
    FiniteTimeAction* inner;
    u32 times;
    u32 count = 0;
};

// The inner action endlessly; the overshoot of one repetition is carried
// into the next, at most one second of it. Never done by itself.
class RepeatForever : public ActionBase {
public:
    explicit RepeatForever(FiniteTimeAction* inner);
    ~RepeatForever() override;

    void update(f32 /*t*/) override {}
    void step(f32 dt) override;
    bool isDone() override { return false; }
    void reverse() override;
    void start() override;
    void skipToEnd() override;
    void reset() override;

    FiniteTimeAction* getInner() const { return inner; }

private:
    FiniteTimeAction* inner;
};

// The inner action with its time steps multiplied by `factor`; it lasts the
// inner duration divided by the factor and ends when the inner action ends.
class Speed : public FiniteTimeAction {
public:
    Speed(FiniteTimeAction* inner, f32 factor);
    ~Speed() override;

    void step(f32 dt) override;
    bool isDone() override;
    void reverse() override;
    void start() override;
    void skipToEnd() override;
    void stop() override;

    FiniteTimeAction* getInner() const { return inner; }

private:
    FiniteTimeAction* inner;
    f32 factor;
};

} // namespace TUL::Actions
