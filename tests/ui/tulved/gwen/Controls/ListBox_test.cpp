/*
 * Exercises a list box and the table beneath it: selection by click and key, removal of rows,
 * sorting, column layout and scrolling. KitList builds a five-row list and listens at two levels,
 * with one log on the list and another on the rows, so a test can tell whether a selection was
 * reported once at both. Row positions come from the last layout, so the fixture lays out before
 * the first click and tests that remove rows run a frame before they check positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"

namespace GwenKitListBoxTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;
// Text colour of a selected row; kitBlack is that of an unselected one.
const Gwen::Color kitWhite(255, 255, 255, 255);
const Gwen::Color kitBlack(0, 0, 0, 255);

// A list of rows "a" to "e" (labels "A" to "E") at (10, 10), 150 x 100.
struct KitList : KitCanvasFixture {
    KitList() {
        list = new ListBox(canvas.get(), "list");
        list->SetBounds(10, 10, 150, 100);
        for (char c = 'a'; c <= 'e'; ++c) {
            // In ASCII a capital lies 32 below its small letter, so 'a' (97) gives the label "A"
            // (65) and the name "a".
            rows.push_back(list->AddItem(std::string(1, static_cast<char>(c - 32)), std::string(1, c)));
            rows.back()->onRowSelected.Add(&rowLog, &KitEventLog::press);
        }
        list->onRowSelected.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    // Takes an index into rows, not a place in the list. The row must still exist and lie where
    // the last layout put it; the clock step keeps two clicks on one row from becoming a double
    // click.
    void clickRow(int index) {
        const Gwen::Point p = rows[static_cast<size_t>(index)]->LocalPosToCanvas(Gwen::Point(5, 5));
        clock += 1.0;
        click(p.x, p.y);
    }
    ListBox* list;
    // In the order of adding. Entries stay when a row is removed, so index 3 still means "d" after
    // "c" has gone, and the entry of a deleted row must not be used again.
    std::vector<ListBoxRow*> rows;
    KitEventLog log;
    KitEventLog rowLog;
};

TEST(GwenListBox, SelectingARowFiresOnceAndColoursIt) {
    KitList f;
    EXPECT_EQ(f.rows[1]->LocalPosToCanvas().y, 10 + Layout::Table::defaultRowHeight);
    f.clickRow(1);
    EXPECT_EQ(f.log.lines, (Lines{"list.press"}));
    EXPECT_EQ(f.rowLog.lines, (Lines{"b.press"}));
    EXPECT_EQ(f.list->GetSelectedRow(), f.rows[1]);
    EXPECT_EQ(f.list->GetSelectedRowName(), "b");
    EXPECT_EQ(f.rows[1]->GetCellContents(0)->GetTextColor(), kitWhite);
    EXPECT_TRUE(f.list->HasFocus());

    // Another row takes the selection; the first turns black again.
    f.clickRow(3);
    EXPECT_EQ(f.list->GetSelectedRows(), (std::vector<Layout::TableRow*>{f.rows[3]}));
    EXPECT_EQ(f.rows[1]->GetCellContents(0)->GetTextColor(), kitBlack);
    EXPECT_FALSE(f.rows[1]->IsSelected());

    // With keep-selection off a click selects nothing but still reports.
    f.list->SetKeepSelection(false);
    f.clickRow(2);
    EXPECT_EQ(f.list->GetSelectedRow(), nullptr);
    // Three clicks gave three reports, although the last one left nothing selected.
    EXPECT_EQ(f.log.lines.size(), 3u);
}

TEST(GwenListBox, RemovingTheSelectedRowLeavesNoSelection) {
    KitList f;
    f.clickRow(2);
    f.list->GetTable()->Remove(f.rows[2]);
    // Checked before any frame runs: the selection must not hold the removed row even for a
    // moment.
    EXPECT_EQ(f.list->GetSelectedRow(), nullptr);
    EXPECT_EQ(f.list->GetTable()->RowCount(), 4);
    f.frame();
    EXPECT_EQ(f.list->GetSelectedRows().size(), 0u);
    // The rows below moved up at the next layout.
    EXPECT_EQ(f.rows[3]->LocalPosToCanvas().y, 10 + 2 * Layout::Table::defaultRowHeight);

    // Deleted outright while selected: the same.
    f.clickRow(3);
    // This bypasses the table's Remove, so the list has to notice the row's end by itself.
    delete f.rows[3];
    EXPECT_EQ(f.list->GetSelectedRow(), nullptr);
    f.list->Clear();
    f.frame();
    EXPECT_EQ(f.list->GetTable()->RowCount(), 0);
}

TEST(GwenListBox, UpAndDownWalkTheShownRows) {
    KitList f;
    f.list->Focus();
    // With nothing selected, Down starts at the first row.
    kitTap(f, Gwen::Key::Down);
    EXPECT_EQ(f.list->GetSelectedRow(), f.rows[0]);
    f.rows[1]->Hide();
    // "b" is hidden, so the step from "a" goes to "c", and Up skips it in the same way.
    kitTap(f, Gwen::Key::Down);
    EXPECT_EQ(f.list->GetSelectedRow(), f.rows[2]);
    kitTap(f, Gwen::Key::Up);
    EXPECT_EQ(f.list->GetSelectedRow(), f.rows[0]);
    kitTap(f, Gwen::Key::Up);
    EXPECT_EQ(f.list->GetSelectedRow(), f.rows[0]);
    // Four taps, three events: the last Up found no row above "a" and reported nothing.
    EXPECT_EQ(f.rowLog.lines, (Lines{"a.press", "c.press", "a.press"}));
    EXPECT_EQ(f.log.lines.size(), 3u);
}

TEST(GwenListBox, DoubleAndRightClicksAndSortingByName) {
    KitList f;
    KitEventLog clicks;
    f.rows[0]->onDoubleClick.Add(&clicks, &KitEventLog::down);
    f.rows[0]->onRightClick.Add(&clicks, &KitEventLog::up);
    const Gwen::Point p = f.rows[0]->LocalPosToCanvas(Gwen::Point(5, 5));
    f.click(p.x, p.y);
    // The clock has not moved since the first click, which makes this the double click.
    f.click(p.x, p.y);
    f.click(p.x, p.y, Gwen::MouseButton::Right);
    // The log's words only tell the events apart here: "down" marks the double click and "up" the
    // right click.
    EXPECT_EQ(clicks.lines, (Lines{"a.down", "a.up"}));
    EXPECT_EQ(f.rowLog.lines, (Lines{"a.press", "a.press"}));

    f.rows[0]->SetName("Zed");
    f.rows[4]->SetName("apple");
    f.list->SortByName();
    std::vector<std::string> names;
    for (int i = 0; i < f.list->GetTable()->RowCount(); ++i) names.push_back(f.list->GetTable()->GetRow(i)->GetName());
    // The order ignores case. By character code "Zed" would come first, as 'Z' is 90 and 'a' is
    // 97.
    EXPECT_EQ(names, (Lines{"apple", "b", "c", "d", "Zed"}));
}

TEST(GwenTable, ATwoColumnTableKeepsItsColumnWidthsAndCellsTakeTheirColours) {
    KitCanvasFixture f;
    auto* table = new Layout::Table(f.canvas.get(), "table");
    table->SetBounds(10, 10, 200, 100);
    table->SetColumnCount(2);
    table->SetColumnWidth(0, 60);
    Layout::TableRow* first = table->AddRow();
    first->SetCellText(0, "name");
    first->SetCellText(1, "value");
    // The width changes after the first row exists and before the second, so the loop below shows
    // that old and new rows both follow the column.
    table->SetColumnWidth(0, 70);
    Layout::TableRow* second = table->AddRow();
    f.canvas->LayoutNow();
    for (Layout::TableRow* row : {first, second}) {
        ASSERT_EQ(row->GetColumnCount(), 2);
        EXPECT_EQ(row->GetCellContents(0)->Width(), 70);
        EXPECT_EQ(row->GetCellContents(1)->X(), 70);
        // The last column takes what is left of the table: 200 - 70 = 130.
        EXPECT_EQ(row->GetCellContents(1)->Width(), 130);
        EXPECT_EQ(row->Height(), Layout::Table::defaultRowHeight);
    }
    EXPECT_EQ(second->Y(), Layout::Table::defaultRowHeight);

    // The cell colour fills each cell's background; text colours stay.
    first->SetCellColor(Gwen::Color(200, 0, 0, 255));
    f.frame();
    int red = 0;
    for (const KitDrawCall& c : f.renderer.only("rect")) {
        if (c.color == Gwen::Color(200, 0, 0, 255)) ++red;
    }
    // One filled rectangle for each of the two cells.
    EXPECT_EQ(red, 2);
    EXPECT_EQ(first->GetCellContents(1)->GetTextColor(), kitBlack);

    // Fewer columns delete the surplus cell.
    table->SetColumnCount(1);
    EXPECT_EQ(first->GetCellContents(1), nullptr);
    EXPECT_EQ(first->GetText(0), "name");
}

TEST(GwenListBox, AColumnBeyondTheCountLandsInTheLastAndLongListsScrollToTheirRows) {
    KitCanvasFixture f;
    auto* list = new ListBox(f.canvas.get(), "list");
    list->SetBounds(10, 10, 150, 100);
    list->GetTable()->SetColumnCount(2);
    // Column 4 does not exist in a table of two, so the text goes to index 1 and the first cell
    // stays empty.
    ListBoxRow* row = list->AddItem("late", "late", 4);
    EXPECT_EQ(row->GetText(1), "late");
    EXPECT_EQ(row->GetText(0), "");
    ListBoxRow* last = nullptr;
    for (int i = 0; i < 30; ++i) last = list->AddItem("row", "r" + std::to_string(i));
    list->ScrollToRow(last);
    // The list's bottom edge is 10 + 100 = 110, so the last row ends exactly there.
    EXPECT_EQ(last->LocalPosToCanvas().y + last->Height(), 110);
    // The table is as high as all its rows, the 30 from the loop and "late", and not cut to the
    // 100 pixels in view.
    EXPECT_EQ(list->GetTable()->Height(), 31 * Layout::Table::defaultRowHeight);
}

} // namespace GwenKitListBoxTests
