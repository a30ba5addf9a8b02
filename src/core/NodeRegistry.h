#pragma once
// The node module's process-wide state, shared by the Node*.cpp files and
// by nothing else: the pool, the serial counter, the root lists, the path
// registry and the marks of deferred deletion.
#include <map>
#include <string>
#include <vector>
#include "core/Node.h"
#include "core/PointerTable.h"

namespace TUL::NodeRegistry {

// A mark of deferred deletion keeps the serial the node had when it was
// marked, so a mark whose node has died meanwhile (destroyed with a marked
// ancestor, or its record reused) is recognised as stale.
struct PendingMark {
    bool rootOnly = false;
    u32 serial = 0;
};

struct State {
    Node::Pool pool;
    u32 serialCounter = 0;
    std::vector<Node*> rootNodes;
    std::vector<Node*> spawnedRootNodes;
    // Full name (by its symbol's identity) to node: a flat table, so a
    // level's load costs no allocation per registered path.
    PointerTable<const char*, Node*, PointerIdentity> pathRegistry;
    std::map<Node*, PendingMark> pendingDeletions;
    // The records flagged changed this frame, each once, in the order they
    // changed: the first changedCount entries of changedNodes. A record
    // destroyed meanwhile stays listed. Emptied by the frame's node pass.
    // The storage is never shrunk: a walk appends through a plain pointer,
    // with room made once for every live node.
    std::vector<Node*> changedNodes;
    std::size_t changedCount = 0;
    // Makes room for `more` further entries; their storage begins at the
    // result.
    Node** changedRoom(std::size_t more) {
        if (changedNodes.size() < changedCount + more)
            changedNodes.resize(changedCount + more + changedCount / 2);
        return changedNodes.data() + changedCount;
    }
    // The levels a transform walk has gone down into: the slot of each
    // level's parent and whether the level above invalidates (reused, so a
    // walk allocates nothing once a scene's deepest tree has been walked).
    struct WalkLevel {
        u16 parent;
        bool invalidating;
    };
    std::vector<WalkLevel> walkLevels;
    // The entries of Node's slot table, one per record of the pool.
    std::vector<Node::TransformSlot> transformSlots;
    std::vector<Node::ViewSlot> viewSlots;
    // The buffer in which refreshFullName builds paths.
    std::string pathScratch;
    // Per record (by slot index): set when the record has put an entry in
    // pathRegistry since the registry was last emptied. A clear mark means
    // the record owns no entry, so forming a path for a node that was never
    // registered (every node of a level being loaded) needs no lookup to
    // take its old one out. A set mark only means "look".
    std::vector<u8> mayOwnPath;
};

State& state();

} // namespace TUL::NodeRegistry

namespace TUL {

// The node module's walks that need the node's private parts and live in
// its own files: the one walk of a transform change and the marks that let
// a walk over bounds stop early.
class NodeAccess {
public:
    // What a local transform setter does to the node, its subtree and its
    // ancestors' bounds: invalidateTransform and markTransformChanged(true,
    // true) in one walk.
    static void localTransformChanged(Node& node);
    // Marks the world bounds of every parent-following descendant, unless
    // the subtree is marked whole already.
    static void markBoundsBelow(Node& node);
    // The node's bounds are no longer all marked below it: drops its mark
    // and those of the ancestors that counted on it.
    static void clearBoundsMarks(Node& node);
    // The parent's list of children by slot (see Node::TransformSlot): puts
    // the child first in it, or takes it out (nothing when it isn't there).
    static void linkChild(Node& parent, Node& child);
    static void unlinkChild(Node& parent, const Node& child);
};

} // namespace TUL

namespace TUL::NodeRegistry {

// The live nodes in the pool's dense order, copied so that the caller may
// create or destroy nodes while walking them.
std::vector<Node*> liveNodes();

// What nodes need of their components, kept apart so the node files read
// as node logic.
namespace Components {
// Calls onInitStage on every component, re-reading the list after each call.
void initStage(Node& node, const void* def, i32 stage);
void applyActive(Node& node, bool active);
// Frees the components through their pools, the last one first.
void freeAll(Node& node);
// Grows `bounds` by the box of every Spatial2d-derived component with a
// positive size; returns whether any contributed.
bool spatialBounds(const Node& node, Rect2f& bounds);
// Gives the node's own renderers their depths: from + i * (share / k).
void setRenderDepths(Node& node, f32 from, f32 share);
// Refreshes the renderers of the listed nodes.
void refreshRenderTransforms(Node* const* changed, std::size_t count);
// Forgets the template instance record of the node.
void forgetTemplateInstance(const Node& node);
} // namespace Components

} // namespace TUL::NodeRegistry
