#pragma once
// A list box whose rows are filtered by typed text without being rebuilt:
// its table is a CachedTable, which keys every row by its name (not its
// label) when the row is added.
#include <string>
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controls {

namespace Layout {
class CachedTable;
}

class CachedListBox : public ListBox {
public:
    explicit CachedListBox(Base* parent, const std::string& name = "");

    // Scrolls back to the top, filters the table and brings the scroll bars
    // up to date; returns the rows left shown.
    virtual int Filter(const std::string& text, int maxShown);

    Layout::CachedTable* GetCachedTable() const;
};

} // namespace Gwen::Controls
