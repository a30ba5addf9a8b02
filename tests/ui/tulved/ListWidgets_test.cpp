// The editor's list widgets on the plain test skin: filtering a cached list
// by its lower-cased row names, the stack box's heights and removal, the
// selection colours of a row, and the finder box steering its list.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/widgets/FinderTextBox.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/Pill.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/widgets/StackableView.h"

namespace TulvedListWidgetTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;

// Which of the list's rows are shown, by name, in table order.
Lines listShownNames(ListBox* list) {
    Lines names;
    // Filtered rows stay in the table with their hidden flag set, so the walk covers RowCount()
    // and skips them; a list without rows gives an empty vector.
    for (int i = 0; i < list->GetTable()->RowCount(); ++i) {
        if (!list->GetTable()->GetRow(i)->Hidden()) names.push_back(list->GetTable()->GetRow(i)->GetName());
    }
    return names;
}

// Both the typed text and the name are compared in lower case, and the letters must occur in
// order: "brd" finds b, r and d going forward through "bird", while "db" finds d at the end and no
// b after it. The empty text and the exact text "filter" show every row; "Filter" with a capital
// is a real filter.
TEST(TulvedCachedListBox, FiltersBySubsequenceOfTheLowerCasedNames) {
    struct Case {
        Lines names;
        std::string text;
        // Zero means no limit. The limit does not apply when the text is empty or "filter", so ten
        // rows with a limit of 3 still all show.
        int maxShown;
        Lines shown;
        // Filter() returns how many rows it left shown, not how many match: ten names hold an "a",
        // but with a limit of 3 the result is 3.
        int result;
    };
    const Lines ten{"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    const Case cases[] = {
        {{"Bird"}, "brd", 0, {"Bird"}, 1},
        {{"Bird"}, "BRD", 0, {"Bird"}, 1},
        {{"Bird"}, "db", 0, {}, 0},
        // The second l may match where the first one did.
        {{"l"}, "ll", 0, {"l"}, 1},
        {{"l"}, "lll", 0, {"l"}, 1},
        {{"Filter", "other"}, "Filter", 0, {"Filter"}, 1},
        {{"Filter", "other"}, "filter", 0, {"Filter", "other"}, 2},
        {{"Filter", "other"}, "", 0, {"Filter", "other"}, 2},
        {ten, "a", 3, {"a0", "a1", "a2"}, 3},
        {ten, "", 3, ten, 10},
        {ten, "filter", 3, ten, 10},
        {{"", "x"}, "x", 0, {"x"}, 1},
        {{"", "x"}, "", 0, {"", "x"}, 2},
        {{}, "x", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter '" + c.text + "' limit " + std::to_string(c.maxShown));
        // Each case gets its own canvas, so no row or hidden flag carries over. The list belongs
        // to the canvas as its parent control and is not deleted here.
        KitCanvasFixture f;
        auto* list = new CachedListBox(f.canvas.get());
        for (const std::string& name : c.names) list->AddItem("label " + name, name);
        EXPECT_EQ(list->Filter(c.text, c.maxShown), c.result);
        EXPECT_EQ(listShownNames(list), c.shown);
        // A shown row takes 22 units and a hidden one none: three shown rows out of ten give 66,
        // and no match gives 0.
        EXPECT_EQ(list->GetTable()->Height(), 22 * static_cast<int>(c.shown.size()));
    }
}

// The steps build on each other in one list: hide and show again, rename, remove, clear. Their
// order matters, since each expected count depends on the rows left by the step before.
TEST(TulvedCachedListBox, FilteringAgainShowsWhatAnEarlierTextHidAndKeysStayTheFirstName) {
    KitCanvasFixture f;
    auto* list = new CachedListBox(f.canvas.get());
    KitEventLog log;
    list->GetTable()->SetName("table");
    // The log is attached before the rows are added, yet two lines are expected after two Filter()
    // calls: a filter lays the table out once, and adding a row reports no layout.
    list->GetTable()->onLayoutDone.Add(&log, &KitEventLog::layoutDone);
    ListBoxRow* kept = list->AddItem("Kestrel", "Kestrel");
    list->AddItem("Owl", "Owl");
    EXPECT_EQ(list->Filter("ow", 0), 1);
    EXPECT_EQ(list->Filter("", 0), 2);
    EXPECT_EQ(listShownNames(list), (Lines{"Kestrel", "Owl"}));
    EXPECT_EQ(log.lines, (Lines{"table.layout", "table.layout"}));

    // Filtering reads the key taken when the row was added.
    kept->SetName("Heron");
    // The row is now called "Heron" but is still found under "kestrel", so code that renames a row
    // cannot count on the filter following.
    EXPECT_EQ(list->Filter("heron", 0), 0);
    EXPECT_EQ(list->Filter("kestrel", 0), 1);

    // A removed row leaves the cache; the rest keep their order.
    list->GetTable()->Remove(kept);
    EXPECT_TRUE(kept->Hidden());
    // The count drops at once, before the delayed delete has run. An entry left in the cache would
    // be shown again by the empty text and make this 2. The pointer to the removed row is not used
    // after ProcessDelayedDeletes().
    EXPECT_EQ(list->Filter("", 0), 1);
    f.canvas->ProcessDelayedDeletes();
    EXPECT_EQ(listShownNames(list), (Lines{"Owl"}));
    list->Clear();
    EXPECT_EQ(list->Filter("", 0), 0);
    EXPECT_EQ(list->GetTable()->Height(), 0);
    // A plain AddRow() gives null on this table; rows come in through AddItem(), which supplies
    // the name that the filter key is taken from.
    EXPECT_EQ(list->GetTable()->AddRow(), nullptr);
}

// Even numbers are named "even0", "even2" and so on, and only these hold a "v": 1000 of 2000 rows,
// at 22 each, make 22000. The labels are empty, so the match can come from the names alone.
TEST(TulvedCachedListBox, TwoThousandRowsFilteredByOneLetter) {
    KitCanvasFixture f;
    auto* list = new CachedListBox(f.canvas.get());
    for (int i = 0; i < 2000; ++i) list->AddItem("", (i % 2 ? "odd" : "even") + std::to_string(i));
    EXPECT_EQ(list->Filter("v", 0), 1000);
    EXPECT_EQ(list->GetTable()->Height(), 22000);
    // The second filter must also hide rows the first one left shown; those kept are the first
    // five matches in table order.
    EXPECT_EQ(list->Filter("v", 5), 5);
    EXPECT_EQ(listShownNames(list), (Lines{"even0", "even2", "even4", "even6", "even8"}));
}

// Deselecting must set the colour back explicitly, so the row is switched both ways and its first
// cell read after each.
TEST(TulvedListBoxRow, SelectedRowsShowWhiteTextAndUnselectedBlack) {
    KitCanvasFixture f;
    auto* list = new ListBox(f.canvas.get());
    ListBoxRow* row = list->AddItem("Row", "row");
    row->SetSelected(true);
    EXPECT_EQ(row->GetCellContents(0)->GetTextColor(), Gwen::Color(255, 255, 255, 255));
    row->SetSelected(false);
    EXPECT_EQ(row->GetCellContents(0)->GetTextColor(), Gwen::Color(0, 0, 0, 255));
}

// Notes the state of the box at the moment the event arrives, because afterwards it can no longer
// be told whether the report came before or after the removal.
class KitStackLog : public KitEventLog {
public:
    explicit KitStackLog(StackBox* box) : box(box) {}
    // The row must still be there when the box reports it.
    void removed(Base* row) {
        // 66 is three rows of 22, so the check holds for a box that had three rows when the
        // removal began.
        add(row, box->GetTable()->Height() == 66 && !row->Hidden() ? "removed-before" : "removed-after");
    }
    // The sender arrives as a plain control and the cast is unchecked, so this handler may be
    // attached to events of list boxes only.
    void selected(Base* list) { add(list, "selected " + static_cast<ListBox*>(list)->GetSelectedRowName()); }
    StackBox* box;
};

// With three rows the box takes the table's height of 66 by itself. Twelve rows make the table
// 264, and SizeToChildren() then holds the box at 200 while the table keeps its full height.
TEST(TulvedStackBox, HeightsFollowTheRowsAndSizingToChildrenStopsAt200) {
    KitCanvasFixture f;
    auto* box = new StackBox(f.canvas.get(), "stack");
    for (int i = 0; i < 3; ++i) box->AddItem("entry " + std::to_string(i), "e" + std::to_string(i));
    EXPECT_EQ(box->GetTable()->Height(), 66);
    EXPECT_EQ(box->Height(), 66);
    for (int i = 3; i < 12; ++i) box->AddItem("entry " + std::to_string(i), "e" + std::to_string(i));
    EXPECT_EQ(box->GetTable()->Height(), 264);
    box->SizeToChildren();
    EXPECT_EQ(box->Height(), 200);
}

// Three rows are needed here, as the log's "removed-before" test compares with their height of 66.
TEST(TulvedStackBox, TheRemoveButtonReportsTheRowFirstAndTheHeightShrinksAtOnce) {
    KitCanvasFixture f;
    auto* box = new StackBox(f.canvas.get(), "stack");
    box->AddItem("one", "one");
    // AddItem() returns the general row type; the cast relies on the stack box making
    // StackableView rows.
    auto* two = static_cast<StackableView*>(box->AddItem("two", "two"));
    box->AddItem("three", "three");
    KitStackLog log(box);
    box->onRowRemoved.Add(&log, &KitStackLog::removed);
    box->onRowSelected.Add(&log, &KitStackLog::selected);

    ASSERT_NE(two->GetRemoveButton(), nullptr);
    EXPECT_EQ(two->GetRemoveButton()->GetImageIndex(), 2);
    EXPECT_EQ(two->GetText(0), "two");
    two->GetRemoveButton()->Press();
    EXPECT_EQ(log.lines, (Lines{"two.removed-before"}));
    // Two rows of 22 are left. The height is checked before the delayed deletes run, the row count
    // after them.
    EXPECT_EQ(box->GetTable()->Height(), 44);
    f.canvas->ProcessDelayedDeletes();
    EXPECT_EQ(box->GetTable()->RowCount(), 2);

    // A press on a row's pill selects it as a click on a plain row would.
    log.lines.clear();
    box->SetName("stack");
    // The frame comes before the position is read, so the click lands where the first row stands
    // after the removal.
    f.frame();
    auto* one = box->GetTable()->GetRow(0);
    // The point is taken inside the pill and turned into canvas coordinates, which click()
    // expects. The mouse therefore hits the pill and not the row, and selection depends on the
    // pill passing it on.
    const Gwen::Point at = one->GetCellContents(0)->LocalPosToCanvas(Gwen::Point(4, 4));
    f.click(at.x, at.y);
    EXPECT_EQ(log.lines, (Lines{"stack.selected one"}));
}

// A finder box wired to a list inside a pop-up, with the events of both going to one log, so that
// their order and absence can be checked together.
struct KitFinderFixture {
    KitFinderFixture() {
        box = new FinderTextBox(f.canvas.get(), "finder");
        // Three letters, so a caret sent to the end stands at 3.
        box->SetText("abc");
        popUp = new Base(f.canvas.get(), "popup");
        list = new CachedListBox(popUp, "list");
        for (const char* name : {"alpha", "beta", "gamma"}) list->AddItem(name, name);
        // The box reaches its list and pop-up through these two plain pointers, and they must be
        // set before any key is sent.
        box->m_List = list;
        box->m_PopUp = popUp;
        list->onRowSelected.Add(&log, &KitFinderFixture::Log::selected);
        box->onReturnPressed.Add(&log, &KitFinderFixture::Log::returned);
        // The canvas sends keys to the focused control, so without this the box would see none of
        // them.
        box->Focus();
    }
    struct Log : KitEventLog {
        void selected(Base* l) { add(l, "selected " + static_cast<ListBox*>(l)->GetSelectedRowName()); }
        void returned(Base* c) { add(c, "return"); }
    };
    KitCanvasFixture f;
    FinderTextBox* box;
    Base* popUp;
    CachedListBox* list;
    Log log;
};

TEST(TulvedFinderTextBox, DownStepsTheListAndShiftDownMovesTheCaret) {
    KitFinderFixture t;
    // Selecting from code raises no onRowSelected: the log below starts with "beta", the row
    // reached by the key, and has no "alpha" before it.
    t.list->SetSelectedRow(t.list->GetTable()->GetRow(0));
    kitTap(t.f, Gwen::Key::Down);
    EXPECT_EQ(t.log.lines, (Lines{"list.selected beta"}));
    kitTap(t.f, Gwen::Key::Up);
    EXPECT_EQ(t.log.lines, (Lines{"list.selected beta", "list.selected alpha"}));

    t.log.lines.clear();
    // Caret and selection end both start at 0, so the move to 3 can be seen. Shift stays down for
    // the whole tap; the list must neither step nor report, and the focus stays in the box.
    t.box->SetCursorPos(0);
    t.box->SetCursorEnd(0);
    t.f.canvas->InputKey(Gwen::Key::Shift, true);
    kitTap(t.f, Gwen::Key::Down);
    t.f.canvas->InputKey(Gwen::Key::Shift, false);
    EXPECT_EQ(t.box->GetCursorPos(), 3);
    EXPECT_TRUE(t.log.lines.empty());
    EXPECT_EQ(t.list->GetSelectedRowName(), "alpha");
    EXPECT_EQ(t.f.canvas->GetKeyboardFocus(), t.box);
}

TEST(TulvedFinderTextBox, EscapeHidesThePopUpOnPressAndTheFocusGoesOnRelease) {
    KitFinderFixture t;
    // Press and release are sent apart because kitTap() would do both and hide which of them
    // closes the pop-up and which drops the focus.
    t.f.canvas->InputKey(Gwen::Key::Escape, true);
    EXPECT_TRUE(t.popUp->Hidden());
    EXPECT_EQ(t.f.canvas->GetKeyboardFocus(), t.box);
    t.f.canvas->InputKey(Gwen::Key::Escape, false);
    EXPECT_NE(t.f.canvas->GetKeyboardFocus(), t.box);
}

TEST(TulvedFinderTextBox, ReturnOpensTheSelectedOrFirstShownRowThenHidesAndClears) {
    struct Case {
        const char* what;
        int selected;  // -1 for none
        std::string filter;
        // The box's onReturnPressed writes to the same log, yet no case expects a "return" line:
        // with a list attached, the key opens a row or does nothing and is not passed on.
        Lines log;
    };
    const Case cases[] = {
        {"selected row", 2, "", {"list.selected gamma"}},
        {"none selected", -1, "", {"list.selected alpha"}},
        {"none selected, first hidden", -1, "et", {"list.selected beta"}},
        {"nothing shown", -1, "zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitFinderFixture t;
        // "et" leaves only "beta", the second row, so the first row of the table and the first
        // shown row differ. "zz" hides all three; nothing is opened, but the pop-up still closes.
        t.list->Filter(c.filter, 0);
        if (c.selected >= 0) t.list->SetSelectedRow(t.list->GetTable()->GetRow(c.selected));
        kitTap(t.f, Gwen::Key::Return);
        EXPECT_EQ(t.log.lines, c.log);
        EXPECT_TRUE(t.popUp->Hidden());
        EXPECT_EQ(t.list->GetSelectedRow(), nullptr);
    }
}

} // namespace TulvedListWidgetTests
