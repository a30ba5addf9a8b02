// Node records, handles and lookups, hierarchy, names and paths, tags,
// layers and flags, and the global searches by path.
#include "core/Node.h"
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/EventManager.h"
#include "core/NodeRegistry.h"
#include "core/NodeUtils.h"
#include "core/PropertyPath.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "platform/Logger.h"
#include "utils/Finder.h"
#include "utils/MathUtils.h"

namespace TUL {

namespace {

// Longest text a symbol keeps whole: a full name beyond it can't be formed.
constexpr std::size_t maxPathLength = 1023;

} // namespace

namespace NodeRegistry {

State& state() {
    // Never destroyed: nodes may still be reached from other static
    // objects' destructors at process exit.
    static State* s = new State();
    return *s;
}

std::vector<Node*> liveNodes() {
    Node::Pool& pool = state().pool;
    std::vector<Node*> nodes;
    nodes.reserve(pool.usedCount());
    for (u32 position = 0; position < pool.usedCount(); ++position)
        nodes.push_back(&pool.at(pool.idAt(position)));
    return nodes;
}

} // namespace NodeRegistry

Node::Node()
    : m_worldTransform(MathUtils::m23Identity()), m_inverseWorldTransform(1.0f) {}

Node::~Node() { delete m_def; }

// ---- Handles and lookup -----------------------------------------------------

Node* Node::get(PoolHandle handle) {
    if (handle.serial() == 0)
        return nullptr;
    Pool& pool = NodeRegistry::state().pool;
    const u32 index = handle.index();
    if (index >= pool.capacity())
        return nullptr;
    Node& node = pool.at(index);
    return node.m_handle.serial() == handle.serial() ? &node : nullptr;
}

Node* Node::fromHandle(PoolHandle handle) { return get(handle); }

Node* Node::find(Symbol path) {
    if (path.empty())
        return nullptr;
    const auto* entry = NodeRegistry::state().pathRegistry.find(path.c_str());
    return entry ? entry->second : nullptr;
}

Node* Node::findRelative(Node* from, Symbol path) {
    if (path.empty())
        return nullptr;
    std::string resolved;
    if (!PropertyPath::tryResolve(from, path.c_str(), resolved))
        return nullptr;
    if (resolved.empty())
        return from;
    const std::string nodePart = PropertyPath::nodePath(resolved);
    return find(Symbol::find(nodePart.c_str()));
}

Node::Pool& Node::nodePool() { return NodeRegistry::state().pool; }
std::vector<Node*>& Node::rootNodes() { return NodeRegistry::state().rootNodes; }
std::vector<Node*>& Node::spawnedRootNodes() { return NodeRegistry::state().spawnedRootNodes; }
u32 Node::registeredPathCount() { return static_cast<u32>(NodeRegistry::state().pathRegistry.size()); }

// ---- Hierarchy --------------------------------------------------------------

Node* Node::root() {
    Node* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

void Node::addChild(PoolHandle childHandle) {
    Node* child = get(childHandle);
    if (!child)
        return;
    // The new child is not among what this node's mark covers.
    NodeAccess::clearBoundsMarks(*this);
    m_children.push_back(child);
    if (child->m_parent)
        NodeAccess::unlinkChild(*child->m_parent, *child);
    NodeAccess::linkChild(*this, *child);
    child->setParent(m_handle);
    // A child moved over from another parent (or from the roots) now lies
    // elsewhere in the world: its transform is stale, and the bounds of the
    // subtree are marked below with this node's.
    if (child->tf().useParentTransform)
        child->invalidateTransform();
    markTransformChanged(true, true);
}

void Node::setParent(PoolHandle parentHandle) {
    Node* parent = get(parentHandle);
    if (m_parent && m_parent != parent)
        NodeAccess::unlinkChild(*m_parent, *this);
    m_parent = parent;
    if (m_initStage > 1)
        refreshFullName(true);
}

void Node::clearParent() {
    if (m_parent)
        NodeAccess::unlinkChild(*m_parent, *this);
    m_parent = nullptr;
    if (m_initStage > 1)
        refreshFullName(true);
}

void Node::removeChild(PoolHandle childHandle) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it)->m_handle == childHandle) {
            Node* child = *it;
            m_children.erase(it);
            // A child added twice is still a child after one removal.
            if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
                NodeAccess::unlinkChild(*this, *child);
            break;
        }
    }
    markTransformChanged(true, true);
}

void Node::getChildren(std::vector<Node*>& out) const { out.insert(out.end(), m_children.begin(), m_children.end()); }

void Node::getDescendants(std::vector<Node*>& out) const {
    for (Node* child : m_children) {
        out.push_back(child);
        child->getDescendants(out);
    }
}

u32 Node::countDescendants() const {
    u32 count = 0;
    for (const Node* child : m_children)
        count += 1 + child->countDescendants();
    return count;
}

Node* Node::findChild(Symbol name, bool recursive) const {
    for (Node* child : m_children)
        if (child->m_name == name)
            return child;
    if (!recursive)
        return nullptr;
    for (Node* child : m_children)
        if (Node* found = child->findChild(name, true))
            return found;
    return nullptr;
}

Node* Node::findDescendant(const char* relativePath) const {
    if (m_fullName.empty())
        return nullptr;
    std::string path = m_fullName.c_str();
    path += '.';
    path += relativePath ? relativePath : "";
    return find(Symbol::find(path.c_str()));
}

void Node::selectActiveChild(Symbol name) {
    const std::vector<Node*> children = m_children;
    for (Node* child : children)
        child->setActive(child->m_name == name);
}

// ---- Names and paths ----------------------------------------------------------

void Node::setName(Symbol name) {
    if (name.empty()) {
        char number[24];
        std::snprintf(number, sizeof number, "%" PRIu64, m_handle.value());
        m_name = Symbol(number);
    } else if (name == m_name) {
        return;
    } else {
        m_name = name;
    }
    if (m_def)
        m_def->name = name;
    if (m_initStage > 1)
        refreshFullName(true);
}

std::string Node::makeUniquePath(const std::string& path) {
    // One unique-name rule for every node, the editor's: a path too long
    // for a symbol is left as it is (it is never registered anyway).
    if (path.size() > maxPathLength)
        return path;
    return NodeUtils::makeUniqueName(Symbol(path)).c_str();
}

void Node::refreshFullName(bool makeUnique) {
    // The path is built in a buffer kept between calls (a level forms one
    // per node). A call made meanwhile from within finds none and makes its own.
    std::string path;
    path.swap(NodeRegistry::state().pathScratch);
    path.clear();
    bool formed = true;
    if (m_parent) {
        if (m_parent->m_fullName.empty())
            formed = false; // below a node that has no path itself
        path = m_parent->m_fullName.c_str();
        path += '.';
        path += m_name.c_str();
    } else {
        path = m_name.c_str();
    }
    unregisterPath();
    // The path's symbol, once interned for the uniqueness test, serves as
    // the full name when the path was free.
    Symbol interned;
    if (formed && makeUnique && path.size() <= maxPathLength) {
        const Symbol asked(path);
        // The path made as the node is initialised is that of a new node;
        // later ones come from a rename or a move.
        const Symbol unique = NodeUtils::makeUniqueName(asked, m_initStage <= 1);
        if (std::strcmp(unique.c_str(), path.c_str()) != 0) {
            const std::string text = unique.c_str();
            const std::size_t dot = text.rfind('.');
            m_name = Symbol(dot == std::string::npos ? text : text.substr(dot + 1));
            if (m_def)
                m_def->name = m_name;
            path = text;
        } else {
            interned = unique;
        }
    }
    if (path.size() > maxPathLength)
        formed = false;
    // The editor's search index knows the node by its old path.
    if (m_def && SceneState::loadState() == SceneState::Running && !m_fullName.empty() &&
        (!formed || path != m_fullName.c_str()))
        Finder::removeNode(this);
    if (formed) {
        m_fullName = interned.empty() ? Symbol(path) : interned;
        registerPath(m_fullName);
    } else {
        // A path that can't be a symbol names no node: the node keeps its
        // handle but can't be found by path, and neither can its subtree.
        TUL_LOG_ERROR("node path too long (%zu characters), the node has no path: %.64s...", path.size(),
                      path.c_str());
        m_fullName = Symbol();
    }
    path.swap(NodeRegistry::state().pathScratch);
    for (Node* child : m_children)
        child->refreshFullName(false);
}

void Node::registerPath(Symbol path) {
    if (m_def && !m_scope.empty() && SceneState::loadState() == SceneState::Running) {
        Finder::addNode(this);
        EventManager::instance().send(nullptr, ".Tulvared_SelectionChanged", nullptr);
    }
    if (path.empty())
        return;
    NodeRegistry::State& s = NodeRegistry::state();
    if (s.pathRegistry.insert(path.c_str(), this).second) {
        const u32 index = m_handle.index();
        if (index < s.mayOwnPath.size())
            s.mayOwnPath[index] = 1;
    }
}

void Node::unregisterPath() {
    if (m_fullName.empty())
        return;
    NodeRegistry::State& s = NodeRegistry::state();
    const u32 index = m_handle.index();
    if (index < s.mayOwnPath.size() && s.mayOwnPath[index] == 0)
        return;
    auto& registry = s.pathRegistry;
    const auto* entry = registry.find(m_fullName.c_str());
    if (entry && entry->second == this)
        registry.erase(m_fullName.c_str());
}

// ---- Tags -----------------------------------------------------------------

void Node::applyTagsChange(u64 mask, bool add, bool recursive) {
    if (add)
        m_tags |= mask;
    else
        m_tags &= ~mask;
    EventManager::instance().send(this, "tagsChanged", this);
    if (recursive) {
        const std::vector<Node*> children = m_children;
        for (Node* child : children)
            child->applyTagsChange(mask, add, true);
    }
}

void Node::addTags(u64 mask, bool recursive) { applyTagsChange(mask, true, recursive); }
void Node::removeTags(u64 mask, bool recursive) { applyTagsChange(mask, false, recursive); }

// ---- Layer and flags ------------------------------------------------------

void Node::setLayer(Layer::Value layer) {
    m_layer = layer;
    updateLayer(layer);
}

void Node::updateLayer(Layer::Value layer) {
    view().effectiveLayer = layer;
    markChanged();
    if (layer == Layer::none)
        return;
    EventManager::instance().send(this, "depthChanged", nullptr);
    for (Node* child : m_children) {
        // A child follows unless it has a layer of its own: its definition
        // names one, or (without a definition) its effective layer is set.
        const bool follows =
            child->layer() == Layer::none || (child->m_def && child->m_def->layer == Layer::none);
        if (follows)
            child->updateLayer(layer);
    }
}

Node* Node::findSoupRoot(Layer::Value layer) {
    Node* node = this;
    while (!node->m_dynamic && !node->m_blendable) {
        if (!node->m_parent)
            return nullptr;
        if (node->m_parent->layer() != layer)
            return node;
        node = node->m_parent;
    }
    return node;
}

void Node::setBlendable(bool blendable) {
    m_blendable = blendable;
    if (!blendable)
        return;
    for (Node* child : m_children)
        if (!child->m_blendable)
            child->setBlendable(true);
}

bool Node::isStoredInSavegame() {
    Node* top = root();
    return top->m_persistent && top->m_scope == Sym::level && !Sym::level.empty() &&
           (SavegameManager::instance().levelRestored || top->m_transcending);
}

void Node::setDef(Def* def) {
    if (def == m_def)
        return;
    delete m_def;
    m_def = def;
}

// ---- Global searches --------------------------------------------------------

void Node::findNodesByPathSubstring(const char* pattern, std::vector<Node*>& out) {
    if (!pattern)
        return;
    for (Node* node : NodeRegistry::liveNodes())
        if (std::strstr(node->m_fullName.c_str(), pattern))
            out.push_back(node);
}

void Node::resolvePaths(const std::vector<Symbol>& paths, std::vector<Node*>& out) {
    for (Symbol path : paths)
        if (Node* node = find(path))
            out.push_back(node);
}

} // namespace TUL
