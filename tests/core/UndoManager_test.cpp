/*
 * Drives the one shared UndoManager through pushes, undo, redo and clear, and checks the result
 * against a journal kept outside the manager. The test actions write a line when started or
 * reverted and bump a counter when destroyed, so order, skipping and ownership can be read even
 * after the entries are gone. Steps are runs of entries between "Snap" markers. The manager
 * outlives each test, so the fixture empties it before and after, and the later tests tie entries
 * to real nodes, components and definitions.
 */
#include "core/UndoManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/actions/Actions.h"
#include "core/NodeUtils.h"

using namespace TUL;

namespace {

// Lives in the fixture rather than in the actions, so the lines and the count can still be read
// after the manager has deleted them.
struct Journal {
    std::vector<std::string> lines;
    u32 deleted = 0;
};

// Records start, revert and deletion.
class Recording : public Actions::Oneshot {
public:
    Recording(Journal& journal, const char* name) : journal(journal), name(name) {}
    ~Recording() override { ++journal.deleted; }
    void start() override {
        Oneshot::start();
        journal.lines.push_back("start " + name);
    }
    void execute() override {}
    void revert() override { journal.lines.push_back("revert " + name); }

    // A reference, so the journal must outlive the action: an entry left in the manager past the
    // end of its test would count its deletion in a destroyed fixture.
    Journal& journal;
    std::string name;
};

class UndoManagerTest : public KestraneTest::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        undo().clear();
    }
    // Clearing here deletes the remaining actions while the journal they refer to still exists;
    // the fixture's members are destroyed only after TearDown.
    void TearDown() override {
        undo().clear();
        NodeFixture::TearDown();
    }
    static UndoManager& undo() { return UndoManager::instance(); }

    // The name "Snap" stands for a marker, so a whole history can be written as a list of names;
    // other names become an entry with a Recording of the same name.
    void push(const char* name) {
        if (std::string(name) == "Snap")
            undo().snap();
        else
            undo().push(new UndoManager::Entry(name, new Recording(journal, name)));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const UndoManager::Entry* e : UndoManager::instance().entries()) out.push_back(e->name.c_str());
        return out;
    }
    // Keeps the lines that begin with "revert " and cuts off those 7 characters, so "revert d"
    // gives "d" and "start d" is left out.
    std::vector<std::string> reverts() const {
        std::vector<std::string> out;
        for (const std::string& line : journal.lines)
            if (line.rfind("revert ", 0) == 0) out.push_back(line.substr(7));
        return out;
    }

    Journal journal;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(UndoManagerTest, UndoRevertsTheLatestStepNewestFirst) {
    for (const char* name : {"Snap", "a", "b", "Snap", "c", "d", "Snap"}) push(name);
    EXPECT_EQ(journal.lines, (Names{"start a", "start b", "start c", "start d"}));

    // The closing marker goes first, then d and c are reverted, and the undo stops at the marker
    // before c, which stays as the end of the history.
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"d", "c"}));
    EXPECT_EQ(names(), (Names{"Snap", "a", "b", "Snap"}));
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"d", "c", "b", "a"}));
    EXPECT_EQ(names(), (Names{"Snap"}));
    // Only the opening marker is left, so this undo removes it and reverts nothing.
    undo().undo();
    EXPECT_TRUE(names().empty());
    undo().undo();  // empty: nothing happens
    EXPECT_EQ(reverts().size(), 4u);
    EXPECT_EQ(journal.deleted, 0u) << "the undone steps wait for redo";
    undo().clear();
    EXPECT_EQ(journal.deleted, 4u);
}

// The change count the editor's unsaved mark is read from: each edit pushed
// counts, and so does each step undone or redone; markers, a revert's own
// entries, an undo of nothing and a clear do not.
TEST_F(UndoManagerTest, TheChangeCountFollowsEditsUndosAndRedosButNotClear) {
    // Clear does not reset the count, so earlier tests may have raised it and the checks are
    // relative to this value.
    const u64 start = undo().changeCount();
    for (const char* name : {"Snap", "a", "b", "Snap"}) push(name);
    EXPECT_EQ(undo().changeCount(), start + 2);
    undo().undo();
    EXPECT_EQ(undo().changeCount(), start + 3);
    undo().redo();
    EXPECT_EQ(undo().changeCount(), start + 4);
    undo().undo();
    undo().undo();  // nothing left to undo
    EXPECT_EQ(undo().changeCount(), start + 5);
    undo().clear();
    EXPECT_EQ(undo().changeCount(), start + 5);
    undo().redo();  // the clear took the redo list
    EXPECT_EQ(undo().changeCount(), start + 5);
}

namespace {
// Its revert records an edit of its own, as an action reverting through a
// recording operation would.
class RecordsOnRevert : public Recording {
public:
    using Recording::Recording;
    void revert() override {
        Recording::revert();
        UndoManager::instance().push(new UndoManager::Entry("recorded", new Recording(journal, "recorded")));
    }
};
} // namespace

// The entry pushed in the middle of the undo must not be taken for part of the step: b still has
// to be reverted after c, and "recorded" stays on top of the marker.
TEST_F(UndoManagerTest, ARevertThatRecordsLeavesItsEntryAndUndoesTheWholeStep) {
    push("a");
    undo().snap();
    push("b");
    undo().push(new UndoManager::Entry("c", new RecordsOnRevert(journal, "c")));
    push("d");
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"d", "c", "b"}));
    EXPECT_EQ(names(), (Names{"a", "Snap", "recorded"}));
    EXPECT_EQ(journal.deleted, 0u) << "the undone steps wait for redo";
    undo().clear();
    EXPECT_EQ(journal.deleted, 5u) << "the undone three, and a and the recorded entry of the history";
}

// With no closing marker an undo runs back to the nearest marker or to the start of the history: a
// and b go together, but y goes without x.
TEST_F(UndoManagerTest, AnUnfinishedStepIsUndoneAlone) {
    push("a");
    push("b");
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"b", "a"}));
    EXPECT_TRUE(names().empty());

    for (const char* name : {"x", "Snap", "y"}) push(name);
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"b", "a", "y"}));
    EXPECT_EQ(names(), (Names{"x", "Snap"}));
}

TEST_F(UndoManagerTest, SnapMarkersAreNeverAdjacent) {
    push("Snap");
    EXPECT_EQ(names(), (Names{"Snap"}));
    push("Snap");
    EXPECT_EQ(names(), (Names{"Snap"}));
    push("a");
    push("Snap");
    push("Snap");
    EXPECT_EQ(names(), (Names{"Snap", "a", "Snap"}));
    // A null entry is ignored, so the size stays at the three entries above.
    undo().push(nullptr);
    EXPECT_EQ(undo().size(), 3u);
}

TEST_F(UndoManagerTest, ClearDeletesEveryEntryAndItsAction) {
    push("a");
    push("Snap");
    push("b");
    // The returned count includes the marker, while only the two Recordings reach the journal's
    // deletion count.
    EXPECT_EQ(undo().clear(), 3u);
    EXPECT_EQ(journal.deleted, 2u);
    EXPECT_TRUE(journal.lines.size() == 2u);  // the two starts, no revert
    EXPECT_EQ(undo().clearHistory(), 0u);
}

TEST_F(UndoManagerTest, EntriesOfGoneNodesAndComponentsAreSkipped) {
    Node* kept = make("kept");
    Node* gone = make("gone");
    Component* probe = KestraneTest::addTo<KestraneTest::NodeProbe>(kept);
    ASSERT_NE(probe, nullptr);
    undo().push(new UndoManager::Entry("moveTo", new Recording(journal, "kept"), kept));
    undo().push(new UndoManager::Entry("moveTo", new Recording(journal, "gone"), gone));
    undo().push(new UndoManager::Entry("Set Property", new Recording(journal, "probe"), probe));
    Node::destroy(gone, false);
    kept->removeComponent(probe, true);

    undo().undo();
    // Skipped entries still leave the history with their step and are held for redo, which is why
    // nothing is deleted until the clear.
    EXPECT_EQ(reverts(), (Names{"kept"}));
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(journal.deleted, 0u) << "the undone steps wait for redo";
    undo().clear();
    EXPECT_EQ(journal.deleted, 3u);
}

TEST_F(UndoManagerTest, EntryOfAReplacedDefinitionIsSkipped) {
    Node* node = make("node");
    node->setDef(new Node::Def());
    const Node::Def* first = node->def();
    undo().push(new UndoManager::Entry("Set Property", new Recording(journal, "old def"), node, first));
    // The new definition is allocated before setDef deletes the first, so the two cannot share an
    // address.
    node->setDef(new Node::Def());  // the first one is deleted
    undo().push(new UndoManager::Entry("Set Property", new Recording(journal, "new def"), node, node->def()));
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"new def"}));
}

TEST_F(UndoManagerTest, ANodeInTheSameSlotIsNotTheOldOne) {
    Node* first = make("first");
    const PoolHandle handle = first->handle();
    undo().push(new UndoManager::Entry("moveTo", new Recording(journal, "first"), first));
    Node::destroy(first, false);
    Node* second = make("second");
    // Without reuse of the slot the test would prove nothing: the index is equal, so the entry has
    // to be told apart by more than the index.
    ASSERT_EQ(second->handle().index(), handle.index());
    undo().undo();
    EXPECT_TRUE(reverts().empty());
}

TEST_F(UndoManagerTest, SceneUnloadEmptiesTheHistory) {
    Node* node = make("node");
    undo().push(new UndoManager::Entry("moveTo", new Recording(journal, "node"), node));
    undo().snap();
    SceneManager::instance().unload();
    EXPECT_EQ(undo().size(), 0u);
    EXPECT_EQ(journal.deleted, 1u);
    EXPECT_TRUE(reverts().empty());
}

// Redo applies the steps undo took back, newest first, each oldest entry
// first, and puts each back on the history so that the next undo takes
// back exactly that step.
TEST_F(UndoManagerTest, RedoAppliesTheUndoneStepsAgainInTurn) {
    for (const char* name : {"Snap", "a", "b", "Snap", "c", "d", "Snap"}) push(name);
    undo().undo();
    undo().undo();
    EXPECT_EQ(undo().redoSize(), 2u);
    // Drops the lines of the two undos, so that reverts() shows only what follows.
    journal.lines.clear();
    undo().redo();
    // Redo also goes through the action's revert(), not start(), so a revert has to work in both
    // directions.
    EXPECT_EQ(reverts(), (Names{"a", "b"}));
    EXPECT_EQ(names(), (Names{"Snap", "a", "b", "Snap"}));
    undo().redo();
    EXPECT_EQ(reverts(), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(names(), (Names{"Snap", "a", "b", "Snap", "c", "d", "Snap"}));
    EXPECT_EQ(undo().redoSize(), 0u);
    undo().redo();
    EXPECT_EQ(reverts().size(), 4u) << "redo on an empty list does nothing";
    undo().undo();
    EXPECT_EQ(reverts(), (Names{"a", "b", "c", "d", "d", "c"}));
}

TEST_F(UndoManagerTest, ANewEditAfterAnUndoAndClearEmptyTheRedoList) {
    for (const char* name : {"a", "Snap", "b", "Snap"}) push(name);
    undo().undo();
    ASSERT_EQ(undo().redoSize(), 1u);
    const u32 deletedBefore = journal.deleted;
    // The undone step held only b, so dropping it deletes one action.
    push("c");
    EXPECT_EQ(undo().redoSize(), 0u);
    EXPECT_EQ(journal.deleted, deletedBefore + 1) << "the dropped step's entry is deleted";

    push("Snap");
    undo().undo();
    ASSERT_EQ(undo().redoSize(), 1u);
    undo().clear();
    EXPECT_EQ(undo().redoSize(), 0u);
    EXPECT_EQ(undo().size(), 0u);
}

// A real edit: undo gives the old position back, redo the new one, each in
// the node and in its definition.
TEST_F(UndoManagerTest, AMoveIsUndoneAndRedoneToTheExactValues) {
    Node* node = NodeUtils::createNode("crate", Symbol("level"));
    // This move is not recorded, as the last argument is false; otherwise, with no marker between
    // the two moves, the undo would take back both and miss this position.
    NodeUtils::moveTo(node, V2f(1.25f, -2.5f), true, false);
    NodeUtils::moveTo(node, V2f(7.0f, 3.5f), true, true);
    undo().snap();
    undo().undo();
    EXPECT_EQ(node->position(), V2f(1.25f, -2.5f));
    EXPECT_EQ(node->def()->position, V2f(1.25f, -2.5f));
    undo().redo();
    EXPECT_EQ(node->position(), V2f(7.0f, 3.5f));
    EXPECT_EQ(node->def()->position, V2f(7.0f, 3.5f));
    undo().undo();
    EXPECT_EQ(node->position(), V2f(1.25f, -2.5f));
    // An entry whose node has gone is skipped on redo as on undo.
    Node::destroy(node, false);
    Node::processPendingChanges();
    undo().redo();
    // The step leaves the redo list even though its only entry was skipped.
    EXPECT_EQ(undo().redoSize(), 0u);
}
