// The node pool and the life of a node: creation, initialisation stages,
// activation, immediate and deferred destruction, the per-frame node pass,
// the root lists and the spreading of render depths over them.
#include <algorithm>
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeRegistry.h"
#include "core/SceneState.h"
#include "utils/Finder.h"
#include "utils/MathUtils.h"

namespace TUL {

using NodeRegistry::state;

// ---- Pool -------------------------------------------------------------------

void Node::initPool(u32 capacity) {
    NodeRegistry::State& s = state();
    // Records of a pool of the same capacity with no live node are kept.
    if (capacity > 0 && capacity == s.pool.capacity() && s.pool.usedCount() == 0) {
        // The next level wants a pool of the same size and every record is
        // free: keep the records (create sets a record up whole, as it does
        // for a record freed within a level) and hand the slots out again
        // in the order of a new pool.
        s.pool.reset();
    } else {
        s.pool.init(capacity);
    }
    s.mayOwnPath.assign(capacity, 0);
    s.transformSlots.assign(capacity, TransformSlot());
    s_slots = s.transformSlots.data();
    s.viewSlots.assign(capacity, ViewSlot());
    s_views = s.viewSlots.data();
    s_records = capacity > 0 ? &s.pool.at(0) : nullptr;
    // The old records are gone: nothing may keep pointing at them.
    s.rootNodes.clear();
    s.spawnedRootNodes.clear();
    s.pathRegistry.clear();
    s.pendingDeletions.clear();
    // No record is flagged changed in the new frame that begins, whatever
    // the old records were flagged in.
    s.changedCount = 0;
    startNewFrame();
    if (Event* event = EventManager::instance().getEvent(Symbol("onBox2dEditModeToggled")))
        event->connect(nullptr, &Node::onEditModeToggled);
}

u32 Node::highWaterCount() { return state().pool.highWater(); }
u32 Node::expectedCount() { return state().pool.expectedCount(); }
void Node::setExpectedCount(u32 count) { state().pool.setExpectedCount(count); }
u32 Node::serialCounter() { return state().serialCounter; }
void Node::setSerialCounter(u32 value) { state().serialCounter = value; }

Node* Node::create(const char* name, Symbol scope) {
    NodeRegistry::State& s = state();
    s.serialCounter = (s.serialCounter == 0xFFFFFFFFu) ? 1u : s.serialCounter + 1u;
    // A full pool has reported itself (fatal check) and gives null.
    Node* node = s.pool.fetchObject();
    if (!node)
        return nullptr;
    node->init(name, scope, PoolHandle(static_cast<u16>(slotOf(node)), 0, s.serialCounter));
    return node;
}

void Node::init(const char* name, Symbol scope, PoolHandle handle) {
    m_handle = handle;
    m_slot = handle.index();
    // The slot's entry starts as a new one's, but for the frame it was
    // last listed as changed in (a record reused within a frame is listed
    // once).
    const u16 changedFrame = slot().changedFrame;
    slot() = TransformSlot();
    slot().changedFrame = changedFrame;
    m_initStage = 0;
    // A reused record starts like a fresh one, so a node whose definition
    // never comes (an unresolved template) shows nothing of the previous
    // occupant.
    m_active = true;
    m_deleted = false;
    m_persistent = false;
    m_transcending = false;
    m_position = V2f(0.0f, 0.0f);
    m_pivot = V2f(0.0f, 0.0f);
    m_scale = V2f(1.0f, 1.0f);
    m_rotation = 0.0f;
    m_shear = V2f(0.0f, 0.0f);
    m_worldTransform = MathUtils::m23Identity();
    m_worldRotation = 0.0f;
    m_worldScale = V2f(1.0f, 1.0f);
    m_worldShear = 0.0f;
    m_localBounds = Rect2f();
    view() = ViewSlot();
    m_layer = Layer::none;
    m_dynamic = false;
    m_blendable = false;
    m_inverseWorldTransform = M33f(1.0f);
    delete m_def;
    m_def = nullptr;

    setName(Symbol(name));
    m_fullName = m_name;
    m_parent = nullptr;
    m_children.clear();
    m_components.clear();
    m_components.reserve(3);
    m_scope = scope;
    m_tags = 0;
    markChanged();
}

// ---- Stages -------------------------------------------------------------------

void Node::advanceStage(const void* def, i32 stage, bool recursive) {
    if (recursive) {
        // Index walk: a component's stage may add children.
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->advanceStage(def, stage, true);
    }
    if (stage < m_initStage)
        return;
    m_initStage = stage;
    NodeRegistry::Components::initStage(*this, def, stage);
}

void Node::initialize(const void* def) {
    if (m_parent)
        return;
    refreshFullName(true);
    advanceStage(def, 2, true);
    const i32 loadState = SceneState::loadState();
    if (loadState > 0)
        advanceStage(def, 3, true);
    if (loadState > 1)
        advanceStage(def, 4, true);
}

void Node::setStageForAllNodes(i32 stage) {
    for (Node* node : NodeRegistry::liveNodes()) {
        // A stage of an earlier node may have destroyed this one.
        if (node->m_handle.serial() != 0)
            node->advanceStage(nullptr, stage, false);
    }
}

// ---- Activation ---------------------------------------------------------------

void Node::setActive(bool active) {
    if (!active) {
        if (m_active)
            invalidateTransform();
        EventManager::instance().send(this, "deactivate", this);
    }
    m_active = active;
    if (m_initStage > 2 || !active) {
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->setActive(m_active);
        NodeRegistry::Components::applyActive(*this, m_active);
    }
    if (m_parent)
        m_parent->markLocalBoundsChanged();
}

// ---- Destruction ----------------------------------------------------------------

void Node::destroy(Node* node, bool rootOnly) {
    if (!node || node->m_handle.serial() == 0)
        return;
    if (rootOnly && node->m_parent)
        return;
    if (node->m_def && !node->m_scope.empty() && !node->m_fullName.empty() &&
        SceneState::loadState() == SceneState::Running)
        Finder::removeNode(node);
    node->destroyNow(rootOnly);
}

void Node::destroyNow(bool rootOnly) {
    // Every handle of the node is stale from here on, also while its
    // children and components are torn down.
    m_handle.setSerial(0);
    release();
    const bool unloading = SceneState::loadState() == SceneState::Unloading;
    if (m_parent) {
        m_parent->removeChild(m_handle);
        m_parent = nullptr;
    } else if (!unloading) {
        removeFromRootLists(this);
    }
    if (!unloading)
        unregisterPath();
    (void)rootOnly;
    state().pool.releaseObject(m_handle.index());
}

void Node::release() {
    delete m_def;
    m_def = nullptr;
    while (!m_children.empty())
        m_children.back()->destroyNow(false);
    NodeRegistry::Components::freeAll(*this);
    m_children.clear();
    tf().hasChildren = false;
    NodeRegistry::Components::forgetTemplateInstance(*this);
    EventManager::instance().disconnectAll(this);
}

void Node::markForDeletion(bool rootOnly) {
    if (m_handle.serial() == 0)
        return;
    auto& pending = state().pendingDeletions;
    auto it = pending.find(this);
    if (it != pending.end() && it->second.serial == m_handle.serial())
        return; // marked already: the first flag stays
    // No entry, or a stale one of an earlier occupant of this record.
    pending[this] = NodeRegistry::PendingMark{rootOnly, m_handle.serial()};
}

bool Node::isMarkedForDeletion(const Node* node) {
    if (!node)
        return false;
    const auto& pending = state().pendingDeletions;
    auto it = pending.find(const_cast<Node*>(node));
    return it != pending.end() && it->second.serial == node->m_handle.serial() && it->second.serial != 0;
}

void Node::processPendingChanges() {
    // Marks made while this pass destroys nodes land in the fresh map and
    // are handled by the next pass; none is lost.
    std::map<Node*, NodeRegistry::PendingMark> pending;
    pending.swap(state().pendingDeletions);
    for (const auto& entry : pending) {
        Node* node = entry.first;
        // A node destroyed earlier in this pass (inside a marked subtree)
        // or before it has another serial now: skip the stale mark.
        if (entry.second.serial != 0 && node->m_handle.serial() == entry.second.serial)
            destroy(node, entry.second.rootOnly);
    }
    // Only the nodes that changed this frame are visited: a frame in which
    // little moves costs little, however many nodes the scene holds.
    NodeRegistry::State& s = state();
    NodeRegistry::Components::refreshRenderTransforms(s.changedNodes.data(), s.changedCount);
    // A new frame number clears every node's flag at once.
    s.changedCount = 0;
    startNewFrame();
}

void Node::startNewFrame() {
    if (++s_frameNumber != 0)
        return;
    // After 65535 frames (18 minutes at 60 frames a second) the numbers
    // come round again: no entry may keep one that a coming frame will have.
    s_frameNumber = 1;
    for (TransformSlot& entry : state().transformSlots)
        entry.changedFrame = 0;
}

void Node::markChanged() {
    if (slot().changedFrame == s_frameNumber)
        return;
    slot().changedFrame = s_frameNumber;
    NodeRegistry::State& s = state();
    *s.changedRoom(1) = this;
    ++s.changedCount;
}

void Node::destroyAll() {
    for (Node* node : NodeRegistry::liveNodes()) {
        // Parentless when walked; skip nodes gone with an earlier tree.
        if (node->m_handle.serial() != 0 && !node->m_parent)
            destroy(node, false);
    }
    state().pathRegistry.clear();
    std::fill(state().mayOwnPath.begin(), state().mayOwnPath.end(), u8(0));
    state().pendingDeletions.clear();
    // Destruction during an unload leaves the root lists alone; with every
    // node gone they are empty.
    state().rootNodes.clear();
    state().spawnedRootNodes.clear();
}

// ---- Root lists and render depths ---------------------------------------------

void Node::rebuildRootList() {
    std::vector<Node*>& roots = state().rootNodes;
    roots.clear();
    for (Node* node : NodeRegistry::liveNodes())
        if (!node->m_parent)
            roots.push_back(node);
    assignRootDepths();
}

void Node::removeFromRootLists(Node* node) {
    for (std::vector<Node*>* list : {&state().rootNodes, &state().spawnedRootNodes}) {
        auto it = std::find(list->begin(), list->end(), node);
        if (it != list->end())
            list->erase(it);
    }
}

void Node::assignDepthRange(u32 n, f32 from, f32 to) {
    const f32 range = to - from;
    const f32 share = range / static_cast<f32>(n + 1);
    NodeRegistry::Components::setRenderDepths(*this, from, share);
    f32 g = from + share;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children[i];
        const u32 m = child->countDescendants();
        const f32 l = static_cast<f32>(m + 1) / static_cast<f32>(n + 1) * range;
        child->assignDepthRange(m, g, g + 0.999999f * l);
        g += l;
    }
}

namespace {

// Spreads [start, start + total) over the roots in proportion to their
// tree sizes; `count` is the number of nodes the shares are taken of.
void spreadOverRoots(const std::vector<Node*>& roots, f32 start, f64 total, u32 count) {
    if (count == 0)
        return;
    f32 s = start;
    const std::vector<Node*> list = roots;
    for (Node* root : list) {
        if (!root)
            continue;
        const u32 m = root->countDescendants();
        const f32 quotient = static_cast<f32>(m + 1) / static_cast<f32>(count);
        const f32 share = static_cast<f32>(static_cast<f64>(quotient) * 15.0 * total);
        root->assignDepthRange(m, s, 0.999999f * share + s);
        s += share;
    }
}

} // namespace

void Node::assignRootDepths() { spreadOverRoots(state().rootNodes, 0.0f, 0.8, state().pool.usedCount()); }

void Node::assignSpawnedRootDepths() {
    u32 total = 0;
    for (Node* root : state().spawnedRootNodes)
        if (root)
            total += root->countDescendants() + 1;
    spreadOverRoots(state().spawnedRootNodes, 3.0f, 0.2, total);
}

} // namespace TUL
