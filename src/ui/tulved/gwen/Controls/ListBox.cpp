#include "ui/tulved/gwen/Controls/ListBox.h"

#include <algorithm>
#include <cstddef>
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

ListBoxRow::ListBoxRow(Base* parent, const std::string& name) : Controls::Layout::TableRow(parent, name) {
    SetMouseInputEnabled(true);
}

void ListBoxRow::SetSelected(bool selected) {
    m_bSelected = selected;
    SetTextColor(selected ? Color(255, 255, 255, 255) : Color(0, 0, 0, 255));
}

void ListBoxRow::Render(Skin::Base* skin) { skin->DrawListBoxLine(this, m_bSelected); }

void ListBoxRow::OnMouseClickLeft(int, int, bool down) {
    if (!down) return;
    SetSelected(true);
    onRowSelected.Call(this);
}

ListBox::ListBox(Base* parent, const std::string& name) : Base(parent, name) {
    m_ScrollControl = new ScrollControl(this);
    m_ScrollControl->Dock(Pos::Fill);
    m_ScrollControl->SetScroll(false, true);
    m_InnerPanel = m_ScrollControl;
    m_Table = new Controls::Layout::Table(this);
    m_Table->Dock(Pos::Top);
    SetKeyboardInputEnabled(true);
    SetTabable(true);
}

ListBoxRow* ListBox::AddItem(const std::string& label, const std::string& name, int column) {
    auto* row = new ListBoxRow(nullptr, name);
    if (!m_Table->AddRow(row)) {
        delete row;
        return nullptr;
    }
    row->SetCellText(std::min(column, m_Table->GetColumnCount() - 1), label);
    row->onRowSelected.Add(this, &ListBox::OnRowSelected);
    m_Table->SetSizeToContents(true);
    m_Table->Invalidate();
    return row;
}

void ListBox::Clear() {
    UnselectAll();
    m_Table->Clear();
}

namespace {
bool listBoxRowSelected(Base* child) {
    auto* row = dynamic_cast<ListBoxRow*>(child);
    return row && !row->IsPendingDelete() && row->IsSelected();
}
} // namespace

std::vector<Controls::Layout::TableRow*> ListBox::GetSelectedRows() const {
    std::vector<Controls::Layout::TableRow*> rows;
    for (Base* child : m_Table->GetChildren()) {
        if (listBoxRowSelected(child)) rows.push_back(static_cast<Controls::Layout::TableRow*>(child));
    }
    return rows;
}

Layout::TableRow* ListBox::GetSelectedRow() const {
    for (Base* child : m_Table->GetChildren()) {
        if (listBoxRowSelected(child)) return static_cast<Controls::Layout::TableRow*>(child);
    }
    return nullptr;
}

std::string ListBox::GetSelectedRowName() const {
    const Controls::Layout::TableRow* row = GetSelectedRow();
    return row ? row->GetName() : "";
}

void ListBox::UnselectAll() {
    for (Base* child : m_Table->GetChildren()) {
        if (auto* row = dynamic_cast<ListBoxRow*>(child); row && row->IsSelected()) row->SetSelected(false);
    }
}

void ListBox::SetSelectedRow(Controls::Layout::TableRow* row, bool clearOthers) {
    if (clearOthers) UnselectAll();
    if (row) row->SetSelected(true);
}

void ListBox::OnRowSelected(Base* control) {
    auto* row = dynamic_cast<Controls::Layout::TableRow*>(control);
    if (!row) return;
    Canvas* canvas = GetCanvas();
    const bool add = m_bMultiSelect && canvas && canvas->IsShiftDown();
    if (!add) UnselectAll();
    row->SetSelected(m_bKeepSelection);
    onRowSelected.Call(this);
}

void ListBox::ScrollToRow(Controls::Layout::TableRow* row) { m_ScrollControl->ScrollIntoView(row); }

void ListBox::SortByName() { m_Table->SortByName(); }

void ListBox::stepSelection(int direction) {
    std::vector<Controls::Layout::TableRow*> shown;
    for (Base* child : m_Table->GetChildren()) {
        auto* row = dynamic_cast<Controls::Layout::TableRow*>(child);
        if (row && !row->Hidden()) shown.push_back(row);
    }
    if (shown.empty()) return;
    const std::vector<Controls::Layout::TableRow*> selected = GetSelectedRows();
    Controls::Layout::TableRow* next = nullptr;
    if (selected.empty()) {
        next = shown.front();
    } else {
        auto it = std::find(shown.begin(), shown.end(), selected.back());
        if (it == shown.end()) return;
        const auto index = (it - shown.begin()) + direction;
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(shown.size())) return;
        next = shown[static_cast<size_t>(index)];
    }
    next->SetSelected(true);
    next->onRowSelected.Call(next);
    ScrollToRow(next);
}

bool ListBox::OnKeyUp(bool down) {
    if (down) stepSelection(-1);
    return true;
}

bool ListBox::OnKeyDown(bool down) {
    if (down) stepSelection(1);
    return true;
}

void ListBox::Render(Skin::Base* skin) { skin->DrawListBox(this); }

} // namespace Gwen::Controls
