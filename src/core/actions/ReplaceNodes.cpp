#include "core/actions/ReplaceNodes.h"

#include <algorithm>
#include <cstring>
#include <tinyxml.h>
#include "core/Node.h"
#include "core/UndoManager.h"
#include "platform/Logger.h"
#include "utils/Finder.h"

namespace TUL::Actions {

namespace {

bool replaceNodesUnderAnyOf(const Node* node, const std::vector<Node*>& nodes) {
    for (const Node* up = node->parent(); up; up = up->parent())
        if (std::find(nodes.begin(), nodes.end(), up) != nodes.end()) return true;
    return false;
}

// The node, then its descendants each before its own children: the order in
// which a subtree built from the same element lists its nodes.
std::vector<PoolHandle> replaceNodesSubtree(Node* node) {
    std::vector<Node*> all{node};
    node->getDescendants(all);
    std::vector<PoolHandle> handles;
    handles.reserve(all.size());
    for (Node* n : all) handles.push_back(n->handle());
    return handles;
}

u32 replaceNodesIndexOf(const std::vector<Node*>& list, const Node* node) {
    const auto it = std::find(list.begin(), list.end(), node);
    return static_cast<u32>(it - list.begin());
}

} // namespace

ReplaceNodes::ReplaceNodes(const std::vector<Node*>& before) {
    setRoots(m_sides[0], before);
    write(m_sides[0]);
}

ReplaceNodes::~ReplaceNodes() = default;

void ReplaceNodes::setAfter(const std::vector<Node*>& after) {
    setRoots(m_sides[1], after);
    m_standing = 1;
}

bool ReplaceNodes::changesAnything() const { return !m_sides[0].roots.empty() || !m_sides[1].roots.empty(); }

void ReplaceNodes::pushAsOneStep(ReplaceNodes* record) {
    if (!record) return;
    if (!record->changesAnything()) {
        delete record;
        return;
    }
    UndoManager& undo = UndoManager::instance();
    undo.snap();
    undo.push(new UndoManager::Entry("replaceNodes", record));
    undo.snap();
}

void ReplaceNodes::setRoots(Side& side, const std::vector<Node*>& nodes) {
    side.roots.clear();
    for (Node* node : nodes)
        if (node && !replaceNodesUnderAnyOf(node, nodes) &&
            std::find(side.roots.begin(), side.roots.end(), node->handle()) == side.roots.end())
            side.roots.push_back(node->handle());
}

void ReplaceNodes::write(Side& side) {
    side.pieces.clear();
    for (const PoolHandle handle : side.roots) {
        Node* node = Node::get(handle);
        if (!node) continue;
        TiXmlElement scratch("nodes");
        // Written whole, a template instance as its reference with what it
        // overrides, the way a level file holds a root.
        if (!node->save(&scratch, false, false) || !scratch.FirstChildElement()) {
            TUL_LOG_ERROR("node %s could not be written for undo", node->name().c_str());
            continue;
        }
        Piece piece;
        piece.element.reset(static_cast<TiXmlElement*>(scratch.FirstChildElement()->Clone()));
        piece.scope = node->scope();
        piece.handles = replaceNodesSubtree(node);
        if (Node* parent = node->parent()) {
            piece.parent = parent->handle();
            piece.index = replaceNodesIndexOf(parent->children(), node);
        } else {
            piece.index = replaceNodesIndexOf(Node::rootNodes(), node);
        }
        side.pieces.push_back(std::move(piece));
    }
}

void ReplaceNodes::destroy(Side& side) {
    for (const PoolHandle handle : side.roots)
        if (Node* node = Node::get(handle)) Node::destroy(node, false);
}

void ReplaceNodes::build(Side& side) {
    // Lowest index first: each node goes back among siblings that stand as
    // they stood when it was written.
    std::vector<Piece*> order;
    for (Piece& piece : side.pieces) order.push_back(&piece);
    std::stable_sort(order.begin(), order.end(), [](const Piece* a, const Piece* b) { return a->index < b->index; });
    std::vector<PoolHandle> built;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Piece& piece = *order[i];
        Node* node = Node::createFromXml(piece.element.get(), piece.scope);
        if (!node) continue;
        Node* parent = piece.parent.isNull() ? nullptr : Node::get(piece.parent);
        if (!piece.parent.isNull() && !parent)
            TUL_LOG_ERROR("the parent of %s has gone: it comes back as a root", node->name().c_str());
        if (parent) {
            parent->addChild(node->handle());
            // Behind the siblings that stood after it.
            const std::vector<Node*> siblings = parent->children();
            for (std::size_t k = piece.index; k + 1 < siblings.size(); ++k) {
                const PoolHandle later = siblings[k]->handle();
                parent->removeChild(later);
                parent->addChild(later);
            }
            parent->setLayer(parent->layer());
            parent->updateLayer(parent->layer());
        } else {
            std::vector<Node*>& roots = Node::rootNodes();
            roots.insert(roots.begin() + std::min<std::size_t>(piece.index, roots.size()), node);
        }
        // Built as a root first, the node may have been given another name
        // beside a root of the same name; under its parent it takes back
        // the one it was written with.
        const char* wanted = piece.element->Attribute("name");
        if (wanted && *wanted && std::strcmp(node->name().c_str(), wanted) != 0) node->setName(wanted);
        Finder::addNode(node);
        built.push_back(node->handle());
        // The history follows the rebuilt nodes, node by node, when the
        // element gave back the subtree it was written from.
        const std::vector<PoolHandle> now = replaceNodesSubtree(node);
        if (now.size() == piece.handles.size()) {
            for (std::size_t k = 0; k < now.size(); ++k) {
                UndoManager::instance().remapNode(piece.handles[k], Node::get(now[k]));
                remap(piece.handles[k], now[k]);
            }
        }
    }
    Node::assignRootDepths();
    side.roots = built;
}

void ReplaceNodes::revert() {
    Side& going = m_sides[m_standing];
    Side& coming = m_sides[1 - m_standing];
    write(going);
    destroy(going);
    build(coming);
    m_standing = 1 - m_standing;
}

void ReplaceNodes::remap(PoolHandle from, PoolHandle to) {
    for (Side& side : m_sides) {
        for (PoolHandle& handle : side.roots)
            if (handle == from) handle = to;
        for (Piece& piece : side.pieces)
        {
            if (piece.parent == from) piece.parent = to;
            for (PoolHandle& handle : piece.handles)
                if (handle == from) handle = to;
        }
    }
}

} // namespace TUL::Actions
