/*
 * Runs a pop-up list of names for the derived browsers, which hand fillRows their names and a
 * function that puts a control in each row. Events of the pop-up and the list are passed on
 * through onBrowserClosed and onChosen, so an opener needs to listen only to the controller. Once
 * the pop-up is deleted both pointers are null, and the methods that use them do nothing.
 */
#include "ui/tulved/browsers/ResourceBrowserController.h"

#include <algorithm>
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/widgets/PopUpWindow.h"

namespace Gwen::Controllers {

std::string shortenedListName(const std::string& name, size_t limit, size_t n) {
    if (name.size() <= limit) return name;
    // With a limit of 20 and n of 10, a name of 30 bytes becomes 25. n must not exceed the name's
    // length, or the start of the tail would wrap around; n up to limit ensures this.
    return name.substr(0, n) + " ... " + name.substr(name.size() - n);
}

ResourceBrowserController::ResourceBrowserController(Controls::Base* parent, int width, int height)
    : m_Parent(parent) {
    m_PopUp = new Controls::PopUpWindow(parent->GetCanvas());
    m_PopUp->SetAnchor(parent, 8);
    m_PopUp->Hide();
    m_PopUp->SetTitleBarHidden(false);
    m_List = new Controls::CachedListBox(m_PopUp);
    m_List->Dock(Pos::Fill);
    m_List->SetAllowMultiSelect(false);
    m_PopUp->SetSize(width, height);
    m_PopUp->onClosed.Add(this, &ResourceBrowserController::onPopUpClosed);
    m_PopUp->onDelete.Add(this, &ResourceBrowserController::onPopUpDeleted);
    m_List->onRowSelected.Add(this, &ResourceBrowserController::onListRowSelected);
}

ResourceBrowserController::~ResourceBrowserController() = default;

void ResourceBrowserController::onPopUpClosed(Controls::Base* popUp) { onBrowserClosed.Call(popUp); }

void ResourceBrowserController::onPopUpDeleted(Controls::Base*) {
    // The list is a child of the pop-up and goes with it, so both pointers are dropped together.
    m_PopUp = nullptr;
    m_List = nullptr;
}

void ResourceBrowserController::onListRowSelected(Controls::Base* list) { onChosen.Call(list); }

void ResourceBrowserController::setPopUpName(const std::string& name) {
    if (m_PopUp) m_PopUp->SetName(name);
}

void ResourceBrowserController::setPopUpAnchor(Controls::Base* anchor, int placement) {
    if (m_PopUp) m_PopUp->SetAnchor(anchor, placement);
}

void ResourceBrowserController::setPopUpHidden(bool hidden) {
    if (m_PopUp) m_PopUp->SetHidden(hidden);
}

void ResourceBrowserController::filterList(const std::string& text) {
    if (m_List) m_List->Filter(text, 0);
}

void ResourceBrowserController::close() {
    // The pointers stay set until the deletion really happens and onPopUpDeleted clears them.
    if (m_PopUp) m_PopUp->DelayedDelete();
}

void ResourceBrowserController::selectByText(const std::string& text) {
    if (!m_List) return;
    for (Controls::Base* child : m_List->GetTable()->GetChildren()) {
        auto* row = dynamic_cast<Controls::Layout::TableRow*>(child);
        // A row waiting for deletion can still be among the table's children; skipping it keeps
        // the selection off a row that is about to go.
        if (!row || row->IsPendingDelete()) continue;
        for (int column = 0; column < Controls::Layout::TableRow::maxColumns; ++column) {
            const Controls::Label* cell = row->GetCellContents(column);
            if (cell && cell->GetText() == text) {
                m_List->SetSelectedRow(row);
                return;
            }
        }
    }
    m_List->UnselectAll();
}

void ResourceBrowserController::fillRows(
    const std::vector<std::string>& names, bool shorten,
    const std::function<Controls::Base*(Controls::Base* cell, const std::string& name)>& addControl) {
    if (!m_List) return;
    m_List->Clear();
    std::vector<std::string> sorted = names;
    // The sort works on a copy, as the caller's names are const. Upper case comes before lower
    // case ("Zoo" before "apple"), and equal names each get a row.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        Controls::ListBoxRow* row = m_List->AddItem(shorten ? shortenedListName(name, 20, 10) : name, name, 0);
        if (!row) continue;
        row->SetColumnCount(2);
        Controls::Label* cell = row->GetCellContents(1);
        if (!cell) continue;
        // addControl must return a control, never null, and must have sized it already, because
        // its width becomes the cell's width.
        Controls::Base* control = addControl(cell, name);
        cell->SetMouseInputEnabled(false);
        cell->SetWidth(control->Width());
    }
}

void ResourceBrowserController::fitListHeight() {
    if (m_List) m_List->GetCachedTable()->FitToShownRows();
}

} // namespace Gwen::Controllers
