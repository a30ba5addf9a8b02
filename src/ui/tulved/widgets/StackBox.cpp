/*
 * Keeps a list whose rows can ask for their own removal. AddItem wires each new row's events back
 * to the box, RemoveItem takes the row out again, and both refit the table's height to the shown
 * rows.
 */
#include "ui/tulved/widgets/StackBox.h"

#include <algorithm>
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/widgets/StackableView.h"

namespace Gwen::Controls {

StackBox::StackBox(Base* parent, const std::string& name) : ListBox(parent, name) {
    SetPadding(Padding(0, 0, 0, 0));
    SetMargin(Margin(0, 0, 0, 0));
    SetSize(200, 700);
}

ListBoxRow* StackBox::AddItem(const std::string& label, const std::string& name, int column) {
    auto* row = new StackableView(this);
    m_Table->AddRow(row);
    const int columns = m_Table->GetColumnCount();
    // A column past the end falls back to the last one: with a single column, a request for 3
    // fills cell 0.
    const int cell = column < columns ? column : columns - 1;
    row->SetCellText(cell, label);
    row->SetName(name);
    row->onRowSelected.Add<ListBox>(this, &StackBox::OnRowSelected);
    row->onRemove.Add(this, &StackBox::RemoveItem);

    m_Table->SetHeight(Layout::shownRowsHeight(*m_Table));
    if (m_Table->Width() - 25 != m_Table->GetColumnWidth(cell)) {
        m_Table->SetColumnWidth(cell, m_Table->Width() - 25);
        m_Table->Invalidate();
    }
    SetHeight(m_Table->Height());
    Invalidate();
    return row;
}

void StackBox::RemoveItem(Base* control) {
    auto* row = dynamic_cast<StackableView*>(control);
    if (!row) return;
    // Listeners run while the row is still in the table. Deletion is delayed because the call can
    // come from the row's own button, whose press event is still running.
    onRowRemoved.Call(row);
    m_Table->Remove(row);
    row->DelayedDelete();
    m_Table->SetHeight(Layout::shownRowsHeight(*m_Table));
    Invalidate();
}

Point StackBox::ChildrenSize() const {
    return Point(m_Table->Width(), std::clamp(m_Table->Height(), m_iMinContentHeight, m_iMaxContentHeight));
}

void StackBox::Render(Skin::Base*) {}

} // namespace Gwen::Controls
