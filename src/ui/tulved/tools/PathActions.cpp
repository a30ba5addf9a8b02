/*
 * Records edits to a path's points so that they can be undone, or played as timed actions. start
 * copies the whole point list and revert swaps lists, while update makes the edit itself as the
 * run advances. All changes go through the four static helpers of the base class, which treat the
 * live path and its own definition together. The action types are registered separately, through
 * callbacks queued during static initialisation.
 */
#include "ui/tulved/tools/PathActions.h"

#include "componentsystem/StartupCallbacks.h"
#include "components/motion/Path.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/ActionTypes.h"

namespace TUL::Actions {

namespace {

// Built on the first call and never deleted, so the list can be used by static initialisers and
// until the program ends.
std::vector<ActionType*>& pathActionRecords() {
    static std::vector<ActionType*>* list = new std::vector<ActionType*>{
        new ActionType("InsertPathNode"), new ActionType("MovePathNodeTo"), new ActionType("PathActionBase"),
        new ActionType("RemovePathNode")};
    return *list;
}

void pathActionRegisterTypes() {
    // Ids are handed out in list order, so reordering the list changes them.
    for (ActionType* type : pathActionRecords()) {
        type->name = FixedSymbol(type->text);
        type->id = ActionManager::instance().nextTypeId();
    }
}

// Queued from the init list's own pass, so the path actions take their ids
// after the engine's action types whatever order the sources' static
// initialisers ran in: the engine's ids stay the same in every build.
void pathActionQueueRegistration() { addInitCallback(&pathActionRegisterTypes); }

// The variable exists only so that its initialiser runs at start-up.
[[maybe_unused]] const bool pathActionQueued = [] {
    pathActionRecords();
    addInitCallback(&pathActionQueueRegistration);
    return true;
}();

// Null when the path has no definition of its own; the helpers below then change only the live
// points.
Path::Def* pathActionDef(Path& path) { return static_cast<Path::Def*>(path.ownDef()); }

} // namespace

const std::vector<ActionType*>& PathActionBase::types() { return pathActionRecords(); }

PathActionBase::PathActionBase(Path* path, i32 index, f32 duration)
    : FiniteTimeAction(duration), path(handleOf(path)), index(index) {}

Path* PathActionBase::getPath() const { return liveComponent<Path>(path); }

void PathActionBase::start() {
    FiniteTimeAction::start();
    savedPoints.clear();
    // After a restart the next revert goes back again, to the points copied just below.
    m_reverted = false;
    applied = false;
    if (Path* p = getPath()) {
        savedPoints.reserve(p->points.size());
        savedPoints = p->points;
    }
}

void PathActionBase::revert() {
    Path* p = getPath();
    if (!p) return;
    if (!m_reverted) {
        // The edited points are taken here and not in start, since the tool edits after the action
        // has started. If [a, b] was edited to [a, c], the first revert keeps [a, c] and restores
        // [a, b], and the second brings [a, c] back.
        m_forwardPoints = p->points;
        replaceAll(*p, savedPoints);
    } else {
        replaceAll(*p, m_forwardPoints);
    }
    m_reverted = !m_reverted;
}

void PathActionBase::setAt(Path& path, i32 index, const V2f& point) {
    // A negative index must go before the cast, which would turn it into a huge one.
    if (index < 0) return;
    const std::size_t i = static_cast<std::size_t>(index);
    if (i < path.points.size()) path.setPoint(point, index);
    if (Path::Def* def = pathActionDef(path))
        if (i < def->points.size()) def->points[i] = point;
}

void PathActionBase::insertAt(Path& path, i32 index, const V2f& point) {
    if (index < 0) return;
    const std::size_t i = static_cast<std::size_t>(index);
    // An index equal to the size is allowed and appends: with three points, 3 is valid here but
    // not in setAt or removeAt.
    if (i <= path.points.size()) path.insertPoint(point, index);
    if (Path::Def* def = pathActionDef(path))
        if (i <= def->points.size()) def->points.insert(def->points.begin() + index, point);
}

void PathActionBase::removeAt(Path& path, i32 index) {
    if (index < 0) return;
    const std::size_t i = static_cast<std::size_t>(index);
    if (i < path.points.size()) path.removePoint(index);
    if (Path::Def* def = pathActionDef(path))
        if (i < def->points.size()) def->points.erase(def->points.begin() + index);
}

void PathActionBase::replaceAll(Path& path, const std::vector<V2f>& points) {
    path.points = points;
    // The points are assigned directly, so the bounds have to be updated by hand.
    path.updateBounds();
    if (Path::Def* def = pathActionDef(path)) def->points = points;
}

// ---- MovePathNodeTo -------------------------------------------------------------

MovePathNodeTo::MovePathNodeTo(Path* path, i32 index, const V2f& target, f32 duration)
    : PathActionBase(path, index, duration), to(target) {
    // The starting place is read once, here. start does not read it again, so the point must still
    // be there when a timed run begins.
    if (path) from = path->pointAt(index);
    delta = to - from;
}

void MovePathNodeTo::start() {
    PathActionBase::start();
    delta = to - from;
}

void MovePathNodeTo::update(f32 t) {
    // Computed from the start each time, not added to the last place, so steps do not pile up
    // error. From (0, 0) to (4, 2), t = 0.25 gives (1, 0.5).
    if (Path* p = getPath()) setAt(*p, index, from + delta * t);
    FiniteTimeAction::update(t);
}

void MovePathNodeTo::reverse() {
    std::swap(from, to);
    delta = to - from;
    reversed = !reversed;
}

// ---- InsertPathNode -------------------------------------------------------------

InsertPathNode::InsertPathNode(Path* path, i32 index, const V2f& point, f32 duration)
    : PathActionBase(path, index, duration), point(point) {}

void InsertPathNode::update(f32 t) {
    // A discrete edit: made once, when the run reaches its end.
    if (t >= 1.0f && !applied) {
        // Stays set until start clears it, so further updates at the end of the run do not insert
        // twice.
        applied = true;
        if (Path* p = getPath()) {
            if (reversed) removeAt(*p, index);
            else insertAt(*p, index, point);
        }
    }
    FiniteTimeAction::update(t);
}

// ---- RemovePathNode -------------------------------------------------------------

RemovePathNode::RemovePathNode(Path* path, i32 index, f32 duration) : PathActionBase(path, index, duration) {
    if (path) point = path->pointAt(index);
}

void RemovePathNode::start() {
    PathActionBase::start();
    // Reversed, the run puts back the point it took: the one at the index
    // now is another.
    if (reversed) return;
    // Read again because the path may have changed since construction, and a later reversed run
    // must put back what was really taken.
    if (Path* p = getPath()) point = p->pointAt(index);
}

void RemovePathNode::update(f32 t) {
    if (t >= 1.0f && !applied) {
        applied = true;
        if (Path* p = getPath()) {
            // The point returns to the index it was taken from, provided the list is still long
            // enough.
            if (reversed) insertAt(*p, index, point);
            else removeAt(*p, index);
        }
    }
    FiniteTimeAction::update(t);
}

} // namespace TUL::Actions
