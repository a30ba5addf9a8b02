#pragma once
// One entry of a stack box: each cell is a pill showing the entry's text,
// with a small remove button at its right. Pressing the pill selects the
// row as a click on a plain row would; pressing the button asks for the
// row's removal through onRemove.
#include <string>
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controls {

class ImageButton;

class StackableView : public ListBoxRow {
public:
    explicit StackableView(Base* parent, const std::string& name = "");

    // Fires onRemove with the row.
    virtual void RequestRemove();

    ImageButton* GetRemoveButton() const { return m_RemoveButton; }

    Event::Caller onRemove;

protected:
    Label* CreateCell() override;

private:
    void onPillPressed(Base* pill);
    void onRemovePressed(Base* button);

    // The button of the last cell made; a child of that cell.
    ImageButton* m_RemoveButton = nullptr;
};

} // namespace Gwen::Controls
