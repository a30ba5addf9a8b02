#include "core/UndoManager.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/Actions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/ReplaceNodes.h"

namespace TUL {

namespace {

FixedSymbol snapName() {
    static const FixedSymbol name("Snap");
    return name;
}

} // namespace

// ---- Entry ---------------------------------------------------------------------

UndoManager::Entry::Entry(const char* name, Actions::ActionBase* action)
    : name(name ? name : ""), action(action) {
    if (this->action) this->action->start();
}

UndoManager::Entry::Entry(const char* name, Actions::ActionBase* action, const Node* node, const void* definition)
    : Entry(name, action) {
    if (node) {
        m_targetKind = TargetKind::NodeTarget;
        m_target = node->handle();
        m_definition = definition;
    }
}

UndoManager::Entry::Entry(const char* name, Actions::ActionBase* action, const Component* component,
                          const void* definition)
    : Entry(name, action) {
    if (component) {
        m_targetKind = TargetKind::ComponentTarget;
        m_target = component->handle();
        m_definition = definition;
    }
}

UndoManager::Entry::~Entry() { delete action; }

bool UndoManager::Entry::isSnap() const { return name == snapName(); }

bool UndoManager::Entry::isTargetAlive() const {
    switch (m_targetKind) {
    case TargetKind::None:
        return true;
    case TargetKind::NodeTarget: {
        const Node* node = Node::get(m_target);
        return node && (!m_definition || node->def() == m_definition);
    }
    case TargetKind::ComponentTarget: {
        // A freed component keeps its slot's serial until the slot is
        // handed out again, so the state tells a freed one apart.
        const Component* component = ComponentManager::getComponent(m_target);
        return component && component->state() != 0 && (!m_definition || component->ownDef() == m_definition);
    }
    }
    return false;
}

void UndoManager::Entry::remapNode(PoolHandle from, const Node* to) {
    if (!to || !action) return;
    bool follows = false;
    if (auto* nodeAction = dynamic_cast<Actions::NodeAction*>(action)) {
        follows = true;
        if (nodeAction->node == from) nodeAction->node = to->handle();
    } else if (auto* replacement = dynamic_cast<Actions::ReplaceNodes*>(action)) {
        follows = true;
        replacement->remap(from, to->handle());
    }
    // An action that holds the node some other way would still reach the
    // old one: its entry keeps the dead handle and stays skipped.
    if (follows && m_targetKind == TargetKind::NodeTarget && m_target == from) {
        m_target = to->handle();
        if (m_definition) m_definition = to->def();
    }
}

bool UndoManager::Entry::undo() {
    if (!action || !isTargetAlive()) return false;
    action->revert();
    return true;
}

// ---- UndoManager ---------------------------------------------------------------

UndoManager& UndoManager::instance() {
    static UndoManager* manager = new UndoManager();
    return *manager;
}

UndoManager::~UndoManager() { clear(); }

void UndoManager::push(Entry* entry) {
    if (!entry) return;
    if (!m_replaying && !entry->isSnap()) {
        dropRedo();
        ++m_changes;
    }
    if (entry->isSnap() && !m_entries.empty() && m_entries.back()->isSnap()) {
        delete entry;
        return;
    }
    m_entries.push_back(entry);
}

void UndoManager::snap() { push(new Entry("Snap", nullptr)); }

bool UndoManager::reopenLastStep() {
    if (m_entries.empty() || !m_entries.back()->isSnap()) return false;
    delete m_entries.back();
    m_entries.pop_back();
    return true;
}

void UndoManager::undo() {
    // The step: from the top down to (not including) the "Snap" that closed
    // the step before it; a "Snap" on the very top belongs to the step.
    std::size_t count = 0;
    for (std::size_t i = m_entries.size(); i > 0; --i) {
        if (m_entries[i - 1]->isSnap() && count != 0) break;
        ++count;
    }
    // Taken off the stack before anything is reverted, so a revert that
    // records an edit of its own can't disturb the step being undone.
    std::vector<Entry*> step(m_entries.end() - static_cast<std::ptrdiff_t>(count), m_entries.end());
    m_entries.resize(m_entries.size() - count);
    if (step.empty()) return;
    for (const Entry* entry : step)
        if (!entry->isSnap()) {
            ++m_changes;
            break;
        }
    m_replaying = true;
    m_replayed = &step;
    for (std::size_t i = step.size(); i > 0; --i)
        if (!step[i - 1]->isSnap()) step[i - 1]->undo();
    m_replayed = nullptr;
    m_replaying = false;
    m_redo.push_back(std::move(step));
}

void UndoManager::redo() {
    if (m_redo.empty()) return;
    std::vector<Entry*> step = std::move(m_redo.back());
    m_redo.pop_back();
    for (const Entry* entry : step)
        if (!entry->isSnap()) {
            ++m_changes;
            break;
        }
    // Oldest first, the way the edit made them; a second revert goes
    // forward again, and an entry whose object has gone is skipped.
    m_replaying = true;
    m_replayed = &step;
    for (Entry* entry : step)
        if (!entry->isSnap()) entry->undo();
    m_replayed = nullptr;
    m_replaying = false;
    // Back on the history as the step it was, so the next undo takes back
    // exactly this.
    for (Entry* entry : step) m_entries.push_back(entry);
}

void UndoManager::remapNode(PoolHandle from, const Node* to) {
    if (!to) return;
    for (Entry* entry : m_entries) entry->remapNode(from, to);
    for (auto& step : m_redo)
        for (Entry* entry : step) entry->remapNode(from, to);
    if (m_replayed)
        for (Entry* entry : *m_replayed) entry->remapNode(from, to);
}

void UndoManager::dropRedo() {
    std::vector<std::vector<Entry*>> steps;
    steps.swap(m_redo);
    for (auto& step : steps)
        for (Entry* entry : step) delete entry;
}

u32 UndoManager::clear() {
    const u32 count = static_cast<u32>(m_entries.size());
    // Detach first: an action's destructor may not reach back into a
    // half-emptied stack.
    std::vector<Entry*> entries;
    entries.swap(m_entries);
    for (Entry* entry : entries) delete entry;
    dropRedo();
    return count;
}

} // namespace TUL
