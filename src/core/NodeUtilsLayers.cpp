// Node layers, renderer depth and colour over subtrees, depth ordering, tag
// masks and node queries.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "core/NodeUtils.h"
#include "core/NodeUtilsDetail.h"
#include "graphics/RenderManager.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TUL::NodeUtils {

using Detail::bodyOf;
using Detail::markOverridden;

namespace {

// The node's renderers (derived types included); with `recursive` those of
// the whole subtree, the node's own first.
void nodeUtilsLayersAppendRenderers(const Node* node, bool recursive, std::vector<Component*>& out) {
    const u32 typeId = RenderBase2D::s_componentType.id;
    // The id is tested at full width, before it is narrowed to 16 bits for the component query.
    if (!node || typeId == ComponentType::noId) return;
    node->getComponents(out, static_cast<u16>(typeId), true, recursive, true);
}

template <class F> void forSubtreeRenderers(const Node* node, F&& apply) {
    // The renderers are gathered before the first one is changed, so apply never runs inside the
    // tree walk. The cast below holds because the query returns only RenderBase2D and types
    // derived from it.
    std::vector<Component*> renderers;
    nodeUtilsLayersAppendRenderers(node, true, renderers);
    for (Component* renderer : renderers) apply(*static_cast<RenderBase2D*>(renderer));
}

// The drawing order of siblings lives in their parent's child list; the
// node module exposes it read-only, but reordering the same pointers keeps
// every link of the tree intact.
std::vector<Node*>& childList(Node* node) { return const_cast<std::vector<Node*>&>(node->children()); }

Camera2D* cameraForLayer(Layer::Value layer) { return RenderManager::instance().cameraForLayer(layer); }

} // namespace

// ---- Layers ---------------------------------------------------------------------

void resetChildLayers(Node* node) {
    if (!node) return;
    std::vector<Node*> descendants;
    node->getDescendants(descendants);
    for (Node* descendant : descendants) {
        // A node may have no definition; its live layer is still cleared.
        if (descendant->def()) descendant->def()->layer = Layer::none;
        descendant->setLayer(Layer::none);
        // Node::save writes only overridden properties of a template instance, so without this
        // mark the cleared layer would be missing from the saved level.
        markOverridden(descendant, Node::defPropertyHandles().layer, true);
    }
}

void setLayer(Node* node, Layer::Value layer) {
    if (!node) return;
    Node* root = node->root();
    if (!root) return;
    // Clearing the whole tree first leaves the root as the one holder of the layer, which
    // cameraForNode falls back to for the nodes below.
    resetChildLayers(root);
    if (root->def()) root->def()->layer = layer;
    root->setLayer(layer);
}

Camera2D* cameraForNode(Node* node) {
    if (!node) return nullptr;
    Layer::Value layer = node->layer();
    // A layer of the node's own wins; the root is asked only when it is none, and intermediate
    // parents are not consulted.
    if (layer == Layer::none && node->root()) layer = node->root()->layer();
    return cameraForLayer(layer);
}

void setLayerZ(Node* node, f32 z) {
    // Only the upper end is limited: 20 becomes 15, while -3 stays -3.
    const f32 depth = std::min(z, 15.0f);
    forSubtreeRenderers(node, [depth](RenderBase2D& renderer) { renderer.setLayerZ(depth); });
}

void setBlendColor(Node* node, const color4f& color) {
    forSubtreeRenderers(node, [&color](RenderBase2D& renderer) { renderer.setBlendColor(color); });
}

void setAlpha(Node* node, f32 alpha) {
    forSubtreeRenderers(node, [alpha](RenderBase2D& renderer) { renderer.setAlpha(alpha); });
}

void collectRenderers(Node* node, std::vector<Component*>& out) {
    if (!node) return;
    nodeUtilsLayersAppendRenderers(node, false, out);
    // A child with a body is left out together with everything below it. The starting node is not
    // tested, so its own renderers are collected even when it has a body.
    for (Node* child : node->children())
        if (!bodyOf(child)) collectRenderers(child, out);
}

f32 sortByDepth(std::vector<Node*>& nodes) {
    if (nodes.empty()) return 0.0f;
    // Equal depths keep insertion order here; the refill reverses each run.
    std::multimap<f32, Node*> byDepth;
    for (Node* node : nodes) {
        // Null entries and subtrees without a renderer keep this value and so sort behind
        // everything with a smaller depth.
        f32 depth = FLT_MAX;
        if (node) {
            std::vector<Component*> renderers;
            nodeUtilsLayersAppendRenderers(node, false, renderers);
            for (const Component* renderer : renderers)
                depth = std::min(depth, static_cast<const RenderBase2D*>(renderer)->layerZ());
            // The recursion also reorders the children in place. The empty check matters: an empty
            // list returns 0, which would pull a leaf at depth 5 down to 0.
            if (!node->children().empty()) depth = std::min(depth, sortByDepth(childList(node)));
        }
        byDepth.emplace(depth, node);
    }
    nodes.clear();
    for (auto run = byDepth.begin(); run != byDepth.end();) {
        const auto end = byDepth.upper_bound(run->first);
        std::vector<Node*> equal;
        for (auto it = run; it != end; ++it) equal.push_back(it->second);
        // With A at 2, B at 1 and C at 2, the runs are B, then A and C; the second is appended
        // backwards, giving B, C, A and a result of 1.
        nodes.insert(nodes.end(), equal.rbegin(), equal.rend());
        run = end;
    }
    // The map is sorted by depth and can't be empty here, since an empty input returned at the
    // top.
    return byDepth.begin()->first;
}

// ---- Tags and queries -------------------------------------------------------------

u64 tagBit(FixedSymbol tag) {
    const EnumDescriptor* tags = EnumDescriptor::find(ValueType::Tags);
    return tags && !tag.empty() ? tags->valueOf(tag) : 0;
}

u64 tagMask(const std::vector<FixedSymbol>& tags) {
    u64 mask = 0;
    // An unknown or empty tag contributes 0 and leaves the mask as it was.
    for (const FixedSymbol tag : tags) mask |= tagBit(tag);
    return mask;
}

Rect2f getBounds(const std::vector<Node*>& nodes) {
    Rect2f bounds;
    bool first = true;
    for (Node* node : nodes) {
        if (!node) continue;
        const Rect2f& own = node->getWorldBounds();
        // The first node's bounds replace the initial rectangle; including them instead would
        // merge that zero rectangle into the union.
        if (first)
            bounds = own;
        else
            bounds.include(own);
        first = false;
    }
    return bounds;
}

Node* selectChild(Node* node, const char* name) {
    if (!node) return nullptr;
    const Symbol wanted(name ? name : "");
    Node* selected = node->findChild(wanted, false);
    // Activation runs component code that may change the tree: go by handle.
    const PoolHandle chosen = selected ? selected->handle() : PoolHandle();
    // The handles are a copy of the child list, and each is resolved just before use, so a child
    // destroyed by an earlier activation is skipped.
    for (const PoolHandle handle : Detail::childHandles(node))
        if (Node* child = Node::get(handle)) child->setActive(handle == chosen);
    // Resolved again because the activations may have destroyed the chosen child; the result is
    // then null although the name was found.
    return Node::get(chosen);
}

} // namespace TUL::NodeUtils
