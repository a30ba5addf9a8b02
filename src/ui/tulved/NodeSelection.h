#pragma once
// The editor's selection: the nodes the designer has picked, in the order
// they were picked, and the current parent (the node entered to edit its
// children). Every tool, the editor window and the panels share the one
// selection that the editor manager owns.
//
// Entries are pool handles: a node may die while it is selected (the game
// runs, a level changes), and its entry then stays until purgeDead, clear or
// a replacement removes it; every operation skips dead entries. Each change
// of the set is announced with the global event "Tulvared_SelectionChanged"
// (the selection as payload). No operation here records undo steps.
//
//   selection->selectOnly(node->handle());
//   SelectionBounds frame;
//   selection->computeBounds(frame);
//   selection->copy();                       // the clipboard holds the XML
//   selection->paste(PoolHandle(), true, V2f(FLT_MAX, FLT_MAX));
#include <cfloat>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

// The selection frame in world units.
struct SelectionBounds {
    f32 minX = 0.0f;
    f32 minY = 0.0f;
    f32 maxX = 0.0f;
    f32 maxY = 0.0f;
    V2f pivot{0.0f, 0.0f};
    // (minX, maxY), (maxX, maxY), (maxX, minY), (minX, minY).
    V2f corners[4] = {};
    // Top, right, bottom and left edge centres.
    V2f edgeCentres[4] = {};
};

class NodeSelection {
public:
    std::vector<PoolHandle> nodes;
    bool hasParent = false;
    PoolHandle currentParent;

    Node* firstNode() const;
    bool hasCurrentParent() const;
    bool contains(PoolHandle node) const;
    bool allAlive() const;
    // Entries, dead ones included.
    u32 count() const { return static_cast<u32>(nodes.size()); }

    void add(PoolHandle node);
    void addNode(Node* node);
    void selectOnly(PoolHandle node);
    void remove(PoolHandle node);
    void clear();
    void addAll(const std::vector<Node*>& list);
    void removeLocked();
    void purgeDead();
    void selectLayer(u32 layer);

    // Rectangle selection among the parent's children (the roots without a
    // parent): by overlap, and by lying wholly inside.
    void selectInRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive);
    void selectInsideRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive);
    // The node to pick at the world point (the null handle for none): the
    // smallest by its bounds' diagonal, the later among equals.
    PoolHandle pickNode(const V2f& point, std::vector<Node*>& found, bool includeChildren,
                        const std::vector<Node*>* candidates);

    void computeBounds(SelectionBounds& bounds);
    void deleteSelected();
    void copy();
    // A position counts as given when neither coordinate is FLT_MAX.
    void paste(PoolHandle parent, bool centre, const V2f& position);
    void copyColor();
    void pasteColor();
    void group();
    void ungroup();

private:
    void changed();
    void collectInRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive, bool inside);
};

} // namespace TUL
