/*
 * Swaps the list's table for a CachedTable and filters through it, keeping the scroll position and
 * bars in line with the rows shown.
 */
#include "ui/tulved/widgets/CachedListBox.h"

#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"

namespace Gwen::Controls {

CachedListBox::CachedListBox(Base* parent, const std::string& name) : ListBox(parent, name) {
    // GetCachedTable's unchecked cast relies on this replacement.
    delete m_Table;
    m_Table = new Layout::CachedTable(this);
    m_Table->Dock(Pos::Top);
}

Layout::CachedTable* CachedListBox::GetCachedTable() const { return static_cast<Layout::CachedTable*>(m_Table); }

int CachedListBox::Filter(const std::string& text, int maxShown) {
    if (m_ScrollControl->CanScrollV()) m_ScrollControl->ScrollToTop();
    const int shown = GetCachedTable()->Filter(text, maxShown);
    // Filtering changes the table's height, so the bars are updated afterwards.
    m_ScrollControl->UpdateScrollBars();
    return shown;
}

} // namespace Gwen::Controls
