/*
 * Keeps a lower-cased key beside each added row and filters by showing or hiding those rows.
 * AddRow, Remove and Clear change the cache together with the base table, because Filter follows
 * the cached row pointers without checking them. Each filtering ends by fitting the height and
 * then calling onLayoutDone, so its handlers see the new height.
 */
#include "ui/tulved/widgets/CachedTable.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace Gwen::Controls::Layout {

namespace {

std::string cachedTableLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Each query character is sought from where the previous one was found, so
// a repeated character may match the same key character again.
bool cachedTableMatches(const std::string& key, const std::string& query) {
    if (key.empty()) return false;
    size_t from = 0;
    for (char c : query) {
        const size_t at = key.find(c, from);
        if (at == std::string::npos) return false;
        // The search resumes at the match, not after it: "dd" matches "door", while "rd" fails
        // because no d follows the r.
        from = at;
    }
    return true;
}

} // namespace

CachedTable::CachedTable(Base* parent, const std::string& name) : Table(parent, name) {}

CachedTable::~CachedTable() { Clear(); }

TableRow* CachedTable::AddRow() { return nullptr; }

TableRow* CachedTable::AddRow(TableRow* row) {
    if (!Table::AddRow(row)) return nullptr;
    // The key is taken once, so a row renamed later is still found by its old name.
    m_Cache.push_back({cachedTableLower(row->GetName()), row});
    return row;
}

void CachedTable::Remove(TableRow* row) {
    auto it = std::find_if(m_Cache.begin(), m_Cache.end(), [row](const Entry& e) { return e.row == row; });
    if (it != m_Cache.end()) m_Cache.erase(it);
    Table::Remove(row);
}

void CachedTable::Clear() {
    m_Cache.clear();
    Table::Clear();
}

int CachedTable::Filter(const std::string& text, int maxShown) {
    const int limit = maxShown == 0 ? INT_MAX : maxShown;
    int shown = 0;
    // This test comes before lower-casing, so "Filter" is an ordinary query. Showing every row
    // also ignores maxShown.
    if (text.empty() || text == "filter") {
        for (const Entry& entry : m_Cache) entry.row->Show();
        shown = static_cast<int>(m_Cache.size());
    } else {
        const std::string query = cachedTableLower(text);
        for (const Entry& entry : m_Cache) {
            // Once the limit is reached, the remaining rows are hidden without being matched.
            if (shown >= limit || !cachedTableMatches(entry.key, query)) {
                entry.row->Hide();
            } else {
                entry.row->Show();
                ++shown;
            }
        }
    }
    FitToShownRows();
    onLayoutDone.Call(this);
    return shown;
}

int shownRowsHeight(const Table& table) {
    float height = 0.0f;
    for (Base* child : table.GetChildren()) {
        if (!child->Hidden() && dynamic_cast<TableRow*>(child)) height += static_cast<float>(child->Height());
    }
    return static_cast<int>(height);
}

void CachedTable::FitToShownRows() { SetHeight(shownRowsHeight(*this)); }

} // namespace Gwen::Controls::Layout
