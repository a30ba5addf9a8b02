/*
 * Shows search hits in a pop-up anchored to a text box and sends the picked object to the
 * GwenManager. attachTo has to run first: until it has built the pop-up and the list, the other
 * calls add and show nothing. search passes each hit to addHit, which makes a row and a record of
 * the object's kind and name, and the row's handlers read that record back from the row's user
 * data. The controller owns the records; the rows hold plain pointers to them.
 */
#include "ui/tulved/browsers/PropertyFinderListBoxController.h"

#include <algorithm>
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "utils/Finder.h"

namespace Gwen::Controllers {

namespace {

// Labels longer than this show their two ends around " ... ".
constexpr size_t finderLabelLimit = 40;
constexpr size_t finderLabelEnd = 20;
// The stack button's width and its right margin.
constexpr int finderButtonRoom = 11 + 7;

std::string finderShortened(const std::string& label) {
    // A label of 60 bytes becomes 45: its first 20, the 5 of the separator and its last 20.
    if (label.size() <= finderLabelLimit) return label;
    return label.substr(0, finderLabelEnd) + " ... " + label.substr(label.size() - finderLabelEnd);
}

} // namespace

PropertyFinderListBoxController::~PropertyFinderListBoxController() { clear(); }

void PropertyFinderListBoxController::attachTo(Controls::TextBox* textBox) {
    // A second call changes nothing, so the controller stays with its first text box.
    if (!textBox || m_PopUp) return;
    m_PopUp = new Controls::PopUpWindow(textBox->GetCanvas());
    m_PopUp->SetAnchor(textBox, 8);
    m_PopUp->SetHidden(true);
    m_PopUp->SetTitleBarHidden(false);
    m_List = new Controls::ListBox(m_PopUp);
    m_List->GetTable()->SetColumnCount(2);
    m_List->Dock(Pos::Fill);
    m_List->SetMouseInputEnabled(false);
    m_PopUp->Dock(0);
    m_PopUp->SetSize(312, 300);
}

void PropertyFinderListBoxController::search(const std::string& text, TUL::u32 hitCount) {
    if (!m_List) return;
    m_List->Clear();
    // The list is already empty here, so a short text leaves no old hits behind. m_LastQuery keeps
    // the previous longer text, which repeatSearch then uses.
    if (text.size() <= 3) return;
    m_LastQuery = text;
    std::vector<TUL::Finder::Result> hits;
    TUL::Finder::search(text.c_str(), ":/", hits, hitCount);
    for (const TUL::Finder::Result& hit : hits) addHit(hit.text, static_cast<TUL::u32>(hit.kind));
    if (hits.empty()) {
        m_PopUp->SetHidden(true);
        return;
    }
    m_List->GetTable()->SetHeight(Controls::Layout::shownRowsHeight(*m_List->GetTable()));
    m_PopUp->SetHidden(false);
}

void PropertyFinderListBoxController::repeatSearch() {
    if (!m_LastQuery.empty()) search(m_LastQuery, maxHits);
}

bool PropertyFinderListBoxController::isQuery(const Controls::TextBox* textBox) {
    if (!textBox) return false;
    const std::string& text = textBox->GetText();
    // The comparison is exact, so "find" counts as a query. Length is not tested here but in
    // search.
    return !text.empty() && text != "filter" && text != "Find";
}

void PropertyFinderListBoxController::setPopUpHidden(bool hidden) {
    if (m_PopUp) m_PopUp->SetHidden(hidden);
}

void PropertyFinderListBoxController::clear() {
    if (m_List) m_List->Clear();
}

void PropertyFinderListBoxController::addHit(const std::string& text, TUL::u32 kind) {
    if (!m_List) return;
    const Controls::HeldObjectKindLook* look = Controls::heldObjectKindLook(kind);
    // The prefix counts towards the length limit. Only the label is shortened; the record below
    // keeps the full text, so the right object is opened.
    const std::string label = finderShortened((look ? look->prefix : "") + text);
    Controls::ListBoxRow* row = m_List->AddItem(label, text, 0);
    if (!row) return;
    row->SetColumnCount(2);

    auto record = std::make_unique<Controls::HeldObjectRef>();
    record->kind = kind;
    record->name = TUL::Symbol(text.c_str());
    // The pointer is taken before the move. It stays valid when m_Records grows, because only the
    // unique_ptr moves, not the record.
    row->SetUserData(record.get());
    m_Records.push_back(std::move(record));
    row->onRowSelected.Add(this, &PropertyFinderListBoxController::onHitSelected);
    row->onDelete.Add(this, &PropertyFinderListBoxController::onHitDeleted);
    if (look) row->SetCellColor(look->color);

    auto* stack = new Controls::ImageButton(row);
    stack->SetImageIndex(4);
    stack->Dock(780);
    stack->onPress.Add(this, &PropertyFinderListBoxController::onHitStackPressed);
    stack->SetMargin(Margin(0, 0, 0, 7));
    stack->SetSize(11, 11);
    // The button moves from the row into the second cell, which takes mouse input so that presses
    // reach the button.
    if (Controls::Label* cell = row->GetCellContents(1)) {
        stack->SetParent(cell);
        cell->SetMouseInputEnabled(true);
        cell->SetWidth(stack->Width());
        cell->Dock(Pos::Fill);
    }
    // The label's cell takes the row but the button's corner, so the hit's
    // text shows whole and a click anywhere on it reaches the row.
    row->onLayoutDone.Add(this, &PropertyFinderListBoxController::onHitLaidOut);
}

void PropertyFinderListBoxController::onHitLaidOut(Controls::Base* control) {
    auto* row = dynamic_cast<Controls::Layout::TableRow*>(control);
    if (!row) return;
    // Unchanged widths change nothing (no new layout).
    row->SetColumnWidth(0, std::max(0, row->Width() - finderButtonRoom));
}

void PropertyFinderListBoxController::onHitSelected(Controls::Base* row) {
    if (auto* record = static_cast<Controls::HeldObjectRef*>(row->GetUserData()))
        TUL::GwenManager::instance().showObject(record->kind, record->name);
}

void PropertyFinderListBoxController::onHitStackPressed(Controls::Base* button) {
    // The button sits somewhere below its row, so the walk goes up to the nearest TableRow and
    // stops there, whether or not that row has a record.
    for (Controls::Base* up = button->GetParent(); up; up = up->GetParent()) {
        if (!dynamic_cast<Controls::Layout::TableRow*>(up)) continue;
        if (auto* record = static_cast<Controls::HeldObjectRef*>(up->GetUserData()))
            TUL::GwenManager::instance().addStackedObject(record->kind, record->name);
        return;
    }
}

void PropertyFinderListBoxController::onHitDeleted(Controls::Base* row) {
    auto* record = static_cast<Controls::HeldObjectRef*>(row->GetUserData());
    // Cleared before the record is freed, so a later handler finds null and not a dangling
    // pointer. A repeated call then matches no record and erases nothing.
    row->SetUserData(nullptr);
    std::erase_if(m_Records, [record](const auto& kept) { return kept.get() == record; });
}

} // namespace Gwen::Controllers
