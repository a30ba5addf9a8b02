#pragma once
// The editor's undo history: one stack of entries, each holding the action
// that performed one edit. Steps are closed by "Snap" markers; undo reverts
// the entries of the latest step, newest first. The steps undo reverted wait
// on a redo list, newest last; redo applies the newest again (an action's
// second revert goes forward) and puts it back on the history. An edit
// pushed after an undo empties the redo list.
//
//   UndoManager& undo = UndoManager::instance();
//   undo.push(new UndoManager::Entry("moveTo", action, node));  // starts the action
//   ... more entries of the same edit ...
//   undo.snap();                                                // the edit is complete
//   undo.undo();                                                // reverts them
//   undo.redo();                                                // applies them again
//
// Entries reach what they edit only through pool handles: an entry records
// the node or component it edits (and the definition the edit writes, if
// any), and undo skips an entry whose object has gone, or whose definition
// was replaced, instead of writing into freed memory. The history is
// cleared when a scene is unloaded, so no entry outlives its level.
//
// A singleton created on first use; main thread only.
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Component;
class Node;

namespace Actions {
class ActionBase;
}

class UndoManager {
public:
    class Entry {
    public:
        // Takes ownership of the action (may be null, as in a marker) and
        // starts it, so a node action takes the node's current value as
        // the one to return to. No object: the action alone guards what it
        // touches.
        Entry(const char* name, Actions::ActionBase* action);
        // The edit of a node or a component; with `definition` also the
        // definition the edit writes (the node's def() or the component's
        // ownDef()), which must still be the object's when undoing.
        Entry(const char* name, Actions::ActionBase* action, const Node* node, const void* definition = nullptr);
        Entry(const char* name, Actions::ActionBase* action, const Component* component,
              const void* definition = nullptr);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // Reverts the action, unless what it edits has gone; false then.
        bool undo();
        // Whether the entry's node or component (and definition) is still
        // there; true for an entry without object.
        bool isTargetAlive() const;
        bool isSnap() const;
        // Moves the entry and its action from the node `from` onto `to`,
        // when the action can follow it; see UndoManager::remapNode.
        void remapNode(PoolHandle from, const Node* to);

        FixedSymbol name;
        // Owned.
        Actions::ActionBase* action = nullptr;

    private:
        enum class TargetKind { None, NodeTarget, ComponentTarget };
        TargetKind m_targetKind = TargetKind::None;
        PoolHandle m_target;
        const void* m_definition = nullptr;
    };

    static UndoManager& instance();

    // Takes ownership and appends the entry; a "Snap" on top of a "Snap" is
    // deleted instead. Null does nothing.
    void push(Entry* entry);
    // Pushes a "Snap" marker.
    void snap();
    // The entries pushed next join the latest step: the "Snap" on top that
    // closed it goes. False (nothing changed) when the top is no "Snap".
    bool reopenLastStep();
    // Undoes the latest step; nothing on an empty stack.
    void undo();
    // Applies the step undo reverted last again, skipping entries whose
    // object has gone; nothing on an empty redo list.
    void redo();
    // Deletes every entry of the history and of the redo list, oldest
    // first; returns how many the history had.
    u32 clear();
    u32 clearHistory() { return clear(); }
    // An edit rebuilt a node destroyed earlier (undo of a delete, say):
    // every entry of the history, of the redo list and of the step being
    // replayed that edits the old node through an action that can follow
    // it (node actions, node replacements) is moved onto `to`, its
    // definition included. Other entries keep the old handle and stay
    // skipped.
    void remapNode(PoolHandle from, const Node* to);

    const std::vector<Entry*>& entries() const { return m_entries; }
    u32 size() const { return static_cast<u32>(m_entries.size()); }
    // Steps waiting for redo.
    u32 redoSize() const { return static_cast<u32>(m_redo.size()); }
    // Counts every edit pushed (an undo's or redo's own entries excepted)
    // and every step undone or redone; clear leaves it. The editor compares
    // it with its value at the last save to know of unsaved edits.
    u64 changeCount() const { return m_changes; }

private:
    UndoManager() = default;
    ~UndoManager();

    void dropRedo();

    std::vector<Entry*> m_entries;
    // Each step in its history order; the newest step last.
    std::vector<std::vector<Entry*>> m_redo;
    // An undo or redo is reverting: what its actions push is no new edit.
    bool m_replaying = false;
    // The step being reverted, off both lists meanwhile.
    std::vector<Entry*>* m_replayed = nullptr;
    u64 m_changes = 0;
};

} // namespace TUL
