#include "core/actions/Composites.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace TUL::Actions {

namespace {

// Children of the composites go with their parent, kept alive or not.
void deleteChildren(std::vector<ActionBase*>& children) {
    for (ActionBase* child : children) {
        child->skipToEnd();
        delete child;
    }
    children.clear();
}

// Wrappers leave a kept-alive inner action to its creator.
void releaseInner(FiniteTimeAction* inner) {
    if (!inner) return;
    inner->skipToEnd();
    if (!inner->isKeptAlive()) delete inner;
}

} // namespace

// ---- Sequence ------------------------------------------------------------------

Sequence::Sequence(ActionBase* first, ...) : FiniteTimeAction(0.0f) {
    va_list rest;
    va_start(rest, first);
    addList(first, rest);
    va_end(rest);
}

Sequence::Sequence(ArgumentList, ActionBase* first, va_list rest) : FiniteTimeAction(0.0f) {
    va_list copy;
    va_copy(copy, rest);
    addList(first, copy);
    va_end(copy);
}

void Sequence::addList(ActionBase* first, va_list rest) {
    for (ActionBase* child = first; child; child = va_arg(rest, ActionBase*)) add(child);
}

Sequence::~Sequence() {
    deleteChildren(children);
}

void Sequence::add(ActionBase* child) {
    if (!child) return;
    children.push_back(child);
    duration += child->getDuration();
}

void Sequence::start() {
    FiniteTimeAction::start();
    // The children's durations may have changed since they were added (a
    // random delay draws anew for every run).
    duration = 0.0f;
    for (const ActionBase* child : children) duration += child->getDuration();
    cursor = 0;
    if (!children.empty()) current = children.front();
    consumed = 0.0f;
}

void Sequence::step(f32 dt) {
    FiniteTimeAction::step(dt);
    if (!current) return;
    current->step(dt);
    for (;;) {
        if (!current->isDone()) {
            // The sequence has reached its duration, yet rounding left the
            // child short of its end (3.05f - 3.0f is just below 0.05f):
            // the children still to come are finished now.
            if (dt > 0.0f && elapsed >= duration) finishRemaining();
            return;
        }
        consumed += current->getDuration();
        ++cursor;
        if (cursor >= children.size()) {
            // Stepping a finished sequence again starts it from its first
            // child.
            done = true;
            needsStart = true;
            return;
        }
        current = children[cursor];
        current->step(elapsed - consumed);
    }
}

void Sequence::finishRemaining() {
    // One step of at least its whole duration brings a timed child to its
    // end state and runs an instant one; a child that never ends (a
    // repeat-forever) gets that one step and is left.
    for (; cursor < children.size(); ++cursor) {
        current = children[cursor];
        current->step(std::max(current->getDuration(), std::numeric_limits<f32>::min()));
        consumed += current->getDuration();
    }
    cursor = children.size() - 1;
    done = true;
    needsStart = true;
}

void Sequence::reverse() {
    reversed = !reversed;
    std::reverse(children.begin(), children.end());
}

void Sequence::skipToEnd() {
    elapsed = duration;
    if (current) current->skipToEnd();
}

void Sequence::reset() {
    // Skip to the end first and reset the children after: the other way
    // round, skipping the current child to its end would finish it again,
    // and an instant child would never execute in the next run.
    FiniteTimeAction::reset();
    for (ActionBase* child : children) child->reset();
}

void Sequence::dump(int indent, const char* /*name*/) const {
    FiniteTimeAction::dump(indent, "Sequence");
    for (const ActionBase* child : children) child->dump(indent + 1, nullptr);
}

// ---- Parallel ------------------------------------------------------------------

Parallel::Parallel(ActionBase* first, ...) : FiniteTimeAction(0.0f) {
    va_list rest;
    va_start(rest, first);
    for (ActionBase* child = first; child; child = va_arg(rest, ActionBase*)) add(child);
    va_end(rest);
}

Parallel::~Parallel() {
    deleteChildren(children);
}

void Parallel::add(ActionBase* child) {
    if (!child) return;
    duration = std::max(duration, child->getDuration());
    children.push_back(child);
}

void Parallel::start() {
    FiniteTimeAction::start();
    duration = 0.0f;
    for (const ActionBase* child : children) duration = std::max(duration, child->getDuration());
    for (ActionBase* child : children) child->start();
}

void Parallel::step(f32 dt) {
    FiniteTimeAction::step(dt);
    for (ActionBase* child : children)
        if (!child->isDone()) child->step(dt);
}

void Parallel::reverse() {
    reversed = !reversed;
    for (ActionBase* child : children) child->reverse();
}

void Parallel::skipToEnd() {
    for (ActionBase* child : children) child->skipToEnd();
    elapsed = duration;
}

void Parallel::reset() {
    // Children last, as in Sequence::reset.
    FiniteTimeAction::reset();
    for (ActionBase* child : children) child->reset();
}

void Parallel::dump(int indent, const char* /*name*/) const {
    FiniteTimeAction::dump(indent, "Parallel");
    for (const ActionBase* child : children) child->dump(indent + 1, nullptr);
}

// ---- Queue ---------------------------------------------------------------------

Queue::Queue(ActionBase* first, ...) {
    va_list rest;
    va_start(rest, first);
    for (ActionBase* child = first; child; child = va_arg(rest, ActionBase*)) add(child);
    va_end(rest);
}

Queue::~Queue() {
    deleteChildren(children);
}

void Queue::add(ActionBase* action) {
    // The cursor is a position, so the current child stays the same when the
    // list grows.
    if (action) children.push_back(action);
}

void Queue::step(f32 dt) {
    if (needsStart) start();
    if (!current) {
        cursor = 0;
        if (!children.empty()) current = children.front();
        return;
    }
    queueElapsed += dt;
    current->step(dt);
    while (current->isDone()) {
        ++cursor;
        consumed += current->getDuration();
        if (cursor >= children.size()) {
            current = nullptr;
            done = true;
            clear();
            return;
        }
        current = children[cursor];
        current->step(queueElapsed - consumed);
    }
}

void Queue::reverse() {
    reversed = !reversed;
    std::reverse(children.begin(), children.end());
}

void Queue::skipToEnd() {
    if (current) current->skipToEnd();
    current = nullptr;
    done = true;
}

void Queue::reset() {
    // Children last, as in Sequence::reset.
    ActionBase::reset();
    for (ActionBase* child : children) child->reset();
}

void Queue::clear() {
    skipToEnd();
    deleteChildren(children);
    cursor = 0;
    // The clocks of the children just deleted: a queue that is given new
    // children later (one kept waiting in the manager) would otherwise hand
    // every leftover of its earlier runs to the second child of the next.
    queueElapsed = 0.0f;
    consumed = 0.0f;
}

// ---- Repeat --------------------------------------------------------------------

Repeat::Repeat(FiniteTimeAction* inner, u32 times)
    : FiniteTimeAction(inner ? inner->getDuration() * static_cast<f32>(times) : 0.0f), inner(inner), times(times) {}

Repeat::~Repeat() {
    releaseInner(inner);
}

void Repeat::start() {
    FiniteTimeAction::start();
    count = 0;
    if (inner) inner->start();
}

void Repeat::step(f32 dt) {
    FiniteTimeAction::step(dt);
    if (!inner) return;
    const f32 d = inner->getDuration();
    if (!(d > 0.0f)) {
        // Each repetition of an instant inner action takes no time: all the
        // remaining ones run in the first step that moves forward. (Dividing
        // by the zero duration would count repetitions without end.)
        if (!(dt > 0.0f)) return;
        while (count < times) {
            inner->step(dt);
            ++count;
            inner->reset();
        }
        return;
    }
    // Whole repetitions passed on the repeat's own clock, never more than
    // asked for.
    const f32 passed = std::floor(elapsed / d);
    const u32 n = passed <= 0.0f ? 0u : passed >= static_cast<f32>(times) ? times : static_cast<u32>(passed);
    while (n > count) {
        inner->update(1.0f);
        ++count;
        inner->reset();
    }
    if (count < times) inner->step(std::min(dt, d - inner->getElapsed()));
}

void Repeat::reverse() {
    reversed = !reversed;
    if (inner) inner->reverse();
}

void Repeat::skipToEnd() {
    done = times != 0;
    if (inner) inner->skipToEnd();
}

void Repeat::stop() {
    if (inner) inner->stop();
    done = true;
}

void Repeat::reset() {
    FiniteTimeAction::reset();
    if (inner) inner->reset();
}

// ---- RepeatForever -------------------------------------------------------------

RepeatForever::RepeatForever(FiniteTimeAction* inner) : inner(inner) {}

RepeatForever::~RepeatForever() {
    releaseInner(inner);
}

void RepeatForever::start() {
    if (inner) inner->start();
}

void RepeatForever::step(f32 dt) {
    // It counts as started from its first step on, so the manager reports a
    // running repeat as running.
    needsStart = false;
    if (!inner) return;
    inner->step(dt);
    if (inner->isDone()) {
        const f32 over = inner->getElapsed() - inner->getDuration();
        reset();
        needsStart = false;
        inner->step(std::clamp(over, 0.0f, 1.0f));
    }
}

void RepeatForever::reverse() {
    if (inner) inner->reverse();
}

void RepeatForever::skipToEnd() {
    if (inner) inner->skipToEnd();
}

void RepeatForever::reset() {
    ActionBase::reset();
    if (inner) inner->reset();
}

// ---- Speed ---------------------------------------------------------------------

namespace {
f32 spedUpDuration(const FiniteTimeAction* inner, f32 factor) {
    if (!inner) return 0.0f;
    // A factor of 0 (or less) never moves the inner action forward.
    if (!(factor > 0.0f)) return std::numeric_limits<f32>::infinity();
    return inner->getDuration() / factor;
}
} // namespace

Speed::Speed(FiniteTimeAction* inner, f32 factor)
    : FiniteTimeAction(spedUpDuration(inner, factor)), inner(inner), factor(factor) {}

Speed::~Speed() {
    releaseInner(inner);
}

void Speed::start() {
    FiniteTimeAction::start();
    if (inner) inner->start();
}

void Speed::step(f32 dt) {
    FiniteTimeAction::step(dt);
    if (inner) inner->step(factor * dt);
}

bool Speed::isDone() {
    return inner ? inner->isDone() : FiniteTimeAction::isDone();
}

void Speed::reverse() {
    reversed = !reversed;
    if (inner) inner->reverse();
}

void Speed::skipToEnd() {
    if (inner) inner->skipToEnd();
}

void Speed::stop() {
    if (inner) inner->stop();
    done = true;
}

} // namespace TUL::Actions
