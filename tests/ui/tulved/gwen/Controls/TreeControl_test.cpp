/*
 * Builds trees and property trees on a fixture canvas and checks where their entries end up, which
 * are visible and which events they fire. Entries are added first, then a layout or a frame runs,
 * and positions are read back in canvas coordinates, because opening, closing or resizing shows in
 * the geometry after that pass. Mouse and key input goes through the canvas at points computed
 * from the controls, so it depends on a finished layout too. A log collects fired events as the
 * sender's name plus a suffix, which lets a test compare their order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Controls/TreeControl.h"

namespace GwenKitTreeTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;

// A tree at (10, 10), 200 wide and 280 high. The 10 in the expected positions below is this
// origin, so row k of an unscrolled tree is expected at y = 10 + k * titleHeight.
struct KitTree : KitCanvasFixture {
    KitTree() {
        tree = new TreeControl(canvas.get(), "tree");
        tree->SetBounds(10, 10, 200, 280);
    }
    int canvasY(Base* c) { return c->LocalPosToCanvas().y; }
    TreeControl* tree;
};

// The entries drawn, in the order they show from the top.
void kitVisibleEntries(Base* control, std::vector<TreeNode*>& out) {
    // The control passed in is not tested itself, just what lies below it. A node is pushed before
    // its own children, which gives the top-to-bottom order as long as children are stacked in the
    // order of the child list.
    for (Base* child : control->GetChildren()) {
        // Skipping a hidden child skips its whole subtree, so the entries under a closed node are
        // not collected.
        if (child->Hidden()) continue;
        if (auto* node = dynamic_cast<TreeNode*>(child)) out.push_back(node);
        kitVisibleEntries(child, out);
    }
}

TEST(GwenTreeNode, OpeningShowsTheChildrenBelowAndClosingHidesThem) {
    KitTree f;
    TreeNode* a = f.tree->AddNode("a");
    TreeNode* a1 = a->AddNode("a1");
    TreeNode* a2 = a->AddNode("a2");
    TreeNode* b = f.tree->AddNode("b");
    EXPECT_TRUE(a->IsRoot());
    EXPECT_FALSE(a1->IsRoot());
    EXPECT_EQ(a1->GetTreeControl(), f.tree);
    f.canvas->LayoutNow();
    EXPECT_FALSE(a1->Visible());
    // The closed entry takes up one title, although it already has two children.
    EXPECT_EQ(f.canvasY(b), 10 + TreeNode::titleHeight);
    EXPECT_TRUE(a->GetToggleButton()->Visible());
    EXPECT_FALSE(b->GetToggleButton()->Visible());

    KitEventLog log;
    // Connected before Open() so that the log counts both changes: one line from Open() and one
    // from the click on the toggle, the two expected at the end.
    a->GetToggleButton()->onToggle.Add(&log, &KitEventLog::press);
    a->Open();
    f.canvas->LayoutNow();
    EXPECT_TRUE(a1->Visible());
    EXPECT_EQ(f.canvasY(a1), 10 + TreeNode::titleHeight);
    EXPECT_EQ(f.canvasY(a2), 10 + 2 * TreeNode::titleHeight);
    EXPECT_EQ(a1->LocalPosToCanvas().x, a->LocalPosToCanvas().x + TreeNode::indent);
    // Three titles lie above b now: a, a1 and a2.
    EXPECT_EQ(f.canvasY(b), 10 + 3 * TreeNode::titleHeight);

    // The toggle closes it again.
    const Gwen::Point t = a->GetToggleButton()->LocalPosToCanvas(Gwen::Point(3, 3));
    f.click(t.x, t.y);
    EXPECT_FALSE(a->IsOpen());
    f.canvas->LayoutNow();
    EXPECT_FALSE(a1->Visible());
    EXPECT_EQ(a->Height(), TreeNode::titleHeight);
    EXPECT_EQ(f.canvasY(b), 10 + TreeNode::titleHeight);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(GwenTreeNode, ExpandAllOpensEveryLevel) {
    KitTree f;
    TreeNode* a = f.tree->AddNode("a");
    // AddNode returns the new entry, so the chain ends at "d". With "e" there is one entry per
    // level, and index i below serves both as the row and as the depth of the indent.
    TreeNode* deep = a->AddNode("b")->AddNode("c")->AddNode("d");
    deep->AddNode("e");
    f.tree->ExpandAll();
    f.canvas->LayoutNow();
    std::vector<TreeNode*> shown;
    kitVisibleEntries(f.tree, shown);
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(f.canvasY(shown[i]), 10 + static_cast<int>(i) * TreeNode::titleHeight) << i;
        EXPECT_EQ(shown[i]->LocalPosToCanvas().x, 10 + static_cast<int>(i) * TreeNode::indent) << i;
    }
}

TEST(GwenTreeNode, ExpandAllOpensEntriesHeldInsideOtherControlsOfAnEntry) {
    KitTree f;
    TreeNode* top = f.tree->AddNode("top");
    top->AddNode("plain");
    // A panel of the entry holding entries, as a property panel holds its
    // sections, two controls deep.
    auto* holder = new Base(top->GetInnerPanel(), "holder");
    holder->Dock(Gwen::Pos::Top);
    auto* inner = new Base(holder, "inner");
    // Made with a plain control as its parent instead of through AddNode, so ExpandAll has to
    // search through holder and inner to reach it.
    auto* section = new TreeNode(inner, "section");
    section->SetText("section");
    TreeNode* setting = section->AddNode("setting");
    TreeNode* leaf = setting->AddNode("leaf");
    f.tree->ExpandAll();
    for (TreeNode* node : {top, section, setting, leaf})
        EXPECT_TRUE(node->IsOpen()) << node->GetText();
    f.canvas->LayoutNow();
    EXPECT_TRUE(leaf->Visible());
}

TEST(GwenTreeNode, FiveHundredEntriesOpenedAndClosedLayOutInOnePass) {
    KitTree f;
    std::vector<TreeNode*> tops;
    int made = 0;
    for (int i = 0; i < 10; ++i) {
        tops.push_back(f.tree->AddNode("top" + std::to_string(i)));
        ++made;
        TreeNode* parent = tops.back();
        // Each top makes 1 + 49 entries, and ten tops make 500. An entry that becomes the new
        // parent is the last child of the old one, so the order of creation is also the order on
        // screen. This happens at j = 3, 7, ... 47, which nests 12 levels.
        for (int j = 0; j < 49; ++j, ++made) {
            TreeNode* child = parent->AddNode("n" + std::to_string(j));
            // Every fourth entry nests one level deeper.
            if (j % 4 == 3) parent = child;
        }
    }
    ASSERT_EQ(made, 500);
    f.canvas->LayoutNow();

    // A failed ASSERT leaves just this lambda; the test itself runs on after the call.
    auto checkStacked = [&f](size_t expected) {
        std::vector<TreeNode*> shown;
        kitVisibleEntries(f.tree, shown);
        ASSERT_EQ(shown.size(), expected);
        // Rows are measured from the top of the scrolled panel instead of the canvas, so a scroll
        // offset would not disturb the comparison.
        const int top = f.tree->GetScrollControl()->GetInnerPanel()->LocalPosToCanvas().y;
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_EQ(f.canvasY(shown[i]) - top, static_cast<int>(i) * TreeNode::titleHeight) << i;
        }
        EXPECT_EQ(f.tree->GetScrollControl()->GetContentSize().y, static_cast<int>(expected) * TreeNode::titleHeight);
    };
    f.tree->ExpandAll();
    f.canvas->LayoutNow();
    checkStacked(500);
    // Even at one pixel a row, 500 rows exceed the tree's height of 280.
    EXPECT_TRUE(f.tree->GetScrollControl()->GetVScroll()->Visible());

    // Closing the ten tops is enough: what is nested below them disappears with them.
    for (TreeNode* top : tops) top->Close();
    f.canvas->LayoutNow();
    checkStacked(10);
    EXPECT_FALSE(f.tree->GetScrollControl()->GetVScroll()->Visible());
}

TEST(GwenTreeControl, APressOnATitleSelectsItAloneAndASelectedEntryMayBeDeleted) {
    KitTree f;
    TreeNode* a = f.tree->AddNode("a");
    TreeNode* b = f.tree->AddNode("b");
    TreeNode* b1 = b->AddNode("b1");
    b->Open();
    f.canvas->LayoutNow();
    KitEventLog log;
    for (TreeNode* n : {a, b, b1}) {
        // The log writes control names, so each entry is named after its text. In this test "down"
        // stands for selected and "up" for unselected.
        n->SetName(n->GetText());
        n->onSelect.Add(&log, &KitEventLog::down);
        n->onUnselect.Add(&log, &KitEventLog::up);
    }
    auto pressTitle = [&f](TreeNode* n) {
        const Gwen::Point p = n->GetButton()->LocalPosToCanvas(Gwen::Point(5, 5));
        // Moves the clock on, so that a press does not pair with the one before it as a double
        // click.
        f.clock += 1.0;
        f.click(p.x, p.y);
    };
    pressTitle(a);
    pressTitle(b1);
    // The old entry is unselected before the new one is selected.
    EXPECT_EQ(log.lines, (Lines{"a.down", "a.up", "b1.down"}));
    EXPECT_TRUE(b1->IsSelected());

    KitEventLog doubles;
    a->GetButton()->onDoubleClick.Add(&doubles, &KitEventLog::press);
    const Gwen::Point p = a->GetButton()->LocalPosToCanvas(Gwen::Point(5, 5));
    // Both clicks happen at the same clock time and place, and they make one double click.
    f.click(p.x, p.y);
    f.click(p.x, p.y);
    EXPECT_EQ(doubles.lines.size(), 1u);

    // The selected entry removed while hovered: the tree carries on.
    pressTitle(b1);
    // The entry is removed during the next frame, so b1 must not be used after it. The press on a
    // then has to cope with a former selection that is gone.
    b1->DelayedDelete();
    f.frame();
    pressTitle(a);
    EXPECT_TRUE(a->IsSelected());
    f.tree->DeselectAll();
    EXPECT_FALSE(a->IsSelected());
    f.tree->Clear();
    f.frame();
    EXPECT_EQ(f.tree->GetScrollControl()->GetInnerPanel()->NumChildren(), 0);
}

// An entry with a panel holding one text row, in a property tree.
struct KitPropertyTree : KitCanvasFixture {
    KitPropertyTree() {
        tree = new PropertyTree(canvas.get(), "tree");
        tree->SetBounds(10, 10, 300, 200);
        entry = tree->AddPropertyNode("Node");
        panel = new Properties(entry);
        panel->Dock(Gwen::Pos::Top);
        editor = new Property::Text(panel, "editor");
        row = panel->Add("name", editor);
        // Value, opening and layout come before the handlers are connected, so each test starts
        // with an empty log. In that log "text" is a change, "press" a commit and "up" the loss of
        // focus.
        editor->SetPropertyValue("bird", false);
        entry->Open();
        canvas->LayoutNow();
        editor->onChange.Add(&log, &KitEventLog::textChanged);
        editor->onCommit.Add(&log, &KitEventLog::press);
        editor->onLostFocus.Add(&log, &KitEventLog::up);
    }
    PropertyTree* tree;
    PropertyTreeNode* entry;
    Properties* panel;
    Property::Text* editor;
    PropertyRow* row;
    KitEventLog log;
};

TEST(GwenPropertyTree, AddPropertyNodeMakesABoundRootEntryInTheContentPanel) {
    KitPropertyTree f;
    EXPECT_EQ(f.entry->GetParent(), f.tree->GetScrollControl()->GetInnerPanel());
    EXPECT_TRUE(f.entry->IsRoot());
    EXPECT_EQ(f.entry->GetTreeControl(), f.tree);
    EXPECT_EQ(f.entry->GetText(), "Node");
    EXPECT_EQ(f.row->GetProperty(), f.editor);
    // The editor was created with the panel as its parent; Add has moved it into the row.
    EXPECT_EQ(f.editor->GetParent(), f.row);
    EXPECT_EQ(f.panel->Height(), PropertyRow::rowHeight);
    EXPECT_EQ(f.entry->Height(), TreeNode::titleHeight + PropertyRow::rowHeight);
    EXPECT_EQ(f.row->GetLabelControl()->Width(), f.panel->GetSplitWidth());
}

TEST(GwenPropertyTree, ATextPropertyCommitsOnReturnAndChangesPerCharacter) {
    KitPropertyTree f;
    const Gwen::Point p = f.editor->LocalPosToCanvas(Gwen::Point(5, 5));
    f.click(p.x, p.y);
    EXPECT_TRUE(f.editor->IsEditing());
    EXPECT_TRUE(f.editor->HasFocus());
    EXPECT_TRUE(f.row->IsEditing());
    kitType(f, "abc");
    EXPECT_EQ(f.log.lines, (Lines{"editor.text", "editor.text", "editor.text"}));
    kitTap(f, Gwen::Key::Return);
    // Return commits first and gives up the focus afterwards.
    EXPECT_EQ(f.log.lines, (Lines{"editor.text", "editor.text", "editor.text", "editor.press", "editor.up"}));
    EXPECT_FALSE(f.editor->IsEditing());
    // Four letters of "bird" plus the three typed. The size says nothing about where they were
    // inserted.
    EXPECT_EQ(f.editor->GetPropertyValue().size(), 7u);
}

TEST(GwenPropertyTree, SetPropertyValueFiresOnlyWhenAskedAndOnlyOnAChange) {
    KitPropertyTree f;
    f.editor->SetPropertyValue("fox", false);
    EXPECT_EQ(f.editor->GetPropertyValue(), "fox");
    EXPECT_TRUE(f.log.lines.empty());
    // Asking for the event is not enough: the value is already "fox", so nothing fires.
    f.editor->SetPropertyValue("fox", true);
    EXPECT_TRUE(f.log.lines.empty());
    f.editor->SetPropertyValue("ram", true);
    EXPECT_EQ(f.log.lines, (Lines{"editor.text"}));
}

TEST(GwenPropertyTree, TheSplitterSetsEveryLabelWidthWithinItsLimits) {
    KitPropertyTree f;
    const int width = f.panel->Width();
    // Makes sure that 60 lies strictly between the limits, 20 and width - 20, which is at least 81
    // here.
    ASSERT_GT(width, 100);
    for (auto [wanted, expected] : std::vector<std::pair<int, int>>{{5, 20}, {60, 60}, {width, width - 20}}) {
        f.panel->SetSplitWidth(wanted);
        f.canvas->LayoutNow();
        EXPECT_EQ(f.panel->GetSplitWidth(), expected) << wanted;
        EXPECT_EQ(f.row->GetLabelControl()->Width(), expected) << wanted;
    }
    // Dragged by the user.
    f.panel->SetSplitWidth(60);
    f.canvas->LayoutNow();
    const Gwen::Point s = f.panel->GetSplitter()->LocalPosToCanvas(Gwen::Point(1, 2));
    // The pointer is moved onto the splitter before the button goes down. Moving it 30 to the
    // right while held takes the split from 60 to 90, whatever point of the splitter was gripped.
    f.moveTo(s.x, s.y);
    f.canvas->InputMouseButton(0, true);
    f.moveTo(s.x + 30, s.y);
    f.canvas->InputMouseButton(0, false);
    f.canvas->LayoutNow();
    EXPECT_EQ(f.row->GetLabelControl()->Width(), 90);
}

} // namespace GwenKitTreeTests
