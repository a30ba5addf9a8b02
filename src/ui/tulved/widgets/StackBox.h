#pragma once
// A borderless list of removable entries (StackableView rows) whose height
// follows its rows: set at once on every addition and removal, and capped
// at the list box's maximum content height (200) when the owner sizes it
// to its children.
#include <string>
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controls {

class StackableView;

class StackBox : public ListBox {
public:
    explicit StackBox(Base* parent, const std::string& name = "");

    Point ChildrenSize() const override;
    void Render(Skin::Base* skin) override;
    // A StackableView whose pill in the column shows the label.
    ListBoxRow* AddItem(const std::string& label, const std::string& name = "", int column = 0) override;
    // Fires onRowRemoved with the row, then removes it at the next safe
    // point; until then it counts as hidden.
    virtual void RemoveItem(Base* row);

    Event::Caller onRowRemoved;
};

} // namespace Gwen::Controls
