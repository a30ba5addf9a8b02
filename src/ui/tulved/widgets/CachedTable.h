#pragma once
// The table of a filtered list. Every row added through AddRow (row) gets
// an entry holding its name lower-cased once, at the moment it was added;
// Filter shows or hides rows by testing the typed text against those keys,
// so filtering never reads a row's texts or rebuilds a row. The table's
// height is set from the shown rows at once instead of at the next layout.
#include <string>
#include <vector>
#include "ui/tulved/gwen/Controls/Table.h"

namespace Gwen::Controls::Layout {

// The sum of the heights of the table's rows that are shown (a row waiting
// for its deletion counts as hidden).
int shownRowsHeight(const Table& table);

class CachedTable : public Table {
public:
    explicit CachedTable(Base* parent, const std::string& name = "");
    ~CachedTable() override;

    // Refused: rows come only from outside, so each has a name to key.
    TableRow* AddRow() override;
    TableRow* AddRow(TableRow* row) override;
    void Remove(TableRow* row) override;
    void Clear() override;
    // Shows the rows whose key holds the text's characters in order, at
    // most maxShown of them (0 for no limit), in the order of adding; the
    // empty text and "filter" show every row. Returns the rows shown.
    virtual int Filter(const std::string& text, int maxShown);

    // Sets the height to the sum of the shown rows' heights.
    void FitToShownRows();

private:
    struct Entry {
        std::string key;
        TableRow* row;
    };
    std::vector<Entry> m_Cache;
};

} // namespace Gwen::Controls::Layout
