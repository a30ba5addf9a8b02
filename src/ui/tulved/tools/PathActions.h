#pragma once
// The undo records of the path tool: moving, inserting and removing one
// point of a path. Each keeps the path's points as they were when it
// started (an undo entry starts it on creation, before the tool edits the
// path), and reverting puts them back into the live path and into the
// path's definition alike. A second revert (a redo) goes forward to the
// points the first one replaced; a third goes back again.
//
//   auto* action = new Actions::MovePathNodeTo(path, 2, V2f(1, 0), 1.0f);
//   UndoManager::instance().push(new UndoManager::Entry("movePathNodeTo", action, path));
//   path->setPoint(V2f(1, 0), 2);          // the tool's own edit
//
// Run as timed actions they apply the edit themselves, and reversing them
// turns it around.
//
// The path is held by pool handle: the path tool can remove a path while
// its entries stay in the history. Every index is checked against the live
// points and the definition's points, which may differ in length.
#include <vector>
#include "core/MathTypes.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Path;
}

namespace TUL::Actions {

struct ActionType;

class PathActionBase : public FiniteTimeAction {
public:
    void start() override;
    void revert() override;

    // The live path, or null once it has gone.
    Path* getPath() const;

    std::vector<V2f> savedPoints;
    PoolHandle path;
    i32 index = 0;
    // Insertion and removal: the run's edit has been made.
    bool applied = false;

    // The records of "InsertPathNode", "MovePathNodeTo", "PathActionBase"
    // and "RemovePathNode", in that order.
    static const std::vector<ActionType*>& types();

protected:
    PathActionBase(Path* path, i32 index, f32 duration);
    // The live and definition lists, each only where the index fits.
    static void setAt(Path& path, i32 index, const V2f& point);
    static void insertAt(Path& path, i32 index, const V2f& point);
    static void removeAt(Path& path, i32 index);
    static void replaceAll(Path& path, const std::vector<V2f>& points);

private:
    // The points the first revert replaced, for the redo.
    std::vector<V2f> m_forwardPoints;
    bool m_reverted = false;
};

class MovePathNodeTo : public PathActionBase {
public:
    MovePathNodeTo(Path* path, i32 index, const V2f& target, f32 duration);
    void start() override;
    void update(f32 t) override;
    void reverse() override;

    V2f from{0.0f, 0.0f};
    V2f to{0.0f, 0.0f};
    V2f delta{0.0f, 0.0f};
};

class InsertPathNode : public PathActionBase {
public:
    InsertPathNode(Path* path, i32 index, const V2f& point, f32 duration);
    void update(f32 t) override;

    V2f point{0.0f, 0.0f};
};

class RemovePathNode : public PathActionBase {
public:
    RemovePathNode(Path* path, i32 index, f32 duration);
    void start() override;
    void update(f32 t) override;

    V2f point{0.0f, 0.0f};
};

} // namespace TUL::Actions
