/*
 * Keeps a stack of rows that stand for objects and turns it into a list of texts and back. Each
 * row's user data points at a record with the object's kind and name, and m_Records owns those
 * records, so a row and its record have to be dropped together. createStack has to come first:
 * until then adding, clearing and listing do nothing. Clicks and removals come back through the
 * row's events and find their object through the same record.
 */
#include "ui/tulved/examiner/UniversalStackBoxController.h"

#include <algorithm>
#include <string>
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/gwen/Controls/Table.h"

namespace Gwen::Controllers {

namespace {

// The kinds in the order their markers are looked for in a stored text:
// a text that holds several markers takes the first kind of this order.
constexpr TUL::u32 stackMarkerOrder[] = {1, 3, 4, 0, 2};

} // namespace

UniversalStackBoxController::~UniversalStackBoxController() { clear(); }

// A second call keeps the first box and ignores the new parent.
void UniversalStackBoxController::createStack(Controls::Base* parent) {
    if (m_StackBox) return;
    m_StackBox = new Controls::StackBox(parent);
    m_StackBox->GetTable()->SetColumnCount(1);
    m_StackBox->Dock(Pos::Top);
    m_StackBox->SetHeight(0);
    m_StackBox->SetKeyboardInputEnabled(false);
    m_StackBox->SetKeepSelection(false);
}

Controls::StackBox* UniversalStackBoxController::addObject(TUL::u32 kind, TUL::Symbol name) {
    if (!m_StackBox) return nullptr;
    const TUL::FixedSymbol fixed(name);
    Controls::ListBoxRow* row = m_StackBox->AddItem(fixed.c_str(), "", 0);
    if (!row) return m_StackBox;
    auto record = std::make_unique<Controls::HeldObjectRef>();
    record->kind = kind;
    record->name = fixed;
    // The row gets a bare pointer. Each record is its own heap object, so the pointer stays good
    // when m_Records grows and moves its elements.
    row->SetUserData(record.get());
    m_Records.push_back(std::move(record));
    row->onRowSelected.Add(this, &UniversalStackBoxController::onEntrySelected);
    row->onDelete.Add(this, &UniversalStackBoxController::onEntryDeleted);
    if (const Controls::HeldObjectKindLook* look = Controls::heldObjectKindLook(kind)) row->SetCellColor(look->color);
    Controls::Layout::Table* table = m_StackBox->GetTable();
    table->SetHeight(Controls::Layout::shownRowsHeight(*table));
    table->SetSizeToContents(true);
    table->Invalidate();
    return m_StackBox;
}

void UniversalStackBoxController::updateSize() {
    if (!m_StackBox) return;
    Controls::Layout::Table* table = m_StackBox->GetTable();
    table->SetHeight(Controls::Layout::shownRowsHeight(*table));
    m_StackBox->SizeToChildren(true, true);
}

void UniversalStackBoxController::clear() {
    if (!m_StackBox) return;
    m_StackBox->Clear();
    updateSize();
}

std::vector<TUL::Symbol> UniversalStackBoxController::storedList() const {
    std::vector<TUL::Symbol> list;
    if (!m_StackBox) return list;
    const Controls::Layout::Table* table = m_StackBox->GetTable();
    for (int i = 0; i < table->RowCount(); ++i) {
        const auto* record = static_cast<const Controls::HeldObjectRef*>(table->GetRow(i)->GetUserData());
        if (!record) continue;
        // A kind without a look is stored as its bare name, and restore skips a text in which it
        // finds no marker.
        const Controls::HeldObjectKindLook* look = Controls::heldObjectKindLook(record->kind);
        const std::string text = std::string(look ? look->marker : "") + record->name.c_str();
        if (!text.empty()) list.emplace_back(text.c_str());
    }
    return list;
}

void UniversalStackBoxController::restore(const std::vector<TUL::Symbol>& list) {
    clear();
    for (const TUL::Symbol& stored : list) {
        const std::string text = stored.c_str();
        if (text.empty()) continue;
        for (TUL::u32 kind : stackMarkerOrder) {
            const char* marker = Controls::heldObjectKindLook(kind)->marker;
            // The marker may stand anywhere in the text, and what precedes it is dropped. For
            // "#NODE#level.cave" and the marker "#NODE#", at is 0 and the name starts at 6, giving
            // "level.cave".
            const size_t at = text.find(marker);
            if (at == std::string::npos) continue;
            // The name follows the marker that decided the kind, so a name
            // that holds a '#' of its own ("level.cave#2") comes back whole.
            addObject(kind, TUL::Symbol(text.substr(at + std::char_traits<char>::length(marker)).c_str()));
            break;
        }
    }
    updateSize();
}

void UniversalStackBoxController::onEntrySelected(Controls::Base* row) {
    if (auto* record = static_cast<Controls::HeldObjectRef*>(row->GetUserData()))
        TUL::GwenManager::instance().showObject(record->kind, record->name);
}

void UniversalStackBoxController::onEntryDeleted(Controls::Base* row) {
    auto* record = static_cast<Controls::HeldObjectRef*>(row->GetUserData());
    // The row can outlive its record, so its pointer is cleared before the record is freed; a
    // later selection then finds null and opens nothing.
    row->SetUserData(nullptr);
    std::erase_if(m_Records, [record](const auto& kept) { return kept.get() == record; });
    updateSize();
}

} // namespace Gwen::Controllers
