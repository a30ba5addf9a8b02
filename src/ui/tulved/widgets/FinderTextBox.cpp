/*
 * Offers Up and Down to TextBox first and passes on to the list only what it declines. Either
 * reference may be null, and each is checked before use.
 */
#include "ui/tulved/widgets/FinderTextBox.h"

#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controls {

FinderTextBox::FinderTextBox(Base* parent, const std::string& name) : TextBox(parent, name) {}

bool FinderTextBox::OnKeyUp(bool down) {
    if (TextBox::OnKeyUp(down)) return false;
    if (m_List) m_List->OnKeyUp(down);
    return true;
}

bool FinderTextBox::OnKeyDown(bool down) {
    if (TextBox::OnKeyDown(down)) return false;
    if (m_List) m_List->OnKeyDown(down);
    return true;
}

bool FinderTextBox::OnKeyEscape(bool down) {
    if (down && m_PopUp) m_PopUp->Hide();
    return TextBox::OnKeyEscape(down);
}

void FinderTextBox::OnEnter() {
    if (m_List) {
        Layout::TableRow* row = m_List->GetSelectedRow();
        // The loop runs only while no row is selected, so a selected row wins over the first shown
        // one.
        for (int i = 0; !row && i < m_List->GetTable()->RowCount(); ++i) {
            Layout::TableRow* candidate = m_List->GetTable()->GetRow(i);
            if (!candidate->Hidden()) row = candidate;
        }
        if (row) {
            row->SetSelected(true);
            row->onRowSelected.Call(row);
        }
    }
    if (m_PopUp) m_PopUp->Hide();
    // Cleared last, after the row's event has been called.
    if (m_List) m_List->UnselectAll();
}

} // namespace Gwen::Controls
