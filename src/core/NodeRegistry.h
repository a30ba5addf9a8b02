#pragma once
// The node module's process-wide state, shared by the Node*.cpp files and
// by nothing else: the pool, the serial counter, the root lists, the path
// registry and the marks of deferred deletion.
#include <map>
#include <vector>
#include "core/Node.h"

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
    std::map<Symbol, Node*> pathRegistry;
    std::map<Node*, PendingMark> pendingDeletions;
};

State& state();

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
void refreshRenderTransforms();
// Forgets the template instance record of the node.
void forgetTemplateInstance(const Node& node);
} // namespace Components

} // namespace TUL::NodeRegistry
