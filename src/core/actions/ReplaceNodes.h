#pragma once
// The undo record of an edit that takes nodes out of the scene or puts new
// ones in (delete, cut, paste, duplicate, group, ungroup, apply transform):
// two sides, the nodes before the edit and the nodes after it, of which one
// stands in the scene at a time. A revert writes the standing side as the
// level file writes it (each subtree with its scope, its parent and its
// index among its siblings or in the root list), destroys it and builds the
// other side from what that side was written to, in its places. Undo and
// redo are both such a revert, so each gives back the level as it was saved.
//
// The nodes built stand for the ones destroyed when their side was written:
// the history's references to those are moved onto them
// (UndoManager::remapNode), so the steps before this one still apply.
//
//   auto* edit = new Actions::ReplaceNodes(selected);  // writes them first
//   ... delete or group them ...
//   edit->setAfter(made);                               // what stands now
//   Actions::ReplaceNodes::pushAsOneStep(edit);         // owned by the history
#include <memory>
#include <vector>
#include "core/Symbol.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

class TiXmlElement;

namespace TUL {
class Node;
}

namespace TUL::Actions {

class ReplaceNodes : public ActionBase {
public:
    // Writes the nodes down now, before the edit changes them; a node below
    // another of the list goes with that one.
    explicit ReplaceNodes(const std::vector<Node*>& before);
    ~ReplaceNodes() override;

    // The nodes that stand in the scene after the edit (the same rule).
    void setAfter(const std::vector<Node*>& after);
    // Destroys the side that stands and builds the other.
    void revert() override;
    void remap(PoolHandle from, PoolHandle to);
    // Whether the edit changed anything: one side holds a node.
    bool changesAnything() const;
    // Closes the undo step before and pushes the record (owned) as a step
    // of its own; a record of an edit that changed nothing is dropped.
    static void pushAsOneStep(ReplaceNodes* record);
    // The roots of the side that stands.
    const std::vector<PoolHandle>& standing() const { return m_sides[m_standing].roots; }

    // The record is never run as a timed action.
    void update(f32) override {}
    void step(f32) override {}
    void start() override {}
    void skipToEnd() override {}

private:
    struct Piece {
        std::unique_ptr<TiXmlElement> element;
        Symbol scope;
        // Null for a root of the root list.
        PoolHandle parent;
        u32 index = 0;
        // The subtree's nodes when it was written, in replaceNodesSubtree
        // order.
        std::vector<PoolHandle> handles;
    };
    struct Side {
        std::vector<PoolHandle> roots;
        std::vector<Piece> pieces;
    };
    static void setRoots(Side& side, const std::vector<Node*>& nodes);
    static void write(Side& side);
    static void destroy(Side& side);
    void build(Side& side);

    Side m_sides[2];
    u32 m_standing = 0;
};

} // namespace TUL::Actions
