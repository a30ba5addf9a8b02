/*
 * Keeps the cells of each row in step with the column settings of the table that holds it. The
 * table owns the column count and widths and copies them into a row when it is added and again
 * whenever one changes; the row keeps its own copy, makes or deletes cells to match, and applies
 * the widths when it is laid out. Rows are picked out of the table's children by type, so children
 * of other kinds may sit among them. Removing a row only asks for its deletion, so it stays a
 * child for a while, and counting and indexing pass over it.
 */
#include "ui/tulved/gwen/Controls/Table.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Gwen::Controls::Layout {

TableRow::TableRow(Base* parent, const std::string& name) : Base(parent, name) {
    SetHeight(Table::defaultRowHeight);
}

Label* TableRow::CreateCell() {
    auto* cell = new Label(this);
    cell->SetPadding(Padding(3, 3, 3, 3));
    cell->SetAlignment(Pos::Left | Pos::CenterV);
    cell->Dock(Pos::Left);
    return cell;
}

// Goes through all the slots, not just those between the old and new count, so a slot emptied by
// the deletion of its cell is filled again at the next change of the count. Going from 3 to 2
// deletes the cell in slot 2 and leaves slots 0 and 1 alone.
void TableRow::SetColumnCount(int count) {
    count = std::clamp(count, 0, maxColumns);
    if (count == m_iColumnCount) return;
    for (int i = 0; i < maxColumns; ++i) {
        if (i < count && !m_Columns[i]) {
            m_Columns[i] = CreateCell();
            if (m_Columns[i]) m_Columns[i]->onDelete.Add(this, &TableRow::onCellDeleted);
        } else if (i >= count && m_Columns[i]) {
            Label* cell = m_Columns[i];
            // The slot is emptied before the delete, so it never holds a pointer to a cell that is
            // being destroyed.
            m_Columns[i] = nullptr;
            delete cell;
        }
    }
    m_iColumnCount = count;
    Invalidate();
}

// A cell can also be deleted from elsewhere; its slot then becomes null, which is why the loops
// over the cells test each pointer.
void TableRow::onCellDeleted(Base* cell) {
    for (Label*& column : m_Columns) {
        if (column == cell) column = nullptr;
    }
}

void TableRow::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= maxColumns || m_ColumnWidths[column] == width) return;
    m_ColumnWidths[column] = width;
    Invalidate();
}

void TableRow::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    for (int i = 0; i < m_iColumnCount; ++i) {
        Label* cell = m_Columns[i];
        if (!cell) continue;
        // Docking is set again on every layout because the last column changes with the count: a
        // cell that filled the row must return to its set width once another column follows it.
        // The width stored for the last column is kept but not used.
        if (i == m_iColumnCount - 1) {
            cell->Dock(Pos::Fill);
        } else {
            cell->Dock(Pos::Left);
            cell->SetWidth(m_ColumnWidths[i]);
        }
    }
}

Label* TableRow::GetCellContents(int column) const {
    if (column < 0 || column >= m_iColumnCount) return nullptr;
    return m_Columns[column];
}

void TableRow::SetCellText(int column, const std::string& text) {
    if (Label* cell = GetCellContents(column)) cell->SetText(text);
}

std::string TableRow::GetText(int column) const {
    const Label* cell = GetCellContents(column);
    return cell ? cell->GetText() : "";
}

void TableRow::SetTextColor(Color color) {
    for (int i = 0; i < m_iColumnCount; ++i) {
        if (m_Columns[i]) m_Columns[i]->SetTextColor(color);
    }
}

void TableRow::SetCellColor(Color color) {
    for (int i = 0; i < m_iColumnCount; ++i) {
        if (!m_Columns[i]) continue;
        m_Columns[i]->SetBackgroundColor(color);
        m_Columns[i]->SetDrawBackground(true);
    }
}

void TableRow::OnMouseDoubleClickLeft(int x, int y) {
    // The second press of a double click is first handled as an ordinary press, so listeners of
    // onDoubleClick run after that.
    OnMouseClickLeft(x, y, true);
    onDoubleClick.Call(this);
}

void TableRow::OnMouseClickRight(int, int, bool down) {
    if (!down) onRightClick.Call(this);
}

// --- Table

Table::Table(Base* parent, const std::string& name) : Base(parent, name) { SetMouseInputEnabled(false); }

void Table::SetColumnCount(int count) {
    // A table has at least one column, while a row by itself may have none.
    count = std::clamp(count, 1, TableRow::maxColumns);
    if (count == m_iColumnCount) return;
    m_iColumnCount = count;
    for (Base* child : GetChildren()) {
        if (auto* row = dynamic_cast<TableRow*>(child)) applyColumns(row);
    }
    Invalidate();
}

void Table::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= TableRow::maxColumns || m_ColumnWidths[column] == width) return;
    m_ColumnWidths[column] = width;
    for (Base* child : GetChildren()) {
        if (auto* row = dynamic_cast<TableRow*>(child)) row->SetColumnWidth(column, width);
    }
}

int Table::GetColumnWidth(int column) const {
    if (column < 0 || column >= TableRow::maxColumns) return 0;
    return m_ColumnWidths[column];
}

void Table::SetSizeToContents(bool sizeToContents) {
    m_bSizeToContents = sizeToContents;
    Invalidate();
}

void Table::applyColumns(TableRow* row) const {
    row->SetColumnCount(m_iColumnCount);
    // Widths beyond the column count are passed on too, so a column that appears later already has
    // its width.
    for (int i = 0; i < TableRow::maxColumns; ++i) row->SetColumnWidth(i, m_ColumnWidths[i]);
}

TableRow* Table::AddRow() { return AddRow(new TableRow(nullptr)); }

TableRow* Table::AddRow(TableRow* row) {
    if (!row) return nullptr;
    row->SetParent(this);
    applyColumns(row);
    // Replaces the height the row came with. A later change of the default height does not reach
    // rows already added.
    row->SetHeight(m_iDefaultRowHeight);
    row->Dock(Pos::Top);
    return row;
}

void Table::Remove(TableRow* row) {
    if (row) row->DelayedDelete();
}

void Table::Clear() {
    // Works on a copy of the child list, so the loop does not depend on what the virtual Remove
    // does to the list itself.
    const std::vector<Base*> children(GetChildren().begin(), GetChildren().end());
    for (Base* child : children) {
        if (auto* row = dynamic_cast<TableRow*>(child)) Remove(row);
    }
}

int Table::RowCount() const {
    int count = 0;
    for (Base* child : GetChildren()) {
        if (!child->IsPendingDelete() && dynamic_cast<TableRow*>(child)) ++count;
    }
    return count;
}

TableRow* Table::GetRow(int index) const {
    for (Base* child : GetChildren()) {
        auto* row = dynamic_cast<TableRow*>(child);
        if (!row || row->IsPendingDelete()) continue;
        // The index counts down on live rows only. With rows A (waiting for deletion), B and C,
        // index 1 skips A, drops to 0 at B and returns C. An index past the end gives null.
        if (index-- == 0) return row;
    }
    return nullptr;
}

void Table::SortByName() {
    auto lower = [](const std::string& s) {
        std::string out = s;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which bytes above 127 can be where char is signed.
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Only the rows move; other children keep their places at the front.
    Children.sort([&](Base* a, Base* b) {
        const bool rowA = dynamic_cast<TableRow*>(a) != nullptr, rowB = dynamic_cast<TableRow*>(b) != nullptr;
        if (rowA != rowB) return !rowA;
        // Two children that are not rows count as equal; the sort needs an ordering in which
        // neither comes before the other.
        if (!rowA) return false;
        return lower(a->GetName()) < lower(b->GetName());
    });
    Invalidate();
}

void Table::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    // Only the height follows the children; the width is left as it is.
    if (m_bSizeToContents) SizeToChildren(false, true);
}

} // namespace Gwen::Controls::Layout
